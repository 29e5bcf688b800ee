// Whole-row tests on the number of non-null heights.
#include <algorithm>

#include "ProfileSortAlgoUtils.h"

namespace Nd::Tools {

namespace {

// Blocks short enough for 16-bit counts, which fill twice the vector lanes of 32-bit ones.
constexpr size_t kRowBlock = size_t{1} << 15;

} // namespace

bool IsRowEmpty(std::span<const int16_t> row) noexcept {
  return std::all_of(row.begin(), row.end(), [](int16_t z) { return z == kHeightNull; });
}

bool HasEnoughValid(std::span<const int16_t> row, int64_t threshold) noexcept {
  if (row.empty()) return false;
  // Counted in blocks of 16-bit counts, which the compiler vectorises.
  int64_t count = 0;
  for (size_t start = 0; start < row.size(); start += kRowBlock) {
    const size_t end = std::min(row.size(), start + kRowBlock);
    uint16_t block = 0;
    for (size_t b = start; b < end; ++b) block = static_cast<uint16_t>(block + (row[b] != kHeightNull));
    count += block;
  }
  return count > threshold;
}

} // namespace Nd::Tools
