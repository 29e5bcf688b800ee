/*
 * Converts a surface message in one of two modes, chosen by the Mode parameter. Mode 0 turns the
 * primary surface's 8-bit intensities into a 16-bit height array and keeps its null points. Mode 1
 * keeps the primary heights as they are and makes intensities by resampling the heights of a
 * second stream onto the primary grid with GenerateIntensityFromHeightmap. Init declares the ports
 * and UpdateParams turns the second input on or off to match the mode. Execute checks the
 * messages, builds the arrays and sends one surface with the primary's offset and scale.
 */
#include "SurfaceConverter.h"

#include <cmath>
#include <Tl/Exception.h>
#include <Tl/Object.h>
#include <Tl/TlGetText.h>
#include <TlVision/TlVision.h>
#include <zApi/zType.h>

namespace Nd::Tools {

namespace {

using TlPipe::PipeDataType;
constexpr const char* kOrigin = "Nd::Tools::SurfaceConverter::Execute";
// The two streams must share their grid origin to this precision (a float's epsilon).
constexpr double kOffsetTolerance = 1.1920928955078125e-7;

// Looks msgid up in the "nd" text domain; when the lookup yields null, the untranslated msgid is
// returned so a label is never empty.
std::string NdText(const char* msgid) {
  const char* text = Tl::TlGetText::DGetText("nd", msgid);
  return text ? text : msgid;
}

std::string NdText(const char* context, const char* msgid) {
  const char* text = Tl::TlGetText::DPGetText("nd", context, msgid);
  return text ? text : msgid;
}

bool SameShape(zArray2 a, zArray2 b) { return zArray2_Rows(a) == zArray2_Rows(b) && zArray2_Cols(a) == zArray2_Cols(b); }

// The message's heights are an array of its own size.
zArray2 CheckedPoints(zObject msg) {
  // Only array 0 is checked: it must exist and its rows and columns must equal the message's
  // Length and Width, otherwise the call throws.
  zArray2 points = TvSurfaceMsg_PointsArray(msg, 0);
  if (!points || zArray2_Rows(points) != TvSurfaceMsg_Length(msg) || zArray2_Cols(points) != TvSurfaceMsg_Width(msg))
    TL_THROW(zERROR_UNSUPPORTED, kOrigin);
  return points;
}

} // namespace

SurfaceConverter::SurfaceConverterParams::SurfaceConverterParams() {
  // Option values 0 and 1 are the values that Execute's switch and UpdateParams compare against.
  AddMember(mode, "Mode", NdText("Mode"));
  mode.ClearOptions();
  mode.AddOption(0, NdText("Intensity to Height"));
  mode.AddOption(1, NdText("Height to Intensity"));
}

SurfaceConverter::SurfaceConverter() = default;
SurfaceConverter::~SurfaceConverter() = default;

void SurfaceConverter::Describe(TlPipe::Tools::ToolInfo& info) {
  info.SetType("SurfaceConverter");
  info.SetDisplayName(NdText("Surface Converter"));
  info.SetDescription(NdText(
      " The tool runs in two modes:1. Convert intensity data to a standalone height data.2. Convert height data to "
      "intensity data and then combinewith another input height data to generate the final uniform surface output."));
  info.SetCategory(NdText("Surface"));
  CommonTool::Describe(info);
}

void SurfaceConverter::Init(TlPipe::Tools::IToolHost& host) {
  auto& input = AddInput("SurfaceInput");
  input.AddAcceptedDataFormat(PipeDataType::UniformSurface, false);
  input.SetDisplayName(NdText("Surface Input"));
  auto& source = AddInput("IntensitySource");
  source.AddAcceptedDataFormat(PipeDataType::UniformSurface, false);
  source.SetDisplayName(NdText("Intensity Source"));
  source.SetOptional(true);
  // These settings match mode 0, where the second stream is not used; UpdateParams changes both
  // flags when the mode changes.
  source.SetEnabled(false);
  auto& surface = AddOutput("Surface");
  surface.SetDataFormat(PipeDataType::UniformSurface, false);
  surface.SetDisplayName(NdText("ToolDataTitle", "Uniform Surface"));
  surface.SetEnabled(true);
  auto& render = AddRenderingOutput("ToolRender", false);
  render.AddAssociation("*");
  render.SetEnabled(true);
  CommonTool::Init(host, params);
}

bool SurfaceConverter::IsActionEnabled(const std::string&) { return true; }

std::shared_ptr<Tl::Params::Group> SurfaceConverter::GetActionParams(const std::string&, const Tl::Params::Group&) {
  return {};
}

void SurfaceConverter::UpdateParams() {
  auto* source = FindInput("IntensitySource");
  if (!source) return;
  // Any mode other than 0 needs the second stream, so it becomes required and enabled; mode 0
  // makes it optional and disabled again.
  const bool second = params.mode.Get() != 0;
  source->SetOptional(!second);
  source->SetEnabled(second);
}

void SurfaceConverter::Execute(TlPipe::Tools::InputSet& inputs) {
  const auto* primaryItem = inputs.FindByName("SurfaceInput");
  zObject primary = primaryItem ? primaryItem->Message(true) : nullptr;
  if (!TvSurfaceMsg_Is(primary)) TL_THROW(zERROR_UNSUPPORTED, kOrigin);
  const zPoint3d64f offset = TvSurfaceMsg_Offset(primary);
  const zPoint3d64f scale = TvSurfaceMsg_Scale(primary);
  const size_t width = TvSurfaceMsg_Width(primary), length = TvSurfaceMsg_Length(primary);
  // Both modes read the primary points as int16_t, so the point type is checked before the array
  // is touched.
  if (TvSurfaceMsg_PointType(primary) != z16s_Type()) TL_THROW(zERROR_UNSUPPORTED, kOrigin);
  zArray2 points = CheckedPoints(primary);

  Tl::Object heights, intensity;
  switch (params.mode.Get()) {
  case 0: {
    if (!TvSurfaceMsg_HasIntensity(primary))
      TL_THROW_TEXT(zERROR_NOT_FOUND, kOrigin,
                    "Surface Converter: Intensity data is required. The surface on SurfaceInput has none: give "
                    "one that carries intensities (an srf file that holds them, the surface data load tool with "
                    "IntensityEnabled and an IntensityFile image, or a surface TIFF with its 8-bit "
                    "NAME.intensity.tif of the same size beside it), or choose another Mode.");
    zArray2 source = TvSurfaceMsg_IntensityArray(primary, 0);
    if (!source || zArray2_ItemType(source) != z8u_Type() || !SameShape(source, points))
      TL_THROW(zERROR_UNSUPPORTED, kOrigin);
    TL_CHECK(zArray2_Construct(heights.Out(), z16s_Type(), length, width, allocator), kOrigin);
    const auto* h = static_cast<const int16_t*>(zArray2_Data(points));
    const auto* in = static_cast<const uint8_t*>(zArray2_Data(source));
    auto* out = static_cast<int16_t*>(zArray2_Data(heights.Get()));
    // A null height stays null whatever the intensity is; otherwise the intensity count becomes
    // the height count, e.g. intensity 200 gives height 200.
    for (size_t k = 0; k < width * length; ++k) out[k] = h[k] == z16S_NULL ? z16S_NULL : static_cast<int16_t>(in[k]);
    break;
  }
  case 1: {
    const auto* secondItem = inputs.FindByName("IntensitySource");
    zObject second = secondItem ? secondItem->Message(true) : nullptr;
    if (!second) TL_THROW_TEXT(zERROR_NOT_FOUND, kOrigin, "Surface Converter: A secondary input stream is required.");
    if (!TvSurfaceMsg_Is(second) || TvSurfaceMsg_PointType(second) != z16s_Type()) TL_THROW(zERROR_UNSUPPORTED, kOrigin);
    const zPoint3d64f secondOffset = TvSurfaceMsg_Offset(second);
    const zPoint3d64f secondScale = TvSurfaceMsg_Scale(second);
    static constexpr const char* kOffsets = "Surface Converter: offset.x and offset.y need to be identical for the two streams.";
    // The test is written as a negated <= so that a NaN difference also throws. Only the offsets
    // must match: different scales are handled by the resampling step, e.g. a primary x scale of
    // 0.02 over a second x scale of 0.01 reads every second source column.
    if (!(std::fabs(secondOffset.x - offset.x) <= kOffsetTolerance)) TL_THROW_TEXT(zERROR_UNSUPPORTED, kOrigin, kOffsets);
    if (!(std::fabs(secondOffset.y - offset.y) <= kOffsetTolerance)) TL_THROW_TEXT(zERROR_UNSUPPORTED, kOrigin, kOffsets);
    // The output heights share the primary's array instead of copying it.
    heights = Tl::Object::Share(points);
    // The result is 8-bit, with the same rows and columns as the primary. It is 0 where the
    // primary point is null, where no two-by-two source neighbourhood exists, and everywhere when
    // the resampled heights are flat; other points stretch the lowest-to-highest range onto 0 to
    // 255.
    intensity.Reset(GenerateIntensityFromHeightmap(points, offset, scale, CheckedPoints(second), secondOffset,
                                                   secondScale, allocator));
    break;
  }
  default:
    // A mode value outside 0 and 1 is rejected, and nothing is sent.
    TL_THROW(zERROR_UNSUPPORTED, kOrigin);
  }
  // The heights are the input's own or made here, and nobody writes either again.
  SendSurface("Surface", heights.Get(), intensity.Get(), offset, scale, false, nullptr, 1, SurfaceArrays::Shared);
}

} // namespace Nd::Tools
