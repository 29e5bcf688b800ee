// Numeric conversions of the profile sort. Values that come from input or parameters may be NaN,
// infinite or far outside the target type: every conversion to an integer saturates (NaN gives 0).
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace Nd::Tools {

// Truncates toward zero into T, saturating at its limits; NaN gives 0.
template <class T> constexpr T SaturateCast(double value) noexcept {
  static_assert(std::is_integral_v<T>);
  if (value != value) return T{0};
  // Both limits are powers of two (or one less), so these comparisons are exact at the edges.
  constexpr double lowest = static_cast<double>(std::numeric_limits<T>::min());
  constexpr double highest = static_cast<double>(std::numeric_limits<T>::max());
  if (value <= lowest) return std::numeric_limits<T>::min();
  if (value >= highest) return std::numeric_limits<T>::max();
  return static_cast<T>(value);
}

// Rounds half away from zero (0.5 added to a positive value, subtracted from any other, then
// truncated) and saturates into T.
template <class T> constexpr T RoundSaturate(double value) noexcept {
  return SaturateCast<T>(value > 0 ? value + 0.5 : value - 0.5);
}

// A raw integer coordinate in millimetres.
constexpr double RawToWorld(double value, double offset, double scale) noexcept { return value * scale + offset; }

} // namespace Nd::Tools
