// Surfaces in the "srf" format of the support library (heights, intensities, offset and scale in one
// file, bit for bit), written beside the TIFF so that the surface data load tool reads them back.
#pragma once
#include <cstdint>
#include <vector>

#include "SurfaceImage.h"

namespace TlPryx {

class ByteSink;
// In blocks into `sink`, as they are made; `rows` hears of each block, by the share of the samples
// in the file (heights, then intensities).
void WriteSurfaceSrf(const SurfaceView& surface, ByteSink& sink, const RowsWritten& rows = {});
std::vector<uint8_t> EncodeSurfaceSrf(const SurfaceImage& surface);

} // namespace TlPryx
