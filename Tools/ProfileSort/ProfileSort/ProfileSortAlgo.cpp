/*
 * Sizes and resets the profile sort's working state. SetUpRun sizes every buffer to surfaceRows by
 * binCount through the factory, then clears the run's counters; CalculateParamsOnce, on the first
 * frame after that, reads the first message's geometry and turns millimetre parameters into
 * integer counts and an X-to-bin table; ResetPartState clears per-part tracking.
 */
#include "ProfileSortAlgo.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <NdVision/ArrayFill.h>
#include <Tl/Exception.h>
#include <Tl/Logging.h>
#include <zApi/zArray.h>

#include "Conversions.h"
#include "ProfileMessage.h"

namespace Nd::Tools {

namespace {

constexpr size_t kMaxFolderLength = 255;

// Releases before destroying, so the handle is empty even when destruction reports a failure; an
// empty handle is left alone.
void Drop(Tl::Object& handle, const char* origin) {
  if (handle) TL_CHECK(zObject_Destroy(handle.Release()), origin);
}

} // namespace

ProfileSortAlgo::ProfileSortAlgo() = default;

// The writer's CreateFolder runs first; a path over 255 characters then throws zERROR_BUFFER_SIZE
// and recordFolder keeps its old value. Null is kept as an empty string.
void ProfileSortAlgo::SetRecordFolder(const char* folder) {
  writer.CreateFolder(runningMode, folder);
  const std::string kept = folder ? folder : "";
  if (kept.size() > kMaxFolderLength) TL_THROW(zERROR_BUFFER_SIZE, "Nd::Tools::ProfileSortAlgo::SetRecordFolder");
  recordFolder = kept;
}

void ProfileSortAlgo::SetUpRun(const char* folder) {
  CheckRequiredObjects();
  // Sizing comes first, so a surface that cannot be built throws before any counter is reset; a
  // null folder keeps the previous one.
  if (folder != nullptr) SetRecordFolder(folder);
  currentRow = 0;
  surfaceFinished = 0;
  paramsReady = 0;
  lastTime = kNoTime;
  lastSurfaceGenerationType = surfaceGenerationType;
  reinitRequested = 0;
}

void ProfileSortAlgo::CheckRequiredObjects() {
  rowCapacity = surfaceRows;
  resultRows = surfaceRows;
  SizeBuffers();
}

void ProfileSortAlgo::SizeBuffers() {
  constexpr const char* kOrigin = "Nd::Tools::ProfileSortAlgo::CheckRequiredObjects";
  // Multiplied in 64 bits: 100000 rows by 100000 bins give 10^10 cells, which an int32 product
  // would wrap.
  const int64_t cellCount = static_cast<int64_t>(rowCapacity) * static_cast<int64_t>(binCount);
  if (binCount < 0 || rowCapacity < 1 || cellCount > kMaxSurfaceCells) {
    const zStatus status = Tl::Logging::Tl_Log(
        __LINE__, __FILE__, Tl::Logging::LevelUserError, "Profile Sort",
        "A surface of %d rows and %d bins cannot be built; at least 1 row, no negative bin count and at most %lld "
        "cells are possible. Check the X range, X interval and profile count.",
        rowCapacity, binCount, static_cast<long long>(kMaxSurfaceCells));
    // A failing log call throws its own status; otherwise the error is zERROR_PARAMETER.
    if (status != zOK) TL_THROW(status, kOrigin);
    TL_THROW(zERROR_PARAMETER, kOrigin);
  }
  factory.SetDimension(static_cast<uint64_t>(binCount), static_cast<uint64_t>(rowCapacity));
  // A set-up replaces whatever the last surface left: the buffers a surface with dropped-trigger rows
  // set aside come back, and a request for this set-up is answered.
  RestoreSurfaceBuffers(false);
  reinitRequested = 0;
  const size_t rows = static_cast<size_t>(rowCapacity);
  const size_t bins = static_cast<size_t>(binCount);

  heights.Resize(rows, bins, kNullHeight);
  if (hasIntensity) intensities.Resize(rows, bins, 0);
  rowMemos.resize(rows);
  ForgetRows();
  cells.Resize(rows, bins);
  rowValid.resize(rows, 0);
  // Rows are set aside only when diagnostics or reprocessing may use them; smoothing across Y
  // needs its buffer only for a Y size of 1 or more.
  if (diagnostics || enableReprocessing) savedRows.Resize(rows, bins, kNullHeight);
  if (averageBinYSize < 1) smoothBuffer.Release();
  else smoothBuffer.Resize(rows, bins, kNullHeight);

  binLists.Resize(bins);
  bandLow.assign(bins, INT32_MIN);
  bandHigh.assign(bins, INT32_MAX);
  maskBands = 0;
  if (preferExposureMode != 0) factory.Check(exposureMarks, zKIND_ARRAY1, z8s_Type());
  else Drop(exposureMarks, kOrigin);
  factory.Check(lastValid, zKIND_ARRAY1, z16s_Type());
  factory.Check(lastValidBackup, zKIND_ARRAY1, z16s_Type());

  Tl::Object* diagnosticRows[] = {&baseRow, &denoisedRow, &compareForward, &compareBackward};
  if (diagnostics) {
    factory.Check(maskUpperPoints, zKIND_ARRAYLIST, zPoint3d32f_Type());
    factory.Check(maskLowerPoints, zKIND_ARRAYLIST, zPoint3d32f_Type());
    // Check answers true only for a new array, so a kept previous row keeps its heights and only a
    // new one is filled by Array1FillMin.
    if (factory.Check(previousRow, zKIND_ARRAY1, z16s_Type()))
      TL_CHECK(Nd::Vision::Array1FillMin(previousRow.Get()), kOrigin);
    for (Tl::Object* row : diagnosticRows) factory.Check(*row, zKIND_ARRAY1, z16s_Type());
  } else {
    // With diagnostics off these arrays are destroyed, so the next set-up with diagnostics on
    // makes them again.
    Drop(maskUpperPoints, kOrigin);
    Drop(maskLowerPoints, kOrigin);
    Drop(previousRow, kOrigin);
    for (Tl::Object* row : diagnosticRows) Drop(*row, kOrigin);
  }
}

void ProfileSortAlgo::CalculateParamsOnce(Frame frame) {
  constexpr const char* kOrigin = "Nd::Tools::ProfileSortAlgo::CalculateParamsOnce";
  if (paramsReady) return;
  // An empty frame or a message of another kind throws before paramsReady is set, so the next
  // frame tries again.
  if (frame.empty()) TL_THROW(zFAIL, kOrigin);
  const ProfileGeometry first = ReadProfileGeometry(frame[0].Get(), kOrigin);
  paramsReady = 1;

  singleInput = frame.size() == 1;
  if (singleInput) preferExposureMode = 0;
  hasIntensity = first.hasIntensity;
  // SizeBuffers sized intensities only if hasIntensity was already set; the first message decides
  // it here.
  if (hasIntensity) intensities.Resize(static_cast<size_t>(rowCapacity), static_cast<size_t>(binCount), 0);
  // Set to -DBL_MAX unless there are two inputs, intensities and preferExposureMode 1.
  if (singleInput || !hasIntensity || preferExposureMode != 1) lowIntensityFactor = -DBL_MAX;

  profileScale = first.scale;
  profileOffset = first.offset;
  surfaceOffset = {xStart, 0.0, profileOffset.z};
  surfaceScale = {xInterval, yInterval, profileScale.z};
  if (surfaceScale.y == 0.0) surfaceScale.y = xInterval;
  UpdateSurfaceBox();

  const double xs = surfaceScale.x;
  const double ys = surfaceScale.y;
  const double zs = surfaceScale.z;
  // Millimetres become rounded, saturating int32 counts: maskZTol 0.5 mm at a Z scale of 0.01 mm
  // gives 50.
  const auto counts = [](double value) { return RoundSaturate<int32_t>(value); };
  segmentStartRow = counts(segmentStartY / ys);
  derived.maskTol = counts(maskZTol / zs);
  derived.maskTolUp = counts(maskZTolUp / zs);
  derived.maskTolDown = counts(maskZTolDown / zs);
  derived.referenceTol = counts(referenceZTol / zs);
  derived.sortTol = counts(sortZTol / zs);
  // A profile X value x maps to binScale * x + binOrigin: profile scale 0.02, xInterval 0.1,
  // profile offset -10 and xStart -5 give 0.2 and -50, so x = 300 lands at 10, rounded 10.5, bin
  // 10.
  derived.binScale = profileScale.x / xs;
  derived.binOrigin = (profileOffset.x - xStart) / xs;
  derived.diffThreshold = counts(diffThreshold / zs);
  // Smoothing gaps span at least 0.1 mm worth of bins and at least the larger of the two gap
  // sizes.
  derived.largestSmoothGap = std::max({counts(0.1 / xs), gapFillBinXSize, lostBinXSizeMax});
  derived.goodMaskRows = std::max(1, counts(goodMaskLength / ys));
  derived.cornerStartRows = counts(rCornerStartLength / ys);
  derived.strictStep = counts(maskStepStrict / zs);
  derived.looseStep = counts(maskStepLoose / zs);
  derived.minValidBins = counts(0.4 * binCount);
  derived.clusterXDistance = counts(maxPointDistance / xs);
  derived.clusterZDistance = counts(maxPointDistance / zs);
  noiseAmplitudeCounts = maxNoiseAmplitude / zs;

  // Each bin position is rounded half away from zero and tested while still a double: only values
  // that truncate into [0, binCount) are converted (a NaN fails both tests).
  binOfX.resize(size_t{1} << 16);
  const double bins = binCount;
  for (int32_t x = INT16_MIN; x <= INT16_MAX; ++x) {
    const double position = derived.binScale * x + derived.binOrigin;
    const double rounded = position > 0 ? position + 0.5 : position - 0.5;
    // (-1, 0) truncates to bin 0, which exists only when there is at least one bin.
    const bool inside = rounded > -1.0 && rounded < bins && binCount > 0;
    // Indexed by x - INT16_MIN: x = -32768 is slot 0 and x = 32767 slot 65535.
    binOfX[static_cast<size_t>(x - INT16_MIN)] = inside ? static_cast<int32_t>(rounded) : -1;
  }
  binOfX[0] = -1; // the null X is no position: binning then needs no test of its own for it
  binTableBins = binCount;
}

// Y spans resultRows: 1000 bins of 0.1 mm from xStart -5 give an X size of 100 and an X centre of
// 45.
void ProfileSortAlgo::UpdateSurfaceBox() noexcept {
  // The Z extent always spans the whole 16-bit range from the Z offset.
  surfaceSize = {binCount * surfaceScale.x, resultRows * surfaceScale.y, 65535.0 * surfaceScale.z};
  surfaceCentre = {surfaceOffset.x + surfaceSize.x / 2, surfaceOffset.y + surfaceSize.y / 2,
                   surfaceOffset.z + surfaceSize.z / 2};
}

// An empty handle gives an empty span; the items are read as int16, as the z16s_Type arrays made
// by Check hold.
std::span<int16_t> ProfileSortAlgo::Bins16(const Tl::Object& array) const noexcept {
  if (!array) return {};
  return {static_cast<int16_t*>(zArray1_Data(array.Get())), static_cast<size_t>(zArray1_Count(array.Get()))};
}

// Called for each new part; needs lastValid and lastValidBackup, which SizeBuffers creates, and
// arms reprocessing again from enableReprocessing.
void ProfileSortAlgo::ResetPartState() {
  constexpr const char* kOrigin = "Nd::Tools::ProfileSortAlgo::ResetPartState";
  startPhase = 1;
  endPhase = 0;
  goodMaskRow = IndexRange::InvalidIndex;
  startCornerRange.Invalidate();
  endCornerRange.Invalidate();
  TL_CHECK(Nd::Vision::Array1FillMin(lastValid.Get()), kOrigin);
  TL_CHECK(Nd::Vision::Array1FillMin(lastValidBackup.Get()), kOrigin);
  startJumpRow = IndexRange::InvalidIndex;
  endJumpRow = IndexRange::InvalidIndex;
  reprocessArmed = enableReprocessing;
  reprocessRange.Invalidate();
}

} // namespace Nd::Tools
