/*
 * Implements the test tool used by the loaded-library tests. Its parameter group declares mode,
 * offset, width, scale and label with their limits. Describe fills the tool info, or throws on
 * request through an environment variable. Init declares the ports, and UpdateParams adds or
 * removes a dynamic offset input as the mode changes. Execute either generates a 16-bit surface or
 * shifts an input surface by an offset. It then sums the heights and sends a surface, a
 * measurement, a labelled graphic and a string, in that order.
 */
#include "TestTool.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <Tl/Exception.h>
#include <NdZykHelper/GraphicHelpers.h>
#include <zApi/zType.h>

namespace Nd::Tools {

namespace {
// UpdateParams declares the dynamic input under this name and Execute looks it up by the same
// name, so both must stay in step.
constexpr const char* kOffsetInput = "OffsetInput";
}

// Offset is limited to -1000..1000 and width to 1..4096; setting a value out of range throws
// zERROR_PARAMETER and leaves the old value in place.
TestTool::TestToolParams::TestToolParams() : Tl::Params::Group("TestTool") {
  AddMember(mode, "mode", "Mode");
  mode.AddOption(Mode::Generate, "Generate");
  mode.AddOption(Mode::AddOffset, "Add Offset");
  AddMember(offset, "offset", "Offset");
  offset.EnableMinimum();
  offset.SetMinimum(-1000);
  offset.EnableMaximum();
  offset.SetMaximum(1000);
  AddMember(width, "width", "Width");
  width.EnableMinimum();
  width.SetMinimum(1);
  width.EnableMaximum();
  width.SetMaximum(4096);
  AddMember(scale, "scale", "Scale");
  scale.EnableUnits();
  scale.SetUnits("mm");
  AddMember(label, "label", "Label");
}

void TestTool::Describe(TlPipe::Tools::ToolInfo& info) {
  // The failure modes are checked before anything is set on info, so a failing Describe leaves
  // info untouched; any other value of the variable falls through to the normal description.
  if (const char* fail = std::getenv("ZYK_TEST_DESCRIBE_THROW")) {
    const std::string_view how(fail);
    if (how == "tl") TL_THROW_TEXT(zERROR_PARAMETER, "Nd::Tools::TestTool::Describe", "describe refused");
    if (how == "badalloc") throw std::bad_alloc();
    if (how == "runtime") throw std::runtime_error("describe failed");
    if (how == "int") throw 42;
  }
  info.SetType("TestTool");
  info.SetDisplayName("Test Tool");
  info.SetDescription("Generates a surface or adds an offset to one.");
  info.AddCategory("Test");
  info.SetBatchability(false);
  CommonTool::Describe(info);
}

// Declaration order fixes the indices: Input is input 0, and Surface, Sum, Render and Text are
// outputs 0 to 3. The params are handed to CommonTool::Init only after all ports exist.
void TestTool::Init(TlPipe::Tools::IToolHost& host) {
  auto& input = AddInput("Input");
  input.AddAcceptedDataFormat(TlPipe::PipeDataType::UniformSurface, false);
  input.SetOptional(true);
  AddOutput("Surface").SetDataFormat(TlPipe::PipeDataType::UniformSurface, false);
  AddMeasurementOutput("Sum", false);
  AddRenderingOutput("Render", false).AssociateOutput("Surface");
  AddOutput("Text").SetDataFormat(TlPipe::PipeDataType::String, false);
  CommonTool::Init(host, params);
}

// Every action name, including an empty one, is reported as enabled, and no action has parameters
// of its own.
bool TestTool::IsActionEnabled(const std::string&) { return true; }

std::shared_ptr<Tl::Params::Group> TestTool::GetActionParams(const std::string&, const Tl::Params::Group&) {
  return nullptr;
}

// In "Add Offset" mode a measurement on the optional dynamic input replaces the offset parameter.
void TestTool::UpdateParams() {
  // Calling with empty lists when the mode is not AddOffset removes the dynamic input that
  // AddOffset mode declared.
  if (params.mode == Mode::AddOffset)
    HandleDynamicInput({kOffsetInput}, {"Offset Input"}, {TlPipe::PipeDataType::Measurement}, 1);
  else
    HandleDynamicInput({}, {}, {}, 1);
}

void TestTool::Execute(TlPipe::Tools::InputSet& inputs) {
  static constexpr const char* origin = "Nd::Tools::TestTool::Execute";
  // A valid measurement on OffsetInput replaces the offset parameter, with any fraction cut off by
  // the cast: a measurement of 7 shifts heights {1, 2} to {8, 9}.
  int32_t offset = params.offset;
  if (const auto* item = inputs.FindByName(kOffsetInput); item && TvMeasurementMsg_IsValid(item->Message(true)))
    offset = static_cast<int32_t>(TvMeasurementMsg_Value(item->Message(true)));

  Tl::Object heights;
  Tl::Object intensities;
  zPoint3d64f offsetXYZ{0.0, 0.0, 0.0};
  zPoint3d64f scaleXYZ{params.scale, params.scale, params.scale};
  const TvStamp* stamp = nullptr;
  // Generate fills kRows (4) rows with r * cols + c + offset; with width 3 and offset -5 the
  // heights run from -5 to 6. With the parameter limits, the largest value is 16383 + 1000, which
  // fits in 16 bits.
  if (params.mode == Mode::Generate) {
    const auto cols = static_cast<zSize>(params.width.Get());
    TL_CHECK(zArray2_Construct(heights.Out(), z16s_Type(), kRows, cols, allocator), origin);
    for (zSize r = 0; r < kRows; ++r)
      for (zSize c = 0; c < cols; ++c)
        *static_cast<z16s*>(zArray2_Item(heights.Get(), r, c)) = static_cast<z16s>(static_cast<int64_t>(r * cols + c) + offset);
  } else {
    // AddOffset needs a surface on Input, which throws zERROR_PARAMETER when it is missing; a
    // surface whose points are not 16-bit throws zERROR_UNSUPPORTED.
    TvSurfaceMsg surface = SurfaceMsg();
    if (!surface) TL_THROW_TEXT(zERROR_PARAMETER, origin, "Add Offset needs a surface on Input");
    if (TvSurfaceMsg_PointType(surface) != z16s_Type()) TL_THROW(zERROR_UNSUPPORTED, origin);
    zArray2 in = TvSurfaceMsg_PointsArray(surface, 0);
    const zSize rows = zArray2_Rows(in), cols = zArray2_Cols(in);
    TL_CHECK(zArray2_Construct(heights.Out(), z16s_Type(), rows, cols, allocator), origin);
    const auto* src = static_cast<const z16s*>(zArray2_Data(in));
    auto* dst = static_cast<z16s*>(zArray2_Data(heights.Get()));
    // Results are clamped to -32767..32767: 32700 + 100 gives 32767 and -32000 - 1000 gives
    // -32767, while null points stay null.
    for (zSize i = 0; i < rows * cols; ++i) {
      // Kept off the null value, so that a shifted height never turns into "no point".
      dst[i] = src[i] == z16S_NULL ? z16S_NULL : static_cast<z16s>(std::clamp(src[i] + offset, -32767, 32767));
    }
    // Intensities, offset, scale and stamp come from the input, so the shifted surface keeps the
    // input's geometry. Generate instead uses zero offset, params.scale on every axis and no
    // stamp.
    if (TvSurfaceMsg_HasIntensity(surface)) intensities = Tl::Object::Share(TvSurfaceMsg_IntensityArray(surface, 0));
    offsetXYZ = TvSurfaceMsg_Offset(surface);
    scaleXYZ = TvSurfaceMsg_Scale(surface);
    stamp = TvDataMsg_Stamp(surface);
  }

  // Null points are left out of the sum; the generated heights -5..6 sum to 6.
  double sum = 0.0;
  const auto* h = static_cast<const z16s*>(zArray2_Data(heights.Get()));
  const zSize count = zArray2_Rows(heights.Get()) * zArray2_Cols(heights.Get());
  for (zSize i = 0; i < count; ++i)
    if (h[i] != z16S_NULL) sum += h[i];

  // Every send comes after the surface is built, so a throw above leaves the host with no outputs
  // at all.
  SendSurface("Surface", stamp, heights.Get(), intensities.Get(), offsetXYZ, scaleXYZ, false, nullptr, 1);
  SendMeasurement("Sum", sum, false, stamp);
  Tl::Object graphic;
  TL_CHECK(TpGraphic_Construct(graphic.Out(), allocator), origin);
  const std::string& text = params.label.Get();
  // An empty label becomes "[NULL]" on the graphic, while the Text output still sends the empty
  // string.
  Nd::ZykHelper::GraphicAddLabel(graphic.Get(), text.empty() ? "[NULL]" : text.c_str(), offsetXYZ, allocator);
  RenderGraphics("Render", graphic.Get(), 1, false);
  SendString("Text", text.c_str());
}

} // namespace Nd::Tools
