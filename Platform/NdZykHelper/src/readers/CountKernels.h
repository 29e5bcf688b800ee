// The kernels that take the range of 32-bit samples and turn them into 16-bit counts: one sample at a
// time for every sample type here, and for floats also one set for each kind of vector unit
// (CountKernels.cpp). Every set gives the same bits; the readers run the widest the processor has,
// and tests compare each set the processor runs with the one-at-a-time arithmetic.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <zApi/zDefs.h>

namespace Nd::ZykHelper::detail {

template <class T> inline T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

// The lowest and highest usable sample of one row, in the samples' own type (exact for each).
template <class T> struct TypedRange {
  T low = std::numeric_limits<T>::has_infinity ? std::numeric_limits<T>::infinity() : std::numeric_limits<T>::max();
  T high = std::numeric_limits<T>::has_infinity ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::lowest();
  bool Any() const { return low <= high; }
};

// nearbyint in the default rounding mode for |x| <= 32767 (ties to even), without a library call.
inline double RoundEven(double x) {
  constexpr double kMagic = 6755399441055744.0; // 1.5 * 2^52: the sum keeps no fraction
  return (x + kMagic) - kMagic;
}

// A sample that is a value: finite, and not the file's null value.
template <class T, bool kHasNull> inline bool Usable(T v, T nullValue) {
  bool ok = true;
  if constexpr (std::is_floating_point_v<T>) ok = std::fabs(v) <= std::numeric_limits<T>::max();
  if constexpr (kHasNull) ok = ok & (v != nullValue);
  else (void)nullValue;
  return ok;
}

// Kept in lanes of 8 so that the compiler can do each lane's comparison side by side; the lowest and
// highest are the same whichever lane a sample went through.
template <class T, bool kHasNull>
void RowRangeOf(const uint8_t* src, uint32_t n, T nullValue, TypedRange<T>& range) {
  constexpr uint32_t kLanes = 8;
  T low[kLanes], high[kLanes];
  for (uint32_t j = 0; j < kLanes; ++j) {
    low[j] = range.low;
    high[j] = range.high;
  }
  uint32_t i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    T v[kLanes];
    std::memcpy(v, src + size_t{i} * sizeof(T), sizeof v);
    for (uint32_t j = 0; j < kLanes; ++j) {
      const bool ok = Usable<T, kHasNull>(v[j], nullValue);
      const T a = ok ? v[j] : low[j], b = ok ? v[j] : high[j];
      low[j] = a < low[j] ? a : low[j];
      high[j] = high[j] < b ? b : high[j];
    }
  }
  for (; i < n; ++i) {
    const T v = Load<T>(src + size_t{i} * sizeof(T));
    if (!Usable<T, kHasNull>(v, nullValue)) continue;
    low[0] = v < low[0] ? v : low[0];
    high[0] = high[0] < v ? v : high[0];
  }
  for (uint32_t j = 0; j < kLanes; ++j) {
    range.low = low[j] < range.low ? low[j] : range.low;
    range.high = range.high < high[j] ? high[j] : range.high;
  }
}

// Counts of one row of samples whose range is known: round((raw - base) / step) clamped to 16 bits,
// -32768 for a sample that is no value. A sample that is no value takes part in the arithmetic as the
// base, so that nothing converts a NaN or an infinity to an integer.
template <class T, bool kHasNull>
void RowCountsOf(const uint8_t* src, uint32_t n, T nullValue, double base, double inverse, int16_t* out) {
  for (uint32_t i = 0; i < n; ++i) {
    const T v = Load<T>(src + size_t{i} * sizeof(T));
    const bool ok = Usable<T, kHasNull>(v, nullValue);
    // Every step is taken for every sample, and only selected after: the compiler can then do many
    // samples side by side.
    const auto d = static_cast<double>(v);
    double x = ((ok ? d : base) - base) * inverse;
    x = x < -32767.0 ? -32767.0 : x;
    x = x > 32767.0 ? 32767.0 : x;
    const auto count = static_cast<int16_t>(static_cast<int32_t>(RoundEven(x)));
    out[i] = ok ? count : z16S_NULL;
  }
}

enum class FloatKernel { Scalar, Vector, Avx2, Avx512 };

bool RunsFloatKernel(FloatKernel kernel);
FloatKernel BestFloatKernel();

// Widens [low, high] to the usable samples among n floats at `src` (finite and, with `hasNull`, not
// `nullValue`); low > high stays when none is usable.
void FloatRangeBy(FloatKernel kernel, const uint8_t* src, uint32_t n, bool hasNull, float nullValue, float& low, float& high);
// Counts as RowCountsOf takes them; `out` may be `src` itself.
void FloatCountsBy(FloatKernel kernel, const uint8_t* src, uint32_t n, bool hasNull, float nullValue, double base,
                   double inverse, int16_t* out);

} // namespace Nd::ZykHelper::detail
