#include <NdVision/HeightImage.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Nd::Vision {

namespace {

// At most this many heights take part in the plane fit and the percentiles: enough for the 0.5th
// percentile to rest on over a thousand of them, few enough for an 8000 x 8000 plate.
constexpr int64_t kMaxSamples = 1 << 19;
constexpr int kFitRounds = 6;
// Points further from the plane than this many robust standard deviations are left out of the next
// fit: code marks deeper than the noise, spikes.
constexpr double kInlierSigmas = 3.0;
constexpr double kLowShare = 0.005, kHighShare = 0.995;
// A median filter pays when neighbouring pixels differ by this much grey noise (robust standard
// deviation) or more; below it, it would only round the corners of small modules.
constexpr double kNoisyGrey = 10.0;

struct Sample {
  float x, y; // column and row, centred on the image
  double h;
};

// The k-th smallest of `v` (reordered).
double Kth(std::vector<double>& v, size_t k) {
  std::nth_element(v.begin(), v.begin() + static_cast<ptrdiff_t>(k), v.end());
  return v[k];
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

// Whether `value` (the height above the plane at row r, column c) is shared by at most two of its
// neighbours that are not null (within `margin`), and by fewer than half of them: a spike of one or
// two points, where even the corner of a mark has three neighbours that share its depth.
template <class Above>
bool IsolatedOutlier(double value, int r, int c, int rows, int cols, const z16s* heights, ptrdiff_t stride,
                     const Above& above, double margin) {
  int neighbours = 0, sharing = 0;
  for (int rr = std::max(r - 1, 0); rr <= std::min(r + 1, rows - 1); ++rr)
    for (int cc = std::max(c - 1, 0); cc <= std::min(c + 1, cols - 1); ++cc) {
      if ((rr == r && cc == c) || heights[rr * stride + cc] == kNullHeight16) continue;
      ++neighbours;
      sharing += std::fabs(above(rr, cc) - value) <= margin ? 1 : 0;
    }
  return neighbours > 0 && sharing <= 2 && 2 * sharing < neighbours;
}

// Median of the pixels of the 3 x 3 neighbourhood that are not null; null pixels stay as they are.
void Median3x3(z8u* grey, const z8u* mask, ptrdiff_t stride, int rows, int cols) {
  std::vector<z8u> source(static_cast<size_t>(rows) * static_cast<size_t>(cols));
  for (int r = 0; r < rows; ++r)
    std::copy_n(grey + r * stride, cols, source.begin() + static_cast<ptrdiff_t>(r) * cols);
  std::array<z8u, 9> values{};
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      if (mask[r * stride + c]) continue;
      int n = 0;
      for (int rr = std::max(r - 1, 0); rr <= std::min(r + 1, rows - 1); ++rr)
        for (int cc = std::max(c - 1, 0); cc <= std::min(c + 1, cols - 1); ++cc)
          if (!mask[rr * stride + cc]) values[static_cast<size_t>(n++)] = source[static_cast<size_t>(rr) * cols + cc];
      std::nth_element(values.begin(), values.begin() + n / 2, values.begin() + n);
      grey[r * stride + c] = values[static_cast<size_t>(n / 2)];
    }
  }
}

} // namespace

HeightGreyMap HeightsToGrey(const z16s* heights, ptrdiff_t heightStride, int rows, int cols, z8u* grey,
                            z8u* nullMask, ptrdiff_t greyStride) {
  HeightGreyMap map;
  if (rows <= 0 || cols <= 0 || heights == nullptr || grey == nullptr || nullMask == nullptr) return map;
  const int64_t pixels = static_cast<int64_t>(rows) * cols;
  int step = 1;
  while (pixels / (static_cast<int64_t>(step) * step) > kMaxSamples) ++step;
  const double cx = (cols - 1) / 2.0, cy = (rows - 1) / 2.0;

  std::vector<Sample> samples;
  samples.reserve(static_cast<size_t>(std::min<int64_t>(pixels, kMaxSamples) + cols + rows));
  for (int r = 0; r < rows; r += step) {
    const z16s* h = heights + r * heightStride;
    for (int c = 0; c < cols; c += step)
      if (h[c] != kNullHeight16)
        samples.push_back({static_cast<float>(c - cx), static_cast<float>(r - cy), static_cast<double>(h[c])});
  }
  for (int r = 0; r < rows; ++r) {
    z8u* m = nullMask + r * greyStride;
    const z16s* h = heights + r * heightStride;
    for (int c = 0; c < cols; ++c) m[c] = h[c] == kNullHeight16 ? 1 : 0;
  }
  if (samples.empty()) {
    for (int r = 0; r < rows; ++r) std::fill_n(grey + r * greyStride, cols, z8u{0});
    return map;
  }
  map.empty = false;

  std::vector<uint8_t> use(samples.size(), 1);
  std::vector<double> residuals(samples.size()), work;
  std::array<double, 3> plane{0, 0, 0};
  for (int round = 0; round < kFitRounds; ++round) {
    plane = FitPlane(samples, use);
    for (size_t i = 0; i < samples.size(); ++i)
      residuals[i] = samples[i].h - (plane[0] + plane[1] * samples[i].x + plane[2] * samples[i].y);
    work = residuals;
    const double median = Kth(work, work.size() / 2);
    for (double& v : work) v = std::fabs(v - median);
    const double sigma = std::max(1.4826 * Kth(work, work.size() / 2), 0.5);
    bool changed = false;
    size_t kept = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
      const uint8_t in = std::fabs(residuals[i] - median) <= kInlierSigmas * sigma ? 1 : 0;
      changed |= in != use[i];
      use[i] = in;
      kept += in;
    }
    if (kept < 3) { // nothing near a plane: keep the fit over every point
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
  // Grey steps of less than one raw height unit would only show quantisation.
  if (high - low < 1.0) high = low + 1.0;

  map.plane[0] = plane[0] - plane[1] * cx - plane[2] * cy;
  map.plane[1] = plane[1];
  map.plane[2] = plane[2];
  map.low = low;
  map.high = high;
  const double gain = 255.0 / (high - low), range = high - low;
  const auto above = [&](int r, int c) {
    return heights[r * heightStride + c] - (map.plane[0] + map.plane[1] * c + map.plane[2] * r);
  };
  for (int r = 0; r < rows; ++r) {
    const z16s* h = heights + r * heightStride;
    z8u* g = grey + r * greyStride;
    z8u* m = nullMask + r * greyStride;
    for (int c = 0; c < cols; ++c) {
      if (m[c]) {
        g[c] = 0;
        continue;
      }
      const double a = above(r, c);
      // A point far outside the range that its neighbours do not share is a spike of the sensor,
      // not a mark: it becomes a null point, filled like the others.
      if ((a < low - range || a > high + range) && IsolatedOutlier(a, r, c, rows, cols, h - r * heightStride,
                                                                  heightStride, above, 2 * range)) {
        g[c] = 0;
        m[c] = 1;
        ++map.spikes;
        continue;
      }
      const double v = (a - low) * gain;
      g[c] = static_cast<z8u>(v <= 0 ? 0 : v >= 255 ? 255 : static_cast<int>(v + 0.5));
    }
  }

  // Noise: the robust spread of differences between horizontal neighbours, on the sampled rows.
  work.clear();
  for (int r = 0; r < rows; r += step) {
    const z8u* g = grey + r * greyStride;
    const z8u* m = nullMask + r * greyStride;
    for (int c = 0; c + 1 < cols; c += step)
      if (!m[c] && !m[c + 1]) work.push_back(std::abs(static_cast<int>(g[c + 1]) - static_cast<int>(g[c])));
  }
  if (!work.empty() && 1.4826 * Kth(work, work.size() / 2) / std::sqrt(2.0) >= kNoisyGrey) {
    Median3x3(grey, nullMask, greyStride, rows, cols);
    map.filtered = true;
  }
  return map;
}

} // namespace Nd::Vision
