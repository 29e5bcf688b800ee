// Neighbour counts and the three estimators of a missing height.
#include <algorithm>
#include <cmath>
#include <NdVision/Polynomial.h>

#include "ProfileSortAlgoUtils.h"

namespace Nd::Tools {

namespace {

constexpr int kPolynomialDegree = 3;

struct Window {
  int64_t begin;
  int64_t end; // exclusive
};

// Bins of the left and right windows of `pos`, clipped to [0, len).
struct Windows {
  Window left;
  Window right;
};

Windows WindowsOf(size_t len, int32_t pos, int32_t gap, int32_t w) noexcept {
  const int64_t n = static_cast<int64_t>(len);
  const int64_t p = pos, g = gap, width = w;
  Windows ws;
  ws.left.begin = std::max<int64_t>(0, p - g - width);
  ws.left.end = std::min<int64_t>(n, p - g);
  ws.right.begin = std::max<int64_t>(0, p + g + 1);
  ws.right.end = std::min<int64_t>(n, p + g + width);
  if (ws.left.end < ws.left.begin) ws.left.end = ws.left.begin;
  if (ws.right.end < ws.right.begin) ws.right.end = ws.right.begin;
  return ws;
}

int32_t CountIn(std::span<const int16_t> row, Window w) noexcept {
  int32_t count = 0;
  for (int64_t b = w.begin; b < w.end; ++b) count += row[static_cast<size_t>(b)] != kHeightNull;
  return count;
}

// Rounds half away from zero into the estimate range; a value that is not finite is no estimate.
int16_t ToHeight(double value) noexcept {
  if (!std::isfinite(value)) return kHeightNull;
  const double rounded = std::trunc(value > 0 ? value + 0.5 : value - 0.5);
  return static_cast<int16_t>(std::clamp(rounded, double{kEstimateMin}, double{kEstimateMax}));
}

uint8_t ToIntensity(double value) noexcept {
  if (!std::isfinite(value)) return 0;
  return static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
}

// Running sums of a line fit, in x relative to the estimated bin so the sums stay small and exact.
struct LineSums {
  double n = 0, sx = 0, sxx = 0, sz = 0, sxz = 0, si = 0, sxi = 0;

  void Add(std::span<const int16_t> row, std::span<const uint8_t> intensities, Window w, int32_t pos) noexcept {
    for (int64_t b = w.begin; b < w.end; ++b) {
      const int16_t z = row[static_cast<size_t>(b)];
      if (z == kHeightNull) continue;
      const double x = static_cast<double>(b - pos);
      n += 1;
      sx += x;
      sxx += x * x;
      sz += z;
      sxz += x * z;
      if (!intensities.empty()) {
        const double i = intensities[static_cast<size_t>(b)];
        si += i;
        sxi += x * i;
      }
    }
  }

  // The line's value at x = 0 (the estimated bin) through the sums of (x, y); one point gives its y.
  double At0(double sy, double sxy) const noexcept {
    const double denominator = n * sxx - sx * sx;
    if (n < 2 || denominator == 0) return sy / n;
    const double slope = (n * sxy - sx * sy) / denominator;
    return (sy - slope * sx) / n;
  }
};

} // namespace

NeighbourCounts CountNeighbours(std::span<const int16_t> row, int32_t pos, int32_t gap, int32_t w) noexcept {
  const Windows ws = WindowsOf(row.size(), pos, gap, w);
  return {CountIn(row, ws.left), CountIn(row, ws.right)};
}

Estimate EstimateLinear(std::span<const int16_t> row, std::span<const uint8_t> intensities, int32_t pos,
                        int32_t gap, int32_t w) noexcept {
  if (intensities.size() != row.size()) intensities = {};
  const Windows ws = WindowsOf(row.size(), pos, gap, w);
  Estimate e;
  e.left = CountIn(row, ws.left);
  e.right = CountIn(row, ws.right);
  if (e.left == 0 && e.right == 0) return e;
  LineSums sums;
  sums.Add(row, intensities, ws.left, pos);
  sums.Add(row, intensities, ws.right, pos);
  e.height = ToHeight(sums.At0(sums.sz, sums.sxz));
  if (!intensities.empty()) e.intensity = ToIntensity(sums.At0(sums.si, sums.sxi));
  return e;
}

Estimate EstimateAverage(std::span<const int16_t> row, int32_t pos, int32_t gap, int32_t w) noexcept {
  const Windows ws = WindowsOf(row.size(), pos, gap, w);
  Estimate e;
  int64_t sum = 0;
  for (const Window win : {ws.left, ws.right}) {
    for (int64_t b = win.begin; b < win.end; ++b) {
      const int16_t z = row[static_cast<size_t>(b)];
      if (z != kHeightNull) sum += z;
    }
  }
  e.left = CountIn(row, ws.left);
  e.right = CountIn(row, ws.right);
  const int32_t n = e.left + e.right;
  if (n > 0) e.height = ToHeight(static_cast<double>(sum) / n);
  return e;
}

Estimate EstimatePolynomial(std::span<const int16_t> row, int32_t pos, int32_t gap, int32_t w,
                            std::vector<zPoint2d64f>& points) {
  const Windows ws = WindowsOf(row.size(), pos, gap, w);
  Estimate e;
  e.left = CountIn(row, ws.left);
  e.right = CountIn(row, ws.right);
  // A cubic needs four values; with fewer the fit is not determined and gives no estimate.
  if (e.left + e.right < kPolynomialDegree + 1) return e;
  points.clear();
  for (const Window win : {ws.left, ws.right}) {
    for (int64_t b = win.begin; b < win.end; ++b) {
      const int16_t z = row[static_cast<size_t>(b)];
      // x relative to pos: the value at pos is then the constant term, free of cancellation.
      if (z != kHeightNull) points.push_back({static_cast<double>(b - pos), static_cast<double>(z)});
    }
  }
  double coefficients[kPolynomialDegree + 1] = {};
  if (Nd::Vision::FitPolynomial(points.data(), points.size(), kPolynomialDegree, coefficients) != 0) return e;
  e.height = ToHeight(Nd::Vision::CalculatePolynomialValue(coefficients, kPolynomialDegree, 0.0));
  return e;
}

Estimate EstimateBySortMethod(int32_t sortMethod, std::span<const int16_t> row, int32_t pos, int32_t gap,
                              int32_t w, std::vector<zPoint2d64f>& points) {
  switch (sortMethod) {
  case 0: return EstimateLinear(row, {}, pos, gap, w);
  case 1: return EstimateAverage(row, pos, gap, w);
  case 2: return EstimatePolynomial(row, pos, gap, w, points);
  default: return {};
  }
}

} // namespace Nd::Tools
