// The host's surface TIFF reader on any bytes: a surface it accepts has as many heights as its size
// says; anything else is a HostError.
#include <cstdlib>

#include <HostError.h>
#include <SurfaceTiff.h>

#include "../FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto path = ZykFuzz::WriteInput("input.tif", data, size);
  try {
    const TlPryx::SurfaceImage surface = TlPryx::ReadSurfaceTiff(path);
    if (surface.heights.size() != size_t{surface.width} * surface.length) std::abort();
    if (surface.HasIntensity() && surface.intensities.size() != surface.heights.size()) std::abort();
  } catch (const TlPryx::HostError&) {
  }
  return 0;
}
