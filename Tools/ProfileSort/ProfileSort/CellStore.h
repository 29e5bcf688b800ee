// The points of every row of the surface being built, grouped by bin: per row one stretch of points in
// bin order and the offsets of its bins. All rows live in one block with room for the largest frame
// seen (and some slack), so once a frame of that size has been stored, appending a frame to any row
// allocates nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "PointRecord.h"

namespace Nd::Tools {

class CellStore {
public:
  // Makes the store rows x bins. With an unchanged bin count the rows already there keep their
  // points; otherwise every cell is emptied. The block is kept when the row count shrinks, so that
  // surfaces that grow again (variable lengths) reuse it.
  void Resize(size_t rows, size_t bins);
  size_t Rows() const noexcept { return rows_; }
  size_t Bins() const noexcept { return bins_; }

  void ClearRow(size_t row) noexcept;
  // Replaces the points of `row`: point i goes to bin `binOf[i]` (each below Bins()); points keep
  // their order inside a bin. Throws Tl::Exception(-997) for a bin outside the row, leaving the row
  // empty.
  void AssignRow(size_t row, std::span<const PointRecord> points, std::span<const uint32_t> binOf);
  // The same for points that come as two runs, each already in bin order (`binOf` ascending within
  // each run): merged into the row, the first run's points first inside a bin (the same row as
  // AssignRow of the two runs one after the other). Throws Tl::Exception(-997), leaving the row empty,
  // for a bin outside the row or out of order.
  void AssignMergedRow(size_t row, std::span<const PointRecord> first, std::span<const uint32_t> firstBins,
                       std::span<const PointRecord> second, std::span<const uint32_t> secondBins);

  // The same for points already grouped by bin: bin b's points are points[starts[b]] up to
  // points[starts[b + 1]] (Bins() + 1 starts, from 0 up to points.size()). Throws Tl::Exception(-997),
  // leaving the row empty, for starts that do not climb so.
  void AssignBinnedRow(size_t row, std::span<const PointRecord> points, std::span<const uint32_t> starts);

  // A row written in place: PrepareRow gives room for `points` records and the row's Bins() + 1
  // offsets (what the row held is gone); CommitRow then makes the first `count` records its points,
  // bin b's from offsets[b] up to offsets[b + 1]. CommitRow throws Tl::Exception(-997), leaving the row
  // empty, for offsets that do not climb from 0 to `count` or a count beyond the room.
  struct RowSpace {
    PointRecord* points;
    uint32_t* offsets;
  };
  RowSpace PrepareRow(size_t row, size_t points);
  void CommitRow(size_t row, size_t count);

  std::span<const PointRecord> Cell(size_t row, size_t bin) const noexcept;
  // All points of the row, bin by bin, and where each bin starts (Bins() + 1 offsets).
  std::span<const PointRecord> RowPoints(size_t row) const noexcept {
    return {block_.get() + row * stride_, counts_[row]};
  }
  std::span<const uint32_t> RowOffsets(size_t row) const noexcept {
    return {offsets_.data() + row * (bins_ + 1), bins_ + 1};
  }

private:
  // Makes the block hold `rows` rows of `stride` points, moving the points already stored.
  void Reshape(size_t rows, size_t stride);
  // Where `row`'s points go. The first time a row of the block is written or cleared, its whole
  // stretch is written: points per frame vary, and a page left untouched would fault in during some
  // later frame.
  PointRecord* RowSlot(size_t row) noexcept;

  size_t rows_ = 0;
  size_t bins_ = 0;
  size_t stride_ = 0;   // points each row has room for
  size_t blockRows_ = 0; // rows the block has room for; never fewer than rows_
  std::unique_ptr<PointRecord[]> block_;
  std::vector<uint32_t> counts_;  // points of each row, blockRows_ entries
  std::vector<uint8_t> written_;  // per block row: its whole stretch has been written once
  std::vector<uint32_t> offsets_; // rows x (bins + 1)
  std::vector<uint32_t> cursor_;  // bins + 1: AssignRow's cursors, AssignMergedRow's bin ends
  std::vector<PointRecord> sorted_; // one row being sorted, reused by AssignRow
};

} // namespace Nd::Tools
