// Closing the holes of a row: single missing bins, large gaps by a cubic through both sides
// (LargeGapFill.cpp), small gaps by a line.
#include <algorithm>

#include "ProfileSortAlgo.h"

namespace Nd::Tools {

void ProfileSortAlgo::FillLostAreas(int32_t row) {
  const size_t r = static_cast<size_t>(row);
  const std::span<int16_t> h = heights.Row(r);
  const bool withIntensity = hasIntensity && intensities.Rows() > r && intensities.Cols() == h.size();
  const std::span<uint8_t> in = withIntensity ? intensities.Row(r) : std::span<uint8_t>();
  const size_t bins = h.size();
  if (bins < 2) return;
  // Every fill closes a null bin with heights on both sides: a row without a hole between its first
  // and its last height, which is most rows, has nothing to fill.
  size_t first = 0, last = bins;
  while (first < bins && h[first] == kNullHeight) ++first;
  while (last > first && h[last - 1] == kNullHeight) --last;
  uint32_t holes = 0;
  for (size_t b = first; b < last; ++b) holes |= static_cast<uint32_t>(h[b] == kNullHeight);
  if (holes == 0) return;

  // Single missing bins take the mean of their two neighbours. Filling one makes no other: its
  // neighbours hold heights. Blocks without one, most of them, are passed over after one vectorised test.
  constexpr size_t kBlock = 32;
  for (size_t b = 1; b + 1 < bins;) {
    if (b + kBlock < bins) {
      uint32_t single = 0;
      for (size_t k = b; k < b + kBlock; ++k)
        single |= static_cast<uint32_t>(h[k] == kNullHeight) & static_cast<uint32_t>(h[k - 1] != kNullHeight) &
                  static_cast<uint32_t>(h[k + 1] != kNullHeight);
      if (single == 0) {
        b += kBlock;
        continue;
      }
    }
    for (const size_t stop = std::min(b + kBlock, bins - 1); b < stop; ++b) {
      if (h[b] != kNullHeight || h[b - 1] == kNullHeight || h[b + 1] == kNullHeight) continue;
      const double mean = (static_cast<double>(h[b - 1]) + h[b + 1]) / 2.0;
      h[b] = static_cast<int16_t>(mean > 0 ? mean + 0.5 : mean - 0.5);
      if (withIntensity) in[b] = static_cast<uint8_t>((in[b - 1] + in[b + 1]) / 2.0 + 0.5);
    }
  }

  // Large gaps: null runs between two stretches of surface, strictly between the two sizes. Where they
  // leave no hole, as in most sparse rows, the small-gap pass has nothing to fill.
  if (lostBinXSizeMin < lostBinXSizeMax) {
    FillLargeGaps(h, in);
    holes = 0;
    for (size_t b = first; b < last; ++b) holes |= static_cast<uint32_t>(h[b] == kNullHeight);
    if (holes == 0) return;
  }

  // Small gaps: a line through up to gapFillBinXSize bins on each side; the last bin is never filled.
  // A bin is estimated only when both windows hold a height: the nearest height ahead is known before
  // the pass (bins ahead are not filled yet), the nearest behind is followed as the pass fills.
  if (gapFillBinXSize > 0) {
    const int64_t w = gapFillBinXSize;
    const int64_t n = static_cast<int64_t>(bins);
    nearestAhead.resize(bins);
    if (sortDirection == 0) {
      int64_t next = INT64_MAX;
      for (int64_t b = n - 1; b >= 0; --b) {
        nearestAhead[static_cast<size_t>(b)] = next;
        if (h[static_cast<size_t>(b)] != kNullHeight) next = b;
      }
      int64_t behind = INT64_MIN / 2;
      for (int64_t b = 0; b + 1 < n; ++b) {
        const size_t at = static_cast<size_t>(b);
        if (h[at] != kNullHeight) {
          behind = b;
          continue;
        }
        if (behind < b - w || nearestAhead[at] >= b + w) continue; // right window: w - 1 bins
        FillSmallGap(h, in, b);
        if (h[at] != kNullHeight) behind = b;
      }
    } else {
      int64_t previous = INT64_MIN / 2;
      for (int64_t b = 0; b < n; ++b) {
        nearestAhead[static_cast<size_t>(b)] = previous;
        if (h[static_cast<size_t>(b)] != kNullHeight) previous = b;
      }
      int64_t behind = h[bins - 1] != kNullHeight ? n - 1 : INT64_MAX / 2;
      for (int64_t b = n - 2; b >= 0; --b) {
        const size_t at = static_cast<size_t>(b);
        if (h[at] != kNullHeight) {
          behind = b;
          continue;
        }
        if (nearestAhead[at] < b - w || behind >= b + w) continue;
        FillSmallGap(h, in, b);
        if (h[at] != kNullHeight) behind = b;
      }
    }
  }
}

void ProfileSortAlgo::FillSmallGap(std::span<int16_t> h, std::span<uint8_t> in, int64_t bin) {
  const Estimate e = EstimateLinear(h, in, static_cast<int32_t>(bin), 0, gapFillBinXSize);
  if (e.left <= 0 || e.right <= 0) return;
  h[static_cast<size_t>(bin)] = e.height;
  if (!in.empty()) in[static_cast<size_t>(bin)] = e.intensity;
}

} // namespace Nd::Tools
