/*
 * Checks what the spike-train analyses put into a result group besides the data: which named
 * numbers there are and in which order. The functions are called directly, without the dispatcher,
 * on a few spikes, and the names after the first entry are compared as a whole list. A last case
 * checks how far the smoothing of an interval histogram spreads.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyses/IsiHistogram.h"
#include "analyses/RateHistogram.h"
#include "analyses/TimeCourse.h"
#include "tests/analyses/SpikeTrainTestUtil.h"

// Graph templates and scripts read the named numbers of a result group by
// position as well as by name: the order is part of the result.
namespace {

class SpikeTrainResultNamesTest : public SpikeTrainTest {
protected:
    using AnalysisFn = int (*)(CQelDoc&, ParList&, ParList&, int*, IAnalysisView*, CBlock*);

    // Skips entry 0, which holds the data. The type spells out all six arguments because a
    // function pointer carries no defaults.
    std::vector<std::string> NamesAfterFirst(AnalysisFn fn)
    {
        DeleteParameters(m_Results);
        // A fatal check is not possible in a function that returns a value, so the run goes on and
        // an empty result is caught below.
        EXPECT_EQ(fn(*m_Doc, m_Params, m_Results, &m_First, &m_View, nullptr), 1);
        std::vector<std::string> names;
        if (m_Results.empty())
            return names;
        const CPar* group = m_Results.front();
        for (size_t i = 1; i < group->m_SubValues.size(); ++i)
            names.push_back(group->m_SubValues[i]->m_Name);
        return names;
    }
};

TEST_F(SpikeTrainResultNamesTest, NamedNumbersComeInTheirOrder)
{
    Neuron("N", {100, 150, 400, 420});
    const std::vector<std::string> rate = {"XMin",        "XMax",      "YMin",           "YMax",
                                           "Spikes",      "Filter Length", "Mean Freq.", "Mean Hist.",
                                           "St. Dev. Hist.", "St. Err. Mean Hist."};
    EXPECT_EQ(NamesAfterFirst(CalcRateHistograms), rate);

    // The interval histogram keeps the rate histogram's ten names and adds its own at the end, so
    // positions in the common part agree.
    std::vector<std::string> isi = rate;
    for (const char* name : {"Mean ISI", "St. Dev. ISI", "Coeff. Var. ISI", "Median ISI", "Mode ISI"})
        isi.push_back(name);
    EXPECT_EQ(NamesAfterFirst(CalcIsiHistograms), isi);

    const std::vector<std::string> course = {"XMin", "XMax", "YMin", "YMax", "Spikes", "Mean Freq."};
    EXPECT_EQ(NamesAfterFirst(CalcCumulativeActivity), course);
    EXPECT_EQ(NamesAfterFirst(CalcInstFrequency), course);
    EXPECT_EQ(NamesAfterFirst(CalcISIvsTime), course);

    const std::vector<std::string> poincare = {"XMin",   "XMax",          "YMin",      "YMax",
                                               "Spikes", "Filter Length", "Mean Freq."};
    EXPECT_EQ(NamesAfterFirst(CalcPoincareMaps), poincare);
}

TEST_F(SpikeTrainResultNamesTest, WaveformRateGroupHasNoHistogramStatistics)
{
    CPar* waves = Show(new CPar("W", PAR_WAVEFORMS));
    // One wave of two points: a single timestamp goes with two samples.
    waves->m_PointsPerWave = 2;
    waves->m_Timestamps = {10};
    waves->m_Samples = {1, 2};
    const std::vector<std::string> names = {"XMin", "XMax", "YMin", "YMax", "Spikes", "Filter Length", "Mean Freq."};
    EXPECT_EQ(NamesAfterFirst(CalcRateHistograms), names);
}

TEST_F(SpikeTrainResultNamesTest, GaussOfWidthFourReachesSixBins)
{
    Number("Min interval (sec)", 0.0);
    Number("Max interval (sec)", 0.03);
    Number("Bin (sec)", 0.001);
    Choice("Smooth", 2);
    Number("Sm. width", 4.0);
    // The interval of 10 ticks is 0.01 s, and 0.03 s in bins of 0.001 s makes 30 bins, so the
    // spread has room on both sides of bin 10.
    Neuron("N", {0, 10}); // one interval, bin 10
    DeleteParameters(m_Results);
    ASSERT_EQ(CalcIsiHistograms(*m_Doc, m_Params, m_Results, &m_First, &m_View), 1);
    const std::vector<double>& h = Column(m_Results[0]);
    ASSERT_EQ(h.size(), 30u);
    EXPECT_GT(h[4], 0.0);
    EXPECT_GT(h[16], 0.0);
    // Exactly zero, not merely small: the weights stop after six bins, at 4 and 16.
    EXPECT_EQ(h[3], 0.0);
    EXPECT_EQ(h[17], 0.0);
    // The weight is one half two bins (half the width) from the centre.
    EXPECT_NEAR(h[12] / h[10], 0.5, 1e-12);
}

} // namespace
