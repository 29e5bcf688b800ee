// The distortion tree: checkerboard corners on the intensities, a least-squares polynomial model from
// measured to true positions (and back), and the resampling of live surfaces through it.
#include "Distortion.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <Eigen/Dense>
#include <TlVision/TlVision.h>
#include <zApi/zArray.h>
#include <zApi/zType.h>

namespace ZykTopo {
namespace {

// Marks unseen points in SurfaceGrid heights and bilinear results.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Outputs larger than this many points are refused rather than allocated.
constexpr size_t kMaxOutputPoints = size_t{64} << 20;

// Any status other than zOK is turned into a std::bad_alloc throw, so message construction
// failures leave these functions by exception.
void Check(zStatus status) {
  if (status != zOK) throw std::bad_alloc();
}

// The number of coefficients of a 2-D polynomial of total degree `order`; order 2 gives 6 and
// order 5 gives 21.
size_t Terms(int order) { return static_cast<size_t>((order + 1) * (order + 2) / 2); }

// The monomials u^a v^b of the normalised coordinates, in the model's term order.
void Monomials(int order, double s, double t, double* out) {
  // Holds the powers s^0..s^order and t^0..t^order. The arrays are sized for the largest order, so
  // `order` must not exceed kMaxPolynOrder.
  double sp[kMaxPolynOrder + 1], tp[kMaxPolynOrder + 1];
  sp[0] = tp[0] = 1;
  for (int k = 1; k <= order; ++k) {
    sp[k] = sp[k - 1] * s;
    tp[k] = tp[k - 1] * t;
  }
  size_t n = 0;
  for (int degree = 0; degree <= order; ++degree)
    for (int a = degree; a >= 0; --a) out[n++] = sp[a] * tp[degree - a];
}

std::pair<double, double> Evaluate(const Polynomial2d& p, int order, double u, double v) {
  double m[kMaxPolynTerms];
  // Normalises with the centre and spread saved by FitPolynomial, so evaluation uses exactly the
  // scaling of the fit.
  Monomials(order, (u - p.centreU) / p.spread, (v - p.centreV) / p.spread, m);
  double x = 0, y = 0;
  for (size_t k = 0; k < Terms(order); ++k) {
    x += p.x[k] * m[k];
    y += p.y[k] * m[k];
  }
  return {x, y};
}

// Least squares of (from) -> (to); false when the points do not determine the polynomial.
bool FitPolynomial(const std::vector<std::pair<double, double>>& from, const std::vector<std::pair<double, double>>& to,
                   int order, Polynomial2d& p) {
  // Callers pass at least Terms(order) + 1 point pairs, so n is never 0 in the division below.
  const size_t n = from.size(), terms = Terms(order);
  double cu = 0, cv = 0;
  for (const auto& [u, v] : from) {
    cu += u;
    cv += v;
  }
  cu /= static_cast<double>(n);
  cv /= static_cast<double>(n);
  double spread = 0;
  // The spread is the largest offset from the centroid on either axis, which scales the
  // coordinates into [-1, 1] and keeps high powers well conditioned.
  for (const auto& [u, v] : from) spread = std::max({spread, std::abs(u - cu), std::abs(v - cv)});
  // If all points coincide the spread stays 1, which avoids a division by zero.
  if (!(spread > 0)) spread = 1;
  Eigen::MatrixXd a(static_cast<Eigen::Index>(n), static_cast<Eigen::Index>(terms));
  Eigen::MatrixXd b(static_cast<Eigen::Index>(n), 2);
  double m[kMaxPolynTerms];
  for (size_t i = 0; i < n; ++i) {
    Monomials(order, (from[i].first - cu) / spread, (from[i].second - cv) / spread, m);
    for (size_t k = 0; k < terms; ++k) a(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(k)) = m[k];
    b(static_cast<Eigen::Index>(i), 0) = to[i].first;
    b(static_cast<Eigen::Index>(i), 1) = to[i].second;
  }
  Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(a);
  // Pivots below 1e-10 count as zero, so points lying nearly on a line or curve give a rank below
  // the number of terms and are rejected.
  qr.setThreshold(1e-10);
  if (qr.rank() < static_cast<Eigen::Index>(terms)) return false;
  const Eigen::MatrixXd c = qr.solve(b);
  // Coefficients past `terms` stay zero, and Evaluate never reads them for the same order.
  p = Polynomial2d{cu, cv, spread, {}, {}};
  for (size_t k = 0; k < terms; ++k) {
    p.x[k] = c(static_cast<Eigen::Index>(k), 0);
    p.y[k] = c(static_cast<Eigen::Index>(k), 1);
  }
  return true;
}

SurfaceGrid ReadSurface(zObject msg) {
  SurfaceGrid g;
  // Any input that is not a 16-bit surface gives an empty grid; RunDistortion tests z.empty() to
  // detect this.
  if (msg == nullptr || !TvSurfaceMsg_Is(msg) || TvSurfaceMsg_PointType(msg) != z16s_Type()) return g;
  g.columns = static_cast<int>(TvSurfaceMsg_Width(msg));
  g.rows = static_cast<int>(TvSurfaceMsg_Length(msg));
  const zPoint3d64f offset = TvSurfaceMsg_Offset(msg), scale = TvSurfaceMsg_Scale(msg);
  g.x0 = offset.x;
  g.y0 = offset.y;
  g.pitchX = scale.x;
  g.pitchY = scale.y;
  const size_t count = static_cast<size_t>(g.columns) * static_cast<size_t>(g.rows);
  const auto* heights = static_cast<const z16s*>(zArray2_Data(TvSurfaceMsg_PointsArray(msg, 0)));
  if (heights == nullptr) return SurfaceGrid{};
  g.z.resize(count);
  // Heights become mm through offset.z + raw × scale.z, and the null code becomes NaN.
  for (size_t i = 0; i < count; ++i) g.z[i] = heights[i] == z16S_NULL ? kNaN : offset.z + heights[i] * scale.z;
  if (TvSurfaceMsg_HasIntensity(msg)) {
    const auto* in = static_cast<const z8u*>(zArray2_Data(TvSurfaceMsg_IntensityArray(msg, 0)));
    if (in != nullptr) g.intensity.assign(in, in + count);
  }
  return g;
}

// The finest height step of 1, 2, 5 x 10^k um that holds every height.
double HeightScale(double largest) {
  double scale = 0.001;
  // Factors of 2, 2.5 and 2 repeat, giving 0.001, 0.002, 0.005, 0.01 and so on. With a largest
  // height of 100, 100/0.001 and 100/0.002 exceed 32000 but 100/0.005 = 20000 does not, so the
  // scale is 0.005.
  for (int step = 0; largest / scale > 32000.0 && step < 60; ++step) scale *= (step % 3 == 1) ? 2.5 : 2.0;
  return scale;
}

ObjectHandle SurfaceMessage(const SurfaceGrid& g) {
  double largest = 0;
  for (double z : g.z)
    if (std::isfinite(z)) largest = std::max(largest, std::abs(z));
  const double zScale = HeightScale(largest);
  zObject raw = nullptr;
  const bool withIntensity = !g.intensity.empty();
  Check(TvSurfaceMsg_Construct(&raw, z16s_Type(), static_cast<zSize>(g.columns), static_cast<zSize>(g.rows),
                               withIntensity, nullptr));
  ObjectHandle msg(raw);
  auto* heights = static_cast<z16s*>(zArray2_Data(TvSurfaceMsg_PointsArray(raw, 0)));
  for (size_t i = 0; i < g.z.size(); ++i)
    heights[i] = std::isfinite(g.z[i]) ? static_cast<z16s>(std::lround(g.z[i] / zScale)) : z16S_NULL;
  if (withIntensity) {
    auto* out = static_cast<z8u*>(zArray2_Data(TvSurfaceMsg_IntensityArray(raw, 0)));
    for (size_t i = 0; i < g.intensity.size(); ++i)
      out[i] = static_cast<z8u>(std::clamp(std::lround(g.intensity[i]), 0L, 255L));
  }
  Check(TvSurfaceMsg_SetOffset(raw, zPoint3d64f{g.x0, g.y0, 0.0}));
  Check(TvSurfaceMsg_SetScale(raw, zPoint3d64f{g.pitchX, g.pitchY, zScale}));
  Check(TvSurfaceMsg_SetPixelFormat(raw, 1));
  return msg;
}

// The seen points of the input, moved by the model when there is one.
ObjectHandle PointCloudMessage(const SurfaceGrid& g, const DistortionData* model, double zShift) {
  const size_t seen = static_cast<size_t>(std::count_if(g.z.begin(), g.z.end(), [](double z) { return std::isfinite(z); }));
  zObject raw = nullptr;
  const bool withIntensity = !g.intensity.empty();
  // The cloud is one row of exactly as many points as there are finite heights, so the loop below
  // fills it with no gaps.
  Check(TvPointCloudMsg_Construct(&raw, seen, 1, withIntensity, nullptr));
  ObjectHandle msg(raw);
  zPoint3d32f* points = TvPointCloudMsg_Points(raw);
  z8u* out = TvPointCloudMsg_Intensity(raw);
  size_t n = 0;
  for (int r = 0; r < g.rows; ++r) {
    for (int c = 0; c < g.columns; ++c) {
      const size_t i = static_cast<size_t>(r) * static_cast<size_t>(g.columns) + static_cast<size_t>(c);
      if (!std::isfinite(g.z[i])) continue;
      // The grid position comes from the pixel index, and the forward model then maps it to its
      // true position.
      double x = g.x0 + c * g.pitchX, y = g.y0 + r * g.pitchY;
      if (model != nullptr) std::tie(x, y) = Forward(*model, x, y);
      points[n] = zPoint3d32f{static_cast<float>(x), static_cast<float>(y), static_cast<float>(g.z[i] + zShift)};
      if (out != nullptr) out[n] = static_cast<z8u>(g.intensity[i]);
      ++n;
    }
  }
  return msg;
}

// Bilinear value of `values` at the fractional pixel (column fc, row fr); NaN unless all four are seen.
double Bilinear(const SurfaceGrid& g, const std::vector<double>& values, double fc, double fr) {
  // The negated comparisons also reject NaN positions.
  if (!(fc >= 0) || !(fr >= 0) || fc > g.columns - 1 || fr > g.rows - 1) return kNaN;
  // The cell is clamped to columns − 2 so the right edge still has a cell: fc = columns − 1 uses c
  // = columns − 2 with tc = 1. A grid one pixel wide uses c = 0, with c1 clamped back to 0.
  const int c = std::min(static_cast<int>(fc), g.columns - 2 < 0 ? 0 : g.columns - 2);
  const int r = std::min(static_cast<int>(fr), g.rows - 2 < 0 ? 0 : g.rows - 2);
  const double tc = fc - c, tr = fr - r;
  const int c1 = std::min(c + 1, g.columns - 1), r1 = std::min(r + 1, g.rows - 1);
  auto at = [&](int row, int col) {
    return values[static_cast<size_t>(row) * static_cast<size_t>(g.columns) + static_cast<size_t>(col)];
  };
  const double a = at(r, c), b = at(r, c1), d = at(r1, c), e = at(r1, c1);
  // A NaN in any of the four corners propagates, so the result is finite only when all four are
  // seen.
  return (a * (1 - tc) + b * tc) * (1 - tr) + (d * (1 - tc) + e * tc) * tr;
}

// The input resampled onto a regular grid of true positions; false when the region is too large.
bool Resample(const SurfaceGrid& in, const DistortionData& d, double zShift, SurfaceGrid& out) {
  // A scale of 0 or less means the output keeps the input's pitch.
  const double px = d.scaleX > 0 ? d.scaleX : in.pitchX, py = d.scaleY > 0 ? d.scaleY : in.pitchY;
  // The restored surface: the true positions of the input's border.
  double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minY = minX, maxY = -minX;
  auto take = [&](int r, int c) {
    const auto [x, y] = Forward(d, in.x0 + c * in.pitchX, in.y0 + r * in.pitchY);
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  };
  // Only the border pixels are mapped, so the bounding box assumes the model moves no interior
  // point beyond the mapped border.
  for (int c = 0; c < in.columns; ++c) {
    take(0, c);
    take(in.rows - 1, c);
  }
  for (int r = 0; r < in.rows; ++r) {
    take(r, 0);
    take(r, in.columns - 1);
  }
  if (!std::isfinite(minX) || !std::isfinite(minY) || !(px > 0) || !(py > 0)) return false;
  // A range of 0 or less means the output covers the mapped border's extent.
  const double width = d.rangeX > 0 ? d.rangeX : maxX - minX, length = d.rangeY > 0 ? d.rangeY : maxY - minY;
  // The +1 counts both ends; a width of 10 at pitch 0.5 gives 21 columns.
  const double columns = std::floor(width / px) + 1, rows = std::floor(length / py) + 1;
  if (!(columns * rows <= static_cast<double>(kMaxOutputPoints))) return false;
  out = SurfaceGrid{};
  out.columns = static_cast<int>(columns);
  out.rows = static_cast<int>(rows);
  out.pitchX = px;
  out.pitchY = py;
  // The output grid is centred on the box, so any part of width that does not fill a whole pitch
  // is split evenly on both sides.
  out.x0 = (minX + maxX) / 2 - (out.columns - 1) * px / 2;
  out.y0 = (minY + maxY) / 2 - (out.rows - 1) * py / 2;
  const size_t count = static_cast<size_t>(out.columns) * static_cast<size_t>(out.rows);
  out.z.assign(count, kNaN);
  if (!in.intensity.empty()) out.intensity.assign(count, 0);
  std::vector<double> intensity(in.intensity.begin(), in.intensity.end());
  for (int r = 0; r < out.rows; ++r) {
    for (int c = 0; c < out.columns; ++c) {
      // Each output point is pulled back through the inverse model and sampled in the input, so
      // every output pixel gets at most one value.
      const auto [u, v] = Inverse(d, out.x0 + c * px, out.y0 + r * py);
      const double fc = (u - in.x0) / in.pitchX, fr = (v - in.y0) / in.pitchY;
      const size_t i = static_cast<size_t>(r) * static_cast<size_t>(out.columns) + static_cast<size_t>(c);
      const double z = Bilinear(in, in.z, fc, fr);
      if (!std::isfinite(z)) continue;
      out.z[i] = z + zShift;
      // Intensities go through a double copy so that the same Bilinear can read them.
      if (!intensity.empty()) out.intensity[i] = Bilinear(in, intensity, fc, fr);
    }
  }
  return true;
}

} // namespace

std::pair<double, double> Forward(const DistortionData& d, double u, double v) {
  // A model order of −1 (no model) is evaluated as order 0, that is, just the constant term.
  return Evaluate(d.forward, std::max(0, d.modelOrder), u, v);
}

std::pair<double, double> Inverse(const DistortionData& d, double x, double y) {
  return Evaluate(d.inverse, std::max(0, d.modelOrder), x, y);
}

std::string FitDistortion(const std::vector<BoardCorner>& corners, double spacing, int order, DistortionData& d) {
  if (order < 0 || order > kMaxPolynOrder) return "polynomial order outside 0 to 5";
  // Needs at least one more corner than there are terms, for example 11 corners for order 3 (10
  // terms).
  if (corners.size() < Terms(order) + 1)
    return std::to_string(corners.size()) + " checkerboard corners found, too few for a polynomial of order " +
           std::to_string(order);
  const BoardCorner& origin = corners.front();
  // The first corner is snapped to the nearest multiple of `spacing`; with spacing 10 and u =
  // 23.4, x0 is 20. Board places then map onto that world grid.
  const double x0 = std::round(origin.u / spacing) * spacing, y0 = std::round(origin.v / spacing) * spacing;
  std::vector<std::pair<double, double>> measured, truth;
  // Both start at 0, so the board width counts from column 0 even when every i is positive.
  int iMin = 0, iMax = 0;
  double zSum = 0;
  int zCount = 0;
  for (const BoardCorner& k : corners) {
    measured.emplace_back(k.u, k.v);
    truth.emplace_back(x0 + k.i * spacing, y0 + k.j * spacing);
    iMin = std::min(iMin, k.i);
    iMax = std::max(iMax, k.i);
    if (std::isfinite(k.z)) {
      zSum += k.z;
      ++zCount;
    }
  }
  // The fit goes into a copy, so `d` is unchanged when either direction fails.
  DistortionData fitted = d;
  if (!FitPolynomial(measured, truth, order, fitted.forward) || !FitPolynomial(truth, measured, order, fitted.inverse))
    return "the checkerboard corners do not determine a polynomial of order " + std::to_string(order);
  fitted.modelOrder = order;
  double squares = 0;
  for (size_t k = 0; k < measured.size(); ++k) {
    const auto [x, y] = Forward(fitted, measured[k].first, measured[k].second);
    squares += (x - truth[k].first) * (x - truth[k].first) + (y - truth[k].second) * (y - truth[k].second);
  }
  // The deviation is the RMS distance between the forward-mapped measured corners and their true
  // positions.
  fitted.deviation = std::sqrt(squares / static_cast<double>(measured.size()));
  fitted.boardWidth = (iMax - iMin) * spacing;
  // The radius is the mean height of the corners that were seen, or 0 when none were.
  fitted.radius = zCount > 0 ? zSum / zCount : 0.0;
  d = fitted;
  return {};
}

std::vector<std::pair<std::string, ObjectHandle>> RunDistortion(ZykElement& e, zObject input) {
  std::vector<std::pair<std::string, ObjectHandle>> results;
  // Processing off gives no results and posts no message.
  if (e.global.startProcessing == 0) return results;
  const SurfaceGrid surface = ReadSurface(input);
  if (surface.z.empty()) {
    e.PostMessage(ZYK_MESSAGE_ERROR, "The input is not a height map.");
    return results;
  }
  DistortionData& d = e.global.stored.distortion;
  const auto& sw = e.global.outputSwitches; // PointCloud 1, Surface 2
  ZykElementItem* item = DistortionItem(e);
  if (d.workingMode == 1) {
    // The item's second value is the search border; its first value mirrors the working mode.
    const int border = item != nullptr ? item->sensitivity[1] : 0;
    const double spacing = e.global.simulator.checkerBoardSpacing;
    const std::string problem = FitDistortion(FindBoardCorners(surface, spacing, border), spacing, d.polynOrder, d);
    // On failure the run continues without a model, so a point cloud is still produced but no
    // resampled surface.
    if (!problem.empty()) {
      // A failed alignment leaves no model to resample with.
      d.performed = 0;
      d.modelOrder = -1;
      e.PostMessage(ZYK_MESSAGE_WARNING, "Alignment failed: " + problem + ".");
    } else {
      d.performed = 1;
      if (e.sensorConfig != nullptr) {
        // The R axis moves along Y: its scale makes the board's fields as long as they are wide.
        const double measured = std::abs(Inverse(d, 0, spacing).second - Inverse(d, 0, 0).second);
        if (measured > 0) e.sensorConfig->data.axes[5].scaling = spacing / measured;
      }
    }
  } else if (d.performed == 0 || d.modelOrder < 0) {
    e.PostMessage(ZYK_MESSAGE_ERROR, "Not calibrated: resampling needs an alignment or a loaded calibration.");
    return results;
  }
  const DistortionData* model = d.modelOrder >= 0 && d.performed != 0 ? &d : nullptr;
  // With the rotation centre used, every output height is raised by the fitted radius.
  const double zShift = model != nullptr && d.rotationCenterUsed != 0 ? d.radius : 0.0;
  if (sw[1] != 0) results.emplace_back("PointCloud", PointCloudMessage(surface, model, zShift));
  if (sw[2] != 0 && model != nullptr) {
    SurfaceGrid out;
    if (Resample(surface, d, zShift, out)) results.emplace_back("Surface", SurfaceMessage(out));
    else e.PostMessage(ZYK_MESSAGE_ERROR, "The resampled region is too large.");
  }
  return results;
}

} // namespace ZykTopo
