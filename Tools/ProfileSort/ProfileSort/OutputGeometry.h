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

// (value - offset) / scale rounded half away from zero, saturating.
int64_t RoundedIndex(double value, double offset, double scale) noexcept;

} // namespace Nd::Tools
