// Tree 7017's run: the scan layout from the frames and sensors, the scan of the input mesh and the
// messages of the selected outputs.
//
// Layout: frame f (below the frame count, with profiles and a sensor group naming a sensor in use) fills
// the rows profileOffset .. profileOffset + profileCount - 1; its profile k of n lies at the axis
// positions start + k (end - start) / n (a full turn repeats no profile). The R axis turns the sensor
// about the axis; X, Y and Z move the axis' origin; Rx and Ry tilt it (about X, then Y) away from Z.
// Points along the axis: the spans [X start, X start + X field of view] of the sensors the frames use,
// at the finest X resolution among them (0.1 mm when none has one); without any span, the mesh's
// extent along Z. A height map's X is the position along the axis, its Y the profile's angle (degrees,
// in steps of the first frame's R step from where that frame's start puts row 0) and its heights the
// distance from the axis.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <TlVision/TlVision.h>
#include <ZykTopoGeomLib/ZykSensorConfig.h>
#include <ZykTopoGeomLib/ZykSimulator.h>
#include <zApi/zArray.h>
#include <zApi/zType.h>
#include "Api.h"
#include "RadialScan.h"
#include "UnitCircle.h"

namespace ZykTopo::Radial {
namespace {

constexpr int kMaxColumns = ZYK_SCAN_MAX_SIZE;
constexpr int kMaxRows = 65536;
static_assert(kMaxColumns == 8192 && kMaxRows == 65536, "the refusal texts name these limits");
constexpr double kMaxPoints = 16777216.0;
constexpr double kDefaultPitch = 0.1;
constexpr double kNone = -std::numeric_limits<double>::infinity();

using Scan::Vec3;

struct FrameScan {
  const FrameRecord* frame;
  int sensors; // bit mask of sensors in use
};

struct Layout {
  std::vector<FrameScan> frames;
  int rows = 0, columns = 0;
  double first = 0, pitch = kDefaultPitch, rowStep = 1;
  double firstAngle = 0; // the angle of row 0 by the first frame's start and step, degrees
};

void Check(zStatus status) {
  if (status != zOK) throw std::bad_alloc();
}

// The sensors' span along the axis, [lo, hi]; false when none of `sensors` has one.
bool SensorSpan(const SensorConfigData& sc, int sensors, double& lo, double& hi) {
  bool any = false;
  for (int b = 0; b < ZYK_SENSOR_COUNT; ++b) {
    const SensorRecord& s = sc.sensors[static_cast<size_t>(b)];
    if ((sensors & (1 << b)) == 0 || !(s.xRange > 0) || !std::isfinite(s.startX + s.xRange)) continue;
    lo = any ? std::min(lo, s.startX) : s.startX;
    hi = any ? std::max(hi, s.startX + s.xRange) : s.startX + s.xRange;
    any = true;
  }
  return any;
}

// "frame <f + 1>" and `rest`, appended piece by piece (GCC 12 misreads a chain of + on armhf).
std::string FrameText(int f, const char* rest) {
  std::string text = "frame ";
  text += std::to_string(f + 1);
  text += rest;
  return text;
}

// Empty when the scan can run, else why not.
std::string Plan(const ZykElement& e, const Scan::TriangleMesh& mesh, Layout& out) {
  const SensorConfigData& sc = e.sensorConfig->data;
  const int sensorMask = (1 << std::clamp(e.global.stored.sensorCount, 0, ZYK_SENSOR_COUNT)) - 1;
  const int frameCount = std::clamp(e.global.stored.frameCount, 0, ZYK_FRAME_COUNT);
  int used = 0;
  for (int f = 0; f < frameCount; ++f) {
    const FrameRecord& fr = sc.frames[static_cast<size_t>(f)];
    const int sensors = fr.sensorGroup & sensorMask;
    if (fr.profileCount <= 0 || sensors == 0) continue;
    if (fr.profileOffset < 0 || fr.profileCount > kMaxRows || fr.profileOffset > kMaxRows - fr.profileCount)
      return FrameText(f, " lies outside the 65536 profiles a scan holds");
    for (int a = 0; a < 6; ++a)
      if (!std::isfinite(fr.start[static_cast<size_t>(a)]) || !std::isfinite(fr.end[static_cast<size_t>(a)]))
        return FrameText(f, " has a position that is not a number");
    if (out.frames.empty()) out.rowStep = (fr.end[5] - fr.start[5]) / fr.profileCount;
    out.frames.push_back({&fr, sensors});
    out.rows = std::max(out.rows, fr.profileOffset + fr.profileCount);
    used |= sensors;
  }
  if (out.frames.empty()) return "no frame has profiles and a sensor in use";
  if (out.rowStep == 0) out.rowStep = 1;
  const FrameRecord& lead = *out.frames.front().frame;
  out.firstAngle = lead.start[5] - lead.profileOffset * out.rowStep;
  double lo = 0, hi = 0;
  if (!SensorSpan(sc, used, lo, hi)) {
    if (mesh.vertices.empty()) return "the mesh is empty";
    lo = std::numeric_limits<double>::max();
    hi = -lo;
    for (const Vec3& v : mesh.vertices) {
      lo = std::min(lo, v.z);
      hi = std::max(hi, v.z);
    }
  }
  out.pitch = 0;
  for (int b = 0; b < ZYK_SENSOR_COUNT; ++b) {
    const double res = sc.sensors[static_cast<size_t>(b)].xResolution;
    if ((used & (1 << b)) != 0 && res > 0 && std::isfinite(res)) out.pitch = out.pitch > 0 ? std::min(out.pitch, res) : res;
  }
  if (out.pitch <= 0) out.pitch = kDefaultPitch;
  const double columns = std::floor((hi - lo) / out.pitch + 1e-9) + 1;
  if (!(columns <= kMaxColumns)) return "more than 8192 points per profile";
  out.columns = static_cast<int>(columns);
  out.first = lo;
  if (static_cast<double>(out.columns) * out.rows > kMaxPoints) return "more than 16777216 points";
  return {};
}

struct Pose {
  Vec3 origin, axis, radial;
};

// Profile k of n in a frame: the axis origin, its direction and the sensor's side.
Pose ProfilePose(const FrameRecord& f, int k, int n) {
  const double t = static_cast<double>(k) / n;
  double at[6];
  for (size_t a = 0; a < 6; ++a) at[a] = f.start[a] + t * (f.end[a] - f.start[a]);
  const Scan::CosSin rx = Scan::DegreePoint(at[3]), ry = Scan::DegreePoint(at[4]), rz = Scan::DegreePoint(at[5]);
  // Tilt: about Y by ry, then about X by rx.
  auto tilt = [&](const Vec3& v) {
    const Vec3 y{v.x * ry.cos + v.z * ry.sin, v.y, -v.x * ry.sin + v.z * ry.cos};
    return Vec3{y.x, y.y * rx.cos - y.z * rx.sin, y.y * rx.sin + y.z * rx.cos};
  };
  return {{at[0], at[1], at[2]}, tilt({0, 0, 1}), tilt({rz.cos, rz.sin, 0})};
}

// The input mesh; empty with `problem` set when the message is not one the scan can read.
Scan::TriangleMesh ReadMesh(zObject msg, std::string& problem) {
  Scan::TriangleMesh mesh;
  if (msg == nullptr || !TvMeshMsg_Is(msg)) {
    problem = "the input is not a mesh";
    return mesh;
  }
  const zSize vertexCount = TvMeshMsg_VertexCount(msg), triangles = TvMeshMsg_TriangleCount(msg);
  const zPoint3d32f* v = TvMeshMsg_Vertices(msg);
  const z32u* idx = TvMeshMsg_Indices(msg);
  if ((vertexCount > 0 && v == nullptr) || (triangles > 0 && idx == nullptr)) {
    problem = "the mesh message holds no data";
    return mesh;
  }
  mesh.vertices.reserve(vertexCount);
  for (zSize i = 0; i < vertexCount; ++i) mesh.vertices.push_back({v[i].x, v[i].y, v[i].z});
  mesh.indices.reserve(3 * static_cast<size_t>(triangles));
  for (zSize t = 0; t < triangles; ++t) {
    const z32u* tri = idx + 3 * t;
    if (tri[0] >= vertexCount || tri[1] >= vertexCount || tri[2] >= vertexCount) {
      problem = "a triangle refers to a vertex the mesh does not have";
      return {};
    }
    bool finite = true;
    for (int c = 0; c < 3; ++c) {
      const zPoint3d32f& p = v[tri[c]];
      finite = finite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    }
    if (finite) mesh.indices.insert(mesh.indices.end(), {tri[0], tri[1], tri[2]});
  }
  return mesh;
}

// Height scale of the 16-bit map: the finest of 1, 2, 5 x 10^k um that holds every height.
double HeightScale(double largest) {
  double scale = 0.001;
  for (int step = 0; largest / scale > 32000.0 && step < 60; ++step) scale *= (step % 3 == 1) ? 2.5 : 2.0;
  return scale;
}

struct ScanResult {
  Layout layout;
  std::vector<double> radius;  // rows x columns
  std::vector<Pose> poses;     // per row (a row no frame fills keeps no pose)
  std::vector<char> posed;
  Vec3 Point(size_t row, int column) const {
    const Pose& p = poses[row];
    const double s = layout.first + column * layout.pitch;
    const double r = radius[row * static_cast<size_t>(layout.columns) + static_cast<size_t>(column)];
    return {p.origin.x + p.axis.x * s + p.radial.x * r, p.origin.y + p.axis.y * s + p.radial.y * r,
            p.origin.z + p.axis.z * s + p.radial.z * r};
  }
};

ObjectHandle HeightMap(const ScanResult& s) {
  const Layout& l = s.layout;
  double largest = 0;
  for (double r : s.radius)
    if (r != kNone) largest = std::max(largest, r);
  const double zScale = HeightScale(largest);
  zObject raw = nullptr;
  Check(TvSurfaceMsg_Construct(&raw, z16s_Type(), static_cast<zSize>(l.columns), static_cast<zSize>(l.rows), false, nullptr));
  ObjectHandle msg(raw);
  auto* heights = static_cast<z16s*>(zArray2_Data(TvSurfaceMsg_PointsArray(raw, 0)));
  for (size_t i = 0; i < s.radius.size(); ++i)
    heights[i] = s.radius[i] == kNone ? z16S_NULL : static_cast<z16s>(static_cast<int>(s.radius[i] / zScale + 0.5));
  Check(TvSurfaceMsg_SetOffset(raw, zPoint3d64f{l.first, l.firstAngle, 0.0}));
  Check(TvSurfaceMsg_SetScale(raw, zPoint3d64f{l.pitch, l.rowStep, zScale}));
  Check(TvSurfaceMsg_SetPixelFormat(raw, 1));
  return msg;
}

ObjectHandle PointCloud(const ScanResult& s) {
  const size_t hits = static_cast<size_t>(std::count_if(s.radius.begin(), s.radius.end(), [](double r) { return r != kNone; }));
  zObject raw = nullptr;
  Check(TvPointCloudMsg_Construct(&raw, hits, 1, false, nullptr));
  ObjectHandle msg(raw);
  zPoint3d32f* points = TvPointCloudMsg_Points(raw);
  size_t n = 0;
  for (size_t r = 0; r < static_cast<size_t>(s.layout.rows); ++r)
    for (int c = 0; c < s.layout.columns; ++c) {
      if (s.radius[r * static_cast<size_t>(s.layout.columns) + static_cast<size_t>(c)] == kNone) continue;
      const Vec3 p = s.Point(r, c);
      points[n++] = zPoint3d32f{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
    }
  return msg;
}

// The seen points joined to their neighbours in the grid: two triangles per four seen corners, one per
// three.
ObjectHandle MeshOut(const ScanResult& s) {
  const size_t columns = static_cast<size_t>(s.layout.columns), rows = static_cast<size_t>(s.layout.rows);
  std::vector<uint32_t> index(s.radius.size(), UINT32_MAX);
  std::vector<Vec3> vertices;
  for (size_t r = 0; r < rows; ++r)
    for (size_t c = 0; c < columns; ++c)
      if (s.radius[r * columns + c] != kNone) {
        index[r * columns + c] = static_cast<uint32_t>(vertices.size());
        vertices.push_back(s.Point(r, static_cast<int>(c)));
      }
  std::vector<uint32_t> triangles;
  for (size_t r = 0; r + 1 < rows; ++r)
    for (size_t c = 0; c + 1 < columns; ++c) {
      const uint32_t a = index[r * columns + c], b = index[r * columns + c + 1], d = index[(r + 1) * columns + c],
                     e = index[(r + 1) * columns + c + 1];
      const uint32_t corners[4] = {a, b, e, d}; // around the quad
      uint32_t seen[4];
      int n = 0;
      for (uint32_t k : corners)
        if (k != UINT32_MAX) seen[n++] = k;
      if (n >= 3) triangles.insert(triangles.end(), {seen[0], seen[1], seen[2]});
      if (n == 4) triangles.insert(triangles.end(), {seen[0], seen[2], seen[3]});
    }
  zObject raw = nullptr;
  Check(TvMeshMsg_Construct(&raw, vertices.size(), triangles.size() / 3, nullptr));
  ObjectHandle msg(raw);
  zPoint3d32f* out = TvMeshMsg_Vertices(raw);
  for (size_t i = 0; i < vertices.size(); ++i)
    out[i] = zPoint3d32f{static_cast<float>(vertices[i].x), static_cast<float>(vertices[i].y), static_cast<float>(vertices[i].z)};
  if (!triangles.empty()) std::copy(triangles.begin(), triangles.end(), TvMeshMsg_Indices(raw));
  return msg;
}

} // namespace

zStatus RunRadialScan(ZykElement& e, zObject meshMessage, std::vector<std::pair<std::string, ObjectHandle>>& results) {
  results.clear();
  if (e.global.startProcessing == 0) return zOK;
  const auto started = std::chrono::steady_clock::now();
  std::string problem;
  Scan::TriangleMesh mesh = ReadMesh(meshMessage, problem);
  if (!problem.empty()) {
    e.PostMessage(ZYK_MESSAGE_ERROR, std::string("Radial scan refused: ").append(problem).append("."));
    return zERROR_PARAMETER;
  }
  ScanResult scan;
  problem = Plan(e, mesh, scan.layout);
  if (!problem.empty()) {
    e.PostMessage(ZYK_MESSAGE_ERROR, std::string("Radial scan refused: ").append(problem).append("."));
    return zERROR_PARAMETER;
  }
  const Layout& l = scan.layout;
  const size_t columns = static_cast<size_t>(l.columns);
  scan.radius.assign(static_cast<size_t>(l.rows) * columns, kNone);
  scan.poses.assign(static_cast<size_t>(l.rows), Pose{});
  const SensorConfigData& sc = e.sensorConfig->data;
  const TriangleTree tree(mesh);
  for (const FrameScan& f : l.frames) {
    double lo = l.first, hi = l.first + (l.columns - 1) * l.pitch;
    SensorSpan(sc, f.sensors, lo, hi);
    Profile p;
    p.first = l.first;
    p.pitch = l.pitch;
    p.columnLo = static_cast<int>(std::max(0.0, std::ceil((lo - l.first) / l.pitch - 1e-9)));
    p.columnHi = static_cast<int>(std::min<double>(l.columns - 1, std::floor((hi - l.first) / l.pitch + 1e-9)));
    for (int k = 0; k < f.frame->profileCount; ++k) {
      const size_t row = static_cast<size_t>(f.frame->profileOffset + k);
      const Pose pose = ProfilePose(*f.frame, k, f.frame->profileCount);
      scan.poses[row] = pose;
      // A later frame on the same rows replaces what an earlier one saw.
      std::fill_n(scan.radius.begin() + static_cast<std::ptrdiff_t>(row * columns), columns, kNone);
      p.origin = pose.origin;
      p.axis = pose.axis;
      p.radial = pose.radial;
      ScanProfile(tree, p, scan.radius.data() + row * columns);
    }
  }
  const auto& sw = e.global.outputSwitches; // Mesh, PointCloud, Surface
  if (sw[0] != 0) results.emplace_back("Mesh", MeshOut(scan));
  if (sw[1] != 0) results.emplace_back("PointCloud", PointCloud(scan));
  if (sw[2] != 0) results.emplace_back("Surface", HeightMap(scan));
  if (e.global.simulator.timeMeasurement != 0) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    std::string text = "Radial scan: ";
    text += std::to_string(l.rows);
    text += " profiles of ";
    text += std::to_string(l.columns);
    text += " points in ";
    text += std::to_string(ms);
    text += " ms.";
    e.PostMessage(ZYK_MESSAGE_INFO, std::move(text));
  }
  return zOK;
}

} // namespace ZykTopo::Radial

extern "C" int ZykSensorConfig_SensorCount(ZykSensorConfig* c) {
  return ZykTopo::GuardValue<int>("ZykSensorConfig_SensorCount", 0, {}, [&] {
    return c != nullptr && c->owner != nullptr ? c->owner->global.stored.sensorCount : 0;
  });
}
