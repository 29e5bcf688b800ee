// The row pipeline and its first steps: the reference row, the dynamic mask around it and the base
// profile, which settles every bin whose points agree.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <Tl/Exception.h>
#include <zApi/zArray.h>

#include "Conversions.h"
#include "ProfileSortAlgo.h"

namespace Nd::Tools {

namespace {

// An intensity mixed from two exposures, plus 0.5 and truncated; kept inside 0..255 whatever the
// factor.
uint8_t Blend(double factor, double a, double b) noexcept {
  const double value = factor * a + (1.0 - factor) * b + 0.5;
  if (!(value > 0.0)) return 0;
  return value >= 255.0 ? uint8_t{255} : static_cast<uint8_t>(value);
}

void CopyInto(std::span<const int16_t> from, std::span<int16_t> to) noexcept {
  std::copy_n(from.begin(), std::min(from.size(), to.size()), to.begin());
}

} // namespace

void ProfileSortAlgo::Process(int32_t row, int32_t direction) {
  constexpr const char* kOrigin = "Nd::Tools::ProfileSortAlgo::Process";
  std::span<const int16_t> reference;
  const int32_t lastRow = std::min<int32_t>(surfaceRows, static_cast<int32_t>(heights.Rows())) - 1;
  if (direction == 1 && row < lastRow) reference = heights.Row(static_cast<size_t>(row) + 1);
  else if (direction == 0 && row > 0) reference = heights.Row(static_cast<size_t>(row) - 1);
  else if (diagnostics && row == 0) reference = Bins16(previousRow);

  if (showDynamicMask && maskUpperPoints && maskLowerPoints) {
    TL_CHECK(zArrayList_Clear(maskUpperPoints.Get()), kOrigin);
    TL_CHECK(zArrayList_Clear(maskLowerPoints.Get()), kOrigin);
  }
  ResetForReprocessing(row);
  const bool enough = HasEnoughValid(reference, derived.minValidBins);
  const bool reprocess = (direction == 1 && startPhase) || (direction == 0 && endPhase);
  if (enough || reprocess) ApplyDynamicMask(reference, row, reprocess, direction);
  KeepProfileToCompare(row, direction, 4);
  CreateBaseProfile(row);
  KeepProfileToCompare(row, direction, 0);
  ResolveMultiEntries(enough, reference, row);
  KeepProfileToCompare(row, direction, 1);
  RemoveNoises(enough, reference, row);
  KeepProfileToCompare(row, direction, 2);
  RefineAreas(row, direction);
  FillLostAreas(row);
  KeepProfileToCompare(row, direction, 3);
  UpdateMask(row, direction);
}

void ProfileSortAlgo::ResetForReprocessing(int32_t row) {
  const std::span<int16_t> h = heights.Row(static_cast<size_t>(row));
  std::fill(h.begin(), h.end(), kNullHeight);
  binLists.Load(cells, static_cast<size_t>(row));
}

void ProfileSortAlgo::ApplyDynamicMask(std::span<const int16_t> reference, int32_t row, bool reprocess,
                                       int32_t direction) {
  constexpr const char* kOrigin = "Nd::Tools::ProfileSortAlgo::ApplyDynamicMask";
  if (reference.empty()) return;
  const bool inCorner = startCornerRange.Contains(row) || endCornerRange.Contains(row);
  int32_t up = derived.maskTol, down = derived.maskTol;
  if (direction == 1 && !inCorner) {
    up = derived.maskTolUp;
    down = derived.maskTolDown;
  }
  const std::span<const int16_t> last = Bins16(lastValid);
  const bool drawMask = showDynamicMask && maskUpperPoints && maskLowerPoints;
  const int32_t half = sortBinXSize / 2;
  const bool clearBeforeStartJump = startPhase && startJumpRow != IndexRange::InvalidIndex && row < startJumpRow;
  const bool clearFromEndJump = endPhase && endJumpRow != IndexRange::InvalidIndex && row >= endJumpRow;
  const size_t bins = std::min({static_cast<size_t>(binCount), reference.size(), binLists.Bins()});

  for (size_t b = 0; b < bins; ++b) {
    int32_t ref = reference[b];
    if (ref == kNullHeight && binLists.Count(b) > 0) {
      if (inCorner || (direction == 1 && !startPhase)) {
        ref = b < last.size() ? last[b] : kNullHeight;
      } else {
        const NeighbourCounts counts = CountNeighbours(reference, static_cast<int32_t>(b), 0, sortBinXSize);
        if (counts.left > half && counts.right > half)
          ref = EstimateLinear(reference, {}, static_cast<int32_t>(b), 0, sortBinXSize).height;
      }
    }
    if (ref != kNullHeight) {
      const int32_t high = ref + up, low = ref - down;
      binLists.RemoveIf(b, [high, low](const PointRecord& p) { return p.height > high || p.height < low; });
      if (drawMask) {
        const float x = static_cast<float>(RawToWorld(static_cast<double>(b), surfaceOffset.x, surfaceScale.x));
        const double z = RawToWorld(ref, profileOffset.z, profileScale.z);
        const zPoint3d32f upper{x, 0.0f, static_cast<float>(z + maskZTol)};
        const zPoint3d32f lower{x, 0.0f, static_cast<float>(z - maskZTol)};
        TL_CHECK(zArrayList_Add(maskUpperPoints.Get(), &upper), kOrigin);
        TL_CHECK(zArrayList_Add(maskLowerPoints.Get(), &lower), kOrigin);
      }
    } else if (reprocess && (clearBeforeStartJump || clearFromEndJump)) {
      binLists.Clear(b);
    }
  }
}

void ProfileSortAlgo::KeepProfileToCompare(int32_t row, int32_t direction, int32_t kind) {
  if (!diagnostics || row != segmentStartRow || kind != profileToCompare) return;
  const std::span<const int16_t> source = kind == 4 ? std::span<const int16_t>(Bins16(lastValid))
                                                    : std::span<const int16_t>(heights.Row(static_cast<size_t>(row)));
  CopyInto(source, Bins16(direction == 1 ? compareBackward : compareForward));
}

void ProfileSortAlgo::CreateBaseProfile(int32_t row) {
  constexpr const char* kOrigin = "Nd::Tools::ProfileSortAlgo::CreateBaseProfile";
  const size_t r = static_cast<size_t>(row);
  const std::span<int16_t> h = heights.Row(r);
  const bool withIntensity = hasIntensity && intensities.Rows() > r && intensities.Cols() == h.size();
  const std::span<uint8_t> in = withIntensity ? intensities.Row(r) : std::span<uint8_t>();
  const std::span<const uint8_t> above = withIntensity && r > 0 ? intensities.Row(r - 1) : std::span<uint8_t>();
  const double f = lowIntensityFactor;
  const bool blending = f != -DBL_MAX;
  const int32_t mode = preferExposureMode;
  int8_t* marks = nullptr;
  if (exposureMarks) {
    TL_CHECK(zArray1_Zero(exposureMarks.Get()), kOrigin);
    marks = static_cast<int8_t*>(zArray1_Data(exposureMarks.Get()));
  }
  const size_t markCount = marks ? static_cast<size_t>(zArray1_Count(exposureMarks.Get())) : 0;
  const auto mark = [&](size_t b) {
    if (b < markCount) marks[b] = 1;
  };
  uint8_t lastFirst = 0, lastOther = 0;
  const int32_t tolerance = derived.referenceTol;
  const size_t bins = std::min(h.size(), binLists.Bins());

  for (size_t b = 0; b < bins; ++b) {
    const std::span<const PointRecord> items = binLists.Items(b);
    const size_t n = items.size();
    if (n == 1) {
      const PointRecord& p = items[0];
      h[b] = p.height;
      if (withIntensity) {
        in[b] = p.intensity;
        if (blending) {
          if (p.firstMessage) {
            lastFirst = in[b];
            in[b] = r != 0 ? above[b] : Blend(f, in[b], lastOther);
          } else {
            lastOther = in[b];
            in[b] = Blend(f, lastFirst, in[b]);
          }
        }
      }
      if ((mode == 1 && !p.firstMessage) || (mode == 2 && p.firstMessage)) mark(b);
      continue;
    }
    if (n == 0 || tolerance == 0) continue;

    // The sums of the first message's points and of the others, so that a preference needs no
    // second pass.
    int32_t lowest = INT32_MAX, highest = INT32_MIN;
    int64_t firstSum = 0, otherSum = 0, firstIntensitySum = 0, otherIntensitySum = 0;
    int64_t firstCount = 0;
    for (const PointRecord& p : items) {
      lowest = std::min<int32_t>(lowest, p.height);
      highest = std::max<int32_t>(highest, p.height);
      if (p.firstMessage) {
        ++firstCount;
        firstSum += p.height;
        firstIntensitySum += p.intensity;
      } else {
        otherSum += p.height;
        otherIntensitySum += p.intensity;
      }
    }
    const int64_t count = static_cast<int64_t>(n);
    if (withIntensity && blending) {
      const int64_t avgFirst = firstIntensitySum > 0 ? firstIntensitySum / firstCount : lastFirst;
      const int64_t avgOther = otherIntensitySum > 0 ? otherIntensitySum / (count - firstCount) : lastOther;
      if (firstIntensitySum > 0) lastFirst = static_cast<uint8_t>(avgFirst);
      if (otherIntensitySum > 0) lastOther = static_cast<uint8_t>(avgOther);
      in[b] = r != 0 && firstCount == count ? above[b]
                                            : Blend(f, static_cast<double>(avgFirst), static_cast<double>(avgOther));
    }
    if (static_cast<int64_t>(highest) - lowest > tolerance) continue; // left for the multi-entry step

    // The first message's points come first in the list.
    int64_t kept = count, sum = firstSum + otherSum, intensitySum = firstIntensitySum + otherIntensitySum;
    if (mode == 1) {
      if (firstCount == 0) {
        mark(b);
      } else if (firstCount < count) {
        binLists.Truncate(b, static_cast<size_t>(firstCount));
        kept = firstCount;
        sum = firstSum;
        intensitySum = firstIntensitySum;
      }
    } else if (mode == 2) {
      if (firstCount == count) {
        mark(b);
      } else if (firstCount > 0) {
        binLists.DropFront(b, static_cast<size_t>(firstCount));
        kept = count - firstCount;
        sum = otherSum;
        intensitySum = otherIntensitySum;
      }
    }
    const float mean = static_cast<float>(sum) / static_cast<float>(kept);
    h[b] = static_cast<int16_t>(mean > 0 ? mean + 0.5f : mean - 0.5f);
    if (withIntensity && !blending) {
      const float intensity = static_cast<float>(intensitySum) / static_cast<float>(kept) + 0.5f;
      in[b] = static_cast<uint8_t>(static_cast<int32_t>(intensity));
    }
  }

  if (!singleInput && mode != 0 && marks) {
    // Runs of bins seen only by the other exposure; empty bins continue a run without counting. A
    // lone such bin is dropped: it is more likely a stray return than surface.
    bool open = false;
    int32_t count = 0;
    size_t start = 0;
    for (size_t b = 0; b < bins; ++b) {
      const bool marked = b < markCount && marks[b] != 0;
      if (marked) {
        if (!open) {
          open = true;
          count = 0;
          start = b;
        }
        ++count;
      } else if (binLists.Count(b) != 0 && open) {
        open = false;
        if (count < 2) {
          for (size_t m = start; m < b; ++m) {
            if (marks[m] == 0) continue;
            binLists.Clear(m);
            h[m] = kNullHeight;
          }
        }
      }
    }
  }
  if (diagnostics) CopyInto(h, Bins16(baseRow));
}

} // namespace Nd::Tools
