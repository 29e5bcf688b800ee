// The points of every row of the surface being built, grouped by bin: per row one point array in bin
// order and the offsets of its bins. Rows are refilled in place, so once each row has held its
// largest frame, appending a frame allocates nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "PointRecord.h"

namespace Nd::Tools {

class CellStore {
public:
  // Makes the store rows x bins. With an unchanged bin count the rows already there keep their
  // points; otherwise every cell is emptied. Row storage is kept when the row count shrinks, so that
  // surfaces that grow again (variable lengths) reuse it.
  void Resize(size_t rows, size_t bins);
  size_t Rows() const noexcept { return rows_; }
  size_t Bins() const noexcept { return bins_; }

  void ClearRow(size_t row) noexcept;
  // Replaces the points of `row`: point i goes to bin `binOf[i]` (each below Bins()); points keep
  // their order inside a bin. Throws Tl::Exception(-997) for a bin outside the row, leaving the row
  // empty.
  void AssignRow(size_t row, std::span<const PointRecord> points, std::span<const uint32_t> binOf);

  std::span<const PointRecord> Cell(size_t row, size_t bin) const noexcept;
  // All points of the row, bin by bin, and where each bin starts (Bins() + 1 offsets).
  std::span<const PointRecord> RowPoints(size_t row) const noexcept { return rowPoints_[row]; }
  std::span<const uint32_t> RowOffsets(size_t row) const noexcept {
    return {offsets_.data() + row * (bins_ + 1), bins_ + 1};
  }

private:
  size_t rows_ = 0;
  size_t bins_ = 0;
  std::vector<uint32_t> offsets_; // rows x (bins + 1)
  std::vector<std::vector<PointRecord>> rowPoints_; // at least rows_; never shrinks
  std::vector<uint32_t> cursor_; // bins, reused by AssignRow
};

} // namespace Nd::Tools
