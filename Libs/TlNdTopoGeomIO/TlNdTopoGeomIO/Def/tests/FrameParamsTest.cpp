// The frame list: count options by the engine's maximum, the selection that shows one slot, sensor-group
// options by the engine's sensor count, the engine's own frame changes winning once, and the tested write.
#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>
#include <TlNdTopoGeomIO/Def/FrameConfig.h>
#include "DefTestSupport.h"

using namespace TgIoTest;
using TgIoFrameConfig::FrameParams;
using TgIoFrameConfig::kFrameSlots;

namespace {

// Collects the indices of every shown slot among all kFrameSlots, not only those below the count.
std::vector<int> ShownSlots(const FrameParams& p) {
  std::vector<int> out;
  for (int j = 0; j < kFrameSlots; ++j)
    if (!Hidden(p.frames[static_cast<size_t>(j)])) out.push_back(j);
  return out;
}

} // namespace

// Gives each test its own engine element.
class TgIo_FrameParams : public EngineTest {};

// Keys count from 0 ("Frame4") while titles count from 1 with two spaces ("Frame  5"); rotation
// positions are in degrees and linear ones in millimetres.
TEST_F(TgIo_FrameParams, ConstructionOffersThirtyThreeHiddenFrames) {
  FrameParams p;
  EXPECT_EQ(p.frameCount.Get(), 33);
  EXPECT_EQ(OptionValues(p.frameCount).size(), 33u);
  EXPECT_EQ(OptionTexts(p.frameCount)[0], "1  Frame");
  EXPECT_EQ(OptionTexts(p.frameCount)[1], "2  Frames");
  EXPECT_EQ(p.frameIndex.Get(), -1);
  EXPECT_EQ(OptionTexts(p.frameIndex).front(), "Frame Selection");
  EXPECT_EQ(OptionTexts(p.frameIndex).back(), "33");
  EXPECT_EQ(p.frames[4].Key(), "Frame4");
  EXPECT_EQ(p.frames[4].Title(), "Frame  5");
  EXPECT_TRUE(ShownSlots(p).empty());
  EXPECT_TRUE(Hidden(p.frames[0].profileOffset));
  EXPECT_EQ(p.frames[0].rZStart.Units(), "deg");
  EXPECT_EQ(p.frames[0].xStart.Units(), "mm");
}

TEST_F(TgIo_FrameParams, CountOptionsFollowTheEnginesMaximumUpToThirtyTwo) {
  struct Case {
    int max;
    size_t options;
  } cases[] = {{5, 5}, {32, 32}, {33, 32}, {0, 0}};
  for (const Case& c : cases) {
    // A new element per case, so each maximum is read from an engine in its starting state; a
    // maximum of 0 yields no count options.
    ZykTopoTest::ScopedElement fresh;
    ZykTopoTest::SetFrameMaxCount(fresh.get(), c.max);
    FrameParams p;
    p.GetParamAttrs(fresh.get());
    EXPECT_EQ(OptionValues(p.frameCount).size(), c.options) << c.max;
  }
}

// Shrinking the count below the selected slot resets the selection to -1, hides every slot and
// leaves the selector with -1, 0 and 1.
TEST_F(TgIo_FrameParams, ASelectionBeyondAShrunkCountFallsBackToNone) {
  FrameParams p;
  p.frameCount = 3;
  p.frameIndex = 2;
  p.UpdateParamAttrs(element());
  EXPECT_EQ(ShownSlots(p), (std::vector<int>{2}));
  p.frameCount = 2;
  p.UpdateParamAttrs(element());
  EXPECT_EQ(p.frameIndex.Get(), -1);
  EXPECT_TRUE(ShownSlots(p).empty());
  EXPECT_EQ(OptionValues(p.frameIndex), (std::vector<int64_t>{-1, 0, 1}));
}

TEST_F(TgIo_FrameParams, SensorGroupOptionsFollowTheEnginesSensorCount) {
  // Three sensors give the options 0, 1, 2, 4 and 7 on the first update; a new list facing a count
  // of 0 builds none.
  ASSERT_EQ(ZykGlobalParams_SetSensorCount(gp(), 3), zOK);
  FrameParams p;
  p.UpdateParamAttrs(element());
  EXPECT_EQ(OptionValues(p.frames[0].sensorIndex), (std::vector<int64_t>{0, 1, 2, 4, 7}));
  EXPECT_EQ(OptionTexts(p.frames[0].sensorIndex),
            (std::vector<std::string>{"Not Used", "Sensor 0", "Sensor 1", "Sensor 2", "All Sensors"}));
  ASSERT_EQ(ZykGlobalParams_SetSensorCount(gp(), 0), zOK);
  FrameParams none;
  none.UpdateParamAttrs(element());
  EXPECT_TRUE(OptionValues(none.frames[0].sensorIndex).empty()) << "a first count of 0 builds nothing";
}

TEST_F(TgIo_FrameParams, AxesNotInUseHideTheirPositions) {
  // Axis 5 unused hides the rZ positions in every slot, and axis 1 used shows the Y positions.
  ASSERT_EQ(ZykSensorConfig_SetAxisUsed(config(), 5, 0), zOK);
  ASSERT_EQ(ZykSensorConfig_SetAxisUsed(config(), 1, 1), zOK);
  FrameParams p;
  p.UpdateParamAttrs(element());
  for (const auto& slot : p.frames) {
    EXPECT_TRUE(Hidden(slot.rZStart));
    EXPECT_TRUE(Hidden(slot.rZEnd));
    EXPECT_FALSE(Hidden(slot.yStart));
  }
}

TEST_F(TgIo_FrameParams, AFrameTheEngineChangedIsReadBackOnce) {
  FrameParams p;
  p.frameCount = 2;
  p.frames[1].profileOffset = 10;
  p.frames[1].profileCount = 20;
  p.frames[1].sensorIndex = 2;
  // The engine's own count of 99 and the modified flag are set before the write, so Set reads
  // frame 1 back instead of writing it.
  ASSERT_EQ(ZykSensorConfig_SetFrameProfileCount(config(), 1, 99), zOK);
  ASSERT_EQ(ZykSensorConfig_SetFrameProfileModified(config(), 1, 1), zOK);
  p.SetParamAttrs(element());
  EXPECT_EQ(p.frames[1].profileCount.Get(), 99);
  // The engine's group for frame 1 was never set, so 0 replaces the 2 chosen here.
  EXPECT_EQ(p.frames[1].sensorIndex.Get(), 0) << "the engine's group too";
  EXPECT_EQ(ZykSensorConfig_FrameProfileModified(config(), 1), 0);
  // With the flag cleared by the first Set, the second Set writes the chosen values again.
  p.frames[1].profileCount = 20;
  p.frames[1].sensorIndex = 2;
  p.SetParamAttrs(element());
  EXPECT_EQ(ZykSensorConfig_FrameProfileCount(config(), 1), 20);
  EXPECT_EQ(ZykSensorConfig_FrameSensorGroup(config(), 1), 2);
}

TEST_F(TgIo_FrameParams, ARefusedSensorGroupStopsTheFrames) {
  FrameParams p;
  p.frameCount = 3;
  ZykTopoTest::EngineJournal journal;
  // The second sensor-group call is refused with -997, which the exception passes on unchanged.
  journal.FailCall("ZykSensorConfig_SetFrameSensorGroup", 2, -997);
  EXPECT_TL_THROW(p.SetParamAttrs(element()), -997, "");
  EXPECT_EQ(CallsTo(journal, "ZykSensorConfig_SetFrameSensorGroup").size(), 2u);
  // Frame 3 gets neither a group call nor an offset call.
  EXPECT_EQ(CallsTo(journal, "ZykSensorConfig_SetFrameProfileOffset").size(), 2u) << "frame 3 is not written";
}

// A missing sensor configuration is skipped: no frame is read or written, and nothing throws.
TEST_F(TgIo_FrameParams, AMissingSensorConfigurationIsSkipped) {
  ZykTopoTest::DropSensorConfig(element());
  FrameParams p;
  p.frameCount = 2;
  p.frames[0].profileCount = 5;
  ZykTopoTest::EngineJournal journal;
  EXPECT_NO_THROW(p.SetParamAttrs(element()));
  EXPECT_TRUE(journal.Names("ZykSensorConfig_SetFrame").empty());
  // The frame count goes to the global parameters, so it is written once even without a sensor
  // configuration.
  EXPECT_EQ(CallsTo(journal, "ZykGlobalParams_SetFrameCount").size(), 1u);
  p.GetParamAttrs(element());
  EXPECT_EQ(p.frames[0].profileCount.Get(), 5);
  p.frameIndex = 0;
  p.UpdateParamAttrs(element());
  // Even the selected slot 0 hides its members, and the sensor-group options stay empty.
  EXPECT_TRUE(Hidden(p.frames[0].profileOffset)) << "every query counts as 0";
  EXPECT_TRUE(OptionValues(p.frames[0].sensorIndex).empty());
}
