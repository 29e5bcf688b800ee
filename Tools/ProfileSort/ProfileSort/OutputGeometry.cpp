#include "OutputGeometry.h"

#include <algorithm>
#include <cfloat>
#include <utility>

#include "Conversions.h"

namespace Nd::Tools {

zRect3d64f NoRegion() noexcept { return {-DBL_MAX, -DBL_MAX, -DBL_MAX, -DBL_MAX, -DBL_MAX, -DBL_MAX}; }

bool HasRegion(const zRect3d64f& r) noexcept {
  for (double v : {r.x, r.y, r.z, r.width, r.length, r.height})
    if (v == -DBL_MAX) return false;
  return true;
}

zRect3d64f SurfaceBox(size_t rows, size_t cols, const zPoint3d64f& offset, const zPoint3d64f& scale) noexcept {
  const double sizeX = static_cast<double>(cols) * scale.x;
  const double sizeY = static_cast<double>(rows) * scale.y;
  const double sizeZ = 65535.0 * scale.z;
  return {offset.x + sizeX / 2, offset.y + sizeY / 2, offset.z + sizeZ / 2, sizeX, sizeY, sizeZ};
}

namespace {

// The least and greatest non-null height of a row (32767 and null when there is none), copied to
// `to` when kCopy. Without a branch and in 16 bits, so that the loop vectorises with eight heights a
// lane set: a null is the least value, so it never raises the greatest, and it counts as the greatest
// for the least.
template <bool kCopy>
std::pair<int16_t, int16_t> RowRange(const int16_t* __restrict row, size_t bins, int16_t* __restrict to) noexcept {
  constexpr int16_t kNull = -32768;
  int16_t low = 32767, high = kNull;
  for (size_t b = 0; b < bins; ++b) {
    const int16_t h = row[b];
    if constexpr (kCopy) to[b] = h;
    // A null (0x8000) flipped to 0x7fff, by a mask rather than a select, which kept GCC from vectorising.
    const auto measured = static_cast<int16_t>(h ^ -static_cast<int16_t>(h == kNull));
    low = std::min(low, measured);
    high = std::max(high, h);
  }
  return {low, high};
}

} // namespace

void RefineZExtent(zRect3d64f& region, const Grid<int16_t>& heights, size_t rows, size_t bins, double offsetZ,
                   double scaleZ, int16_t* copyTo) noexcept {
  constexpr int16_t kNull = -32768;
  rows = std::min(rows, heights.Rows());
  bins = std::min(bins, heights.Cols());
  int16_t smallest = 32767;
  int16_t largest = kNull;
  for (size_t r = 0; r < rows; ++r) {
    const int16_t* row = heights.Row(r).data();
    const auto [low, high] =
        copyTo ? RowRange<true>(row, bins, copyTo + r * bins) : RowRange<false>(row, bins, nullptr);
    smallest = std::min(smallest, low);
    largest = std::max(largest, high);
  }
  if (smallest == 32767 || largest == kNull) return;
  region.height = (static_cast<double>(largest) - smallest + 1) * scaleZ;
  region.z = smallest * scaleZ + offsetZ + region.height / 2;
}

int64_t RoundedIndex(double value, double offset, double scale) noexcept {
  return RoundSaturate<int64_t>((value - offset) / scale);
}

} // namespace Nd::Tools
