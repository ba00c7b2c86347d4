// Autocorrelograms and perievent histograms against the tables that
// tests/data/analyses/make_perievent.py computed once with numpy and scipy.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analyses/DocAnalyses.h"
#include "tests/analyses/PerieventFixture.h"

namespace {

class PerieventReferenceTest : public PerieventTest {
protected:
    void SetUp() override
    {
        // Row 0 holds the frequency and the end tick, rows 1 to 3 the ticks of A, B and E, rows 4
        // and 5 the starts and ends of the filter, and row 6 the ticks of R.
        const auto trains = ReadReferenceTable("perievent_trains.txt", "analyses");
        // A fatal failure in SetUp keeps the test body from running, so the rows are not indexed
        // and the pointers not used when the table has another size.
        ASSERT_EQ(trains.size(), 7u);
        Frequency(trains[0][0], static_cast<int32_t>(trains[0][1]));
        auto ticks = [&](size_t row) { return std::vector<int32_t>(trains[row].begin(), trains[row].end()); };
        // The creation order fixes the reference indexes that the case table uses: A 0, B 1, E 2,
        // R 3.
        m_A = DocNeuron("A", ticks(1));
        m_B = DocNeuron("B", ticks(2));
        m_E = DocEvent("E", ticks(3));
        m_Filter = DocFilter("Filter", ticks(4), ticks(5));
        m_R = DocNeuron("R", ticks(6)); // repeated ticks, as operations may leave them
        // Only A and B get a weight; E and R come later in the timestamp list and have none.
        m_P = DocPopVector("P", {0.5, -1.25});
        // Raw sample j is ((j * 7919) mod 2001) - 1000.
        std::vector<int16_t> raw(19000);
        // The signed cast keeps the subtraction from wrapping below zero. Sample 1 is 7919 mod
        // 2001 - 1000 = 916, which the scaling below turns into 916 * 0.01 + 0.5 = 9.66 mV.
        for (size_t j = 0; j < raw.size(); ++j)
            raw[j] = static_cast<int16_t>(static_cast<int64_t>(j) * 7919 % 2001 - 1000);
        m_C = DocContinuous("C", 5000, 1000.0, std::move(raw), 0.01, 0.5);
    }

    CPar* m_A = nullptr;
    CPar* m_B = nullptr;
    CPar* m_E = nullptr;
    CPar* m_P = nullptr;
    CPar* m_C = nullptr;
    CPar* m_R = nullptr;
    int m_Filter = 0;
};

TEST_F(PerieventReferenceTest, CountsAndAveragesMatchNumpy)
{
    const auto rows = ReadReferenceTable("perievent_cases.txt", "analyses");
    ASSERT_GE(rows.size(), 2u);
    // Column 1 of a case row indexes this array, so its order must stay in step with the table.
    CPar* vars[] = {m_A, m_B, m_P, m_C, m_R};
    // Rows come in pairs, first the case and then its expected bins.
    for (size_t r = 0; r + 1 < rows.size(); r += 2) {
        // Columns: type, variable, reference index, XMin, XMax, bin, filter switch, selection from
        // and to, selfcount flag, spikes, reference events.
        const std::vector<double>& c = rows[r];
        const std::vector<double>& expected = rows[r + 1];
        const int type = static_cast<int>(c[0]);
        SCOPED_TRACE(testing::Message() << "case " << r / 2 << " type " << type);
        ResetParams();
        Window(c[3], c[4], c[5]);
        Choice("Interval filter", c[6] != 0.0 ? m_Filter : 0);
        // A negative start means that the case has no selection.
        if (c[7] >= 0.0)
            Select(c[7], c[8]);
        Flag("No selfcount", static_cast<int>(c[9]));
        Choice("Ref. type", 0);
        Choice("Reference", static_cast<int>(c[2]));
        View({vars[static_cast<int>(c[1])]});
        ASSERT_EQ(Run(type), 1) << m_Doc->m_LastError;
        ASSERT_EQ(m_Results.size(), 1u);
        const std::vector<double>& values = Column(m_Results[0]);
        // Fatal, because the loop below indexes both vectors with one counter.
        ASSERT_EQ(values.size(), expected.size());
        for (size_t b = 0; b < values.size(); ++b)
            EXPECT_NEAR(values[b], expected[b], 1e-9) << "bin " << b;
        EXPECT_EQ(Scalar(m_Results[0], "Spikes"), c[10]);
        if (type == 3) {
            EXPECT_EQ(Scalar(m_Results[0], "NumRefEvents"), c[11]);
        }
    }
}

// E = NRef * NX / L * bin: 29.9 takes the Poisson tails, 30.0 the normal
// approximation.
TEST_F(PerieventReferenceTest, ConfidenceLimitsMatchScipy)
{
    // Columns: reference events, spikes, length L, confidence in percent, expected E, lower and
    // upper limit.
    const auto rows = ReadReferenceTable("perievent_limits.txt", "analyses");
    ASSERT_FALSE(rows.empty());
    for (const std::vector<double>& row : rows) {
        SCOPED_TRACE(testing::Message() << "E " << row[4] << " at " << row[3] << " %");
        const int nRef = static_cast<int>(row[0]);
        const int nx = static_cast<int>(row[1]);
        // Each row has its own length, so it gets its own document instead of the fixture's.
        auto doc = MakeDoc(1000.0, row[2]);
        // Events from 1 s, spikes 0.3 s after them: all of them land in the one bin.
        std::vector<int32_t> events;
        std::vector<int32_t> spikes;
        // The two counts may differ, so the loop runs to the larger one and each train stops at
        // its own count.
        for (int i = 0; i < std::max(nRef, nx); ++i) {
            if (i < nRef)
                events.push_back(1000 + 29 * i);
            if (i < nx)
                spikes.push_back(1300 + 29 * i);
        }
        CPar* ref = Timestamps("Ref", events, 1000.0);
        CPar* x = Timestamps("X", spikes, 1000.0);
        doc->m_Events.push_back(ref);
        doc->m_Neurons.push_back(x);
        // Ref is the only candidate, which makes it reference 0 in the parameters.
        doc->m_ReferenceVars = {ref};
        // A single bin of 1 s drops out of the formula: 10 events and 60 spikes over L = 20 give E
        // = 30.
        ParList params = {new CPar("XMin (sec)", -0.5), new CPar("XMax (sec)", 0.5), new CPar("Bin (sec)", 1.0),
                          new CPar("Reference", 0), new CPar("Confidence (%)", row[3]),
                          new CPar("Draw confidence limits", short(1), "")};
        FakeAnalysisView view({x});
        ParList results;
        int first = 0;
        ASSERT_EQ(CalculateAnalysis(*doc, 3, params, results, &first, nullptr, &view), 1) << doc->m_LastError;
        const CPar* group = results[0];
        // The mean is E itself, the value that decides between the two methods.
        EXPECT_DOUBLE_EQ(Scalar(group, "Mean"), row[4]);
        // Poisson limits are whole counts; the normal ones carry the error
        // of the inverse error function's approximation.
        EXPECT_NEAR(Scalar(group, "Conf. Low"), row[5], 1e-6);
        EXPECT_NEAR(Scalar(group, "Conf. High"), row[6], 1e-6);
        // The comparison is strict, so 30.0 itself keeps only the tolerance above, while the
        // Poisson limits must match exactly.
        if (row[4] < 30.0) {
            EXPECT_EQ(Scalar(group, "Conf. Low"), row[5]);
            EXPECT_EQ(Scalar(group, "Conf. High"), row[6]);
        }
        // The flag widens the graph's range to the limits.
        EXPECT_DOUBLE_EQ(group->m_Low, std::min(Scalar(group, "Conf. Low"), Scalar(group, "YMin")));
        EXPECT_DOUBLE_EQ(group->m_High, std::max(Scalar(group, "Conf. High"), Scalar(group, "YMax")));
        // These lists are local to the pass, so they are deleted here and not through the
        // fixture's m_Params and m_Results.
        DeleteParameters(params);
        DeleteParameters(results);
    }
}

} // namespace
