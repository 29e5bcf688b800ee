// The two-sensor list: counts clamped to two, the selection and the display index, the input-stream
// members of the multiple input, writes held back while processing, and missing engine handles.
#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>
#include <TlNdTopoGeomIO/Def/SensorConfig.h>
#include "DefTestSupport.h"

using namespace TgIoTest;
using TgIoSensorConfig::SensorParams2;

class TgIo_SensorParams2 : public EngineTest {
protected:
  // Lists the slot indices whose group is not hidden, in ascending order.
  static std::vector<int> ShownSlots(const SensorParams2& p) {
    std::vector<int> out;
    for (int j = 0; j < SensorParams2::kSlots; ++j)
      if (!Hidden(p.sensors[static_cast<size_t>(j)])) out.push_back(j);
    return out;
  }
};

// The count offers 1 and 2 but starts at 0; slot keys count from 0 while titles count from 1.
TEST_F(TgIo_SensorParams2, ConstructionOffersOneOrTwoSensors) {
  SensorParams2 p;
  EXPECT_EQ(OptionValues(p.sensorCount), (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(OptionTexts(p.sensorCount), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(p.sensorCount.Get(), 0);
  EXPECT_FALSE(p.sensorIndex.VisibilityEnabled());
  EXPECT_TRUE(p.inversY.VisibilityEnabled());
  ASSERT_EQ(p.Members().size(), 5u);
  EXPECT_EQ(p.sensors[1].Key(), "sensor1");
  EXPECT_EQ(p.sensors[1].Title(), "Sensor 2");
}

// The engine's maximum and count, clamped to two, are told back to the engine before the members fill.
TEST_F(TgIo_SensorParams2, GetClampsTheEnginesCountsToTwo) {
  // Max 16 with count 5 offers {1, 2} and clamps to 2; max 2 with count 0 keeps 0 although it is
  // not an option.
  struct Case {
    int max, count;
    std::vector<int64_t> options;
    int clamped;
  } cases[] = {{16, 5, {1, 2}, 2}, {1, 1, {1}, 1}, {2, 0, {1, 2}, 0}, {16, 1, {1, 2}, 1}};
  for (const Case& c : cases) {
    ZykTopoTest::ScopedElement fresh;
    ZykTopoTest::SetSensorMaxCount(fresh.get(), c.max);
    ASSERT_EQ(ZykGlobalParams_SetSensorCount(fresh.gp(), c.count), zOK);
    SensorParams2 p;
    ZykTopoTest::EngineJournal journal;
    p.GetParamAttrs(fresh.get());
    EXPECT_EQ(OptionValues(p.sensorCount), c.options) << c.max << "/" << c.count;
    EXPECT_EQ(p.sensorCount.Get(), c.clamped);
    const auto edit = CallsTo(journal, "ZykGlobalParams_SetSensorCountEdit");
    ASSERT_EQ(edit.size(), 1u);
    // The count edit call gets the clamped count, min(max, 2) and then 1; max 1 with count 1 gives
    // {1, 1, 1}.
    EXPECT_EQ(edit[0].args, (std::vector<double>{double(c.clamped), double(std::min(c.max, 2)), 1}));
    EXPECT_EQ(CallsTo(journal, "ZykGlobalParams_SetSensorTopCount")[0].args, std::vector<double>{double(c.clamped)});
    EXPECT_EQ(ZykTopoTest::SensorTopCount(fresh.get()), c.clamped);
    // Both slots are read even when the clamped count is 0 or 1.
    EXPECT_EQ(CallsTo(journal, "ZykSensorConfig_SensorMode").size(), 2u) << "both slots read, whatever the count";
  }
}

// The options are a prompt, one entry per sensor up to two, then "Show All Sensors"; selection k
// in 1 to count shows slot k-1 and passes k-1, selection 0 passes -1, and count+1 passes the
// count.
TEST_F(TgIo_SensorParams2, SelectionShowsOneSlotAndPassesTheDisplayIndex) {
  struct Case {
    int count, selection;
    std::vector<int> shown;
    bool inversY;
    int display;
    std::vector<std::string> options;
  } cases[] = {
      {2, 2, {1}, true, 1, {"Sensor Selection", "Sensor 1", "Sensor 2", "Show All Sensors"}},
      {2, 1, {0}, true, 0, {"Sensor Selection", "Sensor 1", "Sensor 2", "Show All Sensors"}},
      {2, 0, {}, false, -1, {"Sensor Selection", "Sensor 1", "Sensor 2", "Show All Sensors"}},
      // "Show All Sensors" hides both slots and passes the count.
      {2, 3, {}, false, 2, {"Sensor Selection", "Sensor 1", "Sensor 2", "Show All Sensors"}},
      // With one sensor, 2 has become "Show All Sensors".
      {1, 2, {}, false, 1, {"Sensor Selection", "Sensor 1", "Show All Sensors"}},
      // A stored count beyond the slots offers two sensors.
      {7, 3, {}, false, 2, {"Sensor Selection", "Sensor 1", "Sensor 2", "Show All Sensors"}},
  };
  for (const Case& c : cases) {
    SensorParams2 p;
    p.sensorCount = c.count;
    p.sensorIndex = c.selection;
    ZykTopoTest::EngineJournal journal;
    p.UpdateParamAttrs(element());
    EXPECT_EQ(ShownSlots(p), c.shown) << c.count << "/" << c.selection;
    EXPECT_EQ(!Hidden(p.inversY), c.inversY) << c.count << "/" << c.selection;
    EXPECT_EQ(OptionTexts(p.sensorIndex), c.options);
    // The display index is followed by 1; with count 7 the two offered sensors make 3 mean "Show
    // All Sensors" and pass 2.
    EXPECT_EQ(CallsTo(journal, "ZykSensorConfig_SetDisplaySensorIndex")[0].args, (std::vector<double>{double(c.display), 1}));
    EXPECT_EQ(p.sensorIndex.Get(), c.selection) << "the selection itself is left as it is";
  }
}

// A kept invert-Y flag hides inversY while the selected slot 0 still shows.
TEST_F(TgIo_SensorParams2, InvertYHidesWhenTheEngineKeepsIt) {
  ASSERT_TRUE(ZykTopoTest::SetEditable(element(), "ZykGlobalParams_InvertYEditable", 0));
  SensorParams2 p;
  p.sensorCount = 2;
  p.sensorIndex = 1;
  p.UpdateParamAttrs(element());
  EXPECT_TRUE(Hidden(p.inversY));
  EXPECT_EQ(ShownSlots(p), (std::vector<int>{0}));
}

// Offset, width and start show on both slots only for input type 5 with two sensors; one sensor or
// any other listed type hides them.
TEST_F(TgIo_SensorParams2, InputStreamShowsOnlyForTwoSensorsOnTheMultipleInput) {
  struct Case {
    int inputType, count;
    bool shown;
  } cases[] = {{5, 2, true}, {5, 1, false}, {0, 2, false}, {4, 2, false}};
  for (const Case& c : cases) {
    ZykTopoTest::SetCurrentInputType(element(), c.inputType);
    SensorParams2 p;
    p.sensorCount = c.count;
    p.sensorIndex = 1;
    p.UpdateParamAttrs(element());
    for (const auto& slot : p.sensors) {
      EXPECT_EQ(!Hidden(slot.inputStream.xOffset), c.shown) << c.inputType << "/" << c.count;
      EXPECT_EQ(!Hidden(slot.inputStream.xWidth), c.shown);
      EXPECT_EQ(!Hidden(slot.inputStream.xStart), c.shown);
    }
  }
  ZykTopoTest::SetCurrentInputType(element(), 5);
  // On that input the X-range flag still hides width and start, while the offset stays shown.
  ASSERT_TRUE(ZykTopoTest::SetEditable(element(), "ZykSensorConfig_EditXRange", 0));
  SensorParams2 p;
  p.sensorCount = 2;
  p.UpdateParamAttrs(element());
  EXPECT_FALSE(Hidden(p.sensors[0].inputStream.xOffset));
  EXPECT_TRUE(Hidden(p.sensors[0].inputStream.xWidth));
  EXPECT_TRUE(Hidden(p.sensors[0].inputStream.xStart));
}

// Two sensors write slots 0 and 1 in that order, and the count and invert-Y reach the global
// parameters.
TEST_F(TgIo_SensorParams2, SetWritesTheSlotsInUseUnlessProcessingStarted) {
  SensorParams2 p;
  p.GetParamAttrs(element());
  p.sensorCount = 2;
  p.inversY = true;
  {
    ZykTopoTest::EngineJournal journal;
    p.SetParamAttrs(element());
    std::vector<double> slots;
    for (const auto& call : CallsTo(journal, "ZykSensorConfig_SetSensorCoordX")) slots.push_back(call.args[1]);
    EXPECT_EQ(slots, (std::vector<double>{0, 1}));
    EXPECT_EQ(ZykGlobalParams_SensorCount(gp()), 2);
    EXPECT_EQ(ZykGlobalParams_InvertY(gp()), 1);
  }
  p.sensorCount = 1;
  // While processing has started, Set sends nothing, so the engine keeps count 2 rather than the
  // new 1.
  ASSERT_EQ(ZykGlobalParams_SetStartProcessing(gp(), 1, 1), zOK);
  ZykTopoTest::EngineJournal journal;
  p.SetParamAttrs(element());
  EXPECT_TRUE(journal.Writes().empty()) << "not even the count";
  EXPECT_EQ(ZykGlobalParams_SensorCount(gp()), 2);
  // Once processing is cleared, count 1 writes only slot 0.
  ASSERT_EQ(ZykGlobalParams_SetStartProcessing(gp(), 0, 1), zOK);
  journal.Clear();
  p.SetParamAttrs(element());
  EXPECT_EQ(CallsTo(journal, "ZykSensorConfig_SetSensorCoordX").size(), 1u);
}

// A missing sensor configuration leaves the slots untouched; a missing element (no global parameters
// either) counts as an engine offering nothing. Nothing is dereferenced.
TEST_F(TgIo_SensorParams2, MissingHandlesAreSkipped) {
  // Without a sensor configuration, Set still moves the count to 2 but sends no sensor writes, and
  // Update hides slot 1's offset.
  ZykTopoTest::DropSensorConfig(element());
  SensorParams2 p;
  p.GetParamAttrs(element());
  p.sensorCount = 2;
  p.sensorIndex = 2;
  ZykTopoTest::EngineJournal journal;
  p.SetParamAttrs(element());
  p.UpdateParamAttrs(element());
  EXPECT_EQ(ZykGlobalParams_SensorCount(gp()), 2);
  EXPECT_TRUE(journal.Names("ZykSensorConfig_SetSensor").empty());
  EXPECT_TRUE(Hidden(p.sensors[1].inputStream.xOffset));

  SensorParams2 none;
  // A null element gives count 0 with no options; Set and Update on null only adjust visibility,
  // showing slot 0 and hiding inversY.
  none.GetParamAttrs(nullptr);
  EXPECT_EQ(none.sensorCount.Get(), 0);
  EXPECT_TRUE(OptionValues(none.sensorCount).empty());
  none.sensorCount = 2;
  none.sensorIndex = 1;
  none.SetParamAttrs(nullptr);
  none.UpdateParamAttrs(nullptr);
  EXPECT_EQ(ShownSlots(none), (std::vector<int>{0}));
  EXPECT_TRUE(Hidden(none.inversY));
}
