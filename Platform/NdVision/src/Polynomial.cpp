#include <NdVision/Polynomial.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kMaxDegree = 16;
constexpr size_t kMaxCoefficients = kMaxDegree + 1;
// A column whose remaining norm falls below this share of the largest one adds no information.
constexpr double kRankTolerance = 1e-10;
// The matrix and right-hand side of a fit live on the stack up to this many values (a cubic through
// 204 points); gap fills call this for every filled bin, so a fit must not touch the heap.
constexpr size_t kInlineValues = 1024;

} // namespace

namespace Nd::Vision {

int FitPolynomial(const zPoint2d64f* points, zSize count, int degree, double* coefficients) {
  if ((!points && count > 0) || !coefficients || degree < 0 || degree > kMaxDegree) return 2;
  const zSize m = static_cast<zSize>(degree) + 1;
  if (count < m) return 1;
  for (zSize i = 0; i < count; ++i)
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return 1;

  // Work in t = (x - centre) / spread, which keeps the Vandermonde columns of similar size.
  double centre = 0.0;
  for (zSize i = 0; i < count; ++i) centre += points[i].x;
  centre /= static_cast<double>(count);
  double spread = 0.0;
  for (zSize i = 0; i < count; ++i) spread = std::max(spread, std::abs(points[i].x - centre));
  if (spread == 0.0) spread = 1.0;

  // Column-major n x m matrix, reduced in place by Householder reflections, then the right-hand side.
  if (count > SIZE_MAX / (m + 1)) return 2;
  const zSize values = count * (m + 1);
  double inlineValues[kInlineValues];
  std::vector<double> heapValues;
  double* a = inlineValues;
  if (values > kInlineValues) {
    heapValues.resize(values);
    a = heapValues.data();
  }
  double* b = a + count * m;
  for (zSize i = 0; i < count; ++i) {
    const double t = (points[i].x - centre) / spread;
    double power = 1.0;
    for (zSize k = 0; k < m; ++k) {
      a[k * count + i] = power;
      power *= t;
    }
    b[i] = points[i].y;
  }
  double diagonal[kMaxCoefficients];
  double largest = 0.0;
  for (zSize k = 0; k < m; ++k) {
    double* col = &a[k * count];
    double norm = 0.0;
    for (zSize i = k; i < count; ++i) norm += col[i] * col[i];
    norm = std::sqrt(norm);
    largest = std::max(largest, norm);
    if (norm <= kRankTolerance * largest) return 1;
    const double alpha = col[k] > 0 ? -norm : norm;
    col[k] -= alpha; // the column now holds v = x - alpha e1
    double vnorm2 = 0.0;
    for (zSize i = k; i < count; ++i) vnorm2 += col[i] * col[i];
    for (zSize j = k + 1; j < m; ++j) {
      double* other = &a[j * count];
      double dot = 0.0;
      for (zSize i = k; i < count; ++i) dot += col[i] * other[i];
      const double f = 2.0 * dot / vnorm2;
      for (zSize i = k; i < count; ++i) other[i] -= f * col[i];
    }
    double dot = 0.0;
    for (zSize i = k; i < count; ++i) dot += col[i] * b[i];
    const double f = 2.0 * dot / vnorm2;
    for (zSize i = k; i < count; ++i) b[i] -= f * col[i];
    diagonal[k] = alpha;
  }
  // Back substitution: R c = Q^T b (first m entries).
  double c[kMaxCoefficients];
  for (zSize k = m; k-- > 0;) {
    double sum = b[k];
    for (zSize j = k + 1; j < m; ++j) sum -= a[j * count + k] * c[j];
    c[k] = sum / diagonal[k];
  }
  // Back to powers of x: t^k = sum_j C(k, j) x^j (-centre)^(k-j) / spread^k.
  double result[kMaxCoefficients] = {};
  for (zSize k = 0; k < m; ++k) {
    const double scaled = c[k] / std::pow(spread, static_cast<double>(k));
    double binomial = 1.0; // C(k, j)
    for (zSize j = 0; j <= k; ++j) {
      result[j] += scaled * binomial * std::pow(-centre, static_cast<double>(k - j));
      binomial = binomial * static_cast<double>(k - j) / static_cast<double>(j + 1);
    }
  }
  for (zSize k = 0; k < m; ++k)
    if (!std::isfinite(result[k])) return 1;
  std::copy_n(result, m, coefficients);
  return 0;
}

double CalculatePolynomialValue(const double* coefficients, int degree, double x) {
  if (!coefficients || degree < 0) return 0.0;
  double value = 0.0;
  for (int k = degree; k >= 0; --k) value = value * x + coefficients[k];
  return value;
}

} // namespace Nd::Vision
