#pragma once
// The two builds of RealFft (Fft.h): one for processors with AVX2, one for
// the rest. RealFft calls the first where the processor runs it; both give
// the same bits, which the tests check by calling each.

class IProgressReporting;

namespace fftbuild {

// Whether this processor runs the AVX2 build.
bool HasAvx2Build();

void RealFftAvx2(double* data, long n, int isign, IProgressReporting* progress);
void RealFftAvx2(float* data, long n, int isign, IProgressReporting* progress);
void RealFftBaseline(double* data, long n, int isign, IProgressReporting* progress);
void RealFftBaseline(float* data, long n, int isign, IProgressReporting* progress);

} // namespace fftbuild
