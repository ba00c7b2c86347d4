#pragma once
// Fourier transforms in place on 1-based arrays: data[1] is the first
// value (pass a buffer whose element 0 is unused). Complex arrays hold real and
// imaginary parts alternately. isign = 1 is the forward transform, with
// exp(+2*pi*i*j*k/n); neither direction scales. Lengths must be powers of two
// (CNumericException otherwise); lengths 0 and 1 leave the data as it is.
// Progress goes to the reporter (may be null) at most once per 200 ms.

class IProgressReporting;

// n complex points: data[1..2n].
void ComplexFft(double* data, long n, int isign, IProgressReporting* progress);
void ComplexFft(float* data, long n, int isign, IProgressReporting* progress);

// n reals: data[1..n]. Forward leaves data[1] = real part of frequency 0,
// data[2] = real part of frequency n/2 and data[2k+1], data[2k+2] = frequency
// k for k = 1 .. n/2 - 1. Inverse takes that layout back to the series
// multiplied by n/2.
void RealFft(double* data, long n, int isign, IProgressReporting* progress);
void RealFft(float* data, long n, int isign, IProgressReporting* progress);

// Both series data1[1..n] and data2[1..n] with one complex transform; fft1 and
// fft2 receive their full complex spectra (2n reals each, 1-based).
void TwoRealFft(const double* data1, const double* data2, double* fft1, double* fft2, long n,
                IProgressReporting* progress);

// Circular correlation sum_s data1[s + lag] * data2[s] of data1[1..n] and
// data2[1..n] into ans[1..n] (ans must hold 2n reals): lag 0 at ans[1], lags
// 1 .. n/2 - 1 at ans[2..n/2], lags -1 .. -n/2 at ans[n] down to ans[n/2 + 1].
void FftCorrelation(const double* data1, const double* data2, long n, double* ans,
                    IProgressReporting* progress);
// The same with the caller's room for the transform: fft holds 2n + 1 reals.
void FftCorrelation(const double* data1, const double* data2, long n, double* ans, double* fft,
                    IProgressReporting* progress);
