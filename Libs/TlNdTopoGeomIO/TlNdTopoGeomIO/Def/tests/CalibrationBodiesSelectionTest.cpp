// TgIoCalibrationBodies::CalibBodiesParams: the offered types, which member is shown, what set writes,
// the start-processing guard, the one-shot "Recreate Model" and the failures.
#include <algorithm>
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

// Keys of the body groups in the order they appear among the members; ShownBodies reports shown
// bodies in this order, so a one-body expectation compares equal wherever that body sits.
const std::vector<std::string> kBodyMembers = {
    "cube",        "cylinder",    "sphere",       "cone",         "pyramid",         "ballBar",
    "sixSidePyramid", "cylinderPyramid", "convexCone", "concaveCone", "cubidGauge",   "wedgePyramid",
    "sidePyramid", "checkerBoard", "gridPlane",   "tripleBalls",  "sphereArray",     "inclinedBallPlate",
    "polygonShere", "cubeShere",  "foldingChecker", "CubeSphereNormal", "pyramidBallGrid", "dotsPlane",
    "drawingPlane", "randomMarker"};

// Collects the keys of the body groups whose IsShown is true; every key in kBodyMembers must
// exist, since FindMember's result is dereferenced unchecked.
std::vector<std::string> ShownBodies(const CalibBodiesParams& p) {
  std::vector<std::string> out;
  for (const std::string& key : kBodyMembers)
    if (p.FindMember(key)->IsShown()) out.push_back(key);
  return out;
}

// The member that holds the parameters of a body type id.
std::string MemberOf(int id) {
  // Linear search of the test table; ids with no body there (0, 15, 16, 19, and ids outside the
  // table such as -1 or 31) return an empty string, which callers read as "no body shown".
  for (const auto& kind : TgIoTest::Bodies::AllBodies())
    if (kind.typeId == id) return kind.member;
  return {};
}

// Writes the type and passes the element's current editable mask back unchanged, so only the
// selected type moves; a failing ASSERT_EQ returns from this helper alone and the calling test
// runs on.
void SelectInEngine(ZykElement* e, int type) {
  ASSERT_EQ(ZykGlobalParams_SetCalibrationBodyType(ZykElement_GlobalParams(e), type,
                                                   ZykGlobalParams_CalibrationBodyTypeEditable(ZykElement_GlobalParams(e))),
            zOK);
}

} // namespace

TEST(TgIo_CalibBodies, ANewSelectionShowsNoBody) {
  CalibBodiesParams p;
  // A fresh selection is 0 (Not Used) with no visibility control of its own.
  EXPECT_EQ(p.calibIndex.Get(), 0);
  EXPECT_FALSE(p.calibIndex.VisibilityEnabled());
  // The default options leave out 19, 23 and 28 and follow display order rather than numeric
  // order, so 25 and 26 come right after 14; position 15 therefore holds id 25.
  EXPECT_EQ(OptionValues(p.calibIndex),
            (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 25, 26, 15, 16, 17, 18, 20, 21, 22, 24, 27, 29}))
      << "the drawing plane comes with the engine's masks";
  EXPECT_EQ(OptionTexts(p.calibIndex)[15], "Planar Grid Pattern");
  // Until UpdateParamAttrs runs, no body is shown, the correction file is hidden and Recreate
  // Model is off.
  EXPECT_TRUE(ShownBodies(p).empty());
  EXPECT_TRUE(Hidden(p.cmmFile));
  EXPECT_FALSE(p.doUpdate.Get());
  EXPECT_TRUE(p.bodyCoord.IsShown());
  EXPECT_EQ(p.bodyCoord.cmmA.Title(), "Tilt Angle");
  // Display order: the pyramid ball grid comes after the defined square bar with balls.
  std::vector<std::string> keys;
  // Each member becomes "key|title", so a change either in the order or in a label fails the
  // comparison.
  for (const auto* m : p.Members()) keys.push_back(m->Key() + "|" + m->Title());
  const std::vector<std::string> want = {
      "calibIndex|Alignment Target", "cube|Square Bar", "cylinder|Cylinder", "sphere|Sphere", "cone|Cone",
      "pyramid|Pyramid", "ballBar|Ball Bar", "sixSidePyramid|Six sided Pyramid", "cylinderPyramid|Pyramid around Cylinder",
      "convexCone|Convex Cone Body", "concaveCone|Concave Cone Body", "cubidGauge|Double Pyramid",
      "wedgePyramid|Wedge Pyramid", "sidePyramid|Grid Pyramid", "checkerBoard|Checkerboard",
      "gridPlane|Planar Grid Pattern", "tripleBalls|Triple Balls", "sphereArray|Sphere Array Plate",
      "inclinedBallPlate|Inclined Side Pyramid", "polygonShere|Polygon Bar + Ball", "cubeShere|Square Bar + Balls",
      "foldingChecker|Folding Checkerboard", "CubeSphereNormal|Defiend Square Bar + Balls",
      "pyramidBallGrid|Pyramid Ball Grid", "dotsPlane|Dots + Plane", "drawingPlane|Drawing Plane",
      "randomMarker|Random Markers", "cmmFile|CMM Correction File", "doUpdate|Recreate Model",
      "bodyCoord|Object Coordinate"};
  EXPECT_EQ(keys, want);
}

// Each case sets the editable and base masks, reads them back through GetParamAttrs and expects
// the offered ids. The cases show that bit n offers id n+1: 1u << 27 adds 28, and 1u << 24 | 1u <<
// 13 with a base of 1u << 25 adds 14, 25 and 26. The options are the union of both masks, 0 is
// always present, and ids 19 and 23 stay out even when their bits are set.
TEST(TgIo_CalibBodies, OptionsAreTheTypesEitherMaskOffers) {
  struct Case {
    unsigned editable, base;
    std::vector<int64_t> ids;
  } cases[] = {
      {0, 0, {0}},
      {0x1FBBFFFFu, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 25, 26, 15, 16, 17, 18, 20, 21, 22, 24, 27, 28, 29}},
      {0x1u, 0x2u, {0, 1, 2}},
      {0, 1u << 27, {0, 28}},
      {1u << 24 | 1u << 13, 1u << 25, {0, 14, 25, 26}},
      {1u << 18 | 1u << 22, 1u << 18, {0}}, // ids 19 and 23 are never offered
      {0xFFFFFFFFu, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 25, 26, 15, 16, 17, 18, 20, 21, 22, 24, 27, 28, 29}},
  };
  for (const Case& c : cases) {
    ScopedElement e;
    ZykTopoTest::SetBodyTypeMasks(e.get(), c.editable, c.base);
    CalibBodiesParams p;
    p.GetParamAttrs(e.get());
    // Printing both masks in hex identifies the failing case.
    EXPECT_EQ(OptionValues(p.calibIndex), c.ids) << std::hex << c.editable << " " << c.base;
  }
}

// With every bit set, all 28 options appear; ids 15 and 16 carry texts even though no body group
// holds their parameters.
TEST(TgIo_CalibBodies, EveryOfferedTypeShowsItsText) {
  ScopedElement e;
  ZykTopoTest::SetBodyTypeMasks(e.get(), 0xFFFFFFFFu, 0);
  CalibBodiesParams p;
  p.GetParamAttrs(e.get());
  const std::vector<std::string> want = {
      "Not Used",          "Square Bar",           "Cylinder",           "Sphere",
      "Cone",              "Pyramid",              "Ball Bar",           "Six sided Pyramid",
      "Pyramid around Cylinder", "Convex Cone Body", "Concave Cone Body", "Double Pyramid",
      "Wedge Pyramid",     "Grid Pyramid",         "Checkerboard",       "Planar Grid Pattern",
      "Triple Balls",      "Roughness Standard",   "Grid Ball",          "Sphere Array Plate",
      "Inclined Side Pyramid", "Polygon Bar + Ball", "Square Bar + Balls", "Folding Checkerboard",
      "Pyramid Ball Grid", "Dots + Plane",         "Drawing Plane",      "Random Markers"};
  EXPECT_EQ(OptionTexts(p.calibIndex), want);
}

TEST(TgIo_CalibBodies, ExactlyTheBodyOfTheSelectedIdIsShown) {
  // The loop runs past both ends of the id range (-1, 30, 31), so ids with no body, or ids outside
  // the options, must show nothing and must not fail.
  for (int id = -1; id <= 31; ++id) {
    CalibBodiesParams p;
    p.calibIndex = id;
    p.UpdateParamAttrs();
    const std::string member = MemberOf(id);
    EXPECT_EQ(ShownBodies(p), member.empty() ? std::vector<std::string>{} : std::vector<std::string>{member}) << id;
    // The CMM correction file belongs to ids 11, 13, 17 and 24 alone, while the placement stays
    // visible for every id.
    const bool cmm = id == 11 || id == 13 || id == 17 || id == 24;
    EXPECT_EQ(p.cmmFile.IsShown(), cmm) << id;
    EXPECT_TRUE(p.bodyCoord.IsShown()) << id;
  }
}

TEST(TgIo_CalibBodies, GetTakesTheEnginesTypeAsItComes) {
  // 23 and 19 are never offered, yet GetParamAttrs keeps them as read. 23 then shows its table
  // body, 19 has none and shows nothing, and 14 is an ordinary offered type for contrast.
  for (int type : {23, 19, 14}) {
    ScopedElement e;
    ZykTopoTest::SetBodyTypeMasks(e.get(), 0xFFFFFFFFu, 0);
    SelectInEngine(e.get(), type);
    CalibBodiesParams p;
    p.GetParamAttrs(e.get());
    EXPECT_EQ(p.calibIndex.Get(), type);
    p.UpdateParamAttrs();
    EXPECT_EQ(ShownBodies(p), type == 19 ? std::vector<std::string>{} : std::vector<std::string>{MemberOf(type)});
  }
}

TEST(TgIo_CalibBodies, GetReadsEveryBodyAndThePlacement) {
  ScopedElement e;
  // SeedAll gives each engine location a distinct value, so a member that reads the wrong location
  // fails its own row.
  TgIoTest::Bodies::SeedAll(e.get());
  // The record's sixth value and its mode must come back as cmmC 6 and cmmMode 14.
  const BodyCoordRecord coord{1, 2, 3, 4, 5, 6, 14, 0};
  ASSERT_EQ(ZykSensorConfig_SetCalibBodyCoord(e.config(), coord), zOK);
  CalibBodiesParams p;
  // The journal records the engine calls made while it exists, so only the get below is counted.
  EngineJournal journal;
  p.GetParamAttrs(e.get());
  const std::vector<std::string> calls = journal.Names();
  // One get must build the inclined pyramid exactly once.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "ZykElement_CreateInclinedPyramid"), 1);
  for (const auto& kind : TgIoTest::Bodies::AllBodies()) {
    // Every table member must be a Tl::Params::Group; a dynamic_cast on a reference throws
    // std::bad_cast otherwise.
    const auto& body = dynamic_cast<const Tl::Params::Group&>(*p.FindMember(kind.member));
    for (const auto& row : kind.rows)
      EXPECT_EQ(TgIoTest::Bodies::MemberValue(body, row.key), TgIoTest::Bodies::ExpectedMember(e.get(), row))
          << kind.member << "/" << row.key;
  }
  EXPECT_EQ(p.bodyCoord.cmmMode.Get(), 14);
  EXPECT_EQ(p.bodyCoord.cmmC.Get(), 6);
  // The inclined side pyramid is read before the sphere array plate, the rest in display order.
  std::vector<std::string> records;
  // Only these three record getters are kept, so the order check ignores every other call.
  for (const auto& name : calls)
    if (name == "ZykGlobalParams_InclinedPyramidArray" || name == "ZykGlobalParams_SphereArrayPlate" ||
        name == "ZykGlobalParams_PyramidGridBallParams")
      records.push_back(name);
  EXPECT_EQ(records, (std::vector<std::string>{"ZykGlobalParams_InclinedPyramidArray", "ZykGlobalParams_SphereArrayPlate",
                                               "ZykGlobalParams_PyramidGridBallParams"}));
}

// Each body's members changed, one type selected: set writes that body alone, the type and the placement.
TEST(TgIo_CalibBodies, SetWritesOnlyTheSelectedBody) {
  // For each table body: seed the engine, change every member of every body, select this one type,
  // and compare the engine bytes before and after the set.
  for (const auto& selected : TgIoTest::Bodies::AllBodies()) {
    SCOPED_TRACE(selected.member);
    ScopedElement e;
    ZykTopoTest::SetBodyTypeMasks(e.get(), 0xFFFFFFFFu, 0);
    TgIoTest::Bodies::SeedAll(e.get());
    CalibBodiesParams p;
    p.GetParamAttrs(e.get());
    for (const auto& kind : TgIoTest::Bodies::AllBodies()) {
      auto& body = dynamic_cast<Tl::Params::Group&>(*p.FindMember(kind.member));
      for (const auto& row : kind.rows)
        if (row.key != "useBall") TgIoTest::Bodies::MemberAt(body, row.key).SetVariant(TgIoTest::Bodies::FreshValue(body, row.key));
    }
    p.calibIndex = selected.typeId;
    p.UpdateParamAttrs();
    const auto before = ZykTopoTest::BodyBytes(e.get());
    p.SetParamAttrs(e.get());
    // Allowed changes are the type, the byte keys of the selected body's rows, and the placement
    // record as fourteen four-byte words at offsets 0 to 52.
    std::set<std::string> allowed = {"type"};
    for (const auto& row : selected.rows)
      for (const auto& key : TgIoTest::Bodies::BytesKeys(row.loc)) allowed.insert(key);
    for (int offset = 0; offset < 56; offset += 4) allowed.insert("CalibBodyCoord+" + std::to_string(offset));
    const auto changed = TgIoTest::Bodies::Changed(before, ZykTopoTest::BodyBytes(e.get()));
    // Any changed key outside that set means set wrote a body that was not selected.
    for (const auto& key : changed) EXPECT_EQ(allowed.count(key), 1u) << key;
    EXPECT_EQ(changed.count("type"), 1u);
    EXPECT_EQ(ZykGlobalParams_CalibrationBodyType(e.gp()), selected.typeId);
  }
}

TEST(TgIo_CalibBodies, SetWritesTypeAndPlacementWithoutABody) {
  // 0 is Not Used, and 15 and 16 are types without a body group, so set must write the type and
  // the placement and nothing else.
  for (int type : {0, 15, 16}) {
    ScopedElement e;
    CalibBodiesParams p;
    p.GetParamAttrs(e.get());
    p.calibIndex = type;
    p.bodyCoord.cmmX = 2.5;
    p.bodyCoord.cmmMode = 2;
    p.UpdateParamAttrs();
    EXPECT_TRUE(Hidden(p.cmmFile));
    EngineJournal journal;
    p.SetParamAttrs(e.get());
    std::vector<std::string> writes = TgIoTest::WriteNames(journal);
    // Order counts: the type is written first, then the placement.
    EXPECT_EQ(writes, (std::vector<std::string>{"ZykGlobalParams_SetCalibrationBodyType", "ZykSensorConfig_SetCalibBodyCoord"}))
        << type;
    const auto typeCall = TgIoTest::CallsTo(journal, "ZykGlobalParams_SetCalibrationBodyType")[0];
    // The type write passes the element's editable mask back along with the new type.
    EXPECT_EQ(typeCall.args, (std::vector<double>{static_cast<double>(type), static_cast<double>(ZykGlobalParams_CalibrationBodyTypeEditable(e.gp()))}));
    // With Recreate Model off, the used-object check gets 0 as its first argument.
    EXPECT_EQ(TgIoTest::CallsTo(journal, "ZykElement_CheckUsedObject")[0].args, (std::vector<double>{0, -1}));
    const BodyCoordRecord written = ZykSensorConfig_CalibBodyCoord(e.config());
    EXPECT_EQ(written.X, 2.5);
    EXPECT_EQ(written.mode, 2);
    EXPECT_EQ(written.padding, 0) << "a zeroed record";
  }
}

// Even when only Not Used is offered, set still writes the type once, writes the placement once
// and runs the used-object check once.
TEST(TgIo_CalibBodies, ZeroMasksOfferOnlyNotUsedAndStillWriteTypeAndPlacement) {
  ScopedElement e;
  ZykTopoTest::SetBodyTypeMasks(e.get(), 0, 0);
  CalibBodiesParams p;
  p.GetParamAttrs(e.get());
  EXPECT_EQ(OptionValues(p.calibIndex), (std::vector<int64_t>{0}));
  p.UpdateParamAttrs();
  EXPECT_TRUE(ShownBodies(p).empty());
  EngineJournal journal;
  p.SetParamAttrs(e.get());
  EXPECT_EQ(TgIoTest::CallsTo(journal, "ZykGlobalParams_SetCalibrationBodyType").size(), 1u);
  EXPECT_EQ(TgIoTest::CallsTo(journal, "ZykSensorConfig_SetCalibBodyCoord").size(), 1u);
  EXPECT_EQ(TgIoTest::CallsTo(journal, "ZykElement_CheckUsedObject").size(), 1u);
}

TEST(TgIo_CalibBodies, NothingIsWrittenWhileTheEngineProcesses) {
  ScopedElement e;
  CalibBodiesParams p;
  p.GetParamAttrs(e.get());
  p.calibIndex = 2;
  // The cylinder radius is stored doubled in slot 2 X, which is why 8.0 shows up there after the
  // later set.
  p.cylinder.radius = 4.0;
  p.doUpdate = true;
  p.UpdateParamAttrs();
  ASSERT_EQ(ZykGlobalParams_SetStartProcessing(e.gp(), 1, 1), zOK);
  const auto before = ZykTopoTest::BodyBytes(e.get());
  EngineJournal journal;
  p.SetParamAttrs(e.get());
  // While the engine processes, set only fetches the global parameters, asks whether processing
  // has started, and returns without writing.
  EXPECT_EQ(journal.Names(), (std::vector<std::string>{"ZykElement_GlobalParams", "ZykGlobalParams_StartProcessing"}));
  EXPECT_EQ(ZykTopoTest::BodyBytes(e.get()), before);
  // The rebuild request survives the skipped set and is carried out, then cleared, by the next set
  // once processing has stopped.
  EXPECT_TRUE(p.doUpdate.Get()) << "the request waits";
  ASSERT_EQ(ZykGlobalParams_SetStartProcessing(e.gp(), 0, 1), zOK);
  p.SetParamAttrs(e.get());
  EXPECT_EQ(ZykGlobalParams_CalibrationBody(e.gp(), 2).X, 8.0);
  EXPECT_FALSE(p.doUpdate.Get());
}

TEST(TgIo_CalibBodies, RecreateModelIsAOneShotRequest) {
  ScopedElement e;
  CalibBodiesParams p;
  p.GetParamAttrs(e.get());
  p.UpdateParamAttrs();
  // The first set establishes the generation that the later sets are compared against.
  p.SetParamAttrs(e.get());
  const int built = ZykTopoTest::UsedObjectGeneration(e.get());
  p.SetParamAttrs(e.get());
  EXPECT_EQ(ZykTopoTest::UsedObjectGeneration(e.get()), built) << "nothing changed, nothing rebuilt";
  p.doUpdate = true;
  EngineJournal journal;
  p.SetParamAttrs(e.get());
  // With Recreate Model on, the check gets 1 as its first argument, the model is rebuilt exactly
  // once and the flag clears, so a further set rebuilds nothing.
  EXPECT_EQ(TgIoTest::CallsTo(journal, "ZykElement_CheckUsedObject")[0].args, (std::vector<double>{1, -1}));
  EXPECT_EQ(ZykTopoTest::UsedObjectGeneration(e.get()), built + 1);
  EXPECT_FALSE(p.doUpdate.Get());
  p.SetParamAttrs(e.get());
  EXPECT_EQ(ZykTopoTest::UsedObjectGeneration(e.get()), built + 1);
}

TEST(TgIo_CalibBodies, FailuresCarryTheEnginesStatusAndKeepTheRequest) {
  const char* const origin = "TgIoCalibrationBodies::CalibBodiesParams::SetParamAttrs";
  // Each pass makes one of the late engine calls fail with status -7, after the type and the
  // cylinder body have already been written.
  for (const char* failing : {"ZykSensorConfig_SetCalibBodyCoord", "ZykElement_CheckUsedObject"}) {
    SCOPED_TRACE(failing);
    ScopedElement e;
    CalibBodiesParams p;
    p.GetParamAttrs(e.get());
    p.calibIndex = 2;
    p.cylinder.height = 6.0;
    p.doUpdate = true;
    p.UpdateParamAttrs();
    EngineJournal journal;
    journal.FailCall(failing, 1, -7);
    // CatchTlException yields the caught exception, or an empty value when the call does not
    // throw.
    const auto error = Tl::Testing::CatchTlException([&] { p.SetParamAttrs(e.get()); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->Status(), -7);
    EXPECT_EQ(error->Origin(), origin);
    EXPECT_EQ(error->Text(), "");
    EXPECT_NE(error->File().find("CalibrationBodies"), std::string::npos);
    // The request stays pending, and what was written before the failure stays: the type is 2 and
    // the cylinder height sits in slot Z(2) as 6.0, unhalved.
    EXPECT_TRUE(p.doUpdate.Get());
    EXPECT_EQ(ZykGlobalParams_CalibrationBodyType(e.gp()), 2) << "nothing written is undone";
    EXPECT_EQ(ZykGlobalParams_CalibrationBody(e.gp(), 2).Z, 6.0);
  }
  // The engine refuses a placement mode it does not know.
  ScopedElement e;
  CalibBodiesParams p;
  // Mode 9 is refused by the engine, and its zERROR_PARAMETER becomes the exception's status.
  p.bodyCoord.cmmMode = 9;
  EXPECT_TL_THROW(p.SetParamAttrs(e.get()), zERROR_PARAMETER, "");
}

TEST(TgIo_CalibBodies, ABodysFailurePassesThroughBeforeTheTypeIsWritten) {
  ScopedElement e;
  CalibBodiesParams p;
  p.GetParamAttrs(e.get());
  p.calibIndex = 3;
  p.UpdateParamAttrs();
  EngineJournal journal;
  // Failing the sphere's bool write shows that bodies are written before the type: the error
  // carries the sphere group's origin and no type write appears in the journal.
  journal.FailCall("ZykGlobalParams_SetCalibrationBodyBool", 1, -2);
  const auto error = Tl::Testing::CatchTlException([&] { p.SetParamAttrs(e.get()); });
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->Origin(), "TgIoCalibrationBodies::SphereParams::SetParamAttrs");
  EXPECT_TRUE(TgIoTest::CallsTo(journal, "ZykGlobalParams_SetCalibrationBodyType").empty());
}

TEST(TgIo_CalibBodies, AHiddenPlacementIsNotWritten) {
  ScopedElement e;
  CalibBodiesParams p;
  // With the placement hidden, set needs no sensor configuration, skips the placement write and
  // still runs the used-object check once.
  p.bodyCoord.AddVisibility(Tl::Params::HIDDEN);
  ZykTopoTest::DropSensorConfig(e.get());
  EngineJournal journal;
  EXPECT_NO_THROW(p.SetParamAttrs(e.get())) << "no sensor configuration is needed";
  EXPECT_TRUE(TgIoTest::CallsTo(journal, "ZykSensorConfig_SetCalibBodyCoord").empty());
  EXPECT_EQ(TgIoTest::CallsTo(journal, "ZykElement_CheckUsedObject").size(), 1u);
}

TEST(TgIo_CalibBodies, MissingHandles) {
  CalibBodiesParams p;
  p.calibIndex = 5;
  p.bodyCoord.cmmX = 1.0;
  // A null element leaves the selection and the 27 default options untouched; a set on it throws
  // with status 0.
  p.GetParamAttrs(nullptr);
  EXPECT_EQ(p.calibIndex.Get(), 5);
  EXPECT_EQ(OptionValues(p.calibIndex).size(), 27u);
  EXPECT_TL_THROW(p.SetParamAttrs(nullptr), 0, "");
  // Without a sensor configuration the bodies are read but the placement keeps its values; a set
  // refuses before writing anything.
  ScopedElement e;
  // Slot 2 X holds 9.0, so the get reads the cylinder radius as its half, 4.5, while the placement
  // keeps the 1.0 given earlier.
  ASSERT_EQ(ZykGlobalParams_SetCalibrationBodyX(e.gp(), 9.0, 2), zOK);
  ZykTopoTest::DropSensorConfig(e.get());
  p.GetParamAttrs(e.get());
  EXPECT_EQ(p.cylinder.radius.Get(), 4.5);
  EXPECT_EQ(p.bodyCoord.cmmX.Get(), 1.0);
  p.calibIndex = 2;
  p.UpdateParamAttrs();
  p.cylinder.radius = 1.0;
  // Without a sensor configuration, set throws status 0 before any write, so slot 2 X keeps 9.0
  // instead of the 2.0 the new radius would store.
  const auto error = Tl::Testing::CatchTlException([&] { p.SetParamAttrs(e.get()); });
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->Status(), 0);
  EXPECT_EQ(error->Origin(), "TgIoCalibrationBodies::CalibBodiesParams::SetParamAttrs");
  EXPECT_EQ(ZykGlobalParams_CalibrationBody(e.gp(), 2).X, 9.0);
}

TEST(TgIo_CalibBodies, UpdateRelabelsThePlacementAndTheSpheresPlane) {
  CalibBodiesParams p;
  p.calibIndex = 3;
  p.bodyCoord.cmmMode = 1;
  p.sphere.usePlane = false;
  // Mode 1 renames cmmA from "Tilt Angle" to "X Angle", and usePlane false hides the sphere's
  // width; after the switch to the cylinder, the sphere group is hidden and is not re-evaluated.
  p.UpdateParamAttrs();
  EXPECT_EQ(p.bodyCoord.cmmA.Title(), "X Angle");
  EXPECT_TRUE(Hidden(p.sphere.width));
  p.calibIndex = 2;
  p.sphere.usePlane = true;
  p.UpdateParamAttrs();
  EXPECT_TRUE(Hidden(p.sphere.width)) << "a hidden sphere is not updated";
}
