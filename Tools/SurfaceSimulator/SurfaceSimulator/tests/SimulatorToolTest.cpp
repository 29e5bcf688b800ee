// The simulator tool: its parameter tree, the output modes, the life cycle and the configuration files.
#include <algorithm>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>
#include <topo/TopoTestHooks.h>
#include <TlVision/TlVision.h>
#include <zApiTest/TempDriveRoot.h>

#include "SimulatorFixtures.h"

using namespace SimulatorTesting;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// Collects the member keys in the group's own order, so that ElementsAre below checks the order of
// the tree as well as its contents.
std::vector<std::string> Keys(const Tl::Params::Group& group) {
  std::vector<std::string> keys;
  for (const auto* member : group.Members()) keys.push_back(member->Key());
  return keys;
}

// Option values in the order the member declares them; the gaps in the mode list (0, 1, 4, 5, 8)
// are the modes the table below goes through.
std::vector<int64_t> OptionValues(const Tl::Params::ParamsBase& member) {
  std::vector<int64_t> values;
  for (const auto& option : member.Options()) values.push_back(option.value);
  return values;
}

// The output switches in the order the tool writes them for one mode.
std::vector<std::string> SwitchWrites(const ZykTopoTest::EngineJournal& journal) {
  std::vector<std::string> writes;
  // Journal order is kept; the filter keeps the three output-used switches and the two arrayed
  // switches, so other Set calls made during the same change do not disturb the comparison.
  for (const std::string& name : journal.Names("ZykGlobalParams_Set"))
    if (name.find("Output") != std::string::npos || name.find("SetUseArrayed") != std::string::npos) writes.push_back(name);
  return writes;
}

} // namespace

TEST(Simulator_Tool, ANewToolShowsItsParametersInOrder) {
  Harness h;
  auto& p = h.tool->ProbeParams();
  EXPECT_THAT(Keys(p), ElementsAre("enableProcessing", "externFile", "fileNameList", "sensors", "simulator", "body", "axes",
                                   "useArrayedSurface", "outputMode", "storeBcd", "useMeshViewer"));
  EXPECT_EQ(p.outputMode.Get(), 0);
  EXPECT_THAT(OptionValues(p.outputMode), ElementsAre(0, 1, 4, 5, 8));
  EXPECT_TRUE(p.useArrayedSurface.Get());
  EXPECT_FALSE(p.enableProcessing.Get() || p.storeBcd.Get() || p.useMeshViewer.Get());
  // Only the viewer switch is unused on a new tool; processing and the mode stay usable.
  EXPECT_FALSE(p.useMeshViewer.Used()) << "no viewer on this machine";
  EXPECT_TRUE(p.enableProcessing.Used());
  EXPECT_TRUE(p.outputMode.Used());
  // Mesh has a value of its own among the source types, and the engine takes it.
  EXPECT_THAT(OptionValues(p.simulator.output.inputSourceType), ElementsAre(0, 1, 2));
  // The option is given by its name; after the run the engine reads it back as value 2.
  h.Set({{"simulator/output/inputSourceType", "Mesh"}});
  h.Run();
  EXPECT_EQ(ZykGlobalParams_InputSourceType(ZykElement_GlobalParams(h.Element())), 2);
}

// The output modes: which switches the tool writes, in which order, and what is declared and sent.
TEST(Simulator_Tool, OutputModesSelectTheSwitchesAndOutputs) {
  const std::string mesh = "ZykGlobalParams_SetMeshOutputUsed", cloud = "ZykGlobalParams_SetPointCloudOutputUsed",
                    trans = "ZykGlobalParams_SetSurfaceOutputTransUsed", heights = "ZykGlobalParams_SetUseArrayedHeightmap",
                    raw = "ZykGlobalParams_SetUseArrayedRawSurface";
  // One row per mode: the arrayed switch to start with, the exact order of the five switch writes,
  // the single output that is declared and sent, and the data type of the sent message (16 for the
  // mesh, 15 for the point cloud kinds, 14 for the height maps).
  struct Case {
    int mode;
    bool arrayed;
    std::vector<std::string> writes;
    std::string output;
    int32_t dataType;
  } cases[] = {
      {0, true, {mesh, trans, cloud, heights, raw}, "Mesh", 16},
      {1, true, {mesh, trans, heights, cloud, raw}, "ArrayedRawSurface", 15},
      {4, false, {mesh, trans, heights, cloud, raw}, "PointCloud", 15},
      {5, true, {mesh, cloud, raw, heights, trans}, "ArrayedHeightMap", 14},
      {8, false, {mesh, cloud, raw, heights, trans}, "Surface", 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // The harness starts in another mode (5 for mode 0, else 0), so the Set below is a real
    // change; an unchanged mode writes nothing.
    Harness h({{"simulator/output/inputSizeX", 64}, {"simulator/output/inputSizeY", 64},
               {"body/calibIndex", 3}, {"body/sphere/radius", 2.0}, {"useArrayedSurface", c.arrayed},
               {"outputMode", c.mode == 0 ? 5 : 0}});
    // The journal is opened only now, so the writes compared are those of the mode change alone.
    ZykTopoTest::EngineJournal journal;
    h.Set({{"outputMode", c.mode}});
    EXPECT_EQ(SwitchWrites(journal), c.writes);
    EXPECT_THAT(h.DeclaredOutputs(), ElementsAre(c.output));
    // Processing is switched on only after the declared outputs are checked; with it off the sent
    // output is empty.
    h.Set({{"enableProcessing", true}});
    h.Run();
    EXPECT_THAT(h.SentOutputs(), ElementsAre(c.output));
    EXPECT_EQ(TvDataMsg_DataType(h.Last(c.output)), c.dataType);
    zObject sent = h.Last(c.output);
    if (c.dataType == 16) {
      EXPECT_GT(TvMeshMsg_TriangleCount(sent), 1000u);
    } else if (c.output == "PointCloud") { // only what was seen
      EXPECT_EQ(TvPointCloudMsg_Length(sent), 1u);
      EXPECT_GT(TvPointCloudMsg_Width(sent), 100u);
    } else if (c.output == "ArrayedRawSurface") { // the grid with its nulls
      EXPECT_EQ(TvPointCloudMsg_Width(sent), 64u);
      EXPECT_EQ(TvPointCloudMsg_Length(sent), 64u);
    }
  }
}

// Each of the five Editable queries answers 1 here; the mode change then writes no switch, yet the
// item after command 7052 still carries mode 5 as its second sensitivity.
TEST(Simulator_Tool, SwitchesTheEngineKeepsAreNotWritten) {
  Harness h;
  for (const char* query : {"ZykGlobalParams_MeshOutputEditable", "ZykGlobalParams_PointCloudOutputEditable",
                            "ZykGlobalParams_SurfaceOutputTransEditable", "ZykGlobalParams_UseArrayedHeightmapEditable",
                            "ZykGlobalParams_UseArrayedRawSurfaceEditable"})
    ASSERT_TRUE(ZykTopoTest::SetEditable(h.Element(), query, 1));
  ZykTopoTest::EngineJournal journal;
  h.Set({{"outputMode", 5}});
  EXPECT_TRUE(SwitchWrites(journal).empty());
  EXPECT_EQ(ZykElementItem_Sensitivity2(ZykElementMapIO_ItemAfterCommand(ZykElement_ElementMapIO(h.Element()), 7052, 0)), 5);
  // An unchanged mode writes nothing either.
  journal.Clear();
  h.Set({{"storeBcd", true}});
  EXPECT_TRUE(SwitchWrites(journal).empty());
}

TEST(Simulator_Tool, AModeOutsideTheTableTouchesNoSwitch) {
  // Neither 9 nor -1 is among the options 0, 1, 4, 5, 8.
  for (int mode : {9, -1}) {
    SCOPED_TRACE(mode);
    Harness h({{"outputMode", 5}});
    ZykTopoTest::EngineJournal journal;
    // A stored value the options do not hold, as a tool may keep it; any change then refreshes.
    h.tool->ProbeParams().outputMode = static_cast<Nd::Tools::SurfaceSimulatorPlugin::ProcessingMode>(mode);
    h.Set({{"storeBcd", true}});
    // The value outside the table reaches the item as it stands, while the declared output stays
    // the ArrayedHeightMap of mode 5.
    EXPECT_EQ(ZykElementItem_Sensitivity2(ZykElementMapIO_ItemAfterCommand(ZykElement_ElementMapIO(h.Element()), 7052, 0)), mode);
    EXPECT_TRUE(SwitchWrites(journal).empty());
    EXPECT_THAT(h.DeclaredOutputs(), ElementsAre("ArrayedHeightMap"));
  }
}

TEST(Simulator_Tool, TheArrayedSwitchMovesTheOutputsOfTheMode) {
  Harness h({{"outputMode", 5}});
  EXPECT_THAT(h.DeclaredOutputs(), ElementsAre("ArrayedHeightMap"));
  h.Set({{"useArrayedSurface", false}});
  EXPECT_THAT(h.DeclaredOutputs(), ElementsAre("Surface"));
  // Both values go in one Set; mode 1 with the arrayed switch on declares the raw surface.
  h.Set({{"outputMode", 1}, {"useArrayedSurface", true}});
  EXPECT_THAT(h.DeclaredOutputs(), ElementsAre("ArrayedRawSurface"));
}

TEST(Simulator_Tool, ProcessingOffSendsNullOutputs) {
  // Processing is off by default, so Run still sends the Surface output, but with width 0.
  Harness h({{"outputMode", 8}, {"useArrayedSurface", false}});
  h.Run();
  EXPECT_THAT(h.SentOutputs(), ElementsAre("Surface"));
  EXPECT_EQ(TvSurfaceMsg_Width(h.Last("Surface")), 0u) << "nothing is simulated while processing is off";
}

// With processing on, everything but enableProcessing and useArrayedSurface is inactive.
TEST(Simulator_Tool, ProcessingOnMakesTheOtherMembersInactive) {
  Harness h({{"enableProcessing", true}});
  auto& p = h.tool->ProbeParams();
  for (const Tl::Params::ParamsBase* member :
       std::initializer_list<const Tl::Params::ParamsBase*>{&p.externFile, &p.fileNameList, &p.sensors, &p.body, &p.simulator,
                                                           &p.axes, &p.outputMode, &p.storeBcd, &p.useMeshViewer})
    EXPECT_FALSE(member->Used()) << member->Key();
  EXPECT_TRUE(p.enableProcessing.Used());
  EXPECT_TRUE(p.useArrayedSurface.Used());
}

TEST(Simulator_Tool, AnEngineThatKeepsProcessingOnTurnsItOn) {
  Harness h;
  ASSERT_FALSE(h.tool->ProbeParams().enableProcessing.Get());
  // An engine that reports start-processing as not editable (0) makes ReadEngine take processing
  // as on and make its switch inactive.
  ASSERT_TRUE(ZykTopoTest::SetEditable(h.Element(), "ZykGlobalParams_StartProcessingEditable", 0));
  h.tool->ReadEngine();
  EXPECT_TRUE(h.tool->ProbeParams().enableProcessing.Get());
  EXPECT_FALSE(h.tool->ProbeParams().enableProcessing.Used());
}

// While the runner runs (state 2) values are taken without any engine call, and outputs and
// visibility stay as they were: Mesh is the output of the default mode 0. After Stop, one Set
// refreshes everything held: mode 5 with the arrayed switch off declares Surface, and the bottom
// plane turned on earlier shows its width.
TEST(Simulator_Tool, NoRefreshWhileRunning) {
  Harness h;
  h.runner->Start();
  ASSERT_EQ(h.tool->State(), 2);
  ZykTopoTest::EngineJournal journal;
  const auto& width = h.tool->ProbeParams().simulator.background.bottomPlaneWidth;
  ASSERT_FALSE(width.IsShown());
  h.Set({{"outputMode", 5}, {"useArrayedSurface", false}, {"simulator/background/useBottomPlane", true}});
  EXPECT_TRUE(journal.Names().empty()) << "no engine call while running";
  EXPECT_THAT(h.DeclaredOutputs(), ElementsAre("Mesh"));
  EXPECT_FALSE(width.IsShown()) << "visibility unchanged while running";
  h.runner->Stop();
  h.Set({{"outputMode", 5}});
  EXPECT_THAT(h.DeclaredOutputs(), ElementsAre("Surface"));
  EXPECT_TRUE(width.IsShown());
}

TEST(Simulator_Tool, AToolWithoutElementFailsItsInitialisation) {
  ZykTopoTest::EngineJournal journal;
  // Only the first ZykElement_Create fails, so the tool is built without an element.
  journal.FailCall("ZykElement_Create", 1, zFAIL);
  auto tool = std::make_shared<ProbeSimulator>();
  ASSERT_EQ(tool->GetElement(), nullptr);
  // Cleared after construction, so the empty check below covers Init alone.
  journal.Clear();
  TlPryx::ToolRunner runner(tool);
  try {
    runner.Init();
    FAIL() << "Init went through without an element";
  } catch (const TlPryx::ToolError& e) {
    // The error carries status 0 and names the Initialize method in its text.
    EXPECT_EQ(e.Status(), 0);
    EXPECT_NE(std::string(e.what()).find("Nd::Tools::SurfaceSimulatorPlugin::Initialize"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(journal.Names().empty()) << "no engine call before the failure";
}

TEST(Simulator_Tool, AFailingEngineCallFailsInitialisationWithItsStatus) {
  auto tool = std::make_shared<ProbeSimulator>();
  ZykTopoTest::EngineJournal journal;
  // The first write of this switch fails with zERROR_PARAMETER, and Init reports that same status.
  journal.FailCall("ZykGlobalParams_SetUseArrayedRawSurface", 1, zERROR_PARAMETER);
  TlPryx::ToolRunner runner(tool);
  try {
    runner.Init();
    FAIL();
  } catch (const TlPryx::ToolError& e) {
    EXPECT_EQ(e.Status(), zERROR_PARAMETER);
  }
  // The calls before the failing one kept their effect.
  EXPECT_EQ(ZykGlobalParams_UseArrayedHeightmap(ZykElement_GlobalParams(tool->GetElement())), 1);
}

// A saved configuration holds the sensors and the target as they were; loading it shows them again.
TEST(Simulator_Tool, ConfigurationsSaveAndLoadTheTarget) {
  // A fresh drive root, so the configuration file lands in an empty folder that is checked below.
  zApiTest::TempDriveRoot root;
  Harness h({{"body/calibIndex", 2}, {"body/cylinder/radius", 5.0}, {"sensors/sensorCount", 2}});
  // Operation 2 with the name "cyl" writes cyl.tgcfg right away.
  h.Set({{"fileNameList/fileName", "cyl"}, {"fileNameList/operation", 2}});
  ASSERT_TRUE(std::filesystem::is_regular_file(root.Native("C:/TlTools/TopoGeom/Configuration/cyl.tgcfg")));
  h.Set({{"body/cylinder/radius", 7.0}, {"body/calibIndex", 3}});
  auto& p = h.tool->ProbeParams();
  h.Set({{"fileNameList/operation", 1}});
  EXPECT_DOUBLE_EQ(p.body.cylinder.radius.Get(), 7.0) << "choosing Load reads nothing yet";
  h.Set({{"fileNameList/flieList", 1}});
  // Picking list entry 1 loads the file and restores all three values saved: type 2, radius 5 and
  // two sensors.
  EXPECT_EQ(p.body.calibIndex.Get(), 2);
  EXPECT_DOUBLE_EQ(p.body.cylinder.radius.Get(), 5.0);
  EXPECT_EQ(p.sensors.sensorCount.Get(), 2);
  // A load that fails leaves the parameters as they were.
  std::filesystem::remove(root.Native("C:/TlTools/TopoGeom/Configuration/cyl.tgcfg"));
  h.Set({{"body/cylinder/radius", 9.0}});
  // The file is gone, so picking the entry again changes nothing and radius 9 stays.
  h.Set({{"fileNameList/operation", 1}, {"fileNameList/flieList", 1}});
  EXPECT_DOUBLE_EQ(p.body.cylinder.radius.Get(), 9.0);
}

// Values the engine refuses reach the user as warnings that name the value refused and the one in force,
// and a body of no size says why nothing is seen; the scan goes on with what the engine holds.
TEST(Simulator_Tool, RefusedValuesAndEmptyBodiesAreReported) {
  // Each case gives the settings, the exact warning text expected and the Surface width the engine
  // keeps.
  struct Case {
    Settings settings;
    std::string warning;
    int width;
  } cases[] = {
      {{{"simulator/output/inputSizeX", 50000}, {"simulator/output/inputSizeY", 64}},
       "Image Width 50000 refused (allowed: 1 to 8192); 512 stays in force.", 512},
      {{{"simulator/output/inputSizeX", 64}, {"simulator/output/inputSizeY", 64}, {"simulator/output/inputPixelPitch", 0.0}},
       "Profile Resolution 0 refused (allowed: above 0 mm, up to 1000 mm); 0.1 stays in force.", 64},
      {{{"simulator/output/inputSizeX", 64}, {"simulator/output/inputSizeY", 64}, {"body/calibIndex", 3},
        {"body/sphere/radius", -5.0}},
       "Nothing to scan: the sphere's diameter is -10 mm, not above 0.", 64},
  };
  for (const Case& c : cases) {
    Settings all = c.settings;
    // Every case scans a plain Surface (mode 5, not arrayed) with processing on.
    all.insert(all.end(), {{"useArrayedSurface", false}, {"outputMode", 5}, {"enableProcessing", true}});
    Harness h(all);
    Tl::Testing::LogCapture log;
    // A refused value does not fail the run.
    ASSERT_TRUE(h.Run());
    bool found = false;
    for (const auto& record : log.Records())
      found = found || (record.level == Tl::Logging::LevelUserWarning && record.text == c.warning);
    EXPECT_TRUE(found) << c.warning;
    ASSERT_NE(h.Last("Surface"), nullptr);
    // The width is the one the engine holds: 512 when 50000 is refused, else the 64 given.
    EXPECT_EQ(TvSurfaceMsg_Width(h.Last("Surface")), static_cast<zSize>(c.width)) << c.warning;
    // The same refusal at the next input set is not told again.
    log.Clear();
    ASSERT_TRUE(h.Run());
    EXPECT_EQ(log.Contains("refused"), false) << c.warning;
  }
}
