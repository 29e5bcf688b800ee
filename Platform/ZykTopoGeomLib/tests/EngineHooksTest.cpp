// The test seam: the journal records calls in order, and an injected status replaces one call.
#include <gtest/gtest.h>
#include <ZykTopoGeomLib/ZykTopoGeomLib.h>
#include <topo/TopoTestHooks.h>

// Four engine calls follow, three on the sensor config and one on the global params; the journal
// lists each by name in call order, with numbers in args and text in text.
TEST(ZykTopo_Hooks, JournalRecordsCallsWithTheirArgumentsInOrder) {
  ZykTopoTest::ScopedElement e;
  ZykSensorConfig* c = e.config();
  ZykGlobalParams* gp = e.gp();
  ZykTopoTest::EngineJournal journal;
  ASSERT_EQ(ZykSensorConfig_SetSensorCoordX(c, 2.5, 3), zOK);
  ASSERT_EQ(ZykSensorConfig_SetSensorAxisStep(c, 4, 0.5), zOK);
  EXPECT_EQ(ZykSensorConfig_SensorCoordX(c, 3), 2.5);
  ZykGlobalParams_SetCalibCoreName(gp, "Name");
  const auto calls = journal.Calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].name, "ZykSensorConfig_SetSensorCoordX");
  // The index 3 is kept as a double next to 2.5, in the order the arguments were passed.
  EXPECT_EQ(calls[0].args, (std::vector<double>{2.5, 3}));
  EXPECT_EQ(calls[1].args, (std::vector<double>{4, 0.5}));
  EXPECT_EQ(calls[2].name, "ZykSensorConfig_SensorCoordX");
  EXPECT_EQ(calls[3].text, "Name");
  const auto writes = journal.Writes();
  // Three of the four calls are writes: the two setters and SetCalibCoreName. The getter
  // SensorCoordX is a call but not a write.
  ASSERT_EQ(writes.size(), 3u);
  // Only the getter starts with this text, because both setters start with ZykSensorConfig_Set.
  EXPECT_EQ(journal.Names("ZykSensorConfig_Sensor"), (std::vector<std::string>{"ZykSensorConfig_SensorCoordX"}));
}

TEST(ZykTopo_Hooks, InjectedStatusReplacesTheNthCallOnly) {
  ZykTopoTest::ScopedElement e;
  ZykSensorConfig* c = e.config();
  {
    ZykTopoTest::EngineJournal journal;
    // Arms the second call of SetSensorCoordX to return -997, while the first and third calls
    // still return zOK.
    journal.FailCall("ZykSensorConfig_SetSensorCoordX", 2, -997);
    EXPECT_EQ(ZykSensorConfig_SetSensorCoordX(c, 1.0, 0), zOK);
    EXPECT_EQ(ZykSensorConfig_SetSensorCoordX(c, 2.0, 0), -997);
    EXPECT_EQ(ZykSensorConfig_SensorCoordX(c, 0), 1.0) << "the failing call changed nothing";
    EXPECT_EQ(ZykSensorConfig_SetSensorCoordX(c, 3.0, 0), zOK);
    // This injection is armed but never reached: the journal is destroyed at the closing brace,
    // and its injections end with it.
    journal.FailCall("ZykSensorConfig_SetSensorCoordY", 1, 0);
  }
  EXPECT_EQ(ZykSensorConfig_SetSensorCoordY(c, 1.0, 0), zOK) << "injections end with the journal";
}

TEST(ZykTopo_Hooks, EditabilityOverridesByQueryName) {
  ZykTopoTest::ScopedElement e;
  EXPECT_TRUE(ZykTopoTest::SetEditable(e.get(), "ZykSensorConfig_EditXRange", 0));
  EXPECT_TRUE(ZykTopoTest::SetEditable(e.get(), "ZykGlobalParams_InvertYEditable", 0));
  // An unknown query name is refused with false.
  EXPECT_FALSE(ZykTopoTest::SetEditable(e.get(), "ZykSensorConfig_NoSuchQuery", 0));
  EXPECT_EQ(ZykSensorConfig_EditXRange(e.config()), 0);
  // Overriding EditXRange leaves the other queries at their default of 1.
  EXPECT_EQ(ZykSensorConfig_EditOffsetX(e.config()), 1);
  EXPECT_EQ(ZykGlobalParams_InvertYEditable(e.gp()), 0);
  // A new tree brings its defaults back.
  ASSERT_EQ(ZykElement_CreateBuildInTree(e.get(), 7052), zOK);
  EXPECT_EQ(ZykSensorConfig_EditXRange(e.config()), 1);
}
