/*
 * Turns real series into one-sided power spectra of n/2 values and supplies the Hann weights and
 * detrending used around them. PowerSpectrum transforms one series through RealFft. PowerSpectra
 * applies the window itself and runs up to four windows through BatchKernel at once, with factors
 * kept per thread in a BatchPlan; lengths that are below 4 or not a power of two go to
 * PowerSpectrum one window at a time. Both paths divide by norm and double all but the zero
 * frequency.
 */
#include "analyses/numeric/Spectra.h"

#include "analyses/numeric/Fft.h"

#include <cmath>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

void PowerSpectrum(const double* values, long n, double norm, double* out, IProgressReporting* progress)
{
    if (n < 1)
        return;
    // Samples and transform both start at index 1, so slot 0 is padding. After the call x[1] is
    // the zero frequency, and x[2k + 1] and x[2k + 2] are the real and imaginary parts of
    // frequency k.
    std::vector<double> buffer(static_cast<std::size_t>(n) + 1);
    for (long i = 0; i < n; ++i)
        buffer[static_cast<std::size_t>(i) + 1] = values[i];
    RealFft(buffer.data(), n, 1, progress);
    const double* x = buffer.data();
    // For n = 1 the result has n / 2 = 0 entries, so even out[0] must stay untouched.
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
    // For n = 4 the weights are 0, 0.5, 1, 0.5 and the returned sum is 1.5.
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
    // One point gives 1 * 1 - 1 * 1 = 0, so no line is fitted and the mean step below turns the
    // point into 0. Three points give 3 * 14 - 6 * 6 = 6.
    if (denominator != 0.0) {
        const double slope = (nd * sxy - sx * sy) / denominator;
        const double intercept = (sy - slope * sx) / nd;
        for (long i = 1; i <= n; ++i)
            data[i] = static_cast<float>(data[i] - (slope * static_cast<double>(i) + intercept));
    }
    // The residuals were rounded to float when stored, so their mean can be slightly off zero; it
    // is measured from the stored values.
    double mean = 0.0;
    for (long i = 1; i <= n; ++i)
        mean += data[i];
    mean /= nd;
    for (long i = 1; i <= n; ++i)
        data[i] = static_cast<float>(data[i] - mean);
}

namespace {

// Four doubles: the same point of four windows.
typedef double Lanes __attribute__((vector_size(32)));
// Must equal the number of doubles in one Lanes: 32 bytes / 8 = 4.
constexpr long kLanes = 4;

// Factors of a complex transform of m points (exp(-2 pi i k / 2h) for the
// pass over halves of h points, at h - 1 + k), the bit reversal, and the
// factors exp(-2 pi i k / 2m) that split it into the transform of 2m reals.
struct BatchPlan {
    long m_M = 0;
    // The passes lie one after another: h = 1 uses index 0, h = 2 uses 1 and 2, h = 4 uses 3 to 6,
    // so m slots are enough.
    std::vector<double> m_Cos;
    std::vector<double> m_Sin;
    std::vector<long> m_Reverse;
    std::vector<double> m_PostCos;
    std::vector<double> m_PostSin;

    // Rebuilds the tables only when the size changes, so a run of equal windows pays for the sines
    // and cosines once. m must be a power of two, or the bit reversal could point past the tables.
    void Make(long m)
    {
        if (m == m_M)
            return;
        m_M = m;
        constexpr double kTwoPi = 6.28318530717958647692;
        m_Cos.assign(static_cast<std::size_t>(m), 1.0);
        m_Sin.assign(static_cast<std::size_t>(m), 0.0);
        for (long h = 1; h < m; h <<= 1)
            for (long k = 0; k < h; ++k) {
                const double angle = kTwoPi * static_cast<double>(k) / static_cast<double>(2 * h);
                m_Cos[static_cast<std::size_t>(h - 1 + k)] = std::cos(angle);
                m_Sin[static_cast<std::size_t>(h - 1 + k)] = -std::sin(angle);
            }
        m_Reverse.assign(static_cast<std::size_t>(m), 0);
        int bits = 0;
        while ((1L << bits) < m)
            ++bits;
        for (long i = 0; i < m; ++i) {
            long r = 0;
            for (int b = 0; b < bits; ++b)
                r |= ((i >> b) & 1L) << (bits - 1 - b);
            // With m = 8 there are three bits, so 3 (011) goes to 6 (110).
            m_Reverse[static_cast<std::size_t>(i)] = r;
        }
        m_PostCos.assign(static_cast<std::size_t>(m), 1.0);
        m_PostSin.assign(static_cast<std::size_t>(m), 0.0);
        for (long k = 0; k < m; ++k) {
            const double angle = kTwoPi * static_cast<double>(k) / static_cast<double>(2 * m);
            m_PostCos[static_cast<std::size_t>(k)] = std::cos(angle);
            m_PostSin[static_cast<std::size_t>(k)] = -std::sin(angle);
        }
    }
};

// The 2m reals of each lane packed as m complex points z = x[2j] + i x[2j+1]:
// transformed in place, then split into the power of the real transform.
// The sign of the exponent does not change a power spectrum of reals.
__attribute__((target_clones("avx2", "default"))) void BatchKernel(Lanes* re, Lanes* im, const BatchPlan& plan,
                                                                   double norm, Lanes* power)
{
    const long m = plan.m_M;
    for (long i = 0; i < m; ++i) {
        const long r = plan.m_Reverse[static_cast<std::size_t>(i)];
        // Reversal is its own inverse: without this test each pair would be swapped twice and end
        // up where it began.
        if (r > i) {
            std::swap(re[i], re[r]);
            std::swap(im[i], im[r]);
        }
    }
    for (long h = 1; h < m; h <<= 1) {
        const double* c = plan.m_Cos.data() + h - 1;
        const double* s = plan.m_Sin.data() + h - 1;
        for (long g = 0; g < m; g += 2 * h)
            for (long k = 0; k < h; ++k) {
                const Lanes ar = re[g + k];
                const Lanes ai = im[g + k];
                const Lanes br = re[g + k + h];
                const Lanes bi = im[g + k + h];
                const Lanes tr = br * c[k] - bi * s[k];
                const Lanes ti = br * s[k] + bi * c[k];
                re[g + k] = ar + tr;
                im[g + k] = ai + ti;
                re[g + k + h] = ar - tr;
                im[g + k + h] = ai - ti;
            }
    }
    const double scale = 1.0 / norm;
    for (long k = 0; k < m; ++k) {
        // The mask wraps m - 0 back to 0, so k = 0 pairs with itself; with m = 8, k = 3 pairs with
        // 5. Results go to a separate array because re[k] and im[k] are read again when the loop
        // reaches mk.
        const long mk = (m - k) & (m - 1);
        // Even and odd halves: (Z[k] + conj Z[m-k]) / 2 and (Z[k] - conj Z[m-k]) / 2i.
        const Lanes er = (re[k] + re[mk]) * 0.5;
        const Lanes ei = (im[k] - im[mk]) * 0.5;
        const Lanes orr = (im[k] + im[mk]) * 0.5;
        const Lanes oi = (re[mk] - re[k]) * 0.5;
        const double wr = plan.m_PostCos[static_cast<std::size_t>(k)];
        const double wi = plan.m_PostSin[static_cast<std::size_t>(k)];
        const Lanes xr = er + orr * wr - oi * wi;
        const Lanes xi = ei + orr * wi + oi * wr;
        const Lanes p = (xr * xr + xi * xi) * scale;
        power[k] = k == 0 ? p : p + p;
    }
}

} // namespace

void PowerSpectra(const double* series, long stride, long count, const double* window, long n, double norm,
                  double* out)
{
    if (n < 4 || (n & (n - 1)) != 0) {
        std::vector<double> x(static_cast<std::size_t>(std::max(n, 0L)));
        for (long c = 0; c < count; ++c) {
            for (long i = 0; i < n; ++i)
                x[static_cast<std::size_t>(i)] = window[i] * series[c * stride + i];
            PowerSpectrum(x.data(), n, norm, out + c * (n / 2), nullptr);
        }
        return;
    }
    const long m = n / 2;
    // Make rewrites the tables, so threads must not share one plan.
    thread_local BatchPlan plan;
    plan.Make(m);
    // Lanes on 32-byte boundaries (a std::vector of them is not promised that).
    std::vector<double> storage(static_cast<std::size_t>(3 * kLanes * m + kLanes));
    const auto address = reinterpret_cast<std::uintptr_t>(storage.data());
    // Rounding up moves the start by at most 31 bytes, and the kLanes spare doubles give 32, so
    // the three blocks of m lanes still fit.
    Lanes* re = reinterpret_cast<Lanes*>((address + 31) & ~std::uintptr_t{31});
    Lanes* im = re + m;
    Lanes* power = im + m;
    for (long c0 = 0; c0 < count; c0 += kLanes) {
        const long lanes = std::min(kLanes, count - c0);
        for (long l = 0; l < kLanes; ++l) {
            // With count = 6 the second group has two live lanes; the other two are zeroed so the
            // kernel does not work on what the previous group left there.
            if (l >= lanes) {
                for (long j = 0; j < m; ++j)
                    re[j][l] = im[j][l] = 0.0;
                continue;
            }
            const double* x = series + (c0 + l) * stride;
            for (long j = 0; j < m; ++j) {
                re[j][l] = window[2 * j] * x[2 * j];
                im[j][l] = window[2 * j + 1] * x[2 * j + 1];
            }
        }
        BatchKernel(re, im, plan, norm, power);
        for (long l = 0; l < lanes; ++l) {
            double* o = out + (c0 + l) * m;
            for (long k = 0; k < m; ++k)
                o[k] = power[k][l];
        }
    }
}
