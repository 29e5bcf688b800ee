// The injector's target loader on any bytes as a firmware container file: the container, its
// platform, version, unified manifest and script. A container it accepts saves and loads again with
// the same entries; everything else is refused with an exception.
#include <cstdlib>
#include <cstring>
#include <exception>

#include <Tl/Object.h>
#include <zOrvex/zArchive.h>
#include <zOrvex/zFsLib.h>

#include "../FuzzFile.h"
#include "ArchiveExtended.h"
#include "Editing.h"

namespace {

bool SameEntries(zArchive a, zArchive b) {
  if (zArchive_FileCount(a) != zArchive_FileCount(b)) return false;
  for (zSize i = 0; i < zArchive_FileCount(a); ++i) {
    if (std::strcmp(zArchive_FileName(a, i), zArchive_FileName(b, i)) != 0) return false;
    const zSize size = zArchive_FileSize(a, i);
    if (size != zArchive_FileSize(b, i)) return false;
    if (size != 0 && std::memcmp(zArchive_FileData(a, i), zArchive_FileData(b, i), size) != 0) return false;
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Tl::Object library = [] {
    Tl::Object lib;
    if (zFsLib_Construct(lib.Out(), nullptr) != zOK) std::abort();
    return lib;
  }();

  const auto path = ZykFuzz::WriteInput("14.2.3-fuzz.dat", data, size);
  TlZykUtil::ArchiveExtended target;
  try {
    target.Load(path.string());
  } catch (const std::exception&) {
    return 0;
  }
  zArchive archive = target.archive.Get();
  try {
    (void)TlZykUtil::TlZykUtils_GetArchiveVersion(archive);
  } catch (const std::exception&) {
  }

  const auto saved = ZykFuzz::ScratchFolder() / "saved.dat";
  if (zArchive_Save(archive, saved.c_str()) != zOK) std::abort();
  Tl::Object again;
  if (zArchive_Construct(again.Out(), nullptr) != zOK || zArchive_Load(again.Get(), saved.c_str()) != zOK ||
      !SameEntries(archive, again.Get()))
    std::abort();

  try {
    (void)TlZykUtil::TlZykUtils_ScriptXmlRemoveAndGetSource(archive, "/boot/kernel");
  } catch (const std::exception&) {
  }
  return 0;
}
