// An owned row-major surface buffer. Grids are distinct objects: exchanging two of them swaps their
// storage by value, so no two buffers ever share memory.
#pragma once
#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace Nd::Tools {

template <class T> class Grid {
public:
  size_t Rows() const noexcept { return rows_; }
  size_t Cols() const noexcept { return cols_; }
  size_t Size() const noexcept { return rows_ * cols_; }
  bool Empty() const noexcept { return Size() == 0; }
  size_t Capacity() const noexcept { return cells_.capacity(); }

  T* Data() noexcept { return cells_.data(); }
  const T* Data() const noexcept { return cells_.data(); }
  std::span<T> Row(size_t row) noexcept { return {cells_.data() + row * cols_, cols_}; }
  std::span<const T> Row(size_t row) const noexcept { return {cells_.data() + row * cols_, cols_}; }
  T& At(size_t row, size_t col) noexcept { return cells_[row * cols_ + col]; }
  const T& At(size_t row, size_t col) const noexcept { return cells_[row * cols_ + col]; }

  // Makes the grid rows x cols. With an unchanged column count the rows already there keep their
  // values and new rows get `fill`; otherwise every cell gets `fill`. Storage is only allocated when
  // the new size exceeds the capacity.
  void Resize(size_t rows, size_t cols, T fill) {
    if (cols == cols_) cells_.resize(rows * cols, fill);
    else cells_.assign(rows * cols, fill);
    rows_ = rows;
    cols_ = cols;
  }
  void Fill(T value) noexcept { std::fill(cells_.begin(), cells_.end(), value); }
  // Drops the cells and their storage.
  void Release() noexcept {
    std::vector<T>().swap(cells_);
    rows_ = cols_ = 0;
  }

  friend void swap(Grid& a, Grid& b) noexcept {
    a.cells_.swap(b.cells_);
    std::swap(a.rows_, b.rows_);
    std::swap(a.cols_, b.cols_);
  }

private:
  std::vector<T> cells_;
  size_t rows_ = 0;
  size_t cols_ = 0;
};

} // namespace Nd::Tools
