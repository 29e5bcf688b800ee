// One loaded target: a firmware or upgrade archive, or a host installation folder, with its platform
// and its unified manifest (the package list). Copies share the archive and the manifest.
#pragma once
#include <Tl/Object.h>
#include <string>
#include <zApi/zXml.h>
#include <zOrvex/zArchive.h>

namespace TlZykUtil {

class ArchiveExtended {
public:
  // Fills the wrapper from a target path; every failure is a Tl::Exception.
  void Load(const std::string& path);

  bool IsHostFolder() const { return platform == "win"; }

  Tl::Object archive;  // zArchive: constructed for every target, loaded for an archive
  Tl::Object manifest; // zXml: the unified manifest
  std::string path;    // as given
  std::string platform;
};

// Loads a container file and checks that every entry its script names is there. Answers the load
// status for a file that is no container (zERROR_FORMAT, zERROR_NOT_FOUND...); a damaged container
// throws "<path>: container is truncated or damaged".
zStatus LoadContainer(zArchive archive, const std::string& path, const char* origin);

// Whether `path` names something that is there and is neither a regular file nor a folder (a device,
// a FIFO, a socket): nothing the injector reads or replaces.
bool IsSpecialFile(const std::string& path);

// Removes what writers killed before they could clean up left beside `path` (their processes gone).
void RemoveStaleTemporariesBeside(const std::string& path);
// Says that a killed run's leftover at `path` was removed, or kept for its process `pid`.
void SayLeftover(const std::string& path, long pid, bool removed);
// Saves a container whole or not at all; a failure throws "cannot write <path>: <system reason>".
void SaveContainer(zArchive archive, const std::string& path, const char* origin);
// Saves an XML document whole or not at all; a failure throws "cannot write <path>: <system reason>".
void SaveDocument(zXml document, const std::string& path, const char* origin);

std::string TlZykUtils_GetArchivePlatform(zArchive archive);
std::string TlZykUtils_GetArchiveVersion(zArchive archive);
Tl::Object TlZykUtils_GetUnifiedManifest(zArchive archive, const std::string& archiveFileName);
Tl::Object TlZykUtils_GetUnifiedManifest(const std::string& folderPath);

} // namespace TlZykUtil
