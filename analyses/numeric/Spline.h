#pragma once
// Cubic splines in single precision on 1-based arrays, in one dimension and
// (by repeated one-dimensional splines) in two.

// End derivatives above this value mean a natural end (second derivative 0).
constexpr float kNaturalSplineEnd = 1e30f;

// Second derivatives y2[1..n] of the spline through (x[i], y[i]), x strictly
// increasing; yp1 and ypn are the first derivatives at the ends, or above
// 9.9e29 for natural ends.
void SplineSecondDerivatives(const float* x, const float* y, int n, float yp1, float ypn, float* y2);
// The same routine under the name the graphics use.
void GraphSplineSecondDerivatives(const float* x, const float* y, int n, float yp1, float ypn, float* y2);

// Value at x of the spline through (xa, ya) with second derivatives y2a.
// Outside the knots the end cubic goes on. One knot gives its value.
void SplineInterpolate(const float* xa, const float* ya, const float* y2a, int n, float x, float& y);

// Second derivatives of the natural spline of each row j of ya[1..m][1..n]
// over x2a[1..n] into y2a[j].
void Spline2DPrepare(const float* x1a, const float* x2a, float** ya, int m, int n, float** y2a);

// Value at (x1, x2) of the bicubic spline prepared by Spline2DPrepare.
void Spline2DInterpolate(const float* x1a, const float* x2a, float** ya, float** y2a, int m, int n,
                         float x1, float x2, float& y);
