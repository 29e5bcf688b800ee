// The simulator tree of the engine: its values, the solids it tessellates, the scan from above and the
// run that turns them into messages.
#include <cmath>
#include <map>
#include <numbers>
#include <gtest/gtest.h>
#include <TlVision/TlVision.h>
#include <ZykTopoGeomLib/ZykTopoGeomLib.h>
#include <topo/TopoTestHooks.h>
#include "ScanGeometry.h"
#include "Tessellate.h"

using ZykTopoTest::ScopedElement;
namespace Scan = ZykTopo::Scan;

namespace {

constexpr double kPi = std::numbers::pi;

// Volume by the divergence theorem; outward-facing triangles give a positive volume.
double Volume(const Scan::TriangleMesh& m) {
  double v = 0;
  for (size_t t = 0; t < m.TriangleCount(); ++t) {
    const Scan::Vec3& a = m.vertices[m.indices[3 * t]];
    const Scan::Vec3& b = m.vertices[m.indices[3 * t + 1]];
    const Scan::Vec3& c = m.vertices[m.indices[3 * t + 2]];
    // The scalar triple product a·(b×c) is six times the signed volume of the tetrahedron from the
    // origin to the triangle. Over a closed mesh the parts outside the solid cancel, so the
    // origin's position does not matter. For example, a unit cube's twelve triangles sum to 6,
    // which gives 1.
    v += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
  }
  return v / 6;
}

// Every edge is used once in each direction: the surface is closed and consistently oriented.
bool Closed(const Scan::TriangleMesh& m) {
  std::map<std::pair<uint32_t, uint32_t>, int> edges;
  for (size_t t = 0; t < m.TriangleCount(); ++t)
    for (int k = 0; k < 3; ++k) ++edges[{m.indices[3 * t + k], m.indices[3 * t + (k + 1) % 3]}];
  for (const auto& [edge, count] : edges)
    if (count != 1 || edges.count({edge.second, edge.first}) == 0) return false;
  return true;
}

// Sets only `type` and `slots[slot]`; every other slot keeps its value from the
// default-constructed BodyData.
ZykTopo::BodyData Body(int type, int slot, ZykVector3d values) {
  ZykTopo::BodyData body;
  body.type = type;
  body.slots[slot] = values;
  return body;
}

} // namespace

// Each case builds one body, tessellates it and checks the mesh twice: it must be closed and
// consistently oriented, and its volume must match the solid's formula. The expected volumes show
// how each body reads its three values. The square bar is 4 × 5 × 6 = 120. The cylinder has
// diameter 10 (so radius 5) and height 7. The sphere has diameter 8 (so radius 4). The cone is a
// frustum of diameters 10 and 4 and height 6: π·6/3·(5² + 5·2 + 2²). The pyramid's widths are
// halved to 10 and 4. The hexagon has corner-to-corner width 12, so side 6.
TEST(ZykTopo_Simulator, BodiesAreClosedSolidsOfTheirVolume) {
  struct Case {
    const char* name;
    ZykTopo::BodyData body;
    double volume;
  } cases[] = {
      {"square bar", Body(1, 1, {4, 5, 6}), 120},
      {"cylinder", Body(2, 2, {10, 0, 7}), kPi * 25 * 7},
      {"sphere", Body(3, 3, {0, 0, 8}), 4.0 / 3.0 * kPi * 64},
      {"cone", Body(4, 4, {10, 4, 6}), kPi * 6 / 3 * (25 + 10 + 4)},
      {"pyramid (twice the widths)", Body(5, 5, {20, 8, 6}), 6.0 / 3 * (100 + 16 + 40)},
      {"six-sided pyramid (twice the corner widths)", Body(7, 7, {24, 0, 9}), 1.5 * std::sqrt(3.0) * 36 * 9 / 3},
      {"checkerboard plate", Body(14, 14, {30, 20, 5}), 30 * 20 * Scan::kCheckerPlateThickness},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    const auto model = Scan::TessellateBody(c.body, why);
    ASSERT_TRUE(model.has_value()) << why;
    EXPECT_TRUE(Closed(model->mesh));
    // The tolerance is relative, 0.3% of the expected volume, so that round bodies built from flat
    // facets still pass.
    EXPECT_NEAR(Volume(model->mesh), c.volume, 0.003 * c.volume);
  }
  std::string why;
  // Type 6 is not among the tessellated kinds, and the reason must name it.
  EXPECT_FALSE(Scan::TessellateBody(Body(6, 6, {1, 1, 1}), why).has_value());
  EXPECT_NE(why.find("type 6"), std::string::npos);
  // `why` is reused from the previous call; only the refusal itself is checked here and on the
  // next line.
  EXPECT_FALSE(Scan::TessellateBody(Body(1, 1, {1, NAN, 1}), why).has_value());
  EXPECT_FALSE(Scan::TessellateBody(Body(2, 2, {-1, 0, 1}), why).has_value());
}

// A refused value leaves the one in force, and the engine's warning names both: callers that do not
// test the status still let the user know.
TEST(ZykTopo_Simulator, RefusedValuesAreNamedWithTheValueInForce) {
  ScopedElement e;
  ZykGlobalParams* gp = e.gp();
  struct Case {
    zStatus (*set)(ZykGlobalParams*);
    const char* message;
  } cases[] = {
      {[](ZykGlobalParams* g) { return ZykGlobalParams_SetInputSizeX(g, 50000, 1); },
       "Image Width 50000 refused (allowed: 1 to 8192); 512 stays in force."},
      {[](ZykGlobalParams* g) { return ZykGlobalParams_SetInputSizeY(g, 0, 1); },
       "Image Length 0 refused (allowed: 1 to 8192); 512 stays in force."},
      {[](ZykGlobalParams* g) { return ZykGlobalParams_SetInputPixelPitch(g, -0.05, 1); },
       "Profile Resolution -0.05 refused (allowed: above 0 mm, up to 1000 mm); 0.1 stays in force."},
      {[](ZykGlobalParams* g) { return ZykGlobalParams_SetInputStepY(g, 0.0, 1); },
       "Motion Step 0 refused (allowed: above 0, up to 1000); 0.1 stays in force."},
      {[](ZykGlobalParams* g) { return ZykGlobalParams_SetBottomPlaneWidth(g, -1.0); },
       "Bottom Plane Width -1 refused (allowed: 0 mm to 100000 mm); 100 stays in force."},
      {[](ZykGlobalParams* g) { return ZykGlobalParams_SetBodyCoordinateA(g, NAN); },
       "Coordinate A NaN refused (allowed: a finite number); 0 stays in force."},
      {[](ZykGlobalParams* g) { return ZykGlobalParams_SetAxisErrorB(g, -INFINITY, 1); },
       "Axis Direction Error -infinity refused (allowed: a finite number); 0 stays in force."},
  };
  for (const Case& c : cases) {
    // Every setter in the table is called with an invalid value and must return zERROR_PARAMETER.
    // The message quotes both the refused value and the current one, which here is still each
    // value's starting value because nothing has been accepted yet.
    EXPECT_EQ(c.set(gp), zERROR_PARAMETER) << c.message;
    EXPECT_EQ(ZykGlobalParams_HasErrorMessage(gp), ZYK_MESSAGE_WARNING);
    EXPECT_STREQ(ZykGlobalParams_ErrorMessage(gp), c.message);
  }
  // After seven refusals, the width is still its starting 512.
  EXPECT_EQ(ZykGlobalParams_InputSizeX(gp), 512);
  // Values taken, values the engine keeps because they are not editable, and a value refused again
  // (the tool writes every value before each input set) are no news; a value refused after one was
  // taken is.
  ZykTopoTest::PostMessage(e.get(), ZYK_MESSAGE_NONE, "");
  EXPECT_EQ(ZykGlobalParams_SetInputSizeX(gp, 50000, 1), zERROR_PARAMETER);
  // 8192 is the upper end of the allowed range, so it is accepted.
  EXPECT_EQ(ZykGlobalParams_SetInputSizeX(gp, 8192, 1), zOK);
  EXPECT_EQ(ZykGlobalParams_SetInputSizeX(gp, 50000, 0), zOK);
  EXPECT_EQ(ZykGlobalParams_HasErrorMessage(gp), ZYK_MESSAGE_NONE);
  EXPECT_EQ(ZykGlobalParams_InputSizeX(gp), 8192);
  EXPECT_EQ(ZykGlobalParams_SetInputSizeX(gp, 50000, 1), zERROR_PARAMETER);
  EXPECT_STREQ(ZykGlobalParams_ErrorMessage(gp), "Image Width 50000 refused (allowed: 1 to 8192); 8192 stays in force.");
}

// A body of no size: nothing is scanned, and the warning names the size.
TEST(ZykTopo_Simulator, ABodyOfNoSizeNamesTheSize) {
  struct Case {
    ZykTopo::BodyData body;
    const char* why;
  } cases[] = {
      {Body(3, 3, {0, 0, 0}), "the sphere's diameter is 0 mm, not above 0"},
      {Body(3, 3, {0, 0, -10}), "the sphere's diameter is -10 mm, not above 0"},
      {Body(2, 2, {10, 0, -1}), "the cylinder's height is -1 mm, below 0"},
      {Body(1, 1, {1, NAN, 1}), "the square bar's length is not a finite number"},
      {Body(14, 14, {30, 20, 0}), "the checkerboard plate's field spacing is 0 mm, not above 0"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(Scan::TessellateBody(c.body, why).has_value()) << c.why;
    // The reason is compared as whole text, so any change in wording or number formatting breaks
    // this test.
    EXPECT_EQ(why, c.why);
  }
}

TEST(ZykTopo_Simulator, TheScanLeavesNoCrackBetweenNeighbours) {
  // A square of two triangles sharing a diagonal that runs through grid points.
  Scan::Scene scene;
  scene.Add(Scan::Rectangle(4, 4, 1.0), {});
  // All 81 samples must hit the rectangle at height 1, including those on the border and on the
  // diagonal the two triangles share. A sample that lands exactly on an edge must therefore count
  // for at least one of the triangles.
  const Scan::HeightField field = Scan::ScanFromAbove(scene, Scan::ScanGrid::Centred(9, 9, 0.5, 0.5), true);
  for (size_t i = 0; i < field.heights.size(); ++i) {
    ASSERT_TRUE(field.Hit(i)) << i;
    EXPECT_EQ(field.heights[i], 1.0);
    // Parts are numbered in the order they were added to the scene, so the rectangle is part 0.
    EXPECT_EQ(field.parts[i], 0);
  }
  // The higher of two surfaces wins, wherever it is.
  scene.Add(Scan::Box(1, 1, 3), {});
  const Scan::HeightField both = Scan::ScanFromAbove(scene, Scan::ScanGrid::Centred(9, 9, 0.5, 0.5), true);
  // Index 4·9 + 4 = 40 is row 4, column 4, the middle of the 9 × 9 grid. The box, added second as
  // part 1, rises to 3 above the rectangle's 1. Sample 0, a corner, still sees only the rectangle.
  EXPECT_EQ(both.heights[4 * 9 + 4], 3.0);
  EXPECT_EQ(both.parts[4 * 9 + 4], 1);
  EXPECT_EQ(both.heights[0], 1.0);
}

TEST(ZykTopo_Simulator, ValuesAreCheckedAndKeptWhenNotEditable) {
  ScopedElement e;
  ZykGlobalParams* gp = e.gp();
  // Every value below is set on a tree built first from the same build-in number as the run test.
  ASSERT_EQ(ZykElement_CreateBuildInTree(e.get(), 7052), zOK);
  struct Case {
    const char* name;
    zStatus (*set)(ZykGlobalParams*, double, int);
    double (*get)(ZykGlobalParams*);
    double good, bad;
  } cases[] = {
      {"pitch", ZykGlobalParams_SetInputPixelPitch, ZykGlobalParams_InputPixelPitch, 0.05, 0.0},
      {"step", ZykGlobalParams_SetInputStepY, ZykGlobalParams_InputStepY, 0.2, -1.0},
      {"scale", ZykGlobalParams_SetBodyScale, ZykGlobalParams_BodyScale, 2.0, NAN},
      {"noise", ZykGlobalParams_SetNoiseLevel, ZykGlobalParams_NoiseLevel, 0.01, -0.1},
      {"axis tilt", ZykGlobalParams_SetAxisErrorA, ZykGlobalParams_AxisErrorA, 1.0, 91.0},
      {"spacing", ZykGlobalParams_SetCheckerBoardSpacing, ZykGlobalParams_CheckerBoardSpacing, 2.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.set(gp, c.good, 1), zOK);
    EXPECT_EQ(c.get(gp), c.good);
    EXPECT_EQ(c.set(gp, c.bad, 1), zERROR_PARAMETER);
    // With the editable flag at 0, even a valid value is dropped while the status stays zOK. The
    // next line confirms the earlier good value survives.
    EXPECT_EQ(c.set(gp, c.good + 1, 0), zOK) << "not editable: the engine keeps its value";
    EXPECT_EQ(c.get(gp), c.good);
  }
  EXPECT_EQ(ZykGlobalParams_SetInputSizeX(gp, 0, 1), zERROR_PARAMETER);
  EXPECT_EQ(ZykGlobalParams_SetInputSizeY(gp, ZYK_SCAN_MAX_SIZE + 1, 1), zERROR_PARAMETER);
  EXPECT_EQ(ZykGlobalParams_SetInputSourceType(gp, 2, 1), zOK) << "a mesh source";
  EXPECT_EQ(ZykGlobalParams_SetInputSourceType(gp, 3, 1), zERROR_PARAMETER);
  EXPECT_EQ(ZykGlobalParams_SetMisalignment(gp, 0.5, 1), zOK);
  EXPECT_EQ(ZykGlobalParams_SensorMisalignment(gp), 0.5);
  // The setter and getter names differ, SetMisalignment with SensorMisalignment and SetScaling
  // with DisplacementError; these pairs tie each setter to the value it changes.
  EXPECT_EQ(ZykGlobalParams_SetScaling(gp, -0.25, 1), zOK);
  EXPECT_EQ(ZykGlobalParams_DisplacementError(gp), -0.25);
  EXPECT_EQ(ZykGlobalParams_SetBodyCoordinateC(gp, 30), zOK);
  EXPECT_EQ(ZykGlobalParams_SetBodyCoordinateX(gp, INFINITY), zERROR_PARAMETER);
  const ZykBodyCoordinate7d coord = ZykGlobalParams_BodyCoordinate(gp);
  // Coordinate C lands at index 5 and X at index 0; the refused infinity leaves X at 0.
  EXPECT_EQ(coord.v[5], 30);
  EXPECT_EQ(coord.v[0], 0);
  EXPECT_EQ(ZykGlobalParams_BcdViewerExists(gp), 0);
}

TEST(ZykTopo_Simulator, RunsOnlyWhileProcessingIsOnAndRepeatTheirNoise) {
  const auto setUp = [](ZykElement* e) {
    ZykGlobalParams* gp = ZykElement_GlobalParams(e);
    ASSERT_EQ(ZykElement_CreateBuildInTree(e, 7052), zOK);
    // Passes the engine's own editable flag. If the type is not editable, the call still returns
    // zOK and the engine keeps its type.
    ASSERT_EQ(ZykGlobalParams_SetCalibrationBodyType(gp, 1, ZykGlobalParams_CalibrationBodyTypeEditable(gp)), zOK);
    // Body type 1 is the square bar from the first test, here 10 × 10 × 2.
    ASSERT_EQ(ZykGlobalParams_SetCalibrationBodyX(gp, 10, 1), zOK);
    ASSERT_EQ(ZykGlobalParams_SetCalibrationBodyY(gp, 10, 1), zOK);
    ASSERT_EQ(ZykGlobalParams_SetCalibrationBodyZ(gp, 2, 1), zOK);
    ASSERT_EQ(ZykGlobalParams_SetInputSizeX(gp, 32, 1), zOK);
    ASSERT_EQ(ZykGlobalParams_SetInputSizeY(gp, 16, 1), zOK);
    ASSERT_EQ(ZykGlobalParams_SetNoiseLevel(gp, 0.1, 1), zOK);
    ASSERT_EQ(ZykGlobalParams_SetMeshOutputUsed(gp, 1), zOK);
    ASSERT_EQ(ZykGlobalParams_SetSurfaceOutputTransUsed(gp, 1), zOK);
  };
  const auto heights = [](ZykElement* e, int index) {
    const char* id = nullptr;
    zObject msg = nullptr;
    EXPECT_EQ(ZykElement_Result(e, index, &id, &msg), zOK);
    EXPECT_STREQ(id, "Surface");
    const auto* z = static_cast<const z16s*>(zArray2_Data(TvSurfaceMsg_PointsArray(msg, 0)));
    // Copies 32 × 16 heights, the input width and length set above, before the message holding
    // them is destroyed.
    std::vector<z16s> out(z, z + 32 * 16);
    zObject_Destroy(msg);
    return out;
  };
  ScopedElement a, b;
  setUp(a.get());
  setUp(b.get());
  ASSERT_EQ(ZykElement_Run(a.get(), nullptr, 0), zOK);
  // With processing off, a run still returns zOK but posts no results.
  EXPECT_EQ(ZykElement_ResultCount(a.get()), 0) << "processing is off";
  for (ZykElement* e : {a.get(), b.get()})
    ASSERT_EQ(ZykGlobalParams_SetStartProcessing(ZykElement_GlobalParams(e), 1, 1), zOK);
  ASSERT_EQ(ZykElement_Run(a.get(), nullptr, 0), zOK);
  ASSERT_EQ(ZykElement_Run(b.get(), nullptr, 0), zOK);
  ASSERT_EQ(ZykElement_ResultCount(a.get()), 2);
  const char* first = nullptr;
  zObject mesh = nullptr;
  ASSERT_EQ(ZykElement_Result(a.get(), 0, &first, &mesh), zOK);
  EXPECT_STREQ(first, "Mesh");
  // A box has six faces of two triangles each, which gives 12.
  EXPECT_EQ(TvMeshMsg_TriangleCount(mesh), 12u);
  zObject_Destroy(mesh);
  const auto runA = heights(a.get(), 1);
  // Element a has run once more than b, counting the run made with processing off, yet both must
  // produce the same heights.
  EXPECT_EQ(runA, heights(b.get(), 1)) << "the same run of two elements draws the same noise";
  ASSERT_EQ(ZykElement_Run(a.get(), nullptr, 0), zOK);
  EXPECT_NE(runA, heights(a.get(), 1)) << "the next run draws new noise";
}
