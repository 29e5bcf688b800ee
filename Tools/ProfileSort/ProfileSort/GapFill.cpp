// The gap fill along Y. One pass over the surface in memory order that compares each row with the
// one above: where a column turns null, the row above is kept in the workspace; where it turns
// non-null again, a short enough run is filled. Most cells are no transition and cost one compare.
// Columns are independent, so workers take blocks of them, one at a time as they come free.
#include <algorithm>
#include <Tl/Exception.h>

#include "ProfileSortAlgoUtils.h"
#include "WorkBands.h"

namespace Nd::Tools {

namespace {

constexpr size_t kBlock = 32; // columns tested at once

// c + (a - c) * t / (runLength + 1) for t = 1..runLength, truncating toward zero.
template <class T> void Interpolate(T* column, size_t stride, int64_t runLength) noexcept {
  const int64_t top = column[0];
  const int64_t bottom = column[static_cast<size_t>(runLength + 1) * stride];
  for (int64_t t = 1; t <= runLength; ++t)
    column[static_cast<size_t>(t) * stride] = static_cast<T>(top + (bottom - top) * t / (runLength + 1));
}

} // namespace

namespace {

// Columns [first, end) of the fill; columns are independent, so disjoint ranges may run at once.
void FillColumns(SurfaceView<int16_t> heights, SurfaceView<uint8_t> intensities, int32_t maxGap,
                 std::span<int64_t> lastRow, size_t first, size_t end) noexcept {
  const bool withIntensity = !intensities.Empty();
  const size_t cols = heights.cols;
  std::fill(lastRow.begin() + static_cast<ptrdiff_t>(first), lastRow.begin() + static_cast<ptrdiff_t>(end),
            -1); // nulls above the first height of a column stay
  // A column where the row turns null remembers the row above; where it turns non-null again, a short
  // enough run is filled (only that column's cells above the row change).
  const auto transition = [&](size_t r, size_t c, bool isNull) {
    if (isNull) {
      lastRow[c] = static_cast<int64_t>(r) - 1;
      return;
    }
    const int64_t previous = lastRow[c];
    if (previous < 0) return;
    const int64_t run = static_cast<int64_t>(r) - previous - 1;
    if (run > maxGap) return;
    const size_t top = static_cast<size_t>(previous) * cols + c;
    Interpolate(heights.data + top, cols, run);
    if (withIntensity) Interpolate(intensities.data + top, cols, run);
  };
  for (size_t r = 1; r < heights.rows; ++r) {
    const int16_t* z = heights.data + r * cols;
    const int16_t* above = z - cols;
    size_t c = first;
    // Blocks without a transition, most of them, are passed over after one vectorised test.
    for (; c + kBlock <= end; c += kBlock) {
      uint32_t changes = 0;
      for (size_t k = c; k < c + kBlock; ++k)
        changes |= static_cast<uint32_t>((z[k] == kHeightNull) != (above[k] == kHeightNull));
      if (changes == 0) continue;
      for (size_t k = c; k < c + kBlock; ++k) {
        const bool isNull = z[k] == kHeightNull;
        if (isNull != (above[k] == kHeightNull)) transition(r, k, isNull);
      }
    }
    for (; c < end; ++c) {
      const bool isNull = z[c] == kHeightNull;
      if (isNull != (above[c] == kHeightNull)) transition(r, c, isNull);
    }
  }
}

} // namespace

void FillGapsY(SurfaceView<int16_t> heights, SurfaceView<uint8_t> intensities, int32_t maxGap,
               FilterWorkspace& workspace, size_t workers) {
  if (maxGap <= 0 || heights.Empty()) return;
  const bool withIntensity = !intensities.Empty();
  if ((withIntensity && (intensities.rows != heights.rows || intensities.cols != heights.cols)) ||
      workspace.Cols() != heights.cols)
    TL_THROW(zERROR_PARAMETER, "Nd::Tools::FillGapsY");
  const std::span<int64_t> lastRow = workspace.ColumnLastRows(); // the last height above a null run
  const size_t blocks = (heights.cols + kBlock - 1) / kBlock;
  if (workers > 1 && blocks > 1) {
    const size_t cols = heights.cols;
    const auto fill = [&](size_t first, size_t end, size_t) {
      FillColumns(heights, intensities, maxGap, lastRow, first * kBlock, std::min(cols, end * kBlock));
      return zOK;
    };
    TL_CHECK(ExecuteInBands(blocks, 1, workers, fill), "Nd::Tools::FillGapsY");
    return;
  }
  FillColumns(heights, intensities, maxGap, lastRow, 0, heights.cols);
}

} // namespace Nd::Tools
