// Adding tool packages to a loaded target and removing them from it.
#pragma once
#include <optional>
#include <string>
#include <vector>
#include <zApi/zXml.h>
#include <zOrvex/zArchive.h>

#include "ArchiveExtended.h"
#include "Controllers.h"
#include "ZykPkgInfo.h"

namespace TlZykUtil {

// The package list's record of an external library left in the target by a removed package, so that
// a later package that ships it may replace it: <KeptExtLib destination="..."/> under the root.
inline constexpr const char* kKeptExtLib = "KeptExtLib";
// A file being copied into a host folder, recorded in its package list before the copy:
// <PendingFile package="..." type="..." version="..." destination="..."/> under the root, dropped once
// the package's entry is written.
inline constexpr const char* kPendingFile = "PendingFile";
// "ExtLib" in any letter case.
bool IsExtLib(const std::string& type);
// Records the external library at `destination` as kept, once.
void KeepExtLib(zXml unified, const std::string& destination, const char* origin);

// True when at least one file went into the target.
bool TlZykUtils_AddPackages(const ArchiveExtended& target, const std::vector<ZykPkgInfo>& packages);
// False for an empty name list, true after removing; a name the target does not list fails.
bool TlZykUtils_RemovePackages(const ArchiveExtended& target, const std::vector<std::string>& names);

// Puts the library's bytes into the archive under `entryName` with a "script.xml" File entry named
// `fileName` for the given controller models, replacing earlier File entries of that name: exactly
// that name for a package's install path, any letter case for a single library's "zykapp" name.
void TlZykUtil_InjectFile(const std::string& libraryPath, const std::string& entryName, const std::string& fileName,
                          const ControllerList& models, zArchive archive, bool ignoreCase);
// The same into the archive's script document `script`, which the caller loaded and stores: a package of
// many files parses and writes the script once, not once a file.
void TlZykUtil_InjectFile(const std::string& libraryPath, const std::string& entryName, const std::string& fileName,
                          const ControllerList& models, zArchive archive, zXml script, bool ignoreCase);
// Copies the file to `folder`/`destination`; false when the destination's folder is missing (skipped).
bool TlZykUtil_InjectFile(const std::string& libraryPath, const std::string& destination, const std::string& folder);
// Deletes the script's File entries named `fileName` and the data entries no other File still uses.
zStatus TlZykUtil_DeletePreviousFiles(zXml script, zArchive archive, const std::string& fileName, bool ignoreCase);

// Records a package in the unified manifest with the File elements that went into the target.
zStatus TlZykUtils_CopyZykAppEntry(const ZykPkgInfo& package, zXml unified, const std::vector<zXmlItem>& injected);
zStatus TlZykUtils_RemoveZykAppEntry(zXml unified, const std::string& name);

// Removal from an archive edits its script document `script`, which the caller loaded and stores (null
// for a host folder): a package of many files parses and writes the script once, not once a file.
void TlZykUtil_RemoveZykAppFiles(const ArchiveExtended& target, zXml script, zXml unified, zXmlItem zykApp,
                                 const std::string& platform, const std::string& packageName);
void TlZykUtil_RemoveFile(const ArchiveExtended& target, zXml script, const std::string& destination);

// Removes the first File entry named `fileName` from the archive's script; its source, or nothing when
// no entry has that name. `stillUsed` tells whether another File entry names the same source.
struct RemovedScriptFile {
  std::string source;
  bool stillUsed = false;
};
std::optional<RemovedScriptFile> TlZykUtils_ScriptXmlRemoveAndGetSource(zArchive archive, const std::string& fileName);
// The same on the script document, which the caller stores.
std::optional<RemovedScriptFile> RemoveScriptFile(zXml script, const std::string& fileName);

} // namespace TlZykUtil
