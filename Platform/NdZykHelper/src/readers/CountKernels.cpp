// The float kernels of CountKernels.h for the compilers' vector types and, chosen at run time, for
// AVX2 and AVX-512.
#include "CountKernels.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace Nd::ZykHelper {

namespace {

using namespace detail;

// Floats four at a time in the compilers' vector types (SSE on x86, NEON on ARM): a usable sample is
// finite (exponent bits not all set) and not the null value.
template <bool kHasNull>
void RowRangeFloat(const uint8_t* src, uint32_t n, float nullValue, TypedRange<float>& range) {
  using V4f = float __attribute__((vector_size(16)));
  using V4i = int32_t __attribute__((vector_size(16)));
  auto select = [](V4i mask, V4f a, V4f b) { return reinterpret_cast<V4f>((reinterpret_cast<V4i>(a) & mask) | (reinterpret_cast<V4i>(b) & ~mask)); };
  V4f low = {range.low, range.low, range.low, range.low}, high = {range.high, range.high, range.high, range.high};
  const V4i magnitude = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}, infinity = {0x7F800000, 0x7F800000, 0x7F800000, 0x7F800000};
  const V4f null = {nullValue, nullValue, nullValue, nullValue};
  uint32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    V4f v;
    std::memcpy(&v, src + size_t{i} * 4, 16);
    V4i ok = (reinterpret_cast<V4i>(v) & magnitude) < infinity;
    if constexpr (kHasNull) ok &= (v != null);
    const V4f a = select(ok, v, low), b = select(ok, v, high);
    low = select(a < low, a, low);
    high = select(high < b, b, high);
  }
  for (int j = 0; j < 4; ++j) {
    range.low = low[j] < range.low ? low[j] : range.low;
    range.high = range.high < high[j] ? high[j] : range.high;
  }
  if (i < n) RowRangeOf<float, kHasNull>(src + size_t{i} * 4, n - i, nullValue, range);
}



// Floats four at a time, as RowCountsOf takes them, in the compilers' vector types (a selection is
// the bits of one value where a comparison's mask is set and of the other elsewhere).
template <bool kHasNull>
void RowCountsFloat(const uint8_t* src, uint32_t n, float nullValue, double base, double inverse, int16_t* out) {
  using V4f = float __attribute__((vector_size(16)));
  using V4i = int32_t __attribute__((vector_size(16)));
  using V4d = double __attribute__((vector_size(32)));
  using V4l = int64_t __attribute__((vector_size(32)));
  using V4s = int16_t __attribute__((vector_size(8)));
  const V4i magnitude = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}, infinity = {0x7F800000, 0x7F800000, 0x7F800000, 0x7F800000};
  const V4f null = {nullValue, nullValue, nullValue, nullValue};
  const V4d baseV = {base, base, base, base}, inverseV = {inverse, inverse, inverse, inverse};
  const V4d low = {-32767.0, -32767.0, -32767.0, -32767.0}, high = {32767.0, 32767.0, 32767.0, 32767.0};
  constexpr double kMagic = 6755399441055744.0;
  const V4d magic = {kMagic, kMagic, kMagic, kMagic};
  const V4s none = {z16S_NULL, z16S_NULL, z16S_NULL, z16S_NULL};
  uint32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    V4f v;
    std::memcpy(&v, src + size_t{i} * 4, 16);
    V4i ok = (reinterpret_cast<V4i>(v) & magnitude) < infinity;
    if constexpr (kHasNull) ok &= (v != null);
    const V4l okWide = __builtin_convertvector(ok, V4l);
    const V4d d = __builtin_convertvector(v, V4d);
    V4d x = (V4d)(((V4l)d & okWide) | ((V4l)baseV & ~okWide));
    x = (x - baseV) * inverseV;
    const V4l under = x < low, over = x > high;
    x = (V4d)(((V4l)low & under) | ((V4l)x & ~under));
    x = (V4d)(((V4l)high & over) | ((V4l)x & ~over));
    x = (x + magic) - magic;
    const V4s counts = __builtin_convertvector(__builtin_convertvector(x, V4i), V4s);
    const V4s okNarrow = __builtin_convertvector(ok, V4s);
    const V4s result = (counts & okNarrow) | (none & ~okNarrow);
    std::memcpy(out + i, &result, 8);
  }
  if (i < n) RowCountsOf<float, kHasNull>(src + size_t{i} * 4, n - i, nullValue, base, inverse, out + i);
}

#if defined(__x86_64__)
// Where the processor has AVX2 (asked once), floats go eight at a time through the same comparisons and
// the same double arithmetic as below: the results are the same bits.
bool HaveAvx2() {
  static const bool have = __builtin_cpu_supports("avx2") != 0;
  return have;
}

template <bool kHasNull> __attribute__((target("avx2"))) inline __m256i UsableAvx2(__m256 v, __m256 null) {
  const __m256i magnitude = _mm256_set1_epi32(0x7FFFFFFF), infinity = _mm256_set1_epi32(0x7F800000);
  __m256i ok = _mm256_cmpgt_epi32(infinity, _mm256_and_si256(_mm256_castps_si256(v), magnitude));
  if constexpr (kHasNull) ok = _mm256_and_si256(ok, _mm256_castps_si256(_mm256_cmp_ps(v, null, _CMP_NEQ_UQ)));
  return ok;
}

// Without a null value: plain minimum and maximum, which pass NaNs by (min(a, b) and max(a, b) give b
// when a is NaN). Only an infinity can then become a bound; a row that has one is taken again below.
__attribute__((target("avx2"))) bool RowRangeFiniteAvx2(const uint8_t* src, uint32_t n, TypedRange<float>& range) {
  __m256 low[2] = {_mm256_set1_ps(INFINITY), _mm256_set1_ps(INFINITY)};
  __m256 high[2] = {_mm256_set1_ps(-INFINITY), _mm256_set1_ps(-INFINITY)};
  uint32_t i = 0;
  for (; i + 16 <= n; i += 16)
    for (int k = 0; k < 2; ++k) {
      const __m256 v = _mm256_loadu_ps(reinterpret_cast<const float*>(src + (size_t{i} + 8 * k) * 4));
      low[k] = _mm256_min_ps(v, low[k]);
      high[k] = _mm256_max_ps(v, high[k]);
    }
  float lows[16], highs[16];
  for (int k = 0; k < 2; ++k) {
    _mm256_storeu_ps(lows + 8 * k, low[k]);
    _mm256_storeu_ps(highs + 8 * k, high[k]);
  }
  TypedRange<float> row;
  for (int j = 0; j < 16; ++j) {
    row.low = lows[j] < row.low ? lows[j] : row.low;
    row.high = row.high < highs[j] ? highs[j] : row.high;
  }
  if (row.low == -INFINITY || row.high == INFINITY) return false;
  if (i < n) RowRangeOf<float, false>(src + size_t{i} * 4, n - i, 0.0f, row);
  range.low = row.low < range.low ? row.low : range.low;
  range.high = range.high < row.high ? row.high : range.high;
  return true;
}

template <bool kHasNull>
__attribute__((target("avx2"))) void RowRangeAvx2(const uint8_t* src, uint32_t n, float nullValue, TypedRange<float>& range) {
  if constexpr (!kHasNull)
    if (RowRangeFiniteAvx2(src, n, range)) return;
  const __m256 null = _mm256_set1_ps(nullValue);
  __m256 low[2] = {_mm256_set1_ps(range.low), _mm256_set1_ps(range.low)};
  __m256 high[2] = {_mm256_set1_ps(range.high), _mm256_set1_ps(range.high)};
  uint32_t i = 0;
  for (; i + 16 <= n; i += 16)
    for (int k = 0; k < 2; ++k) {
      const __m256 v = _mm256_loadu_ps(reinterpret_cast<const float*>(src + (size_t{i} + 8 * k) * 4));
      const __m256 ok = _mm256_castsi256_ps(UsableAvx2<kHasNull>(v, null));
      // min(a, b) is a < b ? a : b, max(a, b) a > b ? a : b: the selections the portable lanes make.
      low[k] = _mm256_min_ps(_mm256_blendv_ps(low[k], v, ok), low[k]);
      high[k] = _mm256_max_ps(_mm256_blendv_ps(high[k], v, ok), high[k]);
    }
  float lows[16], highs[16];
  for (int k = 0; k < 2; ++k) {
    _mm256_storeu_ps(lows + 8 * k, low[k]);
    _mm256_storeu_ps(highs + 8 * k, high[k]);
  }
  for (int j = 0; j < 16; ++j) {
    range.low = lows[j] < range.low ? lows[j] : range.low;
    range.high = range.high < highs[j] ? highs[j] : range.high;
  }
  if (i < n) RowRangeOf<float, kHasNull>(src + size_t{i} * 4, n - i, nullValue, range);
}

// Four counts, as RowCountsOf takes them: the conversion rounds to nearest even, as RoundEven does, and
// turns a NaN or an infinity into INT32_MIN, which packing to 16 bits makes -32768, no value. The
// clamps are not needed: a usable sample lies within the file's range, whose ends come to -32767 and
// 32767 within a few units of rounding, far from the next half.
__attribute__((target("avx2"))) inline __m128i CountsOfFour(__m128 v, __m256d base, __m256d inverse) {
  return _mm256_cvtpd_epi32(_mm256_mul_pd(_mm256_sub_pd(_mm256_cvtps_pd(v), base), inverse));
}

// Sixteen samples at a time, each block read before its counts are written: `out` may be `src` itself.
template <bool kHasNull>
__attribute__((target("avx2"))) void RowCountsAvx2(const uint8_t* src, uint32_t n, float nullValue, double base, double inverse,
                                                   int16_t* out) {
  const __m256 null = _mm256_set1_ps(nullValue), nan = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FC00000));
  const __m256d baseV = _mm256_set1_pd(base), inverseV = _mm256_set1_pd(inverse);
  uint32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m256 v[2];
    for (int k = 0; k < 2; ++k) {
      v[k] = _mm256_loadu_ps(reinterpret_cast<const float*>(src + (size_t{i} + 8 * k) * 4));
      // The file's null value becomes a NaN, no value like the others.
      if constexpr (kHasNull) v[k] = _mm256_or_ps(v[k], _mm256_and_ps(_mm256_cmp_ps(v[k], null, _CMP_EQ_OQ), nan));
    }
    const __m128i low = _mm_packs_epi32(CountsOfFour(_mm256_castps256_ps128(v[0]), baseV, inverseV),
                                        CountsOfFour(_mm256_extractf128_ps(v[0], 1), baseV, inverseV));
    const __m128i high = _mm_packs_epi32(CountsOfFour(_mm256_castps256_ps128(v[1]), baseV, inverseV),
                                         CountsOfFour(_mm256_extractf128_ps(v[1], 1), baseV, inverseV));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_setr_m128i(low, high));
  }
  if (i < n) RowCountsOf<float, kHasNull>(src + size_t{i} * 4, n - i, nullValue, base, inverse, out + i);
}

// Where the processor has AVX-512, sixteen floats at a time through the same comparisons and the same
// double arithmetic: the results are again the same bits, and the conversions, a large part of the
// load of a plain file, take half the instructions.
bool HaveAvx512() {
  static const bool have = __builtin_cpu_supports("avx512f") != 0;
  return have;
}

#define ZYK_AVX512 __attribute__((target("avx512f")))
// Every lane: the masked forms of the instructions, which name what the unselected lanes hold (GCC 12
// warns about the unmasked ones' undefined lanes).
constexpr __mmask8 kAll8 = 0xFF;
constexpr __mmask16 kAll16 = 0xFFFF;

template <bool kHasNull> ZYK_AVX512 inline __mmask16 UsableAvx512(__m512 v, __m512 null) {
  const __m512i magnitude = _mm512_set1_epi32(0x7FFFFFFF), infinity = _mm512_set1_epi32(0x7F800000);
  __mmask16 ok = _mm512_cmplt_epi32_mask(_mm512_and_si512(_mm512_castps_si512(v), magnitude), infinity);
  if constexpr (kHasNull) ok = static_cast<__mmask16>(ok & _mm512_cmp_ps_mask(v, null, _CMP_NEQ_UQ));
  return ok;
}

// The lowest and highest of 2 x 16 lanes, taken as the portable lanes take them.
ZYK_AVX512 inline void MergeLanes(const __m512 low[2], const __m512 high[2], TypedRange<float>& range) {
  float lows[32], highs[32];
  for (int k = 0; k < 2; ++k) {
    _mm512_storeu_ps(lows + 16 * k, low[k]);
    _mm512_storeu_ps(highs + 16 * k, high[k]);
  }
  for (int j = 0; j < 32; ++j) {
    range.low = lows[j] < range.low ? lows[j] : range.low;
    range.high = range.high < highs[j] ? highs[j] : range.high;
  }
}

// As RowRangeFiniteAvx2: plain minimum and maximum pass NaNs by; a row whose bound is an infinity is
// taken again with the full test.
ZYK_AVX512 bool RowRangeFiniteAvx512(const uint8_t* src, uint32_t n, TypedRange<float>& range) {
  __m512 low[2] = {_mm512_set1_ps(INFINITY), _mm512_set1_ps(INFINITY)};
  __m512 high[2] = {_mm512_set1_ps(-INFINITY), _mm512_set1_ps(-INFINITY)};
  uint32_t i = 0;
  for (; i + 32 <= n; i += 32)
    for (int k = 0; k < 2; ++k) {
      const __m512 v = _mm512_loadu_ps(src + (size_t{i} + 16 * k) * 4);
      low[k] = _mm512_mask_min_ps(low[k], kAll16, v, low[k]);
      high[k] = _mm512_mask_max_ps(high[k], kAll16, v, high[k]);
    }
  TypedRange<float> row;
  MergeLanes(low, high, row);
  if (row.low == -INFINITY || row.high == INFINITY) return false;
  if (i < n) RowRangeOf<float, false>(src + size_t{i} * 4, n - i, 0.0f, row);
  range.low = row.low < range.low ? row.low : range.low;
  range.high = range.high < row.high ? row.high : range.high;
  return true;
}

template <bool kHasNull>
ZYK_AVX512 void RowRangeAvx512(const uint8_t* src, uint32_t n, float nullValue, TypedRange<float>& range) {
  if constexpr (!kHasNull)
    if (RowRangeFiniteAvx512(src, n, range)) return;
  const __m512 null = _mm512_set1_ps(nullValue);
  __m512 low[2] = {_mm512_set1_ps(range.low), _mm512_set1_ps(range.low)};
  __m512 high[2] = {_mm512_set1_ps(range.high), _mm512_set1_ps(range.high)};
  uint32_t i = 0;
  for (; i + 32 <= n; i += 32)
    for (int k = 0; k < 2; ++k) {
      const __m512 v = _mm512_loadu_ps(src + (size_t{i} + 16 * k) * 4);
      const __mmask16 ok = UsableAvx512<kHasNull>(v, null);
      low[k] = _mm512_mask_min_ps(low[k], ok, v, low[k]);
      high[k] = _mm512_mask_max_ps(high[k], ok, v, high[k]);
    }
  MergeLanes(low, high, range);
  if (i < n) RowRangeOf<float, kHasNull>(src + size_t{i} * 4, n - i, nullValue, range);
}

// Eight counts as CountsOfFour takes them; the narrowing saturates as packing does.
ZYK_AVX512 inline __m256i CountsOfEight(__m256 v, __m512d base, __m512d inverse) {
  return _mm512_maskz_cvtpd_epi32(kAll8, _mm512_mul_pd(_mm512_sub_pd(_mm512_maskz_cvtps_pd(kAll8, v), base), inverse));
}

// Sixteen samples at a time, each block read before its counts are written: `out` may be `src` itself.
template <bool kHasNull>
ZYK_AVX512 void RowCountsAvx512(const uint8_t* src, uint32_t n, float nullValue, double base, double inverse, int16_t* out) {
  const __m256 null = _mm256_set1_ps(nullValue), nan = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FC00000));
  const __m512d baseV = _mm512_set1_pd(base), inverseV = _mm512_set1_pd(inverse);
  uint32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m256 v[2];
    for (int k = 0; k < 2; ++k) {
      v[k] = _mm256_loadu_ps(reinterpret_cast<const float*>(src + (size_t{i} + 8 * k) * 4));
      if constexpr (kHasNull) v[k] = _mm256_or_ps(v[k], _mm256_and_ps(_mm256_cmp_ps(v[k], null, _CMP_EQ_OQ), nan));
    }
    const __m512i low = _mm512_maskz_inserti64x4(kAll8, _mm512_setzero_si512(), CountsOfEight(v[0], baseV, inverseV), 0);
    const __m512i counts = _mm512_maskz_inserti64x4(kAll8, low, CountsOfEight(v[1], baseV, inverseV), 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm512_maskz_cvtsepi32_epi16(kAll16, counts));
  }
  if (i < n) RowCountsOf<float, kHasNull>(src + size_t{i} * 4, n - i, nullValue, base, inverse, out + i);
}
#undef ZYK_AVX512
#endif

} // namespace

namespace detail {

bool RunsFloatKernel(FloatKernel kernel) {
  switch (kernel) {
  case FloatKernel::Scalar:
  case FloatKernel::Vector: return true;
#if defined(__x86_64__)
  case FloatKernel::Avx2: return HaveAvx2();
  case FloatKernel::Avx512: return HaveAvx512();
#else
  case FloatKernel::Avx2:
  case FloatKernel::Avx512: return false;
#endif
  }
  return false;
}

FloatKernel BestFloatKernel() {
  static const FloatKernel best = RunsFloatKernel(FloatKernel::Avx512) ? FloatKernel::Avx512
                                  : RunsFloatKernel(FloatKernel::Avx2) ? FloatKernel::Avx2
                                                                       : FloatKernel::Vector;
  return best;
}

void FloatRangeBy(FloatKernel kernel, const uint8_t* src, uint32_t n, bool hasNull, float nullValue, float& low, float& high) {
  TypedRange<float> range{low, high};
  switch (kernel) {
#if defined(__x86_64__)
  case FloatKernel::Avx512:
    if (hasNull) RowRangeAvx512<true>(src, n, nullValue, range);
    else RowRangeAvx512<false>(src, n, nullValue, range);
    break;
  case FloatKernel::Avx2:
    if (hasNull) RowRangeAvx2<true>(src, n, nullValue, range);
    else RowRangeAvx2<false>(src, n, nullValue, range);
    break;
#endif
  case FloatKernel::Vector:
    if (hasNull) RowRangeFloat<true>(src, n, nullValue, range);
    else RowRangeFloat<false>(src, n, nullValue, range);
    break;
  default:
    if (hasNull) RowRangeOf<float, true>(src, n, nullValue, range);
    else RowRangeOf<float, false>(src, n, nullValue, range);
  }
  low = range.low;
  high = range.high;
}

void FloatCountsBy(FloatKernel kernel, const uint8_t* src, uint32_t n, bool hasNull, float nullValue, double base,
                   double inverse, int16_t* out) {
  switch (kernel) {
#if defined(__x86_64__)
  case FloatKernel::Avx512:
    if (hasNull) RowCountsAvx512<true>(src, n, nullValue, base, inverse, out);
    else RowCountsAvx512<false>(src, n, nullValue, base, inverse, out);
    break;
  case FloatKernel::Avx2:
    if (hasNull) RowCountsAvx2<true>(src, n, nullValue, base, inverse, out);
    else RowCountsAvx2<false>(src, n, nullValue, base, inverse, out);
    break;
#endif
  case FloatKernel::Vector:
    if (hasNull) RowCountsFloat<true>(src, n, nullValue, base, inverse, out);
    else RowCountsFloat<false>(src, n, nullValue, base, inverse, out);
    break;
  default:
    if (hasNull) RowCountsOf<float, true>(src, n, nullValue, base, inverse, out);
    else RowCountsOf<float, false>(src, n, nullValue, base, inverse, out);
  }
}

} // namespace detail

} // namespace Nd::ZykHelper
