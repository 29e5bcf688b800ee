#include "UnitCircle.h"
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

namespace ZykTopo::Scan {
namespace {

// The point at quadrant q (0..3) plus `part` of a quarter turn (0 <= part < 1, given as num / den so that
// the half-quarter fold stays exact).
CosSin Place(long long q, double num, double den) {
  // cos(90° - x) = sin(x): angles past half a quadrant are taken from the other end.
  const bool folded = 2 * num > den;
  const double x = (folded ? den - num : num) / den * (std::numbers::pi / 2);
  double c = std::cos(x), s = std::sin(x);
  // Half a quadrant: both the same, as the fold would not make them.
  if (2 * num == den) c = s = std::numbers::sqrt2 / 2;
  if (folded) std::swap(c, s);
  CosSin p;
  switch (q) {
  case 0: p = {c, s}; break;
  case 1: p = {-s, c}; break;
  case 2: p = {-c, -s}; break;
  default: p = {s, -c}; break;
  }
  // No negative zero: a coordinate on an axis reads 0 wherever it is written.
  p.cos += 0.0;
  p.sin += 0.0;
  return p;
}

} // namespace

CosSin TurnPoint(long long k, long long n) {
  if (n <= 0) return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
  long long r = k % n;
  if (r < 0) r += n;
  // 4r / n in quarters, its remainder an exact fraction; 4r cannot overflow for any n of a mesh.
  const long long quarters = 4 * r;
  return Place(quarters / n, static_cast<double>(quarters % n), static_cast<double>(n));
}

CosSin DegreePoint(double degrees) {
  if (!std::isfinite(degrees))
    return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
  // fmod is exact; the turn's other direction is the mirror image.
  const double a = std::fmod(std::fabs(degrees), 360.0);
  const long long q = a >= 270.0 ? 3 : a >= 180.0 ? 2 : a >= 90.0 ? 1 : 0;
  // Exact: a lies within a factor two of 90 q (q > 0).
  CosSin p = Place(q, a - 90.0 * static_cast<double>(q), 90.0);
  if (degrees < 0) p.sin = -p.sin + 0.0;
  return p;
}

} // namespace ZykTopo::Scan
