// The topographic tool base: the element, inputs from the engine tree, outputs from the engine's
// switches, and Process.
#include <stdexcept>
#include <string>
#include <gtest/gtest.h>
#include <pipe/RecordingHost.h>
#include <TlVision/TlVision.h>
#include <tl/TlTestSupport.h>
#include <zApi/zString.h>
#include <zApiTest/TempDriveRoot.h>
#include <topo/TopoTestHooks.h>
#include "TestTopoTool.h"

using Nd::Tools::TestTopoToolPlugin;

namespace {

// Wraps s in a new zString and hands it back as a zObject; the tests use it both as an input
// message and as a result queued on the engine.
zObject Text(const char* s) {
  zString str = nullptr;
  EXPECT_EQ(zString_Construct(&str, s, nullptr), zOK);
  return str;
}

// Lists the declared output ids in declaration order, so one expectation can compare both the set
// of outputs and their order.
std::vector<std::string> OutputIds(const TestTopoToolPlugin& tool) {
  std::vector<std::string> out;
  for (size_t i = 0; i < tool.OutputCount(); ++i) out.push_back(tool.OutputAt(i).Id());
  return out;
}

// Each test gets a fresh drive root, a recording host and a default tool; the tool is not
// initialised here, so each test calls Init itself.
class TopoTool_Base : public ::testing::Test {
protected:
  zApiTest::TempDriveRoot root;
  Pipe::Testing::RecordingHost host;
  TestTopoToolPlugin tool;
  // The global parameters of the tool's own element, where the tests flip the engine's output
  // switches.
  ZykGlobalParams* gp() { return ZykElement_GlobalParams(tool.GetElement()); }
};

} // namespace

// Two tools built side by side must not share one element, because the tests drive each element's
// parameters and queued results directly.
TEST_F(TopoTool_Base, EachToolOwnsItsElement) {
  TestTopoToolPlugin other;
  ASSERT_NE(tool.GetElement(), nullptr);
  EXPECT_NE(tool.GetElement(), other.GetElement());
}

TEST_F(TopoTool_Base, InputsComeFromTheEngineTree) {
  tool.Init(host);
  EXPECT_EQ(tool.InputCount(), 0u) << "the simulator's tree takes no input";
  TestTopoToolPlugin scanner;
  // With commandForInit set to 7017 before Init, the tool's engine tree declares one input,
  // "Mesh", which accepts mesh data.
  scanner.commandForInit = 7017;
  scanner.Init(host);
  ASSERT_EQ(scanner.InputCount(), 1u);
  EXPECT_EQ(scanner.InputAt(0).Id(), "Mesh");
  EXPECT_TRUE(scanner.InputAt(0).Accepts(TlPipe::PipeDataType::Mesh));
}

TEST_F(TopoTool_Base, OutputsFollowTheEnginesSwitches) {
  tool.Init(host);
  EXPECT_EQ(OutputIds(tool), (std::vector<std::string>{"Mesh"}));
  EXPECT_TRUE(tool.OutputAt(0).IsDynamic());
  EXPECT_EQ(tool.OutputAt(0).DataFormat(), TlPipe::PipeDataType::Mesh);
  // The count is read before the switch, so the check below measures only what the switch itself
  // reports, not what Init already did.
  const int changesBefore = host.interfaceChanges;
  // Mesh output off, point cloud and arrayed heightmap on; the tool rebuilds its outputs only at
  // EndUpdateParams, in the order PointCloud, ArrayedHeightMap.
  ASSERT_EQ(ZykGlobalParams_SetMeshOutputUsed(gp(), 0), zOK);
  ASSERT_EQ(ZykGlobalParams_SetPointCloudOutputUsed(gp(), 1), zOK);
  ASSERT_EQ(ZykGlobalParams_SetUseArrayedHeightmap(gp(), 1), zOK);
  tool.BeginUpdateParams("switch");
  tool.EndUpdateParams();
  EXPECT_EQ(OutputIds(tool), (std::vector<std::string>{"PointCloud", "ArrayedHeightMap"}));
  EXPECT_GT(host.interfaceChanges, changesBefore);
  const int settled = host.interfaceChanges;
  // A second Begin/End pair with no switch changed must leave the count where it is, so outputs
  // are not redeclared on every parameter update.
  tool.BeginUpdateParams("nothing");
  tool.EndUpdateParams();
  EXPECT_EQ(host.interfaceChanges, settled) << "unchanged switches change no declaration";
}

TEST_F(TopoTool_Base, ProcessSendsTheEnginesResults) {
  tool.Init(host);
  tool.Start();
  // A result queued under "Mesh" goes out on the declared Mesh output in the next input set, and
  // no sync is sent.
  ZykTopoTest::QueueResult(tool.GetElement(), "Mesh", Text("mesh"));
  tool.ProcessInputSet(nullptr, 0);
  ASSERT_EQ(host.CountOf("Mesh"), 1u);
  EXPECT_STREQ(zString_Text(host.Last("Mesh")), "mesh");
  EXPECT_EQ(host.syncs, 0);
  tool.ProcessInputSet(nullptr, 0);
  ASSERT_EQ(host.CountOf("Mesh"), 2u) << "an input set without results sends the null outputs";
  EXPECT_TRUE(TvMeshMsg_Is(host.Last("Mesh")));
  EXPECT_EQ(TvMeshMsg_VertexCount(host.Last("Mesh")), 0u);
  EXPECT_EQ(host.syncs, 0);
  // A result named after no declared output makes ProcessInputSet throw zERROR_NOT_FOUND with that
  // name in its text.
  ZykTopoTest::QueueResult(tool.GetElement(), "Undeclared", Text("x"));
  EXPECT_TL_THROW(tool.ProcessInputSet(nullptr, 0), zERROR_NOT_FOUND, "Undeclared");
}

TEST_F(TopoTool_Base, ProcessHandsTheInputMessagesToTheEngine) {
  TestTopoToolPlugin resampler;
  resampler.commandForInit = 7058;
  resampler.Init(host);
  resampler.Start();
  // The input carries the id "Surface" and one string message; the journal, created before the
  // run, must record exactly one ZykElement_Run.
  TlPipe::Tools::MessageInput input{"Surface", {}};
  input.messages.emplace_back(Text("surface"));
  ZykTopoTest::QueueResult(resampler.GetElement(), "Surface", Text("resampled"));
  ZykTopoTest::EngineJournal journal;
  resampler.ProcessInputSet(&input, 1);
  EXPECT_EQ(journal.Names("ZykElement_Run").size(), 1u);
  EXPECT_STREQ(zString_Text(host.Last("Surface")), "resampled");
  // The engine refuses a run without its input.
  ZykTopoTest::EngineJournal refusal;
  // A new journal makes ZykElement_Run fail with zERROR_PARAMETER, and the tool passes that code
  // on as a thrown exception.
  refusal.FailCall("ZykElement_Run", 1, zERROR_PARAMETER);
  EXPECT_TL_THROW(resampler.ProcessInputSet(&input, 1), zERROR_PARAMETER, "");
}

namespace {

// Makes the protected Unrelayed callable from the test.
struct QuietTool : TestTopoToolPlugin {
  using TestTopoToolPlugin::Unrelayed;
};

} // namespace

// Each message the engine posts reaches the host log at its level while the engine call that posted it
// runs; kinds the host has no level for are dropped.
TEST_F(TopoTool_Base, EngineMessagesReachTheHostLogAtTheirLevel) {
  tool.Init(host);
  // Each engine message kind paired with the host log level it must map to.
  const struct {
    int kind;
    uint64_t level;
  } cases[] = {{ZYK_MESSAGE_INFO, Tl::Logging::LevelUserInfo},
               {ZYK_MESSAGE_WARNING, Tl::Logging::LevelUserWarning},
               {ZYK_MESSAGE_ERROR, Tl::Logging::LevelUserError}};
  for (const auto& c : cases) {
    // A fresh capture for each kind, so each kind must produce exactly one record of its own.
    Tl::Testing::LogCapture log;
    ZykTopoTest::PostMessage(tool.GetElement(), c.kind, "engine says " + std::to_string(c.kind));
    const auto records = log.Records();
    ASSERT_EQ(records.size(), 1u) << c.kind;
    EXPECT_EQ(records[0].level, c.level);
    EXPECT_EQ(records[0].text, "engine says " + std::to_string(c.kind));
  }
  // ZYK_MESSAGE_NONE and kind 7, which the table does not map, must produce no record.
  Tl::Testing::LogCapture log;
  ZykTopoTest::PostMessage(tool.GetElement(), ZYK_MESSAGE_NONE, "none");
  ZykTopoTest::PostMessage(tool.GetElement(), 7, "unknown");
  EXPECT_EQ(log.Count(), 0u);
}

// A run the engine refuses: its reason is in the log before the refusal reaches the host.
TEST_F(TopoTool_Base, ARefusedRunLogsTheEnginesReason) {
  TestTopoToolPlugin scanner;
  scanner.commandForInit = 7017;
  scanner.Init(host);
  scanner.Start();
  ZykGlobalParams* global = ZykElement_GlobalParams(scanner.GetElement());
  // Turns on the element's start-processing switch and keeps its current editable flag.
  ASSERT_EQ(ZykGlobalParams_SetStartProcessing(global, 1, ZykGlobalParams_StartProcessingEditable(global)), zOK);
  TlPipe::Tools::MessageInput input{"Mesh", {}};
  input.messages.emplace_back(Text("not a mesh"));
  // The capture starts before the run, so the first record must be the engine's own reason, at
  // user-error level, logged before the exception leaves ProcessInputSet.
  Tl::Testing::LogCapture log;
  EXPECT_TL_THROW(scanner.ProcessInputSet(&input, 1), zERROR_PARAMETER, "");
  const auto records = log.Records();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0].level, Tl::Logging::LevelUserError);
  EXPECT_EQ(records[0].text, "Radial scan refused: the input is not a mesh.");
}

// An operation that logs the engine's message itself runs without the relay, nested or not; the relay
// is back afterwards, also when the operation throws.
TEST_F(TopoTool_Base, AnOperationThatReportsItselfIsNotRelayed) {
  QuietTool quiet;
  quiet.Init(host);
  Tl::Testing::LogCapture log;
  // Three error messages are posted inside nested Unrelayed calls, the last after the inner call
  // has returned; none may be logged, and the lambda's 42 comes back as Unrelayed's result.
  const int answer = quiet.Unrelayed([&] {
    ZykTopoTest::PostMessage(quiet.GetElement(), ZYK_MESSAGE_ERROR, "outer");
    quiet.Unrelayed([&] { ZykTopoTest::PostMessage(quiet.GetElement(), ZYK_MESSAGE_ERROR, "inner"); });
    ZykTopoTest::PostMessage(quiet.GetElement(), ZYK_MESSAGE_ERROR, "outer again");
    return 42;
  });
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(log.Count(), 0u);
  // A throwing operation's exception leaves Unrelayed unchanged.
  EXPECT_THROW(quiet.Unrelayed([]() -> int { throw std::runtime_error("file list failed"); }), std::runtime_error);
  // The warning posted afterwards is the only record, so the relay works again after both the
  // nested case and the throwing case.
  ZykTopoTest::PostMessage(quiet.GetElement(), ZYK_MESSAGE_WARNING, "after");
  ASSERT_EQ(log.Count(), 1u);
  EXPECT_EQ(log.Records()[0].text, "after");
  // The element's last message is kept for those who read it.
  EXPECT_STREQ(ZykGlobalParams_ErrorMessage(ZykElement_GlobalParams(quiet.GetElement())), "after");
}
