// The engine's own noise: SplitMix64 and a Box-Muller normal, the same numbers on every platform for
// the same seed (no library distribution, whose sequences differ between implementations).
#pragma once
#include <cmath>
#include <cstdint>
#include <numbers>

namespace ZykTopo::Scan {

class NoiseSource {
public:
  explicit NoiseSource(uint64_t seed) : state_(seed) {}

  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in (0, 1]: 53 random bits.
  double Uniform() { return static_cast<double>((Next() >> 11) + 1) * 0x1.0p-53; }
  // Normal with mean 0 and standard deviation `sigma`.
  double Normal(double sigma) {
    const double u1 = Uniform(), u2 = Uniform();
    return sigma * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
  }

private:
  uint64_t state_;
};

} // namespace ZykTopo::Scan
