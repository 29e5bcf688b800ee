// The side rotation tree: the cylinder fit alone, and runs that sort rows to sensors, send each sensor's
// placement in the chosen convention and derive the axis-height and residual surfaces.
#include <cmath>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <TlVision/TlVision.h>
#include <ZykTopoGeomLib/ZykTopoGeomLib.h>
#include <cylinder/CylinderScan.h>
#include <topo/TopoTestHooks.h>
#include <zApi/zArray.h>
#include "SideRotation.h"

using ZykTopoTest::ScopedElement;

namespace {

// Tests the side rotation tree in two ways. It calls ZykTopo's FitCylinder, RowNoise,
// CylinderFrame and CylinderPlacement directly on synthetic points, and it runs a Tree element on
// height-map surfaces made by CylinderScan. Points samples the upper side of one sensor view's
// cylinder and feeds the direct fit tests. Tree builds the element, runs it once per surface and
// returns the results by id, and Results owns those messages and reads them as measurements.
// Frames assign profile rows to sensor groups, which decides which rows each sensor's fit uses.
std::vector<ZykTopo::Point3> Points(const CylinderScan::SensorView& view, double radius, int rows, double spread) {
  std::vector<ZykTopo::Point3> points;
  // Each row is one profile of 41 samples, c from -20 to 20. The x values span ±spread·radius
  // around the axis, which moves by slopeX per row; spread 0.8 with radius 10 covers axisX−8 to
  // axisX+8, and y is the row number.
  for (int r = 0; r < rows; ++r)
    for (int c = -20; c <= 20; ++c) {
      const double x = view.axisX + view.slopeX * r + c * spread * radius / 20, y = r;
      double z = 0;
      // Only samples that UpperSide reports on the cylinder are kept, with the height it wrote
      // into z.
      if (CylinderScan::UpperSide(view, radius, x, y, z)) points.push_back({x, y, z});
    }
  return points;
}

// An element with the side rotation tree, processing on and the target's radius.
struct Tree {
  ScopedElement e;
  // Creates tree 7016, turns processing on and sets calibration body X to twice the radius.
  explicit Tree(double radius) {
    EXPECT_EQ(ZykElement_CreateBuildInTree(e.get(), 7016), zOK);
    EXPECT_EQ(ZykGlobalParams_SetStartProcessing(e.gp(), 1, 1), zOK);
    EXPECT_EQ(ZykGlobalParams_SetCalibrationBodyX(e.gp(), 2 * radius, 2), zOK);
  }
  // Runs once on `surface` (taken over) and answers the results by id.
  std::vector<std::pair<std::string, zObject>> Run(zObject surface) {
    // The element runs on the surface, which is destroyed afterwards. Each result fetched by index
    // is a reference owned by the returned list.
    EXPECT_EQ(ZykElement_Run(e.get(), &surface, 1), zOK);
    zObject_Destroy(surface);
    std::vector<std::pair<std::string, zObject>> out;
    for (int i = 0; i < ZykElement_ResultCount(e.get()); ++i) {
      const char* id = nullptr;
      zObject message = nullptr;
      EXPECT_EQ(ZykElement_Result(e.get(), i, &id, &message), zOK);
      out.emplace_back(id, message);
    }
    return out;
  }
  // Gives the frame the profile rows from offset to offset+count−1 and puts them in sensor group
  // group.
  void Frame(int frame, int offset, int count, int group) {
    EXPECT_EQ(ZykSensorConfig_SetFrameProfileOffset(e.config(), frame, offset), zOK);
    EXPECT_EQ(ZykSensorConfig_SetFrameProfileCount(e.config(), frame, count), zOK);
    EXPECT_EQ(ZykSensorConfig_SetFrameSensorGroup(e.config(), frame, group), zOK);
  }
};

// Owns the result messages and destroys each one when it goes. Find answers the first message with
// the id, or nullptr.
struct Results {
  std::vector<std::pair<std::string, zObject>> all;
  ~Results() {
    for (auto& [id, m] : all) zObject_Destroy(m);
  }
  zObject Find(const std::string& id) const {
    for (const auto& [name, m] : all)
      if (name == id) return m;
    return nullptr;
  }
  double Value(const std::string& id) const { return TvMeasurementMsg_Value(Find(id)); }
  bool Valid(const std::string& id) const { return TvMeasurementMsg_IsValid(Find(id)) != 0; }
};

// A scan with radius 10 and 240 columns; the last field of each view is its row count.
CylinderScan::Scan TwoSensors(const CylinderScan::SensorView& first, const CylinderScan::SensorView& second) {
  CylinderScan::Scan scan;
  scan.radius = 10.0;
  scan.columns = 240;
  scan.sensors = {first, second};
  return scan;
}

} // namespace

TEST(ZykTopo_SideRotation, FitRecoversAxisAndRadius) {
  // The view's fields come back in the fit as a, c, b and d: 1.25, −3.5, 0.01 and −0.02.
  const CylinderScan::SensorView view{1.25, -3.5, 0.01, -0.02, 0};
  struct Case {
    double given;
    double spread;
  } cases[] = {{10.0, 0.8}, {0.0, 0.8}, {10.0, 0.3}};
  for (const Case& c : cases) {
    const ZykTopo::CylinderFit fit = ZykTopo::FitCylinder(Points(view, 10.0, 30, c.spread), c.given);
    ASSERT_TRUE(fit.ok) << fit.problem;
    EXPECT_NEAR(fit.a, 1.25, 1e-6) << c.given;
    EXPECT_NEAR(fit.c, -3.5, 1e-6);
    EXPECT_NEAR(fit.b, 0.01, 1e-8);
    EXPECT_NEAR(fit.d, -0.02, 1e-8);
    EXPECT_NEAR(fit.radius, 10.0, 1e-6);
    EXPECT_LT(fit.rms, 1e-6);
  }
}

TEST(ZykTopo_SideRotation, PointsThatFixNoCylinderAreRefused) {
  const CylinderScan::SensorView view{0, 0, 0, 0, 0};
  // An empty list has too few points. A single row, and 40 copies of one point, each give only one
  // profile, since all their points share one y.
  struct Case {
    std::vector<ZykTopo::Point3> points;
    const char* problem;
  } cases[] = {
      {{}, "too few"},
      {Points(view, 10.0, 1, 0.8), "one profile"},
      {std::vector<ZykTopo::Point3>(40, ZykTopo::Point3{1, 2, 3}), "one profile"},
  };
  for (const Case& c : cases) {
    const ZykTopo::CylinderFit fit = ZykTopo::FitCylinder(c.points, 10.0);
    EXPECT_FALSE(fit.ok);
    // Each refusal must name its reason in problem.
    EXPECT_NE(fit.problem.find(c.problem), std::string::npos) << fit.problem;
  }
}

// Points of shapes a sensor looking along Z cannot have seen as a cylinder along its Y: each fit is judged
// and refused, with the reason.
TEST(ZykTopo_SideRotation, FitsOfTheWrongShapeAreRefused) {
  // The top of a cylinder standing along Z (radius 6, 40 high): a flat disc.
  std::vector<ZykTopo::Point3> disc;
  // A 0.1 grid inside radius 6, every point at height 40.
  for (double x = -5.9; x <= 5.9; x += 0.1)
    for (double y = -5.9; y <= 5.9; y += 0.1)
      if (x * x + y * y < 36) disc.push_back({x, y, 40.0});
  // A cylinder of radius 6 lying along X, its axis 6 mm up: heights change along Y only.
  std::vector<ZykTopo::Point3> alongX;
  // Heights are 6 + sqrt(36 − y²) for |y| ≤ 4.8, the same for every x.
  for (double x = -10; x <= 10; x += 0.2)
    for (double y = -4.8; y <= 4.8; y += 0.1) alongX.push_back({x, y, 6.0 + std::sqrt(36 - y * y)});
  // A perfect cylinder whose axis lies 45 degrees from Y in the XY plane.
  const CylinderScan::SensorView diagonal{0, 0, 1.0, 0, 0};
  // An empty problem text matches any reason, so those cases only require a refusal. The diagonal
  // view moves the axis one unit in x per row, which puts it 45 degrees off Y.
  struct Case {
    const char* name;
    std::vector<ZykTopo::Point3> points;
    double radius;
    const char* problem;
  } cases[] = {
      {"axis along the view", disc, 6.0, "residuals"},
      {"axis along the view, radius fitted", disc, 0.0, ""},
      {"axis along X", alongX, 6.0, ""},
      {"axis 45 degrees off Y", Points(diagonal, 10.0, 30, 0.8), 10.0, "degrees from the sensors' Y"},
  };
  for (const Case& c : cases) {
    const ZykTopo::CylinderFit fit = ZykTopo::FitCylinder(c.points, c.radius);
    // The failure message shows what the fit found, so a wrongly accepted shape can be recognised.
    EXPECT_FALSE(fit.ok) << c.name << ": a " << fit.radius << " mm cylinder at x " << fit.a << ", rms " << fit.rms;
    EXPECT_NE(fit.problem.find(c.problem), std::string::npos) << c.name << ": " << fit.problem;
    EXPECT_FALSE(fit.problem.empty()) << c.name;
  }
}

// Residuals above the share of the radius are taken when the surface's own noise explains them.
TEST(ZykTopo_SideRotation, ResidualsAreJudgedAgainstTheRadiusAndTheNoise) {
  CylinderScan::Scan scan;
  scan.radius = 1.0;
  scan.columns = 60;
  scan.pitchX = 0.025;
  scan.noise = 0.03; // 3 % of the radius
  scan.sensors = {{0.0, 0.0, 0, 0, 60}};
  zObject surface = CylinderScan::CylinderSurface(scan);
  ASSERT_NE(surface, nullptr);
  // Heights are raw 16-bit values, 60 per row in row order. z16S_NULL marks a missing sample, and
  // zScale turns the rest into heights.
  const auto* z = static_cast<const z16s*>(zArray2_Data(TvSurfaceMsg_PointsArray(surface, 0)));
  std::vector<ZykTopo::Point3> points;
  // Missing samples stay NaN in rows, so RowNoise sees the gaps.
  std::vector<std::vector<double>> rows(60, std::vector<double>(60, NAN));
  for (int r = 0; r < 60; ++r)
    for (int c = 0; c < 60; ++c) {
      const z16s h = z[r * 60 + c];
      if (h == z16S_NULL) continue;
      rows[static_cast<size_t>(r)][static_cast<size_t>(c)] = h * scan.zScale;
      // Column 0 lies at −59·0.025/2 = −0.7375 and column 59 at +0.7375, so the axis is at x 0.
      points.push_back({-(60 - 1) * scan.pitchX / 2 + c * scan.pitchX, r * scan.pitchY, h * scan.zScale});
    }
  zObject_Destroy(surface);
  const double noise = ZykTopo::RowNoise(rows);
  EXPECT_NEAR(noise, 0.03, 0.005);
  // Fitted with radius 1 and no noise allowance, the 0.03 noise gives residuals above 2 % of the
  // radius, so the fit is refused.
  const ZykTopo::CylinderFit plain = ZykTopo::FitCylinder(points, 1.0);
  EXPECT_FALSE(plain.ok) << "without the noise the residuals exceed 2 % of the radius";
  EXPECT_NE(plain.problem.find("residuals"), std::string::npos) << plain.problem;
  // Passing the measured noise as the third argument lets the same points pass, and the axis comes
  // back at 0 within 0.01.
  const ZykTopo::CylinderFit noisy = ZykTopo::FitCylinder(points, 1.0, noise);
  EXPECT_TRUE(noisy.ok) << noisy.problem;
  EXPECT_NEAR(noisy.a, 0.0, 0.01);
}

// Near the untilted pose the angles follow the frame continuously, in every convention, and compose
// back into it; the proper Euler conventions keep their first angle where the frame puts it.
TEST(ZykTopo_SideRotation, PlacementsAreContinuousThroughTheUntiltedPose) {
  // For each output mode, the angles of a frame with zero heading and zero rise; only modes 0 and
  // 3 have non-zero angles there.
  struct Convention {
    int mode;
    double a, b, c; // the angles of the untilted frame
  } conventions[] = {{0, 0, -90, 90}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, -90, 0, 90}, {4, 0, 0, 0}, {5, 0, 0, 0}};
  // Heading and rise values just either side of zero, including zero itself, so a jump at the
  // untilted pose would break the 0.01 tolerance.
  const double small[] = {-1e-4, -1e-9, 0.0, 1e-9, 1e-4};
  for (const Convention& k : conventions)
    for (double heading : small)
      for (double rise : small) {
        ZykTopo::CylinderFit fit;
        fit.a = 0.5;
        fit.b = heading;
        fit.c = 6.0;
        fit.d = rise;
        fit.radius = 6;
        // The frame comes from the fit and the angles from the frame in mode k. Composing those
        // angles again must reproduce the 12 matrix elements to within 1e−12.
        const ZykTransform3d frame = ZykTopo::CylinderFrame(fit);
        const BodyCoordRecord p = ZykTopo::CylinderPlacement(frame, k.mode);
        SCOPED_TRACE(testing::Message() << "mode " << k.mode << ", heading " << heading << ", rise " << rise);
        EXPECT_NEAR(p.A, k.a, 0.01);
        EXPECT_NEAR(p.B, k.b, 0.01);
        EXPECT_NEAR(p.C, k.c, 0.01);
        const ZykTransform3d back = ZykGeomCommon_Transform3dWithMode(p, k.mode);
        for (int e = 0; e < 12; ++e) EXPECT_NEAR(back.m[e], frame.m[e], 1e-12) << "element " << e;
      }
}

// Two sensors in one surface, their rows told apart by the frames: each one's placement comes back.
TEST(ZykTopo_SideRotation, EachSensorsPlacementIsSentFromItsOwnRows) {
  // Two sensors in use and two frames: rows 0 to 59 go to group 1 and rows 60 to 119 to group 2,
  // matching the two views of 60 rows each.
  Tree t(10.0);
  ASSERT_EQ(ZykGlobalParams_SetSensorCount(t.e.gp(), 2), zOK);
  ASSERT_EQ(ZykGlobalParams_SetFrameCount(t.e.gp(), 2, 33, 1), zOK);
  t.Frame(0, 0, 60, 1);
  t.Frame(1, 60, 60, 2);
  // Sensor 1's axis lies at x 0.4 and height −2.0; sensor 2's at −1.5 and 1.0.
  Results r{t.Run(CylinderScan::CylinderSurface(TwoSensors({0.4, -2.0, 0, 0, 60}, {-1.5, 1.0, 0, 0, 60})))};
  ASSERT_TRUE(r.Valid("Sensor1X"));
  EXPECT_NEAR(r.Value("Sensor1X"), 0.4, 0.01);
  EXPECT_NEAR(r.Value("Sensor1Z"), -2.0, 0.01);
  EXPECT_NEAR(r.Value("Sensor2X"), -1.5, 0.01);
  EXPECT_NEAR(r.Value("Sensor2Z"), 1.0, 0.01);
  for (const char* id : {"Sensor1Y", "Sensor1A", "Sensor2A"}) EXPECT_NEAR(r.Value(id), 0.0, 1e-3) << id;
  // Standard angles of an untilted axis, in their continuous form.
  EXPECT_NEAR(r.Value("Sensor1B"), -90.0, 1e-3);
  EXPECT_NEAR(r.Value("Sensor1C"), 90.0, 1e-3);
  // A run where both fits succeed leaves no message.
  EXPECT_EQ(ZykGlobalParams_HasErrorMessage(t.e.gp()), 0);
}

// Without frames every row is the first sensor's: two different views in one sensor make a poor
// cylinder, which is not sent as valid, and the second sensor sends nothing valid.
TEST(ZykTopo_SideRotation, RowsOutsideEveryFrameBelongToTheFirstSensor) {
  // No frames are set, so all 80 rows of both views go to sensor 1, whose second view lies 3 to
  // the side.
  Tree t(10.0);
  ASSERT_EQ(ZykGlobalParams_SetSensorCount(t.e.gp(), 2), zOK);
  Results r{t.Run(CylinderScan::CylinderSurface(TwoSensors({0, 0, 0, 0, 40}, {3.0, 0, 0, 0, 40})))};
  EXPECT_FALSE(r.Valid("Sensor2X"));
  // An invalid result carries the most negative double as its value.
  EXPECT_EQ(TvMeasurementMsg_Value(r.Find("Sensor2X")), -1.7976931348623157e308);
  // The run still ends with a warning, whose text names sensor 2 and the residuals of sensor 1.
  EXPECT_EQ(ZykGlobalParams_HasErrorMessage(t.e.gp()), ZYK_MESSAGE_WARNING);
  const std::string message = ZykGlobalParams_ErrorMessage(t.e.gp());
  EXPECT_NE(message.find("sensor 2"), std::string::npos) << message;
  EXPECT_NE(message.find("sensor 1: the residuals"), std::string::npos) << message;
  EXPECT_FALSE(r.Valid("Sensor1X")) << "the mixed rows fit no cylinder";
}

// Frame 1 puts rows 40 to 79 in group 2, but only one sensor is in use. Those rows are left out,
// and sensor 1 fits its own 40 rows cleanly.
TEST(ZykTopo_SideRotation, AGroupWithoutSensorsInUseLeavesItsRowsOut) {
  Tree t(10.0);
  ASSERT_EQ(ZykGlobalParams_SetFrameCount(t.e.gp(), 2, 33, 1), zOK);
  t.Frame(0, 0, 40, 1);
  t.Frame(1, 40, 40, 2); // sensor 2, not in use
  Results r{t.Run(CylinderScan::CylinderSurface(TwoSensors({0.5, 0, 0, 0, 40}, {-3.0, 2.0, 0, 0, 40})))};
  ASSERT_TRUE(r.Valid("Sensor1X"));
  EXPECT_NEAR(r.Value("Sensor1X"), 0.5, 1e-3);
  EXPECT_FALSE(r.Valid("Sensor2X")) << "one sensor in use";
  EXPECT_EQ(ZykGlobalParams_HasErrorMessage(t.e.gp()), 0) << "a sensor not in use is no failure";
}

// The angles come in the chosen convention: composing them back gives the fitted frame.
TEST(ZykTopo_SideRotation, AnglesFollowTheOutputConvention) {
  // One view tilted in both heading and rise, with 80 rows; the expected frame is built from the
  // same numbers written as a fit.
  const CylinderScan::SensorView view{0.2, -1.0, 0.03, -0.05, 80};
  CylinderScan::Scan scan;
  scan.sensors = {view};
  ZykTopo::CylinderFit truth;
  truth.a = 0.2, truth.b = 0.03, truth.c = -1.0, truth.d = -0.05, truth.radius = 10, truth.ok = true;
  const ZykTransform3d expected = ZykTopo::CylinderFrame(truth);
  std::vector<double> aValues;
  for (int mode = 0; mode <= 5; ++mode) {
    Tree t(10.0);
    // Each mode gets a fresh tree with the convention set as editable.
    ASSERT_EQ(ZykGlobalParams_SetOutputTransMode(t.e.gp(), mode, 1), zOK);
    Results r{t.Run(CylinderScan::CylinderSurface(scan))};
    // The six values and the mode are packed into a record and composed back in that same mode.
    BodyCoordRecord coord{r.Value("Sensor1X"), r.Value("Sensor1Y"), r.Value("Sensor1Z"),
                          r.Value("Sensor1A"), r.Value("Sensor1B"), r.Value("Sensor1C"), mode, 0};
    const ZykTransform3d back = ZykGeomCommon_Transform3dWithMode(coord, mode);
    for (int k = 0; k < 12; ++k) EXPECT_NEAR(back.m[k], expected.m[k], 1e-4) << "mode " << mode << " element " << k;
    aValues.push_back(r.Value("Sensor1A"));
  }
  // The same frame must give different A angles in modes 0 and 1.
  EXPECT_NE(aValues[0], aValues[1]) << "the conventions differ";
}

// With noise 0.002, the residual surface must hold just that noise, and the height surface must
// hold heights measured from the axis.
TEST(ZykTopo_SideRotation, SurfacesCountFromTheAxisAndShowTheResiduals) {
  Tree t(10.0);
  CylinderScan::Scan scan;
  scan.sensors = {{0.0, -4.0, 0, 0, 50}};
  scan.noise = 0.002;
  Results r{t.Run(CylinderScan::CylinderSurface(scan))};
  const zObject surface = r.Find("Surface"), difference = r.Find("DifferenceSurface");
  ASSERT_NE(surface, nullptr);
  ASSERT_NE(difference, nullptr);
  const auto* heights = static_cast<const z16s*>(zArray2_Data(TvSurfaceMsg_PointsArray(surface, 0)));
  const auto* residuals = static_cast<const z16s*>(zArray2_Data(TvSurfaceMsg_PointsArray(difference, 0)));
  // Each surface has its own z scale for its raw values.
  const double hz = TvSurfaceMsg_Scale(surface).z, dz = TvSurfaceMsg_Scale(difference).z;
  double squares = 0;
  size_t seen = 0;
  for (size_t i = 0; i < TvSurfaceMsg_Width(surface) * TvSurfaceMsg_Length(surface); ++i) {
    if (residuals[i] == z16S_NULL) continue;
    squares += residuals[i] * dz * residuals[i] * dz;
    ++seen;
    // The top of a radius-10 cylinder is 10 above its axis, and 0.02 allows for the noise. A point
    // 8 to the side stands sqrt(100 − 64) = 6 above the axis, so 5.9 leaves a margin.
    EXPECT_LE(heights[i] * hz, 10.0 + 0.02);
    EXPECT_GE(heights[i] * hz, 5.9) << "within 0.8 of the radius from the top";
  }
  // Only samples with a residual are counted, and there must be more than 5000 of them.
  ASSERT_GT(seen, 5000u);
  EXPECT_NEAR(std::sqrt(squares / static_cast<double>(seen)), 0.002, 0.0005) << "the residuals are the noise";
  // With the difference switch off, the next run sends no DifferenceSurface but still sends the
  // placements.
  ASSERT_EQ(ZykGlobalParams_SetSurfaceOutputDiffUsed(t.e.gp(), 0), zOK);
  Results again{t.Run(CylinderScan::CylinderSurface(scan))};
  EXPECT_EQ(again.Find("DifferenceSurface"), nullptr);
  EXPECT_NE(again.Find("Sensor1X"), nullptr);
}

TEST(ZykTopo_SideRotation, SamplingThinsThePointsTheFitUses) {
  CylinderScan::Scan scan;
  scan.sensors = {{0.3, -2.0, 0, 0, 64}};
  // The sampling step is the third sensitivity of the map item after command 7016; steps 0 and 3
  // both still recover the axis at 0.3.
  for (int step : {0, 3}) {
    Tree t(10.0);
    ZykElementItem* item = ZykElementMapIO_ItemAfterCommand(ZykElement_ElementMapIO(t.e.get()), 7016, 0);
    ASSERT_EQ(ZykElementItem_SetSensitivity3(item, step), zOK);
    Results r{t.Run(CylinderScan::CylinderSurface(scan))};
    EXPECT_NEAR(r.Value("Sensor1X"), 0.3, 1e-3) << step;
  }
  // Every 32nd row of 20 rows is one profile: no direction for the axis.
  scan.sensors = {{0.3, -2.0, 0, 0, 20}};
  // A fresh tree with step 4 on 20 rows: the fit is refused, so Sensor1X is not valid.
  Tree t(10.0);
  ASSERT_EQ(ZykElementItem_SetSensitivity3(ZykElementMapIO_ItemAfterCommand(ZykElement_ElementMapIO(t.e.get()), 7016, 0), 4), zOK);
  Results r{t.Run(CylinderScan::CylinderSurface(scan))};
  EXPECT_FALSE(r.Valid("Sensor1X"));
}

// With processing off, a run sends nothing. With processing on, a text in place of a height map
// also sends nothing and leaves an error-level message.
TEST(ZykTopo_SideRotation, NothingIsSentWithoutProcessingOrAHeightMap) {
  Tree t(10.0);
  ASSERT_EQ(ZykGlobalParams_SetStartProcessing(t.e.gp(), 0, 1), zOK);
  CylinderScan::Scan scan;
  scan.sensors = {{0, 0, 0, 0, 20}};
  EXPECT_TRUE(t.Run(CylinderScan::CylinderSurface(scan)).empty());
  ASSERT_EQ(ZykGlobalParams_SetStartProcessing(t.e.gp(), 1, 1), zOK);
  zObject text = nullptr;
  ASSERT_EQ(TvStringMsg_Construct(&text, "x", static_cast<zSize>(-1), nullptr), zOK);
  EXPECT_TRUE(t.Run(text).empty());
  EXPECT_EQ(ZykGlobalParams_HasErrorMessage(t.e.gp()), ZYK_MESSAGE_ERROR);
}

// Mode 6 lies past the six conventions 0 to 5. A set whose last argument is 0 answers zOK but
// keeps the stored mode at 3.
TEST(ZykTopo_SideRotation, ConventionAndCountSettersCheckTheirValues) {
  ScopedElement e;
  ASSERT_EQ(ZykElement_CreateBuildInTree(e.get(), 7016), zOK);
  EXPECT_EQ(ZykGlobalParams_SetOutputTransMode(e.gp(), 6, 1), zERROR_PARAMETER);
  EXPECT_EQ(ZykGlobalParams_SetOutputTransMode(e.gp(), 3, 1), zOK);
  EXPECT_EQ(ZykGlobalParams_SetOutputTransMode(e.gp(), 1, 0), zOK);
  EXPECT_EQ(ZykGlobalParams_OutputTransMode(e.gp()), 3) << "not editable: the engine keeps its own";
  // A count of 3 is above the tree's two sensors and is refused, and it is refused with the first
  // two arguments swapped too.
  EXPECT_EQ(ZykGlobalParams_SetSensorCountEdit(e.gp(), 2, 3, 1), zERROR_RANGE) << "above the tree's two";
  EXPECT_EQ(ZykGlobalParams_SetSensorCountEdit(e.gp(), 3, 2, 1), zERROR_RANGE);
  // With the last argument 0 the call succeeds but the count stays 1. With 1 it becomes 2 in both
  // the global params and the sensor config.
  EXPECT_EQ(ZykGlobalParams_SetSensorCountEdit(e.gp(), 2, 2, 0), zOK);
  EXPECT_EQ(ZykGlobalParams_SensorCount(e.gp()), 1);
  EXPECT_EQ(ZykGlobalParams_SetSensorCountEdit(e.gp(), 2, 2, 1), zOK);
  EXPECT_EQ(ZykGlobalParams_SensorCount(e.gp()), 2);
  EXPECT_EQ(ZykSensorConfig_SensorCount(e.config()), 2);
  // On null handles the getters answer 0 and this setter answers zFAIL.
  EXPECT_EQ(ZykGlobalParams_OutputTransMode(nullptr), 0);
  EXPECT_EQ(ZykGlobalParams_SetSensorCountEdit(nullptr, 1, 1, 1), zFAIL);
  EXPECT_EQ(ZykSensorConfig_SensorCount(nullptr), 0);
}
