// The radial scanning tool: its parameters, used flags, output switching (also when changed while
// running), the refresh while idle, configuration files and missing engine handles.
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>
#include <topo/TopoTestHooks.h>
#include <zApiTest/TempDriveRoot.h>

#include "RadialFixtures.h"

using namespace RadialTesting;
using ::testing::ElementsAre;

namespace {

// The three engine setters that switch an output on or off; SwitchWrites matches journal calls
// against exactly these names.
const std::string kTrans = "ZykGlobalParams_SetSurfaceOutputTransUsed", kCloud = "ZykGlobalParams_SetPointCloudOutputUsed",
                  kMesh = "ZykGlobalParams_SetMeshOutputUsed";

// The output switches written, each with the value written ("…Used=1").
std::vector<std::string> SwitchWrites(const ZykTopoTest::EngineJournal& journal) {
  // Kept in journal order, so the tests check the order of the writes as well as their values;
  // calls to any other function are skipped.
  std::vector<std::string> writes;
  for (const ZykTopoTest::Call& call : journal.Calls())
    if (call.name == kTrans || call.name == kCloud || call.name == kMesh)
      writes.push_back(call.name + "=" + std::to_string(static_cast<int>(call.args.at(0))));
  return writes;
}

// Builds the strings SwitchWrites produces, e.g. On(kMesh) gives
// "ZykGlobalParams_SetMeshOutputUsed=1".
std::string On(const std::string& name) { return name + "=1"; }
std::string Off(const std::string& name) { return name + "=0"; }

// The engine item whose Sensitivity2 the tests compare with the output kind; the command and index
// are passed as they stand.
ZykElementItem* Item(ZykElement* element) {
  return ZykElementMapIO_ItemAfterCommand(ZykElement_ElementMapIO(element), 7017, 0);
}

} // namespace

TEST(Radial_Tool, ANewToolDeclaresItsMembersMeshInputAndMeshOutput) {
  Harness h;
  auto& p = h.tool->ProbeParams();
  std::vector<std::string> members;
  // Each member is recorded as key, title and sort order, and ElementsAre checks their order as
  // well, so a reordered or renumbered member fails here.
  for (const auto* m : p.Members()) members.push_back(m->Key() + "|" + m->Title() + "|" + std::to_string(m->SortOrder()));
  EXPECT_THAT(members, ElementsAre("enableProcessing|Enable Processing|100", "fileNameList|Configuration File|200",
                                   "sensors|Sensors|300", "axes|Axes Configuration|400", "frames|Frame Configuration|500",
                                   "outputMode|Output Surface|600", "storeBcd|Store Bcd File|700"));
  for (const auto* m : p.Members()) EXPECT_TRUE(m->UsedEnabled()) << m->Key();
  std::vector<std::string> options;
  for (const auto& o : p.outputMode.Options()) options.push_back(std::to_string(o.value) + " " + o.text);
  EXPECT_THAT(options, ElementsAre("0 Heightmap", "1 Point Cloud", "2 Mesh"));
  // The default kind is 2 (Mesh), which matches the single declared output checked below.
  EXPECT_EQ(p.outputMode.Get(), 2);
  EXPECT_FALSE(p.enableProcessing.Get());
  ASSERT_EQ(h.runner->Inputs().size(), 1u);
  EXPECT_EQ(h.runner->Inputs()[0].Id(), "Mesh");
  EXPECT_THAT(h.DeclaredOutputs(), ElementsAre("Mesh"));
}

// Initialisation forces the switches even though the engine's item already holds the mesh kind.
TEST(Radial_Tool, InitialisationSwitchesTheMeshOnWhateverTheItemHolds) {
  // Created before the harness, so the writes made while the harness initialises the tool are
  // recorded too.
  ZykTopoTest::EngineJournal journal;
  Harness h;
  // The chosen kind is switched on first and the other two are then switched off.
  EXPECT_EQ(SwitchWrites(journal), (std::vector<std::string>{On(kMesh), Off(kCloud), Off(kTrans)}));
  EXPECT_THAT(h.DeclaredOutputs(), ElementsAre("Mesh"));
  EXPECT_EQ(ZykElementItem_Sensitivity2(Item(h.Element())), 2);
}

// Each change of kind while idle: the writes in order, the declared output, the flag; the same kind
// again writes nothing and clears the flag.
TEST(Radial_Tool, OutputKindsSwitchTheEngineOutputsInOrder) {
  // Each case has its own fixed order of writes, with its kind switched on first; the last case
  // goes back to 0 to check a second switch away from Mesh.
  struct Case {
    int kind;
    std::vector<std::string> writes;
    const char* output;
  } cases[] = {
      {0, {On(kTrans), Off(kMesh), Off(kCloud)}, "Surface"},
      {1, {On(kCloud), Off(kTrans), Off(kMesh)}, "PointCloud"},
      {2, {On(kMesh), Off(kCloud), Off(kTrans)}, "Mesh"},
      {0, {On(kTrans), Off(kMesh), Off(kCloud)}, "Surface"},
  };
  Harness h;
  for (const Case& c : cases) {
    // A fresh journal for each case, so it records only the writes of this case's Set.
    ZykTopoTest::EngineJournal journal;
    h.Set({{"outputMode", c.kind}});
    EXPECT_EQ(SwitchWrites(journal), c.writes) << c.kind;
    EXPECT_TRUE(h.tool->DynamicOutput()) << c.kind;
    EXPECT_THAT(h.DeclaredOutputs(), ElementsAre(c.output));
    EXPECT_EQ(ZykElementItem_Sensitivity2(Item(h.Element())), c.kind);
    // The same kind set a second time must neither write nor leave DynamicOutput set from the
    // change before.
    ZykTopoTest::EngineJournal again;
    h.Set({{"outputMode", c.kind}});
    EXPECT_TRUE(SwitchWrites(again).empty()) << c.kind;
    EXPECT_FALSE(h.tool->DynamicOutput()) << c.kind;
  }
}

// While running a change reaches only the parameters; the first idle refresh afterwards switches, even
// when the engine's item was brought to the new kind meanwhile.
TEST(Radial_Tool, AKindChangedWhileRunningSwitchesAtTheNextIdleRefresh) {
  // Started so that the tool is running when the kind changes.
  Harness h(OneFrame(8, 360));
  h.runner->Start();
  ZykTopoTest::EngineJournal journal;
  h.Set({{"outputMode", 1}});
  // While running, neither the engine nor the declared outputs follow the new kind.
  EXPECT_TRUE(SwitchWrites(journal).empty());
  EXPECT_THAT(h.DeclaredOutputs(), ElementsAre("Mesh"));
  // The item already holds the new kind when the refresh comes, yet the refresh must still write
  // all three switches.
  ZykElementItem_SetSensitivity2(Item(h.Element()), 1);
  h.runner->Stop();
  // Any parameter set while idle brings the refresh; storeBcd is changed only to trigger it.
  h.Set({{"storeBcd", false}});
  EXPECT_EQ(SwitchWrites(journal), (std::vector<std::string>{On(kCloud), Off(kTrans), Off(kMesh)}));
  EXPECT_THAT(h.DeclaredOutputs(), ElementsAre("PointCloud"));
}

TEST(Radial_Tool, AnOutputTheEngineLeavesEditableIsNotWritten) {
  Harness h;
  // With the point-cloud output left editable by the engine, its Off write is dropped and only the
  // other two switches are written.
  ASSERT_TRUE(ZykTopoTest::SetEditable(h.Element(), "ZykGlobalParams_PointCloudOutputEditable", 1));
  ZykTopoTest::EngineJournal journal;
  h.Set({{"outputMode", 0}});
  EXPECT_EQ(SwitchWrites(journal), (std::vector<std::string>{On(kTrans), Off(kMesh)}));
}

TEST(Radial_Tool, WithoutTheItemTheKindNeverReachesTheEngine) {
  // Built without the harness, so the element map can be dropped before Init.
  auto tool = std::make_shared<ProbeRadial>();
  ZykTopoTest::DropMap(tool->GetElement());
  ZykTopoTest::EngineJournal journal;
  TlPryx::ToolRunner runner(tool);
  runner.Init();
  runner.SetParams({{"outputMode", 0}});
  EXPECT_TRUE(SwitchWrites(journal).empty());
  EXPECT_FALSE(tool->DynamicOutput());
  EXPECT_THAT(runner.DeclaredOutputIds(), ElementsAre("Mesh")) << "the tree's own outputs stay";
}

TEST(Radial_Tool, AFailingSwitchNamesTheOperation) {
  Harness h;
  ZykTopoTest::EngineJournal journal;
  // The first write to the transparent-surface switch fails with zERROR_PARAMETER, which must
  // reach the ToolError unchanged.
  journal.FailCall(kTrans, 1, zERROR_PARAMETER);
  try {
    h.Set({{"outputMode", 0}});
    // Reached only if Set returns without throwing.
    FAIL() << "no error";
  } catch (const TlPryx::ToolError& e) {
    EXPECT_EQ(e.Status(), zERROR_PARAMETER);
    EXPECT_NE(std::string(e.what()).find("Nd::Tools::MeshRadialScanningPlugin::UpdateElementParams"), std::string::npos)
        << e.what();
  }
}

// Processing on: every member but the switch is out of use, and a pending file operation waits.
TEST(Radial_Tool, ProcessingOnMarksTheMembersUnusedAndHoldsFileOperations) {
  // A temporary drive root for the file operation queued below.
  zApiTest::TempDriveRoot drives;
  Harness h({{"enableProcessing", true}});
  auto& p = h.tool->ProbeParams();
  // Only enableProcessing keeps Used while processing is on.
  for (const auto* m : p.Members()) EXPECT_EQ(m->Used(), m->Key() == "enableProcessing") << m->Key();
  ZykTopoTest::EngineJournal journal;
  // Operation 2 with a file name is what stores the configuration in the save test below; here it
  // must wait.
  h.Set({{"fileNameList/fileName", "held"}, {"fileNameList/operation", 2}});
  EXPECT_THAT(journal.Names("ZykElement_StoreSensorConfigration"), ::testing::IsEmpty());
  EXPECT_THAT(journal.Names("ZykSensorConfig_Set"), ::testing::IsEmpty());
  // Turning processing off gives every member back its Used flag.
  h.Set({{"enableProcessing", false}});
  for (const auto* m : p.Members()) EXPECT_TRUE(m->Used()) << m->Key();
}

TEST(Radial_Tool, StartProcessingTheEngineKeepsForcesTheSwitchOn) {
  auto tool = std::make_shared<ProbeRadial>();
  TlPryx::ToolRunner runner(tool);
  runner.Init();
  // With the start-processing flag no longer editable, ReadEngine turns processing on and takes
  // the switch out of use.
  ASSERT_TRUE(ZykTopoTest::SetEditable(tool->GetElement(), "ZykGlobalParams_StartProcessingEditable", 0));
  tool->ReadEngine();
  EXPECT_TRUE(tool->ProbeParams().enableProcessing.Get());
  EXPECT_FALSE(tool->ProbeParams().enableProcessing.Used());
}

// A save pushes the sensors, axes and frames first; a fresh tool that loads the file reads them back.
TEST(Radial_Tool, ASavedConfigurationLoadsIntoAFreshTool) {
  zApiTest::TempDriveRoot drives;
  {
    Harness h({{"frames/frameCount", 2}, {"frames/Frame1/profileOffset", 40}, {"frames/Frame1/profileCount", 12},
               {"frames/Frame1/rZEnd", 90.0}});
    ZykTopoTest::EngineJournal journal;
    h.Set({{"fileNameList/fileName", "turns"}, {"fileNameList/operation", 2}});
    const auto names = journal.Names();
    // If the frame call is missing, `frame` is names.end(), which is never below a found `store`,
    // so EXPECT_LT fails.
    const auto frame = std::find(names.begin(), names.end(), "ZykSensorConfig_SetFrameProfileCount");
    const auto store = std::find(names.begin(), names.end(), "ZykElement_StoreSensorConfigration");
    ASSERT_NE(store, names.end());
    EXPECT_LT(frame, store) << "the frames reach the engine before it stores";
  }
  // Created after the first harness has gone, under the same drive root, so the saved file is
  // still there.
  Harness fresh;
  // Zero before the load, so the 12 checked below can only come from the file.
  ASSERT_EQ(fresh.tool->ProbeParams().frames.frames[1].profileCount.Get(), 0);
  {
    ZykTopoTest::EngineJournal journal;
    // Operation 1 (Load) only chooses the operation; the frames are read back once a list entry is
    // picked.
    fresh.Set({{"fileNameList/operation", 1}});
    EXPECT_THAT(journal.Names("ZykSensorConfig_FrameProfileCount"), ::testing::IsEmpty())
        << "choosing Load re-reads nothing yet";
  }
  // Picking entry 1 of the file list is what loads the saved frames into the parameters.
  fresh.Set({{"fileNameList/flieList", 1}});
  auto& f = fresh.tool->ProbeParams().frames;
  EXPECT_EQ(f.frameCount.Get(), 2);
  EXPECT_EQ(f.frames[1].profileOffset.Get(), 40);
  EXPECT_EQ(f.frames[1].profileCount.Get(), 12);
  EXPECT_DOUBLE_EQ(f.frames[1].rZEnd.Get(), 90.0);
}

TEST(Radial_Tool, ALoadTheFileListRefusesReReadsNothing) {
  zApiTest::TempDriveRoot drives;
  Harness h({{"frames/Frame0/profileCount", 7}});
  ZykTopoTest::EngineJournal journal;
  // The store below writes 7 to the file, but opening it for a load fails with zERROR_FORMAT.
  journal.FailCall("ZykElement_OpenSensorConfigration", 1, zERROR_FORMAT);
  h.Set({{"fileNameList/fileName", "x"}, {"fileNameList/operation", 2}});
  // A value the engine does not have yet: a re-read would bring back the saved 7.
  h.Set({{"frames/Frame0/profileCount", 9}, {"fileNameList/operation", 1}});
  // Cleared so that only calls made by the list choice are checked.
  journal.Clear();
  h.Set({{"fileNameList/flieList", 1}});
  EXPECT_THAT(journal.Names("ZykSensorConfig_FrameProfileCount"), ::testing::IsEmpty());
  EXPECT_EQ(h.tool->ProbeParams().frames.frames[0].profileCount.Get(), 9);
}

// A missing sensor configuration or global-parameter handle is skipped: initialisation, refreshes and
// input sets run without writing through it.
TEST(Radial_Tool, MissingEngineHandlesAreSkipped) {
  // Case 0 drops the sensor configuration handle and case 1 the global-parameter handle; each case
  // runs on a new tool.
  for (int which = 0; which < 2; ++which) {
    auto tool = std::make_shared<ProbeRadial>();
    if (which == 0) ZykTopoTest::DropSensorConfig(tool->GetElement());
    else ZykTopoTest::DropGlobalParams(tool->GetElement());
    TlPryx::ToolRunner runner(tool);
    ASSERT_NO_THROW(runner.Init()) << which;
    ASSERT_NO_THROW(runner.SetParams({{"frames/Frame0/profileCount", 4}, {"frames/Frame0/rZEnd", 360.0}})) << which;
    ASSERT_NO_THROW(runner.SetParams({{"outputMode", 0}, {"fileNameList/fileName", "x"}, {"fileNameList/operation", 2}}))
        << which;
    runner.Start();
    std::vector<TlPipe::Tools::MessageInput> inputs;
    // An input set is processed as well, so the running path is also checked without the handle.
    inputs.push_back({"Mesh", {Tl::Object(CylinderMesh(5, 0, 10, 16, 2))}});
    EXPECT_NO_THROW(runner.ProcessInputSet(std::move(inputs))) << which;
  }
}
