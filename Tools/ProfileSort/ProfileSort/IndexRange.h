// A range of surface rows, both ends included, with an invalid marker.
#pragma once
#include <cstdint>
#include <limits>

namespace Nd::Tools {

struct IndexRange {
  static constexpr int32_t InvalidIndex = std::numeric_limits<int32_t>::min();

  int32_t first = 0;
  int32_t last = 0;

  constexpr void Invalidate() noexcept { first = last = InvalidIndex; }
  constexpr bool IsInvalid() const noexcept { return first == InvalidIndex; }
  constexpr bool IsValid() const noexcept { return !IsInvalid(); }
  // Rows from first to last, both counted; 0 when invalid.
  constexpr int64_t Count() const noexcept {
    return IsInvalid() ? 0 : static_cast<int64_t>(last) - static_cast<int64_t>(first) + 1;
  }
  // Strictly inside: both ends excluded, unlike Count.
  constexpr bool Contains(int32_t row) const noexcept { return IsValid() && first < row && row < last; }
};

} // namespace Nd::Tools
