#include "Reciprocals.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace Nd::Tools {
namespace {

TEST(ProfileSort_Reciprocals, QuotientsEqualIntegerDivision) {
  const Reciprocals reciprocals(Reciprocals::kMaxCount);
  ASSERT_EQ(reciprocals.Count(), Reciprocals::kMaxCount);
  for (size_t n = 1; n <= reciprocals.Count(); ++n) {
    const int64_t divisor = static_cast<int64_t>(n);
    // Every sum of n intensities, and sums of either sign next to each multiple of n far out.
    for (int64_t s = 0; s <= 255 * divisor; ++s) ASSERT_EQ(reciprocals.Quotient(s, n), s / divisor) << s << " / " << n;
    for (int64_t k = -(int64_t{1} << 40); k <= (int64_t{1} << 40); k += (int64_t{1} << 36) + 1)
      for (int64_t d = -1; d <= 1; ++d) {
        const int64_t s = k * divisor + d;
        ASSERT_EQ(reciprocals.Quotient(s, n), s / divisor) << s << " / " << n;
      }
  }
}

// Every sum below 2^16 by every divisor covered: a multiplier one short (floor(2^32 / n)) already
// fails for some of them.
TEST(ProfileSort_Reciprocals, SmallQuotientsEqualIntegerDivision) {
  const Reciprocals reciprocals(Reciprocals::kMaxCount);
  size_t wrong = 0;
  for (uint32_t n = 1; n <= reciprocals.Count(); ++n)
    for (uint32_t s = 0; s < (1u << 16); ++s) wrong += reciprocals.SmallQuotient(s, n) != s / n;
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(reciprocals.SmallQuotient(65535, 1), 65535u);
  EXPECT_EQ(reciprocals.SmallQuotient(65025, 255), 255u);
  EXPECT_EQ(reciprocals.SmallQuotient(65024, 255), 254u);
}

TEST(ProfileSort_Reciprocals, CoverTheDivisorsAskedUpToTheMost) {
  EXPECT_EQ(Reciprocals(7).Count(), 7u);
  EXPECT_EQ(Reciprocals(100000).Count(), Reciprocals::kMaxCount);
}

} // namespace
} // namespace Nd::Tools
