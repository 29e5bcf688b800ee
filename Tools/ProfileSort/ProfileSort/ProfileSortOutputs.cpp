// What the tool sends: after every frame the captured count (and, with diagnostics, the row, its
// references and the mask band); after a complete surface the surface (and the diagnostic surfaces).
#include <algorithm>
#include <Tl/Exception.h>
#include <NdZykHelper/GraphicHelpers.h>
#include <TlVision/TlVision.h>
#include <zApi/zArray.h>
#include <zApi/zObject.h>
#include <zApi/zParallel.h>

#include "ArrayView.h"
#include "Conversions.h"
#include "DifferenceSurface.h"
#include "OutputGeometry.h"
#include "ProfileSort.h"

namespace Nd::Tools {

namespace {

constexpr int kPixelFormat = 1;
constexpr double kMaskPointSize = 10.0;
constexpr uint32_t kUpperMaskColour = 0xFFFF0000;
constexpr uint32_t kLowerMaskColour = 0xFFFFFFFF;
constexpr int kMaskPointShape = 2;

// Counts beyond this (surfaces of more rows) get a new message each time.
constexpr int64_t kMaxKeptFrameCounts = 65535;

const zRect3d64f* RegionOrNone(const zRect3d64f& region) { return HasRegion(region) ? &region : nullptr; }

} // namespace

// A sent message is never changed, by the tool or (by contract) by the host. So the message of a
// count that nobody but the tool still holds can go out again for the same count: once every count of
// a surface has been sent, frames allocate nothing. A message the host keeps is left to it, and the
// count gets a new one.
void ProfileSort::SendFrameCount(int64_t count) {
  static constexpr const char* kOrigin = "Nd::Tools::ProfileSort::SendFrameCount";
  ToolOutputInfo* output = FindOutputById("FrameCount");
  if (!output || count < 0 || count > kMaxKeptFrameCounts) {
    SendMeasurement("FrameCount", static_cast<double>(count), false, nullptr);
    return;
  }
  const size_t index = static_cast<size_t>(count);
  if (frameCountMessages.size() <= index) frameCountMessages.resize(index + 1);
  Tl::Object& message = frameCountMessages[index];
  if (!message || zObject_RefCount(message.Get()) != 1) {
    Tl::Object made;
    TL_CHECK(TvMeasurementMsg_Construct(made.Out(), static_cast<double>(count), 1, allocator), kOrigin);
    message = std::move(made);
  }
  Send(*output, Tl::Object::Share(message.Get()), 0);
  // The next frame reads the next count's message, last touched a whole surface ago: fetched now, it
  // is in cache by then.
  if (index + 1 < frameCountMessages.size())
    if (const zObject next = frameCountMessages[index + 1].Get()) __builtin_prefetch(next);
}

void ProfileSort::OutputPerFrame(int64_t frameIndex) {
  static constexpr const char* kOrigin = "Nd::Tools::ProfileSort::OutputPerFrame";
  const ProfileSortAlgo& a = algorithm;
  SendFrameCount(frameIndex + 1);
  if (!params.enableDiagnostics.Get() || !a.diagnostics) return;

  SendMeasurement("YPosition", a.segmentStartRow, false, nullptr);
  if (frameIndex < 0 || static_cast<size_t>(frameIndex) >= a.heights.Rows()) TL_THROW(zERROR_RANGE, kOrigin);
  const Tl::Object row = ArrayView1(z16s_Type(), a.heights.Row(static_cast<size_t>(frameIndex)).data(),
                                    a.heights.Cols(), allocator, kOrigin);
  SendProfile("Profile", row.Get(), nullptr, a.surfaceOffset, a.surfaceScale, false, nullptr, nullptr);
  SendProfile("BaseReference", a.baseRow.Get(), nullptr, a.surfaceOffset, a.surfaceScale, false, nullptr, nullptr);
  SendProfile("MultiReference", a.denoisedRow.Get(), nullptr, a.surfaceOffset, a.surfaceScale, false, nullptr,
              nullptr);

  Tl::Object graphic;
  TL_CHECK(TpGraphic_Construct(graphic.Out(), allocator), kOrigin);
  Nd::ZykHelper::GraphicAddPoints(graphic.Get(), a.maskUpperPoints.Get(), kMaskPointSize, kUpperMaskColour, allocator,
                                  kMaskPointShape);
  Nd::ZykHelper::GraphicAddPoints(graphic.Get(), a.maskLowerPoints.Get(), kMaskPointSize, kLowerMaskColour, allocator,
                                  kMaskPointShape);
  RenderGraphics("MaskPointsRender", graphic.Get(), 1, false);
}

void ProfileSort::OutputPerSurface(const TvStamp* stamp) {
  static constexpr const char* kOrigin = "Nd::Tools::ProfileSort::OutputPerSurface";
  ProfileSortAlgo& a = algorithm;
  // Views never reach past the algorithm's buffers, whatever its counters say.
  const size_t bins = a.heights.Cols();
  const size_t rows = std::min(static_cast<size_t>(std::max(a.resultRows, 0)), a.heights.Rows());
  const zPoint3d64f& scale = a.surfaceScale;
  const bool withIntensity =
      a.hasIntensity && a.intensities.Rows() == a.heights.Rows() && a.intensities.Cols() == a.heights.Cols();
  const auto intensityView = [&](size_t first, size_t count) {
    return withIntensity ? ArrayView2(z8u_Type(), a.intensities.Row(first).data(), count, bins, allocator, kOrigin)
                         : Tl::Object();
  };

  {
    const auto type = static_cast<SurfaceGenerationType>(a.surfaceGenerationType);
    const bool variable = type == SurfaceGenerationType::VariableValidProfiles ||
                          type == SurfaceGenerationType::VariableExternalGating;
    zPoint3d64f offset = a.surfaceOffset;
    zRect3d64f region{a.surfaceCentre.x, a.surfaceCentre.y, a.surfaceCentre.z,
                      a.surfaceSize.x,   a.surfaceSize.y,   a.surfaceSize.z};
    size_t sent = a.heights.Rows();
    if (variable) {
      // Centred on X = Y = 0.
      sent = rows;
      offset = {-static_cast<double>(bins) * scale.x / 2, -static_cast<double>(rows) * scale.y / 2, a.surfaceOffset.z};
      region = SurfaceBox(rows, bins, offset, scale);
    }
    ToolOutputInfo* output = FindOutputById("Surface");
    if (output && output->DataFormat() != TlPipe::PipeDataType::PointCloud) {
      // Filled into a kept message the host has let go of (see SurfaceMessagePool); the rows the Z
      // extent reads are copied in the same pass (rows <= sent).
      const zObject msg = surfaceMessages.Take(sent, bins, withIntensity, allocator, kOrigin);
      auto* const to = static_cast<int16_t*>(zArray2_Data(TvSurfaceMsg_PointsArray(msg, 0)));
      const size_t read = HasRegion(region) ? std::min(rows, sent) : 0;
      const size_t workers = a.useMultiThread ? static_cast<size_t>(zParallel_ThreadCount()) : 1;
      const HeightRange range = CopySurfaceCells(
          a.heights.Data(), withIntensity ? a.intensities.Data() : nullptr, sent, read, bins, to,
          withIntensity ? static_cast<uint8_t*>(zArray2_Data(TvSurfaceMsg_IntensityArray(msg, 0))) : nullptr,
          workers);
      if (read > 0) NarrowZExtent(region, range, offset.z, scale.z);
      const TvStamp none{};
      TL_CHECK(TvSurfaceMsg_SetOffset(msg, offset), kOrigin);
      TL_CHECK(TvSurfaceMsg_SetScale(msg, scale), kOrigin);
      TL_CHECK(TvSurfaceMsg_SetPixelFormat(msg, kPixelFormat), kOrigin);
      TL_CHECK(TvDataMsg_SetStamp(msg, stamp ? stamp : &none), kOrigin);
      TL_CHECK(TvDataMsg_SetBoundingBox(msg, RegionOrNone(region)), kOrigin);
      Send(*output, Tl::Object::Share(msg), 0);
    } else {
      if (HasRegion(region)) RefineZExtent(region, a.heights, rows, bins, offset.z, scale.z);
      const Tl::Object heights = ArrayView2(z16s_Type(), a.heights.Data(), sent, bins, allocator, kOrigin);
      const Tl::Object intensities = intensityView(0, sent);
      SendSurface("Surface", stamp, heights.Get(), intensities.Get(), offset, scale, false, RegionOrNone(region),
                  kPixelFormat);
    }
  }

  // Diagnostic outputs exist only while the parameter is on; the algorithm's setting alone may be stale.
  if (!a.diagnostics || !params.enableDiagnostics.Get()) return;
  SendMeasurement("YResolution", scale.y, false, nullptr);
  SendMeasurement("ObjectLength", a.objectLength, false, nullptr);

  {
    const int32_t threshold = RoundSaturate<int32_t>(a.diffThreshold / a.profileScale.z);
    if (a.savedRows.Rows() < rows || a.savedRows.Cols() != bins)
      a.savedRows.Resize(rows, bins, ProfileSortAlgo::kNullHeight);
    BuildDifferenceSurface(a.heights, rows, a.diffOffsetY, threshold, a.savedRows);
    const zPoint3d64f offset{a.surfaceOffset.x, a.surfaceOffset.y, 0.0};
    const Tl::Object diff = ArrayView2(z16s_Type(), a.savedRows.Data(), rows, bins, allocator, kOrigin);
    const Tl::Object intensities = intensityView(0, rows);
    const zRect3d64f region = SurfaceBox(rows, bins, offset, scale);
    SendSurface("DiffSurface", diff.Get(), intensities.Get(), offset, scale, false, &region, kPixelFormat);
  }

  SendProfile("ForwardProfile", a.compareForward.Get(), nullptr, a.surfaceOffset, scale, false, nullptr, nullptr);
  SendProfile("BackwardProfile", a.compareBackward.Get(), nullptr, a.surfaceOffset, scale, false, nullptr, nullptr);

  const auto clampRow = [&](int64_t index) {
    return static_cast<size_t>(std::clamp<int64_t>(index, 0, static_cast<int64_t>(rows)));
  };
  const size_t first = clampRow(RoundedIndex(a.segmentStartY, a.surfaceOffset.y, scale.y));
  const size_t end = clampRow(RoundedIndex(a.segmentEndY, a.surfaceOffset.y, scale.y));
  if (first < end) {
    const size_t count = end - first;
    const zPoint3d64f offset{-static_cast<double>(bins) * scale.x / 2, -static_cast<double>(count) * scale.y / 2,
                             a.surfaceOffset.z};
    const Tl::Object segment = ArrayView2(z16s_Type(), a.heights.Row(first).data(), count, bins, allocator, kOrigin);
    const Tl::Object intensities = intensityView(first, count);
    const zRect3d64f region = SurfaceBox(count, bins, offset, scale);
    SendSurface("SegmentSurface", segment.Get(), intensities.Get(), offset, scale, false, &region, kPixelFormat);
  }
}

} // namespace Nd::Tools
