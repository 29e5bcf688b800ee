#include "CellStore.h"

#include <algorithm>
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
  cursor_.resize(bins);
  rows_ = rows;
  bins_ = bins;
}

void CellStore::ClearRow(size_t row) noexcept {
  uint32_t* offsets = offsets_.data() + row * (bins_ + 1);
  std::fill(offsets, offsets + bins_ + 1, 0u);
  counts_[row] = 0;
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
  std::copy_n(sorted_.data(), points.size(), block_.get() + row * stride_);
  counts_[row] = static_cast<uint32_t>(points.size());
}

void CellStore::AssignMergedRow(size_t row, std::span<const PointRecord> first, std::span<const uint32_t> firstBins,
                                std::span<const PointRecord> second, std::span<const uint32_t> secondBins) {
  constexpr const char* kOrigin = "Nd::Tools::CellStore::AssignMergedRow";
  const size_t na = first.size(), nb = second.size(), total = na + nb;
  if (firstBins.size() != na || secondBins.size() != nb) {
    ClearRow(row);
    TL_THROW(zERROR_PARAMETER, kOrigin);
  }
  if (total > stride_) Reshape(blockRows_, total + total / 4);
  PointRecord* out = block_.get() + row * stride_;
  uint32_t* offsets = offsets_.data() + row * (bins_ + 1);
  // Points leave in bin order, so each bin's start is where the first point of a later bin goes.
  size_t n = 0, nextBin = 0, i = 0, j = 0;
  uint32_t last = 0;
  const auto emit = [&](const PointRecord& p, uint32_t bin) {
    if (bin < last || bin >= bins_) return false;
    for (; nextBin <= bin; ++nextBin) offsets[nextBin] = static_cast<uint32_t>(n);
    out[n++] = p;
    last = bin;
    return true;
  };
  bool ordered = true;
  while (ordered && i < na && j < nb) {
    if (secondBins[j] < firstBins[i]) {
      ordered = emit(second[j], secondBins[j]);
      ++j;
    } else {
      ordered = emit(first[i], firstBins[i]);
      ++i;
    }
  }
  for (; ordered && i < na; ++i) ordered = emit(first[i], firstBins[i]);
  for (; ordered && j < nb; ++j) ordered = emit(second[j], secondBins[j]);
  if (!ordered) {
    ClearRow(row);
    TL_THROW(zERROR_PARAMETER, kOrigin);
  }
  for (; nextBin <= bins_; ++nextBin) offsets[nextBin] = static_cast<uint32_t>(n);
  counts_[row] = static_cast<uint32_t>(n);
}

std::span<const PointRecord> CellStore::Cell(size_t row, size_t bin) const noexcept {
  const uint32_t* offsets = offsets_.data() + row * (bins_ + 1);
  return {block_.get() + row * stride_ + offsets[bin], offsets[bin + 1] - offsets[bin]};
}

} // namespace Nd::Tools
