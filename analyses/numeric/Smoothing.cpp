/*
 * Builds boxcar or Gaussian kernels and applies them as a weighted running mean.
 * MakeSmoothingKernel returns the kernel length, 0 for other types, and SmoothRange and
 * SmoothArray take that length as k. SmoothRange can work on part of the output, while SmoothArray
 * covers it all and copies the result back.
 */
#include "analyses/numeric/Smoothing.h"

#include "analyses/numeric/NumericException.h"

#include <cmath>
#include <cstddef>

namespace {

constexpr double kMaxWidth = 1e6;

int OddWidth(double width)
{
    // 4.7 becomes 4 and then 5; anything below 3, negative widths included, becomes 3.
    int m = static_cast<int>(std::trunc(width));
    if (m < 3)
        m = 3;
    if (m % 2 == 0)
        ++m;
    return m;
}

} // namespace

int MakeSmoothingKernel(int type, double width, std::vector<double>& kernel)
{
    kernel.clear();
    if (type != SMOOTH_BOXCAR && type != SMOOTH_GAUSSIAN)
        return 0;
    // Must precede OddWidth, whose cast to int needs a finite value in range.
    if (std::isnan(width) || std::fabs(width) > kMaxWidth)
        throw CNumericException("The smoothing width is out of range.");
    const int m = OddWidth(width);
    if (type == SMOOTH_BOXCAR) {
        kernel.assign(static_cast<std::size_t>(m), 1.0);
        return m;
    }
    const int h = (m + 1) / 2;
    // Makes the width the full width at half maximum: at j = width / 2 the weight is 1/2. Width 5
    // gives h = 3 and 13 weights.
    const double factor = 4.0 * std::log(2.0) / (width * width);
    kernel.resize(static_cast<std::size_t>(4 * h + 1));
    for (int j = -2 * h; j <= 2 * h; ++j) {
        // A zero width leaves only the centre weight.
        // j squared in double: wide kernels pass the int range.
        const double jd = static_cast<double>(j);
        const double weight = width == 0.0 ? (j == 0 ? 1.0 : 0.0) : std::exp(-jd * jd * factor);
        kernel[static_cast<std::size_t>(j + 2 * h)] = weight;
    }
    return 4 * h + 1;
}

void SmoothRange(const double* values, long n, double* out, const double* kernel, int k, long begin, long end)
{
    const int r = (k - 1) / 2;
    if (k < 1 || n < 1)
        return;
    double* work = out;
    for (long i = begin < 0 ? 0 : begin; i < end && i < n; ++i) {
        // The window is cut at the ends of the data, and dividing by the weights actually used
        // keeps the mean level there.
        const long from = i - r < 0 ? 0 : i - r;
        const long to = i + r > n - 1 ? n - 1 : i + r;
        double sum = 0.0;
        double weight = 0.0;
        bool haveFirst = false;
        bool allSame = true;
        double first = 0.0;
        for (long j = from; j <= to; ++j) {
            const double w = kernel[j - (i - r)];
            const double v = values[j];
            sum += w * v;
            weight += w;
            if (std::isnan(v))
                continue;
            if (!haveFirst) {
                haveFirst = true;
                first = v;
            } else if (v != first) {
                allSame = false;
            }
        }
        // A constant window returns its value exactly, without rounding from sum / weight.
        if (haveFirst && allSame)
            work[i] = first;
        else
            work[i] = weight > 0.0 ? sum / weight : 0.0;
    }
}

int SmoothArray(double* values, long n, double* work, const double* kernel, int k)
{
    const int r = (k - 1) / 2;
    if (k < 1 || n < 1)
        return r;
    // work must be separate from values, because later windows still read the unsmoothed points.
    SmoothRange(values, n, work, kernel, k, 0, n);
    for (long i = 0; i < n; ++i)
        values[i] = work[i];
    return r;
}
