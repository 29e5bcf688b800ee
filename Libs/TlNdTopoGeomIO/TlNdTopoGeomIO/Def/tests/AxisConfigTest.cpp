// Motion axes: the selection, the shown axis, what get, set and update write.
#include <gtest/gtest.h>
#include <TlNdTopoGeomIO/Def/AxisConfig.h>
#include "DefTestSupport.h"

using namespace TgIoTest;
using TgIoAxisConfig::AxesParams;

// Tests on this fixture reach an engine element through element(), gp() and config(); the plain
// TEST below needs none.
class TgIo_Axes : public EngineTest {};

// Expects ten members, with the selection first and each axis hidden from construction; the
// selection itself is not hideable and starts at -1.
TEST(TgIo_AxesMembers, TheSelectionThenTheNineAxesHidden) {
  AxesParams a;
  std::vector<std::string> keys;
  for (const auto* m : a.Members()) keys.push_back(m->Key() + "|" + m->Title() + (m->IsShown() ? "" : " (hidden)"));
  const std::vector<std::string> want = {
      "operation|Axis Parameters",   "axisX|Axis X (hidden)",   "axisY|Axis Y (hidden)",
      "axisZ|Axis Z (hidden)",       "axisRX|Axis Rx (hidden)", "axisRY|Axis Ry (hidden)",
      "axisRZ|Axis RZ (hidden)",     "axisX1|Axis X1 (hidden)", "axisX2|Axis X2 (hidden)",
      "axisYY|Axis YY (hidden)"};
  EXPECT_EQ(keys, want);
  EXPECT_FALSE(a.operation.VisibilityEnabled());
  EXPECT_EQ(a.operation.Get(), -1);
}

TEST_F(TgIo_Axes, NoAllowedAxisOffersOnlyTheprompt) {
  ZykTopoTest::SetAllowedAxes(element(), 0);
  AxesParams a;
  a.GetParamAttrs(element());
  EXPECT_EQ(OptionValues(a.operation), (std::vector<int64_t>{-1}));
  EXPECT_EQ(OptionTexts(a.operation)[0], "Select Axis");
  // The first, sixth and last axes stand in for all nine.
  for (const auto* axis : std::initializer_list<const Tl::Params::ParamsBase*>{&a.axisX, &a.axisRZ, &a.axisYY})
    EXPECT_TRUE(Hidden(*axis));
}

TEST_F(TgIo_Axes, AllowedAxesBuildTheSelection) {
  ZykTopoTest::SetAllowedAxes(element(), 0x225);
  AxesParams a;
  // Set before the Get: 7 is absent from the new menu -1, 0, 2, 5, 9, yet it survives the Get.
  a.operation = 7;
  a.GetParamAttrs(element());
  EXPECT_EQ(OptionValues(a.operation), (std::vector<int64_t>{-1, 0, 2, 5, 9}));
  EXPECT_EQ(OptionTexts(a.operation).back(), "Sensor Y Axis");
  EXPECT_EQ(a.operation.Get(), 7) << "a value no longer offered stays";
  EXPECT_FALSE(Hidden(a.axisX2)) << "and visibility follows it";
}

TEST_F(TgIo_Axes, SelectionNineOrNoneShowsAndPushesNothing) {
  AxesParams a;
  a.GetParamAttrs(element());
  // -1 and 9 are the two selections for which the update neither writes anything nor shows an
  // axis.
  for (int selection : {-1, 9}) {
    a.operation = selection;
    ZykTopoTest::EngineJournal journal;
    a.UpdateParamAttrs(element());
    EXPECT_TRUE(WriteNames(journal).empty()) << selection;
    EXPECT_TRUE(Hidden(a.axisX));
  }
}

TEST_F(TgIo_Axes, StartedProcessingBlocksSetButNotTheSelectedAxisUpdate) {
  AxesParams a;
  a.GetParamAttrs(element());
  a.operation = 1;
  a.axisY.start = 12.5;
  // Marks processing as started in the engine; from then on Set writes nothing, while Update still
  // writes the selected axis.
  ASSERT_EQ(ZykGlobalParams_SetStartProcessing(gp(), 1, 1), zOK);
  ZykTopoTest::EngineJournal journal;
  a.SetParamAttrs(element());
  EXPECT_TRUE(WriteNames(journal).empty());
  a.UpdateParamAttrs(element());
  EXPECT_EQ(ZykSensorConfig_AxisStartPosition(config(), 1), 12.5);
  // Nine writes for one linear axis, the unit also used in the count of the Set test below.
  EXPECT_EQ(WriteNames(journal).size(), 9u) << "one linear axis";
}

TEST_F(TgIo_Axes, SetWritesAllNineAxesInOrder) {
  AxesParams a;
  a.GetParamAttrs(element());
  a.axisRX.posY = 4;
  ZykTopoTest::EngineJournal journal;
  a.SetParamAttrs(element());
  std::vector<double> order;
  for (const auto& c : CallsTo(journal, "ZykSensorConfig_SetAxisUsed")) order.push_back(c.args[0]);
  EXPECT_EQ(order, (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  // Six linear axes at nine writes each and three rotary axes at twelve: 54 + 36 = 90 writes.
  EXPECT_EQ(WriteNames(journal).size(), 6u * 9 + 3u * 12);
  // axisRX is engine index 3, so its posY lands in the Y of coordinate 3.
  EXPECT_EQ(ZykSensorConfig_AxisCoordinate(config(), 3).Y, 4);
}

TEST_F(TgIo_Axes, LinearAndRotaryAxesDifferWhenUsedIsNotEditable) {
  // With used and step not editable, axisX reads as used with both members hidden, and the Get
  // writes used back for index 0 but not for rotary index 3.
  ZykTopoTest::SetEditable(element(), "ZykSensorConfig_AxisUsedEditable", 0);
  ZykTopoTest::SetEditable(element(), "ZykSensorConfig_AxisStepEditable", 0);
  AxesParams a;
  ZykTopoTest::EngineJournal journal;
  a.GetParamAttrs(element());
  EXPECT_TRUE(a.axisX.axisUsed.Get()) << "reads as used";
  EXPECT_TRUE(Hidden(a.axisX.axisUsed));
  EXPECT_FALSE(Hidden(a.axisX.start));
  EXPECT_TRUE(Hidden(a.axisX.step));
  EXPECT_EQ(ZykSensorConfig_AxisUsed(config(), 0), 1) << "written back as used by the get";
  EXPECT_EQ(ZykSensorConfig_AxisUsed(config(), 3), 0) << "a rotary axis is written only when selected";
  // Selecting index 3 then hides that axis's own start and posX, and also the id of axisX.
  a.operation = 3;
  a.UpdateParamAttrs(element());
  EXPECT_TRUE(Hidden(a.axisRX.start));
  EXPECT_TRUE(Hidden(a.axisRX.posX));
  EXPECT_TRUE(Hidden(a.axisX.id));
}

TEST_F(TgIo_Axes, UnitsOfLinearMembersBoundToRotaryIndices) {
  TgIoAxisConfig::MoveAxisParams m;
  // Units follow the index passed to Get: index 4 gives degrees and index 6 millimetres, and the
  // id takes the index itself.
  m.GetParamAttrs(element(), 4);
  EXPECT_EQ(m.start.Units(), "deg");
  EXPECT_EQ(m.angleA.Units(), "deg");
  m.GetParamAttrs(element(), 6);
  EXPECT_EQ(m.step.Units(), "mm");
  EXPECT_EQ(m.id.Get(), 6);
}
