// The floor of a profile sort frame: the work no sorting can avoid. Every point of the frame's
// messages is binned with one table look-up and folded into its bin's minimum, sum and count. The
// per-frame benchmark reports its own mean as a multiple of this kernel's, measured in the same run.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>
#include <zApi/zDefs.h>

namespace ProfileSortBench {

class BinningKernel {
public:
  // `binOfX`: the bin of every X count (index x + 32768), -1 outside the bins.
  BinningKernel(std::vector<int32_t> binOfX, size_t bins)
      : binOfX_(std::move(binOfX)), minimum_(bins), sum_(bins), count_(bins) {}

  // One frame: the bins cleared, then every measured point folded in.
  void Run(std::span<const std::span<const zPoint16s>> messages) noexcept {
    std::fill(minimum_.begin(), minimum_.end(), INT16_MAX);
    std::fill(sum_.begin(), sum_.end(), 0);
    std::fill(count_.begin(), count_.end(), 0);
    const int32_t* binOf = binOfX_.data() + 32768;
    for (const auto& points : messages) {
      for (const zPoint16s p : points) {
        const int32_t bin = binOf[p.x];
        if (bin < 0 || p.y == INT16_MIN) continue;
        const size_t b = static_cast<size_t>(bin);
        minimum_[b] = std::min<int16_t>(minimum_[b], p.y);
        sum_[b] += p.y;
        ++count_[b];
      }
    }
  }

  std::span<const int16_t> Minimum() const noexcept { return minimum_; }
  std::span<const int32_t> Sum() const noexcept { return sum_; }
  std::span<const int32_t> Count() const noexcept { return count_; }

private:
  std::vector<int32_t> binOfX_;
  std::vector<int16_t> minimum_;
  std::vector<int32_t> sum_;
  std::vector<int32_t> count_;
};

} // namespace ProfileSortBench
