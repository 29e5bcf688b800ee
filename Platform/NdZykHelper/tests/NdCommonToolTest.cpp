/*
 * Drives the CommonTool base through NdTest::ProbeTool and a RecordingHost, which counts interface
 * changes, syncs and user messages and records what is sent. SetUp calls Init, so each fixture's
 * tool starts with the single static SurfaceInput. The tests cover how HandleDynamicInput rebuilds
 * the dynamic inputs after the static one and how outputs are declared and found. They also cover
 * how ProcessInputSet exposes the surface message and anchor state to Execute through onExecute,
 * and how user messages, sync messages and the allocator reach the host.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pipe/RecordingHost.h>
#include <tl/TlTestSupport.h>
#include <Tl/Object.h>
#include <TlVision/TlVision.h>
#include <zApi/zType.h>

#include "NdProbeTool.h"

namespace {

using TlPipe::PipeDataType;
using TlPipe::Tools::MessageInput;

class NdZykHelper_CommonTool : public ::testing::Test {
protected:
  void SetUp() override { tool.Init(host); }

  // Input ids in order, so a whole input list can be compared in one check.
  std::vector<std::string> InputIds() const {
    std::vector<std::string> ids;
    for (size_t i = 0; i < tool.InputCount(); ++i) ids.push_back(tool.InputAt(i).Id());
    return ids;
  }

  Pipe::Testing::RecordingHost host;
  NdTest::ProbeTool tool;
};

TEST_F(NdZykHelper_CommonTool, DynamicInputsFollowTheLists) {
  const int before = host.interfaceChanges;
  // Adds two inputs after SurfaceInput, each with the display name at the same position in the
  // second list; they come out dynamic and optional, with one accepted format whose flag is set.
  tool.HandleDynamicInput({"Low", "High"}, {"Low Exposure Input", "High Exposure Input"},
                          {PipeDataType::RawProfile, PipeDataType::RawProfile}, 1);
  EXPECT_EQ(InputIds(), (std::vector<std::string>{"SurfaceInput", "Low", "High"}));
  EXPECT_GT(host.interfaceChanges, before);
  const auto& low = tool.InputAt(1);
  EXPECT_TRUE(low.IsDynamic());
  EXPECT_TRUE(low.IsOptional());
  EXPECT_EQ(low.DisplayName(), "Low Exposure Input");
  ASSERT_EQ(low.AcceptedDataFormats().size(), 1u);
  EXPECT_TRUE(low.AcceptedDataFormats()[0].flag);

  // Repeating identical lists must leave the interface-change count as it was, so the host is not
  // told of a change that did not happen.
  const int settled = host.interfaceChanges;
  tool.HandleDynamicInput({"Low", "High"}, {"Low Exposure Input", "High Exposure Input"},
                          {PipeDataType::RawProfile, PipeDataType::RawProfile}, 1);
  EXPECT_EQ(host.interfaceChanges, settled) << "the same lists change nothing";

  // Shorter lists drop inputs that are no longer named, and empty lists leave only the static
  // input.
  tool.HandleDynamicInput({"High"}, {"High"}, {PipeDataType::RawProfile}, 1);
  EXPECT_EQ(InputIds(), (std::vector<std::string>{"SurfaceInput", "High"}));
  tool.HandleDynamicInput({}, {}, {}, 1);
  EXPECT_EQ(InputIds(), (std::vector<std::string>{"SurfaceInput"}));
}

TEST_F(NdZykHelper_CommonTool, DynamicInputRefusals) {
  // An id equal to the static input, or lists of unequal length, throw zERROR_PARAMETER, and the
  // inputs stay as they were.
  EXPECT_TL_THROW(tool.HandleDynamicInput({"SurfaceInput"}, {"x"}, {PipeDataType::UniformSurface}, 1),
                  zERROR_PARAMETER, "static input");
  EXPECT_TL_THROW(tool.HandleDynamicInput({"A"}, {}, {PipeDataType::UniformSurface}, 1), zERROR_PARAMETER,
                  "different lengths");
  EXPECT_EQ(InputIds(), (std::vector<std::string>{"SurfaceInput"}));
}

TEST_F(NdZykHelper_CommonTool, OutputDeclarations) {
  auto& m = tool.AddMeasurementOutput("FrameCount", false);
  EXPECT_EQ(m.Kind(), TlPipe::Tools::OutputKind::Measurement);
  auto& r = tool.AddRenderingOutput("Render", false);
  EXPECT_EQ(r.Kind(), TlPipe::Tools::OutputKind::Rendering);
  EXPECT_EQ(r.DataFormat(), PipeDataType::Graphic);
  // The third argument 0 places this output at index 0, ahead of those declared before it.
  auto& first = tool.AddMeasurementOutput("First", false, 0);
  EXPECT_EQ(&tool.OutputAt(0), &first);
  // Lookup by id returns the very object the declaration returned, and nullptr for an unknown id.
  EXPECT_EQ(tool.FindOutputById("FrameCount"), &m);
  EXPECT_EQ(tool.FindOutputById("Missing"), nullptr);
}

TEST_F(NdZykHelper_CommonTool, KeepsTheSurfaceMessageOfTheSet) {
  Tl::Object surface;
  ASSERT_EQ(TvSurfaceMsg_Construct(surface.Out(), z16s_Type(), 2, 2, 0, nullptr), zOK);
  // A non-null placeholder, so the first check can only pass if Execute ran and stored the
  // surface.
  zObject seen = reinterpret_cast<zObject>(0x1);
  tool.onExecute = [&](TlPipe::Tools::InputSet&) { seen = tool.SurfaceMsg(); };
  MessageInput in{"SurfaceInput", {surface}};
  tool.ProcessInputSet(&in, 1);
  EXPECT_EQ(seen, surface.Get());
  MessageInput empty{"SurfaceInput", {}};
  // A second set with no message on SurfaceInput must reset SurfaceMsg to null rather than keep
  // the surface of the previous set.
  tool.ProcessInputSet(&empty, 1);
  EXPECT_EQ(seen, nullptr) << "an input set without a surface leaves none from before";
}

TEST_F(NdZykHelper_CommonTool, AnchorsAreActiveOnlyWithAValidMeasurement) {
  // Anchor type 1 adds AnchorX, AnchorY and AnchorZ after the surface input; type 2 is refused as
  // unsupported.
  tool.AddAnchorInputs(1, false);
  EXPECT_EQ(InputIds(), (std::vector<std::string>{"SurfaceInput", "AnchorX", "AnchorY", "AnchorZ"}));
  EXPECT_TL_THROW(tool.AddAnchorInputs(2, false), zERROR_UNSUPPORTED, "anchor type");
  bool inactive = false;
  tool.onExecute = [&](TlPipe::Tools::InputSet&) { inactive = tool.AllAnchorsInactive(); };
  Tl::Object valid, invalid;
  ASSERT_EQ(TvMeasurementMsg_Construct(valid.Out(), 3.0, 1, nullptr), zOK);
  // Built from z64F_NULL and 0, this is the invalid measurement fed to AnchorX.
  ASSERT_EQ(TvMeasurementMsg_Construct(invalid.Out(), z64F_NULL, 0, nullptr), zOK);
  std::vector<MessageInput> set = {{"SurfaceInput", {}}, {"AnchorX", {invalid}}};
  // With only an invalid AnchorX all anchors count as inactive; adding a valid AnchorY makes
  // AllAnchorsInactive false.
  tool.ProcessInputSet(set.data(), set.size());
  EXPECT_TRUE(inactive);
  set.push_back({"AnchorY", {valid}});
  tool.ProcessInputSet(set.data(), set.size());
  EXPECT_FALSE(inactive);
  // A null region is refused with zERROR_PARAMETER.
  EXPECT_TL_THROW(tool.RegisterAnchoredRegion(nullptr), zERROR_PARAMETER, "");
}

TEST_F(NdZykHelper_CommonTool, UserMessagesGoToLogAndHost) {
  Tl::Testing::LogCapture log;
  // The printf-style text is expanded once, and the same text reaches both the log record (with
  // the given line, file, level and function) and the host's user messages.
  EXPECT_EQ(tool.LogUserMessage(112, "ProfileSort.cpp", Tl::Logging::LevelUserInfo, "Profile Sort",
                                "Object Length = %.2f mm", 12.5),
            zOK);
  ASSERT_EQ(log.Count(), 1u);
  const auto rec = log.Records()[0];
  EXPECT_EQ(rec.line, 112);
  EXPECT_EQ(rec.file, "ProfileSort.cpp");
  EXPECT_EQ(rec.level, Tl::Logging::LevelUserInfo);
  EXPECT_EQ(rec.function, "Profile Sort");
  EXPECT_EQ(rec.text, "Object Length = 12.50 mm");
  ASSERT_EQ(host.userMessages.size(), 1u);
  EXPECT_EQ(host.userMessages[0].text, "Object Length = 12.50 mm");
  // FailNext makes the next log write return -5, and LogUserMessage returns that status unchanged.
  log.FailNext(-5);
  EXPECT_EQ(tool.LogUserMessage(1, "f", Tl::Logging::LevelUserError, "g", "%s", "x"), -5)
      << "the status of the log reaches the tool";
}

TEST_F(NdZykHelper_CommonTool, SyncAndAllocator) {
  // Each sync message raises the host's sync counter by one.
  tool.SendScannerToolSyncMsg();
  EXPECT_EQ(host.syncs, 1);
  // A placeholder pointer value, compared here only by value.
  auto* alloc = reinterpret_cast<zAlloc>(0x10);
  tool.SetToolAllocator(alloc);
  EXPECT_EQ(tool.Allocator(), alloc);
  // ToolAlloc returns the same pointer as a void pointer.
  EXPECT_EQ(tool.ToolAlloc(), static_cast<void*>(alloc));
}

TEST(NdZykHelper_Describe, DisplayNameDefaultsToType) {
  TlPipe::Tools::ToolInfo info;
  info.SetType("ProfileSort");
  // Describe takes the display name from the type only when none is set; an explicit display name
  // survives a second call.
  Nd::Tools::CommonTool::Describe(info);
  EXPECT_EQ(info.DisplayName(), "ProfileSort");
  info.SetDisplayName("Profile Sort");
  Nd::Tools::CommonTool::Describe(info);
  EXPECT_EQ(info.DisplayName(), "Profile Sort");
}

TEST(NdZykHelper_Allocator, HostAllocatorIsTakenAtInit) {
  Pipe::Testing::RecordingHost host;
  // Init copies the host's allocator into the tool.
  host.allocator = reinterpret_cast<zAlloc>(0x20);
  NdTest::ProbeTool tool;
  tool.Init(host);
  EXPECT_EQ(tool.Allocator(), host.allocator);
}

} // namespace
