#include "OutputGeometry.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <utility>

#include "Conversions.h"
#include "WorkBands.h"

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

void Widen(HeightRange& range, HeightRange other) noexcept {
  range.low = std::min(range.low, other.low);
  range.high = std::max(range.high, other.high);
}

HeightRange RangeOfRow(const int16_t* heights, size_t bins, int16_t* copyTo) noexcept {
  const auto [low, high] = copyTo ? RowRange<true>(heights, bins, copyTo) : RowRange<false>(heights, bins, nullptr);
  return {low, high};
}

void NarrowZExtent(zRect3d64f& region, HeightRange range, double offsetZ, double scaleZ) noexcept {
  if (range.low == 32767 || range.high == -32768) return;
  region.height = (static_cast<double>(range.high) - range.low + 1) * scaleZ;
  region.z = range.low * scaleZ + offsetZ + region.height / 2;
}

void RefineZExtent(zRect3d64f& region, const Grid<int16_t>& heights, size_t rows, size_t bins, double offsetZ,
                   double scaleZ, int16_t* copyTo) noexcept {
  rows = std::min(rows, heights.Rows());
  bins = std::min(bins, heights.Cols());
  HeightRange range;
  for (size_t r = 0; r < rows; ++r) {
    Widen(range, RangeOfRow(heights.Row(r).data(), bins, copyTo ? copyTo + r * bins : nullptr));
  }
  NarrowZExtent(region, range, offsetZ, scaleZ);
}

HeightRange CopySurfaceCells(const int16_t* heights, const uint8_t* intensities, size_t sent, size_t read,
                             size_t bins, int16_t* heightsTo, uint8_t* intensitiesTo, size_t workers,
                             size_t bandRows) {
  constexpr size_t kMaxWorkers = 256;
  std::array<HeightRange, kMaxWorkers> ranges{};
  read = std::min(read, sent);
  const auto copy = [&](size_t first, size_t end, size_t worker) {
    HeightRange& range = ranges[worker];
    for (size_t r = first; r < std::min(end, read); ++r) {
      Widen(range, RangeOfRow(heights + r * bins, bins, heightsTo + r * bins));
    }
    const size_t from = std::max(first, std::min(end, read));
    std::copy_n(heights + from * bins, (end - from) * bins, heightsTo + from * bins);
    if (intensities) std::copy_n(intensities + first * bins, (end - first) * bins, intensitiesTo + first * bins);
    return zOK;
  };
  workers = std::clamp<size_t>(workers, 1, kMaxWorkers);
  if (workers == 1) {
    copy(0, sent, 0);
    return ranges[0];
  }
  constexpr size_t kBandCells = size_t{1} << 17;
  const size_t band = bandRows != 0 ? bandRows : std::max<size_t>(1, kBandCells / std::max<size_t>(bins, 1));
  TL_CHECK(ExecuteInBands(sent, band, workers, copy), "Nd::Tools::CopySurfaceCells");
  HeightRange all;
  for (const HeightRange& range : ranges) Widen(all, range);
  return all;
}

int64_t RoundedIndex(double value, double offset, double scale) noexcept {
  return RoundSaturate<int64_t>((value - offset) / scale);
}

} // namespace Nd::Tools
