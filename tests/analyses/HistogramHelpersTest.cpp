/*
 * Checks the histogram helpers directly on small hand-made data, without running an analysis. The
 * peak and trough statistics take their settings from a parameter list and leave named numbers in
 * a result, which the tests look up by name, while the extremum and width helpers answer through
 * pointers. The binning tests use a 1 kHz variable, so a tick is 1 ms and a bin of 0.01 s is 10
 * ticks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "analyses/HistogramHelpers.h"
#include "document/Par.h"

namespace {

struct Helpers : ::testing::Test {
    ~Helpers() override { DeleteParameters(params); }
    static std::unique_ptr<CPar> Histogram(std::vector<double> values)
    {
        auto h = std::make_unique<CPar>("H", 0, 0.0, 1.0, 0);
        h->m_Values = std::move(values);
        return h;
    }
    // A missing name fails the test as well as giving 0.0, so a lost statistic cannot pass where
    // 0.0 is expected.
    double Stat(const CPar& result, const char* name)
    {
        for (const CPar* sub : result.m_SubValues)
            if (sub->m_Name == name)
                return sub->m_Value;
        ADD_FAILURE() << name;
        return 0.0;
    }
    ParList params;
};

TEST_F(Helpers, PeakWithoutTrough)
{
    params.push_back(new CPar("Peak width (bins)", 1, "1\n3\n5"));
    auto h = Histogram({1, 2, 9, 2, 1, 1});
    CPar result("R", PAR_LIST);
    AddPeakTroughStatistics(params, h.get(), 6, -0.3, 0.1, &result);
    ASSERT_EQ(result.m_SubValues.size(), 12u);
    EXPECT_EQ(result.m_SubValues[0]->m_Name, "Background Mean");
    EXPECT_EQ(result.m_SubValues[11]->m_Name, "Trough Width at Half Height");
    EXPECT_EQ(Stat(result, "Background Mean"), 1.0);
    EXPECT_EQ(Stat(result, "Background Stdev"), 0.0);
    // The background does not vary, and a deviation of 0 gives a z-score of 0, not infinity or
    // NaN.
    EXPECT_EQ(Stat(result, "Peak Z-score"), 0.0);
    EXPECT_EQ(Stat(result, "Peak/Mean"), 9.0);
    // Positions are bin centres: bin 2 lies at -0.3 + 2.5 * 0.1.
    EXPECT_DOUBLE_EQ(Stat(result, "Peak Position"), -0.05);
    EXPECT_EQ(Stat(result, "Peak Half Height"), 5.0);
    // On both sides the height drops from 9 to 2 within one bin and crosses 5 after 4/7 of it,
    // hence 8/7 bins of 0.1.
    EXPECT_DOUBLE_EQ(Stat(result, "Peak Width at Half Height"), 0.1 * 8.0 / 7.0);
    for (const char* name : {"Trough Z-score", "Trough/Mean", "Trough Position", "Trough Half Height",
                             "Trough Width at Half Height"})
        EXPECT_TRUE(std::isnan(Stat(result, name))) << name;
}

TEST_F(Helpers, PlateausShouldersAndMissingCrossings)
{
    int index = -1;
    double value = 0.0;
    auto plateau = Histogram({1, 5, 5, 5, 2, 0});
    // Bins 1 to 3 tie at 5, and the middle one is expected.
    EXPECT_EQ(FindHistogramExtremum(1, plateau.get(), &index, &value, 1), 1);
    EXPECT_EQ(index, 2);
    // The minimum, 0, sits in the last bin: it is rejected with a first argument of 1 and accepted
    // with 0.
    EXPECT_EQ(FindHistogramExtremum(1, plateau.get(), &index, &value, 0), 0);
    EXPECT_EQ(FindHistogramExtremum(0, plateau.get(), &index, &value, 0), 1);
    EXPECT_EQ(index, 5);
    EXPECT_EQ(FindHistogramExtremum(1, nullptr, &index, &value, 1), 0);

    // Shoulders leave one background bin: no mean, no z-score.
    params.push_back(new CPar("Background", 1, "a\nb"));
    params.push_back(new CPar("Left shoulder (less than)", 1.0));
    params.push_back(new CPar("Right shoulder (more than)", 100.0));
    auto h = Histogram({1, 2, 9, 2, 1});
    CPar result("R", PAR_LIST);
    AddPeakTroughStatistics(params, h.get(), 5, 0.0, 1.0, &result);
    EXPECT_TRUE(std::isnan(Stat(result, "Background Mean")));
    EXPECT_TRUE(std::isnan(Stat(result, "Peak Z-score")));
    EXPECT_EQ(Stat(result, "Peak Position"), 2.5);

    // With both shoulders at the centre every other bin is background.
    DeleteParameters(params);
    params.push_back(new CPar("Background", 1, "a\nb"));
    params.push_back(new CPar("Left shoulder (less than)", 2.0));
    params.push_back(new CPar("Right shoulder (more than)", 3.0));
    CPar both("R", PAR_LIST);
    AddPeakTroughStatistics(params, h.get(), 5, 0.0, 1.0, &both);
    // Bins 0, 1, 3 and 4 hold 1, 2, 2 and 1.
    EXPECT_DOUBLE_EQ(Stat(both, "Background Mean"), 1.5);

    double half = 0.0, width = 0.0;
    auto rising = Histogram({0, 1, 9, 8, 7});
    PeakWidthAtHalfHeight(rising.get(), 1.0, 2, 9.0, 1.0, &half, &width);
    EXPECT_EQ(half, 5.0);
    // To the right of the peak the values stop at 7 and never come down to 5, so there is no
    // width.
    EXPECT_TRUE(std::isnan(width));
    auto dip = Histogram({8, 8, 0, 4, 8});
    TroughWidthAtHalfHeight(dip.get(), 1.0, 2, 0.0, 8.0, &half, &width);
    EXPECT_EQ(half, 4.0);
    // The right side reaches 4 exactly one bin from the minimum, the left side halfway between 0
    // and 8.
    EXPECT_DOUBLE_EQ(width, 1.0 + 0.5);
}

TEST_F(Helpers, MarkedTimestampsIntoBinsFromOne)
{
    CPar var("N", 1000.0, 0);
    var.m_Timestamps = {99, 100, 120, 149, 150, 160};
    std::vector<int> marks = {1, 1, 0, 1, 1, 1};
    std::vector<float> bins(6, 0.0f);
    int counter = 0;
    BinMarkedTimestamps(bins.data(), &var, 100, 155, 10, 5, marks, &counter);
    // 99 is before the range and 120 is unmarked. 150 has offset 50, past the five bins, so it
    // enters no bin but is still counted in counter.
    EXPECT_EQ(bins, (std::vector<float>{0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(counter, 3);

    std::fill(bins.begin(), bins.end(), 0.0f);
    BinMarkedTimestampsSec(bins.data(), &var, 100, 161, 0.01, 5, marks, nullptr);
    EXPECT_EQ(bins, (std::vector<float>{0, 1, 0, 0, 0, 3})); // 150 and 160 go to the last bin
}

TEST_F(Helpers, BinCountSpread)
{
    CPar var("N", 1000.0, 0);
    var.m_Timestamps = {0, 1, 2, 15, 30, 31};
    // Bins of 10 ticks over 0..40: counts 3, 1, 0, 2 (the range's end makes no bin).
    const double sd = BinCountStdDev(&var, nullptr, 0.01, 1, 0, 40);
    // The variance divides by the number of bins, not by one less: 14 / 4 - 2.25 = 1.25.
    EXPECT_NEAR(sd, std::sqrt((9 + 1 + 0 + 4) / 4.0 - 1.5 * 1.5), 1e-12);
    CPar intervals("I", PAR_INTERVALS);
    intervals.m_Timestamps = {0, 30};
    intervals.m_Ends = {10, 40};
    // Two ranges of one bin each: counts 3 (0, 1, 2; 10 is the end) and 2.
    EXPECT_NEAR(BinCountStdDev(&var, &intervals, 0.01, 2, 0, 0), 0.5, 1e-12);
    EXPECT_EQ(BinCountStdDev(&var, nullptr, 0.0, 1, 0, 40), 0.0);
    // A bin of 1000 ticks does not fit into the 40 ticks of the range, which gives 0.
    EXPECT_EQ(BinCountStdDev(&var, nullptr, 1.0, 1, 0, 40), 0.0);
}

} // namespace
