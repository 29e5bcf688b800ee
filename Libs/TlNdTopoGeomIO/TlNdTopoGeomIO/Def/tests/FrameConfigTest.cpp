// Frames: construction, count options, the selector and slot visibility, the sensor-group options,
// the engine's modified frames, the tested write and missing handles.
#include <gtest/gtest.h>
#include <TlNdTopoGeomIO/Def/FrameConfig.h>
#include "DefTestSupport.h"

using namespace TgIoTest;
using TgIoFrameConfig::FrameItemParams;
using TgIoFrameConfig::FrameParams;

// Gives each test its own engine element, sensor configuration and global parameters.
class TgIo_Frames : public EngineTest {};

namespace {

// Checks all 33 slots, not just those below the frame count, and returns the indices of the shown
// ones.
std::vector<int> ShownSlots(const FrameParams& f) {
  std::vector<int> shown;
  for (int j = 0; j < 33; ++j)
    if (!Hidden(f.frames[static_cast<size_t>(j)])) shown.push_back(j);
  return shown;
}

} // namespace

// Needs no engine: 35 members are frameCount and frameIndex followed by Frame0..Frame32; keys
// count from 0 and titles from 1.
TEST(TgIo_FramesMembers, AFreshListOffersThirtyThreeCountsAndHidesEverySlot) {
  FrameParams f;
  ASSERT_EQ(f.Members().size(), 35u);
  EXPECT_EQ(f.Members()[2]->Key(), "Frame0");
  EXPECT_EQ(f.Members()[2]->Title(), "Frame  1") << "\"Frame \", a blank and the number";
  EXPECT_EQ(f.Members()[34]->Key(), "Frame32");
  EXPECT_EQ(f.frameCount.Get(), 33);
  EXPECT_EQ(OptionValues(f.frameCount).size(), 33u);
  // Singular text for one frame, plural from two on.
  EXPECT_EQ(OptionTexts(f.frameCount)[0], "1  Frame");
  EXPECT_EQ(OptionTexts(f.frameCount)[1], "2  Frames");
  // -1 is the "Frame Selection" option, so no slot is selected and every slot stays hidden.
  EXPECT_EQ(f.frameIndex.Get(), -1);
  EXPECT_EQ(OptionTexts(f.frameIndex).front(), "Frame Selection");
  EXPECT_EQ(OptionTexts(f.frameIndex).back(), "33");
  EXPECT_TRUE(ShownSlots(f).empty());
  std::vector<std::string> item;
  for (const auto* m : f.frames[0].Members()) {
    item.push_back(m->Key() + "|" + m->Title() + "|" + m->Units());
    EXPECT_TRUE(Hidden(*m)) << m->Key();
  }
  EXPECT_EQ(item, (std::vector<std::string>{
                      "profileOffset|Profile Offset|", "profileCount|Profile Count|", "sensorIndex|Sensor Group (in Bit)|",
                      "xStart|Axis X Start|mm", "xEnd|Axis X End|mm", "yStart|Axis Y Start|mm", "yEnd|Axis Y End|mm",
                      "zStart|Axis Z Start|mm", "zEnd|Axis Z End|mm", "rZStart|Axis R Start|deg", "rZEnd|Axis R End|deg",
                      "rXStart|Axis Rx Start|deg", "rXEnd|Axis Rx End|deg", "rYStart|Axis Ry Start|deg",
                      "rYEnd|Axis Ry End|deg"}));
  // Sensor-group options are built only by an update, so a fresh item has none.
  EXPECT_TRUE(OptionValues(f.frames[0].sensorIndex).empty());
}

// The count options follow the engine's maximum, never past 32.
TEST_F(TgIo_Frames, CountOptionsFollowTheEngineMaximum) {
  // An engine maximum of 33 or 40 still gives 32 options, although construction offers 33; the
  // last option value equals the option count, so values run from 1.
  const struct {
    int maximum;
    size_t options;
  } cases[] = {{33, 32}, {32, 32}, {40, 32}, {5, 5}, {1, 1}};
  for (const auto& c : cases) {
    ZykTopoTest::SetFrameMaxCount(element(), c.maximum);
    FrameParams f;
    f.GetParamAttrs(element());
    const auto values = OptionValues(f.frameCount);
    ASSERT_EQ(values.size(), c.options) << c.maximum;
    EXPECT_EQ(values.back(), static_cast<int64_t>(c.options));
  }
}

// Slot 2 is valid for a count of 3; once the count drops to 2 the selection falls back to -1 and
// the selector offers -1 plus one value per frame.
TEST_F(TgIo_Frames, ShrinkingTheCountResetsTheSelectorAndHidesEverySlot) {
  FrameParams f;
  f.frameCount = 3;
  f.frameIndex = 2;
  f.UpdateParamAttrs(element());
  EXPECT_EQ(ShownSlots(f), (std::vector<int>{2}));
  f.frameCount = 2;
  f.UpdateParamAttrs(element());
  EXPECT_EQ(f.frameIndex.Get(), -1);
  EXPECT_TRUE(ShownSlots(f).empty());
  EXPECT_EQ(OptionValues(f.frameIndex), (std::vector<int64_t>{-1, 0, 1}));
}

TEST_F(TgIo_Frames, OnlyTheSelectedSlotShowsAndEverySlotUpdates) {
  // Axis 5 maps to the rZ positions; marking it used shows rZ in every slot.
  ZykSensorConfig_SetAxisUsed(config(), 5, 1);
  FrameParams f;
  f.frameCount = 6;
  f.frameIndex = 4;
  ZykTopoTest::EngineJournal journal;
  f.UpdateParamAttrs(element());
  EXPECT_EQ(ShownSlots(f), (std::vector<int>{4}));
  EXPECT_EQ(f.frames[4].Title(), "Frame  5");
  // One editability query per slot, 33 in all, even though only six frames count.
  EXPECT_EQ(journal.Names("ZykSensorConfig_ProfileOffsetEditable").size(), 33u);
  EXPECT_FALSE(Hidden(f.frames[32].rZStart)) << "a used axis shows in every slot";
}

// Axis 0 shows the X positions and axis 5 the rZ positions; the ProfileCount editability query
// returning 0 hides profileCount, while profileOffset and sensorIndex stay shown.
TEST_F(TgIo_Frames, MembersShowByEditabilityAndAxisUse) {
  ZykSensorConfig_SetAxisUsed(config(), 0, 1);
  ZykSensorConfig_SetAxisUsed(config(), 5, 1);
  ZykTopoTest::SetEditable(element(), "ZykSensorConfig_ProfileCountEditable", 0);
  FrameItemParams item;
  item.UpdateParamAttrs(element());
  EXPECT_FALSE(Hidden(item.profileOffset));
  EXPECT_TRUE(Hidden(item.profileCount));
  EXPECT_FALSE(Hidden(item.sensorIndex));
  EXPECT_FALSE(Hidden(item.xStart));
  EXPECT_FALSE(Hidden(item.xEnd));
  EXPECT_FALSE(Hidden(item.rZStart));
  EXPECT_FALSE(Hidden(item.rZEnd));
  for (const auto* m : {&item.yStart, &item.yEnd, &item.zStart, &item.zEnd, &item.rXStart, &item.rXEnd, &item.rYStart,
                        &item.rYEnd})
    EXPECT_TRUE(Hidden(*m)) << m->Key();
}

// Sensor groups: 0, one bit per sensor (numbered from 0), then all; rebuilt only when the count changes.
TEST_F(TgIo_Frames, SensorGroupOptionsFollowTheSensorCount) {
  ASSERT_EQ(ZykGlobalParams_SetSensorCount(gp(), 3), zOK);
  FrameItemParams item;
  // 6 is not among the options built below, yet the update keeps it.
  item.sensorIndex = 6;
  item.UpdateParamAttrs(element());
  // One bit per sensor (1, 2, 4), plus 0 for none and 7 = 1|2|4 for all.
  EXPECT_EQ(OptionValues(item.sensorIndex), (std::vector<int64_t>{0, 1, 2, 4, 7}));
  EXPECT_EQ(OptionTexts(item.sensorIndex),
            (std::vector<std::string>{"Not Used", "Sensor 0", "Sensor 1", "Sensor 2", "All Sensors"}));
  EXPECT_EQ(item.sensorIndex.Get(), 6) << "the value stays";
  // Clearing the options by hand shows whether the next update rebuilds them: with an unchanged
  // count it does not.
  item.sensorIndex.ClearOptions();
  item.UpdateParamAttrs(element());
  EXPECT_TRUE(OptionValues(item.sensorIndex).empty()) << "same count, no rebuild";
  ASSERT_EQ(ZykGlobalParams_SetSensorCount(gp(), 1), zOK);
  item.UpdateParamAttrs(element());
  // With one sensor, "Sensor 0" and "All Sensors" share the value 1.
  EXPECT_EQ(OptionValues(item.sensorIndex), (std::vector<int64_t>{0, 1, 1}));
}

TEST_F(TgIo_Frames, NoSensorsBuildNoOptionsAtFirst) {
  // A count of 0 on the first update builds no options at all, not even "Not Used".
  ASSERT_EQ(ZykGlobalParams_SetSensorCount(gp(), 0), zOK);
  FrameItemParams item;
  item.UpdateParamAttrs(element());
  EXPECT_TRUE(OptionValues(item.sensorIndex).empty());
}

// Set writes the frames below the count; get reads them back; the engine's modified frame wins once.
TEST_F(TgIo_Frames, ValuesTravelBothWaysAndAModifiedFrameKeepsTheEngines) {
  // Three slots are filled but the count is 2, so frame 2 must stay unwritten.
  FrameParams f;
  f.frameCount = 2;
  for (int i = 0; i < 3; ++i) {
    FrameItemParams& s = f.frames[static_cast<size_t>(i)];
    s.profileOffset = 10 * i;
    s.profileCount = 5 + i;
    s.sensorIndex = 1;
    s.rZEnd = 90.0 * (i + 1);
    s.zStart = -1.5;
  }
  f.SetParamAttrs(element());
  // Frame 1 count is 5 + 1 = 6, its rZ end (end position index 5) is 90 * 2 = 180, and zStart goes
  // to start position index 2.
  EXPECT_EQ(ZykSensorConfig_FrameProfileCount(config(), 1), 6);
  EXPECT_DOUBLE_EQ(ZykSensorConfig_FrameProfileEndPosition(config(), 1, 5), 180.0);
  EXPECT_DOUBLE_EQ(ZykSensorConfig_FrameProfileStartPosition(config(), 0, 2), -1.5);
  EXPECT_EQ(ZykSensorConfig_FrameProfileCount(config(), 2), 0) << "beyond the count nothing is written";

  // The engine changes frame 1 itself and flags it modified; the next Set reads those values into
  // slot 1 instead of writing over them and clears the flag, while frame 0 is still written.
  ZykSensorConfig_SetFrameProfileCount(config(), 1, 99);
  ZykSensorConfig_SetFrameProfileEndPosition(config(), 1, 5, 45.0);
  ZykSensorConfig_SetFrameProfileModified(config(), 1, 1);
  f.SetParamAttrs(element());
  EXPECT_EQ(f.frames[1].profileCount.Get(), 99);
  EXPECT_DOUBLE_EQ(f.frames[1].rZEnd.Get(), 45.0);
  EXPECT_EQ(ZykSensorConfig_FrameProfileModified(config(), 1), 0);
  EXPECT_EQ(ZykSensorConfig_FrameProfileCount(config(), 0), 5);

  // A fresh list reads back the count from the global parameters and each frame's values from the
  // sensor configuration.
  FrameParams back;
  ZykGlobalParams_SetFrameCount(gp(), 2, 33, 1);
  back.GetParamAttrs(element());
  EXPECT_EQ(back.frameCount.Get(), 2);
  EXPECT_EQ(back.frames[1].profileCount.Get(), 99);
  EXPECT_EQ(back.frames[0].profileOffset.Get(), 0);
  EXPECT_EQ(back.frames[0].sensorIndex.Get(), 1);
}

TEST_F(TgIo_Frames, ARefusedSensorGroupStopsTheLaterFrames) {
  FrameParams f;
  f.frameCount = 3;
  for (auto& s : f.frames) s.profileCount = 4;
  ZykTopoTest::EngineJournal journal;
  // The second sensor-group call, for frame 1, is refused; the exception carries that status and
  // names the frame item's SetParamAttrs as its origin.
  journal.FailCall("ZykSensorConfig_SetFrameSensorGroup", 2, zERROR_PARAMETER);
  try {
    f.SetParamAttrs(element());
    FAIL() << "no exception";
  } catch (const Tl::Exception& thrown) {
    EXPECT_EQ(thrown.Status(), zERROR_PARAMETER);
    EXPECT_EQ(thrown.Origin(), "TgIoFrameConfig::FrameItemParams::SetParamAttrs");
  }
  // Frame 1's profile count was written before its group was refused, while frame 2 receives no
  // writes.
  EXPECT_EQ(ZykSensorConfig_FrameProfileCount(config(), 1), 4) << "the failing frame's earlier values stay";
  EXPECT_EQ(ZykSensorConfig_FrameProfileCount(config(), 2), 0);
}

TEST_F(TgIo_Frames, AMissingSensorConfigurationIsSkipped) {
  // Without a sensor configuration, Set and Get neither throw nor make frame calls, and the slot
  // keeps the value set here.
  ZykTopoTest::DropSensorConfig(element());
  FrameParams f;
  f.frameCount = 2;
  f.frames[0].profileCount = 3;
  ZykTopoTest::EngineJournal journal;
  EXPECT_NO_THROW(f.SetParamAttrs(element()));
  EXPECT_NO_THROW(f.GetParamAttrs(element()));
  EXPECT_TRUE(journal.Names("ZykSensorConfig_SetFrame").empty());
  EXPECT_EQ(f.frames[0].profileCount.Get(), 3);
}
