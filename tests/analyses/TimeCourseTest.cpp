/*
 * Runs the analyses that follow a spike train through time, and the Poincare maps, on one neuron
 * with spikes at 1000, 1500 and 3500 ticks, which are 1.0, 1.5 and 3.5 s. A test adds parameters
 * and further variables to the fixture, hands an analysis function to Run and reads the groups it
 * appended to m_Results. Results and parameters stay between runs, so a test that computes again
 * and reads m_Results[0] empties the list first.
 */
#include <gtest/gtest.h>

#include "analyses/TimeCourse.h"
#include "tests/analyses/SpikeTrainTestUtil.h"

namespace {

class TimeCourseTest : public SpikeTrainTest {
protected:
    using AnalysisFn = int (*)(CQelDoc&, ParList&, ParList&, int*, IAnalysisView*, CBlock*);
    void SetUp() override { Neuron("N", {1000, 1500, 3500}); }
    int Run(AnalysisFn fn) { return fn(*m_Doc, m_Params, m_Results, &m_First, &m_View, nullptr); }
};

TEST_F(TimeCourseTest, IntervalsAndFrequencyOfOneNeuron)
{
    ASSERT_EQ(Run(CalcISIvsTime), 1);
    const CPar* group = m_Results[0];
    EXPECT_EQ(group->m_SubValues.front()->m_Type, PAR_REFERENCE);
    EXPECT_EQ(group->m_SubValues.front()->m_pObject, m_View.m_Vars[0]);
    EXPECT_EQ(group->m_SubValues.size(), 7u);
    EXPECT_EQ(Scalar(group, "Spikes"), 3.0);
    EXPECT_DOUBLE_EQ(Scalar(group, "YMax"), 2.0);
    // The intervals are 0.5 and 2.0 s; their sum, 2.5, is divided by the three spikes and not by
    // the two intervals.
    EXPECT_DOUBLE_EQ(group->m_Extra1, 2.5 / 3.0);
    EXPECT_DOUBLE_EQ(Scalar(group, "Mean Freq."), 0.03);
    EXPECT_EQ(Scalar(group, "XMax"), 100.0);
    EXPECT_EQ(m_First, 0);

    DeleteParameters(m_Results);
    ASSERT_EQ(Run(CalcInstFrequency), 1);
    EXPECT_DOUBLE_EQ(Scalar(m_Results[0], "YMax"), 2.0);
    // 1 / 0.5 and 1 / 2.0 are 2.0 and 0.5, so the frequencies give the same numbers as the
    // intervals did.
    EXPECT_DOUBLE_EQ(m_Results[0]->m_Extra1, 2.5 / 3.0);
    EXPECT_DOUBLE_EQ(m_Results[0]->m_High, 2.0);
}

TEST_F(TimeCourseTest, RangeEndsAndEmptyRanges)
{
    Number("XMin (sec)", 1.5);
    Number("XMax (sec)", 3.5);
    ASSERT_EQ(Run(CalcCumulativeActivity), 1);
    EXPECT_EQ(Scalar(m_Results[0], "Spikes"), 1.0); // 1.5 s is in, 3.5 s is out
    EXPECT_EQ(m_Results[0]->m_High, 1.0);

    DeleteParameters(m_Params);
    DeleteParameters(m_Results);
    Number("XMin (sec)", 5.0);
    Number("XMax (sec)", 6.0);
    // 5.5 s lies inside the range, yet the waveform's group is expected to count 0 like the
    // neuron's. With nothing counted YMax falls back to 1.
    Show(new CPar("W", PAR_WAVEFORMS))->m_Timestamps = {5500};
    ASSERT_EQ(Run(CalcCumulativeActivity), 1);
    for (const CPar* group : m_Results) {
        EXPECT_EQ(Scalar(group, "Spikes"), 0.0);
        EXPECT_EQ(Scalar(group, "YMax"), 1.0);
        EXPECT_EQ(group->m_High, 1.0);
        EXPECT_EQ(group->m_Extra1, 0.5);
    }
    DeleteParameters(m_Results);
    ASSERT_EQ(Run(CalcISIvsTime), 1);
    EXPECT_EQ(Scalar(m_Results[0], "YMax"), 1.0);
    EXPECT_EQ(m_Results[0]->m_Extra1, 1.0);
    DeleteParameters(m_Results);
    ASSERT_EQ(Run(CalcInstFrequency), 1);
    EXPECT_EQ(m_Results[0]->m_Extra1, 0.0);
}

TEST_F(TimeCourseTest, RangeErrors)
{
    Number("XMin (sec)", 2.0);
    Number("XMax (sec)", 2.0);
    EXPECT_EQ(Run(CalcCumulativeActivity), 0);
    EXPECT_EQ(m_Doc->m_LastError, "Cumulative Graph: Invalid XMin, XMax\nXMax should be greater than XMin.");
    EXPECT_EQ(Run(CalcInstFrequency), 0);
    EXPECT_EQ(m_Doc->m_LastError, "Invalid XMin, XMax\nXMax should be greater than XMin.");
    // The next run must produce this same text, so the old one has to go or it would pass for the
    // new one.
    m_Doc->m_LastError.clear();
    EXPECT_EQ(Run(CalcISIvsTime), 0);
    EXPECT_EQ(m_Doc->m_LastError, "Invalid XMin, XMax\nXMax should be greater than XMin.");
    EXPECT_EQ(Run(CalcPoincareMaps), 1);
    Number("Min int. (sec)", 0.5);
    EXPECT_EQ(Run(CalcPoincareMaps), 0);
    EXPECT_EQ(m_Doc->m_LastError,
              "Poincare Maps: Invalid Min Interval, Max Interval\nMax Interval should be greater than Min Interval.");
    // The list was not emptied in between: the one group comes from the Poincare run that
    // succeeded, and the refused runs added none.
    EXPECT_TRUE(m_Results.size() == 1u);
}

TEST_F(TimeCourseTest, PoincareCountsMarkedTimestamps)
{
    Number("Min int. (sec)", 0.01);
    Number("Max int. (sec)", 0.2);
    Choice("Select Data", 1);
    Number("Select Data From (sec)", 1.2);
    Number("Select Data To (sec)", 10.0);
    Choice("Interval filter", Filter({0}, {4000}));
    Show(new CPar("W", PAR_WAVEFORMS))->m_Timestamps = {1100, 1300, 5000};
    ASSERT_EQ(Run(CalcPoincareMaps), 1);
    ASSERT_EQ(m_Results.size(), 2u);
    const CPar* group = m_Results[0];
    EXPECT_EQ(Scalar(group, "Spikes"), 2.0);
    // The selection from 1.2 to 10 s and the filter from 0 to 4 s overlap from 1.2 to 4.0 s. That
    // is 2.8 s, and it holds the spikes at 1.5 and 3.5 s.
    EXPECT_DOUBLE_EQ(Scalar(group, "Filter Length"), 2.8);
    EXPECT_DOUBLE_EQ(Scalar(group, "Mean Freq."), 2.0 / 2.8);
    EXPECT_EQ(Scalar(group, "YMin"), 0.01);
    EXPECT_EQ(group->m_Low, 0.01);
    EXPECT_EQ(group->m_Extra1, 0.2);
    // Of 1.1, 1.3 and 5.0 s only 1.3 s lies in the overlap.
    EXPECT_EQ(Scalar(m_Results[1], "Spikes"), 1.0);
}

} // namespace
