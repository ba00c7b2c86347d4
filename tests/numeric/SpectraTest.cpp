/*
 * Tests the window, the power spectrum and the removal of a straight line, which prepare and
 * analyse a series in the frequency domain. HannWindow and PowerSpectrum use zero-based arrays,
 * while LinearDetrend is one-based and leaves element 0 out. PowerSpectrum turns n values into n/2
 * powers, from frequency 0 up, and divides them by the norm passed in.
 */
#include "analyses/numeric/Spectra.h"

#include "tests/support/ReferenceTable.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

TEST(HannWindow, PeriodicFormAndSumOfSquares)
{
    std::vector<double> w(4);
    // The periodic form divides by n, not n - 1, so the 0 at the start is not repeated at the end.
    // The return value is the sum of squares: 0 + 0.25 + 1 + 0.25 = 1.5.
    EXPECT_NEAR(HannWindow(w.data(), 4), 1.5, 1e-14);
    const double expected[] = {0.0, 0.5, 1.0, 0.5};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(w[i], expected[i], 1e-14);
}

TEST(PowerSpectrum, ConstantHasOnlyFrequencyZero)
{
    const double c = 1.5;
    std::vector<double> values(8, c);
    // Filled with -1, which no power can be, so an entry left unwritten shows up.
    std::vector<double> out(4, -1.0);
    PowerSpectrum(values.data(), 8, 1.0, out.data(), nullptr);
    // Power is the squared magnitude of the plain sum: 8 * 1.5 = 12, and 12 squared is 144 = 64 *
    // 2.25.
    EXPECT_NEAR(out[0], 64 * c * c, 1e-12);
    for (int k = 1; k < 4; ++k)
        EXPECT_NEAR(out[k], 0.0, 1e-12);
}

TEST(PowerSpectrum, MatchesNumpyWithNorm)
{
    const auto rows = ReadReferenceTable("power_spectrum_64.txt");
    // One table holds both parts: 64 input values, then the 32 expected powers without the norm.
    ASSERT_EQ(rows.size(), 96u);
    std::vector<double> values;
    for (int i = 0; i < 64; ++i)
        values.push_back(rows[i][0]);
    std::vector<double> out(32);
    PowerSpectrum(values.data(), 64, 4.0, out.data(), nullptr);
    for (int k = 0; k < 32; ++k)
        EXPECT_NEAR(out[k], rows[64 + k][0] / 4.0, 1e-10) << k;
}

TEST(LinearDetrend, RemovesLineAndMean)
{
    std::vector<float> line = {0, 1, 2, 3};
    LinearDetrend(line.data(), 3);
    for (int i = 1; i <= 3; ++i)
        EXPECT_NEAR(line[i], 0.0f, 1e-6f);

    // A line plus alternating noise leaves the noise, centred.
    std::vector<float> d(9);
    for (int i = 1; i <= 8; ++i)
        d[i] = 2.0f * i - 7.0f + (i % 2 ? 1.0f : -1.0f);
    LinearDetrend(d.data(), 8);
    double sum = 0.0;
    for (int i = 1; i <= 8; ++i)
        sum += d[i];
    // A least-squares fit with a constant term leaves residuals that add up to 0, apart from float
    // rounding.
    EXPECT_NEAR(sum, 0.0, 1e-5);
    // Not exactly 1 and -1, because the alternation itself has a slight slope, -4/42 per step,
    // that goes with the line. The first value ends near 0.67 and the second near -1.24.
    EXPECT_GT(d[1], 0.5f);
    EXPECT_LT(d[2], -0.5f);

    // One value: only the mean goes.
    std::vector<float> one = {0, 5};
    LinearDetrend(one.data(), 1);
    EXPECT_EQ(one[1], 0.0f);
}
