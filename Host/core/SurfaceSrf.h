// Surfaces in the "srf" format of the support library (heights, intensities, offset and scale in one
// file, bit for bit), written beside the TIFF so that the surface data load tool reads them back.
#pragma once
#include <cstdint>
#include <vector>

#include "SurfaceImage.h"

namespace TlPryx {

class ByteSink;
// In blocks into `sink`, as they are made.
void WriteSurfaceSrf(const SurfaceView& surface, ByteSink& sink);
std::vector<uint8_t> EncodeSurfaceSrf(const SurfaceImage& surface);

} // namespace TlPryx
