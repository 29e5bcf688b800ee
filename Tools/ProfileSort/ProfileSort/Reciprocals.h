// Integer quotients without an integer division, for the small divisors of the per-bin means: a
// division costs several times a multiplication.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace Nd::Tools {

// r[n] is the smallest double not below 1 / n, for n in [1, Count()]. For an integer s with
// |s| < 2^51, the truncation of s * r[n] is the integer quotient s / n, bit for bit: s * r[n] lies on
// the far side of s / n from 0, within a relative 2^-51 of it once rounded; that is less than the 1 / n
// between a quotient that is not an integer and the next integer away from 0, and rounding (monotone)
// never takes an integral quotient below itself.
class Reciprocals {
public:
  static constexpr size_t kMaxCount = 255;

  // Covers divisors 1..min(n, kMaxCount); r[0] is 0.
  explicit Reciprocals(size_t n) noexcept : count_(std::min(n, kMaxCount)) {
    r_[0] = 0.0;
    for (size_t k = 1; k <= count_; ++k) {
      const double divisor = static_cast<double>(k);
      double r = 1.0 / divisor;
      if (std::fma(r, divisor, -1.0) < 0.0) r = std::nextafter(r, 1.0); // rounded below 1 / k: one step up
      r_[k] = r;
      small_[k] = ((uint64_t{1} << 32) / k) + 1;
    }
  }

  size_t Count() const noexcept { return count_; }
  // s / n truncated, for 1 <= n <= Count() and |s| < 2^51.
  int64_t Quotient(int64_t s, size_t n) const noexcept {
    return static_cast<int64_t>(static_cast<double>(s) * r_[n]);
  }

  // s / n truncated, for 1 <= n <= Count() and 0 <= s < 2^16 (a sum of up to Count() intensities), by
  // a multiplication and a shift. small[n] = floor(2^32 / n) + 1 exceeds 2^32 / n by less than 1, so
  // s * small[n] / 2^32 exceeds s / n by less than 2^16 / 2^32, under the 1 / n that separates a
  // quotient that is not an integer from the next integer.
  uint32_t SmallQuotient(uint32_t s, size_t n) const noexcept {
    return static_cast<uint32_t>((uint64_t{s} * small_[n]) >> 32);
  }

private:
  size_t count_;
  double r_[kMaxCount + 1];
  uint64_t small_[kMaxCount + 1] = {};
};

} // namespace Nd::Tools
