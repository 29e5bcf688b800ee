// The barcode tool: declarations, life cycle, parameter refresh and learning.
#include "SurfaceBarcode.h"

#include <NdZykHelper/NdText.h>
#include "Learning.h"

namespace Nd::Tools {

namespace {

using Nd::Tools::NdText;
using TlPipe::PipeDataType;

// One row per output that Init creates. `kind` picks the Add call. `format` is read only for Data
// outputs. A null `title` leaves the output without a display name. A `priority` of 0 leaves the
// priority unset. `associations` are read only for Rendering outputs.
struct OutputDecl {
  const char* id;
  enum { Measurement, Data, Rendering } kind;
  PipeDataType format;
  const char* context;
  const char* title;
  int priority; // 0: none
  std::initializer_list<const char*> associations;
};

// Outputs are added in this order, and their ids are the ones Execute sends to and looks up. Each
// rendering is tied to the measurement ids in its list: "*" for ToolRender, and both Found and
// Code for FoundRender.
const OutputDecl kOutputs[] = {
    {"Found", OutputDecl::Measurement, PipeDataType::Measurement, "MmtTitle", "Found", 2, {}},
    {"Code", OutputDecl::Data, PipeDataType::String, "MmtTitle", "Code", 1, {}},
    {"X", OutputDecl::Measurement, PipeDataType::Measurement, "MmtTitle", "X", 3, {}},
    {"Y", OutputDecl::Measurement, PipeDataType::Measurement, "MmtTitle", "Y", 4, {}},
    {"Z", OutputDecl::Measurement, PipeDataType::Measurement, "MmtTitle", "Z", 5, {}},
    {"Valid", OutputDecl::Measurement, PipeDataType::Measurement, "MmtTitle", "Valid", 6, {}},
    {"DiagnosticSurface", OutputDecl::Data, PipeDataType::UniformSurface, "ToolDataTitle", "Location Image", 0, {}},
    {"DecodeImage", OutputDecl::Data, PipeDataType::UniformSurface, "ToolDataTitle", "Decode Image", 0, {}},
    {"DotpeenImage", OutputDecl::Data, PipeDataType::UniformSurface, "ToolDataTitle", "Dot Peen Decode Image", 0, {}},
    {"ToolRender", OutputDecl::Rendering, PipeDataType::Graphic, nullptr, nullptr, 0, {"*"}},
    {"FoundRender", OutputDecl::Rendering, PipeDataType::Graphic, nullptr, nullptr, 0, {"Found", "Code"}},
    {"XRender", OutputDecl::Rendering, PipeDataType::Graphic, nullptr, nullptr, 0, {"X"}},
    {"YRender", OutputDecl::Rendering, PipeDataType::Graphic, nullptr, nullptr, 0, {"Y"}},
    {"ZRender", OutputDecl::Rendering, PipeDataType::Graphic, nullptr, nullptr, 0, {"Z"}},
    {"ValidRender", OutputDecl::Rendering, PipeDataType::Graphic, nullptr, nullptr, 0, {"Valid"}},
};

} // namespace

// The searcher exists from construction, so Init can give it the allocator and UpdateParams can
// learn with it even before Start.
SurfaceBarcode::SurfaceBarcode() : searcher(std::make_unique<CodeSearch>()) {}
SurfaceBarcode::~SurfaceBarcode() = default;

void SurfaceBarcode::Describe(TlPipe::Tools::ToolInfo& info) {
  info.SetType("SurfaceBarcode");
  info.SetDisplayName(NdText("Surface Barcode"));
  info.SetDescription(NdText("The tool detects and decodes the barcode in a region."));
  info.AddCategory(NdText("Surface"));
  CommonTool::Describe(info);
}

void SurfaceBarcode::Init(TlPipe::Tools::IToolHost& host) {
  auto& input = AddInput("SurfaceInput");
  input.AddAcceptedDataFormat(PipeDataType::UniformSurface, false);
  input.SetDisplayName(NdText("Surface Input"));
  AddAnchorInputs(AnchorTypeXYZ, false);
  RegisterAnchoredRegion(&params.Regions);
  // Every declared output is enabled here, whatever its kind.
  for (const OutputDecl& d : kOutputs) {
    ToolOutputInfo* output = nullptr;
    switch (d.kind) {
    case OutputDecl::Measurement: output = &AddMeasurementOutput(d.id, false); break;
    case OutputDecl::Data:
      output = &AddOutput(d.id);
      output->SetDataFormat(d.format, false);
      break;
    case OutputDecl::Rendering:
      output = &AddRenderingOutput(d.id, false);
      for (const char* a : d.associations) output->AssociateOutput(a);
      break;
    }
    // Rendering rows carry no title, so only measurement and data outputs get a translated display
    // name.
    if (d.title) output->SetDisplayName(NdText(d.context, d.title));
    output->Enable(true);
    // Only the six measurement rows carry a priority: Code 1, Found 2, then X, Y, Z and Valid at 3
    // to 6.
    if (d.priority) output->SetPriority(d.priority);
  }
  CommonTool::Init(host, params);
  searcher->SetAllocator(allocator);
}

void SurfaceBarcode::Start() {
  CommonTool::Start();
  // keptImage lives only between Start and Stop. Execute copies the first look's decode image into
  // it, and UpdateParams learns from that copy.
  keptImage = std::make_unique<Nd::Vision::MatTemplatedz8u>();
}

void SurfaceBarcode::Stop() {
  keptImage.reset();
  CommonTool::Stop();
}

void SurfaceBarcode::UpdateParams() {
  // Used flags are refreshed on every parameter change, learn request or not.
  RefreshUsedFlags();
  const int32_t mode = params.Mode;
  // Mode is read and then put back to Normal before anything else, so each learn request runs
  // once. Any mode other than the two learn modes ends here.
  params.Mode = Barcode::Normal;
  if (mode != Barcode::LearnTypeAndParameters && mode != Barcode::LearnParametersForType) return;
  learnMode = mode;
  Barcode::LearnRequest request;
  request.learnMode = learnMode;
  request.codeType = params.CodeType;
  request.timeoutMs = params.TimeOut;
  request.current = params.Settings();
  // Without a kept image (before Start or after Stop) the learning finds nothing and changes nothing.
  static const Nd::Vision::MatTemplatedz8u kNoImage;
  const Barcode::LearnResult result =
      Barcode::LearnCode(keptImage ? *keptImage : kNoImage, keptScale, request, *searcher, allocator);
  // learnedFound is 1 or 0 for the latest learning. When nothing is found, the parameters stay as
  // they were.
  learnedFound = result.found ? 1 : 0;
  if (!result.found) return;
  learnedSettings = result.settings;
  params.Write(learnedSettings);
  // Write can change ThresholdMode and so which of Threshold and ThresholdMultiplier are in use,
  // so the flags are refreshed again after it.
  RefreshUsedFlags();
}

} // namespace Nd::Tools
