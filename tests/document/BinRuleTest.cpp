// The seconds-form bin rule: quotients a rounding beside a whole number are
// that number; quotients that are truly not whole are left alone.
#include "document/BinRule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

TEST(BinRule, QuotientsOnABinEdgeAreWhole)
{
    struct Case {
        int64_t ticks;
        double frequency, bin;
        double bin0, count;
    } cases[] = {
        {9, 1000.0, 0.0015, 6.0, 6.0},      // 5.999999999999999 in doubles
        {18, 1000.0, 0.0015, 12.0, 12.0},   // 11.999999999999998
        {10, 1000.0, 0.0015, 6.0, 7.0},     // 6.67
        {2250, 25000.0, 0.0001, 900.0, 900.0},
        {2251, 25000.0, 0.0001, 900.0, 901.0},
        {-9, 1000.0, 0.0015, -6.0, -6.0},
        {4094, 1000.0, 0.001, 4094.0, 4094.0},
        {0, 1000.0, 0.0015, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        EXPECT_EQ(binrule::TickBin(c.ticks, c.frequency, c.bin), c.bin0);
        EXPECT_EQ(binrule::TickBinCount(c.ticks, c.frequency, c.bin), c.count);
    }
    EXPECT_EQ(std::floor(binrule::Quotient(0.009, 0.0015)), 6.0);
    EXPECT_EQ(std::floor(binrule::Quotient(0.145, 0.0025)), 58.0);
    EXPECT_EQ(std::ceil(binrule::SpanQuotient(-0.035, 0.035, 0.0025)), 28.0);
    EXPECT_EQ(std::ceil(binrule::SpanQuotient(-0.145, 0.05, 0.0025)), 78.0);
    // The operands' roundings count at their size: 1.0015 - 1 is 1.5e-3
    // only to 1e-16, some hundred ulps of the quotient.
    EXPECT_EQ(std::ceil(binrule::SpanQuotient(1.0, 1.0015, 0.0015)), 1.0);
}

TEST(BinRule, QuotientsThatAreNotWholeStay)
{
    // 44.1 kHz ticks and 1.5 ms bins: a quotient is at least 1/6615 from a
    // whole number.
    for (int64_t t : {1, 66, 67, 6614, 6616, 2000000000})
        EXPECT_NE(binrule::TickQuotient(t, 44100.0, 0.0015), std::nearbyint(binrule::TickQuotient(t, 44100.0, 0.0015)))
            << t;
    EXPECT_EQ(binrule::SnapToWhole(2.5), 2.5);
    EXPECT_EQ(binrule::SnapToWhole(1.0 + 1e-12), 1.0 + 1e-12);
    EXPECT_TRUE(std::isnan(binrule::SnapToWhole(std::nan(""))));
    EXPECT_EQ(binrule::SnapToWhole(INFINITY), INFINITY);
}
