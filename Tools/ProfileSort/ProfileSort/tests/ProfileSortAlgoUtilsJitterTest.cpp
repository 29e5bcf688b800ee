/*
 * Tests how RandomJitter draws values from a JitterGenerator. Equal seeds repeat a sequence,
 * reseeding restarts it, and one generator's draws leave another's untouched. Values stay in
 * [-amplitude, amplitude) with a mean near zero.
 */
#include <cmath>
#include <limits>
#include <vector>
#include <gtest/gtest.h>

#include "ProfileSortAlgoUtils.h"

namespace Nd::Tools {
namespace {

// Calls RandomJitter count times in order, so each value comes from the generator's state left by
// the previous call.
std::vector<double> Draw(JitterGenerator& generator, double amplitude, int count) {
  std::vector<double> values;
  for (int i = 0; i < count; ++i) values.push_back(RandomJitter(generator, amplitude));
  return values;
}

TEST(ProfileSort_Jitter, SeededGeneratorRepeatsItsJitter) {
  JitterGenerator a(42), b(42), c(43);
  const std::vector<double> first = Draw(a, 5.0, 50);
  EXPECT_EQ(first, Draw(b, 5.0, 50));
  EXPECT_NE(first, Draw(c, 5.0, 50));
  // Successive values differ: no reseeding per call.
  EXPECT_NE(first[0], first[1]);
  // Seed(42) puts a back to its starting state, so the same 50 values come out again.
  a.Seed(42);
  EXPECT_EQ(first, Draw(a, 5.0, 50));
}

TEST(ProfileSort_Jitter, GeneratorsAreIndependent) {
  JitterGenerator a(7), b(7), other(7);
  const std::vector<double> alone = Draw(a, 1.0, 20);
  std::vector<double> interleaved;
  for (int i = 0; i < 20; ++i) {
    (void)RandomJitter(other, 1.0); // another object's draws do not touch this one
    // b's values match a's only if drawing from other leaves b's state unchanged.
    interleaved.push_back(RandomJitter(b, 1.0));
  }
  EXPECT_EQ(alone, interleaved);
}

TEST(ProfileSort_Jitter, ValuesCoverTheHalfOpenRange) {
  JitterGenerator g(1);
  double low = 1e9, high = -1e9, sum = 0;
  constexpr int kCount = 20000;
  for (int i = 0; i < kCount; ++i) {
    const double v = RandomJitter(g, 3.0);
    ASSERT_GE(v, -3.0);
    ASSERT_LT(v, 3.0);
    low = std::min(low, v);
    high = std::max(high, v);
    sum += v;
  }
  // The lowest and highest values must each come within 0.1 of a bound, so the draws reach across
  // the whole range.
  EXPECT_LT(low, -2.9);
  EXPECT_GT(high, 2.9);
  EXPECT_NEAR(sum / kCount, 0.0, 0.1);
}

TEST(ProfileSort_Jitter, NoAmplitudeGivesNoJitter) {
  JitterGenerator g(3);
  // Zero, negative, NaN and infinite amplitudes each give exactly 0.0.
  for (double a : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    EXPECT_EQ(RandomJitter(g, a), 0.0) << a;
}

} // namespace
} // namespace Nd::Tools
