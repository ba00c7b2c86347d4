#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "analyses/AnalysisTypes.h"
#include "analyses/DocAnalyses.h"
#include "analyses/TimestampedVariables.h"
#include "tests/analyses/SpikeTrainTestUtil.h"
#include "tests/support/SpikeTrainTypes.h"

namespace {

// The analyses of spike trains among the types up to the epoch counts, as
// the variables sheet's buttons name them. The tests walk the rule's list
// (SpikeTrainTypes); a newer type of timestamps alone follows its row there
// and needs no line here.
struct PinnedType {
    AnalysisType type;
    const char* title;
};
const PinnedType kSpikeTrainTypes[] = {
    {AnalysisType::IntervalHistogram, "Interspike Interval Histograms"},
    {AnalysisType::Autocorrelogram, "Autocorrelograms"},
    {AnalysisType::Crosscorrelogram, "Crosscorrelograms"},
    {AnalysisType::JointPsth, "Joint PSTH"},
    {AnalysisType::CumulativeGraph, "Cumulative Activity Graphs"},
    {AnalysisType::InstantFrequency, "Instant Frequency"},
    {AnalysisType::IntervalsVsTime, "ISI versus Time"},
    {AnalysisType::PoincareMap, "Poincare Maps"},
    {AnalysisType::SynchronyVsTime, "Synchrony versus Time"},
    {AnalysisType::Bursts, "Burst Analysis"},
    {AnalysisType::Regularity, "Regularity Analysis"},
    {AnalysisType::PlaceCells, "Place Cell Analysis"},
    {AnalysisType::ReverseCorrelation, "Reverse Correlation"},
    {AnalysisType::EpochCounts, "Epoch Counts"},
};

class TimestampsOnlyTest : public SpikeTrainTest {
protected:
    // A continuous channel sampled in fragments of 100 points.
    CPar* Signal(const char* name)
    {
        CPar* signal = Show(new CPar(name, PAR_CONTINUOUS));
        signal->m_PointsPerWave = 100;
        signal->m_Timestamps = {0, 500};
        return signal;
    }
    int Run(AnalysisType type)
    {
        DeleteParameters(m_Results);
        m_App.m_Messages.clear();
        m_Doc->m_LastError.clear();
        CreateDefaultParameters(*m_Doc, AnalysisTypeNumber(type), m_Params);
        m_First = 0;
        return CalculateAnalysis(*m_Doc, AnalysisTypeNumber(type), m_Params, m_Results, &m_First, nullptr, &m_View);
    }
};

// The rule is the "Supported Data Types:" column: the types that list
// timestamps alone, but for the two with an answer of their own for a
// signal (perievent histograms versus time average it; principal
// components refuse a window without spike trains in their own words).
TEST_F(TimestampsOnlyTest, TheTypesThatListTimestampsOnly)
{
    std::vector<std::pair<int, std::string>> expected;
    for (const PinnedType& t : kSpikeTrainTypes)
        expected.emplace_back(AnalysisTypeNumber(t.type), t.title);
    std::vector<std::pair<int, std::string>> ruled;
    for (const SpikeTrainType& t : SpikeTrainTypes())
        ruled.emplace_back(AnalysisTypeNumber(t.type), t.title);
    // A newer type comes after these, numbered next.
    ASSERT_GE(ruled.size(), expected.size());
    ruled.resize(expected.size());
    EXPECT_EQ(ruled, expected) << "the rule takes these types, named by their buttons";
    EXPECT_FALSE(TakesTimestampsOnly(-1));
    EXPECT_FALSE(TakesTimestampsOnly(kAnalysisTypeCount));
}

TEST_F(TimestampsOnlyTest, SignalsAloneAreRefusedWithTheReason)
{
    Signal("FP01");
    for (const SpikeTrainType& t : SpikeTrainTypes()) {
        EXPECT_EQ(Run(t.type), 0) << t.title;
        EXPECT_EQ(m_Doc->m_LastError,
                  std::string(t.title) + ": the analysis takes timestamped variables only.\n'FP01' is a continuous variable.");
        EXPECT_TRUE(m_Results.empty()) << t.title;
        EXPECT_TRUE(m_App.m_Messages.empty()) << t.title;
    }
    Signal("FP02");
    EXPECT_EQ(Run(AnalysisType::Autocorrelogram), 0);
    EXPECT_EQ(m_Doc->m_LastError, "Autocorrelograms: the analysis takes timestamped variables only.\n"
                                  "'FP01', 'FP02' are continuous variables.");
    // An analysis that takes signals computes them.
    EXPECT_EQ(Run(AnalysisType::RateHistogram), 1) << m_Doc->m_LastError;
    EXPECT_EQ(m_Results.size() - static_cast<size_t>(m_First), 2u);
}

// Beside a spike train each type computes what it computes for the spike
// train alone, draws no graph for the signals and names them once.
TEST_F(TimestampsOnlyTest, BesideASpikeTrainTheSignalsGetNothingAndAreNamed)
{
    m_Doc->m_IntervalFilterList = "None\n";
    std::vector<int32_t> ticks;
    for (int32_t t = 100; t < 19000; t += 37 + (t % 11))
        ticks.push_back(t);
    CPar* neuron = Neuron("N", ticks);
    for (const SpikeTrainType& t : SpikeTrainTypes()) {
        m_View.m_Vars = {neuron};
        const int alone = Run(t.type);
        const std::string aloneError = m_Doc->m_LastError;
        const size_t aloneResults = m_Results.size();
        std::vector<std::string> aloneMessages;
        for (const auto& m : m_App.m_Messages)
            aloneMessages.push_back(m.text);

        m_View.m_Vars = {neuron};
        Signal("FP01");
        Signal("FP02");
        m_View.m_Vars = {m_View.m_Vars[1], neuron, m_View.m_Vars[2]};
        EXPECT_EQ(Run(t.type), alone) << t.title << " " << m_Doc->m_LastError;
        EXPECT_EQ(m_Doc->m_LastError, aloneError) << t.title;
        EXPECT_EQ(m_Results.size(), aloneResults) << t.title;
        for (const CPar* result : m_Results) {
            EXPECT_NE(result->m_pVar, m_View.m_Vars[0]) << t.title;
            EXPECT_NE(result->m_pVar, m_View.m_Vars[2]) << t.title;
        }
        // A failure of its own says only what it says alone.
        std::vector<std::string> messages;
        for (const auto& m : m_App.m_Messages)
            messages.push_back(m.text);
        if (!alone) {
            EXPECT_EQ(messages, aloneMessages) << t.title;
            continue;
        }
        ASSERT_EQ(messages.size(), aloneMessages.size() + 1) << t.title;
        EXPECT_EQ(messages.back(), std::string(t.title) +
                                                ": the analysis takes timestamped variables only.\n"
                                                "Nothing is calculated for the continuous variables 'FP01', 'FP02'.");
    }
}

} // namespace
