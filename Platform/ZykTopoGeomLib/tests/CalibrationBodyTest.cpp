// The calibration body's named values, records and builds: what a new element holds, what the setters
// refuse, records edited in place, builds from the records, the used object and the configuration file.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <gtest/gtest.h>
#include <zApiTest/TempDriveRoot.h>
#include <ZykTopoGeomLib/ZykTopoGeomLib.h>
#include <topo/TopoTestHooks.h>

using ZykTopoTest::BodyBytes;
using ZykTopoTest::ScopedElement;

namespace {

// Writes a value of its own into every body value a configuration keeps; `seed` tells variants apart.
void FillBody(ZykElement* e, int seed) {
  // ASSERT_EQ in a void helper returns from this helper only, so the caller goes on after a failed
  // setter and sees the damage in its own checks.
  ZykGlobalParams* gp = ZykElement_GlobalParams(e);
  // Seed 1 gives 0.001 and seed 2 gives 0.002, so every double differs between the two variants.
  // For example, the stick radius is 0.101 for seed 1 and 0.102 for seed 2.
  const double s = seed * 0.001;
  ASSERT_EQ(ZykGlobalParams_SetMarkType(gp, 2 + seed), zOK);
  ASSERT_EQ(ZykGlobalParams_SetMarkCount(gp, 1 + seed), zOK);
  ASSERT_EQ(ZykGlobalParams_SetCheckerBoardMarkerType(gp, 3 + seed), zOK);
  ASSERT_EQ(ZykGlobalParams_SetDotsPlaneCountX(gp, 10 + seed), zOK);
  ASSERT_EQ(ZykGlobalParams_SetDotsPlaneCountY(gp, 11 + seed), zOK);
  ASSERT_EQ(ZykGlobalParams_SetDotsPlaneCount(gp, 12 + seed), zOK);
  // seed % 4 keeps the shape in 0..3, the range the setter accepts (4 and -1 are refused below).
  ASSERT_EQ(ZykGlobalParams_SetDrawingPlaneShape(gp, seed % 4), zOK);
  // 1 + seed % 3 keeps the contour mode in 1..3; 0 is refused.
  ASSERT_EQ(ZykGlobalParams_SetDrawingPlaneContourMode(gp, 1 + seed % 3), zOK);
  // Index 0 is the one accepted; index 1 gives zERROR_RANGE.
  ASSERT_EQ(ZykGlobalParams_SetStickMarkerRadius(gp, 0.1 + s, 0), zOK);
  ASSERT_EQ(ZykGlobalParams_SetStickMarkerThick(gp, 0.2 + s, 0), zOK);
  ASSERT_EQ(ZykGlobalParams_SetStickMarkerCount(gp, 40 + seed), zOK);
  // Cone indices 0..4 are accepted; 5 is refused. Concave values are negative so they cannot
  // coincide with the convex ones.
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(ZykGlobalParams_SetConvexConeParam(gp, i + 0.3 + s, i), zOK);
    ASSERT_EQ(ZykGlobalParams_SetConcaveConeParam(gp, -i - 0.7 - s, i), zOK);
  }
  // The records are written through pointers into the element, with no setter, and BodyBytes must
  // still see the change.
  ZykCuboidGaugePlate* gauge = ZykGlobalParams_CuboidGaugePlate(gp);
  gauge->plateWidth = 50 + s;
  gauge->height = 5.5 + s;
  ZykWedgePyramid* wedge = ZykGlobalParams_WedgePyramidParams(gp);
  wedge->wedgeAngle = 33.3 + s;
  wedge->pyramidCenterY = -1.1 - s;
  ZykSidePyramid* side = ZykGlobalParams_SidePyramidParams(gp);
  side->zDistance = 7.7 + s;
  side->zCount = 3 + seed;
  side->sideMask = 36 + seed;
  side->coord = BodyCoordRecord{1 + s, 2, 3, 4, 5, 6, 14, 0};
  // Alternates 0 and 1 with the seed, so the two variants differ here too.
  side->coordUsed = seed % 2;
  // (i + seed) % 4 keeps every side mode in 0..3.
  for (int i = 0; i < 6; ++i) side->sideModes[i] = (i + seed) % 4;
  ZykSphereArrayPlate* plate = ZykGlobalParams_SphereArrayPlate(gp);
  plate->radius = 2.25 + s;
  plate->centerHeight = 9.5;
  plate->yCount = 8 + seed;
  plate->sidesUsed = seed % 2;
  plate->sideModes[5] = 2;
  plate->coord.mode = 2;
  ZykInclinedPyramidArray* inclined = ZykGlobalParams_InclinedPyramidArray(gp);
  inclined->yDistance = 4.4 + s;
  inclined->xCount = 6 + seed;
  inclined->coord.C = -30 - s;
  ZykPyramidGridBall* grid = ZykGlobalParams_PyramidGridBallParams(gp);
  grid->baseHeight = 1.75 + s;
  grid->onFlankSides = 5 + seed;
  grid->coord.Y = 0.5 + s;
  grid->coordUsed = 0;
}

} // namespace

// BodyBytes maps each stored body value to its bytes. Each key must appear exactly once, so no
// value is missing from what is compared and saved.
TEST(ZykTopo_CalibrationBody, ANewElementHoldsEveryBodyValue) {
  ScopedElement e;
  const auto bytes = BodyBytes(e.get());
  for (int slot : {1, 2, 3, 4, 5, 6, 7, 8, 14, 19, 20, 21, 22, 25, 26, 27, 28, 31, 34, 35, 36, 37, 38, 39, 40})
    for (const char* axis : {"x", "y", "z"}) EXPECT_EQ(bytes.count("slot." + std::to_string(slot) + "." + axis), 1u) << slot;
  for (const char* key : {"int.36", "int.56", "bool.10", "bool.78", "MarkType", "MarkCount", "CheckerBoardMarkerType",
                          "DotsPlaneCountX", "DotsPlaneCountY", "DotsPlaneCount", "DrawingPlaneShape",
                          "DrawingPlaneContourMode", "StickMarkerRadius", "StickMarkerThick", "StickMarkerCount",
                          "ConvexConeParam.4", "ConcaveConeParam.0", "CuboidGaugePlate+116", "WedgePyramidParams+76",
                          "SidePyramidParams+192", "SphereArrayPlate+216", "InclinedPyramidArray+168",
                          "PyramidGridBallParams+168"})
    EXPECT_EQ(bytes.count(key), 1u) << key;
  ZykGlobalParams* gp = e.gp();
  // A new element starts with these defaults, not with zero, so a reset to zero would show up
  // here.
  EXPECT_EQ(ZykGlobalParams_CalibrationBodyInt(gp, 36), 1) << "one folding plane";
  EXPECT_EQ(ZykGlobalParams_CalibrationBodyInt(gp, 56), 6) << "a hexagonal bar";
  EXPECT_EQ(ZykGlobalParams_DrawingPlaneContourMode(gp), 2);
  EXPECT_EQ(ZykGlobalParams_SidePyramidParams(gp)->sideMask, 0x3F);
  EXPECT_EQ(ZykGlobalParams_SidePyramidParams(gp)->coordUsed, 1);
  EXPECT_EQ(ZykGlobalParams_SphereArrayPlate(gp)->sidesUsed, 1);
  EXPECT_EQ(ZykGlobalParams_InclinedPyramidArray(gp)->coordUsed, 1);
  EXPECT_EQ(ZykGlobalParams_PyramidGridBallParams(gp)->coordUsed, 1);
  EXPECT_EQ(ZykGlobalParams_EditUseMarker(gp), 1);
}

// A refused value must leave the stored one untouched. The shape stays 3 after 4 and -1 are
// refused.
TEST(ZykTopo_CalibrationBody, SettersRefuseWhatTheEngineCannotHold) {
  ScopedElement e;
  ZykGlobalParams* gp = e.gp();
  EXPECT_EQ(ZykGlobalParams_SetDrawingPlaneShape(gp, 3), zOK);
  EXPECT_EQ(ZykGlobalParams_SetDrawingPlaneShape(gp, 4), zERROR_PARAMETER);
  EXPECT_EQ(ZykGlobalParams_SetDrawingPlaneShape(gp, -1), zERROR_PARAMETER);
  EXPECT_EQ(ZykGlobalParams_DrawingPlaneShape(gp), 3);
  EXPECT_EQ(ZykGlobalParams_SetDrawingPlaneContourMode(gp, 0), zERROR_PARAMETER);
  EXPECT_EQ(ZykGlobalParams_SetDrawingPlaneContourMode(gp, 3), zOK);
  EXPECT_EQ(ZykGlobalParams_DrawingPlaneContourMode(gp), 3);
  // Only index 0 exists, so index 1 is a range error and the radius keeps its default 0.0.
  EXPECT_EQ(ZykGlobalParams_SetStickMarkerRadius(gp, 1.5, 1), zERROR_RANGE);
  EXPECT_EQ(ZykGlobalParams_SetStickMarkerThick(gp, 0.5, 0), zOK);
  EXPECT_EQ(ZykGlobalParams_StickMarkerRadius(gp), 0.0);
  EXPECT_EQ(ZykGlobalParams_StickMarkerThick(gp), 0.5);
  EXPECT_EQ(ZykGlobalParams_SetConvexConeParam(gp, 2.0, 4), zOK);
  EXPECT_EQ(ZykGlobalParams_SetConvexConeParam(gp, 2.0, 5), zERROR_RANGE);
  EXPECT_EQ(ZykGlobalParams_SetConcaveConeParam(gp, 2.0, -1), zERROR_RANGE);
  EXPECT_EQ(ZykGlobalParams_ConvexConeParam(gp, 4), 2.0);
  // Setting convex index 4 must leave concave index 4 at 0.0, because the two arrays are stored
  // apart.
  EXPECT_EQ(ZykGlobalParams_ConcaveConeParam(gp, 4), 0.0) << "the two cone bodies keep apart";
  EXPECT_EQ(ZykGlobalParams_ConvexConeParam(gp, 5), 0.0);
  // Values without a rule are kept as given, a marker kind without an option included.
  EXPECT_EQ(ZykGlobalParams_SetMarkType(gp, 1), zOK);
  EXPECT_EQ(ZykGlobalParams_MarkType(gp), 1);
  // A negative count has no rule against it, so it reads back as -4.
  EXPECT_EQ(ZykGlobalParams_SetDotsPlaneCount(gp, -4), zOK);
  EXPECT_EQ(ZykGlobalParams_DotsPlaneCount(gp), -4);
}

// Two elements must not share records. Each element's pointer stays the same across calls, and b's
// xCount stays 0 after a's is set.
TEST(ZykTopo_CalibrationBody, RecordsAreTheElementsOwnMemory) {
  ScopedElement a, b;
  ZykSidePyramid* first = ZykGlobalParams_SidePyramidParams(a.gp());
  ASSERT_NE(first, nullptr);
  first->xCount = 4;
  EXPECT_EQ(ZykGlobalParams_SidePyramidParams(a.gp()), first) << "the same record on every call";
  EXPECT_EQ(ZykGlobalParams_SidePyramidParams(a.gp())->xCount, 4);
  EXPECT_NE(ZykGlobalParams_SidePyramidParams(b.gp()), first);
  EXPECT_EQ(ZykGlobalParams_SidePyramidParams(b.gp())->xCount, 0);
  const auto before = BodyBytes(a.get());
  ZykGlobalParams_PyramidGridBallParams(a.gp())->baseHeight = 3.0;
  const auto after = BodyBytes(a.get());
  size_t changed = 0;
  // Counts the keys whose bytes changed between the two snapshots.
  for (const auto& [key, bytes] : after) changed += before.at(key) != bytes;
  // In IEEE 754, 3.0 and 0.0 both have an all-zero lower 32-bit word. BodyBytes splits a record
  // into 4-byte keys, so only one key changes.
  EXPECT_EQ(changed, 1u) << "3.0 differs from 0.0 in its upper word only";
  // That key is +76, so baseHeight's upper word sits at byte 76 of the record.
  EXPECT_NE(after.at("PyramidGridBallParams+76"), before.at("PyramidGridBallParams+76"));
}

// For each body, both a default build and a build at 1000 succeed and count as two builds. A bad
// value is then refused with an error message and no third build, and a null element gives zFAIL.
TEST(ZykTopo_CalibrationBody, BodiesAreBuiltOnlyFromValuesTheyCanBeBuiltFrom) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    int typeId;
    std::function<void(ZykGlobalParams*, double)> put; // a value into the record
    std::function<zStatus(ZykElement*)> build;
    double bad;
  } cases[] = {
      {"double pyramid size", 11, [](ZykGlobalParams* gp, double v) { ZykGlobalParams_CuboidGaugePlate(gp)->topWidth = v; },
       [](ZykElement* e) { return ZykElement_CreateCuboidPlate(e); }, nan},
      {"grid pyramid count", 13, [](ZykGlobalParams* gp, double v) { ZykGlobalParams_SidePyramidParams(gp)->zCount = static_cast<int32_t>(v); },
       [](ZykElement* e) { return ZykElement_UpdateSidePyramid(e, 0); }, 1001},
      {"sphere array count", 17, [](ZykGlobalParams* gp, double v) { ZykGlobalParams_SphereArrayPlate(gp)->xCount = static_cast<int32_t>(v); },
       [](ZykElement* e) { return ZykElement_CreateSphereArrayPlate(e); }, -1},
      {"inclined pyramid size", 18,
       [](ZykGlobalParams* gp, double v) { ZykGlobalParams_InclinedPyramidArray(gp)->plateHeight = v; },
       [](ZykElement* e) { return ZykElement_CreateInclinedPyramid(e); }, std::numeric_limits<double>::infinity()},
      {"pyramid ball grid count", 24, [](ZykGlobalParams* gp, double v) { ZykGlobalParams_PyramidGridBallParams(gp)->yCount = static_cast<int32_t>(v); },
       [](ZykElement* e) { return ZykElement_UpdatePyramidBallGrid(e, 0); }, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedElement e;
    EXPECT_EQ(c.build(e.get()), zOK);
    // 1000 is within range for every case. For zCount, 1000 is accepted and 1001 refused, so that
    // field's limit lies between the two.
    c.put(e.gp(), 1000);
    EXPECT_EQ(c.build(e.get()), zOK);
    EXPECT_EQ(ZykTopoTest::BlockBuildCount(e.get(), c.typeId), 2);
    // The bad values cover NaN, infinity, a negative count and counts past the limit, each
    // converted to the field's type by put.
    c.put(e.gp(), c.bad);
    EXPECT_EQ(c.build(e.get()), zERROR_PARAMETER);
    EXPECT_EQ(ZykGlobalParams_HasErrorMessage(e.gp()), ZYK_MESSAGE_ERROR);
    EXPECT_NE(std::string(ZykGlobalParams_ErrorMessage(e.gp())).find("out of range"), std::string::npos);
    // The failed build must not count as a build, so the total stays at the two successful ones.
    EXPECT_EQ(ZykTopoTest::BlockBuildCount(e.get(), c.typeId), 2);
    EXPECT_EQ(c.build(nullptr), zFAIL);
  }
  ScopedElement e;
  // Of the second argument, only 0 is shown to be accepted; 1 and -1 are refused before any build.
  EXPECT_EQ(ZykElement_UpdateSidePyramid(e.get(), 1), zERROR_PARAMETER);
  EXPECT_EQ(ZykElement_UpdatePyramidBallGrid(e.get(), -1), zERROR_PARAMETER);
}

// UsedObjectGeneration goes up by one on each rebuild. The used object is rebuilt only when the
// second argument asks for it or when a body value has changed since the last check.
TEST(ZykTopo_CalibrationBody, TheUsedObjectIsRebuiltWhenAskedOrWhenTheBodyChanged) {
  ScopedElement e;
  ZykGlobalParams* gp = e.gp();
  // The first check builds even with 0, since nothing was built before.
  ASSERT_EQ(ZykElement_CheckUsedObject(e.get(), 0, -1), zOK);
  EXPECT_EQ(ZykTopoTest::UsedObjectGeneration(e.get()), 1) << "the first check builds";
  // Nothing changed and no rebuild was asked for, so the generation stays at 1.
  ASSERT_EQ(ZykElement_CheckUsedObject(e.get(), 0, -1), zOK);
  EXPECT_EQ(ZykTopoTest::UsedObjectGeneration(e.get()), 1);
  // 1 forces a rebuild although nothing changed.
  ASSERT_EQ(ZykElement_CheckUsedObject(e.get(), 1, -1), zOK);
  EXPECT_EQ(ZykTopoTest::UsedObjectGeneration(e.get()), 2);
  // One change of each kind: a slot value, the body type, a record field, a named value, a cone
  // entry and a bool. Each must trigger exactly one rebuild.
  const std::function<void()> changes[] = {
      [&] { ZykGlobalParams_SetCalibrationBodyX(gp, 4.0, 2); },
      [&] { ZykGlobalParams_SetCalibrationBodyType(gp, 2, ZykGlobalParams_CalibrationBodyTypeEditable(gp)); },
      [&] { ZykGlobalParams_SidePyramidParams(gp)->sideModes[3] = 1; },
      [&] { ZykGlobalParams_SetStickMarkerCount(gp, 9); },
      [&] { ZykGlobalParams_SetConcaveConeParam(gp, 1.0, 3); },
      [&] { ZykGlobalParams_SetCalibrationBodyBool(gp, 1, 78); },
  };
  // Starts at 2 to match the two builds above; each change must raise it by exactly one.
  int generation = 2;
  for (const auto& change : changes) {
    change();
    ASSERT_EQ(ZykElement_CheckUsedObject(e.get(), 0, -1), zOK);
    EXPECT_EQ(ZykTopoTest::UsedObjectGeneration(e.get()), ++generation);
  }
  // Engine-owned words of a record are not the body's values.
  ZykGlobalParams_SidePyramidParams(gp)->reserved0[1] = 77;
  ASSERT_EQ(ZykElement_CheckUsedObject(e.get(), 0, -1), zOK);
  EXPECT_EQ(ZykTopoTest::UsedObjectGeneration(e.get()), generation);
  // The last argument selects the used object's type. -1 and 5 are accepted; -2 and 30 are
  // refused.
  ASSERT_EQ(ZykElement_CheckUsedObject(e.get(), 0, 5), zOK);
  EXPECT_EQ(ZykTopoTest::UsedObjectType(e.get()), 5);
  EXPECT_EQ(ZykElement_CheckUsedObject(e.get(), 0, -2), zERROR_PARAMETER);
  EXPECT_EQ(ZykElement_CheckUsedObject(e.get(), 0, 30), zERROR_PARAMETER);
  // A null element fails with zFAIL rather than zERROR_PARAMETER.
  EXPECT_EQ(ZykElement_CheckUsedObject(nullptr, 1, -1), zFAIL);
}

// TempDriveRoot maps the C:/ paths used here to a temporary folder, and root.Native gives the real
// path for such a path.
TEST(ZykTopo_CalibrationBody, BodyValuesTravelWithTheConfiguration) {
  zApiTest::TempDriveRoot root;
  ScopedElement e;
  FillBody(e.get(), 1);
  const auto saved = BodyBytes(e.get());
  // The core name sets the file name, which is why Body.tgcfg is opened below.
  ASSERT_EQ(ZykGlobalParams_SetCalibCoreName(e.gp(), "Body"), zOK);
  ASSERT_EQ(ZykElement_StoreSensorConfigration(e.get(), 0), zOK) << ZykGlobalParams_ErrorMessage(e.gp());
  // Seed 2 overwrites every value, so the reopen must actually restore them. The next line makes
  // sure the bytes differ first.
  FillBody(e.get(), 2);
  ASSERT_NE(BodyBytes(e.get()), saved);
  ASSERT_EQ(ZykElement_OpenSensorConfigration(e.get(), "C:/TlTools/TopoGeom/Configuration/Body.tgcfg"), zOK)
      << ZykGlobalParams_ErrorMessage(e.gp());
  // Every body value, records included, must come back byte for byte.
  EXPECT_EQ(BodyBytes(e.get()), saved);

  // The calibration part of a file carries the body values too; the drawing plane's codes are checked.
  const std::string folder = root.Native("C:/TlTools/TopoGeom/External");
  std::filesystem::create_directories(folder);
  // The file starts with the header line "ZykTopoGeomConfig 1", then one "key = value" line per
  // value. Only the values named here change.
  std::ofstream(folder + "/Body.tgcal") << "ZykTopoGeomConfig 1\nbody.markType = 9\nbody.sidePyramid.sideMode.2 = 3\n"
                                           "body.concaveCone.4 = 2.5\nbody.pyramidGridBall.coord.mode = 14\n";
  ASSERT_EQ(ZykElement_LoadCalibrationParams(e.get(), "C:/TlTools/TopoGeom/External/Body.tgcal"), zOK)
      << ZykGlobalParams_ErrorMessage(e.gp());
  EXPECT_EQ(ZykGlobalParams_MarkType(e.gp()), 9);
  EXPECT_EQ(ZykGlobalParams_SidePyramidParams(e.gp())->sideModes[2], 3);
  EXPECT_EQ(ZykGlobalParams_ConcaveConeParam(e.gp(), 4), 2.5);
  EXPECT_EQ(ZykGlobalParams_PyramidGridBallParams(e.gp())->coord.mode, 14);
  // Shape 7 is outside 0..3, so the file is refused as a format error rather than a parameter
  // error.
  std::ofstream(folder + "/Bad.tgcal") << "ZykTopoGeomConfig 1\nbody.drawingPlane.shape = 7\n";
  EXPECT_EQ(ZykElement_LoadCalibrationParams(e.get(), "C:/TlTools/TopoGeom/External/Bad.tgcal"), zERROR_FORMAT);
  // The reserved words are not body values, so a file that sets one is refused.
  std::ofstream(folder + "/Reserved.tgcal") << "ZykTopoGeomConfig 1\nbody.cuboidGaugePlate.reserved = 1\n";
  EXPECT_EQ(ZykElement_LoadCalibrationParams(e.get(), "C:/TlTools/TopoGeom/External/Reserved.tgcal"), zERROR_FORMAT)
      << "the engine's own words are not stored";
}
