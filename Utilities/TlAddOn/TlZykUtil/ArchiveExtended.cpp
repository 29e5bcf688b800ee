/*
 * Loads the target of a run, which is either a firmware container or a host folder, and saves
 * containers and documents back. Load tries the container first, checks that every source the
 * script names is present, and otherwise falls back to a host folder, or reports why the path fits
 * neither. Saving first clears stale temporary files beside the target, and beside the folder a
 * link leads to, then writes and turns a failure into a thrown error that carries the system's
 * reason.
 */
#include "ArchiveExtended.h"

#include <Tl/Exception.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>
#include <zApi/zSystemPath.h>
#include <zApi/zWholeFile.h>

#include "Bounded.h"
#include "HostFolder.h"
#include "Output.h"
#include "ScriptXml.h"

namespace fs = std::filesystem;

namespace TlZykUtil {

// A damaged archive throws. Other load failures are returned so that Load can try a host folder.
// Once loaded, each child of the script's root that has a "source" attribute must name an entry of
// the archive, or the load throws.
zStatus LoadContainer(zArchive archive, const std::string& path, const char* origin) {
  const zStatus loaded = zArchive_Load(archive, path.c_str());
  if (loaded == zERROR_ARCHIVE_DAMAGED) TL_THROW_TEXT(loaded, origin, Shown(path) + ": container is truncated or damaged");
  if (loaded != zOK) return loaded;
  // Every entry the script names must be there: a container cut or edited elsewhere may lack some.
  // (A script that is missing or does not parse is reported by whatever reads it next.)
  zSize index = 0;
  if (zArchive_Find(archive, "script.xml", &index) != zOK) return zOK;
  Tl::Object script;
  if (zXml_LoadBytes(script.Out(), zArchive_FileData(archive, index), zArchive_FileSize(archive, index), nullptr) !=
      zOK)
    return zOK;
  zXmlItem root = nullptr;
  if (zXml_FindRoot(script.Get(), &root) != zOK) return zOK;
  for (zXmlItem item = zXml_FirstChild(script.Get(), root); item;
       item = zXml_NextSibling(script.Get(), item)) {
    if (!zXml_HasAttribute(script.Get(), item, "source")) continue;
    const std::string source = Bounded::Attribute(script.Get(), item, "source", 512, origin);
    if (zArchive_Find(archive, source.c_str(), &index) != zOK)
      TL_THROW_TEXT(zERROR_ARCHIVE_DAMAGED, origin,
                    Shown(path) + ": container is truncated or damaged (\"" + source + "\" is missing)");
  }
  return zOK;
}

namespace {

// The system error text is added only when `error` is nonzero.
[[noreturn]] void ThrowCannotWrite(zStatus status, int error, const std::string& path, const char* origin) {
  // A device or FIFO in the target's place is refused before anything is written.
  if (status == zERROR_TYPE) TL_THROW_TEXT(status, origin, "cannot write " + Shown(path) + ": not a regular file");
  TL_THROW_TEXT(status, origin, "cannot write " + Shown(path) + (error ? ": " + zApi::ErrorText(error) : std::string()));
}

} // namespace

// True only for a path that exists and is neither a regular file nor a directory, such as a device
// or FIFO. fs::status follows links. A missing path, or one whose status cannot be read, gives
// false.
bool IsSpecialFile(const std::string& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(zApi::SystemPath(path), ec);
  return !ec && fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status);
}

void SayLeftover(const std::string& path, long pid, bool removed) {
  if (removed)
    Out("TlZykUtil: removing '" + Shown(path) + "', left by run " + std::to_string(pid) +
        ", which ended without finishing");
  else
    Out("TlZykUtil: keeping '" + Shown(path) + "': its run " + std::to_string(pid) +
        " still runs on this host, and a run of an earlier release holds no lock");
}

// For "fw.bin" the given folder is "."; when a link leads elsewhere, the folder it resolves to is
// cleaned as well. Every note from both passes is then reported through SayLeftover.
void RemoveStaleTemporariesBeside(const std::string& path) {
  // The writer puts its temporary file beside the file a link leads to.
  std::error_code ec;
  std::vector<zApi::LeftoverNote> notes;
  const fs::path given = zApi::SystemPath(path).parent_path();
  zApi::RemoveStaleTemporaries(given.empty() ? "." : zApi::PathText(given), &notes);
  const fs::path real = fs::weakly_canonical(zApi::SystemPath(path), ec).parent_path();
  if (!ec && !real.empty() && real != given) zApi::RemoveStaleTemporaries(zApi::PathText(real), &notes);
  for (const zApi::LeftoverNote& note : notes) SayLeftover(note.path, note.pid, note.removed);
}

void SaveContainer(zArchive archive, const std::string& path, const char* origin) {
  RemoveStaleTemporariesBeside(path);
  if (const zStatus saved = zArchive_Save(archive, path.c_str()); saved != zOK)
    ThrowCannotWrite(saved, errno, path, origin);
}

void SaveDocument(zXml document, const std::string& path, const char* origin) {
  RemoveStaleTemporariesBeside(path);
  // errno is cleared so that a failure setting no error adds no stale reason to the message.
  errno = 0;
  if (const zStatus saved = zXml_Save(document, path.c_str()); saved != zOK)
    ThrowCannotWrite(saved, errno, path, origin);
}

namespace {

// Why a path that is there is neither a container nor a host folder.
std::string NoTargetReason(const std::string& path, zStatus loaded) {
  std::error_code error;
  // Checked in order: directory, then special file, then the loader's format status; any other
  // status reads as unreadable.
  if (fs::is_directory(zApi::SystemPath(path), error)) return ": not a host folder (no bin/win64/TlPryx.exe)";
  if (IsSpecialFile(path)) return ": not a regular file";
  return loaded == zERROR_FORMAT ? ": not a firmware container" : ": cannot be read";
}

} // namespace

// The order matters: a loaded container gives the platform, a host folder gives "win", a special
// file throws zERROR_TYPE, and anything else throws zFAIL with its reason. A damaged container has
// already thrown inside LoadContainer, before the host-folder check.
void ArchiveExtended::Load(const std::string& targetPath) {
  constexpr const char* origin = "ArchiveExtended::Load";
  path = targetPath;
  TL_CHECK(zArchive_Construct(archive.Out(), nullptr), origin);
  const zStatus loaded = LoadContainer(archive.Get(), path, origin);
  if (loaded == zOK) {
    platform = TlZykUtils_GetArchivePlatform(archive.Get());
  } else if (TlZykUtil_IsHostFolder(path)) {
    platform = "win";
  } else if (IsSpecialFile(path)) {
    TL_THROW_TEXT(zERROR_TYPE, origin, path + ": not a regular file");
  } else {
    TL_THROW_TEXT(zFAIL, origin, "Invalid Archive Path: " + Shown(path) + NoTargetReason(path, loaded));
  }
  // A host folder's manifest is read from its path; a container's is read from the archive
  // together with its bounded file name.
  if (IsHostFolder()) {
    manifest = TlZykUtils_GetUnifiedManifest(path);
  } else {
    const std::string fileName = Bounded::FileName(path, 256, "TlZykUtils_GetUnifiedManifest");
    manifest = TlZykUtils_GetUnifiedManifest(archive.Get(), fileName);
  }
}

} // namespace TlZykUtil
