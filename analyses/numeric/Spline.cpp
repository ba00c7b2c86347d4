/*
 * Builds and evaluates cubic splines by solving a tridiagonal system for the second derivatives at
 * the knots. In two dimensions Spline2DPrepare must first solve each row; Spline2DInterpolate then
 * evaluates the rows at x2 and runs a fresh spline through those m values at x1, so each point
 * costs a full solve over m.
 */
#include "analyses/numeric/Spline.h"

#include <cstddef>
#include <vector>

namespace {

// Slightly below kNaturalSplineEnd, so that constant passes the strict comparison.
constexpr float kNaturalThreshold = 9.9e29f;

} // namespace

void SplineSecondDerivatives(const float* x, const float* y, int n, float yp1, float ypn, float* y2)
{
    if (n < 1)
        return;
    if (n == 1) {
        y2[1] = 0.0f;
        return;
    }
    std::vector<float> u(static_cast<std::size_t>(n) + 2);
    if (yp1 > kNaturalThreshold) {
        y2[1] = u[1] = 0.0f;
    } else {
        y2[1] = -0.5f;
        u[1] = (3.0f / (x[2] - x[1])) * ((y[2] - y[1]) / (x[2] - x[1]) - yp1);
    }
    // Forward sweep of the tridiagonal system.
    for (int i = 2; i <= n - 1; ++i) {
        // Evenly spaced knots give sig = 0.5; after a natural start, p is then 2 and y2[2] is
        // -0.25. Until the back substitution y2 holds these elimination factors, not derivatives.
        const float sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
        const float p = sig * y2[i - 1] + 2.0f;
        y2[i] = (sig - 1.0f) / p;
        u[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
        u[i] = (6.0f * u[i] / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
    }
    float qn = 0.0f;
    float un = 0.0f;
    if (!(ypn > kNaturalThreshold)) {
        qn = 0.5f;
        un = (3.0f / (x[n] - x[n - 1])) * (ypn - (y[n] - y[n - 1]) / (x[n] - x[n - 1]));
    }
    // With a natural end qn and un are both 0, so this gives 0.
    y2[n] = (un - qn * u[n - 1]) / (qn * y2[n - 1] + 1.0f);
    for (int k = n - 1; k >= 1; --k)
        y2[k] = y2[k] * y2[k + 1] + u[k];
}

void GraphSplineSecondDerivatives(const float* x, const float* y, int n, float yp1, float ypn, float* y2)
{
    SplineSecondDerivatives(x, y, n, yp1, ypn, y2);
}

void SplineInterpolate(const float* xa, const float* ya, const float* y2a, int n, float x, float& y)
{
    if (n < 1) {
        y = 0.0f;
        return;
    }
    int klo = 1;
    int khi = n;
    // For knots 0.5, 1.5, 2.5, 3.5 and x = 2 the bracket goes 1..4, 2..4, 2..3. An x outside the
    // knots ends in the first or last interval.
    while (khi - klo > 1) {
        const int k = (khi + klo) >> 1;
        if (x >= xa[k])
            klo = k;
        else
            khi = k;
    }
    const float h = xa[khi] - xa[klo];
    // One knot, or two knots in one place: no interval to interpolate over.
    if (h == 0.0f) {
        y = ya[klo];
        return;
    }
    // a is 1 at the left knot and 0 at the right one, where the cubic terms vanish too, so the
    // knots are met exactly.
    const float a = (xa[khi] - x) / h;
    const float b = 1.0f - a;
    y = a * ya[klo] + b * ya[khi] +
        ((a * a * a - a) * y2a[klo] + (b * b * b - b) * y2a[khi]) * (h * h) / 6.0f;
}

void Spline2DPrepare(const float* /*x1a*/, const float* x2a, float** ya, int m, int n, float** y2a)
{
    for (int j = 1; j <= m; ++j)
        SplineSecondDerivatives(x2a, ya[j], n, kNaturalSplineEnd, kNaturalSplineEnd, y2a[j]);
}

void Spline2DInterpolate(const float* x1a, const float* x2a, float** ya, float** y2a, int m, int n,
                         float x1, float x2, float& y)
{
    if (m < 1) {
        y = 0.0f;
        return;
    }
    const std::size_t size = static_cast<std::size_t>(m > n ? m : n) + 1;
    std::vector<float> rowValues(size);
    std::vector<float> rowDerivatives(size);
    for (int j = 1; j <= m; ++j)
        SplineInterpolate(x2a, ya[j], y2a[j], n, x2, rowValues[j]);
    SplineSecondDerivatives(x1a, rowValues.data(), m, kNaturalSplineEnd, kNaturalSplineEnd,
                            rowDerivatives.data());
    SplineInterpolate(x1a, rowValues.data(), rowDerivatives.data(), m, x1, y);
}
