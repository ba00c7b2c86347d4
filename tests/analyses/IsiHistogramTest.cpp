/*
 * Runs the interspike interval analysis on small trains whose intervals can be worked out by hand,
 * then on long random ones against a plain loop. A test sets parameters, adds variables to the
 * view and calls Run, which leaves one result per shown variable in m_Results, after any added bin
 * columns. Tests that run more than once empty the parameters, and where needed the results, in
 * between. In the short trains a tick is 1 ms.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "analyses/IsiHistogram.h"
#include "tests/analyses/SpikeTrainTestUtil.h"

namespace {

class IsiHistogramTest : public SpikeTrainTest {
protected:
    int Run() { return CalcIsiHistograms(*m_Doc, m_Params, m_Results, &m_First, &m_View); }
    void Range(double lo, double hi, double bin)
    {
        Number("Min interval (sec)", lo);
        Number("Max interval (sec)", hi);
        Number("Bin (sec)", bin);
    }
};

TEST_F(IsiHistogramTest, CountsAndStatistics)
{
    Range(0.002, 0.012, 0.002);
    // Intervals 2, 3, 12 (the upper end: listed, not counted), 2, 5 ms.
    Neuron("N", {100, 102, 105, 117, 119, 124});
    ASSERT_EQ(Run(), 1);
    const CPar* group = m_Results[0];
    // The bins start at 2 ms and are 2 ms wide: 2, 3 and 2 fall into [2, 4), and 5 into [4, 6).
    EXPECT_EQ(Column(group), (std::vector<double>{3, 1, 0, 0, 0}));
    EXPECT_DOUBLE_EQ(Scalar(group, "XMin"), 0.002);
    EXPECT_DOUBLE_EQ(Scalar(group, "XMax"), 0.012);
    EXPECT_EQ(Scalar(group, "Spikes"), 6.0);
    EXPECT_DOUBLE_EQ(Scalar(group, "Filter Length"), 20.0);
    EXPECT_DOUBLE_EQ(Scalar(group, "Mean Freq."), 6.0 / 20.0);
    EXPECT_NEAR(Scalar(group, "Mean ISI"), 0.0048, 1e-15);
    // Deviations in ms from the mean of 24 / 5 = 4.8. The sum is divided by 4, one less than the
    // number of intervals.
    const double sd = std::sqrt((2.8 * 2.8 + 1.8 * 1.8 + 7.2 * 7.2 + 2.8 * 2.8 + 0.2 * 0.2) / 4.0) / 1000.0;
    EXPECT_NEAR(Scalar(group, "St. Dev. ISI"), sd, 1e-15);
    EXPECT_NEAR(Scalar(group, "Coeff. Var. ISI"), sd / 0.0048, 1e-12);
    EXPECT_DOUBLE_EQ(Scalar(group, "Median ISI"), 0.003);
    // The mode is the centre of the fullest bin, [2, 4) ms, and equals the median only by
    // coincidence.
    EXPECT_DOUBLE_EQ(Scalar(group, "Mode ISI"), 0.003);
    EXPECT_DOUBLE_EQ(Scalar(group, "YMax"), 3.0);
    EXPECT_DOUBLE_EQ(Scalar(group, "Mean Hist."), 0.8);
    // Over the five bins the variance divides by 5, unlike that of the intervals: (9 + 1) / 5 -
    // 0.8 * 0.8 = 1.36.
    EXPECT_NEAR(Scalar(group, "St. Dev. Hist."), std::sqrt(1.36), 1e-12);
    EXPECT_NEAR(Scalar(group, "St. Err. Mean Hist."), std::sqrt(1.36 / 5.0), 1e-12);
}

TEST_F(IsiHistogramTest, NormalizationsAndTheLastBinPastTheMaximum)
{
    Range(0.0, 0.5, 0.3);
    Choice("Normalization", 2);
    Neuron("N", {0, 100, 650, 1000});
    ASSERT_EQ(Run(), 1);
    // Intervals 0.1, 0.55 and 0.35 s; two bins reach 0.6 s.
    EXPECT_DOUBLE_EQ(Scalar(m_Results[0], "XMax"), 0.6);
    const std::vector<double>& h = Column(m_Results[0]);
    ASSERT_EQ(h.size(), 2u);
    EXPECT_DOUBLE_EQ(h[0], 1.0 / (3 * 0.3));
    // 0.55 s lies past the maximum asked for but inside the second bin, [0.3, 0.6), so it counts
    // with 0.35 s. This normalization divides by the number of intervals and the bin width.
    EXPECT_DOUBLE_EQ(h[1], 2.0 / (3 * 0.3));

    DeleteParameters(m_Params);
    DeleteParameters(m_Results);
    Range(0.0, 0.5, 0.3);
    Choice("Normalization", 1);
    ASSERT_EQ(Run(), 1);
    // Here the counts are divided by the number of intervals alone.
    EXPECT_DOUBLE_EQ(Column(m_Results[0])[1], 2.0 / 3.0);
}

TEST_F(IsiHistogramTest, PairsStayInsideOneFilterInterval)
{
    Range(0.0, 0.5, 0.001);
    Choice("Interval filter", Filter({0, 200}, {100, 300}));
    Neuron("N", {10, 20, 150, 210, 240, 300, 301});
    ASSERT_EQ(Run(), 1);
    const CPar* group = m_Results[0];
    // 10-20, 210-240, 240-300; 20-150 spans the gap, 300-301 leaves the interval.
    EXPECT_EQ(Scalar(group, "Spikes"), 4.0);
    EXPECT_EQ(Column(group)[10], 1.0);
    EXPECT_EQ(Column(group)[30], 1.0);
    // The spike at 300 sits on the end of its filter interval and still closes a pair.
    EXPECT_EQ(Column(group)[60], 1.0);
    EXPECT_DOUBLE_EQ(Scalar(group, "Filter Length"), 0.2);
}

TEST_F(IsiHistogramTest, OverlappingFilterIntervalsNeverOverrunTheIntervalList)
{
    Range(0.0, 0.5, 0.001);
    // Overlapping intervals (a file that was not checked) hand the same pairs over again.
    Choice("Interval filter", Filter({0, 0, 0, 5}, {1000, 1000, 1000, 900}));
    std::vector<int32_t> ticks;
    for (int t = 0; t < 1000; t += 10)
        ticks.push_back(t);
    Neuron("N", ticks);
    ASSERT_EQ(Run(), 1);
    // The 100 spikes make 99 pairs in each of the three full intervals, and the 90 from 10 to 900
    // make 89 in the last. That is 386 intervals, far more than the train has spikes, so the spike
    // count is no bound for the list.
    EXPECT_EQ(Scalar(m_Results[0], "Spikes"), 99 * 3 + 89 + 1.0);
    EXPECT_EQ(Column(m_Results[0])[10], 99 * 3 + 89.0);
    EXPECT_DOUBLE_EQ(Scalar(m_Results[0], "Median ISI"), 0.01);
}

TEST_F(IsiHistogramTest, TimeRangeTakesPairsWhoseFirstSpikeIsInside)
{
    Range(0.0, 0.5, 0.001);
    Choice("Select Data", 1);
    Number("Select Data From (sec)", 0.1);
    Number("Select Data To (sec)", 0.2);
    Neuron("N", {50, 100, 150, 200, 300, 400});
    ASSERT_EQ(Run(), 1);
    // 100-150, 150-200, 200-300; 50-100 starts before the range.
    EXPECT_EQ(Scalar(m_Results[0], "Spikes"), 4.0);
    EXPECT_DOUBLE_EQ(Scalar(m_Results[0], "Median ISI"), 0.05);
    // The pair 200-300 counts although its second spike is past the range; a filter interval needs
    // both spikes inside. The first spike may lie on the range's end.
    EXPECT_EQ(Column(m_Results[0])[100], 1.0);
}

TEST_F(IsiHistogramTest, VariablesWithoutIntervalsGiveZeros)
{
    Range(0.0, 0.5, 0.001);
    Neuron("One", {5});
    CPar* cont = Show(new CPar("Cont", PAR_CONTINUOUS));
    cont->m_PointsPerWave = 1;
    cont->m_Timestamps = {0, 7, 9};
    Show(new CPar("Waves", PAR_WAVEFORMS))->m_Timestamps = {0, 3}; // two points per wave: not usable
    ASSERT_EQ(Run(), 1);
    ASSERT_EQ(m_Results.size(), 3u);
    // A single spike makes no interval, so even Spikes is 0, and the ratios are 0 instead of NaN.
    for (const char* name : {"Spikes", "Mean ISI", "Median ISI", "Mode ISI", "Coeff. Var. ISI"})
        EXPECT_EQ(Scalar(m_Results[0], name), 0.0) << name;
    EXPECT_EQ(Scalar(m_Results[1], "Spikes"), 3.0);
    // The intervals are 7 and 2 ms, and the median lies halfway between them.
    EXPECT_DOUBLE_EQ(Scalar(m_Results[1], "Median ISI"), 0.0045);
    EXPECT_EQ(Scalar(m_Results[2], "Spikes"), 0.0);
}

TEST_F(IsiHistogramTest, Errors)
{
    Neuron("N", {1, 2});
    Range(0.5, 0.5, 0.001);
    // The first two errors are left in m_LastError; the smoothing width and the time range are
    // reported as messages of the application instead.
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(m_Doc->m_LastError,
              "Interspike Interval Histogram: Invalid Min, Max Interval\nMax Interval should be greater than Min "
              "Interval + Bin");
    DeleteParameters(m_Params);
    Range(0.0, 0.5, 0.0001);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(m_Doc->m_LastError, "Invalid Bin\nBin should be >= 0.001000");
    DeleteParameters(m_Params);
    Range(0.0, 0.5, 0.001);
    Number("Sm. width", 100001.0);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(m_App.m_Messages.size(), 1u);
    DeleteParameters(m_Params);
    Choice("Select Data", 1);
    // At 1 kHz this is 3,000,000,000 ticks, more than a 32-bit tick can hold; the limits in the
    // message are the 32-bit range in seconds.
    Number("Select Data To (sec)", 3.0e6);
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(m_App.m_Messages.size(), 2u);
    EXPECT_EQ(m_App.m_Messages[1].text,
              "Invalid 'Select Data To' value. The value should be within the range (-2147483.648s, 2147483.647s)");
    EXPECT_TRUE(m_Results.empty());
}

TEST_F(IsiHistogramTest, ResultsGoToMatlabAndExcelWhenAsked)
{
    m_Params.push_back(new CPar("Send to Matlab", short(1), nullptr));
    m_Params.push_back(new CPar("Matrix Name", "isi"));
    m_Params.push_back(new CPar("Matlab command", "plot(isi)"));
    Choice("Send to Excel", 2);
    Neuron("N", {0, 5});
    ASSERT_EQ(Run(), 1);
    // The calls made to the application are compared as text, with the matrix name and the command
    // taken from the parameters.
    EXPECT_EQ(m_App.CountCalls("matlab isi mode 0 first 0"), 1);
    EXPECT_TRUE(m_App.HasCall("matlabcmd plot(isi)"));
    EXPECT_EQ(m_App.CountCalls("excel 2 Qel A1"), 1);
}

TEST_F(IsiHistogramTest, SmoothingAndBinColumns)
{
    Range(0.0, 0.01, 0.001);
    Choice("Smooth", 1);
    Number("Sm. width", 4.0);
    AddToResults("Bin middle");
    Neuron("N", {0, 9});
    ASSERT_EQ(Run(), 1);
    // The column of bin middles comes first, so the histogram of the first variable moves to index
    // 1.
    EXPECT_EQ(m_First, 1);
    EXPECT_DOUBLE_EQ(Column(m_Results[0])[0], 0.0005);
    const std::vector<double>& h = Column(m_Results[1]);
    // The only interval, 9 ms, is in bin 9. A width of 4 averages two bins to either side; near
    // the end it divides by the bins that exist, so bin 8 gets 1/4 and bin 9 gets 1/3.
    EXPECT_DOUBLE_EQ(h[7], 0.2); // five weights, cut at the end
    EXPECT_DOUBLE_EQ(h[8], 0.25);
    EXPECT_DOUBLE_EQ(h[9], 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(h[4], 0.0);
    // Bin 9 is the highest after smoothing too, and its centre is 9.5 ms.
    EXPECT_DOUBLE_EQ(Scalar(m_Results[1], "Mode ISI"), 0.0095);
}

// Long random trains against a plain loop: counts, the median (among short
// intervals, and among long ones of a narrow and a wide range) and the moments.
TEST_F(IsiHistogramTest, MatchesAPlainLoopOnLongRandomTrains)
{
    m_Doc = MakeDoc(40000.0, 50000.0);
    // The fixed seed gives the same trains on every run.
    std::mt19937 rng(3);
    enum { Short, FewLong, MostlyLong, MostlyLongNarrow };
    for (int mix : {Short, FewLong, MostlyLong, MostlyLongNarrow}) {
        DeleteParameters(m_Params);
        DeleteParameters(m_Results);
        // Without this the trains of earlier mixes would stay in the view and m_Results[0] would
        // not belong to the new one.
        m_View.m_Vars.clear();
        Range(0.0, 0.05, 0.001);
        std::vector<int32_t> ticks;
        int64_t t = 0;
        // Lengths that leave every remainder of four intervals for the tail.
        const size_t n = mix == MostlyLong ? 1003 : mix == MostlyLongNarrow ? 20000 : mix == FewLong ? 300002 : 300001;
        // n spikes make n - 1 intervals: 300000, 300001, 1002 and 19999, which leave 0, 1, 2 and 3
        // when divided by four.
        while (ticks.size() < n) {
            t += 1 + static_cast<int>(rng() % 400);
            if (mix == FewLong && rng() % 1000 == 0)
                t += static_cast<int>(rng() % 3000000);
            // Seven intervals in ten become longer than 65536 ticks, which puts the median among
            // the long ones.
            if (mix == MostlyLong && rng() % 10 < 7)
                t += 65536 + static_cast<int>(rng() % 3000000);
            if (mix == MostlyLongNarrow && rng() % 10 < 7)
                t += 65536 + static_cast<int>(rng() % 5000);
            ticks.push_back(static_cast<int32_t>(t));
        }
        // The ticks were cast to 32 bits, so a train running past that range would spoil the
        // expected values.
        ASSERT_LT(t, int64_t{1} << 31);
        Neuron("R", ticks);
        ASSERT_EQ(Run(), 1);
        std::vector<int32_t> d;
        std::vector<double> counts(50, 0.0);
        for (size_t i = 1; i < ticks.size(); ++i) {
            if (ticks[i - 1] > m_Doc->m_EndTick || ticks[i] > m_Doc->m_EndTick)
                continue;
            d.push_back(ticks[i] - ticks[i - 1]);
            // 2000 ticks are the maximum of 0.05 s at 40 kHz, and a bin of 0.001 s is 40 ticks.
            if (d.back() < 2000)
                counts[static_cast<size_t>(d.back() / 40)] += 1.0;
        }
        EXPECT_EQ(Column(m_Results[0]), counts);
        double mean = 0.0;
        for (int32_t x : d)
            mean += x / 40000.0;
        mean /= static_cast<double>(d.size());
        double ss = 0.0;
        for (int32_t x : d)
            ss += (x / 40000.0 - mean) * (x / 40000.0 - mean);
        // This reorders d and puts only the middle element in its sorted place, enough for the
        // median.
        std::nth_element(d.begin(), d.begin() + static_cast<long>(d.size() / 2), d.end());
        EXPECT_DOUBLE_EQ(Scalar(m_Results[0], "Median ISI"), d[d.size() / 2] / 40000.0);
        EXPECT_NEAR(Scalar(m_Results[0], "Mean ISI"), mean, 1e-12 * mean);
        EXPECT_NEAR(Scalar(m_Results[0], "St. Dev. ISI"), std::sqrt(ss / static_cast<double>(d.size() - 1)),
                    1e-9 * mean);
    }
}

} // namespace
