// The support library's buffer decoders (srf, sur, pcd) on any bytes: the first byte picks the
// decoder. A surface they accept has arrays of its size; a refusal leaves no arrays.
#include <cstdlib>
#include <span>
#include <NdZykHelper/TlSurface.h>
#include <zApi/zArray.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  using namespace Nd::ZykHelper;
  const std::span<const uint8_t> bytes(data + 1, size - 1);
  TlSurface surface;
  zStatus status;
  switch (data[0] % 3) {
  case 0: status = LoadSrfFileBuffer(bytes, surface, nullptr); break;
  case 1: status = LoadSurFileBuffer(bytes, surface, nullptr); break;
  default: status = LoadPcdFileBuffer(bytes, surface, 0, nullptr, nullptr, nullptr); break;
  }
  if (status != zOK) {
    if (surface.heights || surface.intensity || surface.hasIntensity) std::abort();
    return 0;
  }
  if (zArray2_Rows(surface.heights) != surface.length || zArray2_Cols(surface.heights) != surface.width) std::abort();
  if (surface.hasIntensity && zArray2_Rows(surface.intensity) != surface.length) std::abort();
  ClearLoadedData(surface);
  return 0;
}
