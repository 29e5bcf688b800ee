// One sensor: model options from the supported types, which coordinate shows, what set writes.
#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>
#include <TlNdTopoGeomIO/Def/SensorConfig.h>
#include "DefTestSupport.h"

using namespace TgIoTest;
using TgIoSensorConfig::SensorParam;

class TgIo_SensorParam : public EngineTest {};

// There are 56 declared options before any read; Get's third argument filters them by supported
// types.
TEST_F(TgIo_SensorParam, ModelOptionsFollowTheSupportedTypes) {
  SensorParam s;
  EXPECT_EQ(OptionValues(s.SensorMode).size(), 56u) << "as declared";
  EXPECT_EQ(OptionTexts(s.SensorMode)[0], "Not Used");
  EXPECT_EQ(OptionTexts(s.SensorMode)[1], "End Effector");
  EXPECT_EQ(OptionTexts(s.SensorMode)[2], "Orlet 01");
  s.GetParamAttrs(config(), 0, 0);
  // Mask 0 offers only "Not Used", yet the current model 1 is kept.
  EXPECT_EQ(OptionValues(s.SensorMode), (std::vector<int64_t>{0}));
  EXPECT_EQ(s.SensorMode.Get(), 1) << "the current model stays though it is not offered";
  s.GetParamAttrs(config(), 0, 0x08);
  // Mask 0x08 adds model 46 after "Not Used".
  EXPECT_EQ(OptionValues(s.SensorMode), (std::vector<int64_t>{0, 46}));
  // Mask 0x7F offers all 56 in catalogue order, not numeric order (46 second, 26 between 15 and
  // 16), and model 25 never appears.
  s.GetParamAttrs(config(), 0, 0x7F);
  const std::vector<int64_t> all = OptionValues(s.SensorMode);
  ASSERT_EQ(all.size(), 56u);
  const std::vector<int64_t> head = {0, 46, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 26, 16, 17, 18, 30, 31, 19, 28};
  EXPECT_EQ(std::vector<int64_t>(all.begin(), all.begin() + static_cast<long>(head.size())), head);
  const std::vector<int64_t> tail = {21, 22, 23, 24, 32, 33, 34, 35, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56};
  EXPECT_EQ(std::vector<int64_t>(all.end() - static_cast<long>(tail.size()), all.end()), tail);
  EXPECT_EQ(std::count(all.begin(), all.end(), 25), 0);
}

// Exactly one of the rigid and affine coordinates shows; models 22 and 33 are rigid on both calls,
// 1 and 51 affine on both, and 46 affine on Set but rigid on Update.
TEST_F(TgIo_SensorParam, SetAndUpdateChooseTheCoordinateByTypeCode) {
  struct Case {
    int model;
    bool rigidOnSet, rigidOnUpdate;
  } cases[] = {{22, true, true}, {33, true, true}, {1, false, false}, {51, false, false}, {46, false, true}};
  for (const Case& c : cases) {
    SensorParam s;
    s.GetParamAttrs(config(), 0, 0x7F);
    s.SensorMode = c.model;
    s.SetParamAttrs(config(), 0);
    EXPECT_EQ(!Hidden(s.rigidCoord), c.rigidOnSet) << c.model;
    EXPECT_EQ(!Hidden(s.affineCoord), !c.rigidOnSet) << c.model;
    s.UpdateParamAttrs(config(), 0);
    EXPECT_EQ(!Hidden(s.rigidCoord), c.rigidOnUpdate) << c.model;
    EXPECT_EQ(!Hidden(s.affineCoord), !c.rigidOnUpdate) << c.model;
  }
}

// Set writes the model first and then both the sensor and rigid coordinates whichever one shows;
// the pose coordinate is written only while its edit flag shows it.
TEST_F(TgIo_SensorParam, SetWritesBothCoordinatesAndThePoseOnlyWhenShown) {
  SensorParam s;
  s.GetParamAttrs(config(), 1, 0x7F);
  ZykTopoTest::EngineJournal journal;
  s.SetParamAttrs(config(), 1);
  const auto names = WriteNames(journal);
  auto has = [&](const char* n) { return std::find(names.begin(), names.end(), n) != names.end(); };
  EXPECT_TRUE(has("ZykSensorConfig_SetSensorCoordX"));
  EXPECT_TRUE(has("ZykSensorConfig_SetSensorRigidCoordX"));
  EXPECT_TRUE(has("ZykSensorConfig_SetSensorPoseCoordX"));
  EXPECT_EQ(names.front(), "ZykSensorConfig_SetSensorMode");
  ZykTopoTest::SetEditable(element(), "ZykSensorConfig_EditPoseCoordX", 0);
  s.GetParamAttrs(config(), 1, 0x7F);
  journal.Clear();
  s.SetParamAttrs(config(), 1);
  EXPECT_TRUE(CallsTo(journal, "ZykSensorConfig_SetSensorPoseCoordX").empty());
}

// With the type flag off the model is hidden; Set skips its write, while Update writes it once and
// the engine takes 22.
TEST_F(TgIo_SensorParam, NotEditableModelIsNotWrittenBySetButIsByUpdate) {
  ZykTopoTest::SetEditable(element(), "ZykSensorConfig_EditSensorType", 0);
  SensorParam s;
  s.GetParamAttrs(config(), 0, 0x7F);
  EXPECT_TRUE(Hidden(s.SensorMode));
  s.SensorMode = 22;
  ZykTopoTest::EngineJournal journal;
  s.SetParamAttrs(config(), 0);
  EXPECT_TRUE(CallsTo(journal, "ZykSensorConfig_SetSensorMode").empty());
  s.UpdateParamAttrs(config(), 0);
  EXPECT_EQ(CallsTo(journal, "ZykSensorConfig_SetSensorMode").size(), 1u);
  EXPECT_EQ(ZykSensorConfig_SensorMode(config(), 0), 22);
}

// Model 22 is rigid and body face 3 is set for sensor 0, so with rigid mode 0 Set applies the
// side-3 tilt of 135 to rigid A.
TEST_F(TgIo_SensorParam, TargetSideAnglesRunOnlyWithRigidCoordinateAndTargetSideShown) {
  ASSERT_EQ(ZykSensorConfig_SetSensorMode(config(), 0, 22), zOK); // rigid
  ASSERT_EQ(ZykSensorConfig_SetBodyFaceIndex(config(), 3, 0), zOK);
  SensorParam s;
  s.GetParamAttrs(config(), 0, 0x7F);
  s.rigidCoord.mode = 0;
  s.SetParamAttrs(config(), 0);
  EXPECT_NEAR(ZykSensorConfig_SensorRigidCoordA(config(), 0), 135, 1e-9);
  // With the target side hidden the rigid coordinate is written unchanged.
  ZykTopoTest::SetEditable(element(), "ZykSensorConfig_EditUseQorvParameters", 0);
  SensorParam t;
  t.GetParamAttrs(config(), 0, 0x7F);
  t.rigidCoord.AngleX = 12;
  t.SetParamAttrs(config(), 0);
  EXPECT_EQ(ZykSensorConfig_SensorRigidCoordA(config(), 0), 12);
}

// The sensor coordinate's failure leaves this setter at once, so the rigid coordinate and the
// input stream are never written.
TEST_F(TgIo_SensorParam, FailureInsideEndsTheSensor) {
  SensorParam s;
  s.GetParamAttrs(config(), 0, 0x7F);
  ZykTopoTest::EngineJournal journal;
  journal.FailCall("ZykSensorConfig_SetSensorCoordX", 1, -997);
  const auto error = Tl::Testing::CatchTlException([&] { s.SetParamAttrs(config(), 0); });
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->Origin(), "TgIoSensorConfig::Coordinate::SetParamAttrs");
  EXPECT_TRUE(CallsTo(journal, "ZykSensorConfig_SetSensorRigidCoordX").empty());
  EXPECT_TRUE(CallsTo(journal, "ZykSensorConfig_SetSensorXReversed").empty());
}
