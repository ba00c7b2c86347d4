#pragma once
// Power spectrum of a real series, the Hann window and linear detrending,
// shared by the spectral analyses.

class IProgressReporting;

// values[0..n-1] (n a power of two); out[0..n/2-1]: out[0] = |X0|^2 / norm,
// out[k] = (|Xk|^2 + |X(n-k)|^2) / norm. No entry for frequency n/2; windowing
// and the norm are the caller's.
void PowerSpectrum(const double* values, long n, double norm, double* out, IProgressReporting* progress);

// PowerSpectrum of count windows at once: window c holds
// window[i] * series[c * stride + i], i = 0 .. n-1, and its n/2 values go to
// out[c * n/2 ..]. Four windows share each pass of one transform (SIMD lanes),
// which is what makes sliding spectra fast. n a power of two, at least 4.
void PowerSpectra(const double* series, long stride, long count, const double* window, long n, double norm,
                  double* out);

// Periodic Hann window w[i] = (1 - cos(2 pi i / n)) / 2, i = 0 .. n-1.
// Returns the sum of w[i]^2, which normalises spectra.
double HannWindow(double* w, long n);

// data[1..n]: every value replaced by its residual from the least-squares line
// over x = 1 .. n, then the mean of the residuals subtracted.
void LinearDetrend(float* data, long n);
