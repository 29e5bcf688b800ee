/*
 * Detects dropped encoder triggers frame by frame and rebuilds a surface with null rows where
 * profiles are missing. DetectDrops compares each encoder step with the nominal interval and
 * records a TriggerDrop for the row that follows the gap. InsertedRows, InsertDrops and
 * ClearInsertedRows read that list for a surface of a given source row count, all using the same
 * rule that drops at or past that count are ignored. SetEnabled and Reset forget the previous
 * encoder, so the next frame only seeds detection.
 */
#include "TriggerDropHandler.h"

#include <algorithm>
#include <Tl/Exception.h>
#include <Tl/Logging.h>

#include "Conversions.h"

namespace Nd::Tools {

namespace {

constexpr size_t kInitialDropCapacity = 1024;
constexpr int16_t kNullHeight = -32768;

// Copies the source rows into `out` with the null (`fill`) rows of the drops before `rows` in between.
template <class T>
void BuildWithGaps(const Grid<T>& source, size_t rows, std::span<const TriggerDrop> drops, size_t totalRows, T fill,
                   Grid<T>& out) {
  const size_t cols = source.Cols();
  // Every target row is written below, so the fill of Resize only matters for the type's sake.
  out.Resize(totalRows, cols, fill);
  const T* from = source.Data();
  T* to = out.Data();
  size_t previous = 0;
  for (const TriggerDrop& drop : drops) {
    // Drops outside the source rows add nothing here, just as InsertedRows leaves them out of the
    // total.
    if (drop.row < 0 || static_cast<size_t>(drop.row) >= rows) continue;
    // Example with rows 4 and one drop {row 1, count 2}: source row 0 is copied, two null rows
    // follow, and then the final copy moves source rows 1 to 3, giving 6 rows. The max keeps
    // `block` from going negative if a row lies below the previous one.
    const size_t at = std::max(previous, static_cast<size_t>(drop.row));
    const size_t block = (at - previous) * cols;
    to = std::copy(from, from + block, to);
    from += block;
    to = std::fill_n(to, static_cast<size_t>(drop.count) * cols, fill);
    previous = at;
  }
  // The source rows from the last drop's row to `rows`.
  std::copy(from, from + (rows - previous) * cols, to);
}

} // namespace

void TriggerDropHandler::SetEnabled(int flag) {
  enabled = flag;
  if (enabled) {
    drops.clear();
    drops.reserve(kInitialDropCapacity);
  } else {
    // Swapping with an empty vector releases the storage, which clear alone would keep.
    std::vector<TriggerDrop>().swap(drops);
  }
  dropCount = 0;
  lastEncoder = kNoPreviousEncoder;
}

void TriggerDropHandler::SetNominalInterval(int64_t ticks) {
  if (ticks != nominalInterval) nominalWarned = false;
  nominalInterval = ticks;
}

void TriggerDropHandler::DetectDrops(int32_t row, int64_t encoder, int64_t rowCapacity) {
  constexpr const char* kOrigin = "Nd::Tools::TriggerDropHandler::DetectDrops";
  if (!enabled) return;
  // The warning is given once for each nominal value, since SetNominalInterval re-arms it only
  // when the value changes. The encoder is not stored meanwhile, so detection restarts at the next
  // valid interval.
  if (nominalInterval <= 0) {
    if (!nominalWarned) {
      nominalWarned = true;
      const zStatus status = Tl::Logging::Tl_Log(
          __LINE__, __FILE__, Tl::Logging::LevelUserWarning, "Profile Sort",
          "Encoder Nominal Interval is %lld; dropped triggers are not detected.", static_cast<long long>(nominalInterval));
      if (status != zOK) TL_THROW(status, kOrigin);
    }
    return;
  }
  // The first frame after enabling or Reset only seeds lastEncoder.
  if (lastEncoder != kNoPreviousEncoder) {
    // Unsigned distance: encoder values may lie anywhere in the 64-bit range.
    const uint64_t step = encoder >= lastEncoder ? static_cast<uint64_t>(encoder) - static_cast<uint64_t>(lastEncoder)
                                                 : static_cast<uint64_t>(lastEncoder) - static_cast<uint64_t>(encoder);
    const uint64_t nominal = static_cast<uint64_t>(nominalInterval);
    const uint64_t deviation = step >= nominal ? step - nominal : nominal - step;
    // A negative tolerance sends every step to the ratio test. Example with nominal 100, tolerance
    // 20 and step 310: the deviation of 210 exceeds the tolerance, the ratio 3.1 rounds to 3, and
    // 2 profiles are missing.
    if (intervalTolerance < 0 || deviation > static_cast<uint64_t>(intervalTolerance)) {
      const double ratio = static_cast<double>(step) / static_cast<double>(nominalInterval);
      const int64_t missing = RoundSaturate<int64_t>(ratio) - 1;
      // A step outside the tolerance whose ratio still rounds to 1 (for example 140 over 100)
      // records nothing.
      if (missing > 0) {
        // Counts already recorded plus this one must fit in rowCapacity. A larger jump is logged
        // and otherwise ignored.
        if (missing > rowCapacity - dropCount) {
          const zStatus status = Tl::Logging::Tl_Log(
              __LINE__, __FILE__, Tl::Logging::LevelUserWarning, "Profile Sort",
              "Encoder step of %llu ticks before row %d would insert %lld rows into a surface of %lld rows; "
              "taken as a discontinuity, no rows inserted.",
              static_cast<unsigned long long>(step), row, static_cast<long long>(missing),
              static_cast<long long>(rowCapacity));
          if (status != zOK) TL_THROW(status, kOrigin);
        } else {
          drops.push_back({row, static_cast<int32_t>(missing)});
          dropCount += missing;
        }
      }
    }
  }
  // Updated even when the step was refused, so the next step is measured from this frame.
  lastEncoder = encoder;
}

int64_t TriggerDropHandler::InsertedRows(size_t rows) const noexcept {
  int64_t inserted = 0;
  for (const TriggerDrop& drop : drops)
    if (drop.row >= 0 && static_cast<size_t>(drop.row) < rows) inserted += drop.count;
  return inserted;
}

bool TriggerDropHandler::InsertDrops(const Grid<int16_t>& heights, size_t rows, const Grid<uint8_t>* intensities,
                                     Grid<int16_t>& outHeights, Grid<uint8_t>* outIntensities) const {
  if (!enabled || dropCount == 0) return false;
  // Clamped so that neither the count of inserted rows nor the copies read past the source grid.
  rows = std::min(rows, heights.Rows());
  const int64_t inserted = InsertedRows(rows);
  if (inserted == 0) return false;
  const size_t total = rows + static_cast<size_t>(inserted);
  BuildWithGaps<int16_t>(heights, rows, drops, total, kNullHeight, outHeights);
  // Intensities are rebuilt only when they cover the same columns and at least the rows used.
  // Otherwise `outIntensities` is left as it was.
  if (intensities && outIntensities && !intensities->Empty() && intensities->Rows() >= rows &&
      intensities->Cols() == heights.Cols())
    BuildWithGaps<uint8_t>(*intensities, rows, drops, total, 0, *outIntensities);
  return true;
}

void TriggerDropHandler::ClearInsertedRows(Grid<int16_t>& heights, size_t rows) const noexcept {
  if (!enabled) return;
  // Each earlier drop shifts later source rows down by its count. With drops {1, 2} and {3, 1},
  // the nulls land at rows 1 and 2, then at 3 + 2 = 5.
  size_t offset = 0;
  for (const TriggerDrop& drop : drops) {
    if (drop.row < 0 || static_cast<size_t>(drop.row) >= rows) continue;
    const size_t first = offset + static_cast<size_t>(drop.row);
    // Clamped to the grid's rows, so a shorter grid is cleared only as far as it goes.
    const size_t end = std::min(first + static_cast<size_t>(drop.count), heights.Rows());
    for (size_t r = first; r < end; ++r) std::fill(heights.Row(r).begin(), heights.Row(r).end(), kNullHeight);
    offset += static_cast<size_t>(drop.count);
  }
}

// Keeps the enabled flag, interval, tolerance and warning state, and keeps the list's storage.
void TriggerDropHandler::Reset() noexcept {
  dropCount = 0;
  lastEncoder = kNoPreviousEncoder;
  drops.clear();
}

} // namespace Nd::Tools
