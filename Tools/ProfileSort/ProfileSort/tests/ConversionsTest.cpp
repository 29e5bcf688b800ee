/*
 * Tests the numeric helpers: rounding and saturating conversion from double to integer, scaling of
 * raw values into world units, and IndexRange. IndexRange counts both of its ends but contains
 * only the rows strictly between them.
 */
#include "Conversions.h"
#include "IndexRange.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>
#include <gtest/gtest.h>

namespace {

using Nd::Tools::IndexRange;
using Nd::Tools::RoundSaturate;
using Nd::Tools::SaturateCast;

TEST(ProfileSort_Conversions, RoundsHalfAwayFromZero) {
  struct Case {
    double value;
    int32_t expected;
  };
  // Halves round away from zero, so -2.5 gives -3 and 437.5 gives 438.
  const std::vector<Case> cases = {{437.5, 438}, {-3.5, -4}, {2.4999, 2}, {-2.5, -3}, {0.0, 0}, {-0.49, 0}, {-0.5, -1}};
  for (const Case& c : cases) EXPECT_EQ(RoundSaturate<int32_t>(c.value), c.expected) << c.value;
}

// Values from input or parameters may be anything a double holds; converting must never be undefined.
TEST(ProfileSort_Conversions, DoubleToIntegerConversionsSaturate) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const double nan = std::nan("");
  // NaN has no sensible integer and maps to 0.
  EXPECT_EQ(RoundSaturate<int32_t>(nan), 0);
  EXPECT_EQ(RoundSaturate<int32_t>(inf), INT32_MAX);
  EXPECT_EQ(RoundSaturate<int32_t>(-inf), INT32_MIN);
  EXPECT_EQ(RoundSaturate<int32_t>(3e9), INT32_MAX);
  EXPECT_EQ(RoundSaturate<int32_t>(-3e9), INT32_MIN);
  // The value rounds to exactly the largest int32, which checks the upper edge.
  EXPECT_EQ(RoundSaturate<int32_t>(2147483646.6), INT32_MAX);
  EXPECT_EQ(RoundSaturate<int64_t>(1e19), INT64_MAX);
  EXPECT_EQ(RoundSaturate<int64_t>(-1e19), INT64_MIN);
  EXPECT_EQ(SaturateCast<int16_t>(40000.0), INT16_MAX);
  EXPECT_EQ(SaturateCast<int16_t>(-40000.0), INT16_MIN);
  // SaturateCast truncates toward zero rather than rounding (-7.9 gives -7) and clamps to the
  // target type's range.
  EXPECT_EQ(SaturateCast<uint8_t>(-1.0), 0);
  EXPECT_EQ(SaturateCast<uint8_t>(255.9), 255);
  EXPECT_EQ(SaturateCast<int32_t>(-7.9), -7);
}

// The raw value is multiplied by the scale and then the offset is added: 100 * 0.01 + 2.5 = 3.5.
TEST(ProfileSort_Conversions, RawToWorldScalesThenOffsets) { EXPECT_DOUBLE_EQ(Nd::Tools::RawToWorld(100, 2.5, 0.01), 3.5); }

TEST(ProfileSort_IndexRange, CountsBothEndsButContainsOnlyTheInside) {
  const IndexRange range{10, 20};
  EXPECT_TRUE(range.IsValid());
  // From 10 to 20 inclusive there are 11 rows.
  EXPECT_EQ(range.Count(), 11);
  for (int32_t row : {11, 15, 19}) EXPECT_TRUE(range.Contains(row)) << row;
  // Both ends are excluded from Contains, as are the rows outside them.
  for (int32_t row : {9, 10, 20, 21}) EXPECT_FALSE(range.Contains(row)) << row;
}

TEST(ProfileSort_IndexRange, InvalidatedRangeCountsZeroAndContainsNothing) {
  IndexRange range{10, 20};
  range.Invalidate();
  EXPECT_TRUE(range.IsInvalid());
  // Invalidate puts InvalidIndex at both ends.
  EXPECT_EQ(range.first, IndexRange::InvalidIndex);
  EXPECT_EQ(range.last, IndexRange::InvalidIndex);
  EXPECT_EQ(range.Count(), 0);
  EXPECT_FALSE(range.Contains(0));
  // Not even the row just above InvalidIndex counts as inside an invalidated range.
  EXPECT_FALSE(range.Contains(IndexRange::InvalidIndex + 1));
  // Only the first row decides validity.
  EXPECT_TRUE((IndexRange{0, IndexRange::InvalidIndex}).IsValid());
  // Wide ranges count without overflowing.
  EXPECT_EQ((IndexRange{IndexRange::InvalidIndex + 1, INT32_MAX}).Count(), (int64_t{1} << 32) - 1);
}

} // namespace
