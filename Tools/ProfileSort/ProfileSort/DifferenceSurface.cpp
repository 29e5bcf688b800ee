/*
 * Fits rows and columns to what both grids hold, fills the first offsetY rows with null, then
 * compares each later cell with the cell offsetY rows above it.
 */
#include "DifferenceSurface.h"

#include <algorithm>
#include <cstdlib>

namespace Nd::Tools {

void BuildDifferenceSurface(const Grid<int16_t>& heights, size_t rows, int32_t offsetY, int32_t threshold,
                            Grid<int16_t>& out) noexcept {
  constexpr int16_t kNull = -32768;
  rows = std::min({rows, heights.Rows(), out.Rows()});
  const size_t bins = std::min(heights.Cols(), out.Cols());
  // A zero or negative offsetY compares each row with itself: every difference is 0, which becomes
  // null unless threshold is 0 or below.
  const size_t offset = offsetY > 0 ? static_cast<size_t>(offsetY) : 0;
  for (size_t r = 0; r < std::min(offset, rows); ++r) std::fill(out.Row(r).begin(), out.Row(r).end(), kNull);
  for (size_t r = offset; r < rows; ++r) {
    const auto now = heights.Row(r);
    const auto before = heights.Row(r - offset);
    const auto target = out.Row(r);
    for (size_t b = 0; b < bins; ++b) {
      if (now[b] == kNull || before[b] == kNull) {
        target[b] = kNull;
        continue;
      }
      // In 32 bits: a 16-bit difference, or its magnitude, can overflow.
      const int32_t d = std::clamp(int32_t{now[b]} - int32_t{before[b]}, -32767, 32767);
      target[b] = std::abs(d) < threshold ? kNull : static_cast<int16_t>(d);
    }
  }
}

} // namespace Nd::Tools
