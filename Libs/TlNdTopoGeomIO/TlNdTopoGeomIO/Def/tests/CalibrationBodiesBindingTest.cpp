// Every calibration body against the hand-written table of its engine values: get reads each member
// from its own location with its conversion, set writes each member to its own location only, and a get
// followed by a set leaves the engine as it was, except where the listed conversions change a value.
#include <cmath>
#include <limits>
#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>
#include <topo/TopoTestHooks.h>
#include <TlNdTopoGeomIO/Def/CalibrationBodies.h>
#include "CalibrationBodiesTestTable.h"

using namespace TgIoTest::Bodies;
using ZykTopoTest::BodyBytes;
using ZykTopoTest::ScopedElement;

namespace {

// Joins the set in its sorted order with ", " between keys, so an empty set gives "" and a failing
// EXPECT_EQ against "" prints the changed keys.
std::string Keys(const std::set<std::string>& keys) {
  std::string out;
  for (const auto& k : keys) out += (out.empty() ? "" : ", ") + k;
  return out;
}

} // namespace

// For each body kind in the table: seed every engine value, run Get, and compare each row's member
// with ExpectedMember, which applies the row's conversion to what the engine holds at that
// location.
TEST(TgIo_CalibrationBodies, GetReadsEveryMemberFromItsOwnEngineValue) {
  for (const BodyKind& kind : AllBodies()) {
    // SCOPED_TRACE puts the body's name on every failure inside the loop.
    SCOPED_TRACE(kind.name);
    ScopedElement e;
    SeedAll(e.get());
    auto body = kind.make();
    kind.get(*body, e.get());
    for (const Row& row : kind.rows)
      EXPECT_EQ(MemberValue(*body, row.key), ExpectedMember(e.get(), row)) << row.key << " from " << row.loc.Text();
  }
}

// Get then Set on a seeded engine, compared byte for byte; this relies on SeedAll seeding values
// the conversions keep, and the seeds they alter are listed in the round-trip test below.
TEST(TgIo_CalibrationBodies, GetThenSetLeavesTheEngineByteIdentical) {
  for (const BodyKind& kind : AllBodies()) {
    SCOPED_TRACE(kind.name);
    ScopedElement e;
    SeedAll(e.get());
    const auto seeded = BodyBytes(e.get());
    auto body = kind.make();
    kind.get(*body, e.get());
    kind.set(*body, e.get());
    EXPECT_EQ(Keys(Changed(seeded, BodyBytes(e.get()))), "");
  }
}

// One row at a time: give that member a fresh value, run the whole Set, then check that something
// changed and that every changed key lies in the row's own location.
TEST(TgIo_CalibrationBodies, SetWritesEachMemberToItsOwnEngineValueOnly) {
  for (const BodyKind& kind : AllBodies()) {
    SCOPED_TRACE(kind.name);
    ScopedElement e;
    SeedAll(e.get());
    auto body = kind.make();
    kind.get(*body, e.get());
    auto before = BodyBytes(e.get());
    for (const Row& row : kind.rows) {
      MemberAt(*body, row.key).SetVariant(FreshValue(*body, row.key));
      // Set writes every member, but the others still hold what the previous Set wrote, so only
      // this row's bytes should move.
      kind.set(*body, e.get());
      const auto after = BodyBytes(e.get());
      const std::set<std::string> changed = Changed(before, after);
      const std::set<std::string> allowed = BytesKeys(row.loc);
      EXPECT_FALSE(changed.empty()) << row.key << ": nothing reached " << row.loc.Text();
      for (const std::string& key : changed) EXPECT_EQ(allowed.count(key), 1u) << row.key << " also changed " << key;
      // The engine must now hold ExpectedEngine, the row's conversion applied back to the member's
      // value.
      EXPECT_EQ(Read(e.get(), row.loc), ExpectedEngine(*body, row)) << row.key << " into " << row.loc.Text();
      // Moving the baseline forward makes each row's check see only its own change.
      before = after;
    }
  }
}

// Engine values that a get and a set do not keep: what the engine holds afterwards, nothing else changed.
TEST(TgIo_CalibrationBodies, RoundTripChangesOnlyTheListedValues) {
  // NaN can serve as a seed even though it never equals itself; the checks compare only the after
  // values, and all of those are numbers.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* body;
    Loc loc;
    double seeded, after;
  } cases[] = {
      {"TripleBallsParams", SlotZ(26), -6, 6},                        // shown as its magnitude
      {"CylinderPyramidParams", SlotY(31), 3.5, 4},                   // a count
      {"CylinderPyramidParams", SlotY(31), -0.5, -1},
      {"CylinderPyramidParams", SlotY(31), nan, 0},
      {"CylinderPyramidParams", SlotY(31), 1e12, 2147483647.0},
      {"DotsPlaneParams", SlotZ(37), 7, 3},                           // shapes 1 to 3
      {"DotsPlaneParams", SlotZ(37), 2.5, 3},
      {"DotsPlaneParams", SlotZ(37), -0.4, 1},
      {"DotsPlaneParams", SlotZ(37), 0, 1},
      {"PolygonSphereParams", Int(56), 3, 4},                         // sides 4 to 6
      {"PolygonSphereParams", Int(56), 8, 6},
      {"PyramidGridBallsParams", RecI("PyramidGridBallParams", 96), 5, 1}, // a flag
      {"GridPlaneParams", SlotY(25), -2, 0},                          // no ball
      {"SphereParams", Bool(78), -1, 0},                              // a flag that is not above 0
      {"BallBarParams", Bool(10), -1, 1},                             // a flag that is not 0
  };
  // Each case seeds one location on top of SeedAll, and a Get followed by a Set must leave exactly
  // the listed after value there.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.body) + " " + c.loc.Text() + " " + std::to_string(c.seeded));
    const BodyKind& kind = BodyNamed(c.body);
    ScopedElement e;
    SeedAll(e.get());
    // Flag locations are seeded with an integer through the raw hook, the other locations through
    // Write.
    if (c.loc.kind == Loc::BoolCode) ZykTopoTest::SetBodyBoolRaw(e.get(), c.loc.number, static_cast<int>(c.seeded));
    else Write(e.get(), c.loc, c.seeded);
    const auto before = BodyBytes(e.get());
    auto body = kind.make();
    kind.get(*body, e.get());
    kind.set(*body, e.get());
    EXPECT_EQ(Read(e.get(), c.loc), c.after);
    // Only the bytes of this location may change: BytesKeys of the location is the whole expected
    // set.
    EXPECT_EQ(Changed(before, BodyBytes(e.get())), BytesKeys(c.loc));
  }
}

// A dark background (0 included) is written as minus the spacing, so +0 comes back as -0.
TEST(TgIo_CalibrationBodies, GridPlaneZeroSpacingComesBackNegativeZero) {
  ScopedElement e;
  // Only Z of slot 25 is seeded, to 0, which reads as a dark background with spacing 0.
  ASSERT_EQ(ZykGlobalParams_SetCalibrationBodyZ(e.gp(), 0.0, 25), zOK);
  TgIoCalibrationBodies::GridPlaneParams grid;
  grid.GetParamAttrs(e.get());
  EXPECT_FALSE(grid.back.Get());
  EXPECT_EQ(grid.spacing.Get(), 0);
  grid.SetParamAttrs(e.get());
  const double z = ZykGlobalParams_CalibrationBody(e.gp(), 25).Z;
  EXPECT_EQ(z, 0);
  // EXPECT_EQ passes for -0 just as for +0, so only signbit shows that the value came back
  // negative.
  EXPECT_TRUE(std::signbit(z));
}

// A missing element: get leaves every member as it was, set throws status 0 with the body's origin.
TEST(TgIo_CalibrationBodies, NullHandleGetLeavesMembersSetThrowsStatusZero) {
  // Every member gets a fresh value first, so an unchanged member after the null Get shows that
  // the Get wrote nothing into it.
  for (const BodyKind& kind : AllBodies()) {
    SCOPED_TRACE(kind.name);
    auto body = kind.make();
    for (const Row& row : kind.rows) MemberAt(*body, row.key).SetVariant(FreshValue(*body, row.key));
    std::vector<double> before;
    for (const Row& row : kind.rows) before.push_back(MemberValue(*body, row.key));
    kind.get(*body, nullptr);
    for (size_t i = 0; i < kind.rows.size(); ++i) EXPECT_EQ(MemberValue(*body, kind.rows[i].key), before[i]) << kind.rows[i].key;
    try {
      // A throw of another type escapes this catch and gtest reports it as an uncaught exception;
      // no throw at all reaches ADD_FAILURE.
      kind.set(*body, nullptr);
      ADD_FAILURE() << "set threw nothing";
    } catch (const Tl::Exception& error) {
      EXPECT_EQ(error.Status(), 0);
      // The expected origin is built from the namespace, the body's table name and the method.
      EXPECT_EQ(error.Origin(), "TgIoCalibrationBodies::" + kind.name + "::SetParamAttrs");
      EXPECT_NE(error.File().find("CalibrationBodies"), std::string::npos);
    }
  }
}

// An element that answers no record: the block bodies keep their members on get, and set throws status
// 0 with the body's origin before any other engine call.
TEST(TgIo_CalibrationBodies, NullRecordGetLeavesMembersSetThrowsStatusZero) {
  for (const char* name : {"CubidGaugeParams", "WedgePyramidParams", "SidePyramidParams", "SphereArrayParams",
                           "InclinedBallPlateParams", "PyramidGridBallsParams"}) {
    SCOPED_TRACE(name);
    const BodyKind& kind = BodyNamed(name);
    ScopedElement e;
    SeedAll(e.get());
    // The globals stay seeded while the body records are dropped, so the element answers no
    // record.
    ZykTopoTest::DropBodyRecords(e.get());
    auto body = kind.make();
    for (const Row& row : kind.rows) MemberAt(*body, row.key).SetVariant(FreshValue(*body, row.key));
    std::vector<double> before;
    for (const Row& row : kind.rows) before.push_back(MemberValue(*body, row.key));
    ZykTopoTest::EngineJournal journal;
    kind.get(*body, e.get());
    for (size_t i = 0; i < kind.rows.size(); ++i) EXPECT_EQ(MemberValue(*body, kind.rows[i].key), before[i]) << kind.rows[i].key;
    // CatchTlException returns the exception if one was thrown; an empty result fails the ASSERT,
    // which returns from the whole test and skips the bodies still to come.
    const auto error = Tl::Testing::CatchTlException([&] { kind.set(*body, e.get()); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->Status(), 0);
    EXPECT_EQ(error->Origin(), "TgIoCalibrationBodies::" + kind.name + "::SetParamAttrs");
    // The journal covers both Get and Set, so any call other than the global-parameter reads and
    // writes, a record build among them, fails here.
    for (const std::string& call : journal.Names())
      EXPECT_TRUE(call == "ZykElement_GlobalParams" || call.starts_with("ZykGlobalParams_")) << "no build: " << call;
  }
}

// The pyramid bodies show half of the engine's X and Y: seeded 10 and 6 read as bottom width 5 and
// top width 3, and the engine holds 10 and 6 again after each Set, so three rounds end where they
// began.
TEST(TgIo_CalibrationBodies, PyramidHalvingOnGetKeepsWidthsOverGetThenSet) {
  for (const char* name : {"PyramidParams", "SixSidePyramodParams"}) {
    SCOPED_TRACE(name);
    const BodyKind& kind = BodyNamed(name);
    // Each pyramid's engine slot is its type id; the check at the end expects the two slots to be
    // 5 and 7.
    const int slot = kind.typeId;
    ScopedElement e;
    ASSERT_EQ(ZykGlobalParams_SetCalibrationBodyX(e.gp(), 10, slot), zOK);
    ASSERT_EQ(ZykGlobalParams_SetCalibrationBodyY(e.gp(), 6, slot), zOK);
    ASSERT_EQ(ZykGlobalParams_SetCalibrationBodyZ(e.gp(), 4, slot), zOK);
    auto body = kind.make();
    for (int round = 0; round < 3; ++round) {
      kind.get(*body, e.get());
      kind.set(*body, e.get());
    }
    EXPECT_EQ(MemberValue(*body, "bottomWidth"), 5);
    EXPECT_EQ(MemberValue(*body, "topWidth"), 3);
    EXPECT_EQ(MemberValue(*body, "height"), 4);
    const ZykVector3d v = ZykGlobalParams_CalibrationBody(e.gp(), slot);
    EXPECT_EQ(v.X, 10);
    EXPECT_EQ(v.Y, 6);
    EXPECT_EQ(v.Z, 4);
    // The other pyramid's slot is never touched.
    EXPECT_EQ(ZykGlobalParams_CalibrationBody(e.gp(), slot == 5 ? 7 : 5).X, 0);
  }
}

// useBall means radius above 0, whatever the spacing; the radius shows as held even when negative,
// and Set writes and keeps it only when useBall is set, otherwise 0. Example: -1 reads as no ball,
// and after Set both engine and member hold 0.
TEST(TgIo_CalibrationBodies, GridPlaneUseBallIsEngineBallRadiusAboveZero) {
  struct Case {
    double radius, spacing;
    bool useBall;
  } cases[] = {{2, 5, true}, {5, 5, true}, {8, 5, true}, {0, 5, false}, {-1, 5, false}, {0.001, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.radius) + " / " + std::to_string(c.spacing));
    ScopedElement e;
    ASSERT_EQ(ZykGlobalParams_SetCalibrationBodyY(e.gp(), c.radius, 25), zOK);
    ASSERT_EQ(ZykGlobalParams_SetCalibrationBodyZ(e.gp(), c.spacing, 25), zOK);
    TgIoCalibrationBodies::GridPlaneParams grid;
    grid.GetParamAttrs(e.get());
    EXPECT_EQ(grid.useBall.Get(), c.useBall);
    EXPECT_EQ(grid.ballRadius.Get(), c.radius) << "the radius shows as the engine holds it";
    grid.SetParamAttrs(e.get());
    EXPECT_EQ(ZykGlobalParams_CalibrationBody(e.gp(), 25).Y, c.useBall ? c.radius : 0.0);
    EXPECT_EQ(grid.ballRadius.Get(), c.useBall ? c.radius : 0.0);
  }
}

// The marker type comes from the engine, but method has no engine value: Get leaves the preset 2,
// and changing it to 1 before Set moves no byte.
TEST(TgIo_CalibrationBodies, CheckerboardGetLeavesMethodUntouched) {
  ScopedElement e;
  ASSERT_EQ(ZykGlobalParams_SetCheckerBoardMarkerType(e.gp(), 7), zOK);
  TgIoCalibrationBodies::CheckerBoardParams board;
  board.method = 2;
  ZykTopoTest::EngineJournal journal;
  board.GetParamAttrs(e.get());
  EXPECT_EQ(board.markerType.Get(), 7);
  EXPECT_EQ(board.method.Get(), 2);
  const auto before = BodyBytes(e.get());
  board.method = 1;
  board.SetParamAttrs(e.get());
  EXPECT_TRUE(Changed(before, BodyBytes(e.get())).empty()) << "the engine keeps no method";
}

TEST(TgIo_CalibrationBodies, DoubleToIntSaturatesWithNanGivingZero) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const int32_t max = std::numeric_limits<int32_t>::max(), min = std::numeric_limits<int32_t>::min();
  struct Count {
    double engine;
    int32_t shown;
  } counts[] = {{1e12, max}, {-1e12, min}, {inf, max}, {-inf, min}, {nan, 0}, {2147483647.4, max}, {-2147483648.6, min}};
  for (const Count& c : counts) {
    ScopedElement e;
    ASSERT_EQ(ZykGlobalParams_SetCalibrationBodyY(e.gp(), c.engine, 31), zOK);
    TgIoCalibrationBodies::CylinderPyramidParams body;
    body.GetParamAttrs(e.get());
    EXPECT_EQ(body.pyramidCount.Get(), c.shown) << c.engine;
  }
  // The same conversion feeds the dots shape code, whose sign selects the random pattern and whose
  // size is clamped to 3; -2147483648.0 is the int32 minimum, whose negation has no int32 value,
  // and it still reads as random shape 3.
  struct Shape {
    double engine;
    bool useRand;
    int shape;
  } shapes[] = {{1e12, false, 3}, {-1e12, true, 3}, {inf, false, 3}, {-inf, true, 3}, {nan, false, 1}, {-2147483648.0, true, 3}};
  for (const Shape& s : shapes) {
    ScopedElement e;
    ASSERT_EQ(ZykGlobalParams_SetCalibrationBodyZ(e.gp(), s.engine, 37), zOK);
    TgIoCalibrationBodies::DotsPlaneParams dots;
    dots.GetParamAttrs(e.get());
    EXPECT_EQ(dots.useRand.Get(), s.useRand) << s.engine;
    EXPECT_EQ(dots.shape.Get(), s.shape) << s.engine;
  }
}

// Counts round half away from zero (2.5 to 3, -2.5 to -3, 0.49 to 0), and Set writes the rounded
// count back to Y(31) as a whole number.
TEST(TgIo_CalibrationBodies, CountsRoundToNearestHalvesAwayFromZero) {
  const std::pair<double, int> cases[] = {{2.5, 3}, {-2.5, -3}, {0.4, 0}, {0, 0}, {3.5, 4}, {-0.5, -1}, {0.49, 0}, {-1.49, -1}};
  for (const auto& [engine, shown] : cases) {
    ScopedElement e;
    ASSERT_EQ(ZykGlobalParams_SetCalibrationBodyY(e.gp(), engine, 31), zOK);
    TgIoCalibrationBodies::CylinderPyramidParams body;
    body.GetParamAttrs(e.get());
    EXPECT_EQ(body.pyramidCount.Get(), shown) << engine;
    body.SetParamAttrs(e.get());
    EXPECT_EQ(ZykGlobalParams_CalibrationBody(e.gp(), 31).Y, shown) << engine;
  }
}

// Z(37) holds the shape, with its sign as the random flag. On read the value is rounded, a
// negative result means random, and its size is clamped to 1..3: -0.4 rounds to 0 and reads as
// plain shape 1, while -3.5 rounds to -4 and reads as random shape 3.
TEST(TgIo_CalibrationBodies, DotsShapeCodeCarriesShapeAndRandomPattern) {
  struct Case {
    double engine;
    bool useRand;
    int shape;
  } cases[] = {{0, false, 1}, {-2, true, 2}, {7, false, 3}, {-0.4, false, 1}, {2.5, false, 3},
               {-3.5, true, 3}, {1.49, false, 1}, {-1, true, 1}, {2, false, 2}};
  for (const Case& c : cases) {
    ScopedElement e;
    ASSERT_EQ(ZykGlobalParams_SetCalibrationBodyZ(e.gp(), c.engine, 37), zOK);
    TgIoCalibrationBodies::DotsPlaneParams dots;
    dots.GetParamAttrs(e.get());
    EXPECT_EQ(dots.useRand.Get(), c.useRand) << c.engine;
    EXPECT_EQ(dots.shape.Get(), c.shape) << c.engine;
  }
  // Writes then reads back every combination: Set stores -shape for random and shape otherwise,
  // and a fresh Get recovers both members.
  for (bool useRand : {false, true})
    for (int shape : {1, 2, 3}) {
      ScopedElement e;
      TgIoCalibrationBodies::DotsPlaneParams dots;
      dots.useRand = useRand;
      dots.shape = shape;
      dots.SetParamAttrs(e.get());
      EXPECT_EQ(ZykGlobalParams_CalibrationBody(e.gp(), 37).Z, useRand ? -shape : shape);
      TgIoCalibrationBodies::DotsPlaneParams back;
      back.GetParamAttrs(e.get());
      EXPECT_EQ(back.useRand.Get(), useRand);
      EXPECT_EQ(back.shape.Get(), shape);
    }
}

// The grid plane's background is the sign of Z(25): positive reads as back set, zero or negative
// as not, and the spacing is the magnitude, so -0.5 gives 0.5.
TEST(TgIo_CalibrationBodies, GridPlaneBackgroundIsTheSignOfTheSpacing) {
  const std::tuple<double, bool, double> reads[] = {{-4, false, 4}, {4, true, 4}, {0, false, 0}, {-0.5, false, 0.5}};
  for (const auto& [engine, back, spacing] : reads) {
    ScopedElement e;
    ASSERT_EQ(ZykGlobalParams_SetCalibrationBodyZ(e.gp(), engine, 25), zOK);
    TgIoCalibrationBodies::GridPlaneParams grid;
    grid.GetParamAttrs(e.get());
    EXPECT_EQ(grid.back.Get(), back) << engine;
    EXPECT_EQ(grid.spacing.Get(), spacing) << engine;
  }
  // Set puts the sign back: spacing 4 goes out as 4 with back set and as -4 without.
  for (bool back : {true, false}) {
    ScopedElement e;
    TgIoCalibrationBodies::GridPlaneParams grid;
    grid.back = back;
    grid.spacing = 4.0;
    grid.SetParamAttrs(e.get());
    EXPECT_EQ(ZykGlobalParams_CalibrationBody(e.gp(), 25).Z, back ? 4 : -4);
  }
}

// The side count in Int(56) is clamped to 4..6 on read, for inputs from -100 up to the int
// maximum, and Set writes the clamped count back.
TEST(TgIo_CalibrationBodies, PolygonSideCountIsLimitedToFourToSix) {
  const std::pair<int, int> cases[] = {{3, 4}, {8, 6}, {5, 5}, {4, 4}, {6, 6}, {-100, 4}, {std::numeric_limits<int>::max(), 6}};
  for (const auto& [engine, shown] : cases) {
    ScopedElement e;
    ASSERT_EQ(ZykGlobalParams_SetCalibrationBodyInt(e.gp(), engine, 56), zOK);
    TgIoCalibrationBodies::PolygonSphereParams polygon;
    polygon.GetParamAttrs(e.get());
    EXPECT_EQ(polygon.sideCount.Get(), shown) << engine;
    polygon.SetParamAttrs(e.get());
    EXPECT_EQ(ZykGlobalParams_CalibrationBodyInt(e.gp(), 56), shown) << engine;
  }
}

// The sphere takes its plane flag when above 0, the ball bar when not 0, and both write 1 or 0.
TEST(TgIo_CalibrationBodies, TwoReadingsOfAnEngineFlag) {
  // With -1 the two readers disagree: the sphere sees false and the ball bar true, and each writes
  // its own reading back.
  const std::tuple<int, bool, bool> cases[] = {{0, false, false}, {1, true, true}, {-1, false, true}, {7, true, true}};
  for (const auto& [engine, sphereReads, ballBarReads] : cases) {
    ScopedElement e;
    ZykTopoTest::SetBodyBoolRaw(e.get(), 78, engine);
    ZykTopoTest::SetBodyBoolRaw(e.get(), 10, engine);
    TgIoCalibrationBodies::SphereParams sphere;
    TgIoCalibrationBodies::BallBarParams ballBar;
    sphere.GetParamAttrs(e.get());
    ballBar.GetParamAttrs(e.get());
    EXPECT_EQ(sphere.usePlane.Get(), sphereReads) << engine;
    EXPECT_EQ(ballBar.usePlane.Get(), ballBarReads) << engine;
    ZykTopoTest::EngineJournal journal;
    sphere.SetParamAttrs(e.get());
    ballBar.SetParamAttrs(e.get());
    // Only the bool writes are checked: args[0] is the flag written and args[1] the location, 78
    // for the sphere and 10 for the ball bar.
    for (const auto& call : journal.Calls()) {
      if (call.name == "ZykGlobalParams_SetCalibrationBodyBool") {
        EXPECT_EQ(call.args[0], call.args[1] == 78 ? sphereReads : ballBarReads) << engine;
      }
    }
  }
}

TEST(TgIo_CalibrationBodies, SlotsSharedBetweenBodiesStayApart) {
  ScopedElement e;
  // The folding checkerboard keeps slot 36 Y and Z, the ball bar its X.
  TgIoCalibrationBodies::BallBarParams ballBar;
  TgIoCalibrationBodies::FoldingCheckerParams folding;
  ballBar.planePosZ = 3.0;
  folding.angle = 40.0;
  folding.thick = 2.0;
  // The folding write must not overwrite the ball bar's value in slot 36 X.
  ballBar.SetParamAttrs(e.get());
  folding.SetParamAttrs(e.get());
  ballBar.GetParamAttrs(e.get());
  EXPECT_EQ(ballBar.planePosZ.Get(), 3.0);
  ZykTopoTest::EngineJournal journal;
  // A second folding Set, made with the ball bar's value already in place, still leaves X at 3.
  folding.SetParamAttrs(e.get());
  EXPECT_EQ(ZykGlobalParams_CalibrationBody(e.gp(), 36).X, 3.0);
  // The square bar's marker cone and the cone body share slot 4; the two square bars with balls slot 21.
  TgIoCalibrationBodies::ConeParams cone;
  TgIoCalibrationBodies::CubeParams cube;
  cube.cone.radius1 = 4.0;
  // Only the cube's nested cone is written, and then the standalone cone reads the same slot.
  cube.cone.SetParamAttrs(e.get());
  cone.GetParamAttrs(e.get());
  EXPECT_EQ(cone.radius1.Get(), 4.0);
  TgIoCalibrationBodies::CubeSphereParams balls;
  TgIoCalibrationBodies::CubeSphereNormalParams defined;
  balls.distance = 12.0;
  // One square bar with balls writes the distance, and the other reads it back from the shared
  // slot 21.
  balls.SetParamAttrs(e.get());
  defined.GetParamAttrs(e.get());
  EXPECT_EQ(defined.distance.Get(), 12.0);
  // The convex and concave cone bodies keep their values apart.
  TgIoCalibrationBodies::ConvexConeParams convex;
  TgIoCalibrationBodies::ConcaveConeParams concave;
  convex.height = 9.0;
  convex.SetParamAttrs(e.get());
  concave.GetParamAttrs(e.get());
  // The concave body reads 0 after the convex one wrote 9, so their heights go to different
  // places.
  EXPECT_EQ(concave.height.Get(), 0.0);
}

// Checks the exact sequence of engine calls for chosen bodies, with the element lookup left out
// and the prefix cut off; for example, the cylinder pyramid writes two slots in turn, and the dots
// plane adds three count setters after its six slot writes.
TEST(TgIo_CalibrationBodies, GetAndSetFollowTheEnginesOrder) {
  struct Case {
    const char* body;
    bool set;
    std::vector<std::string> calls; // engine calls after the global parameters, names without prefix
  } cases[] = {
      {"CylinderPyramidParams", true, {"SetCalibrationBodyX", "SetCalibrationBodyY", "SetCalibrationBodyZ", "SetCalibrationBodyX",
                                        "SetCalibrationBodyY", "SetCalibrationBodyZ"}},
      {"CubeSphereParams", true, {"SetCalibrationBodyX", "SetCalibrationBodyZ", "SetCalibrationBodyY"}},
      {"DrawingPlaneParams", false, {"DrawingPlaneContourMode", "DrawingPlaneShape", "CalibrationBody", "CalibrationBody",
                                     "CalibrationBody", "CalibrationBody", "CalibrationBody"}},
      {"DrawingPlaneParams", true, {"SetCalibrationBodyX", "SetCalibrationBodyY", "SetCalibrationBodyZ", "SetCalibrationBodyX",
                                    "SetCalibrationBodyY", "SetDrawingPlaneShape", "SetDrawingPlaneContourMode"}},
      {"DotsPlaneParams", true, {"SetCalibrationBodyX", "SetCalibrationBodyY", "SetCalibrationBodyZ", "SetCalibrationBodyX",
                                 "SetCalibrationBodyY", "SetCalibrationBodyZ", "SetDotsPlaneCountX", "SetDotsPlaneCountY",
                                 "SetDotsPlaneCount"}},
      {"RandomMarkersParams", true, {"SetStickMarkerRadius", "SetStickMarkerThick", "SetStickMarkerCount"}},
      {"CubeParams", true, {"SetCalibrationBodyX", "SetCalibrationBodyY", "SetCalibrationBodyZ", "SetMarkType", "SetMarkCount",
                            "SetCalibrationBodyY", "SetCalibrationBodyZ"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.body) + (c.set ? " set" : " get"));
    const BodyKind& kind = BodyNamed(c.body);
    ScopedElement e;
    auto body = kind.make();
    if (c.set) kind.get(*body, e.get()); // the square bar hides its marker cone
    ZykTopoTest::EngineJournal journal;
    (c.set ? kind.set : kind.get)(*body, e.get());
    std::vector<std::string> names;
    for (const auto& call : journal.Calls())
      if (call.name != "ZykElement_GlobalParams") names.push_back(call.name.substr(call.name.find('_') + 1));
    EXPECT_EQ(names, c.calls);
  }
  // The cylinder part of the pyramid around a cylinder goes X (diameter), Y (count), Z; the stick
  // markers' radius and thickness take 0 as their third argument.
  ScopedElement e;
  TgIoCalibrationBodies::CylinderPyramidParams pyramid;
  pyramid.cylinderRadius = 2.5;
  pyramid.pyramidCount = 6;
  TgIoCalibrationBodies::RandomMarkersParams markers;
  markers.radius = 1.5;
  ZykTopoTest::EngineJournal journal;
  pyramid.SetParamAttrs(e.get());
  markers.SetParamAttrs(e.get());
  const auto calls = journal.Calls();
  std::vector<std::vector<double>> args;
  for (const auto& call : calls)
    if (call.name != "ZykElement_GlobalParams") args.push_back(call.args);
  // The pyramid makes six slot writes and the markers three setter calls. args[3] is the
  // cylinder's X write, radius 2.5 sent as diameter 5 to body 31; args[4] is the count 6, and
  // args[6] is the marker radius 1.5 followed by 0.
  ASSERT_EQ(args.size(), 9u);
  EXPECT_EQ(args[3], (std::vector<double>{5, 31}));
  EXPECT_EQ(args[4], (std::vector<double>{6, 31}));
  EXPECT_EQ(args[6], (std::vector<double>{1.5, 0}));
}
