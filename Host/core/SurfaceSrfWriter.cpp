#include "SurfaceSrf.h"

#include <stdexcept>
#include <NdZykHelper/SrfFormat.h>

#include "HostError.h"

namespace TlPryx {

std::vector<uint8_t> EncodeSurfaceSrf(const SurfaceImage& surface) {
  Nd::ZykHelper::SrfImage image;
  image.width = surface.width;
  image.length = surface.length;
  image.offset = {surface.offset[0], surface.offset[1], surface.offset[2]};
  image.scale = {surface.scale[0], surface.scale[1], surface.scale[2]};
  image.heights = surface.heights;
  image.intensities = surface.intensities;
  try {
    return Nd::ZykHelper::EncodeSrf(image, false);
  } catch (const std::exception& e) {
    throw HostError(std::string("cannot write the surface as srf: ") + e.what());
  }
}

} // namespace TlPryx
