#include <NdZykHelper/TiffFile.h>

namespace Nd::ZykHelper {

TIFF* OpenTiffFile(const std::filesystem::path& path, const char* mode, TIFFOpenOptions* options) {
#ifdef _WIN32
  return TIFFOpenWExt(path.c_str(), mode, options);
#else
  return TIFFOpenExt(path.c_str(), mode, options);
#endif
}

} // namespace Nd::ZykHelper
