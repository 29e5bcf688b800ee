// Least-squares polynomial fitting.
#pragma once
#include <zApi/zDefs.h>

namespace Nd::Vision {

// Fits a polynomial of `degree` to `count` points (x, y) by least squares. `coefficients` receives
// degree + 1 values, the constant term first. Answers 0 on success; 1 when there are fewer points than
// coefficients, the points do not determine the polynomial (too few distinct x) or a value is not
// finite; 2 for a bad argument. On failure the coefficients are left unchanged. Fits with
// count x (degree + 2) <= 1024 (a cubic through up to 204 points) use no heap memory.
zAPI int FitPolynomial(const zPoint2d64f* points, zSize count, int degree, double* coefficients);

// The polynomial with `degree` + 1 coefficients (constant term first) at `x`.
zAPI double CalculatePolynomialValue(const double* coefficients, int degree, double x);

} // namespace Nd::Vision
