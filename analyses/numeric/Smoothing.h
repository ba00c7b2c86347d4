#pragma once
// Smoothing kernels and the smoothing of a series with a centred kernel.

#include <vector>

// Kernel types of the analyses' smoothing choice.
enum : int {
    SMOOTH_BOXCAR = 1,
    SMOOTH_GAUSSIAN = 2,
};

// Fills kernel and returns its length; 0 (kernel emptied) for an unknown
// type. Boxcar: m = trunc(width) (at least 3, made odd) weights of 1.
// Gaussian: with h = (m + 1) / 2, 4h + 1 weights exp(-j^2 * 4 ln 2 / width^2)
// for j = -2h .. 2h, so the full width at half maximum is `width`.
// A width that is not a number or beyond a million bins raises
// CNumericException.
int MakeSmoothingKernel(int type, double width, std::vector<double>& kernel);

// Smooths values[0..n-1] in place with kernel[0..k-1] centred on each point
// (kernel[0] pairs with values[i - r], r = (k - 1) / 2); work must hold n
// values. Weights are renormalised at the ends; a window of one value
// (ignoring NaN) keeps it exactly. Returns r.
int SmoothArray(double* values, long n, double* work, const double* kernel, int k);
// The smoothed values[begin..end-1] of the same smoothing into
// out[begin..end-1], the rest of out untouched: a long series smoothed a
// stretch at a time.
void SmoothRange(const double* values, long n, double* out, const double* kernel, int k, long begin, long end);
