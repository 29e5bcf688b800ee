/*
 * Fills and trims the per-bin working lists. Load copies one stored row into the flat array and
 * takes each bin's stretch from the row's cell offsets. The removal methods either move items
 * within a bin's own stretch or shrink its begin and count, so no bin's stretch ever overlaps
 * another's.
 */
#include "WorkingLists.h"

#include <algorithm>

namespace Nd::Tools {

void WorkingLists::Resize(size_t bins) {
  begin_.assign(bins, 0);
  count_.assign(bins, 0);
}

void WorkingLists::Load(const CellStore& cells, size_t row) {
  const std::span<const PointRecord> points = cells.RowPoints(row);
  const std::span<const uint32_t> offsets = cells.RowOffsets(row);
  // Grows with a quarter to spare, so rows slightly larger than the last do not reallocate each
  // time.
  if (items_.capacity() < points.size() + kReadable) items_.reserve(points.size() + points.size() / 4 + kReadable);
  items_.assign(points.begin(), points.end());
  // These padding records keep fixed-length reads of kReadable records past any list's end inside
  // the vector.
  items_.resize(points.size() + kReadable); // the records after the last list
  const size_t bins = std::min(Bins(), cells.Bins());
  for (size_t b = 0; b < bins; ++b) {
    begin_[b] = offsets[b];
    // Reads offsets[b + 1], so a row's offsets need one entry past the last bin used.
    count_[b] = offsets[b + 1] - offsets[b];
  }
  // Bins the store does not have are left empty.
  for (size_t b = bins; b < Bins(); ++b) begin_[b] = count_[b] = 0;
}

void WorkingLists::Remove(size_t bin, size_t index) noexcept {
  if (index >= count_[bin]) return;
  PointRecord* items = items_.data() + begin_[bin];
  // Shifts the tail down by one; the record left past the new count stays as it was.
  std::copy(items + index + 1, items + count_[bin], items + index);
  --count_[bin];
}

void WorkingLists::Truncate(size_t bin, size_t count) noexcept {
  if (count < count_[bin]) count_[bin] = static_cast<uint32_t>(count);
}

// Moves the bin's begin forward instead of copying, and clamps to the items it has.
void WorkingLists::DropFront(size_t bin, size_t count) noexcept {
  const uint32_t dropped = static_cast<uint32_t>(std::min<size_t>(count, count_[bin]));
  begin_[bin] += dropped;
  count_[bin] -= dropped;
}

} // namespace Nd::Tools
