// Whole-row tests on the number of non-null heights.
#include <algorithm>

#include "ProfileSortAlgoUtils.h"

namespace Nd::Tools {

bool IsRowEmpty(std::span<const int16_t> row) noexcept {
  return std::all_of(row.begin(), row.end(), [](int16_t z) { return z == kHeightNull; });
}

bool HasEnoughValid(std::span<const int16_t> row, int64_t threshold) noexcept {
  if (row.empty()) return false;
  int64_t count = 0;
  for (const int16_t z : row) count += z != kHeightNull;
  return count > threshold;
}

} // namespace Nd::Tools
