/*
 * Tests the Poisson tail, its logarithm and confidence limits, and the gamma, error-function and
 * normal-quantile routines they are related to. Expected values come from closed forms where one
 * exists and from reference tables otherwise. PoissonCumulative(k, a, b) is the chance of k or
 * more events when the mean is a * b. Tolerances follow the method in use, so several tests sit on
 * both sides of the point where a routine changes formula. The last argument is an error reporter;
 * it is null except where a warning is expected.
 */
#include "analyses/numeric/Probability.h"

#include "tests/support/ReferenceTable.h"
#include "../support/FakeAppServices.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

TEST(PoissonCumulative, SmallCountsAndTheTwoMethods)
{
    // Zero or more events is certain, so the result is exactly 1. One or more with mean 2 is 1 -
    // e^-2, about 0.8647.
    EXPECT_EQ(PoissonCumulative(0, 5.0, 1.0, nullptr), 1.0);
    EXPECT_NEAR(PoissonCumulative(1, 2.0, 1.0, nullptr), 1.0 - std::exp(-2.0), 1e-15);
    // 19 sums terms, 20 uses the incomplete gamma; both against scipy. The
    // Lanczos log-gamma limits the second to about 1e-10 relative.
    for (const auto& row : ReadReferenceTable("poisson_tail.txt")) {
        const int k = static_cast<int>(row[0]);
        // The small absolute part keeps the relative tolerance usable when the tail itself is
        // almost 0.
        const double tolerance = k < 20 ? 1e-13 : 5e-10 * row[2] + 1e-15;
        EXPECT_NEAR(PoissonCumulative(k, row[1], 1.0, nullptr), row[2], tolerance) << k << " " << row[1];
        // Only the product of the two arguments counts. Dividing by 4 is exact in binary, so the
        // mean is the same number as in the line before.
        EXPECT_NEAR(PoissonCumulative(k, row[1] / 4, 4.0, nullptr), row[2], tolerance) << k << " " << row[1];
    }
    // Ties the two methods together at their border: P(X >= 20) = P(X >= 19) - P(X = 19). The last
    // term is e^-20 * 20^19 / 19!, taken through logarithms, with lgamma(20) = ln 19!.
    EXPECT_NEAR(PoissonCumulative(20, 20.0, 1.0, nullptr), PoissonCumulative(19, 20.0, 1.0, nullptr) -
                std::exp(-20.0 + 19 * std::log(20.0) - std::lgamma(20.0)), 1e-11);
}

TEST(PoissonSurprise, LogOfTailAndCapForZero)
{
    EXPECT_NEAR(PoissonSurprise(1, 2.0, 1.0, nullptr), -std::log10(1.0 - std::exp(-2.0)), 1e-14);
    // With mean 0 the tail is 0 and its logarithm infinite; the result is capped at 300. Counts 5
    // and 30 reach that cap through the summing and the gamma method.
    EXPECT_EQ(PoissonSurprise(5, 0.0, 1.0, nullptr), 300.0);
    EXPECT_EQ(PoissonSurprise(30, 0.0, 1.0, nullptr), 300.0);
}

TEST(IncompleteGamma, LogGammaAndPMatchScipy)
{
    for (const auto& row : ReadReferenceTable("log_gamma.txt"))
        EXPECT_NEAR(LogGamma(row[0]), row[1], 1e-10 * std::max(1.0, std::fabs(row[1]))) << row[0];
    for (const auto& row : ReadReferenceTable("incomplete_gamma.txt"))
        EXPECT_NEAR(IncompleteGammaP(row[0], row[1], nullptr), row[2], 5e-10 * row[2] + 1e-15)
            << row[0] << " " << row[1];
}

TEST(IncompleteGamma, NonConvergenceWarnsAndReturnsLastValue)
{
    FakeErrorReporting errors;
    // Near x = a the number of terms needed grows roughly with the square root of a, about a
    // million here. The routine gives up, reports a single warning and still returns a number.
    const double q = IncompleteGammaP(1e12, 1e12 + 2.0, &errors);
    ASSERT_EQ(errors.m_Reports.size(), 1u);
    EXPECT_EQ(errors.m_Reports[0].level, IErrorReporting::Level::Warning);
    EXPECT_EQ(errors.m_Reports[0].text, "Poisson Probability Function did not converge");
    EXPECT_FALSE(std::isnan(q));
}

TEST(InverseErf, BranchesAndAccuracy)
{
    // The true value at 1 and -1 is infinite; the routine answers 0 there.
    EXPECT_EQ(InverseErf(1.0), 0.0);
    EXPECT_EQ(InverseErf(-1.0), 0.0);
    EXPECT_EQ(InverseErf(0.0), 0.0);
    // 0.7 takes the central formula, just above it the tail formula; they meet.
    EXPECT_NEAR(InverseErf(0.7), InverseErf(0.7000001), 1e-5);
    // The two formulas differ by 1e-6 at 0.7: pin the central one there.
    EXPECT_NEAR(InverseErf(0.7), 0.7328684304551611, 1e-13);
    EXPECT_NEAR(InverseErf(-0.7), -0.7328684304551611, 1e-13);
    // The function is odd, and this checks it in the tail formula; the pair at 0.7 and -0.7 does
    // so for the central one.
    EXPECT_NEAR(InverseErf(-0.8), -InverseErf(0.8), 1e-15);
    for (const auto& row : ReadReferenceTable("inverse_erf.txt"))
        EXPECT_NEAR(InverseErf(row[0]), row[1], 1e-6 * std::max(1.0, std::fabs(row[1]))) << row[0];
}

TEST(TwoSidedZ, NormalQuantiles)
{
    // The argument is a confidence in percent. Zero, negative and NaN give 0, and 100, whose true
    // quantile is infinite, gives 100.
    EXPECT_EQ(TwoSidedZ(0.0), 0.0);
    EXPECT_EQ(TwoSidedZ(-5.0), 0.0);
    EXPECT_EQ(TwoSidedZ(std::numeric_limits<double>::quiet_NaN()), 0.0);
    EXPECT_EQ(TwoSidedZ(100.0), 100.0);
    // 95 percent leaves 2.5 percent in each tail, so z is 1.95996; the tolerance allows for the
    // rounded 1.96.
    EXPECT_NEAR(TwoSidedZ(95.0), 1.96, 1e-4);
    for (const auto& row : ReadReferenceTable("normal_quantiles.txt"))
        EXPECT_NEAR(TwoSidedZ(row[0]), row[1], 2e-6 * std::max(1.0, row[1])) << row[0];
}

TEST(PoissonConfidenceLimits, NormalAboveThirtyPoissonBelow)
{
    // Starts from values that no limit can take, so the checks show that both outputs were
    // written.
    double low = -1, high = -1;
    PoissonConfidenceLimits(100.0, 95.0, low, high, nullptr);
    // Above 30 the limits are mean ± z * sqrt(mean): 100 ± 1.96 * 10.
    EXPECT_NEAR(low, 80.4, 0.01);
    EXPECT_NEAR(high, 119.6, 0.01);

    PoissonConfidenceLimits(0.0, 95.0, low, high, nullptr);
    EXPECT_EQ(low, 0.0);
    EXPECT_EQ(high, 0.0);
    PoissonConfidenceLimits(std::numeric_limits<double>::quiet_NaN(), 95.0, low, high, nullptr);
    EXPECT_EQ(low, 0.0);
    EXPECT_EQ(high, 0.0);

    // Mean 5: P(X >= 2) = 0.9596 is the first tail below 0.975, so low = 1;
    // P(X >= 11) = 0.0137 is the first below 0.025, so high = 10.
    PoissonConfidenceLimits(5.0, 95.0, low, high, nullptr);
    EXPECT_EQ(low, 1.0);
    EXPECT_EQ(high, 10.0);
}
