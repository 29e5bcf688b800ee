// The row pipeline and its first steps: the reference row, the dynamic mask around it and the base
// profile, which settles every bin whose points agree.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>
#include <Tl/Exception.h>
#include <zApi/zArray.h>

#include "Conversions.h"
#include "ProfileSortAlgo.h"
#include "Reciprocals.h"

namespace Nd::Tools {

namespace {

// An intensity mixed from two exposures at levels a and b: factor * a + (1 - factor) * b, plus 0.5 and
// truncated, kept inside 0..255 whatever the factor. The two products come from tables of every level
// (see BlendTables), the very doubles the expression multiplies out.
uint8_t BlendLevels(const double* firstPart, const double* otherPart, uint32_t a, uint32_t b) noexcept {
  const double value = firstPart[a] + otherPart[b] + 0.5;
  if (!(value > 0.0)) return 0;
  return value >= 255.0 ? uint8_t{255} : static_cast<uint8_t>(value);
}

// Intensity sums are below 2^51 for any frame that fits in memory.
const Reciprocals kReciprocals(Reciprocals::kMaxCount);

void CopyInto(std::span<const int16_t> from, std::span<int16_t> to) noexcept {
  std::copy_n(from.begin(), std::min(from.size(), to.size()), to.begin());
}

// The integer mean of `points` > 0 intensities (0..255) summing to `sum`: below 2^16 for as many
// points as the reciprocals cover.
int64_t IntegerMean(int64_t sum, int64_t points) noexcept {
  return static_cast<size_t>(points) <= kReciprocals.Count()
             ? kReciprocals.SmallQuotient(static_cast<uint32_t>(sum), static_cast<size_t>(points))
             : sum / points;
}

// What the base profile of one row works on.
struct BaseRow {
  WorkingLists::Raw lists;
  size_t bins;
  int16_t* h;
  uint8_t* in;          // with intensities
  const uint8_t* above; // the row before's intensities, when there is one
  int8_t* marks;        // bins seen only by the exposure not preferred
  size_t markCount;
  const double* firstPart; // when blending: the low intensity factor times each level 0..255
  const double* otherPart; // and 1 less the factor times each level
  int32_t tolerance;
  const int32_t* bandLow; // the dynamic mask's band of each bin
  const int32_t* bandHigh;
};

bool OutsideBand(int32_t z, int32_t low, int32_t high) noexcept { return z > high || z < low; }

// Heights and estimates are 16-bit: a band wider than this on either side holds every height (or
// none, when negative), so a tolerance saturated at the int32 limits is clamped to it and a band edge
// never overflows.
constexpr int32_t kWidestBand = 1 << 17;
int32_t ClampTolerance(int32_t tolerance) noexcept { return std::clamp(tolerance, -kWidestBand, kWidestBand); }

// The sums of one bin's points, the first message's and the others'; the first message's points come
// first in a list, but the sums do not rely on it.
struct BinSums {
  int32_t lowest = INT32_MAX, highest = INT32_MIN;
  int64_t firstCount = 0;
  int64_t firstSum = 0, otherSum = 0;
  int64_t firstIntensitySum = 0, otherIntensitySum = 0;
};

template <bool kIntensity> [[gnu::always_inline]] inline BinSums SumBin(const PointRecord* list, uint32_t n) noexcept {
  if (n <= WorkingLists::kReadable) {
    // A loop of fixed length, the records past the list masked out: the exit of a loop of a few points
    // whose count changes from bin to bin would be mispredicted nearly every time.
    int32_t lowest = INT32_MAX, highest = INT32_MIN;
    int64_t firstCount = 0, sum = 0, firstSum = 0, intensitySum = 0, firstIntensitySum = 0;
    for (uint32_t k = 0; k < WorkingLists::kReadable; ++k) {
      const PointRecord p = list[k];
      const bool in = k < n;
      const bool first = in && p.firstMessage != 0;
      const int32_t z = p.height;
      lowest = std::min(lowest, in ? z : INT32_MAX);
      highest = std::max(highest, in ? z : INT32_MIN);
      firstCount += first;
      sum += in ? z : 0;
      firstSum += first ? z : 0;
      if constexpr (kIntensity) {
        intensitySum += in ? p.intensity : 0;
        firstIntensitySum += first ? p.intensity : 0;
      }
    }
    BinSums s;
    s.lowest = lowest;
    s.highest = highest;
    s.firstCount = firstCount;
    s.firstSum = firstSum;
    s.otherSum = sum - firstSum;
    s.firstIntensitySum = firstIntensitySum;
    s.otherIntensitySum = intensitySum - firstIntensitySum;
    return s;
  }
  BinSums s;
  for (uint32_t k = 0; k < n; ++k) {
    const PointRecord& p = list[k];
    const int32_t z = p.height;
    s.lowest = std::min(s.lowest, z);
    s.highest = std::max(s.highest, z);
    if (p.firstMessage) {
      ++s.firstCount;
      s.firstSum += z;
      if constexpr (kIntensity) s.firstIntensitySum += p.intensity;
    } else {
      s.otherSum += z;
      if constexpr (kIntensity) s.otherIntensitySum += p.intensity;
    }
  }
  return s;
}

// The base heights (and intensities) of a row, for one combination of the settings that stay fixed
// along it, so that the loop tests none of them. `kMode` is the exposure preference (0, 1 or 2).
// Everything the loop reads is held in locals: a byte store (an intensity, a mark) may alias any
// memory, so values read through a reference would be read again after each one. Answers the first
// and last bin it marked (bins and 0 when none).
template <bool kIntensity, bool kBlending, int kMode> std::pair<size_t, size_t> BaseBins(const BaseRow& row) noexcept {
  const WorkingLists::Raw lists = row.lists;
  const PointRecord* const items = lists.items;
  uint32_t* const begin = lists.begin;
  uint32_t* const counts = lists.count;
  const size_t bins = row.bins;
  int16_t* const h = row.h;
  uint8_t* const in = row.in;
  const uint8_t* const above = row.above;
  int8_t* const marks = row.marks;
  const size_t markCount = row.markCount;
  const double* const firstPart = row.firstPart;
  const double* const otherPart = row.otherPart;
  const int64_t tolerance = row.tolerance;
  const int32_t* const bandLow = row.bandLow;
  const int32_t* const bandHigh = row.bandHigh;
  uint8_t lastFirst = 0, lastOther = 0;
  size_t firstMark = bins, lastMark = 0;
  const auto mark = [&](size_t b) {
    if (b >= markCount) return;
    marks[b] = 1;
    firstMark = std::min(firstMark, b);
    lastMark = b;
  };

  // A bin of one point takes it.
  const auto single = [&](size_t b, const PointRecord p) {
    h[b] = p.height;
    if constexpr (kIntensity) {
      in[b] = p.intensity;
      if constexpr (kBlending) {
        if (p.firstMessage) {
          lastFirst = p.intensity;
          in[b] = above ? above[b] : BlendLevels(firstPart, otherPart, p.intensity, lastOther);
        } else {
          lastOther = p.intensity;
          in[b] = BlendLevels(firstPart, otherPart, lastFirst, p.intensity);
        }
      }
    }
    if ((kMode == 1 && !p.firstMessage) || (kMode == 2 && p.firstMessage)) mark(b);
  };

  for (size_t b = 0; b < bins; ++b) {
    uint32_t n = counts[b];
    if (n == 0) continue;
    const PointRecord* const list = items + begin[b];
    const int32_t low = bandLow[b], high = bandHigh[b];
    const auto outside = [low, high](const PointRecord& p) { return OutsideBand(p.height, low, high); };
    if (n == 1) {
      if (outside(list[0])) counts[b] = 0;
      else single(b, list[0]);
      continue;
    }
    if (tolerance == 0) {
      // Counted after the mask: a bin the mask leaves with one point takes it, as if masked first.
      WorkingLists::RemoveIf(lists, b, outside);
      if (counts[b] == 1) single(b, list[0]);
      continue; // more than one: left for the multi-entry step
    }

    // The sums of the first message's points and of the others, so that a preference needs no
    // second pass. Their extremes show whether any point lies outside the band (rare): those go,
    // and the bin is summed again.
    BinSums s = SumBin<kIntensity>(list, n);
    if (s.lowest < low || s.highest > high) {
      WorkingLists::RemoveIf(lists, b, outside);
      n = counts[b];
      if (n <= 1) {
        if (n == 1) single(b, list[0]);
        continue;
      }
      s = SumBin<kIntensity>(list, n);
    }
    const int64_t count = n;
    if constexpr (kIntensity && kBlending) {
      const int64_t avgFirst = s.firstIntensitySum > 0 ? IntegerMean(s.firstIntensitySum, s.firstCount) : lastFirst;
      const int64_t avgOther =
          s.otherIntensitySum > 0 ? IntegerMean(s.otherIntensitySum, count - s.firstCount) : lastOther;
      if (s.firstIntensitySum > 0) lastFirst = static_cast<uint8_t>(avgFirst);
      if (s.otherIntensitySum > 0) lastOther = static_cast<uint8_t>(avgOther);
      in[b] = above && s.firstCount == count ? above[b]
                                             : BlendLevels(firstPart, otherPart, static_cast<uint32_t>(avgFirst),
                                                           static_cast<uint32_t>(avgOther));
    }
    if (static_cast<int64_t>(s.highest) - s.lowest > tolerance) continue; // left for the multi-entry step

    // The first message's points come first in the list.
    int64_t kept = count, sum = s.firstSum + s.otherSum, intensitySum = s.firstIntensitySum + s.otherIntensitySum;
    if constexpr (kMode == 1) {
      if (s.firstCount == 0) {
        mark(b);
      } else if (s.firstCount < count) {
        counts[b] = static_cast<uint32_t>(s.firstCount); // keeps the first message's points
        kept = s.firstCount;
        sum = s.firstSum;
        intensitySum = s.firstIntensitySum;
      }
    } else if constexpr (kMode == 2) {
      if (s.firstCount == count) {
        mark(b);
      } else if (s.firstCount > 0) {
        begin[b] += static_cast<uint32_t>(s.firstCount); // drops the first message's points
        counts[b] -= static_cast<uint32_t>(s.firstCount);
        kept = count - s.firstCount;
        sum = s.otherSum;
        intensitySum = s.otherIntensitySum;
      }
    }
    const float mean = static_cast<float>(sum) / static_cast<float>(kept);
    h[b] = static_cast<int16_t>(mean > 0 ? mean + 0.5f : mean - 0.5f);
    if constexpr (kIntensity && !kBlending) {
      const float intensity = static_cast<float>(intensitySum) / static_cast<float>(kept) + 0.5f;
      in[b] = static_cast<uint8_t>(static_cast<int32_t>(intensity));
    }
  }
  return {firstMark, lastMark};
}

template <bool kIntensity, bool kBlending>
std::pair<size_t, size_t> BaseBinsOfMode(const BaseRow& row, int32_t mode) noexcept {
  switch (mode) {
  case 1: return BaseBins<kIntensity, kBlending, 1>(row);
  case 2: return BaseBins<kIntensity, kBlending, 2>(row);
  default: return BaseBins<kIntensity, kBlending, 0>(row);
  }
}

} // namespace

void ProfileSortAlgo::Process(int32_t row, int32_t direction) {
  constexpr const char* kOrigin = "Nd::Tools::ProfileSortAlgo::Process";
  std::span<const int16_t> reference;
  const int32_t lastRow = std::min<int32_t>(rowCapacity, static_cast<int32_t>(heights.Rows())) - 1;
  if (direction == 1 && row < lastRow) reference = heights.Row(static_cast<size_t>(row) + 1);
  else if (direction == 0 && row > 0) reference = heights.Row(static_cast<size_t>(row) - 1);
  else if (diagnostics && row == 0) reference = Bins16(previousRow);

  const bool enough = HasEnoughValid(reference, derived.minValidBins);
  const bool reprocess = (direction == 1 && startPhase) || (direction == 0 && endPhase);
  const size_t r = static_cast<size_t>(row);
  const uint8_t inputs = ForwardInputs(row, direction, enough, reprocess, reference);
  if (inputs != 0 && r < rowMemos.size() && rowMemos[r].inputs == inputs &&
      (row == 0 || rowMemos[r].referenceVersion == rowMemos[r - 1].version)) {
    // The row's last pass read the same: its heights and intensities stand, and so do the rows it saved
    // for reprocessing. Only the part's last heights follow it.
    ++reusedRows;
    UpdateMask(row, direction);
    return;
  }
  KeepRowBefore(r);
  const uint64_t jitterBefore = jitter.Uses();
  try {
    if (showDynamicMask && maskUpperPoints && maskLowerPoints) {
      TL_CHECK(zArrayList_Clear(maskUpperPoints.Get()), kOrigin);
      TL_CHECK(zArrayList_Clear(maskLowerPoints.Get()), kOrigin);
    }
    ResetForReprocessing(row);
    // The band of each bin; CreateBaseProfile drops the points outside it while it sums them.
    if (enough || reprocess) SetMaskBands(reference, row, reprocess, direction);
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
  } catch (...) {
    ForgetRows(); // a row left half done must never be taken again, nor the rows after it
    throw;
  }
  RememberRow(r, jitter.Uses() == jitterBefore ? inputs : uint8_t{0});
}

uint8_t ProfileSortAlgo::ForwardInputs(int32_t row, int32_t direction, bool enough, bool reprocess,
                                       std::span<const int16_t> reference) const noexcept {
  // Backward passes read the row after and the part's last heights; corner bands read those too;
  // diagnostics and the drawn mask are output of every pass.
  if (!reuseRows || direction != 0 || diagnostics || showDynamicMask) return 0;
  if (startCornerRange.Contains(row) || endCornerRange.Contains(row)) return 0;
  const bool clearBeforeStartJump = startPhase && startJumpRow != IndexRange::InvalidIndex && row < startJumpRow;
  const bool clearFromEndJump = endPhase && endJumpRow != IndexRange::InvalidIndex && row >= endJumpRow;
  const bool clears = reprocess && (clearBeforeStartJump || clearFromEndJump);
  const bool bands = enough || reprocess;
  const size_t r = static_cast<size_t>(row);
  const bool savesRow = !startPhase && reprocessArmed && savedRows.Rows() > r && savedRows.Cols() == heights.Cols();
  return static_cast<uint8_t>(0x80u | (bands ? 1u : 0u) | (clears ? 2u : 0u) | (startPhase ? 4u : 0u) |
                              (savesRow ? 8u : 0u) | (reference.empty() ? 16u : 0u));
}

void ProfileSortAlgo::KeepRowBefore(size_t row) {
  // A row's first pass since the rows were forgotten always changes its version: nothing to compare.
  if (row >= rowMemos.size() || rowMemos[row].version == 0) return;
  const std::span<const int16_t> h = heights.Row(row);
  heightsBefore.assign(h.begin(), h.end());
  const bool withIntensity = intensities.Rows() > row && intensities.Cols() == h.size();
  if (withIntensity) intensitiesBefore.assign(intensities.Row(row).begin(), intensities.Row(row).end());
  else intensitiesBefore.clear();
}

void ProfileSortAlgo::RememberRow(size_t row, uint8_t inputs) {
  if (row >= rowMemos.size()) return;
  RowMemo& memo = rowMemos[row];
  const std::span<const int16_t> h = heights.Row(row);
  bool same = memo.version != 0 && std::equal(h.begin(), h.end(), heightsBefore.begin(), heightsBefore.end());
  if (same && !intensitiesBefore.empty()) {
    const std::span<const uint8_t> in = intensities.Row(row);
    same = std::equal(in.begin(), in.end(), intensitiesBefore.begin(), intensitiesBefore.end());
  }
  if (!same) memo.version = ++lastRowVersion;
  memo.inputs = inputs;
  memo.referenceVersion = row > 0 ? rowMemos[row - 1].version : 0;
}

void ProfileSortAlgo::ForgetRows() noexcept {
  // Version 0: not passed over since; versions handed out later are all new.
  for (RowMemo& memo : rowMemos) memo = RowMemo{};
}

void ProfileSortAlgo::ResetForReprocessing(int32_t row) {
  maskBands = 0;
  const std::span<int16_t> h = heights.Row(static_cast<size_t>(row));
  std::fill(h.begin(), h.end(), kNullHeight);
  binLists.Load(cells, static_cast<size_t>(row));
}

void ProfileSortAlgo::ApplyDynamicMask(std::span<const int16_t> reference, int32_t row, bool reprocess,
                                       int32_t direction) {
  SetMaskBands(reference, row, reprocess, direction);
  if (!maskBands) return;
  const WorkingLists::Raw lists = binLists.Arrays();
  const size_t bins = std::min(binLists.Bins(), bandLow.size());
  for (size_t b = 0; b < bins; ++b) {
    const int32_t low = bandLow[b], high = bandHigh[b];
    WorkingLists::RemoveIf(lists, b, [low, high](const PointRecord& p) { return OutsideBand(p.height, low, high); });
  }
  maskBands = 0;
}

void ProfileSortAlgo::SetMaskBands(std::span<const int16_t> reference, int32_t row, bool reprocess,
                                   int32_t direction) {
  constexpr const char* kOrigin = "Nd::Tools::ProfileSortAlgo::SetMaskBands";
  maskBands = 0;
  if (reference.empty()) return;
  const bool inCorner = startCornerRange.Contains(row) || endCornerRange.Contains(row);
  int32_t up = ClampTolerance(derived.maskTol), down = up;
  if (direction == 1 && !inCorner) {
    up = ClampTolerance(derived.maskTolUp);
    down = ClampTolerance(derived.maskTolDown);
  }
  const std::span<const int16_t> last = Bins16(lastValid);
  const bool drawMask = showDynamicMask && maskUpperPoints && maskLowerPoints;
  const int32_t half = sortBinXSize / 2;
  const bool clearBeforeStartJump = startPhase && startJumpRow != IndexRange::InvalidIndex && row < startJumpRow;
  const bool clearFromEndJump = endPhase && endJumpRow != IndexRange::InvalidIndex && row >= endJumpRow;
  const bool clears = reprocess && (clearBeforeStartJump || clearFromEndJump);
  const size_t bins = std::min({static_cast<size_t>(binCount), reference.size(), binLists.Bins(), bandLow.size()});
  const WorkingLists::Raw lists = binLists.Arrays();
  int32_t* const lows = bandLow.data();
  int32_t* const highs = bandHigh.data();
  const int16_t* const ref = reference.data();
  // Bins beyond the reference have no band.
  std::fill(bandLow.begin() + static_cast<ptrdiff_t>(bins), bandLow.end(), INT32_MIN);
  std::fill(bandHigh.begin() + static_cast<ptrdiff_t>(bins), bandHigh.end(), INT32_MAX);

  // The band of every bin with a reference height (a loop the compiler vectorises); then the bins
  // without one that hold points, which may get one from an estimate or are cleared by the re-run.
  uint32_t unreferenced = 0;
  for (size_t b = 0; b < bins; ++b) {
    const bool present = ref[b] != kNullHeight;
    const int32_t z = present ? ref[b] : 0;
    lows[b] = present ? z - down : INT32_MIN;
    highs[b] = present ? z + up : INT32_MAX;
    unreferenced |= static_cast<uint32_t>(!present & (lists.count[b] > 0));
  }
  // The height a bin without a reference height but with points is masked around, or null.
  const auto estimateAt = [&](size_t b) -> int32_t {
    if (inCorner || (direction == 1 && !startPhase)) return b < last.size() ? last[b] : kNullHeight;
    const NeighbourCounts counts = CountNeighbours(reference, static_cast<int32_t>(b), 0, sortBinXSize);
    if (counts.left > half && counts.right > half)
      return EstimateLinear(reference, {}, static_cast<int32_t>(b), 0, sortBinXSize).height;
    return kNullHeight;
  };
  if (unreferenced != 0) {
    for (size_t b = 0; b < bins; ++b) {
      if (ref[b] != kNullHeight || lists.count[b] == 0) continue;
      const int32_t estimate = estimateAt(b);
      if (estimate != kNullHeight) {
        lows[b] = estimate - down;
        highs[b] = estimate + up;
      } else if (clears) {
        lists.count[b] = 0; // (a bin without points has nothing to clear)
      }
    }
  }
  if (drawMask) {
    // The band of every bin that has one, in bin order; a cleared bin had no estimate.
    for (size_t b = 0; b < bins; ++b) {
      const int32_t z = ref[b] != kNullHeight ? ref[b] : lists.count[b] > 0 ? estimateAt(b) : kNullHeight;
      if (z == kNullHeight) continue;
      const float x = static_cast<float>(RawToWorld(static_cast<double>(b), surfaceOffset.x, surfaceScale.x));
      const double mm = RawToWorld(z, profileOffset.z, profileScale.z);
      const zPoint3d32f upper{x, 0.0f, static_cast<float>(mm + maskZTol)};
      const zPoint3d32f lower{x, 0.0f, static_cast<float>(mm - maskZTol)};
      TL_CHECK(zArrayList_Add(maskUpperPoints.Get(), &upper), kOrigin);
      TL_CHECK(zArrayList_Add(maskLowerPoints.Get(), &lower), kOrigin);
    }
  }
  maskBands = 1;
}

void ProfileSortAlgo::KeepProfileToCompare(int32_t row, int32_t direction, int32_t kind) {
  if (!diagnostics || row != segmentStartRow || kind != profileToCompare) return;
  const std::span<const int16_t> source = kind == 4 ? std::span<const int16_t>(Bins16(lastValid))
                                                    : std::span<const int16_t>(heights.Row(static_cast<size_t>(row)));
  CopyInto(source, Bins16(direction == 1 ? compareBackward : compareForward));
}

void ProfileSortAlgo::BlendTables(double factor) noexcept {
  // Built again only for another factor (compared bit for bit, so that a NaN factor is no new one).
  if (blendReady && std::memcmp(&blendFactor, &factor, sizeof factor) == 0) return;
  const double other = 1.0 - factor;
  for (size_t level = 0; level < blendFirst.size(); ++level) {
    blendFirst[level] = factor * static_cast<double>(level);
    blendOther[level] = other * static_cast<double>(level);
  }
  blendFactor = factor;
  blendReady = true;
}

void ProfileSortAlgo::CreateBaseProfile(int32_t row) {
  constexpr const char* kOrigin = "Nd::Tools::ProfileSortAlgo::CreateBaseProfile";
  const size_t r = static_cast<size_t>(row);
  const std::span<int16_t> hRow = heights.Row(r);
  const bool withIntensity = hasIntensity && intensities.Rows() > r && intensities.Cols() == hRow.size();
  const bool blending = lowIntensityFactor != -DBL_MAX;
  if (blending) BlendTables(lowIntensityFactor);
  const int32_t mode = preferExposureMode;
  int8_t* marks = nullptr;
  if (exposureMarks) {
    TL_CHECK(zArray1_Zero(exposureMarks.Get()), kOrigin);
    marks = static_cast<int8_t*>(zArray1_Data(exposureMarks.Get()));
  }
  const size_t markCount = marks ? static_cast<size_t>(zArray1_Count(exposureMarks.Get())) : 0;
  const size_t bins = std::min({hRow.size(), binLists.Bins(), bandLow.size()});
  const WorkingLists::Raw lists = binLists.Arrays();
  const BaseRow base{lists,
                     bins,
                     hRow.data(),
                     withIntensity ? intensities.Row(r).data() : nullptr,
                     withIntensity && r > 0 ? intensities.Row(r - 1).data() : nullptr,
                     marks,
                     markCount,
                     blendFirst.data(),
                     blendOther.data(),
                     derived.referenceTol,
                     bandLow.data(),
                     bandHigh.data()};
  if (!maskBands) { // no band: every point stays
    std::fill(bandLow.begin(), bandLow.end(), INT32_MIN);
    std::fill(bandHigh.begin(), bandHigh.end(), INT32_MAX);
  }
  maskBands = 0; // applied below
  const auto [firstMark, lastMark] = withIntensity && blending ? BaseBinsOfMode<true, true>(base, mode)
                                    : withIntensity            ? BaseBinsOfMode<true, false>(base, mode)
                                                               : BaseBinsOfMode<false, false>(base, mode);

  int16_t* const h = hRow.data();
  if (!singleInput && mode != 0 && marks) {
    // Runs of bins seen only by the other exposure; empty bins continue a run without counting. A
    // lone such bin is dropped: it is more likely a stray return than surface. Nothing happens before
    // the first marked bin, nor once the run of the last one has closed.
    bool open = false;
    int32_t count = 0;
    size_t start = 0;
    for (size_t b = firstMark; b < bins && (open || b <= lastMark); ++b) {
      const bool marked = b < markCount && marks[b] != 0;
      if (marked) {
        if (!open) {
          open = true;
          count = 0;
          start = b;
        }
        ++count;
      } else if (open && lists.count[b] != 0) {
        open = false;
        if (count < 2) {
          for (size_t m = start; m < b; ++m) {
            if (marks[m] == 0) continue;
            lists.count[m] = 0;
            h[m] = kNullHeight;
          }
        }
      }
    }
  }
  if (diagnostics) CopyInto(hRow, Bins16(baseRow));
}

} // namespace Nd::Tools
