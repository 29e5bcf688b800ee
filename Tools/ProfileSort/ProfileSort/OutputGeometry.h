// Geometry of the surfaces the tool sends: bounding regions, their Z extent and row indexes of Y
// positions. Pure functions over the algorithm's arrays.
#pragma once
#include <cstddef>
#include <cstdint>
#include <zApi/zDefs.h>

#include "Grid.h"

namespace Nd::Tools {

// A region with any of its six values at -DBL_MAX means "nothing measured": it is not sent.
zRect3d64f NoRegion() noexcept;
bool HasRegion(const zRect3d64f& region) noexcept;

// The box of a surface of `rows` x `cols` at `offset` and `scale`; the Z size spans the whole 16-bit
// range from the Z offset.
zRect3d64f SurfaceBox(size_t rows, size_t cols, const zPoint3d64f& offset, const zPoint3d64f& scale) noexcept;

// Narrows the Z extent of `region` to the non-null heights of rows [0, rows) and bins [0, bins);
// unchanged when there are none. With `copyTo`, the heights read are also copied there on the way,
// rows x bins one after the other (one pass over a surface too large for the cache); it must not
// overlap the heights.
void RefineZExtent(zRect3d64f& region, const Grid<int16_t>& heights, size_t rows, size_t bins, double offsetZ,
                   double scaleZ, int16_t* copyTo = nullptr) noexcept;

// The least and greatest non-null height of `bins` heights (32767 and null when there is none),
// copied to `copyTo` on the way when it is not null (it must not overlap them).
struct HeightRange {
  int16_t low = 32767;
  int16_t high = -32768;
};
HeightRange RangeOfRow(const int16_t* heights, size_t bins, int16_t* copyTo) noexcept;
// `range` widened to hold `other` too.
void Widen(HeightRange& range, HeightRange other) noexcept;
// The Z extent of `region` narrowed to `range`; unchanged when the range holds no height.
void NarrowZExtent(zRect3d64f& region, HeightRange range, double offsetZ, double scaleZ) noexcept;

// Copies `sent` rows of `bins` heights, and of intensities when `intensities` is not null, and
// answers the range of the heights of the first `read` rows, taken on the way. In row bands of
// `bandRows` (0: chosen from the width) that up to `workers` workers of the executor take as they
// come free: a surface is larger than the caches, and one core alone does not draw the memory's
// bandwidth. Throws Tl::Exception with the executor's status when it fails.
HeightRange CopySurfaceCells(const int16_t* heights, const uint8_t* intensities, size_t sent, size_t read,
                             size_t bins, int16_t* heightsTo, uint8_t* intensitiesTo, size_t workers,
                             size_t bandRows = 0);

// (value - offset) / scale rounded half away from zero, saturating.
int64_t RoundedIndex(double value, double offset, double scale) noexcept;

} // namespace Nd::Tools
