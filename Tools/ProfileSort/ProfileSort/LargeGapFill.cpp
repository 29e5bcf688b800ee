// The large-gap fill of a row: every null bin of a gap gets the value at that bin of a cubic
// least-squares fit through the nearest `fitBinXSize` heights on each side, the bins filled before it
// in the same gap counting among its left neighbours. The fit is the Householder fit of
// Nd::Vision::FitPolynomial, whose rounding the output must keep.
//
// Fitting anew at every bin costs the whole window per bin. Instead every bin is filled as a rule, so
// where the heights will be, and with it the Gram moments of every bin's window, is known before any
// value: a planner runs a batch of gaps ahead of the fill, keeping the sums of x^k of its windows about
// the row's start (modulo 2^64, exact on any result that fits), steps each gap's moments through it in
// integers and factorises the 4 x 4 normal equations of all the batch's bins side by side. The fill then
// keeps the sums of x^k z and x^k intensity of its windows about the bin being filled, whole numbers
// held exactly in doubles, carried from gap to gap, and each value is the dot product of the bin's
// weights with them, for heights and intensities at once. That answer differs from the Householder
// fit's only in the last bits, so it gives the same height or intensity whenever it lies clearly away
// from a rounding boundary; near one, or when the equations are badly conditioned, the bin is fitted
// the old way. A bin the fill leaves null after all sends the planner back to the row as it then
// stands. So every bin costs a fixed handful of operations and the heights stay the same to the bit.
//
// An intensity near a whole number n whose window's moments are exactly those of the constant n (a
// flat stretch of intensity, the common case) is n itself: the fit reproduces a constant exactly,
// where the Householder fit's rounding could land a hair below n and truncate to n - 1.
#include <algorithm>
#include <bit>
#include <cmath>
#include <NdVision/Polynomial.h>

#include "ProfileSortAlgo.h"

namespace Nd::Tools {

namespace {

constexpr int kFitDegree = 3;
// The moments stay exact in 64 bits for windows of up to 2 x kMaxFastFit points that lie within
// kMaxReach bins of the gap's start (the bin being filled included): x^6 sums up to 128 x 254^6.
constexpr int32_t kMaxFastFit = 64;
constexpr int64_t kMaxReach = 127;
// The moment solve and the Householder fit agree to far better than this; an answer closer than this
// to a rounding boundary is fitted the old way.
constexpr double kBoundaryMargin = 1e-3;
// A Cholesky pivot below this share of its diagonal entry marks equations too badly conditioned for
// the margin to hold.
constexpr double kPivotTolerance = 1e-6;

// The fitted value as a height: finite and inside the estimate range, so it never becomes null.
bool FittedHeight(double value, int16_t& height) noexcept {
  if (!std::isfinite(value)) return false;
  const double halfAway = value > 0 ? value + 0.5 : value - 0.5;
  // Within int32_t the conversion truncates as std::trunc does, and sooner: the next bin waits for it.
  if (std::abs(halfAway) < 0x1p30) {
    height = static_cast<int16_t>(std::clamp(static_cast<int32_t>(halfAway), int32_t{kEstimateMin}, int32_t{kEstimateMax}));
    return true;
  }
  height = static_cast<int16_t>(std::clamp(std::trunc(halfAway), double{kEstimateMin}, double{kEstimateMax}));
  return true;
}

bool FittedIntensity(double value, uint8_t& intensity) noexcept {
  if (!std::isfinite(value)) return false;
  intensity = static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
  return true;
}

// Fits the points (x relative to the filled bin) and answers the value at that bin.
bool FitAt0(const std::vector<zPoint2d64f>& points, double& value) noexcept {
  double coefficients[kFitDegree + 1] = {};
  if (Nd::Vision::FitPolynomial(points.data(), points.size(), kFitDegree, coefficients) != 0) return false;
  value = Nd::Vision::CalculatePolynomialValue(coefficients, kFitDegree, 0.0);
  return true;
}

// Near the rounding boundary of a height (half-integers) or of an intensity (integers). The distance
// comes from the value less its truncation, exact as the value less its floor is, and far cheaper to
// make than a floor where the processor has no rounding instruction.
bool NearHalf(double value) noexcept {
  if (std::abs(value) < 0x1p30) {
    const double fraction = std::abs(value - static_cast<double>(static_cast<int32_t>(value)));
    return std::abs(fraction - 0.5) < kBoundaryMargin;
  }
  return std::abs(value - std::floor(value) - 0.5) < kBoundaryMargin;
}
// Near a whole number, and which (only then is `whole` that number).
bool NearWhole(double value, double& whole) noexcept {
  if (std::abs(value) < 0x1p30) {
    const double truncated = static_cast<double>(static_cast<int32_t>(value));
    const double fraction = value - truncated;
    whole = fraction >= 0.5 ? truncated + 1.0 : fraction <= -0.5 ? truncated - 1.0 : truncated;
    return std::abs(value - whole) < kBoundaryMargin;
  }
  const double below = std::floor(value), above = below + 1.0;
  whole = value - below < above - value ? below : above;
  return std::abs(value - whole) < kBoundaryMargin;
}

// Powers 2^-k of every scale a window can need (spans up to 2^8 bins): exact, and so are the
// products with them.
struct InversePowers {
  static constexpr int kScales = 9;
  double value[kScales][2 * kFitDegree + 1];
  InversePowers() noexcept {
    for (int s = 0; s < kScales; ++s) {
      value[s][0] = 1.0;
      for (int k = 1; k <= 2 * kFitDegree; ++k) value[s][k] = value[s][k - 1] * std::ldexp(1.0, -s);
    }
  }
};
const InversePowers kInversePowers;

// The same moments about the next bin: x - 1 for x, (x - 1)^k expanded; top down, so each sum still
// reads the old lower moments.
template <size_t K> void StepToNext(uint64_t (&m)[K]) noexcept {
  static constexpr int64_t kSignedBinomial[7][7] = {{1},
                                                    {-1, 1},
                                                    {1, -2, 1},
                                                    {-1, 3, -3, 1},
                                                    {1, -4, 6, -4, 1},
                                                    {-1, 5, -10, 10, -5, 1},
                                                    {1, -6, 15, -20, 15, -6, 1}};
  static_assert(K <= 7);
  for (size_t k = K; k-- > 1;) {
    uint64_t sum = 0;
    for (size_t j = 0; j <= k; ++j) sum += static_cast<uint64_t>(kSignedBinomial[k][j]) * m[j];
    m[k] = sum;
  }
}

// The solves of a whole gap, one array per term over its bins, so that the factorisations run side by
// side: the scaled Gram moments in, the weights of the cubic's value at each bin out.
enum GapTerm : size_t {
  kGram = 0,              // 7 scaled sums of x^k about the bin
  kInverse = kGram + 7,   // 2^-scale of the bin's window
  kCount = kInverse + 1,  // 4 unscaled sums of x^k (k <= 3), exact in doubles
  kWeight = kCount + 4,   // 4 weights: the value is their dot product with the sums of x^k z
  kSolved = kWeight + 4,  // 1 where the factorisation was well conditioned
  kGapTerms
};
// What the fill reads of a bin, the terms from kCount on, and what a gap's cached weights keep.
constexpr size_t kFillTerms = kGapTerms - kCount;
// Bins whose solves run at once: whole gaps, at least two of the longest the moments reach.
constexpr size_t kPlanBins = 256;
static_assert(kPlanBins >= 2 * static_cast<size_t>(kMaxReach), "a batch holds every gap the moments reach");
constexpr size_t kStride = kPlanBins; // each term's array

// The weights of every bin of a gap: the cubic's value at x = 0 is c[0] = u . b for the normal
// equations G c = b in t = x / 2^scale, with G u = e0 (G is symmetric). One LDL^T factorisation per bin,
// written out and without a branch, so that the compiler runs several bins at once.
void SolveGap(double* solve, size_t n) noexcept {
  const auto term = [solve](size_t t) { return solve + t * kStride; };
  const double *g0 = term(kGram), *g1 = term(kGram + 1), *g2 = term(kGram + 2), *g3 = term(kGram + 3),
               *g4 = term(kGram + 4), *g5 = term(kGram + 5), *g6 = term(kGram + 6), *inverse = term(kInverse);
  double *w0 = term(kWeight), *w1 = term(kWeight + 1), *w2 = term(kWeight + 2), *w3 = term(kWeight + 3),
         *solved = term(kSolved);
  for (size_t b = 0; b < n; ++b) {
    const double d0 = g0[b];
    const double i0 = 1.0 / d0;
    const double l10 = g1[b] * i0, l20 = g2[b] * i0, l30 = g3[b] * i0;
    const double d1 = g2[b] - l10 * l10 * d0;
    const double i1 = 1.0 / d1;
    const double l21 = (g3[b] - l20 * l10 * d0) * i1, l31 = (g4[b] - l30 * l10 * d0) * i1;
    const double d2 = g4[b] - l20 * l20 * d0 - l21 * l21 * d1;
    const double i2 = 1.0 / d2;
    const double l32 = (g5[b] - l30 * l20 * d0 - l31 * l21 * d1) * i2;
    const double d3 = g6[b] - l30 * l30 * d0 - l31 * l31 * d1 - l32 * l32 * d2;
    const double i3 = 1.0 / d3;
    const double y1 = -l10, y2 = -l20 - l21 * y1, y3 = -l30 - l31 * y1 - l32 * y2;
    const double u3 = y3 * i3;
    const double u2 = y2 * i2 - l32 * u3;
    const double u1 = y1 * i1 - l21 * u2 - l31 * u3;
    const double u0 = i0 - l10 * u1 - l20 * u2 - l30 * u3;
    const double s1 = inverse[b], s2 = s1 * s1, s3 = s2 * s1;
    w0[b] = u0;
    w1[b] = u1 * s1;
    w2[b] = u2 * s2;
    w3[b] = u3 * s3;
    const bool conditioned = (d0 > kPivotTolerance * g0[b]) & (d1 > kPivotTolerance * g2[b]) &
                             (d2 > kPivotTolerance * g4[b]) & (d3 > kPivotTolerance * g6[b]);
    solved[b] = conditioned ? 1.0 : 0.0;
  }
}


// The planner's sums over a window's bins p of p^k (k <= 6), modulo 2^64: they never move with the
// window, and the sums about a bin of the window, which are small, come out of them exactly (arithmetic
// modulo 2^64 is exact on any result that fits).
constexpr size_t kMoments = 2 * kFitDegree + 1;

// Sums over a window of x^k z and x^k intensity (k <= 3), x about a centre, kept as the centre moves. They
// are whole numbers, held exactly in doubles while the window holds at most 2 x kMaxFastFit bins within
// kMaxSpan bins of the centre (128 x 1000^3 x 2^15 < 2^53, the products of a shift included), so the
// value of a fit is the dot product of its weights with them, without a conversion.
constexpr int64_t kMaxSpan = 1000;
// A window carried from one gap to the next moves its centre at most this far: every bin either side then
// lies within 2 x kMaxReach + kMaxCarry of both centres, and a shift's terms stay within kMaxSpan.
constexpr size_t kMaxCarry = 256;
static_assert(2 * kMaxReach + 2 * static_cast<int64_t>(kMaxCarry) <= kMaxSpan);
static_assert(2.0 * kMaxFastFit * 32768.0 * kMaxSpan * kMaxSpan * kMaxSpan < 0x1p53);
// Intensities are kept as their differences from a level, the window's sums of x^k intensity being
// `level` times its sums of x^k plus those: on a flat stretch of intensity, the common case, every
// difference is 0 and the intensity sums cost nothing to follow.
struct WindowMoments {
  double z[kFitDegree + 1] = {}, in[kFitDegree + 1] = {};
  int32_t level = 0;
  size_t offLevel = 0; // heights of the window whose intensity differs from `level`; else `in` is 0

  void Add(double x, double height, int32_t intensity) noexcept {
    Accumulate(z, x, height);
    if (intensity != level) [[unlikely]] {
      ++offLevel;
      Accumulate(in, x, static_cast<double>(intensity - level));
    }
  }
  void Subtract(double x, double height, int32_t intensity) noexcept {
    Accumulate(z, x, -height);
    if (intensity != level) [[unlikely]] {
      --offLevel;
      Accumulate(in, x, -static_cast<double>(intensity - level));
    }
  }
  // The centre moves to centre - a: (x + a)^k expanded, read whole before anything is written.
  void Shift(double a) noexcept {
    const double a2 = a * a, a3 = a2 * a;
    ShiftOne(z, a, a2, a3);
    if (offLevel != 0) ShiftOne(in, a, a2, a3);
  }
  // The centre moves on one bin: the shift by -1, without a product.
  void StepToNext() noexcept {
    StepOne(z);
    if (offLevel != 0) StepOne(in);
  }

private:
  // sums[k] += x^k value; a value negated takes the same products back out, bit for bit.
  static void Accumulate(double (&sums)[kFitDegree + 1], double x, double value) noexcept {
    double power = 1.0;
    for (size_t k = 0; k <= kFitDegree; ++k) {
      sums[k] += power * value;
      power *= x;
    }
  }
  static void ShiftOne(double (&s)[kFitDegree + 1], double a, double a2, double a3) noexcept {
    const double s0 = s[0], s1 = s[1], s2 = s[2], s3 = s[3];
    s[1] = s1 + a * s0;
    s[2] = s2 + 2.0 * a * s1 + a2 * s0;
    s[3] = s3 + 3.0 * a * s2 + 3.0 * a2 * s1 + a3 * s0;
  }
  static void StepOne(double (&s)[kFitDegree + 1]) noexcept {
    const double s0 = s[0], s1 = s[1], s2 = s[2], s3 = s[3];
    s[1] = s1 - s0;
    s[2] = (s2 + s0) - 2.0 * s1;
    s[3] = (s3 - s0) - 3.0 * (s2 - s1);
  }
};

// p^k (k <= 6) added to (or taken from) the planner's sums.
void AddPowers(uint64_t (&sums)[kMoments], size_t bin) noexcept {
  uint64_t power = 1;
  for (uint64_t& sum : sums) {
    sum += power;
    power *= static_cast<uint64_t>(bin);
  }
}
void SubtractPowers(uint64_t (&sums)[kMoments], size_t bin) noexcept {
  uint64_t power = 1;
  for (uint64_t& sum : sums) {
    sum -= power;
    power *= static_cast<uint64_t>(bin);
  }
}

// Sums of p^k v (k < K) turned into sums of (p + a)^k v: the binomial expansion as K(K - 1)/2 steps of
// one product each, the way a polynomial's coefficients are shifted, all modulo 2^64.
template <size_t K> void ShiftBy(uint64_t (&m)[K], uint64_t a) noexcept {
  for (size_t i = 0; i + 1 < K; ++i)
    for (size_t k = K - 1; k > i; --k) m[k] += a * m[k - 1];
}

// The sums about `bin`: of (p - bin)^k v.
template <size_t K> void SumsAbout(const uint64_t* sums, size_t bin, uint64_t (&about)[K]) noexcept {
  std::copy(sums, sums + K, about);
  ShiftBy(about, 0 - static_cast<uint64_t>(bin));
}

// A sum modulo 2^64 as the signed value it stands for.
double Signed(uint64_t sum) noexcept { return static_cast<double>(static_cast<int64_t>(sum)); }

// A gap of the row as the planner hands it to the fill: when `fast`, term t of its bin d at
// terms[(t - kCount) * stride + d], in the solve arrays or the cache; else each bin takes the
// Householder fit.
struct PlannedGap {
  size_t start = 0, end = 0;
  const double* terms = nullptr;
  size_t stride = 0;
  bool fast = false;
  double Term(size_t t, size_t d) const noexcept { return terms[(t - kCount) * stride + d]; }
};
constexpr size_t kPlanGaps = 128; // gaps planned at once, at most
// A planned gap: start, end, offset in the solve arrays, fast, cache slot to keep its weights in, key
// (2 halves), cache slot its weights come from.
constexpr size_t kRecord = 8;

// Gaps of a few bins in windows of one shape recur all along a sparse row and from row to row: their
// weights are kept, by the shape, in a small cache that outlives the row.
constexpr size_t kCacheBits = 7;
constexpr size_t kCachedBins = 4;
constexpr size_t kCachedValues = kCachedBins * kFillTerms;
struct GapCache {
  uint64_t* keys;  // per slot: the right window's bins from the gap's end, as bits; window and length
  double* values; // per slot: the fill's terms, one array of kCachedBins per term
};

// Which gaps of a row the fill takes and the weights of every bin of each, planned a batch of gaps ahead
// of the values. A window depends only on where the heights are, and every bin of a gap is filled as a
// rule, so the planner follows the row as the fill will leave it, and the solves of a whole batch run
// side by side, none waiting for the value before it. A bin the fill leaves null after all changes the
// windows after it: the planner starts again from the row as it then stands.
class GapPlanner {
  static constexpr int16_t kNull = ProfileSortAlgo::kNullHeight;

public:
  GapPlanner(std::span<const int16_t> h, int32_t fit, int64_t lostMin, int64_t lostMax, std::span<int32_t> workspace,
             double* solve, GapCache cache) noexcept
      : h_(h), bins_(h.size()), window_(static_cast<size_t>(fit)), half_(static_cast<size_t>(fit / 2)),
        ring_(std::min(window_, bins_)), lostMin_(lostMin), lostMax_(lostMax), fastWindow_(fit <= kMaxFastFit),
        left_(workspace.data()), right_(workspace.data() + ring_), records_(workspace.data() + 2 * ring_),
        solve_(solve), cache_(cache) {
    Restart(0);
  }
  static size_t Workspace(size_t ring) noexcept { return 2 * ring + kRecord * kPlanGaps; }

  // The next gap the fill takes; false past the row's last.
  bool Next(PlannedGap& gap) noexcept {
    if (next_ == planned_) {
      if (done_) return false;
      PlanBatch();
      if (planned_ == 0) return false;
    }
    const int32_t* r = records_ + kRecord * next_++;
    gap.start = static_cast<size_t>(r[0]);
    gap.end = static_cast<size_t>(r[1]);
    gap.fast = r[3] != 0;
    if (r[7] >= 0) {
      gap.terms = cache_.values + static_cast<size_t>(r[7]) * kCachedValues;
      gap.stride = kCachedBins;
    } else {
      gap.terms = Term(kCount) + r[2];
      gap.stride = kStride;
    }
    return true;
  }

  // Plans again from the row as it stands, the gaps after bin `from` on (the row before it is final).
  void Restart(size_t from) noexcept {
    b_ = from;
    if (from == 0)
      while (b_ < bins_ && h_[b_] == kNull) ++b_;
    while (b_ < bins_ && h_[b_] != kNull) ++b_;
    next_ = planned_ = 0;
    done_ = false;
    fresh_ = true;
    counted_ = false;
    front_ = left_n_ = rightFront_ = right_n_ = rightCursor_ = 0;
    leftCursor_ = maskEnd_ = from;
    rightMask_ = 0;
    maskMissing_ = false;
  }

private:
  size_t Wrap(size_t i) const noexcept { return i >= ring_ ? i - ring_ : i; }
  size_t LeftAt(size_t n) const noexcept { return static_cast<size_t>(left_[Wrap(front_ + n)]); }
  size_t RightAt(size_t n) const noexcept { return static_cast<size_t>(right_[Wrap(rightFront_ + n)]); }
  double* Term(size_t t) const noexcept { return solve_ + t * kStride; }

  // Bin k becomes the nearest height of the left window (`counted`: its powers already in the sums).
  void EnterLeft(size_t k, bool counted) noexcept {
    if (left_n_ == window_) {
      if (counted_) SubtractPowers(sums_, LeftAt(left_n_ - 1));
      --left_n_;
    }
    front_ = front_ == 0 ? ring_ - 1 : front_ - 1;
    left_[front_] = static_cast<int32_t>(k);
    ++left_n_;
    if (counted_ && !counted) AddPowers(sums_, k);
  }

  // The left window as bin `start` sees it: gathered from the row where that is cheaper and the row
  // there holds what the fill leaves, else followed from the last gap.
  void LeftTo(size_t start) noexcept {
    if (fresh_ || start - leftCursor_ > 4 * ring_) {
      // From the row back to the last gap planned, which is not filled yet.
      const size_t floor = fresh_ ? 0 : leftCursor_;
      size_t found = 0, k = start;
      while (k > floor && found < window_)
        if (h_[--k] != kNull) ++found;
      if (fresh_ || found == window_) {
        front_ = left_n_ = 0;
        counted_ = false;
        for (size_t j = start; j-- > k;)
          if (h_[j] != kNull) left_[left_n_++] = static_cast<int32_t>(j);
        fresh_ = false;
        leftCursor_ = start;
        return;
      }
    }
    for (size_t k = leftCursor_; k < start; ++k) {
      if (h_[k] == kNull) continue;
      const bool handed = right_n_ > 0 && RightAt(0) == k;
      if (handed) {
        rightFront_ = Wrap(rightFront_ + 1);
        --right_n_;
      }
      EnterLeft(k, handed);
    }
    leftCursor_ = start;
  }

  // The Gram moments of every bin of a gap of n bins into the solve arrays from `offset`: stepped through
  // the gap in integers, the bins before each one filled.
  void GramOfGap(size_t start, size_t n, size_t offset) noexcept {
    uint64_t x[kMoments];
    SumsAbout(sums_, start, x);
    const auto farRight = static_cast<int64_t>(RightAt(right_n_ - 1));
    size_t count = left_n_; // the left window's size at bin d
    for (size_t d = 0; d < n; ++d) {
      const auto g = static_cast<int64_t>(start + d);
      const int64_t farLeft =
          count - 1 < d ? g - static_cast<int64_t>(count) : static_cast<int64_t>(LeftAt(count - 1 - d));
      const int64_t span = std::max(g - farLeft, farRight - g);
      const int scale = span <= 1 ? 0 : static_cast<int>(std::bit_width(static_cast<uint64_t>(span - 1)));
      const double* inverse = kInversePowers.value[std::min(scale, InversePowers::kScales - 1)];
      for (size_t k = 0; k < kMoments; ++k) Term(kGram + k)[offset + d] = Signed(x[k]) * inverse[k];
      for (size_t k = 0; k <= kFitDegree; ++k) Term(kCount + k)[offset + d] = Signed(x[k]);
      Term(kInverse)[offset + d] = inverse[1];
      // The bin enters at 0; the farthest leaves a full window.
      x[0] += 1;
      if (count == window_) {
        const int64_t leaving =
            window_ - 1 < d ? g - static_cast<int64_t>(window_) : static_cast<int64_t>(LeftAt(window_ - 1 - d));
        const auto dx = static_cast<uint64_t>(leaving - g);
        uint64_t power = 1;
        for (uint64_t& sum : x) {
          sum -= power;
          power *= dx;
        }
      } else {
        ++count;
      }
      StepToNext(x);
    }
  }

  // The cache slot of a gap whose windows have a shape the cache keeps, its key in key_: the left window
  // the whole window of bins right before the gap, the right one within 64 bins of its end, the gap at
  // most kCachedBins long. Such a gap's weights depend on nothing else. SIZE_MAX for any other gap.
  size_t CacheSlot(size_t start, size_t end) noexcept {
    const size_t n = end - start;
    if (n > kCachedBins || left_n_ != window_ || LeftAt(left_n_ - 1) != start - window_ || right_n_ == 0 ||
        RightAt(right_n_ - 1) - end >= 64)
      return SIZE_MAX;
    // The mask followed from gap to gap holds every height of the window unless one entered it farther
    // than 64 bins from an earlier gap's end: then it is made again.
    if (maskMissing_) {
      rightMask_ = 0;
      for (size_t k = 0; k < right_n_; ++k) rightMask_ |= uint64_t{1} << (RightAt(k) - end);
      maskMissing_ = false;
    }
    const uint64_t mask = rightMask_;
    key_[0] = mask;
    key_[1] = Tag(n);
    return static_cast<size_t>(((mask ^ key_[1]) * 0x9E3779B97F4A7C15u) >> (64 - kCacheBits));
  }
  uint64_t Tag(size_t n) const noexcept { return static_cast<uint64_t>(window_) << 8 | n; }

  void PlanBatch() noexcept {
    next_ = planned_ = 0;
    size_t used = 0;
    hit_[0] = hit_[1] = 0;
    while (planned_ < kPlanGaps && b_ < bins_) {
      const size_t start = b_;
      while (b_ < bins_ && h_[b_] == kNull) ++b_;
      if (b_ >= bins_) break; // a run reaching the row's end is no gap
      const size_t end = b_;
      while (b_ < bins_ && h_[b_] != kNull) ++b_;
      const auto length = static_cast<int64_t>(end - start);
      if (length <= lostMin_ || length >= lostMax_) continue;
      const auto n = static_cast<size_t>(length);
      if (length <= kMaxReach && used + n > kPlanBins) { // the next batch's
        b_ = start;
        break;
      }
      LeftTo(start);
      while (right_n_ > 0 && RightAt(0) < end) {
        if (counted_) SubtractPowers(sums_, RightAt(0));
        rightFront_ = Wrap(rightFront_ + 1);
        --right_n_;
      }
      // The right window's heights as bits from the gap's end on: those before it leave with the shift.
      rightMask_ = end - maskEnd_ >= 64 ? 0 : rightMask_ >> (end - maskEnd_);
      maskEnd_ = end;
      for (rightCursor_ = std::max(rightCursor_, end); rightCursor_ < bins_ && right_n_ < window_; ++rightCursor_) {
        if (h_[rightCursor_] == kNull) continue;
        right_[Wrap(rightFront_ + right_n_++)] = static_cast<int32_t>(rightCursor_);
        if (rightCursor_ - end < 64)
          rightMask_ |= uint64_t{1} << (rightCursor_ - end);
        else
          maskMissing_ = true;
        if (counted_) AddPowers(sums_, rightCursor_);
      }
      if (right_n_ <= half_) continue; // no bin of the gap gets a fit
      // The moments about a bin stay exact in 64 bits for windows of up to 2 x kMaxFastFit bins that lie
      // within kMaxReach bins of the gap's start, and so does each step.
      const bool fast = fastWindow_ && left_n_ > half_ && length <= kMaxReach &&
                        start - LeftAt(left_n_ - 1) <= static_cast<size_t>(kMaxReach) &&
                        RightAt(right_n_ - 1) - start <= static_cast<size_t>(kMaxReach);
      int32_t* r = records_ + kRecord * planned_++;
      r[0] = static_cast<int32_t>(start);
      r[1] = static_cast<int32_t>(end);
      r[2] = static_cast<int32_t>(used);
      r[3] = fast ? 1 : 0;
      r[4] = r[7] = -1;
      if (fast) {
        const size_t slot = CacheSlot(start, end);
        if (slot != SIZE_MAX && cache_.keys[2 * slot] == key_[0] && cache_.keys[2 * slot + 1] == key_[1]) {
          r[7] = static_cast<int32_t>(slot);
          hit_[slot / 64] |= uint64_t{1} << (slot % 64); // the fill reads the slot after the batch is solved
          counted_ = false; // the sums are made again when a gap needs them
        } else {
          if (!counted_) {
            std::fill(std::begin(sums_), std::end(sums_), uint64_t{0});
            for (size_t k = 0; k < left_n_; ++k) AddPowers(sums_, LeftAt(k));
            for (size_t k = 0; k < right_n_; ++k) AddPowers(sums_, RightAt(k));
            counted_ = true;
          }
          GramOfGap(start, n, used);
          if (slot != SIZE_MAX) { // kept once solved
            r[4] = static_cast<int32_t>(slot);
            r[5] = static_cast<int32_t>(key_[0] & 0xffffffffu);
            r[6] = static_cast<int32_t>(key_[0] >> 32);
          }
          used += n;
        }
      }
      // Each bin the fill fills becomes the nearest height of the next: all of a planned gap, else those
      // whose left window holds more than half.
      for (size_t g = start; g < end; ++g)
        if (fast || left_n_ > half_) EnterLeft(g, false);
      leftCursor_ = end;
    }
    if (b_ >= bins_) done_ = true;
    SolveGap(solve_, used);
    // The weights just solved for gaps of a cached shape, for the next gaps of that shape; a slot the
    // batch's own gaps read keeps what it holds.
    for (size_t g = 0; g < planned_; ++g) {
      const int32_t* r = records_ + kRecord * g;
      if (r[4] < 0) continue;
      const auto slot = static_cast<size_t>(r[4]);
      if ((hit_[slot / 64] >> (slot % 64) & 1) != 0) continue;
      const auto n = static_cast<size_t>(r[1] - r[0]);
      double* values = cache_.values + slot * kCachedValues;
      for (size_t t = 0; t < kFillTerms; ++t)
        for (size_t d = 0; d < n; ++d) values[t * kCachedBins + d] = Term(kCount + t)[static_cast<size_t>(r[2]) + d];
      cache_.keys[2 * slot] = static_cast<uint32_t>(r[5]) | uint64_t{static_cast<uint32_t>(r[6])} << 32;
      cache_.keys[2 * slot + 1] = Tag(n);
    }
  }

  std::span<const int16_t> h_;
  size_t bins_, window_, half_, ring_;
  int64_t lostMin_, lostMax_;
  bool fastWindow_;
  int32_t *left_, *right_, *records_;
  double* solve_;
  GapCache cache_;
  uint64_t key_[2] = {};
  uint64_t hit_[2] = {}; // the cache slots this batch's gaps read
  static_assert(sizeof(hit_) * 8 >= size_t{1} << kCacheBits);
  uint64_t rightMask_ = 0; // the right window's heights within 64 bins of maskEnd_, as bits
  size_t maskEnd_ = 0;
  bool maskMissing_ = false; // a height of the right window is not in the mask
  uint64_t sums_[kMoments] = {};
  size_t b_ = 0, next_ = 0, planned_ = 0;
  size_t front_ = 0, left_n_ = 0, leftCursor_ = 0, rightFront_ = 0, right_n_ = 0, rightCursor_ = 0;
  bool done_ = false, fresh_ = true, counted_ = false;
};

} // namespace

void ProfileSortAlgo::FillLargeGaps(std::span<int16_t> h, std::span<uint8_t> in) {
  const bool withIntensity = !in.empty();
  const size_t bins = h.size();
  const int32_t fit = fitBinXSize;
  if (fit <= 0) return; // no window holds more than half of none
  const size_t window = static_cast<size_t>(fit);
  const auto half = static_cast<size_t>(fit / 2);
  // Without intensities, every bin reads the one 0: no test where the sums are followed.
  static constexpr uint8_t kNoIntensity = 0;
  const uint8_t* const inRow = withIntensity ? in.data() : &kNoIntensity;
  const size_t intensityStep = withIntensity ? 1 : 0;
  const auto intensityAt = [&](size_t bin) -> int32_t { return inRow[bin * intensityStep]; };
  // The left window, nearest first, as a ring: a filled bin enters at the front, the farthest leaves at
  // the back. A window never holds the whole row, so a fit wider than the row takes no more room than
  // the row.
  const size_t ring = std::min(window, bins);
  gapLeft.resize(ring);
  gapRight.resize(ring);
  gapSolve.resize(kGapTerms * kStride);
  gapCacheKeys.resize(2 << kCacheBits); // what the cache held stays true
  gapCacheValues.resize(kCachedValues << kCacheBits);
  gapPlan.resize(GapPlanner::Workspace(ring));
  GapPlanner planner(h, fit, lostBinXSizeMin, lostBinXSizeMax, gapPlan, gapSolve.data(),
                     {gapCacheKeys.data(), gapCacheValues.data()});

  // Both windows follow the row from gap to gap: the left one takes every height (found or filled)
  // passed on the way, the right one hands the heights before the next gap's end to the left one and
  // takes those after its far side.
  size_t front = 0, left = 0, leftCursor = 0;        // the left ring holds the heights before leftCursor
  size_t rightFront = 0, right = 0, rightCursor = 0; // the right ring: heights from the gap's end on,
                                                     // those before rightCursor looked at
  // Ring positions wrap by a compare: a division per look-up would cost more than the rest.
  const auto wrap = [ring](size_t i) { return i >= ring ? i - ring : i; };
  const auto leftAt = [&](size_t n) { return static_cast<size_t>(gapLeft[wrap(front + n)]); };
  const auto rightAt = [&](size_t n) { return static_cast<size_t>(gapRight[wrap(rightFront + n)]); };
  // The moments of both windows about `centre` (SIZE_MAX: none kept); a fast gap leaves them about its
  // end, and the next one takes them on when it is near enough.
  WindowMoments m;
  size_t centre = SIZE_MAX;
  const auto offset = [&](size_t k) { return static_cast<double>(static_cast<int64_t>(k) - static_cast<int64_t>(centre)); };
  const auto add = [&](size_t k) { m.Add(offset(k), h[k], intensityAt(k)); };
  const auto subtract = [&](size_t k) { m.Subtract(offset(k), h[k], intensityAt(k)); };
  // Bin k is the nearest height of the left window; `counted`: its moments already kept.
  const auto enterLeft = [&](size_t k, bool counted) {
    if (left == window) {
      if (centre != SIZE_MAX) subtract(leftAt(left - 1));
      --left;
    }
    front = front == 0 ? ring - 1 : front - 1;
    gapLeft[front] = static_cast<int32_t>(k);
    ++left;
    if (centre != SIZE_MAX && !counted) add(k);
  };

  PlannedGap gap;
  while (planner.Next(gap)) {
    const size_t start = gap.start, end = gap.end;
    // The moments carry over from the last gap when it was a fast one and this one is near.
    if (centre != leftCursor || !gap.fast || start - leftCursor > std::min(4 * ring, kMaxCarry)) centre = SIZE_MAX;
    // Both windows as the first bin of the gap sees them; bins inside the gap are null until filled,
    // so the right window is the same for every bin of the gap. Far from the last gap, they are
    // gathered anew.
    if (start - leftCursor > 4 * ring) {
      front = left = 0;
      for (size_t k = start; k-- > 0 && left < window;)
        if (h[k] != kNullHeight) gapLeft[left++] = static_cast<int32_t>(k);
    } else {
      for (size_t k = leftCursor; k < start; ++k) {
        if (h[k] == kNullHeight) continue;
        const bool handed = right > 0 && rightAt(0) == k;
        if (handed) {
          rightFront = wrap(rightFront + 1);
          --right;
        }
        enterLeft(k, handed);
      }
    }
    leftCursor = start;
    while (right > 0 && rightAt(0) < end) {
      if (centre != SIZE_MAX) subtract(rightAt(0));
      rightFront = wrap(rightFront + 1);
      --right;
    }
    for (rightCursor = std::max(rightCursor, end); rightCursor < bins && right < window; ++rightCursor) {
      if (h[rightCursor] == kNullHeight) continue;
      gapRight[wrap(rightFront + right++)] = static_cast<int32_t>(rightCursor);
      if (centre != SIZE_MAX) add(rightCursor);
    }
    bool fast = gap.fast;
    if (fast) {
      if (centre != SIZE_MAX) {
        m.Shift(static_cast<double>(centre) - static_cast<double>(start));
        centre = start;
      } else {
        centre = start;
        m = WindowMoments();
        m.level = intensityAt(leftAt(0)); // that of the nearest height, as likely as any
        for (size_t n = 0; n < left; ++n) add(leftAt(n));
        for (size_t n = 0; n < right; ++n) add(rightAt(n));
      }
    }

    // The window in the order the fit has always taken it: the left side nearest first, then the right
    // side from the gap on.
    const auto collect = [&](std::vector<zPoint2d64f>& points, size_t g, auto valueAt) {
      points.clear();
      for (size_t n = 0; n < left; ++n) {
        const size_t k = leftAt(n);
        points.push_back({static_cast<double>(k) - static_cast<double>(g), static_cast<double>(valueAt(k))});
      }
      for (size_t n = 0; n < right; ++n) {
        const size_t k = rightAt(n);
        points.push_back({static_cast<double>(k) - static_cast<double>(g), static_cast<double>(valueAt(k))});
      }
    };
    // Bin g from the moment solve (when `solved`), or from the Householder fit where that is missing
    // or too close to call; `fitsConstant(n)` tells whether the window's intensities fit the constant n.
    const auto place = [&](size_t g, bool solved, double height, double intensity, auto fitsConstant) {
      double value = 0.0;
      bool fitted = solved;
      if (solved) {
        value = height;
      } else {
        collect(fitPoints, g, [&](size_t k) { return h[k]; });
        fitted = FitAt0(fitPoints, value);
      }
      if (fitted) {
        const bool jittered = noiseAmplitudeCounts != 0.0;
        const double jitterValue = jittered ? RandomJitter(jitter, noiseAmplitudeCounts) : 0.0;
        double exactValue = value;
        bool write = true;
        if (solved && NearHalf(jittered ? value + jitterValue : value)) {
          // Too close to call: the Householder fit decides, with the same jitter.
          collect(fitPoints, g, [&](size_t k) { return h[k]; });
          write = FitAt0(fitPoints, exactValue);
        }
        if (write) FittedHeight(jittered ? exactValue + jitterValue : exactValue, h[g]);
      }
      if (withIntensity) {
        double inValue = intensity;
        double whole = 0.0;
        bool inFitted = solved && !NearWhole(intensity, whole);
        // Only a level an intensity can take can be the constant of a window (and be converted).
        if (solved && !inFitted && whole >= 0.0 && whole <= 255.0 && fitsConstant(whole)) {
          inValue = whole;
          inFitted = true;
        }
        if (!inFitted) {
          collect(fitIntensityPoints, g, [&](size_t k) { return in[k]; });
          inFitted = FitAt0(fitIntensityPoints, inValue);
        }
        if (inFitted) FittedIntensity(inValue, in[g]);
      }
    };
    const auto householder = [&](size_t g) { place(g, false, 0.0, 0.0, [](double) { return false; }); };

    // A bin the plan counted on that stays null: the planner starts again after this gap.
    bool planHolds = true;
    for (size_t g = start; g < end; ++g) {
      if (!fast) {
        const bool planned = gap.fast || left > half;
        if (left > half) householder(g);
        if (h[g] != kNullHeight) {
          enterLeft(g, false); // the nearest height of the next bin
        } else if (planned) {
          planHolds = false;
        }
        continue;
      }
      const size_t d = g - start;
      bool done = false;
      if (gap.Term(kSolved, d) != 0.0) {
        const auto windowLevel = static_cast<double>(m.level);
        double height = 0.0, intensity = 0.0, offLevel = 0.0;
        for (size_t r = 0; r <= kFitDegree; ++r) {
          height += gap.Term(kWeight + r, d) * m.z[r];
          intensity += gap.Term(kWeight + r, d) * gap.Term(kCount + r, d);
        }
        if (m.offLevel != 0)
          for (size_t r = 0; r <= kFitDegree; ++r) offLevel += gap.Term(kWeight + r, d) * m.in[r];
        intensity = windowLevel * intensity + offLevel;
        if (std::isfinite(height) && std::isfinite(intensity)) {
          // Whole numbers below 2^53 all: the products and the comparison are exact.
          place(g, true, height, intensity, [&](double level) {
            if (m.offLevel == 0) return level == windowLevel; // the sums of intensity are those of m.level
            for (size_t k = 0; k <= kFitDegree; ++k)
              if (m.in[k] != (level - windowLevel) * gap.Term(kCount + k, d)) return false;
            return true;
          });
          done = true;
        }
      }
      if (!done) householder(g);
      if (h[g] == kNullHeight) {
        fast = false;
        planHolds = false;
        centre = SIZE_MAX;
        continue;
      }
      // The bin enters the window at 0 (the farthest leaving a full one), and the centre moves on.
      enterLeft(g, false);
      m.StepToNext();
      ++centre;
    }
    leftCursor = end;
    if (!fast) centre = SIZE_MAX;
    if (!planHolds) planner.Restart(end);
  }
}

} // namespace Nd::Tools
