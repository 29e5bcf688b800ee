// The sensor list: counts, selection, slots shown, display index; counts bounded to sixteen.
#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>
#include <TlNdTopoGeomIO/Def/SensorConfig.h>
#include "DefTestSupport.h"

using namespace TgIoTest;
using TgIoSensorConfig::SensorParams;

class TgIo_SensorParams : public EngineTest {
protected:
  // Lists the indices of the sixteen slots that are not hidden.
  std::vector<int> ShownSlots(const SensorParams& p) {
    std::vector<int> out;
    for (int j = 0; j < 16; ++j)
      if (!Hidden(p.sensors[static_cast<size_t>(j)])) out.push_back(j);
    return out;
  }
};

// There are sixteen count options while the count starts at 0; keys count from 0 and titles from
// 1, so slot 3 is "Sensor 4".
TEST_F(TgIo_SensorParams, Construction) {
  SensorParams p;
  EXPECT_EQ(OptionValues(p.sensorCount).size(), 16u);
  EXPECT_EQ(p.sensorCount.Get(), 0);
  EXPECT_FALSE(p.sensorIndex.VisibilityEnabled());
  EXPECT_EQ(p.sensors[3].Key(), "sensor3");
  EXPECT_EQ(p.sensors[3].Title(), "Sensor 4");
}

// Catalogue texts of 300 characters are used whole: titles append the number, the prompt joins the
// two texts with a space, and "Show All Sensors" stays literal.
TEST_F(TgIo_SensorParams, LongCatalogueTextsAreNeverCut) {
  const std::string sensor(300, 'S'), selection(300, 'L');
  Tl::Testing::CatalogueFiller catalogue;
  catalogue.Add("nd", "Sensor", sensor).Add("nd", "Selection", selection);
  SensorParams p;
  EXPECT_EQ(p.sensors[15].Title(), sensor + " 16");
  p.sensorCount = 2;
  p.UpdateParamAttrs(element());
  EXPECT_EQ(OptionTexts(p.sensorIndex), (std::vector<std::string>{sensor + " " + selection, sensor + " 1", sensor + " 2",
                                                                    "Show All Sensors"}));
}

// The engine's count 3 replaces the preset 9, the maximum 4 gives options 1 to 4, the top count
// becomes 3, and all sixteen slots are read.
TEST_F(TgIo_SensorParams, GetTakesTheEnginesCountAndMaximum) {
  ZykTopoTest::SetSensorMaxCount(element(), 4);
  ASSERT_EQ(ZykGlobalParams_SetSensorCount(gp(), 3), zOK);
  SensorParams p;
  p.sensorCount = 9;
  ZykTopoTest::EngineJournal journal;
  p.GetParamAttrs(element());
  EXPECT_EQ(OptionValues(p.sensorCount), (std::vector<int64_t>{1, 2, 3, 4}));
  EXPECT_EQ(p.sensorCount.Get(), 3);
  EXPECT_EQ(ZykTopoTest::SensorTopCount(element()), 3);
  EXPECT_EQ(CallsTo(journal, "ZykSensorConfig_SensorMode").size(), 16u) << "every slot reads, whatever the count";
}

// With count 3, selection 2 shows slot 1, 4 means show all and sends 3, and 0 sends -1; selection
// 5 lies past the options, and its display index is not checked.
TEST_F(TgIo_SensorParams, SelectionShowsOneSlotAndSendsTheDisplayIndex) {
  struct Case {
    int count, selection;
    std::vector<int> shown;
    bool inversY;
    int display;
  } cases[] = {{3, 2, {1}, true, 1}, {3, 4, {}, false, 3}, {3, 0, {}, false, -1}, {3, 5, {}, false, -1}};
  for (const Case& c : cases) {
    SensorParams p;
    p.sensorCount = c.count;
    p.sensorIndex = c.selection;
    p.UpdateParamAttrs(element());
    EXPECT_EQ(ShownSlots(p), c.shown) << c.selection;
    EXPECT_EQ(!Hidden(p.inversY), c.inversY) << c.selection;
    if (c.selection <= c.count + 1) {
      EXPECT_EQ(ZykTopoTest::DisplaySensorIndex(element()), c.display) << c.selection;
    }
    // The options stay 0 to 4, a prompt, three sensors and "Show All Sensors", whatever the
    // selection.
    EXPECT_EQ(OptionValues(p.sensorIndex), (std::vector<int64_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(OptionTexts(p.sensorIndex).front(), "Sensor Selection");
    EXPECT_EQ(OptionTexts(p.sensorIndex).back(), "Show All Sensors");
  }
}

// Lowering the count to 3 under selection 5 hides every slot, but the selection keeps 5.
TEST_F(TgIo_SensorParams, LoweringTheCountHidesTheSelectedSlot) {
  SensorParams p;
  p.sensorCount = 5;
  p.sensorIndex = 5;
  p.UpdateParamAttrs(element());
  EXPECT_EQ(ShownSlots(p), (std::vector<int>{4}));
  p.sensorCount = 3;
  p.UpdateParamAttrs(element());
  EXPECT_TRUE(ShownSlots(p).empty());
  EXPECT_EQ(p.sensorIndex.Get(), 5);
}

// On input type 5, the field-of-view members are hidden for one sensor and shown for two.
TEST_F(TgIo_SensorParams, MultiInputDecidesTheFieldOfView) {
  ZykTopoTest::SetCurrentInputType(element(), 5);
  for (int count : {1, 2}) {
    SensorParams p;
    p.sensorCount = count;
    p.sensorIndex = 1;
    p.UpdateParamAttrs(element());
    for (const auto& slot : p.sensors) {
      EXPECT_EQ(Hidden(slot.inputStream.xOffset), count == 1);
      EXPECT_EQ(Hidden(slot.inputStream.xWidth), count == 1);
      EXPECT_EQ(Hidden(slot.inputStream.xStart), count == 1);
    }
  }
}

// Count 2 writes slots 0 and 1 in order and stores the count.
TEST_F(TgIo_SensorParams, SetWritesTheFirstCountSlots) {
  SensorParams p;
  p.GetParamAttrs(element());
  p.sensorCount = 2;
  ZykTopoTest::EngineJournal journal;
  p.SetParamAttrs(element());
  std::vector<double> indices;
  for (const auto& c : CallsTo(journal, "ZykSensorConfig_SetSensorCoordX")) indices.push_back(c.args[1]);
  EXPECT_EQ(indices, (std::vector<double>{0, 1}));
  EXPECT_EQ(ZykGlobalParams_SensorCount(gp()), 2);
}

TEST_F(TgIo_SensorParams, SensorCountIsBoundedToTheSixteenSlots) {
  // An engine maximum above sixteen offers sixteen counts; a stored count above it writes sixteen.
  ZykTopoTest::SetSensorMaxCount(element(), 40);
  SensorParams p;
  p.GetParamAttrs(element());
  // The engine maximum of 40 still gives only sixteen count options.
  EXPECT_EQ(OptionValues(p.sensorCount).size(), 16u);
  p.sensorCount = 25;
  p.sensorIndex = 20;
  ZykTopoTest::EngineJournal journal;
  p.SetParamAttrs(element());
  // The stored count 25 is written as 16, and all sixteen slots are written.
  EXPECT_EQ(CallsTo(journal, "ZykGlobalParams_SetSensorCount")[0].args, (std::vector<double>{16}));
  EXPECT_EQ(CallsTo(journal, "ZykSensorConfig_SetSensorCoordX").size(), 16u);
  p.UpdateParamAttrs(element());
  // Update also writes 16 and offers 18 selection entries.
  EXPECT_EQ(OptionValues(p.sensorIndex).size(), 18u) << "prompt, 16 sensors, show all";
  EXPECT_EQ(CallsTo(journal, "ZykGlobalParams_SetSensorCount").back().args, (std::vector<double>{16}));
  // A negative count is written as 0, leaving only the prompt and "Show All Sensors".
  p.sensorCount = -3;
  p.UpdateParamAttrs(element());
  EXPECT_EQ(OptionValues(p.sensorIndex), (std::vector<int64_t>{0, 1}));
  EXPECT_EQ(CallsTo(journal, "ZykGlobalParams_SetSensorCount").back().args, (std::vector<double>{0}));
}

// Without a sensor configuration, the count still reaches the global parameters and no sensor
// writes are made.
TEST_F(TgIo_SensorParams, WithoutSensorConfigurationCountsStillMove) {
  ZykTopoTest::DropSensorConfig(element());
  SensorParams p;
  p.GetParamAttrs(element());
  p.sensorCount = 2;
  p.sensorIndex = 1;
  ZykTopoTest::EngineJournal journal;
  p.SetParamAttrs(element());
  p.UpdateParamAttrs(element());
  EXPECT_EQ(ZykGlobalParams_SensorCount(gp()), 2);
  EXPECT_TRUE(journal.Names("ZykSensorConfig_SetSensor").empty());
}

// The second X write, slot 1's, fails with -997; Set throws it and never reaches slot 2.
TEST_F(TgIo_SensorParams, FailingSlotEndsTheSet) {
  SensorParams p;
  p.GetParamAttrs(element());
  p.sensorCount = 3;
  ZykTopoTest::EngineJournal journal;
  journal.FailCall("ZykSensorConfig_SetSensorCoordX", 2, -997);
  EXPECT_TL_THROW(p.SetParamAttrs(element()), -997, "");
  EXPECT_EQ(CallsTo(journal, "ZykSensorConfig_SetSensorCoordX").size(), 2u) << "slot 2 is not written";
}
