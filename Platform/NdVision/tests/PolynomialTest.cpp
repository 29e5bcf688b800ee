/*
 * Checks least-squares polynomial fitting and evaluation, where coefficients run constant term
 * first (c[k] multiplies x^k). Each test builds points from a known function with Sample, fits
 * them with FitPolynomial and expects 0 for success, then compares the coefficients or values
 * computed by CalculatePolynomialValue. A failed fit answers 1 for points that do not fix the
 * curve and 2 for a bad argument, and it must not write the coefficients.
 */
#include <NdVision/Polynomial.h>

#include <cmath>
#include <vector>
#include <gtest/gtest.h>

namespace {

using Nd::Vision::CalculatePolynomialValue;
using Nd::Vision::FitPolynomial;

// Pairs each x with f(x), keeping the order of xs.
std::vector<zPoint2d64f> Sample(const std::vector<double>& xs, double (*f)(double)) {
  std::vector<zPoint2d64f> points;
  for (double x : xs) points.push_back({x, f(x)});
  return points;
}

TEST(NdVision_Polynomial, CubicThroughExactPointsIsRecovered) {
  // Bin indices far from 0, as the gap fill uses them.
  auto cubic = [](double x) { return 0.002 * x * x * x - 1.5 * x * x + 300.0 * x - 7000.0; };
  // Two clusters of four points leave a gap from 404 to 409, so the checks at 405, 406.5 and 408
  // test the curve between the samples.
  const auto points = Sample({400, 401, 402, 403, 410, 411, 412, 413}, cubic);
  double c[4] = {};
  ASSERT_EQ(FitPolynomial(points.data(), points.size(), 3, c), 0);
  EXPECT_NEAR(c[3], 0.002, 1e-9);
  EXPECT_NEAR(c[2], -1.5, 1e-6);
  for (double x : {405.0, 406.5, 408.0}) EXPECT_NEAR(CalculatePolynomialValue(c, 3, x), cubic(x), 1e-5) << x;
}

TEST(NdVision_Polynomial, FitsOfManyPointsAgreeWithFewer) {
  // 600 points need more room than a fit keeps on the stack; the cubic through them is still exact,
  // and a sample of them gives the same cubic.
  auto cubic = [](double x) { return 0.5 * x * x * x - 2.0 * x * x + 3.0 * x - 4.0; };
  std::vector<double> xs;
  // x runs from -3.00 to 2.99 in steps of 0.01.
  for (int i = -300; i < 300; ++i) xs.push_back(i / 100.0);
  const auto many = Sample(xs, cubic);
  const auto few = Sample({-3.0, -1.0, 0.5, 2.0, 2.99}, cubic);
  double a[4] = {}, b[4] = {};
  ASSERT_EQ(FitPolynomial(many.data(), many.size(), 3, a), 0);
  ASSERT_EQ(FitPolynomial(few.data(), few.size(), 3, b), 0);
  const double expected[4] = {-4.0, 3.0, -2.0, 0.5};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(a[k], expected[k], 1e-9) << k;
    EXPECT_NEAR(b[k], expected[k], 1e-9) << k;
  }
}

TEST(NdVision_Polynomial, LeastSquaresLineThroughNoisyPoints) {
  // y = 2x + 1 with residuals +1, -1, -1, +1: the symmetric residuals cancel.
  const std::vector<zPoint2d64f> points = {{0, 2}, {1, 2}, {2, 4}, {3, 8}};
  double c[2] = {};
  // Traced: 2x+1 gives 1, 3, 5, 7, so the residuals are +1, -1, -1, +1. Their sum and their
  // x-weighted sum (0 - 1 - 2 + 3) are both 0, so this line solves the least-squares equations.
  ASSERT_EQ(FitPolynomial(points.data(), points.size(), 1, c), 0);
  EXPECT_NEAR(c[1], 2.0, 1e-12);
  EXPECT_NEAR(c[0], 1.0, 1e-12);
}

TEST(NdVision_Polynomial, UndeterminedFitsFailAndLeaveCoefficients) {
  struct Row {
    const char* name;
    std::vector<zPoint2d64f> points;
    int degree;
    int expected;
  };
  const std::vector<Row> rows = {
      {"fewer points than coefficients", {{0, 1}, {1, 2}, {2, 3}}, 3, 1},
      {"too few distinct x", {{1, 1}, {1, 2}, {2, 3}, {2, 4}, {2, 5}}, 3, 1},
      {"all x equal", {{5, 1}, {5, 2}}, 1, 1},
      {"not finite", {{0, 1}, {1, NAN}, {2, 3}, {3, 4}}, 3, 1},
      {"negative degree", {{0, 1}}, -1, 2},
  };
  for (const Row& row : rows) {
    // Filled with 9 so that any write on failure shows.
    double c[4] = {9, 9, 9, 9};
    EXPECT_EQ(FitPolynomial(row.points.data(), row.points.size(), row.degree, c), row.expected) << row.name;
    for (double v : c) EXPECT_EQ(v, 9.0) << row.name;
  }
  double c[1];
  // A null point list with a nonzero count fails like a negative degree.
  EXPECT_EQ(FitPolynomial(nullptr, 3, 0, c), 2);
}

TEST(NdVision_Polynomial, ConstantFitOfOnePointIsThatValue) {
  const zPoint2d64f point{7.0, -3.0};
  double c[1] = {};
  // Degree 0 ignores x, so the fit is the point's y.
  ASSERT_EQ(FitPolynomial(&point, 1, 0, c), 0);
  EXPECT_DOUBLE_EQ(c[0], -3.0);
}

TEST(NdVision_Polynomial, ValueUsesConstantTermFirst) {
  const double c[3] = {1.0, -2.0, 0.5}; // 1 - 2x + 0.5x^2
  // 1 - 2*4 + 0.5*16 = 1.
  EXPECT_DOUBLE_EQ(CalculatePolynomialValue(c, 2, 4.0), 1.0);
  // Degree 0 reads only c[0].
  EXPECT_DOUBLE_EQ(CalculatePolynomialValue(c, 0, 4.0), 1.0);
}

} // namespace
