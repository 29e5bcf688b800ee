// The side rotation tree: the rows of the input sorted to their sensors through the frames, one
// Levenberg-Marquardt cylinder fit per sensor, and the placements and surfaces sent from the fits.
#include "SideRotation.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <iomanip>
#include <new>
#include <numbers>
#include <sstream>
#include <Eigen/Dense>
#include <TlVision/TlVision.h>
#include <ZykTopoGeomLib/ZykGeomCommon.h>
#include <ZykTopoGeomLib/ZykSensorConfig.h>
#include <ZykTopoGeomLib/ZykSideRotation.h>
#include <zApi/zArray.h>
#include <zApi/zType.h>
#include "Api.h"

namespace ZykTopo {
namespace {

// Marks a missing height. Grid::At returns it for null cells, and SurfaceOf turns it back into
// z16S_NULL.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Written in place of the value when a measurement is flagged invalid, so an invalid port never
// carries a fitted number.
constexpr double kDoubleNull = -1.7976931348623157e308;
// Indexed by the third sensitivity of the item after the tree's command. Index 3, for example,
// samples every eighth row and every eighth column.
constexpr int kSamplingSteps[] = {1, 2, 4, 8, 32};
// A sensor with fewer sampled points than this is rejected before any fit is tried.
constexpr size_t kMinPoints = 12;
// If the cap is reached without settling, Judge reports that the fit did not converge.
constexpr int kMaxIterations = 100;

// Any status other than zOK leaves through an exception, so the message builders below never go on
// with a half-built object.
void Check(zStatus status) {
  if (status != zOK) throw std::bad_alloc();
}

// The item after the tree's command (sampling step in its third sensitivity); null without one.
const ZykElementItem* SideRotationItem(const ZykElement& e) {
  // Without a map there is no item; SamplingStep then reads index 0, which gives step 1.
  if (e.map == nullptr) return nullptr;
  const auto& items = e.map->items;
  // The bound keeps i + 1 inside the list. The first matching command wins, and a command in the
  // last place yields null.
  for (size_t i = 0; i + 1 < items.size(); ++i)
    if (items[i]->command == kSideRotationCommand) return items[i + 1].get();
  return nullptr;
}

// An index outside 0 to 4 falls back to step 1; for example, a sensitivity of 7 samples every row.
int SamplingStep(const ZykElement& e) {
  const ZykElementItem* item = SideRotationItem(e);
  const int index = item != nullptr ? item->sensitivity[2] : 0;
  return index >= 0 && index < 5 ? kSamplingSteps[index] : 1;
}

// A view of the input height map. heights points into the message's array and is not copied, and
// cell (row, column) sits at row * columns + column.
struct Grid {
  int columns = 0, rows = 0;
  double x0 = 0, y0 = 0, z0 = 0, pitchX = 0, pitchY = 0, pitchZ = 0;
  const z16s* heights = nullptr;
  // Converts a stored step to mm. With z0 = 1, a raw height of 200 and pitchZ = 0.005, the result
  // is 2.0; a null cell gives NaN.
  double At(size_t i) const { return heights[i] == z16S_NULL ? kNaN : z0 + heights[i] * pitchZ; }
};

// Accepts only a surface message with 16-bit points. It fails on null data or on any non-finite
// pitch, since every coordinate below is derived from them.
bool ReadGrid(zObject msg, Grid& g) {
  if (msg == nullptr || !TvSurfaceMsg_Is(msg) || TvSurfaceMsg_PointType(msg) != z16s_Type()) return false;
  g.columns = static_cast<int>(TvSurfaceMsg_Width(msg));
  g.rows = static_cast<int>(TvSurfaceMsg_Length(msg));
  const zPoint3d64f offset = TvSurfaceMsg_Offset(msg), scale = TvSurfaceMsg_Scale(msg);
  g.x0 = offset.x;
  g.y0 = offset.y;
  g.z0 = offset.z;
  g.pitchX = scale.x;
  g.pitchY = scale.y;
  g.pitchZ = scale.z;
  g.heights = static_cast<const z16s*>(zArray2_Data(TvSurfaceMsg_PointsArray(msg, 0)));
  return g.heights != nullptr && std::isfinite(g.pitchX) && std::isfinite(g.pitchY) && std::isfinite(g.pitchZ);
}

// The sensor (0, 1) each row belongs to, -1 for a row left out.
std::vector<int> RowSensors(const ZykElement& e, int rows, int sensorsInUse) {
  // By default each row belongs to sensor 0 when any sensor is in use, and is left out otherwise;
  // the frames then override their rows.
  std::vector<int> owner(static_cast<size_t>(rows), sensorsInUse > 0 ? 0 : -1);
  // The first frame that covers a row wins, and later frames that overlap it skip that row.
  std::vector<bool> framed(static_cast<size_t>(rows), false);
  // The clamp keeps the loop inside the frames array whatever count is stored.
  const int frames = std::clamp(e.global.stored.frameCount, 0, ZYK_FRAME_COUNT);
  for (int f = 0; f < frames; ++f) {
    const FrameRecord& frame = e.sensorConfig->data.frames[static_cast<size_t>(f)];
    // Frames with a negative offset or no profiles claim no rows.
    if (frame.profileOffset < 0 || frame.profileCount <= 0) continue;
    // The owner is the lowest set bit of sensorGroup among the sensors in use. With two in use,
    // group 2 gives sensor 1, while group 4 or 0 gives -1 and drops its rows.
    int sensor = -1;
    for (int k = 0; k < sensorsInUse && sensor < 0; ++k)
      if ((frame.sensorGroup & (1 << k)) != 0) sensor = k;
    // The end is clamped to the row count and computed in long long so offset + count cannot
    // overflow. With offset 100, count 50 and 120 rows, rows 100 to 119 are claimed.
    const long long end = std::min<long long>(rows, static_cast<long long>(frame.profileOffset) + frame.profileCount);
    for (long long r = frame.profileOffset; r < end; ++r) {
      if (framed[static_cast<size_t>(r)]) continue;
      framed[static_cast<size_t>(r)] = true;
      owner[static_cast<size_t>(r)] = sensor;
    }
  }
  return owner;
}

// The radial distance and its gradient by (a, b, c, d) for the axis x = a + b y, z = c + d y.
double Distance(const std::array<double, 5>& p, const Point3& q, std::array<double, 4>* gradient) {
  const double a = p[0], b = p[1], c = p[2], d = p[3];
  const double dx = q.x - a - b * q.y, dz = q.z - c - d * q.y;
  const double s = 1 + b * b + d * d, w = b * dx + d * dz;
  // Rounding can make the difference slightly negative, and the clamp keeps sqrt from returning
  // NaN.
  const double squared = std::max(0.0, dx * dx + dz * dz - w * w / s);
  const double dist = std::sqrt(squared);
  if (gradient != nullptr) {
    // Chain rule for the square root: d(dist) = d(squared) / (2 dist). A point on the axis gets a
    // zero gradient instead of a division by zero.
    const double half = dist > 1e-12 ? 0.5 / dist : 0.0;
    (*gradient)[0] = (-2 * dx + 2 * w * b / s) * half;
    (*gradient)[1] = (-2 * dx * q.y - 2 * w * (dx - b * q.y) / s + 2 * w * w * b / (s * s)) * half;
    (*gradient)[2] = (-2 * dz + 2 * w * d / s) * half;
    (*gradient)[3] = (-2 * dz * q.y - 2 * w * (dz - d * q.y) / s + 2 * w * w * d / (s * s)) * half;
  }
  return dist;
}

// Sum of squared radial residuals, distance to the axis minus p[4].
double Cost(const std::vector<Point3>& points, const std::array<double, 5>& p) {
  double sum = 0;
  for (const Point3& q : points) {
    const double r = Distance(p, q, nullptr) - p[4];
    sum += r * r;
  }
  return sum;
}

// The circle through the points seen along Y (algebraic fit): the start of the iterations.
bool CircleGuess(const std::vector<Point3>& points, std::array<double, 5>& p) {
  Eigen::Matrix3d m = Eigen::Matrix3d::Zero();
  Eigen::Vector3d v = Eigen::Vector3d::Zero();
  double mx = 0, mz = 0;
  for (const Point3& q : points) {
    mx += q.x;
    mz += q.z;
  }
  mx /= static_cast<double>(points.size());
  mz /= static_cast<double>(points.size());
  for (const Point3& q : points) {
    const double x = q.x - mx, z = q.z - mz;
    const Eigen::Vector3d row(x, z, 1.0);
    m += row * row.transpose();
    v += row * (x * x + z * z);
  }
  const Eigen::Vector3d s = m.colPivHouseholderQr().solve(v);
  if (!s.allFinite()) return false;
  const double cx = s[0] / 2, cz = s[1] / 2, r2 = s[2] + cx * cx + cz * cz;
  // The negated test also rejects a NaN r².
  if (!(r2 > 0)) return false;
  p = {mx + cx, 0.0, mz + cz, 0.0, std::sqrt(r2)};
  return true;
}

// A number for a message: three significant digits.
std::string Figure(double v) {
  std::ostringstream out;
  out << std::setprecision(3) << v;
  return out.str();
}

// Why the fit is not the sensor's view of a cylinder along its Y; empty when it is.
std::string Judge(const CylinderFit& fit, bool settled, double noise) {
  if (!settled) return "the fit did not converge";
  if (!std::isfinite(fit.a) || !std::isfinite(fit.b) || !std::isfinite(fit.c) || !std::isfinite(fit.d) ||
      !std::isfinite(fit.radius) || !std::isfinite(fit.rms) || !(fit.radius > 0))
    return "the fit did not settle on a cylinder";
  const double tilt = std::atan(std::hypot(fit.b, fit.d)) * 180.0 / std::numbers::pi;
  if (tilt > kMaxAxisTiltDegrees)
    return "the axis found lies " + Figure(tilt) + " degrees from the sensors' Y (at most " +
           Figure(kMaxAxisTiltDegrees) + " are taken)";
  const double limit = std::max(kMaxResidualShare * fit.radius, 2 * noise);
  if (!(fit.rms <= limit))
    return "the residuals (rms " + Figure(fit.rms) + " mm) are too large for a cylinder of radius " +
           Figure(fit.radius) + " mm (at most " + Figure(limit) + " mm)";
  return {};
}

} // namespace

// A finite radius above zero is held fixed, leaving four unknowns; otherwise the radius is fitted
// too. Every early return fills problem, and ok is set only when Judge finds nothing.
CylinderFit FitCylinder(const std::vector<Point3>& points, double radius, double noise) {
  CylinderFit fit;
  fit.count = points.size();
  if (points.size() < kMinPoints) {
    fit.problem = std::to_string(points.size()) + " points seen, too few for a cylinder";
    return fit;
  }
  double yMin = points.front().y, yMax = yMin;
  for (const Point3& q : points) {
    yMin = std::min(yMin, q.y);
    yMax = std::max(yMax, q.y);
  }
  // All points share one y, including the case of a single profile, so the axis direction is
  // undetermined.
  if (!(yMax > yMin)) {
    fit.problem = "the points lie in one profile, which does not fix the axis's direction";
    return fit;
  }
  const bool fixedRadius = radius > 0 && std::isfinite(radius);
  std::array<double, 5> p{};
  if (!CircleGuess(points, p)) {
    fit.problem = "the points do not bend round an axis";
    return fit;
  }
  // A fixed radius overrides the radius of the circle guess.
  if (fixedRadius) p[4] = radius;
  const int unknowns = fixedRadius ? 4 : 5;
  double cost = Cost(points, p), lambda = 1e-3;
  // Settled: the cost stopped falling, or no step however short lowers it (a minimum to rounding).
  bool settled = false;
  for (int iteration = 0; iteration < kMaxIterations && !settled; ++iteration) {
    // Normal equations of Gauss-Newton. Each point's Jacobian row is the distance gradient and −1
    // for the radius.
    Eigen::Matrix<double, 5, 5> jtj = Eigen::Matrix<double, 5, 5>::Zero();
    Eigen::Matrix<double, 5, 1> jtr = Eigen::Matrix<double, 5, 1>::Zero();
    for (const Point3& q : points) {
      std::array<double, 4> g{};
      const double r = Distance(p, q, &g) - p[4];
      const Eigen::Matrix<double, 5, 1> j(g[0], g[1], g[2], g[3], -1.0);
      jtj += j * j.transpose();
      jtr += j * r;
    }
    const auto n = static_cast<Eigen::Index>(unknowns);
    // Taking the top-left block drops the radius row and column when it is fixed, so the radius
    // never moves.
    Eigen::MatrixXd h = jtj.topLeftCorner(n, n);
    // Marquardt damping scales the diagonal by 1 + lambda: small lambda acts like Gauss-Newton,
    // large lambda gives short gradient-like steps.
    for (Eigen::Index i = 0; i < n; ++i) h(i, i) *= 1 + lambda;
    const Eigen::VectorXd step = h.ldlt().solve(-jtr.head(n));
    // A non-finite step leaves settled false, so Judge reports non-convergence.
    if (!step.allFinite()) break;
    std::array<double, 5> trial = p;
    for (Eigen::Index i = 0; i < n; ++i) trial[static_cast<size_t>(i)] += step[i];
    const double trialCost = Cost(points, trial);
    if (trialCost < cost) {
      // Settles when the relative drop is at most 1e-10 or the step is tiny. A successful step
      // relaxes the damping, floored at 1e-12.
      settled = cost - trialCost <= 1e-10 * cost || step.norm() < 1e-10;
      p = trial;
      cost = trialCost;
      lambda = std::max(lambda / 10, 1e-12);
    } else {
      lambda *= 10;
      // Each rejected step damps ten times harder. From 1e-3, roughly sixteen rejections in a row
      // pass 1e12, and that is taken as a minimum.
      settled = lambda > 1e12;
    }
  }
  fit.a = p[0];
  fit.b = p[1];
  fit.c = p[2];
  fit.d = p[3];
  fit.radius = p[4];
  fit.rms = std::sqrt(cost / static_cast<double>(points.size()));
  fit.problem = Judge(fit, settled, noise);
  fit.ok = fit.problem.empty();
  return fit;
}

// Median of the absolute second differences along each row, scaled to a noise deviation. Rows
// under three values add nothing, and any NaN neighbour drops that bend. With no bends the noise
// is 0. Example row 1, 2, 3.1 gives bend 0.1.
double RowNoise(const std::vector<std::vector<double>>& rows) {
  std::vector<double> bends;
  for (const std::vector<double>& row : rows)
    for (size_t i = 1; i + 1 < row.size(); ++i) {
      const double bend = row[i - 1] - 2 * row[i] + row[i + 1];
      if (std::isfinite(bend)) bends.push_back(std::abs(bend));
    }
  if (bends.empty()) return 0.0;
  auto middle = bends.begin() + static_cast<std::ptrdiff_t>(bends.size() / 2);
  std::nth_element(bends.begin(), middle, bends.end());
  // Normal noise of deviation s gives second differences of deviation s * sqrt(6), whose median
  // absolute value is 0.6745 of that.
  return *middle / (0.6745 * std::sqrt(6.0));
}

// The radius in the array is ignored by Distance, so this is the bare distance to the axis.
double AxisDistance(const CylinderFit& fit, const Point3& p) {
  return Distance({fit.a, fit.b, fit.c, fit.d, fit.radius}, p, nullptr);
}

// ey is the unit axis direction. ex is X with its ey component removed, and ez = ex × ey completes
// a right-handed set, so ez has no X part. The origin is the axis point at y = 0. Columns ex, ey,
// ez and origin fill the upper three rows of m.
ZykTransform3d CylinderFrame(const CylinderFit& fit) {
  const Eigen::Vector3d ey = Eigen::Vector3d(fit.b, 1.0, fit.d).normalized();
  const Eigen::Vector3d ex = (Eigen::Vector3d::UnitX() - ey.x() * ey).normalized();
  const Eigen::Vector3d ez = ex.cross(ey);
  ZykTransform3d t{};
  const Eigen::Vector3d origin(fit.a, 0.0, fit.c);
  for (int row = 0; row < 3; ++row) {
    t.m[row * 4 + 0] = ex[row];
    t.m[row * 4 + 1] = ey[row];
    t.m[row * 4 + 2] = ez[row];
    t.m[row * 4 + 3] = origin[row];
  }
  return t;
}

// Modes 0, 3 and 4 get their angles directly; every other mode goes to
// ZykGeomCommon_SetCoordinateUseMode.
BodyCoordRecord CylinderPlacement(const ZykTransform3d& frame, int mode) {
  // The lock-free form exists for the proper Euler conventions only: (first axis, middle axis) Z, Y or
  // Z, X, and which record angle each turn takes.
  struct Proper {
    int mode;
    double first; // degrees: the first turn that lays the middle axis onto X
    int angle[3]; // record angle of the first, middle and last turn: 0 A, 1 B, 2 C
  };
  constexpr Proper kProper[] = {{0, -90.0, {1, 0, 2}}, {3, -90.0, {0, 1, 2}}, {4, 0.0, {0, 1, 2}}};
  const Proper* proper = nullptr;
  for (const Proper& p : kProper)
    if (p.mode == mode) proper = &p;
  if (proper == nullptr) return ZykGeomCommon_SetCoordinateUseMode(frame, mode);
  // The frame is Rx(rise) Rz(heading): its Z is square to X.
  const auto m = [&](int row, int column) { return frame.m[row * 4 + column]; };
  // For R = Rx(rise)·Rz(h): m12 = −sin(rise), m22 = cos(rise), and cos(rise)·m10 + sin(rise)·m20 =
  // sin(h), m00 = cos(h).
  const double rise = std::atan2(-m(1, 2), m(2, 2));
  const double heading = std::atan2(std::cos(rise) * m(1, 0) + std::sin(rise) * m(2, 0), m(0, 0));
  // Rx(t) is Rz(-90) Ry(t) Rz(90) and Rz(0) Rx(t) Rz(0): the last turn takes the heading and the rest
  // of the first.
  const auto degrees = [](double rad) {
    // Wraps to (−180, 180] and turns −0 into 0: 190 becomes −170, and −180 becomes 180.
    double d = rad * 180.0 / std::numbers::pi;
    if (d <= -180.0) d += 360.0;
    if (d > 180.0) d -= 360.0;
    return d == 0.0 ? 0.0 : d;
  };
  // The last turn takes the heading less the fixed first turn. For mode 0 with heading 10°, the
  // turns are −90, rise and 100, which map to B = −90, A = rise and C = 100.
  const double turns[3] = {proper->first, degrees(rise), degrees(heading - proper->first * std::numbers::pi / 180.0)};
  // Position from the translation column; angles start at zero and are filled from the turns.
  BodyCoordRecord out{m(0, 3), m(1, 3), m(2, 3), 0, 0, 0, mode, 0};
  double* fields[3] = {&out.A, &out.B, &out.C};
  for (int step = 0; step < 3; ++step) *fields[proper->angle[step]] = turns[step];
  return out;
}

const std::vector<Port>& SideRotationMeasurementPorts() {
  // The order is sensor, then X, Y, Z, A, B, C. RunSideRotation relies on it through index k * 6 +
  // v.
  static const std::vector<Port> ports = {
      {"Sensor1X", "Sensor 1 X", 1}, {"Sensor1Y", "Sensor 1 Y", 1}, {"Sensor1Z", "Sensor 1 Z", 1},
      {"Sensor1A", "Sensor 1 A", 1}, {"Sensor1B", "Sensor 1 B", 1}, {"Sensor1C", "Sensor 1 C", 1},
      {"Sensor2X", "Sensor 2 X", 1}, {"Sensor2Y", "Sensor 2 Y", 1}, {"Sensor2Z", "Sensor 2 Z", 1},
      {"Sensor2A", "Sensor 2 A", 1}, {"Sensor2B", "Sensor 2 B", 1}, {"Sensor2C", "Sensor 2 C", 1},
  };
  return ports;
}

namespace {

ObjectHandle Measurement(double value, bool valid) {
  zObject raw = nullptr;
  Check(TvMeasurementMsg_Construct(&raw, valid ? value : kDoubleNull, valid, nullptr));
  return ObjectHandle(raw);
}

// A height map on the input's grid: `values` in mm, NaN for null, stored at `zScale` mm.
ObjectHandle SurfaceOf(const Grid& g, const std::vector<double>& values, double zScale) {
  zObject raw = nullptr;
  Check(TvSurfaceMsg_Construct(&raw, z16s_Type(), static_cast<zSize>(g.columns), static_cast<zSize>(g.rows), false,
                               nullptr));
  ObjectHandle msg(raw);
  auto* heights = static_cast<z16s*>(zArray2_Data(TvSurfaceMsg_PointsArray(raw, 0)));
  for (size_t i = 0; i < values.size(); ++i) {
    const double steps = values[i] / zScale;
    // A height the 16-bit map cannot hold is left null rather than clipped to a wrong one.
    heights[i] = std::isfinite(steps) && std::abs(steps) <= 32767.0 ? static_cast<z16s>(std::lround(steps)) : z16S_NULL;
  }
  // Z offset is zero, so a stored step times zScale is the height itself.
  Check(TvSurfaceMsg_SetOffset(raw, zPoint3d64f{g.x0, g.y0, 0.0}));
  Check(TvSurfaceMsg_SetScale(raw, zPoint3d64f{g.pitchX, g.pitchY, zScale}));
  Check(TvSurfaceMsg_SetPixelFormat(raw, 1));
  return msg;
}

} // namespace

std::vector<std::pair<std::string, ObjectHandle>> RunSideRotation(ZykElement& e, zObject input) {
  std::vector<std::pair<std::string, ObjectHandle>> results;
  // Nothing is produced, not even measurements, until processing is started.
  if (e.global.startProcessing == 0) return results;
  Grid g;
  if (!ReadGrid(input, g)) {
    e.PostMessage(ZYK_MESSAGE_ERROR, "The input is not a height map.");
    return results;
  }
  const int inUse = std::clamp(e.global.stored.sensorCount, 0, kSideRotationSensors);
  const std::vector<int> owner = RowSensors(e, g.rows, inUse);
  const int step = SamplingStep(e);
  const size_t columns = static_cast<size_t>(g.columns);
  std::array<std::vector<Point3>, kSideRotationSensors> points;
  // Rows the fit samples, whole, for the noise each sensor's surface shows: about a million heights
  // are plenty for its median.
  std::array<std::vector<std::vector<double>>, kSideRotationSensors> rows;
  // Example: 2000 rows at step 1 and 2000 columns give 2001 * 2000 / 1000000 = 4, so every fourth
  // sampled row is kept whole.
  const size_t sampledRows = static_cast<size_t>(g.rows / step + 1);
  const size_t noiseStride = std::max<size_t>(1, sampledRows * columns / 1000000);
  for (int r = 0; r < g.rows; r += step) {
    const int k = owner[static_cast<size_t>(r)];
    if (k < 0) continue;
    const double y = g.y0 + r * g.pitchY;
    // r / step counts sampled rows, so the stride applies among rows the fit actually uses.
    if (static_cast<size_t>(r / step) % noiseStride == 0) {
      std::vector<double>& row = rows[static_cast<size_t>(k)].emplace_back(columns);
      for (size_t c = 0; c < columns; ++c) row[c] = g.At(static_cast<size_t>(r) * columns + c);
    }
    for (size_t c = 0; c < columns; c += static_cast<size_t>(step)) {
      const double z = g.At(static_cast<size_t>(r) * columns + c);
      if (std::isfinite(z)) points[static_cast<size_t>(k)].push_back({g.x0 + static_cast<double>(c) * g.pitchX, y, z});
    }
  }
  // Half of slot 2's X is passed as the radius. A missing slot gives 0, which leaves the radius
  // free in the fit.
  const ZykVector3d target = e.global.stored.body.slots.count(2) != 0 ? e.global.stored.body.slots.at(2) : ZykVector3d{};
  const double radius = target.X / 2;
  const int mode = e.global.outputTransMode;
  std::array<CylinderFit, kSideRotationSensors> fits;
  std::string problems;
  const auto& ports = SideRotationMeasurementPorts();
  std::vector<std::pair<std::string, ObjectHandle>> measurements;
  // Sensors beyond inUse are not fitted, but each still emits six measurements flagged by its
  // fit's ok.
  for (int k = 0; k < kSideRotationSensors; ++k) {
    CylinderFit& fit = fits[static_cast<size_t>(k)];
    if (k < inUse) {
      fit = FitCylinder(points[static_cast<size_t>(k)], radius, RowNoise(rows[static_cast<size_t>(k)]));
      if (!fit.ok) problems += (problems.empty() ? "" : "; ") + std::string("sensor ") + std::to_string(k + 1) + ": " + fit.problem;
    }
    BodyCoordRecord placement{};
    if (fit.ok) placement = CylinderPlacement(CylinderFrame(fit), mode);
    const double values[6] = {placement.X, placement.Y, placement.Z, placement.A, placement.B, placement.C};
    bool finite = true;
    for (double v : values) finite = finite && std::isfinite(v);
    // A fit can pass Judge yet yield a non-finite placement; it is then demoted, and its
    // measurements go out invalid.
    if (fit.ok && !finite) {
      fit.ok = false;
      fit.problem = "the placement found is not finite";
      problems += (problems.empty() ? "" : "; ") + std::string("sensor ") + std::to_string(k + 1) + ": " + fit.problem;
    }
    for (size_t v = 0; v < 6; ++v)
      measurements.emplace_back(ports[static_cast<size_t>(k) * 6 + v].id, Measurement(values[v], fit.ok));
  }
  if (!problems.empty()) e.PostMessage(ZYK_MESSAGE_WARNING, "Side rotation alignment failed: " + problems + ".");

  const auto& sw = e.global.outputSwitches; // Surface 2, DifferenceSurface 5
  // The per-cell pass runs only when the Surface or DifferenceSurface output is switched on.
  if (sw[2] != 0 || sw[5] != 0) {
    const size_t count = columns * static_cast<size_t>(g.rows);
    // Cells of unowned rows, failed fits or null inputs stay NaN and come out null.
    std::vector<double> axisHeights(count, kNaN), residuals(count, kNaN);
    for (int r = 0; r < g.rows; ++r) {
      const int k = owner[static_cast<size_t>(r)];
      if (k < 0 || !fits[static_cast<size_t>(k)].ok) continue;
      const CylinderFit& fit = fits[static_cast<size_t>(k)];
      const double y = g.y0 + r * g.pitchY;
      for (size_t c = 0; c < columns; ++c) {
        const size_t i = static_cast<size_t>(r) * columns + c;
        const double z = g.At(i);
        if (!std::isfinite(z)) continue;
        // Height above the axis line's z at that row's y.
        axisHeights[i] = z - (fit.c + fit.d * y);
        // Positive when the point lies outside the fitted radius, negative inside.
        residuals[i] = AxisDistance(fit, {g.x0 + static_cast<double>(c) * g.pitchX, y, z}) - fit.radius;
      }
    }
    // Uses the input's Z pitch when it is positive, and 0.001 mm otherwise.
    if (sw[2] != 0) results.emplace_back("Surface", SurfaceOf(g, axisHeights, g.pitchZ > 0 ? g.pitchZ : 0.001));
    // At 0.0001 mm steps, residuals beyond about ±3.28 mm are stored as null.
    if (sw[5] != 0) results.emplace_back("DifferenceSurface", SurfaceOf(g, residuals, 0.0001));
  }
  // Measurements come after any surfaces in the result list.
  for (auto& m : measurements) results.push_back(std::move(m));
  return results;
}

} // namespace ZykTopo

using namespace ZykTopo;

extern "C" {

int ZykGlobalParams_OutputTransMode(ZykGlobalParams* gp) {
  // A null gp yields 0.
  return GuardValue<int>("ZykGlobalParams_OutputTransMode", 0, {},
                         [&] { return gp != nullptr ? gp->outputTransMode : 0; });
}

zStatus ZykGlobalParams_SetOutputTransMode(ZykGlobalParams* gp, int mode, int editable) {
  // gp is checked first, then editable. A non-editable call returns zOK without testing or storing
  // the mode, so an out-of-range mode passes there.
  return GuardStatus("ZykGlobalParams_SetOutputTransMode", {}, Args(mode, editable), [&]() -> zStatus {
    if (gp == nullptr) return zFAIL;
    if (editable == 0) return zOK;
    if (mode < 0 || mode > 5) return zERROR_PARAMETER;
    gp->outputTransMode = mode;
    return zOK;
  });
}

zStatus ZykGlobalParams_SetSensorCountEdit(ZykGlobalParams* gp, int count, int maxCount, int editable) {
  // The range is checked even when editing is off. With sensorMaxCount 2, maxCount 2 and count 3
  // give zERROR_RANGE, while count 2 stores only if editable.
  return GuardStatus("ZykGlobalParams_SetSensorCountEdit", {}, Args(count, maxCount, editable), [&]() -> zStatus {
    if (gp == nullptr) return zFAIL;
    if (maxCount < 0 || maxCount > gp->sensorMaxCount || count < 0 || count > maxCount) return zERROR_RANGE;
    if (editable != 0) gp->stored.sensorCount = count;
    return zOK;
  });
}

} // extern "C"
