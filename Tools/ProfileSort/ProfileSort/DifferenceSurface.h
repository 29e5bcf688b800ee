// The diagnostic difference surface: each row minus the row `offsetY` rows before it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Grid.h"

namespace Nd::Tools {

// Writes rows [0, rows) of `out` (which has at least `rows` rows and the columns of `heights`): the
// first `offsetY` rows null; then per cell the difference to the cell `offsetY` rows above, null when
// either is null or the difference is smaller than `threshold` in magnitude. Differences are clamped
// to [-32767, 32767] so that none turns into the null marker.
void BuildDifferenceSurface(const Grid<int16_t>& heights, size_t rows, int32_t offsetY, int32_t threshold,
                            Grid<int16_t>& out) noexcept;

} // namespace Nd::Tools
