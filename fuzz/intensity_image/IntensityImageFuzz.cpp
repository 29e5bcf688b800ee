// The intensity image reader (BMP and PNG) on any bytes, joined to a 4 x 4 surface: an image it takes
// is exactly the surface's size; a refused one leaves the surface as it was.
#include <cstdlib>
#include <cstring>
#include <NdZykHelper/SrfFormat.h>
#include <NdZykHelper/TlSurface.h>
#include <zApi/zArray.h>

#include "../FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Nd::ZykHelper;
  if (size == 0) return 0;
  const std::string path = ZykFuzz::WriteInput(data[0] & 1 ? "input.png" : "input.bmp", data + 1, size - 1).string();
  static const int16_t heights[16] = {};
  SrfImage image;
  image.width = 4;
  image.length = 4;
  image.heights = heights;
  TlSurface s;
  if (LoadSrfFileBuffer(EncodeSrf(image, false), s, nullptr) != zOK) std::abort();
  const zStatus status = LoadIntensityBmp(path, s, nullptr);
  if (status == zOK && (!s.intensity || zArray2_Rows(s.intensity) != 4 || zArray2_Cols(s.intensity) != 4)) std::abort();
  if (status != zOK && (s.intensity || !s.heights)) std::abort();
  ClearLoadedData(s);
  return 0;
}
