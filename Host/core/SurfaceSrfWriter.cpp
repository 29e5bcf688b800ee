#include "SurfaceSrf.h"

#include <stdexcept>
#include <NdZykHelper/SrfFormat.h>

#include "ByteSink.h"
#include "HostError.h"

namespace TlPryx {

void WriteSurfaceSrf(const SurfaceView& surface, ByteSink& sink) {
  Nd::ZykHelper::SrfImage image;
  image.width = surface.width;
  image.length = surface.length;
  image.offset = {surface.offset[0], surface.offset[1], surface.offset[2]};
  image.scale = {surface.scale[0], surface.scale[1], surface.scale[2]};
  image.heights = surface.heights;
  image.intensities = surface.intensities;
  try {
    Nd::ZykHelper::WriteSrf(image, [&](std::span<const uint8_t> bytes) { sink.Append(bytes); });
  } catch (const std::invalid_argument& e) {
    throw HostError(std::string("cannot write the surface as srf: ") + e.what());
  }
}

std::vector<uint8_t> EncodeSurfaceSrf(const SurfaceImage& surface) {
  MemorySink sink;
  WriteSurfaceSrf(surface.View(), sink);
  return sink.Take();
}

} // namespace TlPryx
