// A small seeded generator whose sequence is fixed by its own code, so a simulated scan is the same
// with every standard library.
#pragma once
#include <cstdint>

namespace ScanSim {

class SplitMix64 {
public:
  explicit SplitMix64(uint64_t seed) noexcept : state_(seed) {}

  uint64_t Next() noexcept {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double Unit() noexcept { return static_cast<double>(Next() >> 11) * 0x1p-53; }
  // Uniform integer in [lo, hi] (lo <= hi).
  int64_t Between(int64_t lo, int64_t hi) noexcept {
    const uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
    return span == 0 ? static_cast<int64_t>(Next()) : lo + static_cast<int64_t>(Next() % span);
  }

private:
  uint64_t state_;
};

// A seed for one part of a scan (a row, say) derived from the scan's seed.
inline uint64_t MixSeed(uint64_t seed, uint64_t part) noexcept {
  SplitMix64 mix(seed ^ (part * 0xd1b54a32d192ed03ull));
  mix.Next();
  return mix.Next();
}

} // namespace ScanSim
