// The side rotation tool: parameters and their engine items, output switching (also a change made while
// running), configuration-file save and load, missing handles and the initialisation's failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <cylinder/CylinderScan.h>
#include <tl/TlTestSupport.h>
#include <topo/TopoTestHooks.h>
#include <TlVision/TlVision.h>
#include <zApiTest/TempDriveRoot.h>

#include "SideRotationFixtures.h"

using namespace SideRotationTesting;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::UnorderedElementsAreArray;
using Tl::Params::HIDDEN;

namespace {

// Keys come back in the order the constructor added their members, so an ElementsAre check also
// checks that order.
std::vector<std::string> Keys(const Tl::Params::Group& group) {
  std::vector<std::string> keys;
  for (const auto* member : group.Members()) keys.push_back(member->Key());
  return keys;
}

// Only the HIDDEN bit is tested; any other visibility bits set beside it do not matter.
bool Hidden(const Tl::Params::ParamsBase& member) { return (member.Visibility() & HIDDEN) != 0; }

// This is the same lookup the tool makes: the first item after the command in the element map, or
// null when there is none.
ZykElementItem* Item(ZykElement* element, int command) {
  return ZykElementMapIO_ItemAfterCommand(ZykElement_ElementMapIO(element), command, 0);
}

// Texts come back in the order the options were added, so front() is the first option and back()
// is the last.
std::vector<std::string> OptionTexts(const Tl::Params::ParamsBase& member) {
  std::vector<std::string> texts;
  for (const auto& option : member.Options()) texts.push_back(option.text);
  return texts;
}

// A small cylinder scan for runs whose numbers do not matter.
zObject Scan() {
  // One sensor with 30 rows on 120 columns; every other setting keeps the CylinderScan defaults.
  CylinderScan::Scan scan;
  scan.columns = 120;
  scan.sensors = {{0.0, -3.0, 0, 0, 30}};
  return CylinderScan::CylinderSurface(scan);
}

// The expected output order is Surface, then DifferenceSurface only when it is switched on, then
// the placements: 13 ids without it and 14 with it.
std::vector<std::string> WithDifference(bool difference) {
  std::vector<std::string> ids = {"Surface"};
  if (difference) ids.push_back("DifferenceSurface");
  for (const std::string& id : PlacementIds()) ids.push_back(id);
  return ids;
}

// This reads the engine's own switch, not the tool's parameter, so the two can be told apart when
// a change is still pending.
int DifferenceSwitch(ZykElement* element) { return ZykGlobalParams_SurfaceOutputDiffUsed(ZykElement_GlobalParams(element)); }

} // namespace

// The editable flags of a new engine let every hideable member stay visible, and outputSurface
// starts true, so the difference surface is declared.
TEST(SideRotation_Tool, ANewToolHasTheDefaultsAndTheEnginesOutputs) {
  Harness h;
  auto& p = h.tool->ProbeParams();
  EXPECT_THAT(Keys(p), ElementsAre("enableProcessing", "fileNameList", "sensors", "axes", "frames", "cylinder",
                                   "stickMarkerCount", "transformFormat", "samplingStep", "outputSurface"));
  EXPECT_TRUE(p.outputSurface.Get());
  EXPECT_EQ(p.samplingStep.Get(), 0);
  EXPECT_EQ(OptionTexts(p.samplingStep), (std::vector<std::string>{"1", "2", "4", "8", "32"}));
  EXPECT_EQ(p.transformFormat.Get(), 0);
  EXPECT_EQ(OptionTexts(p.transformFormat).front(), "Standard Angles ABC");
  EXPECT_EQ(OptionTexts(p.transformFormat).back(), "Affine Angles YZX");
  EXPECT_EQ(p.stickMarkerCount.Get(), 0);
  EXPECT_EQ(OptionTexts(p.stickMarkerCount).front(), "Not Used");
  EXPECT_EQ(OptionTexts(p.stickMarkerCount).back(), "10");
  for (const Tl::Params::ParamsBase* m : std::initializer_list<const Tl::Params::ParamsBase*>{
           &p.enableProcessing, &p.stickMarkerCount, &p.transformFormat, &p.samplingStep, &p.outputSurface})
    EXPECT_FALSE(Hidden(*m)) << m->Key();
  EXPECT_EQ(p.sensors.sensorCount.Get(), 1);
  EXPECT_THAT(h.DeclaredOutputs(), ElementsAreArray(WithDifference(true)));
  EXPECT_EQ(h.tool->State(), 0);
}

// The three enumerations reach the engine as option values at the next input set, not at a refresh.
TEST(SideRotation_Tool, EnumerationsReachTheEngineAtTheNextInputSet) {
  Harness h({{"samplingStep", 4}, {"stickMarkerCount", 7}, {"transformFormat", 3}});
  ZykGlobalParams* gp = ZykElement_GlobalParams(h.Element());
  // Settings given to the harness pass only through refreshes, so before any input set the engine
  // still holds its own zeros.
  EXPECT_EQ(ZykElementItem_Sensitivity3(Item(h.Element(), 7016)), 0);
  EXPECT_EQ(ZykGlobalParams_OutputTransMode(gp), 0);
  ASSERT_TRUE(h.Run(Scan()));
  EXPECT_EQ(ZykElementItem_Sensitivity3(Item(h.Element(), 7016)), 4) << "the option value, not its text 32";
  EXPECT_EQ(ZykElementItem_ReferenceItemCount(Item(h.Element(), 8532)), 7);
  EXPECT_EQ(ZykGlobalParams_OutputTransMode(gp), 3);
  // And back: what the engine holds is read at the next read of the engine.
  ASSERT_EQ(ZykElementItem_SetSensitivity3(Item(h.Element(), 7016), 2), zOK);
  ASSERT_EQ(ZykElementItem_SetReferenceItemCount(Item(h.Element(), 8532), 9), zOK);
  ASSERT_EQ(ZykGlobalParams_SetOutputTransMode(gp, 5, 1), zOK);
  h.tool->ReadElement();
  auto& p = h.tool->ProbeParams();
  EXPECT_EQ(p.samplingStep.Get(), 2);
  EXPECT_EQ(p.stickMarkerCount.Get(), 9);
  EXPECT_EQ(p.transformFormat.Get(), 5);
}

// With the editable flag at 0, SetElementParams passes that 0 along with the mode, and the engine
// keeps its 0 even though the tool asks for 2.
TEST(SideRotation_Tool, AConventionTheEngineKeepsIsHiddenAndKept) {
  Harness h;
  ASSERT_TRUE(ZykTopoTest::SetEditable(h.Element(), "ZykGlobalParams_OutputTransModeEditable", 0));
  h.tool->ReadElement();
  EXPECT_TRUE(Hidden(h.tool->ProbeParams().transformFormat));
  h.Set({{"transformFormat", 2}});
  ASSERT_TRUE(h.Run(Scan()));
  EXPECT_EQ(ZykGlobalParams_OutputTransMode(ZykElement_GlobalParams(h.Element())), 0);
}

// Without an element map neither the items nor the convention and the difference switch are touched.
TEST(SideRotation_Tool, WithoutElementMapOnlyProcessingIsWritten) {
  // The tool is built by hand so that the map can be dropped before Init; with no map,
  // GetElementParams returns before it can hide anything.
  auto tool = std::make_shared<ProbeSideRotation>();
  ZykTopoTest::DropMap(tool->GetElement());
  TlPryx::ToolRunner runner(tool);
  runner.Init();
  runner.SetParams({{"samplingStep", 3}, {"stickMarkerCount", 2}, {"transformFormat", 1}, {"outputSurface", false},
                    {"enableProcessing", true}});
  EXPECT_FALSE(Hidden(tool->ProbeParams().samplingStep)) << "no map is not a missing item";
  runner.Start();
  // The journal starts after Start, so only the calls of the one input set are counted.
  ZykTopoTest::EngineJournal journal;
  std::vector<TlPipe::Tools::MessageInput> inputs;
  inputs.push_back({"Surface", {Tl::Object(Scan())}});
  EXPECT_TRUE(runner.ProcessInputSet(std::move(inputs)));
  const auto names = journal.Names();
  for (const char* name : {"ZykElementItem_SetSensitivity3", "ZykElementItem_SetReferenceItemCount",
                           "ZykGlobalParams_SetOutputTransMode", "ZykGlobalParams_SetSurfaceOutputDiffUsed"})
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << name;
  // SetStartProcessing comes before the map check in SetElementParams, so it is the one write that
  // still happens.
  EXPECT_EQ(std::count(names.begin(), names.end(), "ZykGlobalParams_SetStartProcessing"), 1);
}

// When the engine keeps start-processing, GetElementParams forces the switch on and hides it, so
// the user cannot leave processing off.
TEST(SideRotation_Tool, StartProcessingTheEngineKeepsHidesTheSwitch) {
  Harness h;
  ASSERT_TRUE(ZykTopoTest::SetEditable(h.Element(), "ZykGlobalParams_StartProcessingEditable", 0));
  h.tool->ReadElement();
  EXPECT_TRUE(h.tool->ProbeParams().enableProcessing.Get());
  EXPECT_TRUE(Hidden(h.tool->ProbeParams().enableProcessing));
}

// Switched while idle, the difference surface's output comes and goes with the parameter; switched
// while running, it waits for the next idle refresh and the input sets meanwhile send as declared.
TEST(SideRotation_Tool, TheDifferenceSurfaceSwitchesAtIdleRefreshes) {
  // This Set is an idle refresh, so UpdateParamAttrs switches the engine to 0 and declares the
  // outputs without the difference surface.
  Harness h({{"enableProcessing", true}});
  h.Set({{"outputSurface", false}});
  EXPECT_EQ(DifferenceSwitch(h.Element()), 0);
  EXPECT_THAT(h.DeclaredOutputs(), ElementsAreArray(WithDifference(false)));
  ASSERT_TRUE(h.Run(Scan()));
  EXPECT_THAT(h.SentOutputs(), ElementsAreArray(WithDifference(false)));

  // Here the runner is running, so UpdateParamAttrs returns at once; switchedDifference stays 0,
  // and the input set writes that 0 again rather than the new true.
  h.Set({{"outputSurface", true}});
  EXPECT_TRUE(h.Run(Scan())) << "nothing is sent on an output the tool has not declared";
  EXPECT_EQ(DifferenceSwitch(h.Element()), 0);
  EXPECT_THAT(h.DeclaredOutputs(), ElementsAreArray(WithDifference(false)));
  EXPECT_EQ(h.Last("DifferenceSurface"), nullptr);

  // After Stop the state is idle, so any setting triggers a full refresh; this one finds wanted 1
  // against switchedDifference 0, flips the engine and declares the extra output.
  h.runner->Stop();
  h.Set({{"samplingStep", 1}});
  EXPECT_EQ(DifferenceSwitch(h.Element()), 1);
  EXPECT_THAT(h.DeclaredOutputs(), UnorderedElementsAreArray(WithDifference(true)));
  ASSERT_TRUE(h.Run(Scan()));
  EXPECT_NE(h.Last("DifferenceSurface"), nullptr);
}

// UpdateVisibilityIf hides and shows in turn as the flag changes, and SetElementParams applies it
// again at each input set, so a flag turned off behind the tool takes effect at the next run.
TEST(SideRotation_Tool, ADifferenceSurfaceTheEngineKeepsIsHiddenAfterEveryInputSet) {
  Harness h;
  ASSERT_TRUE(ZykTopoTest::SetEditable(h.Element(), "ZykGlobalParams_SurfaceOutputDiffEditable", 0));
  h.tool->ReadElement();
  auto& p = h.tool->ProbeParams();
  EXPECT_TRUE(Hidden(p.outputSurface));
  ASSERT_TRUE(ZykTopoTest::SetEditable(h.Element(), "ZykGlobalParams_SurfaceOutputDiffEditable", 1));
  h.tool->ReadElement();
  EXPECT_FALSE(Hidden(p.outputSurface));
  ASSERT_TRUE(ZykTopoTest::SetEditable(h.Element(), "ZykGlobalParams_SurfaceOutputDiffEditable", 0));
  ASSERT_TRUE(h.Run(Scan()));
  EXPECT_TRUE(Hidden(p.outputSurface));
}

// A save pushes the sensors and the cylinder only; axes and frames reach the engine at the next input
// set. A load in a fresh tool re-reads the sensors and the cylinder, not the axes and frames. Processing
// switched on does not hold back a file operation while idle.
TEST(SideRotation_Tool, SaveAndLoadMoveTheSensorsAndTheCylinder) {
  // A fresh drive root keeps the stored file away from other tests and lets the second harness
  // find it.
  zApiTest::TempDriveRoot drives;
  {
    Harness h({{"enableProcessing", true}});
    h.Set({{"sensors/sensorCount", 2}, {"cylinder/radius", 12.5}, {"cylinder/height", 40.0},
           {"frames/Frame0/profileCount", 7}, {"axes/axisX/start", 3.0}});
    ZykGlobalParams* gp = ZykElement_GlobalParams(h.Element());
    ZykSensorConfig* sc = ZykElement_SensorConfig(h.Element());
    ZykTopoTest::EngineJournal journal;
    Tl::Testing::LogCapture log;
    // Operation 2 stores under the given name; UpdateParamAttrs pushes the sensors and the
    // cylinder first, so the file holds the values set just before.
    h.Set({{"fileNameList/fileName", "siderot"}, {"fileNameList/operation", 2}});
    EXPECT_EQ(log.Count(), 1u) << "the list logs its own message; the relay does not repeat it";
    EXPECT_TRUE(log.Contains("Configuration \"siderot\" stored."));
    EXPECT_EQ(ZykGlobalParams_SensorCount(gp), 2);
    // Radius 12.5 arrives in the body's X as 25.0, and the height 40 arrives in Z.
    EXPECT_DOUBLE_EQ(ZykGlobalParams_CalibrationBody(gp, 2).X, 25.0);
    EXPECT_DOUBLE_EQ(ZykGlobalParams_CalibrationBody(gp, 2).Z, 40.0);
    for (const std::string& name : journal.Names("ZykSensorConfig_Set")) {
      EXPECT_EQ(name.find("Frame"), std::string::npos) << name;
      EXPECT_EQ(name.find("SetAxis"), std::string::npos) << name;
    }
    // The frame's profile count stays 0 after the save and becomes 7 only when the run's
    // SetParamAttrs pushes the frames.
    EXPECT_EQ(ZykSensorConfig_FrameProfileCount(sc, 0), 0);
    EXPECT_TRUE(ZykTopoTest::CalibCoreName(h.Element()) == "siderot");
    ASSERT_TRUE(h.Run(Scan()));
    EXPECT_EQ(ZykSensorConfig_FrameProfileCount(sc, 0), 7);
    EXPECT_DOUBLE_EQ(ZykSensorConfig_AxisStartPosition(sc, 0), 3.0);
  }
  // This harness sets its own frame and axis values so the test can see that the load leaves them
  // alone.
  Harness fresh({{"frames/Frame0/profileCount", 3}, {"axes/axisX/start", 2.0}});
  auto& p = fresh.tool->ProbeParams();
  ASSERT_EQ(p.sensors.sensorCount.Get(), 1);
  // This first refresh reports the operation as done while it is still Load, so the tool does not
  // re-read, and nothing the user has not yet pushed is lost.
  fresh.Set({{"fileNameList/operation", 1}});
  EXPECT_EQ(p.sensors.sensorCount.Get(), 1) << "choosing Load opens nothing yet";
  Tl::Testing::LogCapture log;
  // Picking list entry 1 opens the file and ends the operation, which is the one refresh that
  // re-reads the sensors and the cylinder.
  fresh.Set({{"fileNameList/flieList", 1}});
  EXPECT_EQ(log.Count(), 1u);
  EXPECT_EQ(p.sensors.sensorCount.Get(), 2);
  EXPECT_DOUBLE_EQ(p.cylinder.radius.Get(), 12.5);
  EXPECT_DOUBLE_EQ(p.cylinder.height.Get(), 40.0);
  EXPECT_EQ(p.frames.frames[0].profileCount.Get(), 3) << "frames are not re-read";
  EXPECT_DOUBLE_EQ(p.axes.axisX.start.Get(), 2.0) << "axes are not re-read";
}

// A missing sensor configuration is skipped everywhere: initialisation, a save, an input set.
TEST(SideRotation_Tool, AMissingSensorConfigurationIsSkipped) {
  zApiTest::TempDriveRoot drives;
  auto tool = std::make_shared<ProbeSideRotation>();
  // The sensor configuration is dropped before Init, so initialisation, the save and the input set
  // all run without it.
  ZykTopoTest::DropSensorConfig(tool->GetElement());
  TlPryx::ToolRunner runner(tool);
  runner.Init();
  runner.SetParams({{"sensors/sensorCount", 2}, {"sensors/sensorIndex", 1}, {"fileNameList/fileName", "x"},
                    {"fileNameList/operation", 2}, {"enableProcessing", true}});
  runner.Start();
  std::vector<TlPipe::Tools::MessageInput> inputs;
  inputs.push_back({"Surface", {Tl::Object(Scan())}});
  EXPECT_TRUE(runner.ProcessInputSet(std::move(inputs)));
  // The sensor count still reaches the global parameters, which do not depend on the sensor
  // configuration.
  EXPECT_EQ(ZykGlobalParams_SensorCount(ZykElement_GlobalParams(tool->GetElement())), 2);
}

// Each case makes one engine call fail with its status; Require throws that status unchanged, so
// even the arbitrary -998 comes back as it was.
TEST(SideRotation_Tool, InitialisationFailuresNameTheOperation) {
  struct Case {
    const char* call;
    zStatus status;
  } cases[] = {{"ZykElement_Create", zFAIL},
               {"ZykElement_CreateBuildInTree", zERROR_PARAMETER},
               {"ZykGlobalParams_SetTimeMeasurement", zERROR_PARAMETER},
               {"ZykGlobalParams_UpdateSurfaceOutMode", -998}};
  for (const Case& c : cases) {
    ZykTopoTest::EngineJournal journal;
    journal.FailCall(c.call, 1, c.status);
    auto tool = std::make_shared<ProbeSideRotation>();
    TlPryx::ToolRunner runner(tool);
    try {
      runner.Init();
      // This line is reached only if Init returned without throwing.
      ADD_FAILURE() << c.call << ": Init went through";
    } catch (const TlPryx::ToolError& e) {
      EXPECT_EQ(e.Status(), c.status) << c.call;
      EXPECT_NE(std::string(e.what()).find("Nd::Tools::SideRotationAlignPlugin::Initialize"), std::string::npos) << e.what();
    }
  }
}
