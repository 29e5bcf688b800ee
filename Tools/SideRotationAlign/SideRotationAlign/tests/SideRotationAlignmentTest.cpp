// End to end through the tool: two sensors see one cylinder, each from its own placement; the rows of
// each are told apart by the frames, and each sensor's offsets come back within 0.01 mm.
#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <cylinder/CylinderScan.h>
#include <TlVision/TlVision.h>
#include <zApi/zArray.h>

#include "SideRotationFixtures.h"

using namespace SideRotationTesting;

namespace {

constexpr int kRows = 150;

// Two sensors, `kRows` rows each: the first in frame 1 (group bit 1), the second in frame 2 (bit 2).
Settings TwoSensorFrames(double radius) {
  return {{"sensors/sensorCount", 2},
          {"cylinder/radius", radius},
          {"cylinder/height", 40.0},
          {"frames/frameCount", 2},
          {"frames/Frame0/profileOffset", 0},
          {"frames/Frame0/profileCount", kRows},
          {"frames/Frame0/sensorIndex", 1},
          {"frames/Frame1/profileOffset", kRows},
          {"frames/Frame1/profileCount", kRows},
          {"frames/Frame1/sensorIndex", 2},
          {"enableProcessing", true}};
}

double Value(const Harness& h, const std::string& id) {
  zObject m = h.Last(id);
  EXPECT_NE(m, nullptr) << id;
  EXPECT_TRUE(TvMeasurementMsg_IsValid(m)) << id;
  return TvMeasurementMsg_Value(m);
}

} // namespace

TEST(SideRotation_Alignment, KnownSensorOffsetsAreRecovered) {
  struct Case {
    const char* name;
    double targetRadius; // 0: the engine fits the radius too
    CylinderScan::SensorView first, second;
  } cases[] = {
      {"offsets", 10.0, {0.85, -3.2, 0, 0, kRows}, {-1.4, 2.05, 0, 0, kRows}},
      {"offsets and tilts", 10.0, {0.3, -1.0, 0.004, -0.003, kRows}, {-0.6, 0.75, -0.002, 0.005, kRows}},
      {"radius fitted too", 0.0, {0.85, -3.2, 0, 0, kRows}, {-1.4, 2.05, 0, 0, kRows}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CylinderScan::Scan scan;
    scan.radius = 10.0;
    scan.columns = 240;
    scan.pitchX = 0.1;
    scan.pitchY = 0.2;
    scan.noise = 0.005;
    scan.seed = 7;
    scan.sensors = {c.first, c.second};
    Harness h(TwoSensorFrames(c.targetRadius));
    ASSERT_TRUE(h.Run(CylinderScan::CylinderSurface(scan)));
    // The placement's origin is where the axis crosses each sensor's y = 0.
    EXPECT_NEAR(Value(h, "Sensor1X"), c.first.axisX, 0.01);
    EXPECT_NEAR(Value(h, "Sensor1Z"), c.first.axisZ, 0.01);
    EXPECT_NEAR(Value(h, "Sensor2X"), c.second.axisX, 0.01);
    EXPECT_NEAR(Value(h, "Sensor2Z"), c.second.axisZ, 0.01);
    EXPECT_DOUBLE_EQ(Value(h, "Sensor1Y"), 0.0);

    // The residuals are the noise, nothing systematic.
    zObject diff = h.Last("DifferenceSurface");
    ASSERT_NE(diff, nullptr);
    const auto* r = static_cast<const z16s*>(zArray2_Data(TvSurfaceMsg_PointsArray(diff, 0)));
    const double scale = TvSurfaceMsg_Scale(diff).z;
    double squares = 0;
    size_t n = 0;
    for (size_t i = 0; i < TvSurfaceMsg_Width(diff) * TvSurfaceMsg_Length(diff); ++i)
      if (r[i] != z16S_NULL) {
        squares += (r[i] * scale) * (r[i] * scale);
        ++n;
      }
    ASSERT_GT(n, 40000u);
    EXPECT_NEAR(std::sqrt(squares / static_cast<double>(n)), scan.noise, 0.001);
  }
}

// A tilted axis shows in the angles; another convention gives other angles for the same frame.
TEST(SideRotation_Alignment, TiltsShowInTheChosenConvention) {
  CylinderScan::Scan scan;
  scan.columns = 240;
  scan.pitchY = 0.2;
  const double slope = std::tan(0.5 * M_PI / 180); // half a degree about X, the axis rising along Y
  scan.sensors = {{0.0, -2.0, 0, slope, kRows}};
  std::vector<double> a;
  for (int format : {1, 2}) {
    Harness h({{"cylinder/radius", 10.0}, {"transformFormat", format}, {"enableProcessing", true}});
    ASSERT_TRUE(h.Run(CylinderScan::CylinderSurface(scan)));
    a.push_back(Value(h, "Sensor1A"));
    EXPECT_NEAR(Value(h, "Sensor1B"), 0.0, 1e-3);
    EXPECT_NEAR(Value(h, "Sensor1C"), 0.0, 1e-3);
  }
  // Euler ZYX and XYZ both turn about X by A here: the same half degree.
  EXPECT_NEAR(a[0], 0.5, 1e-3);
  EXPECT_NEAR(a[1], 0.5, 1e-3);
  Harness standard({{"cylinder/radius", 10.0}, {"enableProcessing", true}});
  ASSERT_TRUE(standard.Run(CylinderScan::CylinderSurface(scan)));
  EXPECT_NEAR(std::abs(Value(standard, "Sensor1A")), 0.5, 1e-3) << "standard angles: a tilt of half a degree";
  EXPECT_NEAR(std::abs(Value(standard, "Sensor1B")), 90.0, 1e-3) << "towards Y";
}

// Ten micrometres of noise on an untilted axis leave the standard angles where the untilted frame has
// them, whichever way the noise tilts the fit.
TEST(SideRotation_Alignment, NoiseDoesNotFlipTheStandardAnglesOfAnUntiltedAxis) {
  for (uint64_t seed = 1; seed <= 4; ++seed) {
    CylinderScan::Scan scan;
    scan.noise = 0.01;
    scan.seed = seed;
    scan.sensors = {{0.5, -4.0, 0, 0, 60}};
    Harness h({{"cylinder/radius", 10.0}, {"enableProcessing", true}});
    ASSERT_TRUE(h.Run(CylinderScan::CylinderSurface(scan)));
    EXPECT_NEAR(Value(h, "Sensor1A"), 0.0, 0.1) << seed;
    EXPECT_NEAR(Value(h, "Sensor1B"), -90.0, 1e-9) << seed;
    EXPECT_NEAR(Value(h, "Sensor1C"), 90.0, 0.1) << seed;
    EXPECT_NEAR(Value(h, "Sensor1X"), 0.5, 0.01) << seed;
  }
}

TEST(SideRotation_Alignment, ProcessingOffSendsEveryOutputsNullMessage) {
  CylinderScan::Scan scan;
  scan.sensors = {{0.0, -2.0, 0, 0, 40}};
  Harness h;
  ASSERT_TRUE(h.Run(CylinderScan::CylinderSurface(scan)));
  zObject x = h.Last("Sensor1X");
  ASSERT_NE(x, nullptr);
  EXPECT_FALSE(TvMeasurementMsg_IsValid(x));
}
