// Reprocessing: rows sorted against a doubtful reference (the start of a part, a sudden change, the
// end of a part) are sorted again in the other direction from the first row smooth enough to trust.
#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <zApi/zLog.h>

#include "Conversions.h"
#include "ProfileSortAlgo.h"

namespace Nd::Tools {

namespace {

// Both constants count bins, not rows. An out-of-threshold bin fewer than kChainGap bins after the
// last one extends the chain.
constexpr int32_t kChainGap = 10;    // jumps closer than this chain
constexpr int32_t kChainLength = 10; // a chain longer than this is a sudden change

bool Valid(int32_t row) noexcept { return row != IndexRange::InvalidIndex; }

// The sum saturates to int32 and never goes below INT32_MIN + 1. Example: INT32_MAX - 5 plus 10
// gives INT32_MAX.
int32_t AddRows(int32_t row, int64_t rows) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(row + rows, INT32_MIN + 1, INT32_MAX));
}

} // namespace

// Only the first sudden change arms a re-run; while armed, later changes are ignored. Clearing
// goodMaskRow lets TrackValidRows set it again from the next valid row. With reprocessing off,
// reprocessArmed stays 0.
void ProfileSortAlgo::CheckReprocessTrigger(int32_t row) {
  if (reprocessArmed || !DetectSuddenChange(row)) return;
  goodMaskRow = IndexRange::InvalidIndex;
  reprocessArmed = enableReprocessing;
  reprocessRange.Invalidate();
}

// Row p is compared with the row diffOffsetY before it, and only before the end corner. Bins null
// in either row are skipped and neither break nor extend a chain. Example: differing bins 3, 8, 12
// and so on, each under 10 apart, extend the chain, and the eleventh returns true. A gap of 10 or
// more restarts the chain at 1.
bool ProfileSortAlgo::DetectSuddenChange(int32_t row) const {
  if (row <= 0 || !enableReprocessing || diffOffsetY < 0) return false;
  const int32_t p = row - 1;
  if (!(diffOffsetY < p && (endCornerRange.IsInvalid() || p < endCornerRange.last))) return false;
  if (static_cast<size_t>(p) >= heights.Rows()) return false;
  const std::span<const int16_t> now = heights.Row(static_cast<size_t>(p));
  const std::span<const int16_t> before = heights.Row(static_cast<size_t>(p - diffOffsetY));
  const int32_t threshold = derived.diffThreshold;
  int32_t chain = 0;
  int64_t lastJump = 0;
  for (size_t b = 0; b < now.size(); ++b) {
    if (now[b] == kNullHeight || before[b] == kNullHeight) continue;
    if (std::abs(static_cast<int32_t>(now[b]) - before[b]) <= threshold) continue;
    const int64_t bin = static_cast<int64_t>(b);
    chain = chain > 0 && bin - lastJump < kChainGap ? chain + 1 : 1;
    lastJump = bin;
    if (chain > kChainLength) return true;
  }
  return false;
}

// Reaching the end corner's last row re-arms and enters the end phase, even for an invalid row.
// While armed, each valid row extends the reprocess range. The first valid row also sets
// goodMaskRow and the start corner, whose last row is never before its first.
void ProfileSortAlgo::TrackValidRows(bool valid) {
  const int32_t r = currentRow;
  if (endCornerRange.IsValid() && endCornerRange.last == r) {
    reprocessRange.Invalidate();
    reprocessArmed = enableReprocessing;
    endPhase = 1;
  }
  if (!valid) return;
  if (reprocessArmed) {
    if (reprocessRange.IsInvalid()) reprocessRange.first = r;
    reprocessRange.last = r;
  }
  if (!Valid(goodMaskRow)) goodMaskRow = AddRows(r, derived.goodMaskRows);
  if (startCornerRange.IsInvalid()) {
    startCornerRange.first = AddRows(r, derived.goodMaskRows);
    startCornerRange.last = std::max(AddRows(r, derived.cornerStartRows), startCornerRange.first);
  }
}

// In the start phase, this waits for a valid row at or past goodMaskRow and hands over to
// ReprocessBegin. A middle re-run waits for a row that is smooth within the mask step, converted
// from mm to height units. Example: 0.5 mm at a z scale of 0.05 gives 10. The rows before that row
// are then sorted backward from it.
void ProfileSortAlgo::UpdateReprocessing(bool valid) {
  if (!reprocessArmed) return;
  const int32_t r = currentRow;
  if (startPhase) {
    if (valid && r >= goodMaskRow) {
      reprocessRange.last = r;
      ReprocessBegin();
    }
    return;
  }
  if (endPhase) return; // the end re-run waits for the end of the part
  const double step = r > goodMaskRow ? maskStepLoose : maskStepStrict;
  if (!IsSmoothRow(r, RoundSaturate<int32_t>(step / surfaceScale.z))) return;
  reprocessRange.last = r - 1;
  Reprocess(reprocessRange, true);
  reprocessArmed = 0;
  startPhase = 0;
}

// When the range ends exactly at goodMaskRow, the search runs from startJumpRow with a growing
// tolerance. Otherwise only the range's last row is tested, at the loose step. The start phase
// ends here even when no row is found.
void ProfileSortAlgo::ReprocessBegin() {
  if (!startPhase || reprocessRange.IsInvalid()) return;
  const int32_t a = reprocessRange.last;
  int32_t found = IndexRange::InvalidIndex;
  double tolerance = -DBL_MAX;
  if (goodMaskRow == a) FindSmoothRow(startJumpRow, found, tolerance);
  else if (IsSmoothRow(a, derived.looseStep)) found = a;

  if (Valid(found)) {
    const double ys = surfaceScale.y;
    reprocessRange.last = found - 1;
    Reprocess(reprocessRange, true);
    if (diagnostics) zLogf("High reflection should be removed before Y = %.2fmm", startJumpRow * ys);
    if (endCornerRange.IsInvalid()) {
      // The part starts after the last empty row before the trusted one.
      int32_t s = found - 1;
      while (s > 0 && !IsRowEmpty(heights.Row(static_cast<size_t>(s)))) --s;
      s = std::max(s, 0);
      startCornerRange.first = AddRows(s, derived.goodMaskRows);
      startCornerRange.last = std::max(AddRows(s, derived.cornerStartRows), startCornerRange.first);
      // Example: objectLength 200 mm, rCornerEndLength 20 mm, goodMaskLength 10 mm and a y scale
      // of 0.5 give an end corner from row s+360 to row s+380.
      if (std::max(rCornerEndLength, goodMaskLength) < objectLength) {
        endCornerRange.first = AddRows(s, RoundSaturate<int32_t>((objectLength - rCornerEndLength) / ys));
        endCornerRange.last = AddRows(s, RoundSaturate<int32_t>((objectLength - goodMaskLength) / ys));
        if (endCornerRange.last < endCornerRange.first) endCornerRange.first = endCornerRange.last;
        if (diagnostics)
          zLogf("R Corner Start Region = [%.2fmm, %.2fmm], End Region = [%.2fmm, %.2fmm]", startCornerRange.first * ys,
                startCornerRange.last * ys, endCornerRange.first * ys, endCornerRange.last * ys);
      }
    }
  }
  reprocessArmed = 0;
  startPhase = 0;
}

void ProfileSortAlgo::ReprocessEnd() {
  if (!endPhase || reprocessRange.IsInvalid()) return;
  int32_t found = IndexRange::InvalidIndex;
  double tolerance = -DBL_MAX;
  FindSmoothRow(endJumpRow, found, tolerance);
  // When the end-jump search finds nothing, the rows before the range are scanned backward for one
  // that is smooth at the loose step.
  if (!Valid(found)) {
    const int64_t from = std::min<int64_t>(reprocessRange.first, static_cast<int64_t>(heights.Rows())) - 1;
    for (int32_t row = static_cast<int32_t>(from); row >= 0; --row) {
      if (IsSmoothRow(row, derived.looseStep)) {
        found = row;
        break;
      }
    }
  }
  if (Valid(found)) {
    reprocessRange.first = found + 1;
    Reprocess(reprocessRange, false);
    if (diagnostics) zLogf("High reflection should be removed after Y = %.2fmm", endJumpRow * surfaceScale.y);
  }
  endPhase = 0;
}

// The seed is the row just outside the range, on the side the pass starts from. lastValid is
// backed up, overwritten by the seed row for the mask estimates, and then restored. The range is
// invalidated whether or not it ran.
void ProfileSortAlgo::Reprocess(IndexRange& range, bool backward) {
  const int64_t rows = std::min<int64_t>(rowCapacity, static_cast<int64_t>(heights.Rows()));
  // Only a range of filled rows with the trusted row next to it is run again.
  const int64_t seed = backward ? static_cast<int64_t>(range.last) + 1 : static_cast<int64_t>(range.first) - 1;
  if (range.IsValid() && range.first >= 0 && range.last >= range.first && seed >= 0 && seed < rows) {
    const std::span<int16_t> last = Bins16(lastValid);
    const std::span<int16_t> backup = Bins16(lastValidBackup);
    std::copy_n(last.begin(), std::min(last.size(), backup.size()), backup.begin());
    const std::span<const int16_t> trusted = heights.Row(static_cast<size_t>(seed));
    std::copy_n(trusted.begin(), std::min(trusted.size(), last.size()), last.begin());
    if (backward) {
      // A backward pass uses direction 1, so Process takes the row after as its reference.
      for (int32_t r = range.last; r >= range.first; --r) Process(r, 1);
    } else {
      for (int32_t r = range.first; r <= range.last; ++r) Process(r, 0);
    }
    std::copy_n(backup.begin(), std::min(last.size(), backup.size()), last.begin());
    if (diagnostics) {
      const double ys = surfaceScale.y;
      zLogf("%s (%s) %d profiles (index [%d, %d]), Y = [%.2f, %.2f]mm", backward ? "Back Scan" : "Forward Scan",
            endPhase ? "Last" : startPhase ? "First" : "Middle", range.last - range.first + 1, range.first, range.last,
            range.first * ys, range.last * ys);
    }
  }
  range.Invalidate();
}

// The tolerance grows by e per row, from strict toward loose. Example: strict 4, loose 14 and 5
// rows give e = 2, so rows are tested at 4, 6, 8 and so on; 20 rows truncate e to 0. A jumpRow
// inside the range starts the search with the tolerance it would have there. The end row itself is
// never tested.
void ProfileSortAlgo::FindSmoothRow(int32_t jumpRow, int32_t& found, double& toleranceMm) const {
  found = IndexRange::InvalidIndex;
  toleranceMm = -DBL_MAX;
  if (reprocessRange.IsInvalid() || (!startPhase && !endPhase)) return;
  const int32_t first = reprocessRange.first, last = reprocessRange.last;
  const int32_t strict = derived.strictStep, loose = derived.looseStep;
  int64_t e = 0;
  const int64_t rangeRows = reprocessRange.Count();
  if (strict < loose && rangeRows > 0) e = (static_cast<int64_t>(loose) - strict) / rangeRows;
  const bool forward = startPhase != 0;
  int64_t row = forward ? first : last;
  const int64_t end = forward ? last : first;
  int64_t t = strict;
  if (Valid(jumpRow) && jumpRow >= first && jumpRow <= last) {
    row = jumpRow;
    t = strict + e * (forward ? static_cast<int64_t>(jumpRow) - first : static_cast<int64_t>(last) - jumpRow);
  }
  const int64_t step = forward ? 1 : -1;
  for (; forward ? row < end : row > end; row += step, t += e) {
    const int32_t tolerance = static_cast<int32_t>(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX));
    if (IsSmoothRow(static_cast<int32_t>(row), tolerance)) {
      found = static_cast<int32_t>(row);
      toleranceMm = static_cast<double>(t) * surfaceScale.z;
      return;
    }
  }
}

// A row is smooth only when all of these hold: it has more than minValidBins valid bins, no two
// neighbouring valid bins are more than largestSmoothGap apart, and each step changes height by at
// most tolerance per bin of gap. Example: bins 10 and 13 with a tolerance of 4 may differ by 12.
bool ProfileSortAlgo::IsSmoothRow(int32_t row, int32_t tolerance) const {
  if (row < 0 || static_cast<size_t>(row) >= heights.Rows()) return false;
  const std::span<const int16_t> h = heights.Row(static_cast<size_t>(row));
  if (!HasEnoughValid(h, derived.minValidBins)) return false;
  int64_t previous = -1;
  for (size_t j = 0; j < h.size(); ++j) {
    if (h[j] == kNullHeight) continue;
    if (previous >= 0) {
      const int64_t gap = static_cast<int64_t>(j) - previous;
      if (gap > derived.largestSmoothGap) return false;
      if (std::abs(static_cast<int64_t>(h[static_cast<size_t>(previous)]) - h[j]) > gap * tolerance) return false;
    }
    previous = static_cast<int64_t>(j);
  }
  return true;
}

} // namespace Nd::Tools
