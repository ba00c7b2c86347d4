// Autocorrelograms of trains with repeated ticks, and correlations with
// continuous variables whose bins run through several intervals or end on
// the last sample of the selection.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/analyses/PopulationFixture.h"

namespace {

class RepeatsAndIntervalBinsTest : public PopulationTest {
protected:
    // A 0/1 signal at one sample per tick from tick 0: 1 where the train has a spike.
    static std::vector<int16_t> Indicator(const std::vector<int32_t>& ticks, size_t samples)
    {
        std::vector<int16_t> raw(samples, 0);
        for (int32_t t : ticks)
            raw[static_cast<size_t>(t)] = 1;
        return raw;
    }
};

TEST_F(RepeatsAndIntervalBinsTest, LagValuesOfTheCases)
{
    // Spikes on a fixed irregular pattern in the first 400 ms.
    std::vector<int32_t> train;
    for (int32_t t = 0; t < 400; ++t)
        if ((t * 37 + t / 7) % 11 < 3)
            train.push_back(t);
    std::vector<int16_t> ramp(1000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<int16_t>(i + 1);

    struct Case {
        const char* what;
        int type;
        std::function<void()> setup;
        std::vector<std::pair<size_t, double>> bins; // bin, value
        double everyBin;                              // NaN: not checked
    };
    const double none = std::nan("");
    const Case cases[] = {
        // Each of the three spikes at tick 100 counts the two others at lag 0.
        {"repeated ticks, default lags", 2, [&] { Neuron("N", {100, 100, 100, 130}); },
         {{170, 3.0}, {199, 0.0}, {200, 6.0}, {201, 0.0}, {230, 3.0}}, none},
        // Forward lags only: each spike counts the repeats after it.
        {"repeated ticks, forward lags", 2,
         [&] {
             Neuron("N", {100, 100, 100, 130});
             Window(0.0, 0.05, 0.001);
         },
         {{0, 3.0}, {1, 0.0}, {30, 3.0}}, none},
        // The sample at the selection's last tick is in its bin: a line
        // against itself is 1 at every lag.
        {"ramp against itself", 18,
         [&] {
             DocContinuous("Ramp", 0, 1000.0, ramp);
             Select(0.0, 0.499);
             View({m_Doc->m_Continuous.back()});
         },
         {{98, 1.0}, {99, 1.0}, {100, 1.0}, {101, 1.0}}, 1.0},
        // Spike counts and signal means keep the same bins after the first
        // interval: the train against its own 0/1 signal is 1 at lag 0.
        {"train against its 0/1 copy in two intervals", 18,
         [&] {
             DocContinuous("Copy", 0, 1000.0, Indicator(train, 400));
             CPar* neuron = DocNeuron("N", train);
             Choice("Interval filter", DocFilter("Two", {0, 200}, {99, 299}));
             View({neuron});
         },
         {{100, 1.0}}, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_Doc = MakeDoc(1000.0, 20.0);
        m_View.m_Vars.clear();
        ResetParams();
        c.setup();
        ASSERT_EQ(Run(c.type), 1) << m_Doc->m_LastError;
        ASSERT_EQ(m_Results.size(), 1u);
        const std::vector<double>& values = Column(m_Results[0]);
        for (const auto& [bin, value] : c.bins) {
            ASSERT_LT(bin, values.size());
            EXPECT_NEAR(values[bin], value, 1e-9) << "bin " << bin;
        }
        if (!std::isnan(c.everyBin)) {
            for (size_t b = 0; b < values.size(); ++b)
                EXPECT_NEAR(values[b], c.everyBin, 1e-9) << "bin " << b;
        }
    }
}

// Repeated ticks on the start of a range (tests/data/analyses/
// make_population.py, repeats_cases.txt): both repeats of 76 are in
// [0.076 s, 0.3 s) of the time-course family, and both count in the first bin
// of the interval [76, 300] a correlation with a continuous variable
// analyses.
TEST_F(RepeatsAndIntervalBinsTest, RepeatsOnTheStartOfARange)
{
    const auto table = ReadReferenceTable("repeats_cases.txt", "analyses");
    ASSERT_EQ(table.size(), 7u);
    m_Doc = MakeDoc(1000.0, 20.0);
    Frequency(1000.0, 400);
    m_View.m_Vars.clear();
    CPar* neuron = DocNeuron("N", Ticks(table[0]));
    View({neuron});
    struct Family {
        int type;
        size_t row;
    };
    for (const Family f : {Family{8, 1}, Family{9, 2}, Family{10, 3}}) {
        SCOPED_TRACE("type " + std::to_string(f.type));
        Defaults(f.type);
        Set("XMin (sec)", 0.076);
        Set("XMax (sec)", 0.3);
        ASSERT_EQ(Run(f.type), 1);
        ASSERT_EQ(m_Results.size(), 1u);
        const CPar* group = m_Results[0];
        const std::vector<double>& want = table[f.row];
        EXPECT_EQ(Scalar(group, "Spikes"), want[0]);
        EXPECT_NEAR(Scalar(group, "YMax"), want[1], 1e-12);
        if (f.type == 8) {
            EXPECT_EQ(group->m_High, want[2]);
            EXPECT_EQ(group->m_Extra1, want[3]);
        } else {
            EXPECT_NEAR(group->m_Extra1, want[2], 1e-12);
        }
        EXPECT_NEAR(Scalar(group, "Mean Freq."), want.back(), 1e-9);
    }

    DocContinuous("Ref", 0, 1000.0, Raw(table[4]));
    const std::vector<double>& filter = table[5];
    Defaults(18);
    SetInt("Reference", 0);
    SetInt("Bin Type", 0);
    Set("XMin (sec)", filter[2]);
    Set("XMax (sec)", filter[3]);
    SetInt("Interval filter", DocFilter("From76", {static_cast<int32_t>(filter[0])}, {static_cast<int32_t>(filter[1])}));
    ASSERT_EQ(Run(18), 1) << m_Doc->m_LastError;
    ASSERT_EQ(m_Results.size(), 1u);
    const std::vector<double>& values = Column(m_Results[0]);
    ASSERT_EQ(values.size(), table[6].size());
    for (size_t n = 0; n < values.size(); ++n)
        EXPECT_NEAR(values[n], table[6][n], 1e-9) << "bin " << n;
}

// Seconds-form bins (2.5 ms at 1000 ticks/s): the interval [100, 200] is 40
// whole bins, so a spike or sample on its end tick 200 lies past its last
// bin. It counts nowhere, not in the first bin of the next interval, which
// holds tick 300.
TEST_F(RepeatsAndIntervalBinsTest, AnEndTickPastTheLastSecondsBinCountsNowhere)
{
    m_Doc = MakeDoc(1000.0, 20.0);
    Frequency(1000.0, 1000);
    m_View.m_Vars.clear();
    std::vector<int16_t> raw(1000);
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<int16_t>(static_cast<int>((i * 7919) % 601) - 300);
    DocContinuous("Ref", 0, 1000.0, raw);
    std::vector<int16_t> loud = raw;
    loud[200] = 30000;
    CPar* loudSignal = DocContinuous("Loud", 0, 1000.0, loud);
    const std::vector<int32_t> spikes = {101, 117, 150, 163, 188, 305, 333, 340, 401, 455, 499};
    std::vector<int32_t> withEnd = spikes;
    withEnd.insert(withEnd.begin() + 5, 200);
    std::vector<int32_t> withNextStart = spikes;
    withNextStart.insert(withNextStart.begin() + 5, 300);
    CPar* plain = DocNeuron("Plain", spikes);
    CPar* onEnd = DocNeuron("OnEnd", withEnd);
    CPar* onNext = DocNeuron("OnNext", withNextStart);
    const int filter = DocFilter("Two", {100, 300}, {200, 500});
    Defaults(18);
    SetInt("Reference", 0);
    SetInt("Bin Type", 1);
    Set("Bin (sec)", 0.0025);
    Set("XMin (sec)", -0.02);
    Set("XMax (sec)", 0.02);
    SetInt("Interval filter", filter);
    View({plain, onEnd, onNext, m_Doc->m_Continuous[0], loudSignal});
    ASSERT_EQ(Run(18), 1) << m_Doc->m_LastError;
    ASSERT_EQ(m_Results.size(), 5u);
    EXPECT_EQ(Column(m_Results[1]), Column(m_Results[0])) << "the spike on the end tick";
    EXPECT_NE(Column(m_Results[2]), Column(m_Results[0])) << "a spike in the next interval's first bin";
    EXPECT_EQ(Column(m_Results[4]), Column(m_Results[3])) << "the sample on the end tick";
    EXPECT_NEAR(Column(m_Results[3])[7], 1.0, 1e-12); // the reference against itself at lag 0 (k = 7)
}

} // namespace
