// Binarisation of the 8-bit OCR image (255 null, never foreground) and refinement of the binary image
// (1 bpp, a set bit is text).
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "LeptonicaHandles.h"
#include "PreparationBounds.h"
#include "SurfaceOcrParams.h"

namespace Nd::Tools {

// The binary image of `grey` (8 bpp): foreground below Otsu's split of the non-null levels, below the
// masked local mean divided by `multiplier`, or below 255 - `threshold`. -996 for another mode; -997
// for a null image or a multiplier that is not above 0 in the Local mode. With `bounds`, the Local mode
// stops once the deadline passed and refuses to start beyond the memory bound.
PixPtr Threshold(PIX* grey, ThresholdMode mode, int32_t halfWindowSize, double multiplier, int32_t threshold,
                 const PreparationBounds* bounds = nullptr);

// The mean over a (2 * halfWidth + 1) x (2 * halfHeight + 1) window of the non-null (below 255) pixels of
// an 8 bpp image, 0 where the window holds none. Without `hasBorder` the image is framed with null
// pixels first and the result has its size; with it, the image's own outer band is the frame (the
// input is left as it is). None when Leptonica fails or the result would be under 2 x 2. Its own
// memory is a few words per column; with `bounds` it stops once the deadline passed.
PixPtr BlockconvGrayMasked(PIX* grey, int32_t halfWidth, int32_t halfHeight, bool hasBorder,
                           const PreparationBounds* bounds = nullptr);

// Where the clipped foreground lay in the image before the frame was added, and the frame's width.
struct ClipBox {
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t frame = 0;
};
// The narrowest frame about the text.
inline constexpr int32_t kTextBorder = 10;

// Applies the first `count` filters when `refine` is set, then clips the image to its foreground and
// frames it with background pixels: half the text's height (the median height of its components by
// area), at least kTextBorder. An image without foreground becomes none. -996 for an unknown filter type.
// With `bounds`, the filters stop once the deadline passed and refuse to hold the components of an
// image beyond the memory bound.
void RefineBinary(const std::array<FilterParams, SurfaceOcrParams::kFilterGroups>& filters, int32_t count,
                  bool refine, PixPtr& binary, ClipBox* clip = nullptr, const PreparationBounds* bounds = nullptr);

// What the engine is given at most: a text line (or a few) has far fewer pieces, and an image beyond
// these is a surface's noise or plane, on which the engine's layout runs for minutes.
inline constexpr int32_t kMaxTextSide = 32767; // the engine's own limit on either side
inline constexpr int64_t kMaxTextPixels = int64_t{1} << 26;
inline constexpr int32_t kMaxTextComponents = 5000;

// Empty when the framed binary image may be handed to the engine; otherwise which limit it passes.
std::string NotTextReason(PIX* binary);

} // namespace Nd::Tools
