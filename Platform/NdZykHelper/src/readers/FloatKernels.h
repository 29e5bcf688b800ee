// The kernels that take the range of 32-bit float samples and turn them into 16-bit counts, one set
// for each kind of vector unit. Every set gives the same bits; the readers run the widest the
// processor has, and tests compare each set the processor runs with the one-at-a-time arithmetic.
#pragma once
#include <cstdint>

namespace Nd::ZykHelper::detail {

enum class FloatKernel { Scalar, Vector, Avx2, Avx512 };

bool RunsFloatKernel(FloatKernel kernel);
FloatKernel BestFloatKernel();

// Widens [low, high] to the usable samples among n floats at `src` (finite and, with `hasNull`, not
// `nullValue`); low > high stays when none is usable.
void FloatRangeBy(FloatKernel kernel, const uint8_t* src, uint32_t n, bool hasNull, float nullValue, float& low, float& high);
// Counts round((sample - base) * inverse), clamped to +-32767, -32768 for a sample that is no value;
// `out` may be `src` itself.
void FloatCountsBy(FloatKernel kernel, const uint8_t* src, uint32_t n, bool hasNull, float nullValue, double base,
                   double inverse, int16_t* out);

} // namespace Nd::ZykHelper::detail
