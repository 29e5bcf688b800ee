// End to end through the tool: meshes of known shape scanned around the R axis, as height maps, point
// clouds and meshes, over frames, sensor spans and a moved axis; and input the scan refuses.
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
