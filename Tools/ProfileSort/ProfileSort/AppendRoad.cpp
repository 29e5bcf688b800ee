// The per-frame road: whether a frame is used, when a surface or part starts and ends, and the row
// work in between.
#include <algorithm>
#include <cmath>
#include <NdVision/ArrayFill.h>
#include <Tl/Exception.h>
#include <Tl/Logging.h>
#include <TlVision/TlVision.h>
#include <zApi/zLog.h>

#include "ProfileSortAlgo.h"

namespace Nd::Tools {

namespace {

constexpr const char* kAppendOrigin = "Nd::Tools::ProfileSortAlgo::Append";

bool PositiveFinite(double value) noexcept { return std::isfinite(value) && value > 0.0; }

// Everything the road reads from a frame is checked here, before anything changes: message 0 must be
// there, every message present must be a raw profile, and its X and Z scales usable.
void CheckFrame(Frame frame) {
  if (frame.empty()) TL_THROW(zFAIL, kAppendOrigin);
  for (size_t m = 0; m < frame.size(); ++m) {
    const zObject msg = frame[m].Get();
    if (!msg) {
      if (m == 0) TL_THROW(zERROR_PARAMETER, kAppendOrigin);
      continue;
    }
    if (!TvProfileMsg_Is(msg)) TL_THROW(zERROR_PARAMETER, kAppendOrigin);
    const zPoint3d64f scale = TvProfileMsg_Scale(msg);
    if (!PositiveFinite(scale.x) || !PositiveFinite(scale.z)) TL_THROW(zERROR_PARAMETER, kAppendOrigin);
  }
}

bool GateBitsSet(Frame frame) noexcept {
  const TvStamp* stamp = TvDataMsg_Stamp(frame[0].Get());
  return stamp && (stamp->status & TV_STAMP_GATE_BITS) != 0;
}

} // namespace

int64_t ProfileSortAlgo::Append(Frame frame) {
  surfaceComplete = 0;
  CheckFrame(frame);
  const uint8_t messageCount = static_cast<uint8_t>(std::min<size_t>(frame.size(), UINT8_MAX));
  const bool variable = surfaceGenerationType == 1 || surfaceGenerationType == 2;
  const bool gated = surfaceGenerationType == 2;

  if (variable) {
    if (currentRow >= maxProfiles) {
      // Too long: the surface is dropped, and the rest of its part with it, so that the remainder is
      // never taken for a part of its own. A gated part waits for its gate to close, a part of valid
      // profiles for the run of empty profiles that ends it (this frame may start that run).
      ReportAbandonedPart();
      ResetForNextSurface(messageCount);
      currentRow = 0;
      if (gated && gateOpen) {
        gateOpen = 0;
        gateAbandoned = 1;
      }
      if (surfaceGenerationType != 1) return 0;
      partAbandoned = 1;
    }
    if (currentRow >= rowCapacity) GrowRows();
  }

  CalculateParamsOnce(frame);
  CheckMaxTimeInterval(frame);

  if (partAbandoned) {
    if (HasEnoughPoints(frame)) {
      emptyRun = 0;
    } else if (++emptyRun > emptyProfileCount) {
      partAbandoned = 0; // the part has ended: the next frame starts a surface
      emptyRun = 0;
    }
    currentRow = 0;
    return 0;
  }

  bool gate = false;
  if (gated) {
    reinitRequested = 0;
    if (gateAbandoned) {
      if (!GateBitsSet(frame)) gateAbandoned = 0;
      currentRow = 0;
      return 0;
    }
    gate = IsGateActive(frame);
    if (!gate && !gateOpen) {
      currentRow = 0;
      return 0;
    }
  }

  if (currentRow == 0) ResetForNextSurface(messageCount);
  // Every buffer holds the rows up to rowCapacity; a row beyond them is a broken invariant.
  if (currentRow < 0 || static_cast<size_t>(currentRow) >= heights.Rows() ||
      static_cast<size_t>(currentRow) >= cells.Rows() || static_cast<size_t>(currentRow) >= rowValid.size())
    TL_THROW(zFAIL, kAppendOrigin);

  ReachRow(currentRow);

  const int64_t dropRows = surfaceGenerationType == 0 ? rowCapacity : std::max(rowCapacity, maxProfiles);
  dropHandler.DetectDrops(currentRow, TvDataMsg_Encoder(frame[0].Get()), dropRows);
  if (runningMode == 1) writer.Write(frame);

  CheckReprocessTrigger(currentRow);
  BinProfiles(frame, rowValid[static_cast<size_t>(currentRow)]);
  Process(currentRow, 0);

  const bool valid = rowValid[static_cast<size_t>(currentRow)] != 0;
  TrackValidRows(valid);
  const bool partEnded = NextBatteryComes(valid);
  UpdateReprocessing(valid);

  switch (surfaceGenerationType) {
  case 2:
    if (gateOpen && !gate) {
      gateOpen = 0;
      if (currentRow == 0) return 0; // the surface restarted at this very frame: nothing to send
      // The frame that found the gate closed is not part of it.
      rowCapacity = resultRows = currentRow;
      FinishSurface(false);
      ForgetRows();
      surfaceFinished = 1;
      currentRow = 0;
      reinitRequested = 1;
      surfaceComplete = 1;
      return resultRows - 1;
    }
    if (++currentRow >= rowCapacity) GrowRows();
    break;
  case 0: {
    const bool last = currentRow + 1 >= rowCapacity;
    if (last) {
      resultRows = rowCapacity;
      FinishSurface(true);
      ForgetRows();
      surfaceFinished = 1;
    }
    ++currentRow;
    if (last || partEnded) {
      currentRow = 0;
      surfaceComplete = 1;
      return resultRows - 1;
    }
    break;
  }
  case 1:
    if (partEnded) {
      currentRow = 0;
      surfaceComplete = 1;
      return resultRows - 1;
    }
    if (emptyStart) {
      // Only empty rows so far, more of them than a part may end with: they are dropped, so that a
      // part that comes after a long idle time still fits the surface whole.
      emptyStart = 0;
      if (runningMode == 1) writer.Remove();
      currentRow = 0;
      return 0;
    }
    if (++currentRow >= rowCapacity) GrowRows();
    break;
  default: ++currentRow; break;
  }
  return currentRow - 1;
}

void ProfileSortAlgo::CheckMaxTimeInterval(Frame frame) {
  const uint64_t time = TvDataMsg_Time(frame[0].Get());
  const bool applies = maxTimeIntervalEnabled ? lastTime != kNoTime : surfaceFinished != 0;
  if (applies && static_cast<double>(time) - static_cast<double>(lastTime) > maxTimeInterval) {
    surfaceFinished = 0;
    partAbandoned = 0; // a pause ends an abandoned part too
    if (runningMode == 1) writer.Remove();
    if (diagnostics) zLogf("Time interval condition is triggered at %.4fmm", currentRow * surfaceScale.y);
    currentRow = 0;
  }
  lastTime = time;
}

bool ProfileSortAlgo::IsGateActive(Frame frame) {
  const bool active = GateBitsSet(frame);
  if (active && !gateOpen) {
    currentRow = 0;
    gateOpen = 1;
  }
  return active;
}

void ProfileSortAlgo::ResetForNextSurface(uint8_t messageCount) {
  constexpr const char* kOrigin = "Nd::Tools::ProfileSortAlgo::ResetForNextSurface";
  RestoreSurfaceBuffers(true);
  ForgetRows();
  ResetPartState();
  dropHandler.Reset();
  std::fill(rowValid.begin(), rowValid.end(), 0);
  // Heights and intensities are cleared row by row as the surface reaches them (ReachRow), when the
  // row is about to be written anyway, and the rest when it completes: a sweep over them here costs
  // milliseconds on a wide grid. The saved rows are still swept: most rows never write theirs, and
  // clearing each one as it is reached costs more than the sweep.
  savedRows.Fill(kNullHeight);
  reachedRows = 0;
  if (runningMode == 1)
    writer.CreateNewFile(recordFolder.c_str(), static_cast<uint64_t>(std::max(rowCapacity, 0)), messageCount);
  if (diagnostics) {
    TL_CHECK(Nd::Vision::Array1FillMin(compareForward.Get()), kOrigin);
    TL_CHECK(Nd::Vision::Array1FillMin(compareBackward.Get()), kOrigin);
  }
  emptyRun = 0;
  validSeen = 0;
  emptyStart = 0;
}

void ProfileSortAlgo::ClearSurfaceRow(size_t row) noexcept {
  if (row < heights.Rows()) std::ranges::fill(heights.Row(row), kNullHeight);
  if (row < intensities.Rows()) std::ranges::fill(intensities.Row(row), uint8_t{0});
}

void ProfileSortAlgo::ReachRow(int32_t row) noexcept {
  for (; reachedRows <= row; ++reachedRows) ClearSurfaceRow(static_cast<size_t>(reachedRows));
}

void ProfileSortAlgo::ClearUnreachedRows() noexcept {
  const size_t rows = std::max(heights.Rows(), intensities.Rows());
  for (size_t r = static_cast<size_t>(std::max(reachedRows, 0)); r < rows; ++r) ClearSurfaceRow(r);
  reachedRows = static_cast<int32_t>(std::min<size_t>(rows, INT32_MAX));
}

bool ProfileSortAlgo::NextBatteryComes(bool valid) {
  if (valid) {
    emptyRun = 0;
    if (surfaceGenerationType == 1) validSeen = 1;
    return false;
  }
  if (++emptyRun <= emptyProfileCount) return false;
  const int32_t run = emptyRun;
  emptyRun = 0;
  ReprocessEnd();
  ResetPartState();
  if (diagnostics) zLogf("Profile Sort: Reset to prepare for the next part at %.2fmm", currentRow * surfaceScale.y);
  if (!validSeen) {
    emptyStart = surfaceGenerationType == 1;
    return false;
  }
  int32_t rows = currentRow - run;
  if (rows <= 0) rows = currentRow;
  if (rows <= 0) return false; // no row to send
  rowCapacity = resultRows = rows;
  FinishSurface(false);
  ForgetRows();
  surfaceFinished = 1;
  validSeen = 0;
  return true;
}

void ProfileSortAlgo::ReportAbandonedPart() {
  const zStatus status = Tl::Logging::Tl_Log(
      __LINE__, __FILE__, Tl::Logging::LevelUserError, "Profile Sort",
      "A part was dropped after %d rows: it is longer than the Max Profile Count of %d. Its remaining profiles "
      "are ignored until the part ends.",
      currentRow, maxProfiles);
  if (status != zOK) TL_THROW(status, kAppendOrigin);
}

void ProfileSortAlgo::GrowRows() {
  const int32_t before = rowCapacity;
  const int32_t resultBefore = resultRows;
  const double grown = std::trunc(static_cast<double>(rowCapacity) * 1.5);
  // At least one more row: a capacity of 1 times 1.5 is still 1.
  rowCapacity = static_cast<int32_t>(
      std::clamp(std::max(grown, static_cast<double>(rowCapacity) + 1.0), 1.0, static_cast<double>(INT32_MAX)));
  resultRows = rowCapacity;
  try {
    SizeBuffers();
  } catch (...) {
    // A refused size leaves the buffers as they were; the row counts must keep describing them.
    rowCapacity = before;
    resultRows = resultBefore;
    throw;
  }
}

} // namespace Nd::Tools
