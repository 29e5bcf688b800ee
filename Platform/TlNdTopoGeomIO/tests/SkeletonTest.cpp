// The topographic tool skeleton: its state table and the action-target defaults.
#include <gtest/gtest.h>
#include <pipe/RecordingHost.h>
#include <tl/TlTestSupport.h>
#include <zApiTest/TempDriveRoot.h>
#include <topo/TopoTestHooks.h>
#include "TestTopoTool.h"

using Nd::Tools::TestTopoToolPlugin;

namespace {

// Members are built in the order root, host, tool and destroyed in reverse order, so the tool goes
// away before the host and the drive root.
class TopoTool_Skeleton : public ::testing::Test {
protected:
  zApiTest::TempDriveRoot root;
  Pipe::Testing::RecordingHost host;
  TestTopoToolPlugin tool;

  // A parameter change as the host makes it.
  void ChangeParams(int count, int selection) {
    tool.BeginUpdateParams("test");
    tool.Parameters().sensors.sensorCount = count;
    tool.Parameters().sensors.sensorIndex = selection;
    tool.EndUpdateParams();
  }
};

} // namespace

// Init sets state_ to 0 after Initialize, which overrides the 2 that stateSetByInitialize made
// Initialize store. Initialize is still the first recorded call.
TEST_F(TopoTool_Skeleton, StateAfterInitIsIdleEvenWhenInitializeChangedIt) {
  EXPECT_EQ(tool.State(), 0);
  tool.stateSetByInitialize = 2;
  tool.Init(host);
  EXPECT_EQ(tool.State(), 0);
  EXPECT_EQ(tool.calls.front(), "Initialize");
}

TEST_F(TopoTool_Skeleton, StartAndStop) {
  tool.Init(host);
  tool.Start();
  // The test tool's states are 0 idle, 1 starting, 2 running and 3 stopping.
  EXPECT_EQ(tool.State(), 2);
  tool.Stop();
  EXPECT_EQ(tool.State(), 0);
}

// While state_ is not 0, UpdateParamAttrs returns at once: the element keeps its one sensor and
// the second sensor stays hidden. The same change after Stop writes a sensor count of 3 and shows
// that sensor.
TEST_F(TopoTool_Skeleton, UpdateWhileRunningChangesNothingAndTakesEffectAfterStop) {
  tool.Init(host);
  tool.Start();
  ZykElement* element = tool.GetElement();
  ZykTopoTest::EngineJournal journal;
  ChangeParams(3, 2);
  EXPECT_TRUE(journal.Writes().empty()) << "no engine setting while running";
  EXPECT_TRUE(!tool.Parameters().sensors.sensors[1].IsShown()) << "no visibility change while running";
  EXPECT_EQ(ZykGlobalParams_SensorCount(ZykElement_GlobalParams(element)), 1);
  tool.Stop();
  ChangeParams(3, 2);
  EXPECT_FALSE(journal.Writes().empty());
  EXPECT_TRUE(tool.Parameters().sensors.sensors[1].IsShown());
  EXPECT_EQ(ZykGlobalParams_SensorCount(ZykElement_GlobalParams(element)), 3);
}

// Start stores 1 before the base call and Stop stores 3 before it, so a throwing base leaves those
// values in place. Only a Stop that completes returns the tool to 0, and only then do updates run
// again.
TEST_F(TopoTool_Skeleton, ThrowingBaseStartLeavesStartingUntilAStopCompletes) {
  tool.Init(host);
  tool.throwOnLifeCycle = true;
  EXPECT_TL_THROW(tool.Start(), zERROR_NOT_READY, "");
  EXPECT_EQ(tool.State(), 1);
  const size_t before = tool.calls.size();
  ChangeParams(2, 1);
  // At state 1, UpdateParamAttrs returns before it records anything, so the call list does not
  // grow.
  EXPECT_EQ(tool.calls.size(), before) << "the update does nothing while starting";
  EXPECT_TL_THROW(tool.Stop(), zERROR_NOT_READY, "");
  EXPECT_EQ(tool.State(), 3);
  tool.throwOnLifeCycle = false;
  tool.Stop();
  EXPECT_EQ(tool.State(), 0);
  ChangeParams(2, 1);
  EXPECT_EQ(tool.calls.back(), "UpdateParamAttrs");
}

// No Init is needed here: the overrides answer true for any name, including the empty one, and an
// empty pointer for the parameters.
TEST_F(TopoTool_Skeleton, ActionTargetDefaults) {
  for (const char* name : {"", "Anything", "NotListed"}) EXPECT_TRUE(tool.IsActionEnabled(name)) << name;
  Tl::Params::Group current;
  EXPECT_EQ(tool.GetActionParams("Anything", current), nullptr);
  EXPECT_EQ(tool.GetActionParams("", current), nullptr);
}

TEST_F(TopoTool_Skeleton, ExecuteWritesTheParametersThenRunsTheEngine) {
  tool.Init(host);
  tool.Start();
  tool.Parameters().sensors.sensorCount = 2;
  ZykTopoTest::EngineJournal journal;
  // Execute runs SetParamAttrs before Process, so the sensor-count write should appear in the
  // journal ahead of ZykElement_Run.
  tool.ProcessInputSet(nullptr, 0);
  const auto names = journal.Names("Zyk");
  const auto count = std::find(names.begin(), names.end(), "ZykGlobalParams_SetSensorCount");
  const auto run = std::find(names.begin(), names.end(), "ZykElement_Run");
  ASSERT_NE(count, names.end());
  ASSERT_NE(run, names.end());
  // Subtracting begin() turns each iterator into a position, so this checks that the write came
  // before the run.
  EXPECT_LT(count - names.begin(), run - names.begin());
  EXPECT_EQ(tool.calls.back(), "SetParamAttrs");
}

TEST_F(TopoTool_Skeleton, InitFailureFromTheEnginePassesToTheHost) {
  ZykTopoTest::EngineJournal journal;
  // The tree build fails with status -996. Initialize's TL_CHECK must pass that status on, with
  // Initialize's own origin.
  journal.FailCall("ZykElement_CreateBuildInTree", 1, -996);
  const auto error = Tl::Testing::CatchTlException([&] { tool.Init(host); });
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->Status(), -996);
  EXPECT_EQ(error->Origin(), "Nd::Tools::TestTopoToolPlugin::Initialize");
}
