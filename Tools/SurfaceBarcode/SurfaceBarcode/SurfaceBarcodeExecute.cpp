// The processing of one input set: image, preparation, searches, centre, outputs and renderings.
#include <cmath>
#include <limits>
#include <string>

#include <NdZykHelper/GraphicHelpers.h>
#include <NdZykHelper/SurfaceRegion.h>
#include <Tl/Exception.h>
#include <Tl/Logging.h>
#include <zApi/zArray.h>
#include <zApi/zType.h>
#include "CodeLocations.h"
#include "Preparation.h"
#include "SurfaceBarcode.h"

namespace Nd::Tools {

namespace {

constexpr const char* kExecute = "Nd::Tools::SurfaceBarcode::Execute";
constexpr double kNull = z64F_NULL;
// The share of the points beyond the noise from which a code fills its region enough for Percentiles
// to look first: ten times the half percent that range clips on each side.
constexpr double kPercentilesFirstShare = 0.05;
// After Extremes, Percentiles looks again with the scans only where Extremes' range is this many times
// its own: a long tail beside the marks (a slot, an edge) took the contrast Extremes gives them.
constexpr double kTailRangeRatio = 2.0;

Tl::Object NewGraphic(zAlloc alloc) {
  Tl::Object g;
  TL_CHECK(TpGraphic_Construct(g.Out(), alloc), kExecute);
  return g;
}

// The outline as a graphic: lines from `minLines` points on, points below; the text at its first point.
Tl::Object OutlineGraphic(zArrayList outline, size_t minLines, const std::string& text, zAlloc alloc) {
  Tl::Object g = NewGraphic(alloc);
  const zSize n = outline ? zArrayList_Count(outline) : 0;
  if (n == 0) return g; // an outline without points has no position to draw
  if (n >= minLines) Nd::ZykHelper::GraphicAddLines(g.Get(), outline, SurfaceBarcode::kSize, SurfaceBarcode::kColour, alloc);
  else Nd::ZykHelper::GraphicAddPoints(g.Get(), outline, SurfaceBarcode::kSize, SurfaceBarcode::kColour, alloc, 2);
  const auto* first = static_cast<const zPoint3d32f*>(zArrayList_At(outline, 0));
  Nd::ZykHelper::GraphicAddLabel(g.Get(), text.c_str(), {first->x, first->y, first->z}, alloc);
  return g;
}

} // namespace

std::string PlacementProblem(const zPoint3d64f& offset, const zPoint3d64f& scale, double cols, double rows) {
  const char* const axes[] = {"X", "Y", "Z"};
  const double offsets[] = {offset.x, offset.y, offset.z}, scales[] = {scale.x, scale.y, scale.z};
  // The furthest each axis reaches: the last column and row, and the largest raw height.
  const double counts[] = {cols, rows, 32767.0};
  for (int i = 0; i < 3; ++i) {
    const std::string axis = axes[i];
    if (!std::isfinite(offsets[i])) return "the surface's " + axis + " offset is not finite";
    if (!std::isfinite(scales[i])) return "the surface's " + axis + " scale is not finite";
    if (i < 2 && scales[i] == 0.0) return "the surface's " + axis + " scale is zero";
    // Outlines carry single-precision points.
    constexpr double kLargest = std::numeric_limits<float>::max();
    if (!(std::fabs(offsets[i]) + counts[i] * std::fabs(scales[i]) < kLargest))
      return "the surface's " + axis + " positions are not finite in single precision (offset " +
             std::to_string(offsets[i]) + ", scale " + std::to_string(scales[i]) + ")";
  }
  return {};
}

void SurfaceBarcode::SendNoImageSurfaces(const zPoint3d64f& offset, const zPoint3d64f& scale) {
  for (const char* name : {"DiagnosticSurface", "DecodeImage", "DotpeenImage"})
    SendSurface(name, nullptr, nullptr, offset, scale, false, nullptr, 1);
}

void SurfaceBarcode::SendDiagnostic(const char* name, const Nd::Vision::MatTemplatedz8u& image) {
  const ToolOutputInfo* output = FindOutputById(name);
  if (!output || !output->IsEnabled()) return;
  zArray2 heights = nullptr;
  if (image.Pixels()) {
    ConvertInto(diagnosticHeights_, image.Pixels(), allocator);
    heights = diagnosticHeights_.Get();
  }
  SendSurface(name, heights, image.Pixels(), image.Offset(), image.Scale(), false, nullptr, 1);
}

void SurfaceBarcode::Execute(TlPipe::Tools::InputSet&) {
  using namespace Barcode;
  TvSurfaceMsg surface = SurfaceMsg();
  if (!TvSurfaceMsg_HasIntensity(surface) && params.DataType == Intensity)
    TL_THROW_TEXT(-999, kExecute, "DataType is Intensity and the surface has no intensities");
  const zPoint3d64f offset = TvSurfaceMsg_Offset(surface), scale = TvSurfaceMsg_Scale(surface);
  const auto cols = static_cast<double>(TvSurfaceMsg_Width(surface));
  const auto rows = static_cast<double>(TvSurfaceMsg_Length(surface));
  // Refused before anything is built or sent: a placement that would put a code nowhere, or send a
  // position or height that is not a number as a valid measurement.
  if (const std::string problem = PlacementProblem(offset, scale, cols, rows); !problem.empty())
    TL_THROW_TEXT(zERROR_PARAMETER, kExecute, problem);
  if (params.TimeOut < 0)
    TL_THROW_TEXT(zERROR_RANGE, kExecute,
                  "TimeOut " + std::to_string(params.TimeOut.Get()) + " ms is negative (0 searches without a limit)");

  Nd::Vision::Region3d<double> region;
  if (params.UseRegion) {
    region = Nd::Vision::ConvertRegionToCornerStyle(params.Regions.absoluteRegion);
  } else {
    const Nd::Vision::Region3d<double> full = Nd::ZykHelper::GetFullSurfaceRegion(surface);
    region.x = offset.x;
    region.y = offset.y;
    region.z = full.z - full.height / 2;
    region.height = full.height;
    region.width = cols * scale.x;
    region.length = rows * scale.y;
  }

  SearchFlags flags;
  SelectSearches(params.CodeType, flags);
  Tl::Object locations;
  TL_CHECK(zArrayList_Construct(locations.Out(), zObject_ItemType(), 1, allocator), kExecute);

  int found = 0;
  std::string text;
  learnedFound = 0;
  bool searched = false;
  // Heights reach the decoders through two conversions (HeightImage.h): Extremes, which keeps a code of
  // any share of the points, and Percentiles, whose range a code that fills the region sets and the
  // long tail beside it does not. The one that suits the code's share looks first; the other looks
  // again, with every search, only when the first read nothing.
  Nd::Vision::MatTemplatedz16s heights;
  PreparedImages* looks[2] = {&work_, nullptr};
  bool extremesDue = false; // work_ still waits for the Extremes conversion
  bool lightOnDark = false;  // what the 1-D and QR scans see (MarksLightOnDark)
  Nd::Vision::HeightGreyMap map, extremesMap;
  if (params.DataType == Heightmap) {
    heights = Nd::Vision::MatTemplatedz16s(surface, region);
    // Percentiles is the cheaper conversion, and it tells the marks' share and side.
    map = second_.decode.AssignHeights(heights, Nd::Vision::HeightGreyRange::Percentiles);
    second_.decode.Inpaint();
    lightOnDark = MarksLightOnDark(map, params.ReversePolarity);
    extremesDue = true;
    if (map.empty) looks[0] = &second_; // nothing to convert again
    else if (map.beyondShare >= kPercentilesFirstShare) looks[0] = &second_, looks[1] = &work_;
    else looks[1] = &second_;
  } else {
    work_.decode.Load(surface, region);
    work_.decode.Inpaint();
  }
  const auto convert = [&](PreparedImages* look) {
    if (look != &work_ || !extremesDue) return;
    extremesMap = work_.decode.AssignHeights(heights, Nd::Vision::HeightGreyRange::Extremes);
    work_.decode.Inpaint();
    extremesDue = false;
  };
  // Learning works on the image the first look reads.
  convert(looks[0]);
  if (keptImage) *keptImage = looks[0]->decode;
  keptScale = scale;
  PreparedImages* shown = nullptr; // the images the diagnostic outputs show: the look that read, else the first
  std::string ranOut;
  // The limited searches spend one TimeOut over both looks.
  SearchBudgets budgets(params.TimeOut);
  for (PreparedImages* look : looks) {
    if (look == nullptr) continue;
    const bool first = shown == nullptr;
    // The tiles look once, through the first conversion, with all of their TimeOut: where the whole
    // image is no small plate's, a second contrast does not mend that.
    SearchFlags searches = flags;
    if (!first) searches.qrTiles = 0;
    // Neither does a median, a tile or a second contrast mend marks that the scans see light on dark:
    // the scan of the first look is theirs.
    if (lightOnDark) {
      searches.smoothedScan = searches.qrTiles = 0;
      if (!first) searches.scan = 0;
    }
    // Nor does Percentiles after Extremes, unless a tail took Extremes' contrast: the marks it leaves
    // in (more than half a percent of the points, and under the share for which it looks first) stood
    // in Extremes at least at half the contrast, every grey step through the same line, and the scans
    // find their edges where they found them. The other searches look again.
    if (!first && look == &second_ &&
        !(extremesMap.high - extremesMap.low >= kTailRangeRatio * (map.high - map.low)))
      searches.scan = searches.smoothedScan = 0;
    if (!searches.Any()) continue;
    convert(look);
    const cv::Size size = look->decode.GetSize();
    if (size.width < 1 || size.height < 1) break;
    searched = true;
    budgets.looksLeft = first && looks[1] != nullptr ? 2 : 1;
    PrepareImages(scale, params.Settings(), look->decode, look->location, look->dotDecode, look->dotSecond, flags.Dot());
    if (shown == nullptr) shown = look;
    int32_t symbolType = 0;
    try {
      if (RunSearches(*searcher, searches, params.CodeType, params.TimeOut, *look, text, locations.Get(), symbolType,
                      &budgets) != SearchKind::None) {
        ++found;
        shown = look;
        break;
      }
    } catch (const TimeUp& e) {
      if (ranOut.empty()) ranOut = e.what();
    }
  }
  // Nothing read, and the log says where the time went, and why the scans could not read.
  if (found == 0 && !ranOut.empty())
    Tl::Logging::Tl_Log(__LINE__, __FILE__, Tl::Logging::LevelUserInfo, kExecute, "No code read: %s", ranOut.c_str());
  if (found == 0 && searched && lightOnDark && (flags.oneD || flags.qr))
    Tl::Logging::Tl_Log(__LINE__, __FILE__, Tl::Logging::LevelUserInfo, kExecute, "No code read: %s",
                        params.ReversePolarity ? "the marks stand below the part, which ReversePolarity shows light on "
                                                 "dark: the 1-D and QR searches read them only without it"
                                               : "the marks stand above the part (light on dark): the 1-D and QR "
                                                 "searches read them only with ReversePolarity");
  if (searched) params.Mode = Normal;
  if (shown != nullptr) {
    SendDiagnostic("DiagnosticSurface", shown->location);
    SendDiagnostic("DecodeImage", shown->decode);
    SendDiagnostic("DotpeenImage", shown->dotDecode);
  } else {
    SendNoImageSurfaces(offset, scale);
  }

  // Centre of the outline; its points take the surface height there.
  double x = 0, y = 0, z = 0;
  bool hasPosition = false;
  zPoint3d64f lastPoint{0, 0, 0};
  zArrayList outline = zArrayList_Count(locations.Get()) > 0
                           ? *static_cast<zObject*>(zArrayList_At(locations.Get(), 0))
                           : nullptr;
  const zSize n = outline ? zArrayList_Count(outline) : 0;
  if (n > 0) {
    auto* p = static_cast<zPoint3d32f*>(zArrayList_Data(outline));
    const zSize first = n > 2 ? 1 : 0;
    for (zSize i = first; i < n; ++i) {
      x += p[i].x;
      y += p[i].y;
    }
    x /= static_cast<double>(n - first);
    y /= static_cast<double>(n - first);
    z = SurfaceHeightAt(surface, x, y);
    for (zSize i = 0; i < n; ++i) p[i].z = static_cast<float>(z);
    lastPoint = {p[n - 1].x, p[n - 1].y, p[n - 1].z};
    hasPosition = true;
  }
  const zPoint3d64f centre{x, y, z};

  Tl::Object toolGraphic = NewGraphic(allocator);
  if (params.UseRegion && !AllAnchorsInactive())
    Nd::ZykHelper::GraphicAddSurfaceRegion(toolGraphic.Get(), params.Regions.absoluteRegion, allocator);
  RenderGraphics("ToolRender", toolGraphic.Get(), 1, false);

  Tl::Object foundGraphic;
  if (found > 0) foundGraphic = OutlineGraphic(outline, 2, text, allocator);
  SendMeasurementInPosition("Found", found > 0 ? static_cast<double>(found) : kNull, centre, false, nullptr);
  if (ToolOutputInfo* code = FindOutputById("Code"))
    TlPipe::Tools::CommonTool::SendString(*code, text.c_str(), text.size(), {kNull, kNull, kNull});
  RenderGraphics("FoundRender", foundGraphic.Get(), 1, false);

  Tl::Object axisGraphics[3];
  const char* names[3] = {"X", "Y", "Z"};
  const double values[3] = {x, y, z};
  if (hasPosition) {
    for (int axis = 0; axis < 3; ++axis) {
      SendMeasurementInPosition(names[axis], values[axis], centre, false, nullptr);
      axisGraphics[axis] = NewGraphic(allocator);
      Nd::ZykHelper::GraphicAddMeasurementLines(axisGraphics[axis].Get(), axis + 1, centre, 0.0, allocator);
      Nd::ZykHelper::GraphicAddPoint(axisGraphics[axis].Get(), centre, kSize, kColour, allocator, 2);
      Nd::ZykHelper::GraphicAddLabel(axisGraphics[axis].Get(), text.c_str(), lastPoint, allocator);
    }
  } else {
    for (const char* name : names) SendMeasurement(name, kNull, false, nullptr);
  }
  RenderGraphics("XRender", axisGraphics[0].Get(), 1, false);
  RenderGraphics("YRender", axisGraphics[1].Get(), 1, false);
  RenderGraphics("ZRender", axisGraphics[2].Get(), 1, false);

  const double valid = found > 0 ? (params.ValidationString.Get() == text ? 1.0 : 0.0) : kNull;
  SendMeasurementInPosition("Valid", valid, centre, false, nullptr);
  Tl::Object validGraphic;
  if (found > 0) validGraphic = OutlineGraphic(outline, 5, text, allocator);
  RenderGraphics("ValidRender", validGraphic.Get(), 1, false);
}

} // namespace Nd::Tools
