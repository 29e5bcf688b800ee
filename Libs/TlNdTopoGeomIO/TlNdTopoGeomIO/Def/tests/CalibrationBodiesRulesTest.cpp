// The calibration bodies' own rules: which members they show, which engine statuses they test, the
// engine calls that build a body, and how they present themselves to the host.
#include <cstring>
#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>
#include <topo/TopoTestHooks.h>
#include <TlNdTopoGeomIO/Def/CalibrationBodies.h>
#include "CalibrationBodiesTestTable.h"
#include "DefTestSupport.h"

using namespace TgIoCalibrationBodies;
using TgIoTest::Hidden;
using TgIoTest::OptionTexts;
using TgIoTest::OptionValues;
using ZykTopoTest::EngineJournal;
using ZykTopoTest::ScopedElement;

namespace {

// Writes a value at a byte offset of a raw engine record. memcpy means the offset need not be
// aligned for the type.
void PutInt(void* record, int offset, int32_t v) { std::memcpy(static_cast<char*>(record) + offset, &v, sizeof v); }
void PutDouble(void* record, int offset, double v) { std::memcpy(static_cast<char*>(record) + offset, &v, sizeof v); }
// Reads a double at a byte offset of a raw engine record. It gives 0 only if the copy itself does
// not happen.
double GetDouble(const void* record, int offset) {
  double v = 0;
  std::memcpy(&v, static_cast<const char*>(record) + offset, sizeof v);
  return v;
}

// Keys of the members shown right now, in member order, so a case can compare the visible set as
// one list.
std::vector<std::string> ShownKeys(const Tl::Params::Group& group) {
  std::vector<std::string> out;
  for (const auto* m : group.Members())
    if (m->IsShown()) out.push_back(m->Key());
  return out;
}

// Number of journaled engine calls with the given name.
size_t CountCalls(const EngineJournal& journal, const std::string& name) { return TgIoTest::CallsTo(journal, name).size(); }

} // namespace

// With editing allowed, type 0 shows only markerType. Types 7 and 8 add the cone, and 2, 9 and 1
// add the radius. In these rows distance appears only where the count is 2 or more. With editing
// refused, every marker member is hidden whatever the type.
TEST(TgIo_CalibrationBodyRules, SquareBarShowsTheMarkerMembersTheKindNeeds) {
  struct Case {
    int edit, type, count;
    std::vector<std::string> shown;
  } cases[] = {
      {1, 0, 3, {"width", "length", "height", "markerType"}},
      {1, 7, 2, {"width", "length", "height", "markerType", "markerCount", "cone", "distance"}},
      {1, 8, 0, {"width", "length", "height", "markerType", "markerCount", "cone"}},
      {1, 2, 1, {"width", "length", "height", "markerType", "markerCount", "radius"}},
      {1, 9, 5, {"width", "length", "height", "markerType", "markerCount", "radius", "distance"}},
      {1, 1, 2, {"width", "length", "height", "markerType", "markerCount", "radius", "distance"}},
      {0, 7, 5, {"width", "length", "height"}},
      {0, 0, 0, {"width", "length", "height"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "edit " << c.edit << " type " << c.type << " count " << c.count);
    ScopedElement e;
    // Sets the engine's answer to whether the marker is editable, which the get below reads.
    ASSERT_TRUE(ZykTopoTest::SetEditable(e.get(), "ZykGlobalParams_EditUseMarker", c.edit));
    ASSERT_EQ(ZykGlobalParams_SetMarkType(e.gp(), c.type), zOK);
    ASSERT_EQ(ZykGlobalParams_SetMarkCount(e.gp(), c.count), zOK);
    CubeParams cube;
    EngineJournal journal;
    // The get reads type, count and editability from the engine and decides each marker member's
    // visibility from them.
    cube.GetParamAttrs(e.get());
    EXPECT_EQ(ShownKeys(cube), c.shown);
    // Five calls in one get mean that editability is asked once per visibility rule and never kept
    // between rules.
    EXPECT_EQ(CountCalls(journal, "ZykGlobalParams_EditUseMarker"), 5u) << "asked again for each rule";
  }
}

// Hidden marker members are still written: type, count, radius into slot 39 Y and distance into
// slot 40 Z. The cone stays unwritten while hidden.
TEST(TgIo_CalibrationBodyRules, SquareBarWritesHiddenMarkersButNotAHiddenCone) {
  ScopedElement e;
  ASSERT_TRUE(ZykTopoTest::SetEditable(e.get(), "ZykGlobalParams_EditUseMarker", 0));
  CubeParams cube;
  cube.GetParamAttrs(e.get());
  cube.markerType = 7;
  cube.markerCount = 4;
  cube.radius = 1.5;
  cube.distance = 20.0;
  cube.cone.height = 3.0;
  cube.SetParamAttrs(e.get());
  EXPECT_EQ(ZykGlobalParams_MarkType(e.gp()), 7);
  EXPECT_EQ(ZykGlobalParams_MarkCount(e.gp()), 4);
  EXPECT_EQ(ZykGlobalParams_CalibrationBody(e.gp(), 39).Y, 1.5);
  EXPECT_EQ(ZykGlobalParams_CalibrationBody(e.gp(), 40).Z, 20.0);
  EXPECT_EQ(ZykGlobalParams_CalibrationBody(e.gp(), 4).Z, 0.0) << "the hidden cone is not written";
}

// The selection's update refreshes the markers with the last editability answer, so that choosing a
// cone marker shows the cone at once and the next set writes it.
TEST(TgIo_CalibrationBodyRules, SquareBarMarkerVisibilityFollowsTheSelectionsUpdate) {
  ScopedElement e;
  // Selects body type 1 in the engine, passing its own editable flag through, so that the
  // selection shows the cube.
  ASSERT_EQ(ZykGlobalParams_SetCalibrationBodyType(e.gp(), 1, ZykGlobalParams_CalibrationBodyTypeEditable(e.gp())), zOK);
  CalibBodiesParams bodies;
  bodies.GetParamAttrs(e.get());
  // A fresh element has marker type 0, so after this update the cube is shown and its cone is
  // hidden.
  bodies.UpdateParamAttrs();
  ASSERT_TRUE(bodies.cube.IsShown());
  EXPECT_TRUE(Hidden(bodies.cube.cone));
  bodies.cube.markerType = 8;
  bodies.cube.markerCount = 2;
  bodies.cube.cone.radius1 = 2.0;
  EngineJournal journal;
  // Type 8 with count 2 must show the cone and distance and hide the radius, and the journal
  // proves the decision uses only values already read.
  bodies.UpdateParamAttrs();
  EXPECT_EQ(CountCalls(journal, "ZykGlobalParams_EditUseMarker"), 0u) << "no engine access in the update";
  EXPECT_TRUE(bodies.cube.cone.IsShown());
  EXPECT_TRUE(bodies.cube.distance.IsShown());
  EXPECT_TRUE(Hidden(bodies.cube.radius));
  bodies.SetParamAttrs(e.get());
  // The 2.0 given to radius1 arrives as 4.0 in slot 4 X, and it is written only because the update
  // showed the cone.
  EXPECT_EQ(ZykGlobalParams_CalibrationBody(e.gp(), 4).X, 4.0) << "the chosen cone marker is written";

  // With marker editing refused at the last get, the update hides the markers whatever their kind.
  ASSERT_TRUE(ZykTopoTest::SetEditable(e.get(), "ZykGlobalParams_EditUseMarker", 0));
  // This get records the refusal. Type 2, which would show the radius when editing is allowed,
  // then shows no marker members at all.
  bodies.GetParamAttrs(e.get());
  bodies.cube.markerType = 2;
  bodies.UpdateParamAttrs();
  EXPECT_EQ(ShownKeys(bodies.cube), (std::vector<std::string>{"width", "length", "height"}));
}

// The plane flag is calibration-body bool 78. width and length go to slot 3 X and Y whether shown
// or not.
TEST(TgIo_CalibrationBodyRules, SphereShowsWidthAndLengthOnlyWithThePlane) {
  for (int plane : {0, 1}) {
    ScopedElement e;
    ASSERT_EQ(ZykGlobalParams_SetCalibrationBodyBool(e.gp(), plane, 78), zOK);
    SphereParams sphere;
    sphere.GetParamAttrs(e.get());
    EXPECT_EQ(ShownKeys(sphere), plane ? (std::vector<std::string>{"radius", "usePlane", "width", "length"})
                                       : (std::vector<std::string>{"radius", "usePlane"}));
    sphere.width = 7.0;
    sphere.length = 8.0;
    sphere.SetParamAttrs(e.get());
    EXPECT_EQ(ZykGlobalParams_CalibrationBody(e.gp(), 3).X, 7.0) << "written also while hidden";
    EXPECT_EQ(ZykGlobalParams_CalibrationBody(e.gp(), 3).Y, 8.0);
    // Flipping usePlane and updating changes width's visibility with no new get. The pyramid's
    // side modes below only take effect at the next get.
    sphere.usePlane = !plane;
    sphere.UpdateParamAttrs();
    EXPECT_EQ(sphere.width.IsShown(), !plane);
  }
}

// Mask bits 1, 2, 8 and 16 show positiveX, positiveY, negativeX and negativeY, and 36 shows both Z
// sides. In these rows zCount and zDistance are shown only when the mask is non-zero and none of
// the four X/Y modes is positive.
TEST(TgIo_CalibrationBodyRules, GridPyramidShowsTheSidesOfItsMask) {
  struct Case {
    int32_t mask;
    int32_t modes[4]; // +X, +Y, -X, -Y as the record keeps them
    std::vector<std::string> sides;
    bool zShown;
  } cases[] = {
      {0, {0, 0, 0, 0}, {}, false},
      {36, {0, 0, 0, 0}, {"positiveZ", "negativeZ"}, true},
      {36, {1, 0, 0, 0}, {"positiveZ", "negativeZ"}, false},
      {36, {0, 0, 0, 3}, {"positiveZ", "negativeZ"}, false},
      {36, {-1, -5, 0, -2}, {"positiveZ", "negativeZ"}, true},
      {8, {0, 0, 0, 0}, {"negativeX"}, true},
      {1, {0, 0, 2, 0}, {"positiveX"}, false},
      {2, {0, 0, 0, 0}, {"positiveY"}, true},
      {16, {0, 0, 0, 0}, {"negativeY"}, true},
      {63, {0, 0, 0, 0}, {"positiveX", "negativeX", "positiveY", "negativeY", "positiveZ", "negativeZ"}, true},
  };
  const std::vector<std::string> sideKeys = {"positiveX", "negativeX", "positiveY", "negativeY", "positiveZ", "negativeZ"};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mask " << c.mask);
    ScopedElement e;
    // The record's side mask is at offset 100, and its six side modes start at offset 172, four
    // bytes apart.
    void* record = ZykGlobalParams_SidePyramidParams(e.gp());
    PutInt(record, 100, c.mask);
    // Only the four X/Y modes are written. The Z modes keep the element's start values.
    for (int i = 0; i < 4; ++i) PutInt(record, 172 + 4 * i, c.modes[i]);
    SidePyramidParams pyramid;
    pyramid.GetParamAttrs(e.get());
    std::vector<std::string> shown;
    for (const std::string& key : sideKeys)
      if (pyramid.FindMember(key)->IsShown()) shown.push_back(key);
    EXPECT_EQ(shown, c.sides);
    EXPECT_EQ(pyramid.zCount.IsShown(), c.zShown);
    EXPECT_EQ(pyramid.zDistance.IsShown(), c.zShown);
    // xCount has no rule of its own and stays shown in every case.
    EXPECT_TRUE(pyramid.xCount.IsShown());
  }
}

TEST(TgIo_CalibrationBodyRules, NegativeXIsShownByMaskBitThreeAndKeptInElementTwo) {
  ScopedElement e;
  void* record = ZykGlobalParams_SidePyramidParams(e.gp());
  PutInt(record, 100, 8);
  // Offset 180 is element 2 of the mode array, which belongs to negativeX. The value 2 reads back
  // as Rectangle.
  PutInt(record, 180, 2);
  SidePyramidParams pyramid;
  pyramid.GetParamAttrs(e.get());
  EXPECT_TRUE(pyramid.negativeX.IsShown());
  EXPECT_EQ(pyramid.negativeX.Get(), SidePyramidParams::Rectangle);
  EXPECT_FALSE(pyramid.zCount.IsShown()) << "an X side is in use";
  pyramid.negativeX = SidePyramidParams::Ellipse;
  pyramid.positiveZ = SidePyramidParams::Grid;
  pyramid.SetParamAttrs(e.get());
  int32_t modes[6];
  std::memcpy(modes, static_cast<char*>(record) + 172, sizeof modes);
  // Ellipse is written as 3 into negativeX's element and Grid as 1 into positiveZ's element 4, so
  // Grid is 1, Rectangle 2 and Ellipse 3.
  EXPECT_EQ(modes[2], 3);
  EXPECT_EQ(modes[4], 1);
  // A changed mode shows or hides nothing until the next get.
  pyramid.negativeX = SidePyramidParams::NotUsed;
  pyramid.SetParamAttrs(e.get());
  // Still hidden, because the set only writes and the visibility from the last get stands.
  EXPECT_FALSE(pyramid.zCount.IsShown());
  pyramid.GetParamAttrs(e.get());
  EXPECT_TRUE(pyramid.zCount.IsShown());
}

TEST(TgIo_CalibrationBodyRules, SphereArrayShowsAllSidesOrNone) {
  // The flag is at offset 124, and 9 is included to show that any non-zero value shows all six
  // sides.
  for (int flag : {0, 1, 9}) {
    ScopedElement e;
    void* record = ZykGlobalParams_SphereArrayPlate(e.gp());
    PutInt(record, 124, flag);
    PutInt(record, 196, 2);
    SphereArrayParams plate;
    plate.GetParamAttrs(e.get());
    for (auto* side : {&plate.positiveX, &plate.negativeX, &plate.positiveY, &plate.negativeY, &plate.positiveZ,
                       &plate.negativeZ})
      EXPECT_EQ(side->IsShown(), flag != 0) << flag;
    EXPECT_TRUE(plate.zCount.IsShown()) << "no rule of its own here";
    plate.positiveX = SphereArrayParams::Ellipse;
    plate.SetParamAttrs(e.get());
    int32_t mode = 0;
    std::memcpy(&mode, static_cast<char*>(record) + 196, sizeof mode);
    // Offset 196 is positiveX's mode. Ellipse is written there as 3 even while every side is
    // hidden.
    EXPECT_EQ(mode, 3) << "hidden sides are written too";
  }
}

TEST(TgIo_CalibrationBodyRules, ACoordinateFlagOfZeroHidesThePlacementWhichIsStillMoved) {
  struct Case {
    const char* body;
    void* (*record)(ZykGlobalParams*);
    int coord, flag;
  } cases[] = {
      {"SidePyramidParams", [](ZykGlobalParams* gp) -> void* { return ZykGlobalParams_SidePyramidParams(gp); }, 104, 160},
      {"SphereArrayParams", [](ZykGlobalParams* gp) -> void* { return ZykGlobalParams_SphereArrayPlate(gp); }, 128, 184},
      {"InclinedBallPlateParams", [](ZykGlobalParams* gp) -> void* { return ZykGlobalParams_InclinedPyramidArray(gp); }, 112, 168},
      {"PyramidGridBallsParams", [](ZykGlobalParams* gp) -> void* { return ZykGlobalParams_PyramidGridBallParams(gp); }, 112, 168},
  };
  for (const Case& c : cases)
    for (int flag : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.body << " flag " << flag);
      const auto& kind = TgIoTest::Bodies::BodyNamed(c.body);
      ScopedElement e;
      void* record = c.record(e.gp());
      PutInt(record, c.flag, flag);
      // coord + 8 is the second double of the placement, the one read into cmmY.
      PutDouble(record, c.coord + 8, 12.5);
      PutInt(record, c.coord + 52, 0x5A5A5A5A); // the placement's padding is the engine's
      auto body = kind.make();
      kind.get(*body, e.get());
      Tl::Params::ParamsBase& coord = TgIoTest::Bodies::MemberAt(*body, "coord");
      EXPECT_EQ(coord.IsShown(), flag != 0);
      EXPECT_EQ(TgIoTest::Bodies::MemberValue(*body, "coord/cmmY"), 12.5);
      TgIoTest::Bodies::MemberAt(*body, "coord/cmmY").SetVariant(-3.0);
      kind.set(*body, e.get());
      // The edited cmmY is written back to the same offset. The four bytes at coord + 52 and the
      // display flag must come back exactly as the engine put them.
      EXPECT_EQ(GetDouble(record, c.coord + 8), -3.0);
      int32_t padding = 0, flagAfter = 0;
      std::memcpy(&padding, static_cast<char*>(record) + c.coord + 52, 4);
      std::memcpy(&flagAfter, static_cast<char*>(record) + c.flag, 4);
      EXPECT_EQ(padding, 0x5A5A5A5A);
      EXPECT_EQ(flagAfter, flag) << "the flag is the engine's";
      EXPECT_EQ(TgIoTest::Bodies::MemberAt(*body, "coord/cmmA").Title(), "Tilt Angle") << "never relabelled";
    }
}

TEST(TgIo_CalibrationBodyRules, SphereStopsAtTheFirstRefusedWrite) {
  // The sphere writes Z, the bool, X and Y in that order. A refusal at step n stops the set after
  // n writes, the refused one counted.
  const std::pair<const char*, int> steps[] = {{"ZykGlobalParams_SetCalibrationBodyZ", 1},
                                               {"ZykGlobalParams_SetCalibrationBodyBool", 2},
                                               {"ZykGlobalParams_SetCalibrationBodyX", 3},
                                               {"ZykGlobalParams_SetCalibrationBodyY", 4}};
  for (const auto& [name, written] : steps) {
    SCOPED_TRACE(name);
    ScopedElement e;
    SphereParams sphere;
    EngineJournal journal;
    // Makes the named call fail with status -3, and the thrown error must carry that status, the
    // method's name and this source file.
    journal.FailCall(name, 1, -3);
    const auto error = Tl::Testing::CatchTlException([&] { sphere.SetParamAttrs(e.get()); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->Status(), -3);
    EXPECT_EQ(error->Origin(), "TgIoCalibrationBodies::SphereParams::SetParamAttrs");
    EXPECT_NE(error->File().find("CalibrationBodies"), std::string::npos);
    EXPECT_EQ(TgIoTest::WriteNames(journal).size(), static_cast<size_t>(written));
  }
}

TEST(TgIo_CalibrationBodyRules, DrawingPlaneStopsAtTheFirstRefusedWrite) {
  ScopedElement e;
  DrawingPlaneParams plane;
  plane.width = 1.0;
  plane.length = 2.0;
  plane.thick = 3.0;
  plane.dX = 4.0;
  plane.shape = 2;
  {
    EngineJournal journal;
    journal.FailCall("ZykGlobalParams_SetCalibrationBodyY", 1, -5);
    EXPECT_TL_THROW(plane.SetParamAttrs(e.get()), -5, "");
    // X goes first and Y second. Refusing Y leaves slot 28 Z, slot 38 X and the shape at their
    // start values, which are all written later in the same set.
    EXPECT_EQ(TgIoTest::WriteNames(journal),
              (std::vector<std::string>{"ZykGlobalParams_SetCalibrationBodyX", "ZykGlobalParams_SetCalibrationBodyY"}));
    EXPECT_EQ(ZykGlobalParams_CalibrationBody(e.gp(), 28).Z, 0.0);
    EXPECT_EQ(ZykGlobalParams_CalibrationBody(e.gp(), 38).X, 0.0);
    EXPECT_EQ(ZykGlobalParams_DrawingPlaneShape(e.gp()), 0);
  }
  // The engine refuses a shape it does not know; the contour mode after it is not written.
  plane.shape = 9;
  plane.contourMode = 3;
  const auto error = Tl::Testing::CatchTlException([&] { plane.SetParamAttrs(e.get()); });
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->Status(), zERROR_PARAMETER);
  EXPECT_EQ(error->Origin(), "TgIoCalibrationBodies::DrawingPlaneParams::SetParamAttrs");
  EXPECT_EQ(ZykGlobalParams_DrawingPlaneContourMode(e.gp()), 2);
  EXPECT_EQ(ZykGlobalParams_CalibrationBody(e.gp(), 38).X, 4.0);
}

TEST(TgIo_CalibrationBodyRules, OtherBodiesWriteOnAfterARefusedWrite) {
  ScopedElement e;
  CylinderParams cylinder;
  cylinder.radius = 2.0;
  cylinder.height = 5.0;
  EngineJournal journal;
  // The cylinder ignores a refused X write and goes on to write the height into slot 2 Z.
  journal.FailCall("ZykGlobalParams_SetCalibrationBodyX", 1, -3);
  cylinder.SetParamAttrs(e.get());
  EXPECT_EQ(ZykGlobalParams_CalibrationBody(e.gp(), 2).Z, 5.0);
  EXPECT_EQ(cylinder.radius.Get(), 2.0) << "the member keeps the user's value";
  EXPECT_EQ(ZykGlobalParams_CalibrationBody(e.gp(), 2).Y, 0.0) << "slot 2 Y is never touched";
}

TEST(TgIo_CalibrationBodyRules, GridBodiesThrowWhenTheEngineRefusesTheRebuild) {
  struct Case {
    const char* body;
    const char* rebuild;
    int typeId;
    int countOffset;
    void* (*record)(ZykGlobalParams*);
  } cases[] = {
      {"SidePyramidParams", "ZykElement_UpdateSidePyramid", 13, 72,
       [](ZykGlobalParams* gp) -> void* { return ZykGlobalParams_SidePyramidParams(gp); }},
      {"SphereArrayParams", "ZykElement_CreateSphereArrayPlate", 17, 96,
       [](ZykGlobalParams* gp) -> void* { return ZykGlobalParams_SphereArrayPlate(gp); }},
      {"PyramidGridBallsParams", "ZykElement_UpdatePyramidBallGrid", 24, 80,
       [](ZykGlobalParams* gp) -> void* { return ZykGlobalParams_PyramidGridBallParams(gp); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const auto& kind = TgIoTest::Bodies::BodyNamed(c.body);
    ScopedElement e;
    auto body = kind.make();
    TgIoTest::Bodies::MemberAt(*body, "xCount").SetVariant(int32_t{6});
    {
      EngineJournal journal;
      journal.FailCall(c.rebuild, 1, -4);
      // The set copies the record first and then asks for a rebuild. A refused rebuild throws the
      // engine's status, while the count of 6 is already in the record and nothing has been built.
      const auto error = Tl::Testing::CatchTlException([&] { kind.set(*body, e.get()); });
      ASSERT_TRUE(error.has_value());
      EXPECT_EQ(error->Status(), -4);
      EXPECT_EQ(error->Origin(), "TgIoCalibrationBodies::" + std::string(c.body) + "::SetParamAttrs");
      int32_t count = 0;
      std::memcpy(&count, static_cast<char*>(c.record(e.gp())) + c.countOffset, 4);
      EXPECT_EQ(count, 6) << "the record was written before the rebuild";
      EXPECT_EQ(ZykTopoTest::BlockBuildCount(e.get(), c.typeId), 0);
    }
    EngineJournal journal;
    kind.set(*body, e.get());
    EXPECT_EQ(CountCalls(journal, c.rebuild), 1u);
    // The sphere array plate, type 17, is rebuilt with no arguments. The other two pass a single
    // 0.
    EXPECT_EQ(TgIoTest::CallsTo(journal, c.rebuild)[0].args, c.typeId == 17 ? std::vector<double>{} : std::vector<double>{0});
    EXPECT_EQ(ZykTopoTest::BlockBuildCount(e.get(), c.typeId), 1);
    // A count the engine cannot build from is refused by the engine itself.
    TgIoTest::Bodies::MemberAt(*body, "xCount").SetVariant(int32_t{5000});
    // With 5000 the engine itself refuses with zERROR_PARAMETER, so the body has no upper limit of
    // its own.
    EXPECT_TL_THROW(kind.set(*body, e.get()), zERROR_PARAMETER, "");
  }
}

// Every set, even one with no change, calls CreateCuboidPlate once, and each successful call
// counts one more build of type 11.
TEST(TgIo_CalibrationBodyRules, DoublePyramidRebuildsOnEverySetAndReportsNoFailure) {
  ScopedElement e;
  CubidGaugeParams gauge;
  gauge.GetParamAttrs(e.get());
  for (int i = 1; i <= 2; ++i) {
    EngineJournal journal;
    gauge.SetParamAttrs(e.get());
    EXPECT_EQ(TgIoTest::CallsTo(journal, "ZykElement_CreateCuboidPlate").size(), 1u);
    EXPECT_EQ(ZykTopoTest::BlockBuildCount(e.get(), 11), i);
  }
  EngineJournal journal;
  journal.FailCall("ZykElement_CreateCuboidPlate", 1, -4);
  gauge.height = 9.0;
  // The refused rebuild is not reported, yet the height of 9.0 has already been written at offset
  // 112 of the gauge record.
  EXPECT_NO_THROW(gauge.SetParamAttrs(e.get()));
  EXPECT_EQ(GetDouble(ZykGlobalParams_CuboidGaugePlate(e.gp()), 112), 9.0);
}

TEST(TgIo_CalibrationBodyRules, WedgePyramidMakesNoEngineCallBesidesItsRecord) {
  ScopedElement e;
  WedgePyramidParams wedge;
  wedge.wedgeAngle = -400.0;
  EngineJournal journal;
  wedge.SetParamAttrs(e.get());
  wedge.GetParamAttrs(e.get());
  // The set and the get each only fetch the global params and the wedge record, so neither
  // validates nor rebuilds anything.
  EXPECT_EQ(journal.Names(), (std::vector<std::string>{"ZykElement_GlobalParams", "ZykGlobalParams_WedgePyramidParams",
                                                       "ZykElement_GlobalParams", "ZykGlobalParams_WedgePyramidParams"}));
  EXPECT_EQ(wedge.wedgeAngle.Get(), -400.0) << "degrees, unchanged and untested";
}

TEST(TgIo_CalibrationBodyRules, InclinedSidePyramidIsBuiltWhenReadNotWhenWritten) {
  ScopedElement e;
  InclinedBallPlateParams plate;
  EngineJournal journal;
  // The get ends by creating the inclined pyramid, counted as a build of type 18.
  plate.GetParamAttrs(e.get());
  const auto names = journal.Names();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.back(), "ZykElement_CreateInclinedPyramid");
  EXPECT_EQ(ZykTopoTest::BlockBuildCount(e.get(), 18), 1);
  journal.Clear();
  journal.FailCall("ZykElement_CreateInclinedPyramid", 1, -4);
  EXPECT_NO_THROW(plate.GetParamAttrs(e.get())) << "its status is not tested";
  plate.SetParamAttrs(e.get());
  // The single call counted after Clear comes from the refused get, so the set makes none.
  EXPECT_EQ(CountCalls(journal, "ZykElement_CreateInclinedPyramid"), 1u);
}

TEST(TgIo_CalibrationBodyRules, MembersAreRegisteredInDisplayOrderWithLabelsAndUnits) {
  struct Case {
    std::unique_ptr<Tl::Params::Group> body;
    std::vector<std::string> members; // "key|label|units"
  };
  Case cases[] = {
      {std::make_unique<CubeParams>(),
       {"width|Width|mm", "length|Length|mm", "height|Height|mm", "markerType|Marker Type|", "markerCount|Marker Count|",
        "cone|Cone|", "radius|Radius|mm", "distance|Adjacent Distance|mm"}},
      {std::make_unique<FoldingCheckerParams>(),
       {"width|Width|mm", "length|Length|mm", "spacing|Spacing|mm", "planeCount|Plane Count|",
        "angle|Maximum Opening Angle|deg", "thick|Thick|mm", "radius|Ball Radius|mm"}},
      {std::make_unique<GridPlaneParams>(),
       {"size|Pane Size|mm", "spacing|Spacing|mm", "back|Bright Background|", "useBall|Use a Ball|", "ballRadius|Ball Radius|mm"}},
      {std::make_unique<DrawingPlaneParams>(),
       {"width|Plate Width |mm", "length|Plate Length |mm", "thick|Thick|mm", "contourMode|Contour Detection|",
        "shape|Shape|", "dX|Width|mm", "dY|Length|mm"}},
      {std::make_unique<WedgePyramidParams>(),
       {"wedgeWidth|Plate Width |mm", "wedgeLength|Plate Length |mm", "wedgeHeight2|Plate Height |mm",
        "wedgeAngle|Wedge Angle |deg", "pyramidWith1|Top Width |mm", "pyramidWith2|Bottom Width |mm",
        "pyramidHeight|Pyramid Height |mm", "pyramidCenterX|Pyramid Center X |mm", "pyramidCenterY|Pyramid Center Y |mm"}},
      {std::make_unique<PyramidGridBallsParams>(),
       {"xCount|X Count|", "yCount|Y Count|", "topWidth|Top Width |mm", "bottomWidth|Bottom Width |mm",
        "topLength|Top Length |mm", "bottomLength|Bottom Length |mm", "pyramidHeight|Pyramid Height |mm",
        "baseHeight|Plate Height |mm", "xDistance|X Distance|mm", "yDistance|Y Distance|mm", "radius|Sphere Radius |mm",
        "centerHeight|Sphere Center Height|mm", "onFlankSides|On Flanke Sides|", "coord|CMM Coordinate|"}},
      {std::make_unique<SidePyramidParams>(),
       {"xCount|X Count|", "yCount|Y Count|", "zCount|Z Count|", "plateWidth|Plate Width |mm",
        "plateLength|Plate Length |mm", "plateHeight|Plate Height |mm", "topWidth|Top Width |mm",
        "bottomWidth|Bottom Width |mm", "height|Pyramid Height |mm", "xDistance|X Distance|mm", "yDistance|Y Distance|mm",
        "zDistance|Z Distance|mm", "positiveX|Positive X Direction|", "negativeX|Negative X Direction|",
        "positiveY|Positive Y Direction|", "negativeY|Negative Y Direction|", "positiveZ|Positive Z Direction|",
        "negativeZ|Negative Z Direction|", "coord|CMM Coordinate|"}},
      {std::make_unique<DotsPlaneParams>(),
       {"width|Width|mm", "length|Length|mm", "radius|Radius|mm", "useRand|Using Random Patterns|", "shape|Shape|",
        "countX|X Count|", "countY|Y Count|", "count|Total Count|", "distX|X Distance|mm", "distY|Y Distance|mm"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    int order = 0;
    for (const auto* m : c.body->Members()) {
      got.push_back(m->Key() + "|" + m->Title() + "|" + m->Units());
      // Sort orders run 100, 200, 300 and so on in registration order. Every member starts shown,
      // with no minimum.
      EXPECT_EQ(m->SortOrder(), order += 100) << m->Key();
      EXPECT_TRUE(m->VisibilityEnabled()) << m->Key();
      EXPECT_TRUE(m->IsShown()) << m->Key();
      EXPECT_FALSE(m->Minimum().has_value()) << m->Key();
    }
    EXPECT_EQ(got, c.members);
  }
  // Every body of the table: each bound double carries units.
  for (const auto& kind : TgIoTest::Bodies::AllBodies()) {
    auto body = kind.make();
    for (const auto& row : kind.rows) {
      const auto& m = TgIoTest::Bodies::MemberAt(*body, row.key);
      EXPECT_EQ(m.UnitsEnabled(), m.GetKind() == Tl::Params::ParamsBase::Kind::Double) << kind.name << " " << row.key;
    }
  }
}

TEST(TgIo_CalibrationBodyRules, EnumerationsHoldTheirOptionsAndStartValues) {
  Tl::Testing::CatalogueFiller catalogue;
  // The catalogue holds translations for an option text, a title, a unit and the digit "5".
  catalogue.Add("nd", "Ball", "Kugel").Add("nd", "5", "fuenf").Add("nd", "Radius", "Halbmesser").Add("nd", "mm", "Millimeter");
  CubeParams cube;
  // The cube's marker types skip 1, while the checkerboard's run from 0 to 8 without a gap.
  EXPECT_EQ(OptionValues(cube.markerType), (std::vector<int64_t>{0, 2, 3, 4, 5, 6, 7, 8, 9}));
  // The last marker option, "Ball", is translated, but the digit options of markerCount stay as
  // written.
  EXPECT_EQ(OptionTexts(cube.markerType).back(), "Kugel");
  EXPECT_EQ(OptionTexts(cube.markerCount), (std::vector<std::string>{"0", "1", "2", "3", "4", "5"})) << "not looked up";
  EXPECT_EQ(cube.radius.Title(), "Halbmesser");
  EXPECT_EQ(cube.radius.Units(), "Millimeter");
  FoldingCheckerParams folding;
  EXPECT_EQ(folding.planeCount.Get(), 1);
  EXPECT_EQ(OptionValues(folding.planeCount), (std::vector<int64_t>{1, 2, 3, 4, 5, 6}));
  PolygonSphereParams polygon;
  EXPECT_EQ(polygon.sideCount.Get(), 6);
  // The polygon's side count starts at 6, and 6 is also its reset default.
  EXPECT_EQ(std::get<int64_t>(polygon.sideCount.DefaultVariant()), 6);
  EXPECT_EQ(OptionTexts(polygon.sideCount), (std::vector<std::string>{"4", "5", "6"}));
  DotsPlaneParams dots;
  EXPECT_EQ(dots.shape.Get(), 1);
  EXPECT_EQ(OptionTexts(dots.shape), (std::vector<std::string>{"Dark Circles", "Bright Circles", "Stick Markers"}));
  DrawingPlaneParams drawing;
  EXPECT_EQ(drawing.contourMode.Get(), 2);
  EXPECT_EQ(drawing.shape.Get(), 0);
  EXPECT_EQ(OptionValues(drawing.contourMode), (std::vector<int64_t>{1, 2, 3}));
  EXPECT_EQ(OptionTexts(drawing.shape), (std::vector<std::string>{"Rectangle", "Straight Line", "Circle", "Ellipse"}));
  CheckerBoardParams checker;
  EXPECT_EQ(OptionValues(checker.markerType), (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(OptionTexts(checker.method), (std::vector<std::string>{"linear Edge", "FFT Transform", "Local Corner"}));
  SphereArrayParams plate;
  EXPECT_EQ(OptionTexts(plate.negativeZ), (std::vector<std::string>{"Not Used", "Grid", "Rectangle", "Ellipse"}));
  // Side modes start at NotUsed, the first of the four options.
  EXPECT_EQ(plate.negativeZ.Get(), SphereArrayParams::NotUsed);
}
