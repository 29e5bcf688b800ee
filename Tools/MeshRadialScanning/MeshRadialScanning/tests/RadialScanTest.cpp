// End to end through the tool: meshes of known shape scanned around the R axis, as height maps, point
// clouds and meshes, over frames, sensor spans and a moved axis; and input the scan refuses.
#include <array>
#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <TlVision/TlVision.h>
#include <topo/TopoTestHooks.h>

#include "RadialFixtures.h"

using namespace RadialTesting;
using ::testing::ElementsAre;

namespace {

constexpr double kPi = 3.14159265358979323846;

Settings With(Settings base, const Settings& more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

} // namespace

// A cylinder of radius R about the axis scans to heights R everywhere along it, on every profile: also
// on the profiles at 90 and 270 degrees, whose plane runs through a row of the mesh's vertices.
TEST(Radial_Scan, ACylinderScansToItsRadius) {
  constexpr double kRadius = 20.0;
  Harness h(With(OneFrame(360, 360), {{"outputMode", 0}, {"enableProcessing", true}}));
  ASSERT_TRUE(h.Run(CylinderMesh(kRadius, -10.0, 40.0, 720, 8)));
  ASSERT_THAT(h.SentOutputs(), ElementsAre("Surface"));
  const SurfaceImage s = ReadSurface(h.Last("Surface"));
  EXPECT_EQ(s.rows, 360);
  const double pitch = ZykSensorConfig_SensorXResolution(ZykElement_SensorConfig(h.Element()), 0);
  ASSERT_GT(pitch, 0.0);
  EXPECT_DOUBLE_EQ(s.pitchX, pitch) << "the sensor's resolution";
  EXPECT_EQ(s.columns, std::lround(40.0 / pitch) + 1) << "the mesh's 40 mm along Z";
  EXPECT_DOUBLE_EQ(s.x0, -10.0);
  EXPECT_NEAR(s.pitchY, 1.0, 1e-12) << "one degree per profile";
  size_t seen = 0;
  for (double z : s.z) {
    if (std::isnan(z)) continue;
    ++seen;
    // The facets lie inside the circle by at most R (1 - cos(pi / 720)).
    ASSERT_NEAR(z, kRadius, 0.002);
  }
  EXPECT_EQ(seen, s.z.size());
}

// The axis moved off the cylinder's centre by d along X: the distance to the surface follows the
// circle seen from there, R - d towards +X and R + d the other way.
TEST(Radial_Scan, AMovedAxisSeesTheCircleFromThere) {
  constexpr double kRadius = 10.0, kShift = 3.0;
  Harness h(With(OneFrame(72, 360), {{"frames/Frame0/xStart", kShift}, {"frames/Frame0/xEnd", kShift},
                                      {"outputMode", 0}, {"enableProcessing", true}}));
  ASSERT_TRUE(h.Run(CylinderMesh(kRadius, 0.0, 5.0, 2000, 1)));
  const SurfaceImage s = ReadSurface(h.Last("Surface"));
  ASSERT_EQ(s.rows, 72);
  for (int r = 0; r < s.rows; ++r) {
    const double a = r * 5.0 * kPi / 180.0;
    const double expected = -kShift * std::cos(a) + std::sqrt(kRadius * kRadius - std::pow(kShift * std::sin(a), 2));
    EXPECT_NEAR(s.z[static_cast<size_t>(r * s.columns + s.columns / 2)], expected, 0.002) << r;
  }
}

// The map's Y is the angle of each row: a frame starting at 90 degrees on row 3 puts row r at
// 90 + (r - 3) * step, and the heights there are those of the circle seen at that angle.
TEST(Radial_Scan, RowsArePlacedInYByTheirAngle) {
  constexpr double kRadius = 10.0, kShift = 3.0, kStart = 90.0;
  Harness h(With(OneFrame(72, 360), {{"frames/Frame0/rZStart", kStart}, {"frames/Frame0/rZEnd", kStart + 360},
                                      {"frames/Frame0/profileOffset", 3}, {"frames/Frame0/xStart", kShift},
                                      {"frames/Frame0/xEnd", kShift}, {"outputMode", 0}, {"enableProcessing", true}}));
  ASSERT_TRUE(h.Run(CylinderMesh(kRadius, 0.0, 5.0, 2000, 1)));
  const SurfaceImage s = ReadSurface(h.Last("Surface"));
  ASSERT_EQ(s.rows, 75);
  EXPECT_NEAR(s.pitchY, 5.0, 1e-12);
  EXPECT_NEAR(s.y0, kStart - 3 * 5.0, 1e-12);
  for (int r = 3; r < s.rows; ++r) {
    const double a = (s.y0 + r * s.pitchY) * kPi / 180.0;
    const double expected = -kShift * std::cos(a) + std::sqrt(kRadius * kRadius - std::pow(kShift * std::sin(a), 2));
    EXPECT_NEAR(s.z[static_cast<size_t>(r * s.columns + s.columns / 2)], expected, 0.002) << r;
  }
}

// Two frames on their own rows, a frame without a sensor left out, and a sensor's span along the axis
// choosing the points.
TEST(Radial_Scan, FramesFillTheirRowsAndSensorsTheirSpan) {
  Harness h({{"frames/frameCount", 3},
             {"frames/Frame0/profileCount", 4},
             {"frames/Frame0/rZEnd", 360.0},
             {"frames/Frame0/sensorIndex", 1},
             {"frames/Frame1/profileOffset", 10},
             {"frames/Frame1/profileCount", 2},
             {"frames/Frame1/rZEnd", 180.0},
             {"frames/Frame1/sensorIndex", 1},
             {"frames/Frame2/profileOffset", 20},
             {"frames/Frame2/profileCount", 5},
             {"frames/Frame2/sensorIndex", 0},
             {"sensors/sensor0/inputStream/xStart", 2.0},
             {"sensors/sensor0/inputStream/xWidth", 3.0},
             {"outputMode", 0},
             {"enableProcessing", true}});
  ASSERT_TRUE(h.Run(CylinderMesh(8.0, 0.0, 10.0, 360, 4)));
  const SurfaceImage s = ReadSurface(h.Last("Surface"));
  EXPECT_EQ(s.rows, 12) << "the second frame's rows end at 12; the third has no sensor";
  EXPECT_EQ(s.columns, std::lround(3.0 / s.pitchX) + 1) << "the sensor's 3 mm from X start 2";
  EXPECT_DOUBLE_EQ(s.x0, 2.0);
  for (int r = 0; r < s.rows; ++r) {
    const bool filled = r < 4 || r >= 10;
    for (int c = 0; c < s.columns; ++c)
      EXPECT_EQ(std::isnan(s.z[static_cast<size_t>(r * s.columns + c)]), !filled) << r << "," << c;
  }
}

// The point cloud holds the seen points on the cylinder; the mesh joins them row to row.
TEST(Radial_Scan, PointCloudAndMeshLieOnTheSurface) {
  constexpr double kRadius = 6.0;
  for (int kind : {1, 2}) {
    Harness h(With(OneFrame(90, 360), {{"outputMode", kind}, {"enableProcessing", true}}));
    ASSERT_TRUE(h.Run(CylinderMesh(kRadius, 0.0, 3.0, 720, 2)));
    std::vector<zPoint3d32f> points;
    if (kind == 1) {
      zObject cloud = h.Last("PointCloud");
      ASSERT_TRUE(TvPointCloudMsg_Is(cloud));
      const zSize n = TvPointCloudMsg_Width(cloud) * TvPointCloudMsg_Length(cloud);
      points.assign(TvPointCloudMsg_Points(cloud), TvPointCloudMsg_Points(cloud) + n);
      const double pitch = ZykSensorConfig_SensorXResolution(ZykElement_SensorConfig(h.Element()), 0);
      EXPECT_EQ(points.size(), 90u * static_cast<size_t>(std::lround(3.0 / pitch) + 1));
    } else {
      zObject mesh = h.Last("Mesh");
      ASSERT_TRUE(TvMeshMsg_Is(mesh));
      points.assign(TvMeshMsg_Vertices(mesh), TvMeshMsg_Vertices(mesh) + TvMeshMsg_VertexCount(mesh));
      const double pitch = ZykSensorConfig_SensorXResolution(ZykElement_SensorConfig(h.Element()), 0);
      EXPECT_EQ(TvMeshMsg_TriangleCount(mesh), 2u * 89u * static_cast<size_t>(std::lround(3.0 / pitch)));
      const z32u* idx = TvMeshMsg_Indices(mesh);
      for (zSize i = 0; i < 3 * TvMeshMsg_TriangleCount(mesh); ++i) ASSERT_LT(idx[i], points.size());
    }
    for (const zPoint3d32f& p : points) {
      ASSERT_NEAR(std::hypot(p.x, p.y), kRadius, 0.002);
      ASSERT_GE(p.z, -1e-4);
      ASSERT_LE(p.z, 3.0001);
    }
  }
}

TEST(Radial_Scan, AMeshWithABadIndexIsRefusedAndNothingSent) {
  Harness h(With(OneFrame(4, 360), {{"enableProcessing", true}}));
  zObject mesh = CylinderMesh(5.0, 0.0, 1.0, 8, 1);
  TvMeshMsg_Indices(mesh)[4] = 1000000;
  EXPECT_THROW(h.Run(mesh), TlPryx::ToolError);
  EXPECT_THAT(h.SentOutputs(), ::testing::IsEmpty());
  EXPECT_STREQ(ZykGlobalParams_ErrorMessage(ZykElement_GlobalParams(h.Element())),
               "Radial scan refused: a triangle refers to a vertex the mesh does not have.");
}

TEST(Radial_Scan, WithoutAFrameToScanTheRunIsRefused) {
  Harness h({{"enableProcessing", true}});
  EXPECT_THROW(h.Run(CylinderMesh(5.0, 0.0, 1.0, 8, 1)), TlPryx::ToolError);
  EXPECT_STREQ(ZykGlobalParams_ErrorMessage(ZykElement_GlobalParams(h.Element())),
               "Radial scan refused: no frame has profiles and a sensor in use.");
}

// Processing off: nothing is scanned and the enabled outputs say so with their null messages.
TEST(Radial_Scan, ProcessingOffSendsNullOutputs) {
  Harness h(OneFrame(4, 360));
  ASSERT_TRUE(h.Run(CylinderMesh(5.0, 0.0, 1.0, 8, 1)));
  EXPECT_THAT(h.SentOutputs(), ElementsAre("Mesh"));
}

namespace {

// A wavy tube about Z (no end caps): radius 8 + 1.5 sin(3 phi) + 0.05 z, z from 0 to 10.
using V = std::array<double, 3>;

zObject WavyTube(int segments, int rings, std::vector<V>& vertices, std::vector<uint32_t>& indices) {
  const auto s = static_cast<size_t>(segments), r = static_cast<size_t>(rings);
  for (size_t k = 0; k <= r; ++k)
    for (size_t j = 0; j < s; ++j) {
      const double phi = 2 * kPi * static_cast<double>(j) / static_cast<double>(s), z = 10.0 * static_cast<double>(k) / static_cast<double>(r);
      const double rad = 8 + 1.5 * std::sin(3 * phi) + 0.05 * z;
      vertices.push_back({static_cast<float>(rad * std::cos(phi)), static_cast<float>(rad * std::sin(phi)), static_cast<float>(z)});
    }
  for (size_t k = 0; k < r; ++k)
    for (size_t j = 0; j < s; ++j) {
      const size_t a = k * s + j, b = k * s + (j + 1) % s;
      for (size_t i : {a, b, b + s, a, b + s, a + s}) indices.push_back(static_cast<uint32_t>(i));
    }
  zObject msg = nullptr;
  if (TvMeshMsg_Construct(&msg, vertices.size(), indices.size() / 3, nullptr) != zOK) return nullptr;
  for (size_t i = 0; i < vertices.size(); ++i)
    TvMeshMsg_Vertices(msg)[i] = zPoint3d32f{static_cast<float>(vertices[i][0]), static_cast<float>(vertices[i][1]),
                                             static_cast<float>(vertices[i][2])};
  std::copy(indices.begin(), indices.end(), TvMeshMsg_Indices(msg));
  return msg;
}

V Add(V p, V q, double f = 1) { return {p[0] + f * q[0], p[1] + f * q[1], p[2] + f * q[2]}; }
V Sub(V p, V q) { return {p[0] - q[0], p[1] - q[1], p[2] - q[2]}; }
double Dot(V p, V q) { return p[0] * q[0] + p[1] * q[1] + p[2] * q[2]; }
V Cross(V p, V q) { return {p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]}; }

// Distance along the ray to the triangle, or -1 (Moller-Trumbore).
double RayHit(V origin, V dir, V a, V b, V c) {
  const V e1 = Sub(b, a), e2 = Sub(c, a), p = Cross(dir, e2);
  const double det = Dot(e1, p);
  if (std::abs(det) < 1e-14) return -1;
  const V t = Sub(origin, a);
  const double u = Dot(t, p) / det;
  if (u < 0 || u > 1) return -1;
  const V q = Cross(t, e1);
  const double v = Dot(dir, q) / det;
  if (v < 0 || u + v > 1) return -1;
  return Dot(e2, q) / det;
}

} // namespace

// Against a plain ray cast of every triangle: a wavy tube seen from an axis moved along X and tilted
// about X, over a sensor's span. Each point is the first surface a ray from outside meets on its way
// to the axis.
TEST(Radial_Scan, AWavyTubeMatchesAPlainRayCast) {
  constexpr double kTilt = 4.0, kShift = 0.7;
  Harness h({{"frames/frameCount", 1},
             {"frames/Frame0/profileCount", 36},
             {"frames/Frame0/rZEnd", 360.0},
             {"frames/Frame0/sensorIndex", 1},
             {"frames/Frame0/xStart", kShift},
             {"frames/Frame0/xEnd", kShift},
             {"frames/Frame0/rXStart", kTilt},
             {"frames/Frame0/rXEnd", kTilt},
             {"sensors/sensor0/inputStream/xStart", 1.0},
             {"sensors/sensor0/inputStream/xWidth", 8.0},
             {"outputMode", 0}});
  h.Set({{"enableProcessing", true}});
  std::vector<V> vertices;
  std::vector<uint32_t> indices;
  ASSERT_TRUE(h.Run(WavyTube(60, 10, vertices, indices)));
  const SurfaceImage s = ReadSurface(h.Last("Surface"));
  ASSERT_EQ(s.rows, 36);
  const double tilt = kTilt * kPi / 180;
  size_t compared = 0;
  for (int r = 0; r < s.rows; r += 1) {
    const double a = r * 10.0 * kPi / 180;
    // Tilted about X: the axis and the sensor's side.
    const V axis{0, -std::sin(tilt), std::cos(tilt)};
    const V radial{std::cos(a), std::sin(a) * std::cos(tilt), std::sin(a) * std::sin(tilt)};
    for (int c = 0; c < s.columns; c += 7) {
      const V onAxis = Add({kShift, 0, 0}, axis, s.x0 + c * s.pitchX);
      const V from = Add(onAxis, radial, 100.0);
      double best = -1;
      for (size_t t = 0; t < indices.size(); t += 3) {
        const double d = RayHit(from, {-radial[0], -radial[1], -radial[2]}, vertices[indices[t]], vertices[indices[t + 1]],
                                vertices[indices[t + 2]]);
        if (d >= 0 && d <= 100.0 && (best < 0 || d < best)) best = d;
      }
      const double z = s.z[static_cast<size_t>(r * s.columns + c)];
      ASSERT_EQ(std::isnan(z), best < 0) << r << "," << c;
      if (best >= 0) {
        EXPECT_NEAR(z, 100.0 - best, 0.002) << r << "," << c;
      }
      ++compared;
    }
  }
  EXPECT_GT(compared, 1000u);
}
