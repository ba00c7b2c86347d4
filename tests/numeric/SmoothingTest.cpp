/*
 * Covers building a smoothing kernel and applying it to a series. MakeSmoothingKernel fills a
 * vector and returns its length, which is odd for the known types so that there is a central
 * weight; SmoothArray then replaces the series by its weighted averages, using a work array of the
 * same length. Weights need not add up to 1, because the averaging divides by the sum of those
 * used. The remaining cases are the limits: extreme widths, series ends, NaN values and zero
 * weights.
 */
#include "analyses/numeric/NumericException.h"
#include "analyses/numeric/Smoothing.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

TEST(MakeSmoothingKernel, LengthsOfBoxcarAndGaussian)
{
    struct Case {
        int type;
        double width;
        int length;
    };
    // A boxcar has an odd number of bins, at least 3: 4 becomes 5, 1 becomes 3 and 7.9 becomes 7.
    // The Gaussian lengths fit 4h + 1 with h = (m + 1) / 2, where m is the boxcar length for that
    // width: 2 gives m = 3, h = 2, length 9. The unknown type 7 gives an empty kernel.
    const Case cases[] = {{SMOOTH_BOXCAR, 4.0, 5}, {SMOOTH_BOXCAR, 1.0, 3}, {SMOOTH_BOXCAR, 7.9, 7},
                          {SMOOTH_GAUSSIAN, 2.0, 9}, {SMOOTH_GAUSSIAN, 5.0, 13}, {7, 3.0, 0}};
    for (const Case& c : cases) {
        // The old content must go, also for the unknown type, where the size has to drop to 0.
        std::vector<double> kernel = {42.0};
        EXPECT_EQ(MakeSmoothingKernel(c.type, c.width, kernel), c.length) << c.type << " " << c.width;
        EXPECT_EQ(static_cast<int>(kernel.size()), c.length);
    }
    std::vector<double> box;
    MakeSmoothingKernel(SMOOTH_BOXCAR, 4.0, box);
    EXPECT_EQ(box, std::vector<double>(5, 1.0));
}

TEST(MakeSmoothingKernel, GaussianHasHalfMaximumAtHalfWidth)
{
    std::vector<double> kernel;
    const int k = MakeSmoothingKernel(SMOOTH_GAUSSIAN, 4.0, kernel);
    ASSERT_EQ(k, 13); // m = 5, h = 3
    EXPECT_DOUBLE_EQ(kernel[6], 1.0);
    // The width is the full width at half maximum: for 4 bins the weight falls to 0.5 two bins
    // either side of the centre, index 6.
    EXPECT_NEAR(kernel[6 + 2], 0.5, 1e-12);
    EXPECT_NEAR(kernel[6 - 2], 0.5, 1e-12);
}

TEST(MakeSmoothingKernel, WideGaussianKeepsItsShape)
{
    // Offsets beyond 46341 bins square past the int range.
    std::vector<double> kernel;
    const int k = MakeSmoothingKernel(SMOOTH_GAUSSIAN, 60000.0, kernel);
    ASSERT_EQ(k, 4 * 30001 + 1);
    const int centre = k / 2;
    EXPECT_DOUBLE_EQ(kernel[centre], 1.0);
    EXPECT_NEAR(kernel[centre + 30000], 0.5, 1e-12);
    // The first weight lies 60002 bins from the centre. That squares to about 3.6e9, above the int
    // limit of 2147483647; the right value is close to 2^-4, or 0.0625.
    EXPECT_NEAR(kernel[0], std::exp(-60002.0 * 60002.0 * 4.0 * std::log(2.0) / (60000.0 * 60000.0)), 1e-15);
    // A square that wrapped to a negative number would turn the exponent positive and the weight
    // above 1. ASSERT stops at the first such bin instead of listing thousands.
    for (int i = 0; i < k; ++i)
        ASSERT_LE(kernel[i], 1.0) << i;
}

TEST(MakeSmoothingKernel, WidthOutOfRangeIsRefused)
{
    std::vector<double> kernel;
    // Neither NaN nor 1e300 can be turned into a bin count, so both throw before a kernel is sized
    // from them.
    EXPECT_THROW(MakeSmoothingKernel(SMOOTH_BOXCAR, std::nan(""), kernel), CNumericException);
    EXPECT_THROW(MakeSmoothingKernel(SMOOTH_GAUSSIAN, 1e300, kernel), CNumericException);
    // A zero Gaussian width leaves the series as it is.
    const int k = MakeSmoothingKernel(SMOOTH_GAUSSIAN, 0.0, kernel);
    // Width 0 is treated like the smallest kernel, 9 bins with the centre at index 4. The centre
    // must be 1 although offset and width are both 0 there.
    ASSERT_EQ(k, 9);
    EXPECT_EQ(kernel[4], 1.0);
    EXPECT_EQ(kernel[0], 0.0);
}

TEST(SmoothArray, BoxcarRenormalisesAtTheEnds)
{
    std::vector<double> values = {1, 2, 3};
    std::vector<double> work(3);
    const std::vector<double> kernel(3, 1.0);
    EXPECT_EQ(SmoothArray(values.data(), 3, work.data(), kernel.data(), 3), 1);
    // At the ends only the weights that fall on data count: (1 + 2) / 2 = 1.5 and (2 + 3) / 2 =
    // 2.5. Dividing by the full 3 would pull the ends towards 0.
    EXPECT_DOUBLE_EQ(values[0], 1.5);
    EXPECT_DOUBLE_EQ(values[1], 2.0);
    EXPECT_DOUBLE_EQ(values[2], 2.5);
}

TEST(SmoothArray, IdenticalValuesStayExactAndNanRules)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> kernel;
    const int k = MakeSmoothingKernel(SMOOTH_GAUSSIAN, 3.0, kernel);
    std::vector<double> same(20, 0.1);
    same[5] = nan; // a NaN among identical values does not count as different
    std::vector<double> work(20);
    SmoothArray(same.data(), 20, work.data(), kernel.data(), k);
    // Compared exactly: averaging 0.1 with Gaussian weights could change the last bits, so a
    // constant series must come back as it was. The NaN at index 5 comes back as 0.1 too.
    for (double v : same)
        EXPECT_EQ(v, 0.1);

    std::vector<double> mixed = {1, 2, nan, 4, 5, 6, 7, 8, 9, 10};
    const std::vector<double> box(3, 1.0);
    SmoothArray(mixed.data(), 10, work.data(), box.data(), 3);
    // Once the values differ, a NaN spreads to each average whose window touches it, here indices
    // 1 and 3 around index 2. Index 5 is clear of it: (5 + 6 + 7) / 3 = 6.
    EXPECT_TRUE(std::isnan(mixed[1]));
    EXPECT_TRUE(std::isnan(mixed[3]));
    EXPECT_DOUBLE_EQ(mixed[5], 6.0);

    // Zero weights give 0 rather than a division by zero.
    std::vector<double> values = {3, 4};
    const std::vector<double> zero(3, 0.0);
    SmoothArray(values.data(), 2, work.data(), zero.data(), 3);
    EXPECT_EQ(values[0], 0.0);
}
