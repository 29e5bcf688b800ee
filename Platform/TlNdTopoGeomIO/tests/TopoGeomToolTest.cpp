// The topographic tool base: the element, inputs from the engine tree, outputs from the engine's
// switches, and Process.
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

zObject Text(const char* s) {
  zString str = nullptr;
  EXPECT_EQ(zString_Construct(&str, s, nullptr), zOK);
  return str;
}

std::vector<std::string> OutputIds(const TestTopoToolPlugin& tool) {
  std::vector<std::string> out;
  for (size_t i = 0; i < tool.OutputCount(); ++i) out.push_back(tool.OutputAt(i).Id());
  return out;
}

class TopoTool_Base : public ::testing::Test {
protected:
  zApiTest::TempDriveRoot root;
  Pipe::Testing::RecordingHost host;
  TestTopoToolPlugin tool;
  ZykGlobalParams* gp() { return ZykElement_GlobalParams(tool.GetElement()); }
};

} // namespace

TEST_F(TopoTool_Base, EachToolOwnsItsElement) {
  TestTopoToolPlugin other;
  ASSERT_NE(tool.GetElement(), nullptr);
  EXPECT_NE(tool.GetElement(), other.GetElement());
}

TEST_F(TopoTool_Base, InputsComeFromTheEngineTree) {
  tool.Init(host);
  EXPECT_EQ(tool.InputCount(), 0u) << "the simulator's tree takes no input";
  TestTopoToolPlugin scanner;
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
  const int changesBefore = host.interfaceChanges;
  ASSERT_EQ(ZykGlobalParams_SetMeshOutputUsed(gp(), 0), zOK);
  ASSERT_EQ(ZykGlobalParams_SetPointCloudOutputUsed(gp(), 1), zOK);
  ASSERT_EQ(ZykGlobalParams_SetUseArrayedHeightmap(gp(), 1), zOK);
  tool.BeginUpdateParams("switch");
  tool.EndUpdateParams();
  EXPECT_EQ(OutputIds(tool), (std::vector<std::string>{"PointCloud", "ArrayedHeightMap"}));
  EXPECT_GT(host.interfaceChanges, changesBefore);
  const int settled = host.interfaceChanges;
  tool.BeginUpdateParams("nothing");
  tool.EndUpdateParams();
  EXPECT_EQ(host.interfaceChanges, settled) << "unchanged switches change no declaration";
}

TEST_F(TopoTool_Base, ProcessSendsTheEnginesResults) {
  tool.Init(host);
  tool.Start();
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
  ZykTopoTest::QueueResult(tool.GetElement(), "Undeclared", Text("x"));
  EXPECT_TL_THROW(tool.ProcessInputSet(nullptr, 0), zERROR_NOT_FOUND, "Undeclared");
}

TEST_F(TopoTool_Base, ProcessHandsTheInputMessagesToTheEngine) {
  TestTopoToolPlugin resampler;
  resampler.commandForInit = 7058;
  resampler.Init(host);
  resampler.Start();
  TlPipe::Tools::MessageInput input{"Surface", {}};
  input.messages.emplace_back(Text("surface"));
  ZykTopoTest::QueueResult(resampler.GetElement(), "Surface", Text("resampled"));
  ZykTopoTest::EngineJournal journal;
  resampler.ProcessInputSet(&input, 1);
  EXPECT_EQ(journal.Names("ZykElement_Run").size(), 1u);
  EXPECT_STREQ(zString_Text(host.Last("Surface")), "resampled");
  // The engine refuses a run without its input.
  ZykTopoTest::EngineJournal refusal;
  refusal.FailCall("ZykElement_Run", 1, zERROR_PARAMETER);
  EXPECT_TL_THROW(resampler.ProcessInputSet(&input, 1), zERROR_PARAMETER, "");
}
