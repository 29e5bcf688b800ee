#include "ArchiveExtended.h"

#include <Tl/Exception.h>

#include "Bounded.h"
#include "HostFolder.h"

namespace TlZykUtil {

void ArchiveExtended::Load(const std::string& targetPath) {
  constexpr const char* origin = "ArchiveExtended::Load";
  path = targetPath;
  TL_CHECK(zArchive_Construct(archive.Out(), nullptr), origin);
  if (zArchive_Load(archive.Get(), path.c_str()) == zOK) {
    platform = TlZykUtils_GetArchivePlatform(archive.Get());
  } else if (TlZykUtil_IsHostFolder(path)) {
    platform = "win";
  } else {
    TL_THROW_TEXT(zFAIL, origin, "Invalid Archive Path: " + path);
  }
  if (IsHostFolder()) {
    manifest = TlZykUtils_GetUnifiedManifest(path);
  } else {
    const std::string fileName = Bounded::FileName(path, 256, "TlZykUtils_GetUnifiedManifest");
    manifest = TlZykUtils_GetUnifiedManifest(archive.Get(), fileName);
  }
}

} // namespace TlZykUtil
