#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <random>

#include "analyses/DocAnalyses.h"
#include "analyses/SpikeTrainSteps.h"
#include "analyses/numeric/Probability.h"
#include "tests/analyses/PerieventFixture.h"

namespace {

class AutocorrelogramTest : public PerieventTest {
protected:
    // Sum of the histogram and the bins that hold something.
    static std::vector<size_t> Filled(const CPar* group)
    {
        std::vector<size_t> bins;
        const std::vector<double>& v = Column(group);
        for (size_t b = 0; b < v.size(); ++b)
            if (v[b] != 0.0)
                bins.push_back(b);
        return bins;
    }
};

// Two spikes 10 ms apart with the defaults (-0.2 to 0.2 s in 1 ms bins).
TEST_F(AutocorrelogramTest, TwoSpikesGiveBothLags)
{
    Neuron("N", {1000, 1010});
    ASSERT_EQ(Run(2), 1) << m_Doc->m_LastError;
    ASSERT_EQ(m_Results.size(), 1u);
    EXPECT_EQ(Filled(m_Results[0]), (std::vector<size_t>{190, 210}));
    EXPECT_EQ(Scalar(m_Results[0], "Spikes"), 2.0);
    EXPECT_EQ(Scalar(m_Results[0], "XMin"), -0.2);
    EXPECT_NEAR(Scalar(m_Results[0], "XMax"), 0.2, 1e-12);
    EXPECT_EQ(m_App.m_Calls.front(), "begin 0 100 Calculating...");
    EXPECT_TRUE(m_App.HasCall("end"));
}

TEST_F(AutocorrelogramTest, WindowEndsAndDirections)
{
    struct Case {
        double xmin, xmax;
        std::vector<int32_t> ticks;
        std::vector<size_t> bins;
    } cases[] = {
        // A neighbour at exactly XMax is out, one at exactly XMin in bin 0.
        {-0.2, 0.2, {1000, 1200}, {0}},
        // Only forward lags, then only backward lags.
        {0.0, 0.2, {1000, 1010}, {10}},
        {-0.2, 0.0, {1000, 1010}, {190}},
    };
    for (const Case& c : cases) {
        ResetParams();
        Window(c.xmin, c.xmax, 0.001);
        View({Neuron("N", c.ticks)});
        ASSERT_EQ(Run(2), 1) << m_Doc->m_LastError;
        EXPECT_EQ(Filled(m_Results[0]), c.bins) << c.xmin << " " << c.xmax;
    }
}

// A reference spike inside the filter does not count neighbours outside it.
TEST_F(AutocorrelogramTest, FilterHoldsBackNeighbours)
{
    const int filter = Filter({900}, {1005});
    Neuron("N", {1000, 1004, 1010});
    Choice("Interval filter", filter);
    ASSERT_EQ(Run(2), 1);
    EXPECT_EQ(Filled(m_Results[0]), (std::vector<size_t>{196, 204}));
    EXPECT_EQ(Scalar(m_Results[0], "Spikes"), 2.0);
    EXPECT_NEAR(Scalar(m_Results[0], "Filter Length"), 0.105, 1e-12);
}

// Interval variables are correlated on their starts; waveforms give zeros;
// a continuous signal gets no graph (it is named instead).
TEST_F(AutocorrelogramTest, VariableKinds)
{
    CPar* intervals = Show(Intervals("I", {1000, 1010}, {1005, 1020}));
    CPar* waves = Show(new CPar("W", PAR_WAVEFORMS));
    waves->m_Timestamps = {1000, 1010};
    CPar* cont = Show(new CPar("C", PAR_CONTINUOUS));
    cont->m_Timestamps = {1000};
    ASSERT_EQ(Run(2), 1);
    ASSERT_EQ(m_Results.size(), 2u);
    EXPECT_EQ(Filled(m_Results[0]), (std::vector<size_t>{190, 210}));
    EXPECT_EQ(m_Results[0]->m_pVar, intervals);
    EXPECT_TRUE(Filled(m_Results[1]).empty());
    EXPECT_EQ(Scalar(m_Results[1], "Spikes"), 0.0);
    EXPECT_EQ(m_Results[1]->m_pVar, waves);
    EXPECT_NE(m_App.m_Messages.back().text.find("'C'"), std::string::npos);
    (void)cont;
}

TEST_F(AutocorrelogramTest, EntriesNormalisationAndLevels)
{
    // 40 spikes over the 20 s document: r = 2 Hz.
    std::vector<int32_t> ticks(40);
    for (int i = 0; i < 40; ++i)
        ticks[static_cast<size_t>(i)] = 1000 + 10 * i;
    Neuron("N", ticks);
    Window(-0.05, 0.05, 0.01);
    Choice("Normalization", 2);
    Flag("Draw mean freq.", 1);
    ASSERT_EQ(Run(2), 1);
    const CPar* g = m_Results[0];
    EXPECT_EQ(EntryNames(g), (std::vector<std::string>{"N", "XMin", "XMax", "YMin", "YMax", "Spikes", "Filter Length",
                                                       "Mean Freq.", "Mean Hist.", "St. Dev. Hist.",
                                                       "St. Err. Mean Hist.", "Conf. Low", "Conf. High", "Mean",
                                                       "Norm. Factor"}));
    const double divisor = 40 * 0.01;
    EXPECT_DOUBLE_EQ(Scalar(g, "Norm. Factor"), divisor);
    EXPECT_DOUBLE_EQ(Scalar(g, "Mean Freq."), 2.0);
    // E = N * r * bin; the limits are those of E, all divided by the factor.
    const double expected = 40 * 2.0 * 0.01;
    double low = 0.0;
    double high = 0.0;
    PoissonConfidenceLimits(expected, 99.0, low, high, nullptr);
    EXPECT_DOUBLE_EQ(Scalar(g, "Mean"), expected / divisor);
    EXPECT_DOUBLE_EQ(Scalar(g, "Conf. Low"), low / divisor);
    EXPECT_DOUBLE_EQ(Scalar(g, "Conf. High"), high / divisor);
    // Lag 0 .. 10 ms: 39 pairs one bin after the reference, each divided by 0.4.
    EXPECT_DOUBLE_EQ(Column(g)[6], 39 / divisor);
    // The mean level widens the range; the limits do not without their flag.
    EXPECT_DOUBLE_EQ(g->m_Low, std::min(Scalar(g, "YMin"), expected / divisor));
    EXPECT_DOUBLE_EQ(g->m_High, Scalar(g, "YMax"));
}

// With the flag clear a confidence of 0 is not looked at; with it set the
// analysis stops with a message and leaves the last error alone.
TEST_F(AutocorrelogramTest, ConfidenceRefusedOnlyWithTheFlag)
{
    Neuron("N", {1000, 1010});
    Number("Confidence (%)", 0.0);
    EXPECT_EQ(Run(2), 1);
    Flag("Draw confidence limits", 1);
    m_Doc->m_LastError = "older";
    EXPECT_EQ(Run(2), 0);
    EXPECT_EQ(m_Doc->m_LastError, "older");
    ASSERT_FALSE(m_App.m_Messages.empty());
    EXPECT_EQ(m_App.m_Messages.back().text,
              "Invalid 'Confidence' value. The value should be within the range (0.00001, 99.999999)");
    EXPECT_TRUE(m_Results.empty());
}

// Messages are pumped while it runs, and a cancel request does not stop it.
TEST_F(AutocorrelogramTest, PumpsWithoutCancel)
{
    std::vector<int32_t> ticks(100);
    std::iota(ticks.begin(), ticks.end(), 1000);
    Neuron("N", ticks);
    m_App.m_CancelOnPump = 1;
    ASSERT_EQ(Run(2), 1);
    EXPECT_EQ(m_App.m_Pumps, 10);
    EXPECT_EQ(Scalar(m_Results[0], "Spikes"), 100.0);
}

TEST_F(AutocorrelogramTest, MissingViewGivesZero)
{
    DeleteParameters(m_Results);
    EXPECT_EQ(CalculateAnalysis(*m_Doc, 2, m_Params, m_Results, &m_First, nullptr, nullptr), 0);
    EXPECT_TRUE(m_Results.empty());
}

// Bad numbers from scripts get the bin or range text, never a conversion of
// a NaN or an infinity to ticks; a grid too large is refused before it is
// allocated.
TEST_F(AutocorrelogramTest, BadParametersGiveTheirTexts)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::string range = "Invalid XMin, XMax\nXMax should be greater than XMin + Bin";
    const std::string bin = "Invalid Bin\nBin should be >= 0.001000";
    struct Case {
        double xmin, xmax, bin;
        std::string text;
    } cases[] = {
        {nan, 0.2, 0.001, range},
        {-0.2, nan, 0.001, range},
        {-inf, 0.2, 0.001, range},
        {-0.2, inf, 0.001, range},
        {-0.2, 0.2, nan, bin},
        {-0.2, 0.2, inf, bin},
        {-0.2, 0.2, -1.0, bin},
        {0.2, 0.2, 0.001, range},
        {-1.0e7, 1.0e7, 0.001, kRangeTooLongText},
        {-1.0e5, 1.0e5, 0.001, TooManyBinsText()},
    };
    Neuron("N", {1000, 1010});
    for (const Case& c : cases) {
        ResetParams();
        Window(c.xmin, c.xmax, c.bin);
        EXPECT_EQ(Run(2), 0);
        EXPECT_EQ(m_Doc->m_LastError, c.text) << c.xmin << " " << c.xmax << " " << c.bin;
        EXPECT_TRUE(m_Results.empty());
    }
}

// Window ends are formed in 64 bits: spikes at the top of the tick range
// still find each other.
TEST_F(AutocorrelogramTest, SpikesNearTheEndOfTheTickRange)
{
    const int32_t top = std::numeric_limits<int32_t>::max();
    m_Doc->m_EndTick = top;
    Neuron("N", {top - 15, top - 5});
    ASSERT_EQ(Run(2), 1) << m_Doc->m_LastError;
    EXPECT_EQ(Filled(m_Results[0]), (std::vector<size_t>{190, 210}));
}

// The lag counter's bin table and its division give the same bins.
TEST(LagCounter, TableAndDivisionAgree)
{
    BinGrid grid;
    grid.m_LoT = -4999;
    grid.m_BinT = 7;
    grid.m_Count = 1428; // 9996 ticks
    grid.m_UpT = grid.m_LoT + static_cast<int64_t>(grid.m_Count) * grid.m_BinT;
    const LagCounter withTable(grid);
    ASSERT_TRUE(withTable.HasTable());
    grid.m_Count = 1429; // one bin more: 10003 ticks, past the table's reach
    grid.m_UpT += grid.m_BinT;
    const LagCounter divided(grid);
    ASSERT_FALSE(divided.HasTable());
    for (int64_t o = 0; o < 10003; ++o) {
        if (o < 9996) {
            ASSERT_EQ(withTable.BinOf(o), o / 7);
        }
        ASSERT_EQ(divided.BinOf(o), o / 7);
    }
}

// The multiply-and-shift division is exact over the whole offset range.
TEST(TickDivider, MatchesIntegerDivision)
{
    std::mt19937_64 rng(3);
    const int64_t bins[] = {1, 2, 3, 7, 40, 1000, 65537, 1 << 20, 1932735282, 2147483647};
    for (int64_t bin : bins) {
        const TickDivider divide(bin);
        for (int64_t o : {int64_t{0}, bin - 1, bin, 2 * bin - 1, int64_t{2147483647}, int64_t{2147483646}}) {
            if (o >= 0 && o < (int64_t{1} << 31)) {
                ASSERT_EQ(divide(o), o / bin) << o << " / " << bin;
            }
        }
        for (int i = 0; i < 100000; ++i) {
            const int64_t o = static_cast<int64_t>(rng() % (uint64_t{1} << 31));
            ASSERT_EQ(divide(o), o / bin) << o << " / " << bin;
        }
    }
}

} // namespace
