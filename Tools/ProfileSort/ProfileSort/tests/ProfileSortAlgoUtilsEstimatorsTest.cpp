/*
 * Checks the single-row estimators of ProfileSortAlgoUtils against hand-worked rows:
 * CountNeighbours, the linear, average and polynomial estimates, the dispatcher
 * EstimateBySortMethod, and the row checks IsRowEmpty and HasEnoughValid. The left window covers w
 * bins and the right window w - 1 bins on either side of pos, both pushed gap bins away from pos
 * and clipped to the row, and null bins are not counted. Each estimate reports left and right
 * counts, and the tests check that these equal CountNeighbours on the same arguments. Table cases
 * stream their name into any failure message.
 */
#include <cstdint>
#include <vector>
#include <gtest/gtest.h>

#include "ProfileSortAlgoUtils.h"

namespace Nd::Tools {
namespace {

// N is the null height: the bins every function here skips, and what an estimate returns when it
// has nothing to go on.
constexpr int16_t N = kHeightNull;

struct CountCase {
  const char* name;
  std::vector<int16_t> row;
  int32_t pos, gap, w;
  int32_t left, right;
};

TEST(ProfileSort_Estimators, CountNeighboursUsesAShorterRightWindowClippedToTheRow) {
  const std::vector<int16_t> full(10, 7);
  // Traced: for the nulls row at pos 5, w 3, left bins 2, 3, 4 hold 7, N, 7 (2 valid) and right
  // bins 6, 7 hold 7, N (1 valid). With gap 1, w 2, the left bins are 2, 3 and the right bin is 7.
  const std::vector<CountCase> cases = {
      {"middle: 2,3,4 left, only 6,7 right", full, 5, 0, 3, 3, 2},
      {"clipped at the start", full, 1, 0, 3, 1, 2},
      {"clipped at the end", full, 8, 0, 3, 3, 1},
      {"gap skips bins on both sides", full, 5, 1, 2, 2, 1},
      {"nulls are not counted", {7, 7, 7, N, 7, 0, 7, N, 7, 7}, 5, 0, 3, 2, 1},
      {"window 0 counts nothing", full, 5, 0, 0, 0, 0},
      {"position outside the row", full, 40, 0, 3, 0, 0},
  };
  for (const CountCase& c : cases) {
    const NeighbourCounts counts = CountNeighbours(c.row, c.pos, c.gap, c.w);
    EXPECT_EQ(counts.left, c.left) << c.name;
    EXPECT_EQ(counts.right, c.right) << c.name;
  }
}

struct EstimateCase {
  const char* name;
  std::vector<int16_t> row;
  int32_t pos, gap, w;
  int16_t expected;
};

TEST(ProfileSort_Estimators, LinearEstimateFollowsTheLineThroughBothWindows) {
  // Traced: in the 10.5 case, w 2 gives left bins 3, 4 (10 at bin 4) and right bin 6 (11), so the
  // line at bin 5 is 10.5, rounded to 11. The gap case skips the 500s at bins 4 and 6 and fits
  // only zeros.
  const std::vector<EstimateCase> cases = {
      {"line z = 10 + 3b, both sides", {10, 13, 16, 19, 22, N, 28, 31, 34, 37}, 5, 0, 4, 25},
      {"values only on the left extrapolate", {10, 13, 16, 19, 22, N, N, N, N, N}, 5, 0, 4, 25},
      {"values only on the right extrapolate", {N, N, N, N, N, N, 28, 31, 34, 37}, 5, 0, 4, 25},
      {"least squares through noisy values", {0, 2, 0, 2, N, 2, 0, 2, 0, 0}, 4, 0, 4, 1},
      {"10.5 rounds away from zero", {N, N, N, N, 10, N, 11, N, N, N}, 5, 0, 2, 11},
      {"-10.5 rounds away from zero", {N, N, N, N, -10, N, -11, N, N, N}, 5, 0, 2, -11},
      {"gap ignores the bins next to pos", {0, 0, 0, 0, 500, N, 500, 0, 0, 0}, 5, 1, 3, 0},
  };
  for (const EstimateCase& c : cases) {
    // An empty intensity vector is accepted, so these cases check only the height and that left +
    // right equals the neighbour count.
    const Estimate e = EstimateLinear(c.row, {}, c.pos, c.gap, c.w);
    EXPECT_EQ(e.height, c.expected) << c.name;
    EXPECT_EQ(e.left + e.right, CountNeighbours(c.row, c.pos, c.gap, c.w).left +
                                    CountNeighbours(c.row, c.pos, c.gap, c.w).right)
        << c.name;
  }
}

// At pos 3 with w 2 the windows are bins 1, 2 and bin 4, all null. The 50 at pos and the 60
// further out are not used, so the result is null with intensity 0 even though every intensity is
// 200.
TEST(ProfileSort_Estimators, LinearEstimateWithoutNeighboursIsNull) {
  const std::vector<int16_t> row = {N, N, N, 50, N, N, N, 60};
  const std::vector<uint8_t> intensities(row.size(), 200);
  const Estimate e = EstimateLinear(row, intensities, 3, 0, 2);
  EXPECT_EQ(e.height, N);
  EXPECT_EQ(e.intensity, 0);
  EXPECT_EQ(e.left, 0);
  EXPECT_EQ(e.right, 0);
}

TEST(ProfileSort_Estimators, LinearWithSinglePointGivesThatPointsHeight) {
  // One value has no defined line; the estimate is that value, never a division by zero.
  const std::vector<int16_t> row = {N, N, 123, N, N, N, N, N};
  const std::vector<uint8_t> intensities = {0, 0, 77, 0, 0, 0, 0, 0};
  // Positions 3 and 4 see bin 2 in their left windows, while position 1 sees it in its right
  // window (bins 2, 3). Each time the lone point's height and intensity come back unchanged.
  for (const int32_t pos : {3, 4, 1}) {
    const Estimate e = EstimateLinear(row, intensities, pos, 0, 3);
    EXPECT_EQ(e.height, 123) << pos;
    EXPECT_EQ(e.intensity, 77) << pos;
    EXPECT_EQ(e.left + e.right, 1) << pos;
  }
  std::vector<zPoint2d64f> points;
  // Method 0 is the linear estimate, so the dispatcher gives the same lone-point height.
  EXPECT_EQ(EstimateBySortMethod(0, row, 3, 0, 3, points).height, 123);
}

TEST(ProfileSort_Estimators, EstimatesAreClampedAndNeverTheNullHeight) {
  std::vector<zPoint2d64f> points;
  // Traced: 0 and 20000 at bins 0, 1 give slope 20000 and 60000 at bin 3, past kEstimateMax.
  // -32000 and -32384 give exactly -32768 at bin 2, which must come back as kEstimateMin rather
  // than as that value, and one step lower is clamped the same way.
  const std::vector<EstimateCase> cases = {
      {"steep rise beyond the range", {0, 20000, N, N, N, N}, 3, 0, 3, kEstimateMax},
      {"steep fall beyond the range", {0, -20000, N, N, N, N}, 3, 0, 3, kEstimateMin},
      {"landing exactly on -32768", {-32000, -32384, N, N, N, N}, 2, 0, 3, kEstimateMin},
      {"landing just below the range", {-32001, -32385, N, N, N, N}, 2, 0, 3, kEstimateMin},
  };
  for (const EstimateCase& c : cases) {
    EXPECT_EQ(EstimateLinear(c.row, {}, c.pos, c.gap, c.w).height, c.expected) << c.name;
  }
  // A cubic driven far out of range by its extrapolation.
  const std::vector<int16_t> cubic = {0, 1000, 8000, 27000, N, N, N, N, N, N};
  // The heights are 1000 b^3 at bins 0 to 3; fitted with window 10 and evaluated at bin 9, they
  // extrapolate to 729000, far above the range.
  EXPECT_EQ(EstimatePolynomial(cubic, 9, 0, 10, points).height, kEstimateMax);
  std::vector<int16_t> falling(cubic);
  // Only non-null heights are negated, so null bins stay null in the mirrored falling cubic.
  for (int16_t& z : falling) z = z == N ? N : static_cast<int16_t>(-z);
  EXPECT_EQ(EstimatePolynomial(falling, 9, 0, 10, points).height, kEstimateMin);
}

TEST(ProfileSort_Estimators, LinearIntensityFollowsItsOwnLineClampedToAByte) {
  const std::vector<int16_t> row = {5, 5, 5, N, N, N};
  struct Case {
    std::vector<uint8_t> intensities;
    uint8_t expected;
  };
  // Each intensity line runs through bins 0 to 2 and is read at bin 5. 100 + 10 b gives 150; 100,
  // 200, 250 overshoots and is clamped to 255; the falling one goes below 0 and becomes 0. For 10,
  // 11, 11 the mean is 10.67 at bin 1 with slope 0.5, so 10.67 + 4 * 0.5 = 12.67.
  const std::vector<Case> cases = {
      {{100, 110, 120, 0, 0, 0}, 150},
      {{100, 200, 250, 0, 0, 0}, 255},
      {{100, 50, 20, 0, 0, 0}, 0},
      {{10, 11, 11, 0, 0, 0}, 12}, // 12.67 truncated
  };
  for (const Case& c : cases) {
    const Estimate e = EstimateLinear(row, c.intensities, 5, 0, 6);
    EXPECT_EQ(e.height, 5);
    EXPECT_EQ(e.intensity, c.expected);
  }
}

TEST(ProfileSort_Estimators, AverageRoundsHalfAwayFromZero) {
  // Means of 11.5 and -11.5 round to 12 and -12. Bin 2 is pos itself and not a neighbour, so the
  // lone 5 there gives null.
  const std::vector<EstimateCase> cases = {
      {"10 and 13", {N, 10, N, 13, N}, 2, 0, 2, 12},
      {"-10 and -13", {N, -10, N, -13, N}, 2, 0, 2, -12},
      {"extremes stay in range", {N, -32767, N, -32767, N}, 2, 0, 2, -32767},
      {"no neighbours", {N, N, 5, N, N}, 2, 0, 2, N},
  };
  for (const EstimateCase& c : cases) {
    EXPECT_EQ(EstimateAverage(c.row, c.pos, c.gap, c.w).height, c.expected) << c.name;
  }
}

TEST(ProfileSort_Estimators, PolynomialReproducesACubic) {
  // z = b^3 - 6 b^2 + 3 b + 100
  std::vector<int16_t> row;
  // These are bins 0 to 11 of the cubic. Each trial clears one bin and expects the fit through the
  // window to give back the value that bin held.
  for (int b = 0; b < 12; ++b) row.push_back(static_cast<int16_t>(b * b * b - 6 * b * b + 3 * b + 100));
  std::vector<zPoint2d64f> points;
  // Position 2 has only two left bins and position 10 only one right bin (11), so the fit must
  // work from windows clipped unevenly by the row ends.
  for (const int32_t pos : {5, 2, 10}) {
    std::vector<int16_t> holed(row);
    holed[static_cast<size_t>(pos)] = N;
    const Estimate e = EstimatePolynomial(holed, pos, 0, 5, points);
    EXPECT_EQ(e.height, row[static_cast<size_t>(pos)]) << pos;
    EXPECT_EQ(e.left, CountNeighbours(holed, pos, 0, 5).left) << pos;
    EXPECT_EQ(e.right, CountNeighbours(holed, pos, 0, 5).right) << pos;
  }
}

TEST(ProfileSort_Estimators, PolynomialWithTooFewPointsGivesNoEstimate) {
  std::vector<zPoint2d64f> points;
  // At pos 4 with w 4 the bins are 0 to 3 and 5 to 7, so these rows offer 0, 1 and 3 values. All
  // are fewer than the four that the last call shows are enough.
  const std::vector<std::vector<int16_t>> rows = {
      {N, N, N, N, N, N, N, N},
      {N, 40, N, N, N, N, N, N},
      {N, 40, 41, N, N, 45, N, N},
  };
  for (const auto& row : rows) {
    const Estimate e = EstimatePolynomial(row, 4, 0, 4, points);
    EXPECT_EQ(e.height, N);
    EXPECT_EQ(e.left + e.right, CountNeighbours(row, 4, 0, 4).left + CountNeighbours(row, 4, 0, 4).right);
  }
  // Four values are enough.
  EXPECT_NE(EstimatePolynomial({{N, 40, 41, 42, N, 45, N, N}}, 4, 0, 4, points).height, N);
}

TEST(ProfileSort_Estimators, SortMethodChoosesTheEstimator) {
  const std::vector<int16_t> row = {0, 0, 0, 0, 90, N, 10, 10, 10, 10};
  std::vector<zPoint2d64f> points;
  const int16_t linear = EstimateLinear(row, {}, 5, 0, 5).height;
  const int16_t average = EstimateAverage(row, 5, 0, 5).height;
  const int16_t polynomial = EstimatePolynomial(row, 5, 0, 5, points).height;
  // The three results must differ, or the dispatch checks below could pass by accident.
  ASSERT_NE(linear, average);
  ASSERT_NE(linear, polynomial);
  ASSERT_NE(average, polynomial);
  EXPECT_EQ(EstimateBySortMethod(0, row, 5, 0, 5, points).height, linear);
  EXPECT_EQ(EstimateBySortMethod(1, row, 5, 0, 5, points).height, average);
  EXPECT_EQ(EstimateBySortMethod(2, row, 5, 0, 5, points).height, polynomial);
  // Methods 3 and -1 name no estimator: the result is a null height with no neighbour counts.
  for (const int32_t method : {3, -1}) {
    const Estimate e = EstimateBySortMethod(method, row, 5, 0, 5, points);
    EXPECT_EQ(e.height, N);
    EXPECT_EQ(e.left + e.right, 0);
  }
}

TEST(ProfileSort_RowChecks, EmptyAndEnoughValid) {
  const std::vector<int16_t> empty(6, N);
  const std::vector<int16_t> three = {N, 1, N, -32767, 32767, N};
  EXPECT_TRUE(IsRowEmpty(empty));
  EXPECT_FALSE(IsRowEmpty(three));
  EXPECT_TRUE(IsRowEmpty({}));
  EXPECT_TRUE(HasEnoughValid(three, 2));
  EXPECT_FALSE(HasEnoughValid(three, 3)); // more than the threshold, not as many
  // An all-null row fails even a threshold of 0, and an empty row fails a negative threshold.
  EXPECT_FALSE(HasEnoughValid(empty, 0));
  EXPECT_FALSE(HasEnoughValid({}, -1)); // no row
  // Rows longer than the blocks the heights are counted in, one null at the very end.
  for (const size_t bins : {size_t{32767}, size_t{32768}, size_t{65536}, size_t{100001}}) {
    std::vector<int16_t> row(bins, 7);
    row.back() = N;
    // Only the last bin is null, so the valid count is bins - 1. A threshold one below that passes
    // and an equal one fails, so every block of the row must be counted.
    const auto valid = static_cast<int64_t>(bins) - 1;
    EXPECT_TRUE(HasEnoughValid(row, valid - 1)) << bins;
    EXPECT_FALSE(HasEnoughValid(row, valid)) << bins;
  }
}

} // namespace
} // namespace Nd::Tools
