// Unpacking a ".tar" tool package with the archive program into a private folder.
#include <Tl/Exception.h>
#include <zApi/zFile.h>

#include "ArchiveExtended.h"
#include "Bounded.h"
#include "Output.h"
#include "ProcessRunner.h"
#include "ZykUtilConfig.h"

namespace TlZykUtil {

namespace {

// "tar" in the program's own folder and only there: a bare name would be looked up, on Windows in the
// current folder first, and run whatever program of that name was put where the user works.
std::string ArchiveProgram(const char* origin) {
  const std::string name = std::string("tar") + kProgramSuffix;
  const std::string own = Bounded::Combine(Bounded::Application(512, origin), name.c_str(), 512, origin);
  if (!zFile_Exists(own.c_str()))
    TL_THROW_TEXT(zERROR_NOT_FOUND, origin, "The unpacker is missing: " + Shown(own) + " must lie beside TlZykUtil");
  return own;
}

} // namespace

std::string TlZykUtil_Untar_ZykApp(const std::string& packagePath, ScratchFolder& scratch) {
  constexpr const char* origin = "TlZykUtil_Untar_ZykApp";
  if (packagePath.find(".tar") == std::string::npos) return {};
  // A FIFO would keep the unpacker waiting for a writer for ever, and this run with it.
  if (IsSpecialFile(packagePath)) TL_THROW_TEXT(zERROR_TYPE, origin, Shown(packagePath) + ": not a regular file");
  const std::string stem = Bounded::StripExtension(packagePath, 512, origin);
  const std::string folder = scratch.NewFolder(Bounded::FileName(stem, 512, origin));
  const std::string program = ArchiveProgram(origin);
  std::string failure;
  const int status = RunProcess(program, {"tar", "--force-local", "-C", folder, "-xvf", packagePath}, failure);
  // Not a package it could not unpack: the system's reason, so that a refused start is not taken for
  // a broken package or unpacker.
  if (status == -1 && !failure.empty())
    TL_THROW_TEXT(zERROR_IO, origin, "Cannot run the unpacker " + Shown(program) + ": " + failure);
  if (status != 0) {
    // A killed unpacker has no exit status: the signal that ended it (a file size limit) is its reason.
    const std::string result = status == kProcessKilled ? failure : std::to_string(status);
    Err("TlZykUtil: Failed to untar: " + Shown(packagePath));
    Err("TlZykUtil: Result: " + result);
    // The unpacker's own line above gives its reason (a full disk, a damaged package).
    TL_THROW_TEXT(zERROR_IO, origin,
                  "cannot unpack " + Shown(packagePath) + " into " + Shown(folder) +
                      (status == -1               ? std::string(": the unpacker could not be started")
                       : status == kProcessKilled ? ": the unpacker was " + failure
                                                  : ": the unpacker failed with exit status " + result));
  }
  const std::string manifest = TlZykUtil_FindFilepath(folder, "zyk_manifest.xml");
  if (manifest.empty())
    TL_THROW_TEXT(zERROR_NOT_FOUND, origin, "zyk_manifest.xml not found in package: " + Shown(packagePath));
  return Bounded::Directory(manifest, 512, origin);
}

} // namespace TlZykUtil
