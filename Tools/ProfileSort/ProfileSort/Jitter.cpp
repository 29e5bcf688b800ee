// The jitter of large-gap fills. The value is built from the engine's raw 32-bit outputs, whose sequence
// the standard fixes, rather than from a standard distribution, so a seeded generator gives the same
// fills with every standard library.
#include <chrono>
#include <cmath>

#include "ProfileSortAlgoUtils.h"

namespace Nd::Tools {

JitterGenerator::JitterGenerator()
    : engine_(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count())) {}

double RandomJitter(JitterGenerator& generator, double amplitude) noexcept {
  if (!(amplitude > 0) || !std::isfinite(amplitude)) return 0.0;
  std::mt19937& engine = generator.Engine();
  // 53 random bits: a uniform value in [0, 1) on the grid of 2^-53.
  const uint64_t high = engine() >> 5, low = engine() >> 6;
  const double unit = static_cast<double>((high << 26) | low) * 0x1p-53;
  const double value = -amplitude + 2.0 * amplitude * unit;
  return value < amplitude ? value : std::nextafter(amplitude, 0.0);
}

} // namespace Nd::Tools
