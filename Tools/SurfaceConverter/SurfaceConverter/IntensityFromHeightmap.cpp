#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <Tl/Exception.h>
#include <Tl/Object.h>
#include <zApi/zType.h>

#include "SurfaceConverter.h"

namespace Nd::Tools {

namespace {

constexpr const char* kOrigin = "Nd::Tools::GenerateIntensityFromHeightmap";

bool UsableStep(double v) { return std::isfinite(v) && v != 0.0; }

// floor(v) as an index, or -1 when it lies outside the integer range (no source point there).
int64_t Cell(double v) {
  const double f = std::floor(v);
  if (!(f >= -1.0 && f < static_cast<double>(std::numeric_limits<int32_t>::max()))) return -1;
  return static_cast<int64_t>(f);
}

// Two doubles handled at once where the target has vector units; each lane rounds as a double does.
constexpr size_t kLanes = 2;
typedef double Lanes __attribute__((vector_size(kLanes * sizeof(double))));

Lanes Load(const double* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Where each target column falls on the source grid. The positions are the same in every row: worked
// out once, by the same running sum as the rows. A column without two source columns around it has
// NaN weights, so that its value comes out as no value without a test per point; it reads the first
// source column read anyway, so that nothing outside the converted span is touched.
struct Columns {
  Columns(size_t W, double startX, double stepX, int64_t Ws)
      : count(W), index(new uint32_t[W]), fraction(new double[W]), rest(new double[W]) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    uint32_t lowest = UINT32_MAX, highest = 0;
    double fx = startX;
    for (size_t j = 0; j < W; ++j, fx += stepX) {
      const int64_t c = Cell(fx);
      if (c < 0 || c + 1 >= Ws) {
        index[j] = UINT32_MAX;
        fraction[j] = rest[j] = nan;
        continue;
      }
      index[j] = static_cast<uint32_t>(c);
      fraction[j] = fx - static_cast<double>(c);
      rest[j] = 1 - fraction[j];
      lowest = std::min(lowest, index[j]);
      highest = std::max(highest, index[j]);
    }
    if (lowest != UINT32_MAX) first = lowest, last = highest + 1;
    for (size_t j = 0; j < W; ++j)
      if (index[j] == UINT32_MAX) index[j] = first;
  }
  size_t count;
  std::unique_ptr<uint32_t[]> index;
  std::unique_ptr<double[]> fraction, rest; // dx and 1 - dx
  uint32_t first = 0, last = 1;             // the span of source columns read (the source has two at least)
};

// Source rows interpolated along x onto the target columns (NaN where a neighbour is null or the
// column leaves the source), the two last ones kept: a target finer than the source in y reuses them.
class RowCache {
public:
  RowCache(const Columns& columns, const int16_t* S, int64_t Ls, int64_t Ws)
      : columns_(columns), S_(S), Ls_(Ls), Ws_(Ws) {
    for (Slot& slot : slots_) slot.values.reset(new double[columns.count]);
    line_.reset(new double[static_cast<size_t>(Ws)]);
  }

  // The two source rows around source position fy, interpolated along x; false when fy has no two
  // rows around it. A target row is then upper * rest + lower * dy, which is the neighbourhood's sum
  // (a(1-dx) + b dx)(1-dy) + (d(1-dx) + e dx) dy.
  struct Pair {
    const double* upper;
    const double* lower;
    double dy, rest;
  };
  bool Around(double fy, Pair& pair) {
    const int64_t r = Cell(fy);
    if (r < 0 || r + 1 >= Ls_) return false;
    pair.dy = fy - static_cast<double>(r);
    pair.rest = 1 - pair.dy;
    pair.upper = Row(r, r + 1);
    pair.lower = Row(r + 1, r);
    return true;
  }

private:
  struct Slot {
    int64_t row = -1;
    std::unique_ptr<double[]> values;
  };

  // Source row r along x, computed unless one of the slots holds it; the slot of `keep` is spared.
  const double* Row(int64_t r, int64_t keep) {
    for (Slot& slot : slots_)
      if (slot.row == r) return slot.values.get();
    Slot& slot = slots_[0].row == keep ? slots_[1] : slots_[0];
    // The heights read, as doubles with NaN for null: the sum below then needs no test either.
    const int16_t* s = S_ + r * Ws_;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double* line = line_.get();
    for (size_t k = columns_.first, end = size_t{columns_.last} + 1; k < end; ++k) {
      const int16_t h = s[k];
      line[k] = static_cast<double>(h) + (h == z16S_NULL ? nan : 0.0); // a sum, not a branch: vectorises
    }
    const uint32_t* index = columns_.index.get();
    const double* dx = columns_.fraction.get();
    const double* rest = columns_.rest.get();
    double* v = slot.values.get();
    for (size_t j = 0; j < columns_.count; ++j) v[j] = line[index[j]] * rest[j] + line[index[j] + 1] * dx[j];
    slot.row = r;
    return v;
  }

  const Columns& columns_;
  const int16_t* S_;
  int64_t Ls_, Ws_;
  std::unique_ptr<double[]> line_;
  Slot slots_[2];
};

} // namespace

zArray2 GenerateIntensityFromHeightmap(zArray2 target, const zPoint3d64f& targetOffset, const zPoint3d64f& targetScale,
                                       zArray2 source, const zPoint3d64f& sourceOffset, const zPoint3d64f& sourceScale,
                                       zAlloc alloc) {
  if (zArray2_ItemType(target) != z16s_Type() || zArray2_ItemType(source) != z16s_Type())
    TL_THROW_TEXT(zERROR_UNSUPPORTED, kOrigin, "heights are not 16-bit counts");
  if (!UsableStep(sourceScale.x) || !UsableStep(sourceScale.y) || !std::isfinite(targetScale.x) ||
      !std::isfinite(targetScale.y) || !std::isfinite(targetOffset.x) || !std::isfinite(targetOffset.y) ||
      !std::isfinite(sourceOffset.x) || !std::isfinite(sourceOffset.y))
    TL_THROW_TEXT(zERROR_UNSUPPORTED, kOrigin, "a scale is zero or an offset or scale is not finite");

  const size_t L = zArray2_Rows(target), W = zArray2_Cols(target);
  const auto Ls = static_cast<int64_t>(zArray2_Rows(source)), Ws = static_cast<int64_t>(zArray2_Cols(source));
  const double stepX = targetScale.x / sourceScale.x, stepY = targetScale.y / sourceScale.y;
  const double startX = (targetOffset.x - sourceOffset.x) / sourceScale.x;
  const double startY = (targetOffset.y - sourceOffset.y) / sourceScale.y;

  Tl::Object result;
  TL_CHECK(zArray2_Construct(result.Out(), z8u_Type(), L, W, alloc), kOrigin);
  auto* I = static_cast<uint8_t*>(zArray2_Data(result.Get()));
  // Too small to hold one four-point neighbourhood: no value anywhere (the new array is all 0).
  if (Ls < 2 || Ws < 2 || L == 0 || W == 0) return result.Release();

  const auto* S = static_cast<const int16_t*>(zArray2_Data(source));
  const auto* T = static_cast<const int16_t*>(zArray2_Data(target));
  const Columns columns(W, startX, stepX, Ws);
  RowCache rows(columns, S, Ls, Ws);
  RowCache::Pair around{};

  // The range first, then the intensities: resampling twice is cheaper than keeping a resampled
  // copy of the whole surface. No value is NaN, which fails every comparison and so is passed over.
  Lanes low = DBL_MAX - Lanes{}, high = -DBL_MAX - Lanes{};
  double fy = startY;
  for (size_t i = 0; i < L; ++i, fy += stepY) {
    if (!rows.Around(fy, around)) continue;
    size_t j = 0;
    for (; j + kLanes <= W; j += kLanes) {
      const Lanes v = Load(around.upper + j) * around.rest + Load(around.lower + j) * around.dy;
      low = v < low ? v : low;
      high = high < v ? v : high;
    }
    for (; j < W; ++j) {
      const double v = around.upper[j] * around.rest + around.lower[j] * around.dy;
      low[0] = v < low[0] ? v : low[0];
      high[0] = high[0] < v ? v : high[0];
    }
  }
  double lowest = low[0], highest = high[0];
  for (size_t k = 1; k < kLanes; ++k) {
    lowest = std::min(lowest, low[k]);
    highest = std::max(highest, high[k]);
  }
  // A flat source has no spread to stretch: every point is 0 rather than the NaN of 0 / 0.
  const double range = highest - lowest;
  if (!(range > 0.0)) return result.Release();

  fy = startY;
  for (size_t i = 0; i < L; ++i, fy += stepY) {
    if (!rows.Around(fy, around)) continue; // the row stays 0
    const int16_t* t = T + i * W;
    uint8_t* out = I + i * W;
    for (size_t j = 0; j < W; ++j) {
      // Truncated toward zero by the conversion; NaN (no value) fails both comparisons and becomes 0.
      const double v = (around.upper[j] * around.rest + around.lower[j] * around.dy - lowest) / range * 255.0;
      const double clamped = v >= 0.0 ? (v <= 255.0 ? v : 255.0) : 0.0;
      const auto level = static_cast<uint8_t>(static_cast<int32_t>(clamped));
      out[j] = t[j] == z16S_NULL ? uint8_t{0} : level;
    }
  }
  return result.Release();
}

} // namespace Nd::Tools
