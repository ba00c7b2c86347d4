#include "analyses/numeric/Spectra.h"

#include "analyses/numeric/Fft.h"

#include <cmath>
#include <cstddef>
#include <vector>

void PowerSpectrum(const double* values, long n, double norm, double* out, IProgressReporting* progress)
{
    if (n < 1)
        return;
    std::vector<double> buffer(static_cast<std::size_t>(n) + 1);
    for (long i = 0; i < n; ++i)
        buffer[static_cast<std::size_t>(i) + 1] = values[i];
    RealFft(buffer.data(), n, 1, progress);
    const double* x = buffer.data();
    if (n < 2)
        return;
    // Point n - k of a real series is the conjugate of point k.
    out[0] = (x[1] * x[1]) / norm;
    for (long k = 1; k < n / 2; ++k) {
        const double re = x[2 * k + 1];
        const double im = x[2 * k + 2];
        out[k] = (re * re + im * im + re * re + im * im) / norm;
    }
}

double HannWindow(double* w, long n)
{
    constexpr double kTwoPi = 6.28318530717959;
    double sumSquares = 0.0;
    for (long i = 0; i < n; ++i) {
        w[i] = (1.0 - std::cos(kTwoPi * static_cast<double>(i) / static_cast<double>(n))) / 2.0;
        sumSquares += w[i] * w[i];
    }
    return sumSquares;
}

void LinearDetrend(float* data, long n)
{
    if (n < 1)
        return;
    double sx = 0.0;
    double sy = 0.0;
    double sxx = 0.0;
    double sxy = 0.0;
    for (long i = 1; i <= n; ++i) {
        const double x = static_cast<double>(i);
        sx += x;
        sy += data[i];
        sxx += x * x;
        sxy += x * data[i];
    }
    const double nd = static_cast<double>(n);
    const double denominator = nd * sxx - sx * sx;
    if (denominator != 0.0) {
        const double slope = (nd * sxy - sx * sy) / denominator;
        const double intercept = (sy - slope * sx) / nd;
        for (long i = 1; i <= n; ++i)
            data[i] = static_cast<float>(data[i] - (slope * static_cast<double>(i) + intercept));
    }
    double mean = 0.0;
    for (long i = 1; i <= n; ++i)
        mean += data[i];
    mean /= nd;
    for (long i = 1; i <= n; ++i)
        data[i] = static_cast<float>(data[i] - mean);
}
