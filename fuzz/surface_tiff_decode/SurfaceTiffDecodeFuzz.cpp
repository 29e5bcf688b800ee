// The support library's TIFF decoders on any bytes: 16-bit, 32-bit integer and float, float RGB.
#include <cstdlib>
#include <NdZykHelper/TlSurface.h>
#include <zApi/zArray.h>

#include "../FuzzFile.h"

// The input is written to one file and each of the four decoders reads it in turn, on its own
// surface, which is cleared before the next one starts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Nd::ZykHelper;
  const std::string path = ZykFuzz::WriteInput("input.tif", data, size).string();
  // Each lambda runs at once, in order, and returns its decoder's status; the statuses are kept
  // but never checked, so a refusal by any decoder is fine.
  const zStatus results[] = {
      [&] { TlSurface s; const zStatus r = LoadTif16bits(path, s, nullptr); ClearLoadedData(s); return r; }(),
      [&] { TlSurface s; const zStatus r = LoadTif32bits(path, false, {0, 0, 0}, {1, 1, 1}, s, nullptr, -9999); ClearLoadedData(s); return r; }(),
      [&] { TlSurface s; const zStatus r = LoadTif32bits(path, true, {0, 0, 0}, {1, 1, 1}, s, nullptr, z64F_NULL); ClearLoadedData(s); return r; }(),
      [&] {
        TlSurface s;
        const zStatus r = LoadTifFloatRGB(path, s, nullptr);
        // Only the float RGB decode is held to a shape: on success, rows times columns must equal
        // width times length, so a 3 by 2 surface needs 6 heights.
        if (r == zOK && zArray2_Rows(s.heights) * zArray2_Cols(s.heights) != size_t{s.width} * s.length) std::abort();
        ClearLoadedData(s);
        return r;
      }(),
  };
  (void)results;
  return 0;
}
