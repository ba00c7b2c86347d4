/*
 * Checks the Fourier routines against reference tables, hand-computed cases and one another. The
 * transforms work in place on one-based arrays: element 0 is unused, so a vector has one element
 * more than the values it carries, and complex point k sits in slots 2k+1 and 2k+2. Sign 1 runs
 * forward and -1 back, with no scaling in either direction, so a round trip multiplies the data by
 * a factor that the tests spell out. Reference rows are zero-based; Column picks out one column,
 * OneBased shifts it into the layout the routines expect, and the comparisons add 1 to the index
 * again.
 */
#include "analyses/numeric/Fft.h"
#include "analyses/numeric/FftBuilds.h"
#include "analyses/numeric/NumericException.h"

#include "tests/support/ReferenceTable.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Uses at(), so a row too short for column c throws and ends the test instead of reading past the
// row.
std::vector<double> Column(const std::vector<std::vector<double>>& rows, std::size_t c)
{
    std::vector<double> out;
    for (const auto& row : rows)
        out.push_back(row.at(c));
    return out;
}

// Gives the size that tolerances are scaled by; an empty vector gives 0.
double MaxAbs(const std::vector<double>& v)
{
    double m = 0.0;
    for (double x : v)
        m = std::max(m, std::fabs(x));
    return m;
}

} // namespace

TEST(RealFft, ImpulseGivesFlatSpectrumInPackedLayout)
{
    // An impulse at the first sample has the spectrum 1+0i at each frequency. The packed form
    // stores the real values of frequency 0 and frequency n/2 in slots 1 and 2, then real and
    // imaginary pairs from frequency 1 on. For n = 4 that is 1, 1, then (1, 0); the leading 0 is
    // the unused element.
    std::vector<double> d = {0, 1, 0, 0, 0};
    RealFft(d.data(), 4, 1, nullptr);
    EXPECT_EQ(d, (std::vector<double>{0, 1, 1, 1, 0}));

    std::vector<float> f = {0, 1, 0, 0, 0};
    RealFft(f.data(), 4, 1, nullptr);
    EXPECT_EQ(f, (std::vector<float>{0, 1, 1, 1, 0}));
}

TEST(RealFft, MatchesNumpyInBothPrecisions)
{
    for (int n : {16, 1024}) {
        const auto rows = ReadReferenceTable("real_fft_" + std::to_string(n) + ".txt");
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(n));
        const auto input = Column(rows, 0);
        const auto expected = Column(rows, 1);
        // Rounding error in a transform follows the largest values, not the size of the single
        // output. A tolerance relative to each element would reject outputs that are nearly zero,
        // so both precisions are measured against the peak.
        const double scale = MaxAbs(expected);

        auto d = OneBased<double>(input);
        RealFft(d.data(), n, 1, nullptr);
        auto f = OneBased<float>(input);
        RealFft(f.data(), n, 1, nullptr);
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(d[i + 1], expected[i], 1e-12 * scale) << "n " << n << " index " << i;
            EXPECT_NEAR(f[i + 1], expected[i], 2e-6 * scale) << "n " << n << " index " << i;
        }
    }
}

// A spectrum must not depend on the processor it ran on: the AVX2 build and
// the baseline build give the same bits, forward and inverse, from lengths
// inside one cache block to 2^20, in both precisions.
template <typename T>
void ExpectBuildsAgree(long n, int isign)
{
    std::vector<T> a(static_cast<std::size_t>(n) + 1);
    for (long i = 1; i <= n; ++i)
        a[static_cast<std::size_t>(i)] =
            static_cast<T>(std::sin(0.001 * static_cast<double>(i) * static_cast<double>(i % 97)));
    // Copied before either call, because the transforms overwrite their input and both builds must
    // start from the same bits.
    std::vector<T> b = a;
    fftbuild::RealFftAvx2(a.data(), n, isign, nullptr);
    fftbuild::RealFftBaseline(b.data(), n, isign, nullptr);
    long differ = 0;
    for (std::size_t i = 1; i < a.size(); ++i)
        differ += std::memcmp(&a[i], &b[i], sizeof(T)) != 0;
    EXPECT_EQ(differ, 0) << n << " points, sign " << isign << ", " << sizeof(T) << "-byte values";
}

TEST(RealFft, BothBuildsGiveTheSameBits)
{
    // Has to come before the first call: running AVX2 instructions on a processor without them
    // would kill the whole test program. GTEST_SKIP returns from the test here.
    if (!fftbuild::HasAvx2Build())
        GTEST_SKIP() << "this processor has no AVX2";
    for (long n : {16L, 1024L, 1L << 16, 1L << 20})
        for (int isign : {1, -1}) {
            ExpectBuildsAgree<double>(n, isign);
            ExpectBuildsAgree<float>(n, isign);
        }
}

TEST(RealFft, InverseReturnsSeriesTimesHalfLength)
{
    const auto input = Column(ReadReferenceTable("real_fft_1024.txt"), 0);
    auto d = OneBased<double>(input);
    RealFft(d.data(), 1024, 1, nullptr);
    // The real inverse leaves a factor of n/2, not n: with 1024 points the series comes back 512
    // times too large, and a caller has to divide by that itself.
    RealFft(d.data(), 1024, -1, nullptr);
    for (std::size_t i = 0; i < input.size(); ++i)
        EXPECT_NEAR(d[i + 1], 512.0 * input[i], 1e-9);
}

TEST(ComplexFft, MatchesNumpyAndInverts)
{
    const auto rows = ReadReferenceTable("complex_fft_8.txt");
    ASSERT_EQ(rows.size(), 8u);
    // 8 complex points need 16 slots plus the unused element 0. In the table, columns 0 and 1 are
    // the input and columns 2 and 3 the expected spectrum.
    std::vector<double> d(17);
    for (int k = 0; k < 8; ++k) {
        d[2 * k + 1] = rows[k][0];
        d[2 * k + 2] = rows[k][1];
    }
    ComplexFft(d.data(), 8, 1, nullptr);
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(d[2 * k + 1], rows[k][2], 1e-12);
        EXPECT_NEAR(d[2 * k + 2], rows[k][3], 1e-12);
    }
    // Runs on the spectrum just computed. The complex inverse leaves a factor of n, here 8, where
    // the real one leaves n/2.
    ComplexFft(d.data(), 8, -1, nullptr);
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(d[2 * k + 1], 8.0 * rows[k][0], 1e-12);
        EXPECT_NEAR(d[2 * k + 2], 8.0 * rows[k][1], 1e-12);
    }
}

TEST(ComplexFft, LongTransformCrossesCacheBlocksCorrectly)
{
    // Long enough for the whole-array passes after the cache blocks (an odd
    // and an even number of them), both directions: a single frequency must
    // come out as one spike.
    for (const long n : {1L << 16, 1L << 17}) {
        for (const int isign : {1, -1}) {
            // Has to stay below the smaller n, 65536, so that the spike has a bin of its own in
            // both lengths.
            const long k0 = 12345;
            std::vector<double> d(2 * n + 1);
            for (long j = 0; j < n; ++j) {
                // The product is reduced modulo n first, which keeps the angle within one turn and
                // the sine and cosine accurate. k0 * j stays below 12345 * 131072, about 1.62e9,
                // so it fits even a 32-bit long. The sign is opposite to isign so that the
                // exponents cancel at bin k0, where n terms of 1 add up to n.
                const double angle =
                    -isign * 2.0 * std::numbers::pi * static_cast<double>(k0 * j % n) / static_cast<double>(n);
                d[2 * j + 1] = std::cos(angle);
                d[2 * j + 2] = std::sin(angle);
            }
            ComplexFft(d.data(), n, isign, nullptr);
            double worst = 0.0;
            for (long k = 0; k < n; ++k) {
                // Takes the expected height n off the spike's bin; what remains should be near
                // zero everywhere, so one maximum covers the whole spectrum.
                const double re = d[2 * k + 1] - (k == k0 ? static_cast<double>(n) : 0.0);
                worst = std::max(worst, std::hypot(re, d[2 * k + 2]));
            }
            EXPECT_LT(worst, 1e-7) << "n " << n << " isign " << isign;
        }
    }
}

TEST(Fft, LengthsThatAreNotPowersOfTwoAreRefused)
{
    std::vector<double> d(25);
    EXPECT_THROW(RealFft(d.data(), 12, 1, nullptr), CNumericException);
    EXPECT_THROW(ComplexFft(d.data(), 6, 1, nullptr), CNumericException);
    // The size of a negative length does not matter: -4 is refused although 4 would be accepted.
    EXPECT_THROW(RealFft(d.data(), -4, 1, nullptr), CNumericException);
    // Lengths 0 and 1 leave the data alone.
    d[1] = 3.0;
    RealFft(d.data(), 1, 1, nullptr);
    ComplexFft(d.data(), 1, 1, nullptr);
    EXPECT_EQ(d[1], 3.0);
    EXPECT_EQ(d[2], 0.0);
}

TEST(TwoRealFft, GivesTheFullSpectraOfBothSeries)
{
    const auto rows = ReadReferenceTable("real_fft_16.txt");
    const auto a = Column(rows, 0);
    const auto packed = Column(rows, 1);
    std::vector<double> b(16);
    for (int i = 0; i < 16; ++i)
        b[i] = 1.0 + i * 0.25; // any second series
    auto d1 = OneBased<double>(a);
    auto d2 = OneBased<double>(b);
    // Full spectra, not packed ones: 16 complex values for each series, 32 slots plus the unused
    // element.
    std::vector<double> fft1(33), fft2(33);
    TwoRealFft(d1.data(), d2.data(), fft1.data(), fft2.data(), 16, nullptr);

    // fft1 agrees with the packed real transform and its mirror image.
    EXPECT_NEAR(fft1[1], packed[0], 1e-12);
    EXPECT_NEAR(fft1[2], 0.0, 1e-12);
    // Slot 17 is the real part of frequency 8 (2 * 8 + 1), which the packed form keeps in its
    // second value. packed comes straight from Column and is zero-based, so that is packed[1].
    EXPECT_NEAR(fft1[17], packed[1], 1e-12);
    for (int k = 1; k < 8; ++k) {
        EXPECT_NEAR(fft1[2 * k + 1], packed[2 * k], 1e-12);
        EXPECT_NEAR(fft1[2 * k + 2], packed[2 * k + 1], 1e-12);
        // For a real series, frequency 16 - k is the complex conjugate of frequency k: same real
        // part, opposite imaginary part. With k = 1 this compares slots 31 and 32 with packed[2]
        // and -packed[3].
        EXPECT_NEAR(fft1[2 * (16 - k) + 1], packed[2 * k], 1e-12);
        EXPECT_NEAR(fft1[2 * (16 - k) + 2], -packed[2 * k + 1], 1e-12);
    }
    // fft2 agrees with the complex transform of b.
    std::vector<double> c(33);
    // Only the real slots are filled; the imaginary ones keep the 0 from the vector's
    // construction, which makes b a complex series.
    for (int j = 0; j < 16; ++j)
        c[2 * j + 1] = b[j];
    ComplexFft(c.data(), 16, 1, nullptr);
    for (int i = 1; i <= 32; ++i)
        EXPECT_NEAR(fft2[i], c[i], 1e-12) << i;
}

TEST(FftCorrelation, MatchesDirectCircularCorrelation)
{
    const auto rows = ReadReferenceTable("correlation_32.txt");
    ASSERT_EQ(rows.size(), 32u);
    auto a = OneBased<double>(Column(rows, 0));
    auto b = OneBased<double>(Column(rows, 1));
    // The output array is given 2 * 32 slots plus the unused element, though the correlation is
    // read from the first half only: lag 0 in slot 1 up to lag 31 in slot 32.
    std::vector<double> ans(65);
    FftCorrelation(a.data(), b.data(), 32, ans.data(), nullptr);
    for (int lag = 0; lag < 32; ++lag)
        EXPECT_NEAR(ans[lag + 1], rows[lag][2], 1e-11) << "lag " << lag;
}
