#include "CellStore.h"

#include <algorithm>
#include <Tl/Exception.h>

namespace Nd::Tools {

void CellStore::Resize(size_t rows, size_t bins) {
  if (bins != bins_) {
    offsets_.assign(rows * (bins + 1), 0);
    for (auto& points : rowPoints_) points.clear();
  } else {
    // Rows dropped now come back empty when the store grows again.
    for (size_t r = rows; r < rows_; ++r) rowPoints_[r].clear();
    offsets_.resize(rows * (bins + 1), 0);
  }
  if (rowPoints_.size() < rows) rowPoints_.resize(rows);
  cursor_.resize(bins);
  rows_ = rows;
  bins_ = bins;
}

void CellStore::ClearRow(size_t row) noexcept {
  uint32_t* offsets = offsets_.data() + row * (bins_ + 1);
  std::fill(offsets, offsets + bins_ + 1, 0u);
  rowPoints_[row].clear();
}

void CellStore::AssignRow(size_t row, std::span<const PointRecord> points, std::span<const uint32_t> binOf) {
  ClearRow(row);
  if (binOf.size() != points.size()) TL_THROW(zERROR_PARAMETER, "Nd::Tools::CellStore::AssignRow");
  uint32_t* offsets = offsets_.data() + row * (bins_ + 1);
  // Counting sort: count per bin, turn counts into starts, then place each point at its bin's cursor.
  for (uint32_t bin : binOf) {
    if (bin >= bins_) {
      ClearRow(row);
      TL_THROW(zERROR_PARAMETER, "Nd::Tools::CellStore::AssignRow");
    }
    ++offsets[bin + 1];
  }
  for (size_t b = 1; b <= bins_; ++b) offsets[b] += offsets[b - 1];
  std::vector<PointRecord>& target = rowPoints_[row];
  // Some slack, so that a row that grows by a few points does not allocate again.
  if (target.capacity() < points.size()) target.reserve(points.size() + points.size() / 4);
  target.resize(points.size());
  std::copy(offsets, offsets + bins_, cursor_.begin());
  for (size_t i = 0; i < points.size(); ++i) target[cursor_[binOf[i]]++] = points[i];
}

std::span<const PointRecord> CellStore::Cell(size_t row, size_t bin) const noexcept {
  const uint32_t* offsets = offsets_.data() + row * (bins_ + 1);
  return {rowPoints_[row].data() + offsets[bin], offsets[bin + 1] - offsets[bin]};
}

} // namespace Nd::Tools
