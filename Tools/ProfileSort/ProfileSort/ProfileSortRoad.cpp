// The per-input-set road: the frame out of the input set, the set-up of the algorithm when one is due,
// the frame appended, the outputs sent.
#include <algorithm>
#include <cfloat>
#include <string>
#include <Tl/Exception.h>
#include <Tl/Logging.h>
#include <NdZykHelper/NdText.h>
#include <TlVision/TlVision.h>
#include <zApi/zArray.h>
#include <zApi/zType.h>
#include <zOrvex/zMsg.h>

#include "Conversions.h"
#include "ProfileSort.h"

namespace Nd::Tools {

namespace {

constexpr const char* kExtractOrigin = "Nd::Tools::ProfileSort::ExtractInputMsgs";
// A frame holds one or two raw profiles. A third message taken throws. ExtractInputMsgs also
// throws when it ends with none.
constexpr size_t kMaxFrameMessages = 2;

} // namespace

// The frame is extracted first and may throw before anything is appended. The surface is set up
// from that same frame before Append. A Tl::Exception from Append or from the per-frame output is
// logged with the current row and not rethrown, so the input set still ends with either the
// surface output or a sync message. Only a failed log rethrows.
void ProfileSort::Execute(TlPipe::Tools::InputSet& inputs) {
  ExtractInputMsgs(inputs, frameMessages);
  const Frame frame(frameMessages);
  PrepareSurface(frame);

  int64_t frameIndex = -1;
  bool complete = false;
  try {
    frameIndex = algorithm.Append(frame);
    // The flag is read right after Append. A completed surface is therefore still sent even when
    // OutputPerFrame then throws.
    complete = algorithm.surfaceComplete != 0;
    OutputPerFrame(frameIndex);
  } catch (const Tl::Exception&) {
    const zStatus status = Tl::Logging::Tl_Log(__LINE__, __FILE__, Tl::Logging::LevelUserInfo, "Profile Sort",
                                               "Failed to process the frame %d.", algorithm.currentRow);
    if (status != zOK) TL_THROW(status, "Nd::Tools::ProfileSort::Execute");
  }

  // frameMessages is never empty here, because ExtractInputMsgs throws otherwise, so the surface
  // takes the first message's stamp.
  if (complete) OutputPerSurface(TvDataMsg_Stamp(frameMessages.front().Get()));
  else SendScannerToolSyncMsg();
}

// The caller's vector is cleared first, so a throw leaves none of the previous frame's messages.
// In replay, the two named inputs are read in low-then-high order. Otherwise the first input item
// gives several messages, one message list of profile handles, or one plain message.
void ProfileSort::ExtractInputMsgs(TlPipe::Tools::InputSet& inputs, std::vector<Tl::Object>& frame) {
  frame.clear();
  // Only raw profiles enter a frame: anything else fails the frame here, before the algorithm sees it.
  const auto refuse = [&](const char* what) {
    LogUserMessage(__LINE__, __FILE__, Tl::Logging::LevelUserError, "Profile Sort",
                   "The frame is skipped: %s.", what);
    TL_THROW_TEXT(zERROR_PARAMETER, kExtractOrigin, what);
  };
  const auto take = [&](zObject msg) {
    if (!TvProfileMsg_Is(msg)) refuse("it holds a message that is not a raw profile");
    // A third message throws here without the user message that refuse logs.
    if (frame.size() == kMaxFrameMessages) TL_THROW(zERROR_PARAMETER, kExtractOrigin);
    frame.push_back(Tl::Object::Share(msg));
  };

  if (params.runningMode.Get() == RunningMode::Replay) {
    for (const char* name : {"LowExposureInput", "HighExposureInput"}) {
      const auto* item = inputs.FindByName(name);
      if (zObject msg = item ? item->Message(true) : nullptr) take(msg);
    }
  } else if (inputs.Count() > 0) {
    const auto& item = inputs.At(0);
    if (item.MessageCount() >= 2) {
      // The messages come from another thread, each a cache miss: asked for together, they overlap.
      for (size_t i = 0; i < item.MessageCount(); ++i) __builtin_prefetch(item.MessageAt(i, true));
      for (size_t i = 0; i < item.MessageCount(); ++i) take(item.MessageAt(i, true));
    } else if (zObject msg = item.Message(true); zMsg_Is(msg)) {
      zArrayList list = zMsg_Data(msg);
      const size_t count = zArrayList_Count(list);
      // The items are read as zObject below, so a non-empty list must hold object handles. An
      // empty list passes here and fails the final check.
      if (count > 0 && zArrayList_ItemType(list) != zObject_ItemType())
        refuse("its message list holds no message handles");
      for (size_t i = 0; i < count; ++i) {
        const zObject listed = *static_cast<const zObject*>(zArrayList_At(list, i));
        if (!TvProfileMsg_Is(listed)) refuse("its message list holds a message that is not a raw profile");
        // Every listed item is checked, but only the first two are taken. A list of three profiles
        // therefore gives a two-message frame, where several messages on the item would throw at
        // the third.
        if (i < kMaxFrameMessages) take(listed);
      }
    } else if (msg) {
      take(msg);
    }
  }
  // This catches a frame with no usable message, for example an empty list, missing replay inputs
  // or no input at all.
  if (frame.empty() || frame.size() > kMaxFrameMessages) TL_THROW(zERROR_PARAMETER, kExtractOrigin);
}

// A switch to FixedLength from another known type resets the stitch count to kFixedLengthRows and
// forces set-up. A lastSurfaceGenerationType of 0 counts as no earlier type. The pending flag is
// cleared only after SetUpRun returns, so a throw leaves set-up pending for the next frame.
void ProfileSort::PrepareSurface(Frame frame) {
  const auto type = static_cast<int32_t>(params.preprocessingParams.surfaceGenerationType.Get());
  if (type != algorithm.lastSurfaceGenerationType && algorithm.lastSurfaceGenerationType != 0 &&
      type == static_cast<int32_t>(SurfaceGenerationType::FixedLength)) {
    params.preprocessingParams.profileStitchCount = kFixedLengthRows;
    reinitPending = true;
  }
  if (algorithm.reinitRequested) reinitPending = true;
  if (!reinitPending) return;

  ApplySettings(frame);
  // Serves a pending request too: left set, it would re-initialise every frame once the gate type is left.
  algorithm.SetUpRun(kRecordFolder);
  reinitPending = false;
}

void ProfileSort::ApplySettings(Frame frame) {
  auto& pre = params.preprocessingParams;
  const auto& post = params.postprocessingParams;
  ProfileSortAlgo& a = algorithm;

  const auto type = pre.surfaceGenerationType.Get();
  // The variable modes write kVariableLengthRows back into the parameters, whatever stitch count
  // was stored.
  if (type == SurfaceGenerationType::VariableValidProfiles || type == SurfaceGenerationType::VariableExternalGating)
    pre.profileStitchCount = kVariableLengthRows;

  // The X range that the frame's bounding boxes cover, widened by a tenth on each side.
  double minX = DBL_MAX;
  double maxX = -DBL_MAX;
  // A message without a box, or whose box cannot be read, is skipped. When no message has a box,
  // minX stays DBL_MAX and the parameter range is kept.
  for (const Tl::Object& msg : frame) {
    zRect3d64f box{};
    if (!TvDataMsg_HasBoundingBox(msg.Get()) || TvDataMsg_BoundingBox(msg.Get(), &box) != zOK) continue;
    minX = std::min(minX, box.x - box.width / 2);
    maxX = std::max(maxX, box.x + box.width / 2);
  }
  // Example: boxes spanning -20..80 mm widen to -30..90. A single zero-width box leaves maxX equal
  // to minX and gets no margin.
  if (maxX > minX) {
    const double margin = 0.1 * (maxX - minX);
    minX -= margin;
    maxX += margin;
  }
  double start = pre.profileStartX.Get();
  double end = pre.profileEndX.Get();
  // The clip only narrows the range: start moves up to minX and end moves down to maxX, each with
  // a warning. A wider box leaves the parameters as they are.
  if (minX != DBL_MAX) {
    if (minX > start) {
      start = minX;
      LogUserMessage(__LINE__, __FILE__, Tl::Logging::LevelUserWarning, "",
                     "'%s' is adjusted to be %f based on the bounding box", NdText("X Start"), start);
    }
    if (end > maxX) {
      end = maxX;
      LogUserMessage(__LINE__, __FILE__, Tl::Logging::LevelUserWarning, "",
                     "'%s' is adjusted to be %f based on the bounding box", NdText("X End"), end);
    }
  }

  // The plain copies come from the parameter rows; the special cases follow.
  CopySettings(params, a);
  a.xStart = start;
  // The bin count is rounded and never negative. Example: 0..100 mm at a 0.5 mm interval gives 200
  // bins; an end before the start gives 0.
  a.binCount = std::max(0, RoundSaturate<int32_t>((end - a.xStart) / a.xInterval));
  a.emptyProfileCount = EffectiveEmptyProfileCount(params);
  a.maxTimeInterval = pre.maxTimeInterval.Get() * kTimeUnitsPerMs;
  // The interval and tolerance are only handed over when drops are considered. Otherwise the
  // handler keeps its earlier values.
  a.dropHandler.SetEnabled(post.considerTriggerDrop.Get() ? 1 : 0);
  if (post.considerTriggerDrop.Get()) {
    a.dropHandler.SetNominalInterval(post.encoderNominalInterval);
    a.dropHandler.SetIntervalTolerance(post.encoderIntervalTol);
  }
  // Only one of objectLength and minProfileCount is set for the current mode; the other keeps its
  // earlier value.
  if (params.objectLengthMode.Get() == ObjectLengthMode::Custom) a.objectLength = params.objectLength;
  else a.minProfileCount = params.minProfileCount;
  a.showDynamicMask = params.showDynamicMask.Get() && params.enableDiagnostics.Get() ? 1 : 0;

  // This comes last, so these zeroes win over whatever values these fields were given above.
  if (params.disableAllFilters.Get()) {
    a.lostBinXSizeMax = 0;
    a.lostBinXSizeMin = 0;
    a.gapFillBinYSize = 0;
    a.gapFillBinXSize = 0;
    a.averageBinYSize = 0;
    a.averageBinXSize = 0;
    a.enableReprocessing = 0;
  }
}

} // namespace Nd::Tools
