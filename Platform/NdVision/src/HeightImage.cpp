#include <NdVision/HeightImage.h>

#include <algorithm>
#include <functional>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace Nd::Vision {

namespace {

// At most this many heights take part in the plane fit and the noise estimate; the grey range and the
// spikes look at every point, so that a mark of a few points on a large part still counts.
constexpr int64_t kMaxSamples = 1 << 19;
// Rows between two calls of the caller's check: a few milliseconds of work on the widest images.
constexpr int kCheckRows = 32;
constexpr int kFitRounds = 4;
// Heights within this many noise deviations of the base plane are its background.
constexpr double kBackgroundSigmas = 3.0;
// A side of the plane holds marks when points beyond this many deviations stand together there.
constexpr double kMarkSigmas = 5.0;
// With Levels, a point beyond the mark edge counts for a side's marks when this many of its eight
// neighbours stand beyond it on that side too.
constexpr int kTogetherNeighbours = 5;
// With Levels, the grey range's bounds lie this many noise deviations inside the levels.
constexpr double kEdgeSigmas = 2.0;
// Of the points beyond the background on a side, the marks' height is their median.
constexpr double kMarkQuantile = 0.5;
// A median filter pays when the height noise is this many grey levels or more; below it, it would
// only round the corners of small modules.
constexpr double kNoisyGrey = 10.0;
// Residuals are counted in raw height units over this span either side of the plane.
constexpr int kHistogramHalf = 1 << 17;
// Percentiles: refits of the plane, and the shares of the points below grey 0 and 255.
constexpr int kPercentileFitRounds = 6;
constexpr double kLowShare = 0.005, kHighShare = 0.995;

struct Sample {
  float x, y; // column and row, centred on the image
  double h;
};

// A double's bits as an unsigned key of the same order (NaN aside): the sign bit set for positive
// values, every bit flipped for negative ones.
uint64_t OrderKey(double v) {
  const auto bits = std::bit_cast<uint64_t>(v);
  const auto negative = static_cast<uint64_t>(std::bit_cast<int64_t>(bits) >> 63); // all ones or none
  return bits ^ (negative | (uint64_t{1} << 63));
}
double FromOrderKey(uint64_t key) { return std::bit_cast<double>(key >> 63 ? key & ~(uint64_t{1} << 63) : ~key); }

// The k-th smallest of `v` (which may be reordered; no NaN, no negative zero). The values are counted by the top
// 16 bits of their keys, those of the bucket that holds rank k copied out, and only they are ordered:
// two passes without the branches that partitioning all of them mispredicts half the time.
double Kth(std::vector<double>& v, size_t k) {
  constexpr int kShift = 48;
  if (v.size() < (size_t{1} << 14)) {
    std::nth_element(v.begin(), v.begin() + static_cast<ptrdiff_t>(k), v.end());
    return v[k];
  }
  std::vector<uint32_t> counts(size_t{1} << (64 - kShift), 0); // samples are at most a few million
  for (double x : v) ++counts[static_cast<size_t>(OrderKey(x) >> kShift)];
  size_t bucket = 0, below = 0;
  while (below + counts[bucket] <= k) below += counts[bucket++];
  // Every value is written at the end of the bucket's values, which grow only by those that belong.
  std::vector<double> inBucket(counts[bucket] + size_t{1});
  size_t n = 0;
  for (double x : v) {
    inBucket[n] = x;
    n += static_cast<size_t>(OrderKey(x) >> kShift) == bucket ? 1 : 0;
  }
  const auto nth = inBucket.begin() + static_cast<ptrdiff_t>(k - below);
  std::nth_element(inBucket.begin(), nth, inBucket.begin() + static_cast<ptrdiff_t>(n));
  return *nth;
}

double Median(std::vector<double>& v) { return v.empty() ? 0.0 : Kth(v, v.size() / 2); }

// Robust standard deviation of `v` around its median (reordered).
double RobustSigma(std::vector<double>& v) {
  if (v.empty()) return 0.0;
  const double median = Median(v);
  for (double& d : v) d = std::fabs(d - median);
  return 1.4826 * Median(v);
}

// Least-squares plane h = a + b x + c y over the samples with `use` set. A direction in which the
// samples do not spread (one row, one column) gets slope 0 instead of an undetermined one.
std::array<double, 3> FitPlane(const std::vector<Sample>& s, const std::vector<uint8_t>& use) {
  double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0, sh = 0, sxh = 0, syh = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (!use[i]) continue;
    const double x = s[i].x, y = s[i].y, h = s[i].h;
    n += 1;
    sx += x;
    sy += y;
    sxx += x * x;
    syy += y * y;
    sxy += x * y;
    sh += h;
    sxh += x * h;
    syh += y * h;
  }
  if (n == 0) return {0, 0, 0};
  // Centre on the samples' mean so the 2 x 2 system for the slopes stands alone.
  const double mx = sx / n, my = sy / n, mh = sh / n;
  double cxx = sxx - n * mx * mx, cyy = syy - n * my * my, cxy = sxy - n * mx * my;
  const double cxh = sxh - n * mx * mh, cyh = syh - n * my * mh;
  const double ridge = 1e-9 * (cxx + cyy) + 1e-12;
  cxx += ridge;
  cyy += ridge;
  double b = 0, c = 0;
  const double det = cxx * cyy - cxy * cxy;
  if (det > 1e-9 * cxx * cyy) {
    b = (cxh * cyy - cyh * cxy) / det;
    c = (cyh * cxx - cxh * cxy) / det;
  } else if (cxx >= cyy) {
    b = cxh / cxx;
  } else {
    c = cyh / cyy;
  }
  return {mh - b * mx - c * my, b, c};
}

// The image's heights with their null points, read on a grid of every `step`-th row and column.
struct Grid {
  const z16s* heights;
  ptrdiff_t stride;
  int rows, cols, step;
  z16s At(int r, int c) const { return heights[r * stride + c]; }
  bool Valid(int r, int c) const { return At(r, c) != kNullHeight16; }
  // Row r of the null mask: 1 where the height is null, else 0.
  void MarkNulls(int r, z8u* mask) const {
    const z16s* h = heights + r * stride;
    for (int c = 0; c < cols; ++c) mask[c] = h[c] == kNullHeight16 ? 1 : 0;
  }
};

// Counts of integers from `lowest` to `highest` (differences of heights, grey levels), whose ranks
// give the same medians as ordering the values would, in one pass over them.
class Counts {
public:
  Counts(int lowest, int highest) : lowest_(lowest), counts_(static_cast<size_t>(highest - lowest) + 1, 0) {}
  void Add(int v, uint32_t n = 1) {
    counts_[static_cast<size_t>(v - lowest_)] += n;
    total_ += n;
  }
  int64_t Total() const { return total_; }
  // The value of rank k from the lowest (k < Total()).
  int AtRank(int64_t k) const {
    int64_t seen = 0;
    size_t i = 0;
    while ((seen += counts_[i]) <= k) ++i;
    return static_cast<int>(i) + lowest_;
  }
  // The value at the middle rank, as Median orders them; 0 without values.
  int Median() const { return total_ == 0 ? 0 : AtRank(total_ / 2); }
  // Calls visit(value, count) for every value counted.
  template <class Visit>
  void ForEach(const Visit& visit) const {
    for (size_t i = 0; i < counts_.size(); ++i)
      if (counts_[i] != 0) visit(static_cast<int>(i) + lowest_, counts_[i]);
  }

private:
  int lowest_;
  std::vector<uint32_t> counts_; // at most one count for each point
  int64_t total_ = 0;
};

// Differences of two 16-bit heights that are not null.
constexpr int kMaxDifference = 65535;

// Noise: the robust spread of differences between neighbouring points, which marks and spikes reach
// only at their few edges; a tilt only shifts them all alike.
double NoiseSigma(const Grid& g) {
  Counts across(-kMaxDifference, kMaxDifference), down(-kMaxDifference, kMaxDifference);
  for (int r = 0; r < g.rows; r += g.step) {
    const z16s* h = g.heights + r * g.stride;
    const z16s* below = r + 1 < g.rows ? h + g.stride : nullptr;
    for (int c = 0; c < g.cols; c += g.step) {
      if (h[c] == kNullHeight16) continue;
      if (c + 1 < g.cols && h[c + 1] != kNullHeight16) across.Add(h[c + 1] - h[c]);
      if (below != nullptr && below[c] != kNullHeight16) down.Add(below[c] - h[c]);
    }
  }
  // Each direction about its own median, which is the slope along it.
  Counts deviations(0, 2 * kMaxDifference);
  for (const Counts* d : {&across, &down}) {
    const int median = d->Median();
    d->ForEach([&](int v, uint32_t n) { deviations.Add(std::abs(v - median), n); });
  }
  return 1.4826 * deviations.Median() / std::sqrt(2.0);
}

// The slope along one axis: the median of height differences a quarter of the image apart. Marks and
// spikes enter such differences as often raising as lowering them, so the median keeps to the plane
// whatever share of the points they take.
double Slope(const Grid& g, bool alongRows) {
  const int extent = alongRows ? g.cols : g.rows;
  if (extent < 2) return 0.0;
  const int lag = std::max(1, extent / 4);
  Counts d(-kMaxDifference, kMaxDifference);
  // Pairs of grid points `lag` apart along the axis, both inside and not null.
  const ptrdiff_t apart = alongRows ? lag : lag * g.stride;
  const int lastRow = alongRows ? g.rows : g.rows - lag, lastCol = alongRows ? g.cols - lag : g.cols;
  for (int r = 0; r < lastRow; r += g.step) {
    const z16s* h = g.heights + r * g.stride;
    for (int c = 0; c < lastCol; c += g.step)
      if (h[c] != kNullHeight16 && h[c + apart] != kNullHeight16) d.Add(h[c + apart] - h[c]);
  }
  // Dividing by the lag keeps the order, so the middle difference gives the middle slope.
  return d.Total() == 0 ? 0.0 : static_cast<double>(d.Median()) / lag;
}

// `v` in ascending order as std::sort leaves it (no NaN; no negative zero, which would come before
// zero), by counting the keys' four 16-bit digits, all in one pass, and placing the keys digit by
// digit from the lowest: a few passes over the values in place of a comparison sort's many. A digit
// that all keys share leaves the order as it is.
void SortDoubles(std::vector<double>& v) {
  constexpr int kDigitBits = 16, kDigitCount = 64 / kDigitBits;
  constexpr size_t kDigits = size_t{1} << kDigitBits;
  if (v.size() < kDigits / 4) {
    std::sort(v.begin(), v.end());
    return;
  }
  const auto digit = [](uint64_t key, int d) { return static_cast<size_t>(key >> (d * kDigitBits)) & (kDigits - 1); };
  std::vector<uint64_t> keys(v.size()), sorted(v.size());
  std::vector<uint32_t> starts(kDigitCount * kDigits, 0); // samples are at most a few million
  for (size_t i = 0; i < v.size(); ++i) {
    const uint64_t key = keys[i] = OrderKey(v[i]);
    for (int d = 0; d < kDigitCount; ++d) ++starts[d * kDigits + digit(key, d)];
  }
  for (int d = 0; d < kDigitCount; ++d) {
    uint32_t* start = starts.data() + d * kDigits;
    if (start[digit(keys[0], d)] == keys.size()) continue;
    uint32_t first = 0;
    for (size_t i = 0; i < kDigits; ++i) first += std::exchange(start[i], first);
    for (uint64_t key : keys) sorted[start[digit(key, d)]++] = key;
    keys.swap(sorted);
  }
  std::transform(keys.begin(), keys.end(), v.begin(), FromOrderKey);
}

// The most crowded level of the residuals: the middle of the window `width` wide that holds most of them.
double Mode(std::vector<double> v, double width) {
  SortDoubles(v);
  size_t best = 0, bestBegin = 0, end = 0;
  for (size_t begin = 0; begin < v.size(); ++begin) {
    while (end < v.size() && v[end] <= v[begin] + width) ++end;
    if (end - begin > best) {
      best = end - begin;
      bestBegin = begin;
    }
  }
  return v[bestBegin + (best - 1) / 2];
}

// The grey level of v on the scale of 0 to 255: the nearest (halves up), clipped. Clipping v + 0.5
// before it is truncated gives the level that testing v against both ends first would, without branches.
inline z8u GreyLevel(double v) { return static_cast<z8u>(static_cast<int>(std::min(std::max(v + 0.5, 0.0), 255.0))); }

// Visits (rr, cc) for every point of the 3 x 3 neighbourhood of (r, c), the point itself too, that lies
// inside rows x cols.
template <class Visit>
void ForNeighbourhood(int r, int c, int rows, int cols, const Visit& visit) {
  for (int rr = std::max(r - 1, 0); rr <= std::min(r + 1, rows - 1); ++rr)
    for (int cc = std::max(c - 1, 0); cc <= std::min(c + 1, cols - 1); ++cc) visit(rr, cc);
}

// Calls the caller's check before every band of rows of a pass over the image.
struct BandCheck {
  const std::function<void()>& check;
  void operator()(int row) const {
    if (check && row % kCheckRows == 0) check();
  }
};

// The middle of nine values through the 19 exchanges of a median network (no branches).
inline z8u MedianOf9(z8u p0, z8u p1, z8u p2, z8u p3, z8u p4, z8u p5, z8u p6, z8u p7, z8u p8) {
  const auto order = [](z8u& a, z8u& b) {
    const z8u low = std::min(a, b);
    b = std::max(a, b);
    a = low;
  };
  order(p1, p2), order(p4, p5), order(p7, p8), order(p0, p1), order(p3, p4), order(p6, p7);
  order(p1, p2), order(p4, p5), order(p7, p8), order(p0, p3), order(p5, p8), order(p4, p7);
  order(p3, p6), order(p1, p4), order(p2, p5), order(p4, p7), order(p4, p2), order(p6, p4);
  order(p4, p2);
  return p4;
}

// Median of the pixels of the 3 x 3 neighbourhood that are not null; null pixels stay as they are.
void Median3x3(z8u* grey, const z8u* mask, ptrdiff_t stride, int rows, int cols, const BandCheck& rowBand) {
  std::vector<z8u> source(static_cast<size_t>(rows) * static_cast<size_t>(cols));
  for (int r = 0; r < rows; ++r)
    std::copy_n(grey + r * stride, cols, source.begin() + static_cast<ptrdiff_t>(r) * cols);
  // The median of every inner column of a row at once (one loop without branches), taken where the
  // point and its eight neighbours are not null.
  std::vector<z8u> inner(static_cast<size_t>(cols));
  std::array<z8u, 9> values{};
  for (int r = 0; r < rows; ++r) {
    rowBand(r);
    const bool innerRow = r > 0 && r + 1 < rows;
    const z8u* mMid = mask + r * stride;
    const z8u* mUp = innerRow ? mMid - stride : mMid;
    const z8u* mDown = innerRow ? mMid + stride : mMid;
    if (innerRow) {
      const z8u* up = source.data() + static_cast<ptrdiff_t>(r - 1) * cols;
      const z8u* mid = up + cols;
      const z8u* down = mid + cols;
      for (int c = 1; c + 1 < cols; ++c)
        inner[static_cast<size_t>(c)] =
            MedianOf9(up[c - 1], up[c], up[c + 1], mid[c - 1], mid[c], mid[c + 1], down[c - 1], down[c], down[c + 1]);
    }
    for (int c = 0; c < cols; ++c) {
      if (mMid[c]) continue;
      if (innerRow && c > 0 && c + 1 < cols &&
          (mUp[c - 1] | mUp[c] | mUp[c + 1] | mMid[c - 1] | mMid[c + 1] | mDown[c - 1] | mDown[c] | mDown[c + 1]) == 0) {
        grey[r * stride + c] = inner[static_cast<size_t>(c)];
        continue;
      }
      int n = 0;
      ForNeighbourhood(r, c, rows, cols, [&](int rr, int cc) {
        if (!mask[rr * stride + cc]) values[static_cast<size_t>(n++)] = source[static_cast<size_t>(rr) * cols + cc];
      });
      std::nth_element(values.begin(), values.begin() + n / 2, values.begin() + n);
      grey[r * stride + c] = values[static_cast<size_t>(n / 2)];
    }
  }
}

// The heights above a plane of the three rows about the one a pass is at, each worked out once for the
// pass rather than once for every neighbourhood it is part of. A null point, and the column beside
// either edge and the row beyond the first or last, hold NaN, which every comparison of a test on the
// neighbours takes as false: such points are no neighbours.
class AboveRows {
public:
  AboveRows(const Grid& g, const double (&plane)[3])
      : g_(g), down_(plane[2]), across_(static_cast<size_t>(g.cols)),
        buffer_(3 * (static_cast<size_t>(g.cols) + 2), std::numeric_limits<double>::quiet_NaN()) {
    // The plane's height is plane[0] + plane[1] * c + plane[2] * r, added in that order.
    for (int c = 0; c < g.cols; ++c) across_[static_cast<size_t>(c)] = plane[0] + plane[1] * c;
  }

  // Rows r - 1, r and r + 1 at hand; a pass asks for its rows in order from the first.
  void MoveTo(int r) {
    if (r == 0 || r != at_ + 1) {
      Fill(r - 1);
      Fill(r);
    }
    Fill(r + 1);
    at_ = r;
    for (int dr = -1; dr <= 1; ++dr) rows_[dr + 1] = buffer_.data() + Offset(r + dr);
  }
  // Row r + dr (dr from -1 to 1) of the last MoveTo(r), indexed by column from -1 to cols.
  const double* Row(int dr) const { return rows_[dr + 1]; }

private:
  size_t Offset(int r) const { return static_cast<size_t>((r + 3) % 3) * (static_cast<size_t>(g_.cols) + 2) + 1; }
  void Fill(int r) {
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    double* row = buffer_.data() + Offset(r);
    if (r < 0 || r >= g_.rows) {
      std::fill_n(row - 1, g_.cols + 2, kNone);
      return;
    }
    const z16s* heights = g_.heights + r * g_.stride;
    const double rowTerm = down_ * r;
    for (int c = 0; c < g_.cols; ++c)
      row[c] = heights[c] == kNullHeight16 ? kNone : heights[c] - (across_[static_cast<size_t>(c)] + rowTerm);
  }

  const Grid& g_;
  const double down_;
  std::vector<double> across_; // plane[0] + plane[1] * c
  std::vector<double> buffer_;
  int at_ = -2;
  std::array<const double*, 3> rows_{};
};

// The eight neighbours of column c of the middle row (NaN where there is none).
using Eight = std::array<double, 8>;
inline Eight NeighboursOf(const AboveRows& rows, int c) {
  const double *up = rows.Row(-1), *mid = rows.Row(0), *down = rows.Row(1);
  return {up[c - 1], up[c], up[c + 1], mid[c - 1], mid[c + 1], down[c - 1], down[c], down[c + 1]};
}

// How a point stands against its eight neighbours: the third highest and third lowest of those that are
// not null. A point above the one or below the other by more than the noise is shared by at most two
// neighbours: a spike or a dropout of one or two points, where even a mark's corner has three neighbours
// at its height.
struct Neighbourhood {
  int count = 0;
  double thirdHigh = 0, thirdLow = 0;
};

Neighbourhood Around(const Eight& around) {
  Eight v{};
  int n = 0;
  for (double b : around)
    if (!std::isnan(b)) v[static_cast<size_t>(n++)] = b;
  Neighbourhood out;
  out.count = n;
  if (n < 3) return out;
  for (int i = 1; i < n; ++i) // insertion sort of at most eight
    for (int j = i; j > 0 && v[static_cast<size_t>(j - 1)] > v[static_cast<size_t>(j)]; --j)
      std::swap(v[static_cast<size_t>(j - 1)], v[static_cast<size_t>(j)]);
  out.thirdLow = v[2];
  out.thirdHigh = v[static_cast<size_t>(n - 3)];
  return out;
}

// How many of `v` stand more than `edge` above and below their most crowded level: the middle of the
// fullest window of three bins a fifth of `edge` wide (`edge` is five noise deviations, so the window
// spans about three, and a code's own level wins it only where it is the most crowded).
std::pair<size_t, size_t> BeyondTheCrowd(const std::vector<double>& v, double edge) {
  if (v.empty() || !(edge > 0)) return {0, 0};
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  const double lowest = *lo;
  // Far-flung values share the end bins rather than growing the histogram without bound.
  constexpr size_t kMaxBins = size_t{1} << 18;
  const double width = std::max(edge / 5, (*hi - lowest) / static_cast<double>(kMaxBins - 1));
  const size_t bins = std::min(static_cast<size_t>((*hi - lowest) / width) + 1, kMaxBins);
  std::vector<uint32_t> counts(bins + 2, 0); // a bin of nothing at each end, for the window
  for (double x : v) ++counts[std::min(static_cast<size_t>((x - lowest) / width), bins - 1) + 1];
  size_t best = 1;
  uint64_t bestCount = 0;
  for (size_t i = 1; i <= bins; ++i) {
    const uint64_t window = uint64_t{counts[i - 1]} + counts[i] + counts[i + 1];
    if (window > bestCount) bestCount = window, best = i;
  }
  const double level = lowest + (static_cast<double>(best - 1) + 0.5) * width;
  size_t above = 0, below = 0;
  for (double x : v) {
    above += x - level > edge ? 1 : 0;
    below += level - x > edge ? 1 : 0;
  }
  return {above, below};
}

// Percentiles: the least-squares plane refitted without the points far from it, the grey range between
// the 0.5th and 99.5th percentiles of the heights above it, isolated points far beyond that range made
// null, and the median when the grey image's neighbours differ by the noise the median pays for.
HeightGreyMap PercentileGrey(const Grid& g, z8u* grey, z8u* nullMask, ptrdiff_t greyStride, const BandCheck& rowBand) {
  HeightGreyMap map;
  const int rows = g.rows, cols = g.cols, step = g.step;
  const double cx = (cols - 1) / 2.0, cy = (rows - 1) / 2.0;
  std::vector<Sample> samples;
  samples.reserve(static_cast<size_t>((rows + step - 1) / step) * static_cast<size_t>((cols + step - 1) / step));
  for (int r = 0; r < rows; ++r) {
    rowBand(r);
    g.MarkNulls(r, nullMask + r * greyStride);
    if (r % step != 0) continue;
    for (int c = 0; c < cols; c += step)
      if (g.Valid(r, c))
        samples.push_back({static_cast<float>(c - cx), static_cast<float>(r - cy), static_cast<double>(g.At(r, c))});
  }
  if (samples.empty()) {
    for (int r = 0; r < rows; ++r) std::fill_n(grey + r * greyStride, cols, z8u{0});
    return map;
  }
  map.empty = false;

  std::vector<uint8_t> use(samples.size(), 1);
  std::vector<double> residuals(samples.size()), work;
  std::array<double, 3> plane{0, 0, 0};
  double level = 0; // the residuals' median in the last round
  for (int round = 0; round < kPercentileFitRounds; ++round) {
    plane = FitPlane(samples, use);
    for (size_t i = 0; i < samples.size(); ++i)
      residuals[i] = samples[i].h - (plane[0] + plane[1] * samples[i].x + plane[2] * samples[i].y);
    work = residuals;
    const double median = level = Kth(work, work.size() / 2);
    for (double& v : work) v = std::fabs(v - median);
    const double sigma = std::max(1.4826 * Kth(work, work.size() / 2), 0.5);
    bool changed = false;
    size_t kept = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
      const uint8_t in = std::fabs(residuals[i] - median) <= kBackgroundSigmas * sigma ? 1 : 0;
      changed |= in != use[i];
      use[i] = in;
      kept += in;
    }
    if (kept < 3) { // nothing near a plane: the fit over every point
      std::fill(use.begin(), use.end(), uint8_t{1});
      plane = FitPlane(samples, use);
      break;
    }
    if (!changed) break;
  }
  for (size_t i = 0; i < samples.size(); ++i)
    residuals[i] = samples[i].h - (plane[0] + plane[1] * samples[i].x + plane[2] * samples[i].y);
  const size_t last = residuals.size() - 1;
  double low = Kth(residuals, static_cast<size_t>(std::floor(kLowShare * static_cast<double>(last))));
  double high = Kth(residuals, static_cast<size_t>(std::ceil(kHighShare * static_cast<double>(last))));
  if (!(high > low)) { // almost every height on the plane: the few others decide
    low = *std::min_element(residuals.begin(), residuals.end());
    high = *std::max_element(residuals.begin(), residuals.end());
  }
  if (high - low < 1.0) high = low + 1.0;

  map.plane[0] = plane[0] - plane[1] * cx - plane[2] * cy;
  map.plane[1] = plane[1];
  map.plane[2] = plane[2];
  map.low = low;
  map.high = high;
  const double gain = 255.0 / (high - low), range = high - low;
  AboveRows above(g, map.plane);
  // A point far outside the range that at most two of its neighbours (and fewer than half) share
  // within twice the range: a spike of one or two points, where a mark's corner has three.
  const auto isolated = [&](int c, double value) {
    int neighbours = 0, sharing = 0;
    for (double b : NeighboursOf(above, c)) {
      if (std::isnan(b)) continue;
      ++neighbours;
      sharing += std::fabs(b - value) <= 2 * range ? 1 : 0;
    }
    return neighbours > 0 && sharing <= 2 && 2 * sharing < neighbours;
  };
  for (int r = 0; r < rows; ++r) {
    rowBand(r);
    above.MoveTo(r);
    const double* row = above.Row(0);
    z8u* out = grey + r * greyStride;
    z8u* m = nullMask + r * greyStride;
    for (int c = 0; c < cols; ++c) {
      if (m[c]) {
        out[c] = 0;
        continue;
      }
      const double a = row[c];
      if ((a < low - range || a > high + range) && isolated(c, a)) {
        out[c] = 0;
        m[c] = 1;
        ++map.spikes;
        continue;
      }
      const double v = (a - low) * gain;
      out[c] = GreyLevel(v);
    }
  }
  // The noise as the grey image shows it: neighbours across the sampled rows.
  Counts steps(0, 255);
  for (int r = 0; r < rows; r += step) {
    const z8u* out = grey + r * greyStride;
    const z8u* m = nullMask + r * greyStride;
    for (int c = 0; c + 1 < cols; c += step)
      if (!m[c] && !m[c + 1]) steps.Add(std::abs(static_cast<int>(out[c + 1]) - static_cast<int>(out[c])));
  }
  const double greyNoise = 1.4826 * steps.Median() / std::sqrt(2.0);
  // The marks' share as Extremes tells it, here over the sampled points about the plane's middle level.
  const double edge = kMarkSigmas * std::max(greyNoise / gain, 0.5);
  size_t beyondHigh = 0, beyondLow = 0;
  for (double v : residuals) {
    beyondHigh += v - level > edge ? 1 : 0;
    beyondLow += level - v > edge ? 1 : 0;
  }
  map.beyondShare = static_cast<double>(std::max(beyondHigh, beyondLow)) / static_cast<double>(residuals.size());
  const auto [crowdAbove, crowdBelow] = BeyondTheCrowd(residuals, edge);
  map.aboveShare = static_cast<double>(crowdAbove) / static_cast<double>(residuals.size());
  map.belowShare = static_cast<double>(crowdBelow) / static_cast<double>(residuals.size());
  if (greyNoise >= kNoisyGrey) {
    Median3x3(grey, nullMask, greyStride, rows, cols, rowBand);
    map.filtered = true;
  }
  return map;
}

} // namespace

HeightGreyMap HeightsToGrey(const z16s* heights, ptrdiff_t heightStride, int rows, int cols, z8u* grey,
                            z8u* nullMask, ptrdiff_t greyStride, HeightGreyRange range,
                            const std::function<void()>& check) {
  HeightGreyMap map;
  const BandCheck rowBand{check};
  if (rows <= 0 || cols <= 0 || heights == nullptr || grey == nullptr || nullMask == nullptr) return map;
  const int64_t pixels = static_cast<int64_t>(rows) * cols;
  int step = 1;
  while (pixels / (static_cast<int64_t>(step) * step) > kMaxSamples) ++step;
  const Grid g{heights, heightStride, rows, cols, step};
  if (range == HeightGreyRange::Percentiles) return PercentileGrey(g, grey, nullMask, greyStride, rowBand);
  const double cx = (cols - 1) / 2.0, cy = (rows - 1) / 2.0;

  for (int r = 0; r < rows; ++r) {
    rowBand(r);
    g.MarkNulls(r, nullMask + r * greyStride);
  }
  std::vector<Sample> samples;
  samples.reserve(static_cast<size_t>((rows + step - 1) / step) * static_cast<size_t>((cols + step - 1) / step));
  for (int r = 0; r < rows; r += step) {
    rowBand(r / step);
    for (int c = 0; c < cols; c += step)
      if (g.Valid(r, c))
        samples.push_back({static_cast<float>(c - cx), static_cast<float>(r - cy), static_cast<double>(g.At(r, c))});
  }
  if (samples.empty()) {
    for (int r = 0; r < rows; ++r) std::fill_n(grey + r * greyStride, cols, z8u{0});
    return map;
  }
  map.empty = false;

  // The base plane: slopes that marks cannot tilt, the background at the most crowded level, then a
  // least-squares fit over the background alone.
  // Below half a raw unit the heights' own steps are the noise.
  const double measuredNoise = NoiseSigma(g), noise = std::max(measuredNoise, 0.5);
  std::array<double, 3> plane{0, Slope(g, true), Slope(g, false)};
  std::vector<double> residuals(samples.size());
  const auto residualsOf = [&](const std::array<double, 3>& p) {
    for (size_t i = 0; i < samples.size(); ++i)
      residuals[i] = samples[i].h - (p[0] + p[1] * samples[i].x + p[2] * samples[i].y);
  };
  residualsOf(plane);
  plane[0] = Mode(residuals, 2 * kBackgroundSigmas * noise);
  std::vector<uint8_t> use(samples.size());
  for (int round = 0; round < kFitRounds; ++round) {
    residualsOf(plane);
    size_t kept = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
      use[i] = std::fabs(residuals[i]) <= kBackgroundSigmas * noise ? 1 : 0;
      kept += use[i];
    }
    if (kept < 3) break;
    plane = FitPlane(samples, use);
  }
  // The background's spread about the plane, where it is wavier than its neighbours differ.
  residualsOf(plane);
  std::vector<double> background;
  background.reserve(residuals.size());
  for (double v : residuals)
    if (std::fabs(v) <= kBackgroundSigmas * noise) background.push_back(v);
  const double spread = RobustSigma(background), sigma = std::max(noise, spread);

  map.plane[0] = plane[0] - plane[1] * cx - plane[2] * cy;
  map.plane[1] = plane[1];
  map.plane[2] = plane[2];
  AboveRows above(g, map.plane);
  const bool judgeNeighbours = rows >= 3 && cols >= 3;
  const double band = kBackgroundSigmas * sigma, apart = 2 * band;
  // What a point shows once spikes are left out: a point that its neighbourhood does not share (it
  // stands twice the noise band beyond it, which noise alone all but never does) takes the nearest
  // level that three of its neighbours reach. The point stands beyond the third highest neighbour
  // exactly when at most two neighbours reach it within that band, so the neighbours are ordered only
  // for a point that does.
  const auto despiked = [&](int c, double a, bool& isolated) {
    isolated = false;
    if (!judgeNeighbours || std::fabs(a) <= apart) return a;
    // Most such points are a mark's, whose row neighbours and the one above share their height.
    const auto shares = [&](double b) { return b + apart >= a && b - apart <= a; };
    const double *up = above.Row(-1), *mid = above.Row(0);
    if (shares(mid[c - 1]) && shares(mid[c + 1]) && shares(up[c])) return a;
    const Eight around = NeighboursOf(above, c);
    int count = 0, reachHigh = 0, reachLow = 0;
    for (double b : around) {
      count += std::isnan(b) ? 0 : 1;
      reachHigh += b + apart >= a ? 1 : 0;
      reachLow += b - apart <= a ? 1 : 0;
    }
    if (count < 3 || (reachHigh > 2 && reachLow > 2)) return a;
    isolated = true;
    const Neighbourhood n = Around(around);
    return reachHigh <= 2 ? n.thirdHigh : n.thirdLow;
  };

  // Every point's despiked height above the plane, counted by raw unit: a mark of a few points is
  // seen however large the part is.
  std::vector<uint32_t> counts(2 * kHistogramHalf + 1, 0);
  // The nearest raw unit, halves away from zero (as std::lround, without its call), within the span.
  const auto bin = [](double a) {
    const double within = std::clamp(a, -static_cast<double>(kHistogramHalf), static_cast<double>(kHistogramHalf));
    const auto whole = static_cast<int32_t>(within); // towards zero
    const double rest = within - whole;               // exact
    return static_cast<size_t>(whole + (rest >= 0.5 ? 1 : 0) - (rest <= -0.5 ? 1 : 0) + kHistogramHalf);
  };
  int64_t valid = 0, beyondHigh = 0, beyondLow = 0, togetherHigh = 0, togetherLow = 0;
  const double markEdge = kMarkSigmas * sigma;
  // Whether a point beyond the mark edge has most of its neighbours beyond on the same side: a mark's
  // points do, while a cluster of three or four spikes, which the neighbourhood test above keeps,
  // gives its points three such neighbours at most.
  const auto together = [&](int c, double sign) {
    if (!judgeNeighbours) return true;
    int beyond = 0;
    for (double b : NeighboursOf(above, c)) beyond += sign * b > markEdge ? 1 : 0;
    return beyond >= kTogetherNeighbours;
  };
  for (int r = 0; r < rows; ++r) {
    rowBand(r);
    above.MoveTo(r);
    const double* row = above.Row(0);
    for (int c = 0; c < cols; ++c) {
      if (std::isnan(row[c])) continue; // a null point
      bool isolated = false;
      const double a = despiked(c, row[c], isolated);
      ++counts[bin(a)];
      ++valid;
      beyondHigh += a > markEdge ? 1 : 0;
      beyondLow += a < -markEdge ? 1 : 0;
      if (range == HeightGreyRange::Levels && std::fabs(a) > markEdge) {
        const double sign = a > 0 ? 1.0 : -1.0;
        if (together(c, sign)) (a > 0 ? togetherHigh : togetherLow) += 1;
      }
    }
  }
  // Height at the given rank counted from the lowest (or the highest) bin.
  const auto rankFromLow = [&](int64_t rank) {
    int64_t seen = 0;
    for (size_t i = 0; i < counts.size(); ++i)
      if ((seen += counts[i]) > rank) return static_cast<double>(static_cast<int64_t>(i) - kHistogramHalf);
    return 0.0;
  };
  const auto rankFromHigh = [&](int64_t rank) {
    int64_t seen = 0;
    for (size_t i = counts.size(); i-- > 0;)
      if ((seen += counts[i]) > rank) return static_cast<double>(static_cast<int64_t>(i) - kHistogramHalf);
    return 0.0;
  };
  // A side holds marks when a few points stand beyond the noise there together (with Levels, each with
  // most of its neighbours beyond too): not a share of the points, so that a small mark on a large part
  // keeps its contrast.
  const int64_t fewest = std::clamp<int64_t>(valid / 1000, 1, 8);
  map.beyondShare = valid > 0 ? static_cast<double>(std::max(beyondHigh, beyondLow)) / static_cast<double>(valid) : 0.0;
  map.aboveShare = valid > 0 ? static_cast<double>(beyondHigh) / static_cast<double>(valid) : 0.0;
  map.belowShare = valid > 0 ? static_cast<double>(beyondLow) / static_cast<double>(valid) : 0.0;
  // The despiked extremes: the grey range of Extremes, and of Levels on a side without marks.
  double low = rankFromLow(fewest - 1), high = rankFromHigh(fewest - 1);
  // With Levels, points beyond the marks' level by twice the noise band: no mark stands there, but a
  // cluster of a few spikes that the neighbourhood test keeps would print as specks beside the text.
  double farHigh = std::numeric_limits<double>::infinity(), farLow = -farHigh;
  if (range == HeightGreyRange::Levels) {
    // The bounds lie inside the background's level and the marks' height by the noise (at most a
    // quarter of the way between them), so that the noise of both takes the bounds.
    const bool marksHigh = togetherHigh >= fewest, marksLow = togetherLow >= fewest;
    const double edge = kEdgeSigmas * std::max(measuredNoise, spread); // clean heights keep their range
    const auto inside = [&](double level) { return std::min(edge, std::fabs(level) / 4); };
    const auto levelOf = [&](bool fromHigh, int64_t beyond) {
      const auto rank = static_cast<int64_t>((1 - kMarkQuantile) * static_cast<double>(beyond));
      return fromHigh ? rankFromHigh(rank) : rankFromLow(rank);
    };
    if (marksHigh) {
      const double level = levelOf(true, beyondHigh);
      high = level - inside(level);
      if (!marksLow) low = inside(level);
      farHigh = level + apart;
    }
    if (marksLow) {
      const double level = levelOf(false, beyondLow);
      low = level + inside(level);
      if (!marksHigh) high = -inside(level);
      farLow = level - apart;
    }
  }
  // Grey steps of less than one raw height unit would only show quantisation.
  if (high - low < 1.0) high = low + 1.0;
  map.low = low;
  map.high = high;

  const double gain = 255.0 / (high - low);
  const auto toGrey = [&](double a) {
    const double v = (a - low) * gain;
    return GreyLevel(v);
  };
  for (int r = 0; r < rows; ++r) {
    rowBand(r);
    above.MoveTo(r);
    const double* row = above.Row(0);
    z8u* out = grey + r * greyStride;
    z8u* m = nullMask + r * greyStride;
    for (int c = 0; c < cols; ++c) {
      if (m[c]) {
        out[c] = 0;
        continue;
      }
      const double a = row[c];
      // A point its neighbours do not share that stands beyond the grey range is a spike or a dropout
      // of the sensor, not a mark: a null point that shows its neighbourhood's level.
      if (a > high + band || a < low - band) {
        bool isolated = false;
        const double kept = despiked(c, a, isolated);
        if (isolated) {
          out[c] = toGrey(kept);
          m[c] = 1;
          ++map.spikes;
          continue;
        }
      }
      // Beyond the marks' level, a point that most of its neighbours do not join there is part of a
      // cluster of spikes: a null point that shows the middle of its neighbourhood.
      if (judgeNeighbours && (a > farHigh || a < farLow)) {
        Eight v{};
        int n = 0, joined = 0;
        for (double b : NeighboursOf(above, c)) {
          if (std::isnan(b)) continue;
          v[static_cast<size_t>(n++)] = b;
          joined += a > farHigh ? b > farHigh : b < farLow;
        }
        if (n > 0 && joined < kTogetherNeighbours) {
          std::nth_element(v.begin(), v.begin() + n / 2, v.begin() + n);
          out[c] = toGrey(v[static_cast<size_t>(n / 2)]);
          m[c] = 1;
          ++map.spikes;
          continue;
        }
      }
      out[c] = toGrey(a);
    }
  }

  if (std::max(measuredNoise, spread) * gain >= kNoisyGrey) {
    Median3x3(grey, nullMask, greyStride, rows, cols, rowBand);
    map.filtered = true;
  }
  return map;
}

} // namespace Nd::Vision
