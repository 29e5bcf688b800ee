// The 8-bit OCR image: 0 to 254 data, 255 null. Heights to grey levels, and resampling to square pixels.
#pragma once
#include <cstdint>
#include <Tl/Object.h>
#include <zApi/zDefs.h>
#include <zApi/zObject.h>

namespace Nd::Tools {

inline constexpr z8u kNullGrey = 255;
// The most bytes a resampled image (and the one its first pass makes) may take.
inline constexpr uint64_t kMaxResampledBytes = uint64_t{1} << 26;

// Maps z16s heights (null -32768) onto 0..254 between `lowest` and `highest`; null points give 255.
// Without any height (lowest 32767) every point is null.
Tl::Object NormalizeHeightmap(zArray2 heights, z16s lowest, z16s highest, zAlloc alloc);

// Resamples a z8u image to square pixels of the smaller pitch divided by `factor` (when above 0);
// `scale` receives the new pitch in x and y. An interpolated value is null when one of its inputs is.
// zERROR_MEMORY when an image would take more than kMaxResampledBytes.
Tl::Object ResizeArray8(zArray2 image, double factor, zPoint3d64f& scale, zAlloc alloc);

} // namespace Nd::Tools
