// Crosscorrelograms, joint PSTH, trial bin counts, PSTH versus time,
// regularity, epoch counts and synchrony against the tables that
// tests/data/analyses/make_crosscorr.py computed once with numpy and scipy.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/Format.h"
#include "tests/analyses/PerieventFixture.h"

namespace {

// Compares the analyses with stored tables computed independently in numpy and scipy. SetUp loads
// the same spike trains and filters the tables were made from; each test then walks a case table
// in fixed groups of rows, where the first row holds the parameters and expected scalars and the
// following rows the expected vectors. The parameter columns are read by position, so the reading
// code here and the script that writes the tables must change together.
class CrosscorrReferenceTest : public PerieventTest {
protected:
    void SetUp() override
    {
        const auto trains = ReadReferenceTable("crosscorr_trains.txt", "analyses");
        ASSERT_EQ(trains.size(), 8u);
        // Row 0 holds the ticks per second and the session length in ticks. Rows 1 to 3 are the
        // trains, and rows 4 to 7 are the starts and ends of the two filters.
        Frequency(trains[0][0], static_cast<int32_t>(trains[0][1]));
        auto ticks = [&](size_t row) { return std::vector<int32_t>(trains[row].begin(), trains[row].end()); };
        // Creation order makes A, B and E the document's variables 0, 1 and 2. The tables use the
        // same numbers, both as an index into m_Trains and as the "Reference" choice.
        m_Trains = {DocNeuron("A", ticks(1)), DocNeuron("B", ticks(2)), DocEvent("E", ticks(3))};
        m_Trials = DocFilter("Trials", ticks(4), ticks(5));
        m_Patchy = DocFilter("Patchy", ticks(6), ticks(7));
    }
    // The tables store filters as codes 1 and 2, independent of the numbers the document assigns.
    // Any other code gives 0, which means no filter.
    int FilterNumber(double code) const { return code == 1.0 ? m_Trials : code == 2.0 ? m_Patchy : 0; }
    // A negative start in the table means that the case runs without a selection; "to" is then
    // ignored.
    void Selection(double from, double to)
    {
        if (from >= 0.0)
            Select(from, to);
    }
    // "first" skips leading entries of the expected row that are not part of the vector, and the
    // row must have at least that many. A length mismatch ends just this helper, so the calling
    // test goes on with its remaining checks.
    static void ExpectValues(const std::vector<double>& got, const std::vector<double>& expected, size_t first,
                             double tolerance, const char* what)
    {
        ASSERT_EQ(got.size(), expected.size() - first) << what;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], expected[first + i], tolerance) << what << " " << i;
    }
    // A missing entry is recorded as a failure but null is still returned, so callers need their
    // own ASSERT before they read through the pointer.
    static const CPar* Sub(const CPar* group, const char* name)
    {
        const CPar* entry = Entry(group, name);
        EXPECT_NE(entry, nullptr) << name;
        return entry;
    }

    std::vector<CPar*> m_Trains;
    int m_Trials = 0;
    int m_Patchy = 0;
};

TEST_F(CrosscorrReferenceTest, CrosscorrelogramsMatchNumpy)
{
    const auto rows = ReadReferenceTable("crosscorr_cases.txt", "analyses");
    ASSERT_EQ(rows.size() % 4, 0u);
    // A case takes four rows: parameters and scalars, the histogram, then the lower and the upper
    // confidence limit. Writing the bound as r + 3 < size avoids subtracting from an unsigned
    // size, which would wrap around for an empty table.
    for (size_t r = 0; r + 3 < rows.size(); r += 4) {
        const std::vector<double>& c = rows[r];
        SCOPED_TRACE(testing::Message() << "case " << r / 4);
        ResetParams();
        Window(c[2], c[3], c[4]);
        Choice("Normalization", static_cast<int>(c[5]));
        Choice("Interval filter", FilterNumber(c[6]));
        Flag("Count bins in filter", static_cast<int>(c[7]));
        Selection(c[8], c[9]);
        Flag("No selfcount", static_cast<int>(c[10]));
        Choice("Shift-predictor", static_cast<int>(c[11]));
        Number("Shift times", c[12]);
        Flag("Subtract predictor", static_cast<int>(c[13]));
        Choice("Smooth", static_cast<int>(c[14]));
        Number("Sm. width", c[15]);
        Choice("Reference", static_cast<int>(c[1]));
        View({m_Trains[static_cast<size_t>(c[0])]});
        ASSERT_EQ(Run(4), 1) << m_Doc->m_LastError;
        ASSERT_EQ(m_Results.size(), 1u);
        const CPar* g = m_Results[0];
        ExpectValues(Column(g), rows[r + 1], 0, 1e-9, "histogram");
        EXPECT_EQ(Scalar(g, "NumRefEvents"), c[16]);
        EXPECT_EQ(Scalar(g, "Spikes"), c[17]);
        EXPECT_NEAR(Scalar(g, "Mean"), c[18], 1e-12);
        EXPECT_NEAR(Scalar(g, "Norm. Factor"), c[19], 1e-12);
        const CPar* low = Sub(g, "Conf. Low");
        const CPar* high = Sub(g, "Conf. High");
        ASSERT_TRUE(low && high);
        // The normal quantile carries the error of the inverse error function.
        EXPECT_NEAR(low->m_Value, rows[r + 2][0], 1e-6);
        EXPECT_NEAR(high->m_Value, rows[r + 3][0], 1e-6);
        // The confidence rows hold the single limit in column 0 and the limit per bin after it, so
        // the comparison starts at 1.
        ExpectValues(low->m_Values, rows[r + 2], 1, 1e-9, "Conf. Low");
        ExpectValues(high->m_Values, rows[r + 3], 1, 1e-6, "Conf. High");
        // The entry must be present when bins are counted in a filter and a filter is really set,
        // and absent in the other combinations.
        EXPECT_EQ(Entry(g, "Variable Mean") != nullptr, c[7] != 0.0 && c[6] != 0.0);
    }
}

TEST_F(CrosscorrReferenceTest, JointPsthMatchesNumpy)
{
    const auto rows = ReadReferenceTable("jpsth_cases.txt", "analyses");
    ASSERT_EQ(rows.size() % 6, 0u);
    // A case takes six rows: the parameters, the whole matrix in one row, then the two PEHs, the
    // main diagonal band and the correlation diagonals in the order of the result.
    for (size_t r = 0; r + 5 < rows.size(); r += 6) {
        const std::vector<double>& c = rows[r];
        SCOPED_TRACE(testing::Message() << "case " << r / 6);
        ResetParams();
        Window(c[0], c[1], c[2]);
        Choice("Normalization", static_cast<int>(c[3]));
        Choice("Interval filter", FilterNumber(c[4]));
        Number("Diag", c[5]);
        Choice("Reference", 2);
        Choice("Bottom Neuron", 1);
        View({m_Trains[0]});
        ASSERT_EQ(Run(7), 1) << m_Doc->m_LastError;
        ASSERT_EQ(m_Results.size(), 1u);
        const CPar* g = m_Results[0];
        const size_t n = static_cast<size_t>(c[6]);
        const CPar* vectors = g->m_SubValues.front();
        ASSERT_EQ(vectors->m_SubValues.size(), n + 4);
        std::vector<double> matrix;
        // The matrix is flattened with the top neuron's bin as the outer index, which must match
        // the layout of the stored row. Swapping the two would compare it with its transpose.
        for (size_t a = 0; a < n; ++a)
            for (double v : vectors->m_SubValues[a]->m_Values)
                matrix.push_back(v);
        ExpectValues(matrix, rows[r + 1], 0, 1e-9, "matrix");
        for (size_t k = 0; k < 4; ++k)
            ExpectValues(vectors->m_SubValues[n + k]->m_Values, rows[r + 2 + k], 0, 1e-9, "vector");
        EXPECT_EQ(Scalar(g, "Spikes"), c[9]);
        EXPECT_DOUBLE_EQ(Scalar(g, "Hist. norm."), c[10]);
    }
}

TEST_F(CrosscorrReferenceTest, TrialBinCountsMatchNumpy)
{
    const auto rows = ReadReferenceTable("trial_cases.txt", "analyses");
    // A case takes four rows: the parameters, the counts, the bin means and the bin deviations.
    for (size_t r = 0; r + 3 < rows.size(); r += 4) {
        const std::vector<double>& c = rows[r];
        SCOPED_TRACE(testing::Message() << "case " << r / 4);
        ResetParams();
        Window(c[0], c[1], c[2]);
        Choice("Normalization", static_cast<int>(c[3]));
        Choice("Interval filter", FilterNumber(c[4]));
        Selection(c[5], c[6]);
        Choice("Reference", 2);
        View({m_Trains[1]});
        ASSERT_EQ(Run(13), 1) << m_Doc->m_LastError;
        const CPar* g = m_Results[0];
        const size_t n = static_cast<size_t>(c[7]);
        ASSERT_EQ(g->m_SubValues.front()->m_SubValues.size(), n);
        std::vector<double> matrix;
        for (const CPar* bin : g->m_SubValues.front()->m_SubValues) {
            // c[8] is the number of accepted events. It serves twice, as the length of every bin's
            // vector and as the reported NumRefEvents.
            EXPECT_EQ(bin->m_Values.size(), static_cast<size_t>(c[8]));
            matrix.insert(matrix.end(), bin->m_Values.begin(), bin->m_Values.end());
        }
        ExpectValues(matrix, rows[r + 1], 0, 1e-9, "counts");
        for (size_t b = 0; b < n; ++b) {
            // Entry names count from 1 with three digits, so index 0 is "Bin001Mean".
            EXPECT_NEAR(Scalar(g, FormatString("Bin%03dMean", static_cast<int>(b) + 1).c_str()), rows[r + 2][b], 1e-9);
            EXPECT_NEAR(Scalar(g, FormatString("Bin%03dStDev", static_cast<int>(b) + 1).c_str()), rows[r + 3][b],
                        1e-9);
        }
        EXPECT_EQ(Scalar(g, "NumRefEvents"), c[8]);
    }
}

TEST_F(CrosscorrReferenceTest, PsthVersusTimeMatchesNumpy)
{
    const auto rows = ReadReferenceTable("psth_time_cases.txt", "analyses");
    for (size_t r = 0; r + 1 < rows.size(); r += 2) {
        const std::vector<double>& c = rows[r];
        SCOPED_TRACE(testing::Message() << "case " << r / 2);
        ResetParams();
        // The PSTH window is the same for the whole table: 0.2 s in bins of 0.01 s, so 20 values
        // per time window. The stored row joins the windows one after another.
        Number("XMinPSTH (sec)", -0.1);
        Number("XMaxPSTH (sec)", 0.1);
        Number("BinPSTH (sec)", 0.01);
        Number("Start (sec)", c[0]);
        Number("Duration (sec)", c[1]);
        Number("Shift (sec)", c[2]);
        Number("Number of shifts", c[3]);
        Choice("Normalization", static_cast<int>(c[4]));
        Choice("Smooth", static_cast<int>(c[5]));
        Choice("Reference", 2);
        View({m_Trains[1]});
        ASSERT_EQ(Run(17), 1) << m_Doc->m_LastError;
        const CPar* g = m_Results[0];
        std::vector<double> stack;
        for (const CPar* window : g->m_SubValues.front()->m_SubValues)
            stack.insert(stack.end(), window->m_Values.begin(), window->m_Values.end());
        ExpectValues(stack, rows[r + 1], 0, 1e-9, "stack");
        EXPECT_NEAR(Scalar(g, "YMin"), c[6], 1e-12);
        EXPECT_NEAR(Scalar(g, "YMax"), c[7], 1e-12);
    }
}

TEST_F(CrosscorrReferenceTest, RegularityMatchesNumpy)
{
    const auto rows = ReadReferenceTable("regularity_cases.txt", "analyses");
    // A case takes three rows: parameters, mean intervals and their standard deviations.
    for (size_t r = 0; r + 2 < rows.size(); r += 3) {
        const std::vector<double>& c = rows[r];
        SCOPED_TRACE(testing::Message() << "case " << r / 3);
        ResetParams();
        Window(c[0], c[1], c[2]);
        Choice("Interval filter", FilterNumber(c[3]));
        Selection(c[4], c[5]);
        Choice("Reference", 2);
        View({m_Trains[0]});
        ASSERT_EQ(Run(19), 1) << m_Doc->m_LastError;
        const CPar* g = m_Results[0];
        ExpectValues(Column(g), rows[r + 1], 0, 1e-9, "mean");
        const CPar* sd = Sub(g, "Stdev ISI");
        ASSERT_NE(sd, nullptr);
        ExpectValues(sd->m_Values, rows[r + 2], 0, 1e-9, "sd");
        EXPECT_EQ(Scalar(g, "NumRefEvents"), c[7]);
        EXPECT_EQ(Scalar(g, "Spikes"), c[8]);
    }
}

TEST_F(CrosscorrReferenceTest, EpochCountsMatchNumpy)
{
    const auto rows = ReadReferenceTable("epoch_cases.txt", "analyses");
    ASSERT_GE(rows.size(), 2u);
    // Rows 0 and 1 hold the epoch starts and ends shared by all the cases, so the cases begin at
    // row 2 with two rows each. That is also why 1 is subtracted in the trace: row 2 is case 0.
    for (size_t r = 2; r + 1 < rows.size(); r += 2) {
        const std::vector<double>& c = rows[r];
        SCOPED_TRACE(testing::Message() << "case " << r / 2 - 1);
        ResetParams();
        // The list is built anew for every case because ResetParams has just cleared the
        // parameters.
        auto* epochs = new CPar("Epochs", PAR_LIST);
        for (size_t e = 0; e < rows[0].size(); ++e) {
            auto* epoch = new CPar("epoch", PAR_LIST);
            epoch->m_Low = rows[0][e];
            epoch->m_High = rows[1][e];
            epochs->m_SubValues.push_back(epoch);
        }
        m_Params.push_back(epochs);
        Choice("Interval filter", FilterNumber(c[2]));
        Selection(c[3], c[4]);
        Choice("Reference", static_cast<int>(c[1]));
        View({m_Trains[static_cast<size_t>(c[0])]});
        ASSERT_EQ(Run(22), 1) << m_Doc->m_LastError;
        ASSERT_EQ(m_Results.size(), 1u);
        // These are whole counts, so the tolerance is zero and a single spike assigned differently
        // at an epoch border fails the test.
        ExpectValues(Column(m_Results[0]), rows[r + 1], 0, 0.0, "counts");
        EXPECT_EQ(Scalar(m_Results[0], "NumRefEvents"), c[5]);
    }
}

TEST_F(CrosscorrReferenceTest, SynchronyMatchesNumpy)
{
    const auto rows = ReadReferenceTable("synchrony_cases.txt", "analyses");
    // The table is one case: row 0 holds the expected maximum and the expected m_Extra1, row 1 the
    // distance of each spike of B from train A. The parameters are fixed here, so a table made
    // with another range would not match.
    ASSERT_EQ(rows.size(), 2u);
    Number("XMin (sec)", 2.0);
    Number("XMax (sec)", 15.0);
    Choice("Reference", 0);
    View({m_Trains[1]});
    ASSERT_EQ(Run(12), 1) << m_Doc->m_LastError;
    const CPar* g = m_Results[0];
    ExpectValues(Column(g), rows[1], 0, 1e-12, "distances");
    EXPECT_NEAR(Scalar(g, "YMax"), rows[0][0], 1e-12);
    EXPECT_NEAR(g->m_Extra1, rows[0][1], 1e-12);
}

} // namespace
