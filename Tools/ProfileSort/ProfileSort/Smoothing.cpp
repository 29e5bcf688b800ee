// The moving-average filters of a finished surface and their workers. Both run a window sum, so their
// cost does not depend on the window size. The Y filter walks the surface row by row with one sum per
// column, reading memory in order instead of striding down columns, in loops without branches on the
// data so that the compiler can vectorise them. A mean is the integer quotient of the sum by the count
// (truncated toward zero); an integer division per cell would cost more than everything else together.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <Tl/Exception.h>

#include "ProfileSortAlgoUtils.h"
#include "WorkBands.h"

namespace Nd::Tools {

namespace {

// 32-bit sums hold any window of up to 65535 heights.
bool NarrowSumFits(size_t windowValues) noexcept { return windowValues <= 65535; }

// Windows of up to this many values take their means in float. A sum of at most 512 heights is below
// 2^24, so exact as a float; the quotient is correctly rounded and at most 32767 in size, where rounding
// moves a value by at most 2^-10; a quotient that is not an integer lies at least 1 / count >= 2^-9 from
// the integers on either side. So the truncated float quotient is the integer quotient, bit for bit, and
// unlike an integer division the loop vectorises.
constexpr size_t kMaxFloatWindow = 512;

// sum / count truncated, or null for a count of 0; count is at most kMaxFloatWindow. The divisor of a
// count of 0 is 1 by arithmetic, not std::max: a select there keeps some loops from vectorising.
inline int16_t FloatMean(int32_t sum, int32_t count) noexcept {
  const int32_t mean = static_cast<int32_t>(static_cast<float>(sum) / static_cast<float>(count + (count == 0)));
  const int32_t present = -static_cast<int32_t>(count > 0); // a blend, not a branch: loops vectorise
  return static_cast<int16_t>((mean & present) | (int32_t{kHeightNull} & ~present));
}

// out[i] := sum[i] / count[i] truncated, or null where count[i] is 0, for i < n. `inFloat`: every count
// is at most kMaxFloatWindow.
template <class Sum>
void WriteMeans(int16_t* out, size_t n, const Sum* sum, const int32_t* count, bool inFloat) noexcept {
  if constexpr (sizeof(Sum) == sizeof(int32_t)) {
    if (inFloat) {
      for (size_t i = 0; i < n; ++i) out[i] = FloatMean(static_cast<int32_t>(sum[i]), count[i]);
      return;
    }
  }
  for (size_t i = 0; i < n; ++i) out[i] = count[i] > 0 ? static_cast<int16_t>(sum[i] / count[i]) : kHeightNull;
}

template <class Sum> void AverageRows(SurfaceView<int16_t> heights, size_t firstRow, size_t endRow, size_t half,
                                      int16_t* out, bool inFloat) noexcept {
  // The serial running sum fills a chunk of sums and counts, whose means are then taken in one
  // vectorised loop.
  constexpr size_t kChunk = 256;
  Sum sums[kChunk];
  int32_t counts[kChunk];
  const size_t len = heights.cols;
  for (size_t r = firstRow; r < endRow; ++r) {
    int16_t* z = heights.data + r * len;
    Sum sum = 0;
    int32_t count = 0;
    // Nulls are rare and come in runs, so plain branches predict well here: a serial running sum
    // gains nothing from avoiding them.
    for (size_t b = 0, initial = std::min(len, half); b < initial; ++b) {
      if (z[b] == kHeightNull) continue;
      sum += z[b];
      ++count;
    }
    // Window of bin j: [j - h, j + h]; bin j - h - 1 leaves it, bin j + h enters.
    for (size_t start = 0; start < len; start += kChunk) {
      const size_t end = std::min(len, start + kChunk);
      for (size_t j = start; j < end; ++j) {
        if (j > half && z[j - half - 1] != kHeightNull) {
          sum -= z[j - half - 1];
          --count;
        }
        if (len - j > half && z[j + half] != kHeightNull) {
          sum += z[j + half];
          ++count;
        }
        sums[j - start] = sum;
        counts[j - start] = count;
      }
      WriteMeans(out + start, end - start, sums, counts, inFloat);
    }
    std::copy(out, out + len, z);
  }
}

template <class Sum> void EnterRow(const int16_t* z, size_t first, size_t end, Sum* sum, int32_t* count) noexcept {
  for (size_t c = first; c < end; ++c) {
    const bool valid = z[c] != kHeightNull;
    sum[c] += valid ? z[c] : 0;
    count[c] += valid;
  }
}

template <class Sum> void LeaveRow(const int16_t* z, size_t first, size_t end, Sum* sum, int32_t* count) noexcept {
  for (size_t c = first; c < end; ++c) {
    const bool valid = z[c] != kHeightNull;
    sum[c] -= valid ? z[c] : 0;
    count[c] -= valid;
  }
}

// One step of the Y window in one pass: row `in` enters, row `out` leaves, and the window's means go to
// `target`, where three passes would load and store the sums three times.
template <class Sum> void SlideRow(const int16_t* in, const int16_t* out, size_t n, Sum* sum, int32_t* count,
                                   int16_t* target, bool inFloat) noexcept {
  if constexpr (std::is_same_v<Sum, int32_t>) {
    if (inFloat) {
      for (size_t c = 0; c < n; ++c) {
        const int32_t enters = in[c] != kHeightNull, leaves = out[c] != kHeightNull;
        // The change first: the new sum is a window's, so nothing on the way overflows.
        const int32_t change = (int32_t{in[c]} & -enters) - (int32_t{out[c]} & -leaves);
        const int32_t s = sum[c] + change, k = count[c] + enters - leaves;
        sum[c] = s;
        count[c] = k;
        target[c] = FloatMean(s, k);
      }
      return;
    }
  }
  LeaveRow(out, 0, n, sum, count);
  EnterRow(in, 0, n, sum, count);
  WriteMeans(target, n, sum, count, inFloat);
}

template <class Sum> void AverageColumns(SurfaceView<const int16_t> heights, SurfaceView<int16_t> target,
                                         size_t firstCol, size_t endCol, size_t half, Sum* sum, int32_t* count,
                                         bool inFloat) noexcept {
  const size_t rows = heights.rows, cols = heights.cols;
  std::fill(sum + firstCol, sum + endCol, Sum{0});
  std::fill(count + firstCol, count + endCol, 0);
  for (size_t r = 0, initial = std::min(rows, half); r < initial; ++r)
    EnterRow(heights.data + r * cols, firstCol, endCol, sum, count);
  for (size_t r = 0; r < rows; ++r) {
    if (r > half) LeaveRow(heights.data + (r - half - 1) * cols, firstCol, endCol, sum, count);
    if (rows - r > half) EnterRow(heights.data + (r + half) * cols, firstCol, endCol, sum, count);
    WriteMeans(target.data + r * cols + firstCol, endCol - firstCol, sum + firstCol, count + firstCol, inFloat);
  }
}

// ---- The surface filter in row bands ----
// X means from prefix sums: a serial pass of one add per bin, then a loop without a carried sum, which
// vectorises. 32-bit prefixes wrap, but the difference of two is the window's sum modulo 2^32, and a
// window of up to 65535 heights sums to less than 2^31 in size, so the difference is exact.

template <class Prefix> void PrefixSums(const int16_t* z, size_t len, Prefix* sum, int32_t* count) noexcept {
  Prefix s = 0;
  int32_t n = 0;
  sum[0] = 0;
  count[0] = 0;
  for (size_t j = 0; j < len; ++j) {
    // A mask, not a branch: nulls come anywhere in a row.
    const int32_t valid = z[j] != kHeightNull;
    s += static_cast<Prefix>(z[j]) & (Prefix{0} - static_cast<Prefix>(valid));
    n += valid;
    sum[j + 1] = s;
    count[j + 1] = n;
  }
}

// out[i] := the mean of window i, whose sum is high[i] - low[i] and count countHigh[i] - countLow[i].
template <class Prefix> void WindowMeans(int16_t* out, size_t n, const Prefix* low, const Prefix* high,
                                         const int32_t* countLow, const int32_t* countHigh, bool inFloat) noexcept {
  if constexpr (std::is_same_v<Prefix, uint32_t>) {
    if (inFloat) {
      for (size_t i = 0; i < n; ++i) {
        const int32_t c = countHigh[i] - countLow[i];
        const int32_t sum = static_cast<int32_t>(high[i] - low[i]);
        const int32_t mean = static_cast<int32_t>(static_cast<float>(sum) / static_cast<float>(std::max(c, 1)));
        const int32_t present = -static_cast<int32_t>(c > 0);
        out[i] = static_cast<int16_t>((mean & present) | (int32_t{kHeightNull} & ~present));
      }
      return;
    }
  }
  for (size_t i = 0; i < n; ++i) {
    const int32_t c = countHigh[i] - countLow[i];
    const int64_t sum = std::is_same_v<Prefix, uint32_t> ? static_cast<int32_t>(high[i] - low[i])
                                                          : static_cast<int64_t>(high[i] - low[i]);
    out[i] = c > 0 ? static_cast<int16_t>(sum / c) : kHeightNull;
  }
}

// Windows of up to 2 kMaxDirectHalf + 1 bins are summed straight from a copy of the row padded with
// nulls: one vectorised loop, no carried sum and no clipping at the ends.
constexpr size_t kMaxDirectHalf = 7;

// Each bin of the padded copy packs 16 times its height plus 1, or 0 for a null: a window of at most
// 15 bins sums to 16 S + C, C its count (below 16) and S its heights' sum, which is less than 2^23 in
// size, so the wrapped 32-bit sum is exact, S = sum >> 4 (rounding down) and C = sum & 15. One sum
// per window instead of a sum and a count.
template <size_t H> void DirectMeansX(const int16_t* z, size_t len, int16_t* out, uint32_t* padded) noexcept {
  static_assert(2 * H + 1 < 16, "the count lives in the low 4 bits");
  std::fill(padded, padded + H, 0u);
  std::fill(padded + H + len, padded + 2 * H + len, 0u);
  for (size_t j = 0; j < len; ++j) {
    const uint32_t valid = z[j] != kHeightNull;
    padded[H + j] = ((static_cast<uint32_t>(z[j]) << 4) | 1u) & (0u - valid);
  }
  for (size_t j = 0; j < len; ++j) {
    uint32_t s = 0;
    for (size_t k = 0; k <= 2 * H; ++k) s += padded[j + k];
    const int32_t packed = static_cast<int32_t>(s);
    out[j] = FloatMean(packed >> 4, packed & 15);
  }
}

// out := the X means of the row z (len bins, window [j - half, j + half] clipped to the row). out may be z.
template <class Prefix> void RowMeansX(const int16_t* z, size_t len, size_t half, int16_t* out, Prefix* sum,
                                       int32_t* count, bool inFloat) noexcept {
  if constexpr (std::is_same_v<Prefix, uint32_t>) {
    static_assert(kMaxDirectHalf == 7, "a case per half-width");
    switch (half) {
    case 1: return DirectMeansX<1>(z, len, out, sum);
    case 2: return DirectMeansX<2>(z, len, out, sum);
    case 3: return DirectMeansX<3>(z, len, out, sum);
    case 4: return DirectMeansX<4>(z, len, out, sum);
    case 5: return DirectMeansX<5>(z, len, out, sum);
    case 6: return DirectMeansX<6>(z, len, out, sum);
    case 7: return DirectMeansX<7>(z, len, out, sum);
    default: break;
    }
  }
  PrefixSums(z, len, sum, count);
  // Bins whose window lies inside the row, then the clipped ends.
  const size_t first = std::min(half, len), end = len > half ? len - half : 0;
  if (first < end)
    WindowMeans(out + first, end - first, sum, sum + 2 * half + 1, count, count + 2 * half + 1, inFloat);
  const auto clipped = [&](size_t j) {
    const size_t low = j > half ? j - half : 0, high = std::min(len, j + half + 1);
    WindowMeans(out + j, 1, sum + low, sum + high, count + low, count + high, inFloat);
  };
  for (size_t j = 0; j < std::min(first, len); ++j) clipped(j);
  for (size_t j = std::max(first, end); j < len; ++j) clipped(j);
}

// The gap fill along Y (FillGapsY's cells) of the rows a band reads, in the band's own ring of
// maxGap + 1 rows: a row is final once the maxGap rows below it are scanned, since a longer run stays
// null. Transitions are found on the source as it stands, as the in-place fill finds them (a fill
// only changes rows above the one that ends the run). The scan starts maxGap - 1 rows above the first
// row asked for: a run that began before that is too long to fill anything asked for. Intensities are
// filled in place, in the band's own rows only, so bands write disjoint rows and read only cells that
// nobody writes (the ends of runs).
class GapStream {
public:
  GapStream(SurfaceView<const int16_t> source, SurfaceView<uint8_t> intensities, size_t maxGap, size_t firstAsked,
            size_t ownFirst, size_t ownEnd, int16_t* ring, int64_t* lastRow) noexcept
      : source_(source), intensities_(intensities), maxGap_(maxGap), ringRows_(maxGap + 1), ownFirst_(ownFirst),
        ownEnd_(ownEnd), ring_(ring), lastRow_(lastRow),
        next_(firstAsked + 1 > maxGap ? firstAsked + 1 - maxGap : 0) {
    std::fill(lastRow_, lastRow_ + source_.cols, -1); // nulls above the first height of a column stay
  }

  // Row r filled; rows are asked for in increasing order.
  const int16_t* Row(size_t r) noexcept {
    const size_t need = std::min(source_.rows - 1, r + maxGap_);
    for (; next_ <= need; ++next_) Scan(next_);
    return ring_ + (r % ringRows_) * source_.cols;
  }

private:
  static constexpr size_t kBlock = 32; // columns tested at once

  void Scan(size_t s) noexcept {
    const size_t cols = source_.cols;
    const int16_t* z = source_.data + s * cols;
    std::copy(z, z + cols, ring_ + (s % ringRows_) * cols);
    if (s == 0) return;
    const int16_t* above = z - cols;
    size_t c = 0;
    // Blocks without a transition, most of them, are passed over after one vectorised test.
    for (; c + kBlock <= cols; c += kBlock) {
      uint32_t changes = 0;
      for (size_t k = c; k < c + kBlock; ++k)
        changes |= static_cast<uint32_t>((z[k] == kHeightNull) != (above[k] == kHeightNull));
      if (changes == 0) continue;
      for (size_t k = c; k < c + kBlock; ++k)
        if ((z[k] == kHeightNull) != (above[k] == kHeightNull)) Transition(s, k);
    }
    for (; c < cols; ++c)
      if ((z[c] == kHeightNull) != (above[c] == kHeightNull)) Transition(s, c);
  }

  void Transition(size_t s, size_t c) noexcept {
    const size_t cols = source_.cols;
    if (source_.data[s * cols + c] == kHeightNull) {
      lastRow_[c] = static_cast<int64_t>(s) - 1;
      return;
    }
    const int64_t previous = lastRow_[c];
    if (previous < 0) return;
    const int64_t run = static_cast<int64_t>(s) - previous - 1;
    if (run > static_cast<int64_t>(maxGap_)) return;
    const size_t top = static_cast<size_t>(previous);
    const int64_t zTop = source_.data[top * cols + c], zBottom = source_.data[s * cols + c];
    for (int64_t t = 1; t <= run; ++t) {
      const size_t row = top + static_cast<size_t>(t);
      ring_[(row % ringRows_) * cols + c] = static_cast<int16_t>(zTop + (zBottom - zTop) * t / (run + 1));
    }
    if (intensities_.Empty()) return;
    const int64_t iTop = intensities_.data[top * cols + c], iBottom = intensities_.data[s * cols + c];
    for (int64_t t = 1; t <= run; ++t) {
      const size_t row = top + static_cast<size_t>(t);
      if (row >= ownFirst_ && row < ownEnd_)
        intensities_.data[row * cols + c] = static_cast<uint8_t>(iTop + (iBottom - iTop) * t / (run + 1));
    }
  }

  SurfaceView<const int16_t> source_;
  SurfaceView<uint8_t> intensities_;
  size_t maxGap_, ringRows_, ownFirst_, ownEnd_;
  int16_t* ring_;
  int64_t* lastRow_;
  size_t next_; // the next row to scan
};

template <class Prefix, class Sum> struct BandScratch {
  int16_t* ring;       // 2 hy + 2 rows, when hx > 0
  Prefix* prefix;      // cols + 1, or cols + 2 kMaxDirectHalf
  int32_t* prefixCount; // as many
  Sum* sum;            // the Y window's column sums and counts
  int32_t* count;
  GapStream* gaps;     // the rows as the gap fill leaves them, or null to read the source
};

// Target rows [firstRow, endRow) := the Y means of the X means of the source. The rows that the Y
// window holds are X-smoothed into a ring of 2 hy + 2 rows, one more than the window so that the
// entering row does not overwrite the leaving one (hx = 0: read from the source as they are); a band
// starts its column sums from the rows above it, so bands are independent.
template <class Prefix, class Sum>
void SmoothBand(SurfaceView<const int16_t> source, SurfaceView<int16_t> target, size_t firstRow, size_t endRow,
                size_t hx, size_t hy, BandScratch<Prefix, Sum> scratch, bool xInFloat, bool yInFloat) noexcept {
  const size_t rows = source.rows, cols = source.cols, ring = 2 * hy + 2;
  const auto rowAt = [&](size_t r) -> const int16_t* {
    if (hx == 0) return source.data + r * cols;
    return scratch.ring + (r % ring) * cols;
  };
  const auto smoothX = [&](size_t r) {
    if (hx != 0)
      RowMeansX(scratch.gaps ? scratch.gaps->Row(r) : source.data + r * cols, cols, hx,
                scratch.ring + (r % ring) * cols, scratch.prefix, scratch.prefixCount, xInFloat);
  };
  const auto enter = [&](size_t r) {
    smoothX(r);
    EnterRow(rowAt(r), 0, cols, scratch.sum, scratch.count);
  };
  std::fill(scratch.sum, scratch.sum + cols, Sum{0});
  std::fill(scratch.count, scratch.count + cols, 0);
  for (size_t r = firstRow > hy ? firstRow - hy : 0, top = std::min(rows, firstRow + hy); r < top; ++r) enter(r);
  for (size_t r = firstRow; r < endRow; ++r) {
    // Window of row r: [r - hy, r + hy]; row r - hy - 1 leaves, row r + hy enters.
    const bool leaves = r > hy && r > firstRow, enters = rows - r > hy;
    int16_t* out = target.data + r * cols;
    if (leaves && enters) {
      smoothX(r + hy);
      SlideRow(rowAt(r + hy), rowAt(r - hy - 1), cols, scratch.sum, scratch.count, out, yInFloat);
      continue;
    }
    if (leaves) LeaveRow(rowAt(r - hy - 1), 0, cols, scratch.sum, scratch.count);
    if (enters) enter(r + hy);
    WriteMeans(out, cols, scratch.sum, scratch.count, yInFloat);
  }
}

struct BandJob {
  SurfaceView<const int16_t> source;
  SurfaceView<int16_t> target;
  size_t hx = 0, hy = 0;
  FilterWorkspace* workspace = nullptr;
  size_t maxGap = 0; // > 0: the gap fill runs in the band (hx > 0 only)
  SurfaceView<uint8_t> intensities;
};

template <class Prefix, class Sum> void RunBand(const BandJob& job, size_t firstRow, size_t endRow, size_t worker) {
  FilterWorkspace& ws = *job.workspace;
  BandScratch<Prefix, Sum> scratch{};
  if constexpr (std::is_same_v<Prefix, uint32_t>) scratch.prefix = ws.PrefixSums32(worker).data();
  else scratch.prefix = ws.PrefixSums64(worker).data();
  if constexpr (std::is_same_v<Sum, int32_t>) scratch.sum = ws.ColumnSums32(worker).data();
  else scratch.sum = ws.ColumnSums64(worker).data();
  scratch.prefixCount = ws.PrefixCounts(worker).data();
  scratch.count = ws.ColumnCounts(worker).data();
  if (job.hx > 0) {
    const std::span<int16_t> ring = ws.Ring(worker);
    if (ring.size() < (2 * job.hy + 2) * job.source.cols) TL_THROW(zERROR_PARAMETER, "Nd::Tools::SmoothSurface");
    scratch.ring = ring.data();
  }
  std::optional<GapStream> gaps;
  if (job.maxGap > 0) {
    const std::span<int16_t> gapRing = ws.GapRing(worker);
    if (job.hx == 0 || gapRing.size() < (job.maxGap + 1) * job.source.cols)
      TL_THROW(zERROR_PARAMETER, "Nd::Tools::SmoothSurface");
    gaps.emplace(job.source, job.intensities, job.maxGap, firstRow > job.hy ? firstRow - job.hy : 0, firstRow,
                 endRow, gapRing.data(), ws.GapLastRows(worker).data());
    scratch.gaps = &*gaps;
  }
  const size_t windowX = std::min(job.source.cols, 2 * job.hx + 1);
  const size_t windowY = std::min(job.source.rows, 2 * job.hy + 1);
  SmoothBand(job.source, job.target, firstRow, endRow, job.hx, job.hy, scratch, windowX <= kMaxFloatWindow,
             windowY <= kMaxFloatWindow);
}

void RunBandBaseline(const BandJob& job, size_t firstRow, size_t endRow, size_t worker) {
  const bool narrowX = NarrowSumFits(std::min(job.source.cols, 2 * job.hx + 1));
  const bool narrowY = NarrowSumFits(std::min(job.source.rows, 2 * job.hy + 1));
  if (narrowX && narrowY) RunBand<uint32_t, int32_t>(job, firstRow, endRow, worker);
  else if (narrowX) RunBand<uint32_t, int64_t>(job, firstRow, endRow, worker);
  else if (narrowY) RunBand<int64_t, int32_t>(job, firstRow, endRow, worker);
  else RunBand<int64_t, int64_t>(job, firstRow, endRow, worker);
}

std::atomic<bool> gBaselineVectors{false}; // tests compare the two builds of the band code

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// The band code again, built for 256-bit vectors and taken where the processor has them: its loops
// over 16-bit heights then take twice as many a step. Only integer operations and correctly rounded
// float conversions and divisions (no fused multiply-add), so both builds give the same bytes.
// Only the 32-bit sums of windows up to 65535 heights: the wider sums are rare and stay on the baseline.
__attribute__((target("avx2"), flatten)) void RunBandWide(const BandJob& job, size_t firstRow, size_t endRow,
                                                         size_t worker) {
  RunBand<uint32_t, int32_t>(job, firstRow, endRow, worker);
}

bool HasWideVectors() noexcept {
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}

void RunBand(const BandJob& job, size_t firstRow, size_t endRow, size_t worker) {
  const bool narrow = NarrowSumFits(std::min(job.source.cols, 2 * job.hx + 1)) &&
                      NarrowSumFits(std::min(job.source.rows, 2 * job.hy + 1));
  if (narrow && HasWideVectors() && !gBaselineVectors.load(std::memory_order_relaxed))
    RunBandWide(job, firstRow, endRow, worker);
  else
    RunBandBaseline(job, firstRow, endRow, worker);
}
#else
void RunBand(const BandJob& job, size_t firstRow, size_t endRow, size_t worker) {
  RunBandBaseline(job, firstRow, endRow, worker);
}
#endif

// A ring of X-smoothed rows larger than this per worker: X runs in place over the whole surface first.
constexpr size_t kMaxRingBytes = size_t{1} << 20;

zStatus StatusOf(const Tl::Exception& e) noexcept { return e.Status() != zOK ? e.Status() : zFAIL; }

// Rows per band of the parallel filter: enough cells that the 2 hy rows a band reads before its first
// stay a small part of its work, few enough that a late worker holds up little of the surface.
size_t BandRowsFor(size_t cols, size_t hy) noexcept {
  constexpr size_t kBandCells = size_t{1} << 16;
  const size_t lead = hy < SIZE_MAX / 16 ? 16 * hy : SIZE_MAX;
  return std::max({size_t{1}, kBandCells / std::max<size_t>(cols, 1), lead});
}

} // namespace

void FilterWorkspace::Prepare(size_t cols, size_t workers, size_t ringRows, size_t gapRows) {
  workers = std::max<size_t>(workers, 1);
  // 16 items of 4 or 8 bytes between workers: at least one 64-byte line.
  constexpr size_t kApart = 16;
  static_assert(kApart >= 2 * kMaxDirectHalf, "the direct X sums pad a row in the prefix scratch");
  const size_t stride = cols + kApart;
  rowBuffers_.resize(cols * workers);
  sums32_.resize(stride * workers);
  sums64_.resize(stride * workers);
  counts_.resize(stride * workers);
  prefix32_.resize(stride * workers);
  prefix64_.resize(stride * workers);
  prefixCounts_.resize(stride * workers);
  // Rings of the rows asked for, not the most ever asked: many rows of a narrow surface times the
  // width of a later wide one would be far more than either needs. A worker's ring starts a line
  // after the previous one's end.
  ringRows_ = ringRows;
  if (ringRows_ > 0) ring_.resize((ringRows_ * cols + 32) * workers);
  gapRows_ = gapRows;
  if (gapRows_ > 0) {
    gapRing_.resize((gapRows_ * cols + 32) * workers);
    gapLastRows_.resize(stride * workers);
  }
  lastRows_.resize(cols);
  cols_ = cols;
  workers_ = workers;
  stride_ = stride;
}

std::span<uint32_t> FilterWorkspace::PrefixSums32(size_t worker) {
  if (worker >= workers_) TL_THROW(zERROR_PARAMETER, "Nd::Tools::FilterWorkspace::PrefixSums32");
  return {prefix32_.data() + worker * stride_, cols_ + 1};
}

std::span<int64_t> FilterWorkspace::PrefixSums64(size_t worker) {
  if (worker >= workers_) TL_THROW(zERROR_PARAMETER, "Nd::Tools::FilterWorkspace::PrefixSums64");
  return {prefix64_.data() + worker * stride_, cols_ + 1};
}

std::span<int32_t> FilterWorkspace::PrefixCounts(size_t worker) {
  if (worker >= workers_) TL_THROW(zERROR_PARAMETER, "Nd::Tools::FilterWorkspace::PrefixCounts");
  return {prefixCounts_.data() + worker * stride_, cols_ + 1};
}

std::span<int16_t> FilterWorkspace::Ring(size_t worker) {
  if (worker >= workers_) TL_THROW(zERROR_PARAMETER, "Nd::Tools::FilterWorkspace::Ring");
  if (ringRows_ == 0) return {};
  return {ring_.data() + worker * (ringRows_ * cols_ + 32), ringRows_ * cols_};
}

std::span<int16_t> FilterWorkspace::GapRing(size_t worker) {
  if (worker >= workers_) TL_THROW(zERROR_PARAMETER, "Nd::Tools::FilterWorkspace::GapRing");
  if (gapRows_ == 0) return {};
  return {gapRing_.data() + worker * (gapRows_ * cols_ + 32), gapRows_ * cols_};
}

std::span<int64_t> FilterWorkspace::GapLastRows(size_t worker) {
  if (worker >= workers_) TL_THROW(zERROR_PARAMETER, "Nd::Tools::FilterWorkspace::GapLastRows");
  if (gapRows_ == 0) return {};
  return {gapLastRows_.data() + worker * stride_, cols_};
}

std::span<int32_t> FilterWorkspace::ColumnSums32(size_t worker) {
  if (worker >= workers_) TL_THROW(zERROR_PARAMETER, "Nd::Tools::FilterWorkspace::ColumnSums32");
  return {sums32_.data() + worker * stride_, cols_};
}

std::span<int64_t> FilterWorkspace::ColumnSums64(size_t worker) {
  if (worker >= workers_) TL_THROW(zERROR_PARAMETER, "Nd::Tools::FilterWorkspace::ColumnSums64");
  return {sums64_.data() + worker * stride_, cols_};
}

std::span<int32_t> FilterWorkspace::ColumnCounts(size_t worker) {
  if (worker >= workers_) TL_THROW(zERROR_PARAMETER, "Nd::Tools::FilterWorkspace::ColumnCounts");
  return {counts_.data() + worker * stride_, cols_};
}

std::span<int16_t> FilterWorkspace::RowBuffer(size_t worker) {
  if (worker >= workers_) TL_THROW(zERROR_PARAMETER, "Nd::Tools::FilterWorkspace::RowBuffer");
  return {rowBuffers_.data() + worker * cols_, cols_};
}

void AverageX(SurfaceView<int16_t> heights, size_t firstRow, size_t endRow, int32_t h, std::span<int16_t> rowBuffer) {
  if (h <= 0) return;
  if (firstRow > endRow || endRow > heights.rows || rowBuffer.size() < heights.cols)
    TL_THROW(zERROR_PARAMETER, "Nd::Tools::AverageX");
  const size_t half = static_cast<size_t>(h);
  const size_t window = std::min(heights.cols, 2 * half + 1);
  if (NarrowSumFits(window))
    AverageRows<int32_t>(heights, firstRow, endRow, half, rowBuffer.data(), window <= kMaxFloatWindow);
  else
    AverageRows<int64_t>(heights, firstRow, endRow, half, rowBuffer.data(), false);
}

void AverageY(SurfaceView<const int16_t> heights, SurfaceView<int16_t> target, size_t firstCol, size_t endCol,
              int32_t h, FilterWorkspace& workspace, size_t worker) {
  // The window reads rows above the one it writes, so the target must not be the source.
  if (heights.rows != target.rows || heights.cols != target.cols || firstCol > endCol || endCol > heights.cols ||
      workspace.Cols() != heights.cols || (heights.data == target.data && heights.data != nullptr))
    TL_THROW(zERROR_PARAMETER, "Nd::Tools::AverageY");
  const size_t rows = heights.rows, cols = heights.cols;
  if (h <= 0) {
    for (size_t r = 0; r < rows; ++r)
      std::copy(heights.data + r * cols + firstCol, heights.data + r * cols + endCol, target.data + r * cols + firstCol);
    return;
  }
  const size_t half = static_cast<size_t>(h);
  const size_t window = std::min(rows, 2 * half + 1);
  if (NarrowSumFits(window))
    AverageColumns(heights, target, firstCol, endCol, half, workspace.ColumnSums32(worker).data(),
                   workspace.ColumnCounts(worker).data(), window <= kMaxFloatWindow);
  else
    AverageColumns(heights, target, firstCol, endCol, half, workspace.ColumnSums64(worker).data(),
                   workspace.ColumnCounts(worker).data(), false);
}

zStatus AverageXWorker(zParallelArgs args) noexcept {
  try {
    const auto* job = static_cast<const SmoothingJob*>(zParallelArgs_Context(args));
    if (!job || !job->workspace) return zERROR_PARAMETER;
    AverageX(job->heights, zParallelArgs_Begin(args), zParallelArgs_End(args), job->window,
             job->workspace->RowBuffer(zParallelArgs_Worker(args)));
    return zOK;
  } catch (const Tl::Exception& e) {
    return StatusOf(e);
  } catch (...) {
    return zFAIL;
  }
}

zStatus AverageYWorker(zParallelArgs args) noexcept {
  try {
    const auto* job = static_cast<const SmoothingJob*>(zParallelArgs_Context(args));
    if (!job || !job->workspace) return zERROR_PARAMETER;
    const SurfaceView<const int16_t> source{job->heights.data, job->heights.rows, job->heights.cols};
    AverageY(source, job->target, zParallelArgs_Begin(args), zParallelArgs_End(args), job->window, *job->workspace,
             zParallelArgs_Worker(args));
    return zOK;
  } catch (const Tl::Exception& e) {
    return StatusOf(e);
  } catch (...) {
    return zFAIL;
  }
}

namespace {

// SmoothSurface, with the gap fill of `maxGap` (> 0) run in its bands when `fill`.
zStatus Smooth(SurfaceView<int16_t> heights, SurfaceView<uint8_t> intensities, size_t maxGap, bool fill,
               SurfaceView<int16_t> target, int32_t hx, int32_t hy, size_t workers, FilterWorkspace& workspace,
               size_t bandRows) {
  if (hy > 0 && (target.rows != heights.rows || target.cols != heights.cols ||
                 (target.data == heights.data && heights.data != nullptr)))
    TL_THROW(zERROR_PARAMETER, "Nd::Tools::SmoothSurface");
  const size_t rows = heights.rows, cols = heights.cols;
  if (heights.Empty()) return zOK;
  workers = std::clamp<size_t>(workers, 1, rows);
  const size_t halfX = hx > 0 ? static_cast<size_t>(hx) : 0, halfY = hy > 0 ? static_cast<size_t>(hy) : 0;
  // X and Y in one pass over the surface while the ring stays small; else X in place first.
  const size_t maxRingRows = kMaxRingBytes / sizeof(int16_t) / cols;
  const bool fused = halfX > 0 && halfY > 0 && halfY < maxRingRows / 2; // so 2 hy + 2 rows fit
  if (fill && !fused) TL_THROW(zERROR_PARAMETER, "Nd::Tools::SmoothSurface");
  workspace.Prepare(cols, workers, fused ? 2 * halfY + 2 : 0, fill ? maxGap + 1 : 0);
  // One worker takes the surface in one band: a band re-reads the 2 hy rows around its first.
  const size_t band = workers == 1 ? rows : bandRows != 0 ? bandRows : BandRowsFor(cols, halfY);
  if (halfX > 0 && !fused) {
    const auto smoothX = [&](size_t first, size_t end, size_t worker) {
      AverageX(heights, first, end, hx, workspace.RowBuffer(worker));
      return zOK;
    };
    if (const zStatus status = ExecuteInBands(rows, band, workers, smoothX); status != zOK) return status;
  }
  if (halfY == 0) return zOK;
  const BandJob job{{heights.data, rows, cols}, target, fused ? halfX : 0, halfY, &workspace, fill ? maxGap : 0,
                    fill ? intensities : SurfaceView<uint8_t>{}};
  return ExecuteInBands(rows, band, workers, [&job](size_t first, size_t end, size_t worker) {
    RunBand(job, first, end, worker);
    return zOK;
  });
}

} // namespace

void UseBaselineVectors(bool baseline) noexcept { gBaselineVectors.store(baseline, std::memory_order_relaxed); }

zStatus SmoothSurface(SurfaceView<int16_t> heights, SurfaceView<int16_t> target, int32_t hx, int32_t hy,
                      size_t workers, FilterWorkspace& workspace, size_t bandRows) {
  return Smooth(heights, {}, 0, false, target, hx, hy, workers, workspace, bandRows);
}

zStatus FillAndSmoothSurface(SurfaceView<int16_t> heights, SurfaceView<uint8_t> intensities, int32_t maxGap,
                             SurfaceView<int16_t> target, int32_t hx, int32_t hy, size_t workers,
                             FilterWorkspace& workspace, size_t bandRows) {
  const size_t rows = heights.rows, cols = heights.cols;
  if (maxGap <= 0 || heights.Empty()) return SmoothSurface(heights, target, hx, hy, workers, workspace, bandRows);
  if (!intensities.Empty() && (intensities.rows != rows || intensities.cols != cols))
    TL_THROW(zERROR_PARAMETER, "Nd::Tools::FillGapsY");
  // A run longer than the surface fills nothing; a ring of that many rows would not be small.
  const size_t gap = std::min(static_cast<size_t>(maxGap), rows);
  const size_t maxRingRows = kMaxRingBytes / sizeof(int16_t) / cols;
  const bool inBands = hx > 0 && hy > 0 && static_cast<size_t>(hy) < maxRingRows / 2 && gap + 1 <= maxRingRows;
  if (inBands) return Smooth(heights, intensities, gap, true, target, hx, hy, workers, workspace, bandRows);
  workspace.Prepare(cols, std::max<size_t>(workers, 1));
  FillGapsY(heights, intensities, maxGap, workspace, workers);
  return SmoothSurface(heights, target, hx, hy, workers, workspace, bandRows);
}

} // namespace Nd::Tools
