// The batched power spectra of the spectrograms against one PowerSpectrum per
// window.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "analyses/numeric/Spectra.h"

namespace {

// Feeds seeded noise to PowerSpectra and compares each window's spectrum with PowerSpectrum run on
// the same stretch, multiplied by the same Hann window and given the same norm.
TEST(PowerSpectraBatchTest, EqualsOneSpectrumPerWindow)
{
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (long n : {4L, 8L, 64L, 512L, 4096L}) {
        for (long count : {1L, 4L, 7L}) {
            // From n = 8 on the stride is shorter than a window, so windows overlap. For n = 8 and
            // 4 windows the stride is 5 and the series has 5 * 3 + 8 = 23 values, ending exactly
            // with the last window.
            const long stride = n / 4 + 3;
            std::vector<double> series(static_cast<size_t>(stride * (count - 1) + n));
            for (double& v : series)
                v = noise(rng);
            std::vector<double> window(static_cast<size_t>(n));
            const double power = HannWindow(window.data(), n);
            const double norm = static_cast<double>(n) * power;
            // Power cannot be negative, so a value left unwritten shows up as -1.
            std::vector<double> batch(static_cast<size_t>(count * n / 2), -1.0);
            PowerSpectra(series.data(), stride, count, window.data(), n, norm, batch.data());
            std::vector<double> x(static_cast<size_t>(n));
            std::vector<double> one(static_cast<size_t>(n / 2));
            for (long c = 0; c < count; ++c) {
                for (long i = 0; i < n; ++i)
                    x[static_cast<size_t>(i)] = window[static_cast<size_t>(i)] * series[static_cast<size_t>(c * stride + i)];
                PowerSpectrum(x.data(), n, norm, one.data(), nullptr);
                for (long k = 0; k < n / 2; ++k)
                    EXPECT_NEAR(batch[static_cast<size_t>(c * n / 2 + k)], one[static_cast<size_t>(k)],
                                1e-12 * (1.0 + one[static_cast<size_t>(k)]))
                        << "n " << n << " window " << c << " value " << k;
            }
        }
    }
}

} // namespace
