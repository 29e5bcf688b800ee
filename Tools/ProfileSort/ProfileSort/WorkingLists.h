// The per-bin working lists of the row being processed: copies of the row's points, so that a pass
// can drop points without touching the stored row, and a later pass starts again from all of them.
// One flat array for all bins; each bin owns its own stretch of it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "CellStore.h"
#include "PointRecord.h"

namespace Nd::Tools {

class WorkingLists {
public:
  // Records readable from the start of any bin's list (past its end they hold nothing meaningful), so
  // that a short list can be summed in a loop of fixed length.
  static constexpr size_t kReadable = 8;

  void Resize(size_t bins);
  size_t Bins() const noexcept { return begin_.size(); }

  // The lists as plain arrays, for the per-bin loops: pointers held in locals stay in registers, where
  // the vectors' own would be reloaded after every byte store (a byte may alias anything). Valid until
  // the next Resize or Load.
  struct Raw {
    PointRecord* items; // bin b's list: items[begin[b]] .. items[begin[b] + count[b] - 1]
    uint32_t* begin;
    uint32_t* count;
  };
  Raw Arrays() noexcept { return {items_.data(), begin_.data(), count_.data()}; }

  // Every bin's list := the points of cell (row, bin), in cell order.
  void Load(const CellStore& cells, size_t row);

  std::span<PointRecord> Items(size_t bin) noexcept { return {items_.data() + begin_[bin], count_[bin]}; }
  std::span<const PointRecord> Items(size_t bin) const noexcept {
    return {items_.data() + begin_[bin], count_[bin]};
  }
  size_t Count(size_t bin) const noexcept { return count_[bin]; }

  // Removes item `index`; the others keep their order.
  void Remove(size_t bin, size_t index) noexcept;
  // Removes every item for which `drop` holds; the others keep their order. Answers how many went.
  template <class Pred> size_t RemoveIf(size_t bin, Pred drop) { return RemoveIf(Arrays(), bin, drop); }
  // The same on the plain arrays.
  template <class Pred> static size_t RemoveIf(const Raw& lists, size_t bin, Pred drop) {
    PointRecord* items = lists.items + lists.begin[bin];
    const uint32_t count = lists.count[bin];
    uint32_t i = 0;
    while (i < count && !drop(items[i])) ++i; // mostly every item stays: nothing to move
    if (i == count) return 0;
    uint32_t kept = i;
    for (++i; i < count; ++i)
      if (!drop(items[i])) items[kept++] = items[i];
    lists.count[bin] = kept;
    return count - kept;
  }
  // Keeps the first `count` items.
  void Truncate(size_t bin, size_t count) noexcept;
  // Drops the first `count` items.
  void DropFront(size_t bin, size_t count) noexcept;
  void Clear(size_t bin) noexcept { count_[bin] = 0; }

private:
  std::vector<PointRecord> items_;
  std::vector<uint32_t> begin_;
  std::vector<uint32_t> count_;
};

} // namespace Nd::Tools
