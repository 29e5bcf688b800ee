#include "CellStore.h"

#include <algorithm>
#include <cstring>
#include <Tl/Exception.h>

namespace Nd::Tools {

void CellStore::Reshape(size_t rows, size_t stride) {
  // Left uninitialised: only the counted points of a row are ever read.
  std::unique_ptr<PointRecord[]> block(new PointRecord[rows * stride]);
  const size_t kept = std::min(rows, blockRows_);
  for (size_t r = 0; r < kept; ++r) std::copy_n(block_.get() + r * stride_, counts_[r], block.get() + r * stride);
  block_ = std::move(block);
  stride_ = stride;
  blockRows_ = rows;
  counts_.resize(rows, 0);
  written_.assign(rows, 0);
}

PointRecord* CellStore::RowSlot(size_t row) noexcept {
  PointRecord* slot = block_.get() + row * stride_;
  if (!written_[row]) {
    std::memset(static_cast<void*>(slot), 0, stride_ * sizeof(PointRecord));
    written_[row] = 1;
  }
  return slot;
}

void CellStore::Resize(size_t rows, size_t bins) {
  if (bins != bins_) {
    offsets_.assign(rows * (bins + 1), 0);
    std::fill(counts_.begin(), counts_.end(), 0u);
  } else {
    // Rows dropped now come back empty when the store grows again.
    for (size_t r = rows; r < rows_; ++r) counts_[r] = 0;
    offsets_.resize(rows * (bins + 1), 0);
  }
  if (rows > blockRows_) Reshape(rows, stride_);
  cursor_.resize(bins + 1); // AssignRow: one cursor per bin; AssignMergedRow: the bins' ends
  rows_ = rows;
  bins_ = bins;
}

void CellStore::ClearRow(size_t row) noexcept {
  uint32_t* offsets = offsets_.data() + row * (bins_ + 1);
  std::fill(offsets, offsets + bins_ + 1, 0u);
  counts_[row] = 0;
  if (row < blockRows_) RowSlot(row); // (an empty row of this surface may be a full one of the next)
}

void CellStore::AssignRow(size_t row, std::span<const PointRecord> points, std::span<const uint32_t> binOf) {
  if (binOf.size() != points.size()) {
    ClearRow(row);
    TL_THROW(zERROR_PARAMETER, "Nd::Tools::CellStore::AssignRow");
  }
  uint32_t* offsets = offsets_.data() + row * (bins_ + 1);
  std::fill(offsets, offsets + bins_ + 1, 0u);
  // Counting sort: count per bin, turn counts into starts, then place each point at its bin's cursor.
  for (uint32_t bin : binOf) {
    if (bin >= bins_) {
      ClearRow(row);
      TL_THROW(zERROR_PARAMETER, "Nd::Tools::CellStore::AssignRow");
    }
    ++offsets[bin + 1];
  }
  for (size_t b = 1; b <= bins_; ++b) offsets[b] += offsets[b - 1];
  // Some slack, so that a frame a few points larger does not reshape the block again.
  if (points.size() > stride_) Reshape(blockRows_, points.size() + points.size() / 4);
  // Sorted in a small buffer that stays in cache, then copied into the row in one sequential stream:
  // the block is far too large to stay cached, and scattered stores into it stall on every line.
  if (sorted_.size() < points.size()) sorted_.resize(stride_);
  std::copy(offsets, offsets + bins_, cursor_.begin());
  for (size_t i = 0; i < points.size(); ++i) sorted_[cursor_[binOf[i]]++] = points[i];
  std::copy_n(sorted_.data(), points.size(), RowSlot(row));
  counts_[row] = static_cast<uint32_t>(points.size());
}

namespace {

// The bins ascend and stay below `bins`; a loop the compiler vectorises.
bool AscendingBelow(std::span<const uint32_t> binOf, size_t bins) noexcept {
  if (binOf.empty()) return true;
  const uint32_t* b = binOf.data();
  uint32_t descents = 0;
  for (size_t k = 1; k < binOf.size(); ++k) descents |= static_cast<uint32_t>(b[k] < b[k - 1]);
  return descents == 0 && binOf.back() < bins;
}

} // namespace

void CellStore::AssignMergedRow(size_t row, std::span<const PointRecord> first, std::span<const uint32_t> firstBins,
                                std::span<const PointRecord> second, std::span<const uint32_t> secondBins) {
  constexpr const char* kOrigin = "Nd::Tools::CellStore::AssignMergedRow";
  const size_t na = first.size(), nb = second.size(), total = na + nb;
  if (firstBins.size() != na || secondBins.size() != nb || !AscendingBelow(firstBins, bins_) ||
      !AscendingBelow(secondBins, bins_)) {
    ClearRow(row);
    TL_THROW(zERROR_PARAMETER, kOrigin);
  }
  if (total > stride_) Reshape(blockRows_, total + total / 4);
  // Merged in a small buffer that stays in cache, then copied into the row in one stream (see
  // AssignRow). Each point leaves the end of its bin in `ends`; a running maximum then carries the ends
  // over the empty bins, which turns them into the bins' starts.
  if (sorted_.size() < total) sorted_.resize(stride_);
  PointRecord* out = sorted_.data();
  uint32_t* ends = cursor_.data();
  std::fill(ends, ends + bins_ + 1, 0u);
  const PointRecord* a = first.data();
  const PointRecord* b = second.data();
  const uint32_t* binA = firstBins.data();
  const uint32_t* binB = secondBins.data();
  size_t i = 0, j = 0, n = 0;
  while (i < na && j < nb) {
    if (binB[j] < binA[i]) { // inside a bin the first run's points come first
      out[n] = b[j];
      ends[binB[j] + 1] = static_cast<uint32_t>(++n);
      ++j;
    } else {
      out[n] = a[i];
      ends[binA[i] + 1] = static_cast<uint32_t>(++n);
      ++i;
    }
  }
  for (; i < na; ++i) {
    out[n] = a[i];
    ends[binA[i] + 1] = static_cast<uint32_t>(++n);
  }
  for (; j < nb; ++j) {
    out[n] = b[j];
    ends[binB[j] + 1] = static_cast<uint32_t>(++n);
  }
  for (size_t bin = 1; bin <= bins_; ++bin) ends[bin] = std::max(ends[bin], ends[bin - 1]);
  std::copy_n(ends, bins_ + 1, offsets_.data() + row * (bins_ + 1));
  std::copy_n(out, total, RowSlot(row));
  counts_[row] = static_cast<uint32_t>(total);
}

void CellStore::AssignBinnedRow(size_t row, std::span<const PointRecord> points, std::span<const uint32_t> starts) {
  if (starts.size() != bins_ + 1) {
    ClearRow(row);
    TL_THROW(zERROR_PARAMETER, "Nd::Tools::CellStore::AssignBinnedRow");
  }
  const RowSpace space = PrepareRow(row, points.size());
  std::copy(starts.begin(), starts.end(), space.offsets);
  std::copy(points.begin(), points.end(), space.points);
  CommitRow(row, points.size());
}

CellStore::RowSpace CellStore::PrepareRow(size_t row, size_t points) {
  if (points > stride_) Reshape(blockRows_, points + points / 4);
  counts_[row] = 0;
  return {RowSlot(row), offsets_.data() + row * (bins_ + 1)};
}

void CellStore::CommitRow(size_t row, size_t count) {
  const uint32_t* starts = offsets_.data() + row * (bins_ + 1);
  uint32_t descents = 0;
  for (size_t b = 1; b <= bins_; ++b) descents |= static_cast<uint32_t>(starts[b] < starts[b - 1]);
  if (count > stride_ || starts[0] != 0 || descents != 0 || starts[bins_] != count) {
    ClearRow(row);
    TL_THROW(zERROR_PARAMETER, "Nd::Tools::CellStore::CommitRow");
  }
  counts_[row] = static_cast<uint32_t>(count);
}

std::span<const PointRecord> CellStore::Cell(size_t row, size_t bin) const noexcept {
  const uint32_t* offsets = offsets_.data() + row * (bins_ + 1);
  return {block_.get() + row * stride_ + offsets[bin], offsets[bin + 1] - offsets[bin]};
}

} // namespace Nd::Tools
