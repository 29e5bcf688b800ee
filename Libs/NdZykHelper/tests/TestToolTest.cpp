// The test tool driven end to end through the loaded library's factory, as the host drives a tool.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pipe/RecordingHost.h>
#include <tl/TlTestSupport.h>
#include <Tl/Object.h>
#include <TlPipe/ToolPlugin.h>
#include <TlPlugin/PluginLib.h>
#include <TlVision/TlVision.h>
#include <zApi/zArray.h>
#include <zApi/zType.h>

#include "TestToolLibrary.h"

namespace {

using namespace NdTest;
using TlPipe::PipeDataType;
using TlPipe::Tools::MessageInput;

// Each test loads the library, builds a plugin library through TlPipe_Create's C entry, creates
// the one registered tool through its factory and inits it against a recording host.
class NdZykHelper_TestTool : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(lib.Loaded()) << lib.Error();
    void* out = nullptr;
    ASSERT_EQ(lib.Entry<CreateFn>("TlPlugin_Create")(&out), 1);
    pluginLib.reset(static_cast<TlPlugin::PluginLib*>(out));
    auto* tools = dynamic_cast<TlPipe::Tools::ToolPlugin*>(pluginLib->Plugins().at(0).get());
    ASSERT_NE(tools, nullptr);
    tool = tools->ToolInfos().front().Factory()->Create();
    tool->Init(host);
  }
  void TearDown() override {
    tool.reset(); // the tool's code lives in the library: gone before it is unloaded
    pluginLib.reset();
  }

  // Each change is made inside a Begin/EndUpdateParams bracket; the mode test shows the tool's
  // input list changing once the bracket closes.
  void Set(const char* path, Tl::Params::Variant value) {
    tool->BeginUpdateParams("test").FindPath(path)->SetVariant(value);
    tool->EndUpdateParams();
  }
  // Copies rows * cols heights out of the surface's first points array.
  std::vector<z16s> Heights(zObject surface) const {
    zArray2 a = TvSurfaceMsg_PointsArray(surface, 0);
    const auto* h = static_cast<const z16s*>(zArray2_Data(a));
    return std::vector<z16s>(h, h + zArray2_Rows(a) * zArray2_Cols(a));
  }
  // The surface is cols wide and heights.size() / cols long, so heights must hold a whole number
  // of rows. The scale and the stamp's frame index of 9 are set so that tests can see them carried
  // to the output.
  Tl::Object InputSurface(const std::vector<z16s>& heights, zSize cols) {
    Tl::Object msg;
    EXPECT_EQ(TvSurfaceMsg_Construct(msg.Out(), z16s_Type(), cols, heights.size() / cols, 1, nullptr), zOK);
    std::copy(heights.begin(), heights.end(), static_cast<z16s*>(zArray2_Data(TvSurfaceMsg_PointsArray(msg.Get(), 0))));
    TvSurfaceMsg_SetScale(msg.Get(), {0.1, 0.2, 0.01});
    const TvStamp stamp{9, 0, 0, 1024, 3};
    TvDataMsg_SetStamp(msg.Get(), &stamp);
    return msg;
  }

  TestToolLibrary lib; // declared first: unloaded last
  TlPlugin::PluginLibPtr pluginLib;
  std::shared_ptr<TlPipe::Tools::ITool> tool;
  Pipe::Testing::RecordingHost host;
};

TEST_F(NdZykHelper_TestTool, DeclarationsAfterInit) {
  // Input 0 is the optional surface input declared in Init, and the outputs follow Init's
  // declaration order.
  ASSERT_EQ(tool->InputCount(), 1u);
  EXPECT_EQ(tool->InputAt(0).Id(), "Input");
  EXPECT_TRUE(tool->InputAt(0).Accepts(PipeDataType::UniformSurface));
  EXPECT_TRUE(tool->InputAt(0).IsOptional());
  struct Out {
    const char* id;
    TlPipe::Tools::OutputKind kind;
    PipeDataType format;
  };
  const Out outs[] = {{"Surface", TlPipe::Tools::OutputKind::Data, PipeDataType::UniformSurface},
                      {"Sum", TlPipe::Tools::OutputKind::Measurement, PipeDataType::Measurement},
                      {"Render", TlPipe::Tools::OutputKind::Rendering, PipeDataType::Graphic},
                      {"Text", TlPipe::Tools::OutputKind::Data, PipeDataType::String}};
  ASSERT_EQ(tool->OutputCount(), std::size(outs));
  for (size_t i = 0; i < std::size(outs); ++i) {
    EXPECT_EQ(tool->OutputAt(i).Id(), outs[i].id);
    EXPECT_EQ(tool->OutputAt(i).Kind(), outs[i].kind);
    EXPECT_EQ(tool->OutputAt(i).DataFormat(), outs[i].format);
  }
  // The rendering output is associated with the Surface output.
  EXPECT_EQ(tool->OutputAt(2).Associations(), std::vector<std::string>{"Surface"});
}

TEST_F(NdZykHelper_TestTool, ParameterTree) {
  Tl::Params::Group* root = tool->Params();
  ASSERT_NE(root, nullptr);
  auto* mode = root->FindPath("mode");
  ASSERT_NE(mode, nullptr);
  ASSERT_EQ(mode->Options().size(), 2u);
  EXPECT_EQ(mode->Options()[1].text, "Add Offset");
  // Offset's minimum, width's default and maximum, and scale's units are read back as
  // TestToolParams declares them.
  EXPECT_EQ(std::get<int32_t>(*root->FindPath("offset")->Minimum()), -1000);
  EXPECT_EQ(std::get<int32_t>(root->FindPath("width")->DefaultVariant()), 8);
  EXPECT_EQ(std::get<int32_t>(*root->FindPath("width")->Maximum()), 4096);
  EXPECT_EQ(root->FindPath("scale")->Units(), "mm");
  EXPECT_EQ(root->FindPath("label")->GetKind(), Tl::Params::ParamsBase::Kind::String);
  // 1001 is above the offset maximum of 1000: the set throws and the value stays at its default 0.
  EXPECT_TL_THROW(root->FindPath("offset")->SetVariant(int32_t{1001}), zERROR_PARAMETER, "");
  EXPECT_EQ(std::get<int32_t>(root->FindPath("offset")->GetVariant()), 0);
}

// With width 3 and offset -5, four rows give heights -5..6 and a sum of 6. An empty input set is
// enough, because Input is optional in Generate mode.
TEST_F(NdZykHelper_TestTool, GenerateOnAnEmptyInputSet) {
  Set("offset", int32_t{-5});
  Set("width", int32_t{3});
  Set("label", std::string("lot 7"));
  ASSERT_TRUE(tool->ProcessInputSet(nullptr, 0));
  zObject surface = host.Last("Surface");
  ASSERT_TRUE(TvSurfaceMsg_Is(surface));
  EXPECT_EQ(TvSurfaceMsg_Width(surface), 3u);
  EXPECT_EQ(TvSurfaceMsg_Length(surface), 4u);
  EXPECT_EQ(Heights(surface), (std::vector<z16s>{-5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(TvMeasurementMsg_Value(host.Last("Sum")), 6.0);
  EXPECT_STREQ(TvStringMsg_Text(host.Last("Text")), "lot 7");
  ASSERT_EQ(TpGraphic_LabelCount(host.Last("Render")), 1u);
  EXPECT_STREQ(TpGraphicLabel_Text(TpGraphic_LabelAt(host.Last("Render"), 0)), "lot 7");
}

TEST_F(NdZykHelper_TestTool, DynamicInputComesAndGoesWithTheMode) {
  // The mode can be set by its numeric value or by its option text. Each switch changes the input
  // list and is counted in interfaceChanges.
  const int before = host.interfaceChanges;
  Set("mode", int64_t{1});
  ASSERT_EQ(tool->InputCount(), 2u);
  EXPECT_EQ(tool->InputAt(1).Id(), "OffsetInput");
  EXPECT_TRUE(tool->InputAt(1).IsDynamic());
  EXPECT_GT(host.interfaceChanges, before);
  Set("mode", std::string("Generate"));
  EXPECT_EQ(tool->InputCount(), 1u);
}

// With offset 100, the null point stays null, 10 becomes 110, 32700 is clamped to 32767 and -32767
// becomes -32667.
TEST_F(NdZykHelper_TestTool, AddOffsetKeepsNullsAndStaysOffTheNullValue) {
  Set("mode", int64_t{1});
  Set("offset", int32_t{100});
  MessageInput in{"Input", {InputSurface({z16S_NULL, 10, 32700, -32767}, 2)}};
  ASSERT_TRUE(tool->ProcessInputSet(&in, 1));
  zObject surface = host.Last("Surface");
  EXPECT_EQ(Heights(surface), (std::vector<z16s>{z16S_NULL, 110, 32767, -32667}));
  EXPECT_EQ(TvSurfaceMsg_Scale(surface).y, 0.2);
  EXPECT_TRUE(TvSurfaceMsg_HasIntensity(surface));
  EXPECT_EQ(TvDataMsg_Stamp(surface)->frameIndex, 9u);

  // With offset -1000, -32000 would become -33000 and is clamped to -32767, while 0 becomes -1000.
  Set("offset", int32_t{-1000});
  MessageInput low{"Input", {InputSurface({-32000, 0}, 2)}};
  ASSERT_TRUE(tool->ProcessInputSet(&low, 1));
  EXPECT_EQ(Heights(host.Last("Surface")), (std::vector<z16s>{-32767, -1000})) << "never shifted onto null";
}

// The measurement 7 on OffsetInput replaces the offset parameter, which is still 0, so {1, 2}
// becomes {8, 9}.
TEST_F(NdZykHelper_TestTool, OffsetInputOverridesTheParameter) {
  Set("mode", int64_t{1});
  Tl::Object offset;
  ASSERT_EQ(TvMeasurementMsg_Construct(offset.Out(), 7, 1, nullptr), zOK);
  std::vector<MessageInput> set = {{"Input", {InputSurface({1, 2}, 2)}}, {"OffsetInput", {offset}}};
  ASSERT_TRUE(tool->ProcessInputSet(set.data(), set.size()));
  EXPECT_EQ(Heights(host.Last("Surface")), (std::vector<z16s>{8, 9}));
}

// The tool throws before it sends anything, so the host records no output.
TEST_F(NdZykHelper_TestTool, AddOffsetWithoutSurfaceFails) {
  Set("mode", int64_t{1});
  EXPECT_TL_THROW(tool->ProcessInputSet(nullptr, 0), zERROR_PARAMETER, "needs a surface");
  EXPECT_EQ(host.outputs.size(), 0u);
}

// The tool's action target enables every action name and gives no parameters for any of them.
TEST_F(NdZykHelper_TestTool, ActionDefaults) {
  auto* actions = tool->ActionTarget();
  ASSERT_NE(actions, nullptr);
  EXPECT_TRUE(actions->IsActionEnabled(""));
  EXPECT_TRUE(actions->IsActionEnabled("unknown"));
  EXPECT_EQ(actions->GetActionParams("x", *tool->Params()), nullptr);
}

} // namespace
