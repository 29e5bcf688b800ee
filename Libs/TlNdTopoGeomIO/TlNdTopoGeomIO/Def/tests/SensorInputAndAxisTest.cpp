// Input correction and sensor axis: visibility by the engine's flags, writes in order, failures.
#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>
#include <TlNdTopoGeomIO/Def/SensorConfig.h>
#include "DefTestSupport.h"

using namespace TgIoTest;

class TgIo_InputAndAxis : public EngineTest {};

// Sensor 4's stored Y reversal and start X are read back; the X-range flag hides both width and
// start, while the Z flag hides only zReversed.
TEST_F(TgIo_InputAndAxis, InputStreamFollowsItsFlags) {
  ASSERT_EQ(ZykSensorConfig_SetSensorYReversed(config(), 1, 4), zOK);
  ASSERT_EQ(ZykSensorConfig_SetSensorStartX(config(), -2.5, 4), zOK);
  ZykTopoTest::SetEditable(element(), "ZykSensorConfig_EditXRange", 0);
  ZykTopoTest::SetEditable(element(), "ZykSensorConfig_EditZReversed", 0);
  TgIoSensorConfig::InputStreamParams p;
  p.GetParamAttrs(config(), 4);
  EXPECT_TRUE(p.yReversed.Get());
  EXPECT_EQ(p.xStart.Get(), -2.5);
  EXPECT_TRUE(Hidden(p.xWidth));
  EXPECT_TRUE(Hidden(p.xStart));
  EXPECT_TRUE(Hidden(p.zReversed));
  EXPECT_FALSE(Hidden(p.xOffset)) << "the offset follows its own flag";
  EXPECT_FALSE(Hidden(p.xReversed));
}

// Hidden members are still written: Set sends all six in a fixed order of the three reversals,
// then offset, range and start.
TEST_F(TgIo_InputAndAxis, InputStreamWritesHiddenMembersToo) {
  ZykTopoTest::SetEditable(element(), "ZykSensorConfig_EditXRange", 0);
  TgIoSensorConfig::InputStreamParams p;
  p.GetParamAttrs(config(), 1);
  p.xWidth = 12.5;
  p.xReversed = true;
  ZykTopoTest::EngineJournal journal;
  p.SetParamAttrs(config(), 1);
  EXPECT_EQ(WriteNames(journal),
            (std::vector<std::string>{"ZykSensorConfig_SetSensorXReversed", "ZykSensorConfig_SetSensorYReversed",
                                      "ZykSensorConfig_SetSensorZReversed", "ZykSensorConfig_SetSensorOffsetX",
                                      "ZykSensorConfig_SetSensorXRange", "ZykSensorConfig_SetSensorStartX"}));
  // The value comes first and then the index: xReversed true for sensor 1 appears as {1, 1}.
  EXPECT_EQ(journal.Writes()[0].args, (std::vector<double>{1, 1}));
  EXPECT_EQ(ZykSensorConfig_SensorXRange(config(), 1), 12.5);
}

// The third write fails with -991, so the offset, range and start are never sent and the error
// names this setter.
TEST_F(TgIo_InputAndAxis, FailingZReversalLeavesTheRestUnwritten) {
  TgIoSensorConfig::InputStreamParams p;
  ZykTopoTest::EngineJournal journal;
  journal.FailCall("ZykSensorConfig_SetSensorZReversed", 1, -991);
  const auto error = Tl::Testing::CatchTlException([&] { p.SetParamAttrs(config(), 0); });
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->Status(), -991);
  EXPECT_EQ(error->Origin(), "TgIoSensorConfig::InputStreamParams::SetParamAttrs");
  EXPECT_EQ(WriteNames(journal).size(), 3u);
}

// A used flag of 0 hides step, start and angleB even when the step flag is 1; a step flag of 0
// hides only the step.
TEST_F(TgIo_InputAndAxis, SensorAxisHidesEverythingWhenItsUsedFlagIsNotEditable) {
  struct Case {
    int usedEditable, stepEditable;
    bool usedShown, stepShown, startShown;
  } cases[] = {{1, 1, true, true, true}, {1, 0, true, false, true}, {0, 1, false, false, false}};
  for (const Case& c : cases) {
    ZykTopoTest::SetEditable(element(), "ZykSensorConfig_SensorAxisUsedEditable", c.usedEditable);
    ZykTopoTest::SetEditable(element(), "ZykSensorConfig_SensorAxisStepEditable", c.stepEditable);
    TgIoSensorConfig::SensorAxisParams p;
    p.GetParamAttrs(config(), 0);
    EXPECT_EQ(!Hidden(p.axisUsed), c.usedShown);
    EXPECT_EQ(!Hidden(p.step), c.stepShown);
    EXPECT_EQ(!Hidden(p.start), c.startShown);
    EXPECT_EQ(!Hidden(p.angleB), c.startShown);
  }
}

// Even with every member hidden, Set makes all seven writes.
TEST_F(TgIo_InputAndAxis, SensorAxisWritesIndexBeforeValueWhateverIsShown) {
  ZykTopoTest::SetEditable(element(), "ZykSensorConfig_SensorAxisUsedEditable", 0);
  TgIoSensorConfig::SensorAxisParams p;
  p.GetParamAttrs(config(), 3);
  p.step = 0.25;
  ZykTopoTest::EngineJournal journal;
  p.SetParamAttrs(config(), 3);
  EXPECT_EQ(WriteNames(journal).size(), 7u);
  // Unlike the coordinate and input writes, the axis step call takes the sensor index 3 before the
  // value 0.25.
  EXPECT_EQ(CallsTo(journal, "ZykSensorConfig_SetSensorAxisStep")[0].args, (std::vector<double>{3, 0.25}));
  // A failing axis-used write makes Set throw its status -997.
  journal.FailCall("ZykSensorConfig_SetSensorAxisUsed", 1, -997);
  EXPECT_TL_THROW(p.SetParamAttrs(config(), 3), -997, "");
}
