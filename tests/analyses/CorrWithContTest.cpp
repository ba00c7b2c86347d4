// Correlation with a continuous variable through the dispatcher, against
// numpy.corrcoef of the overlapping bins per lag
// (tests/data/analyses/make_population.py).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/analyses/PopulationFixture.h"

namespace {

// Runs analysis 18 on a neuron and on the continuous reference itself. Correlating the reference
// with itself gives a value known without the table, namely 1 at lag 0.
class CorrWithContTest : public PopulationTest {
protected:
    // The three rows are the arguments for the document's clock, the raw samples of the reference
    // and the spike ticks. The reference starts at tick 0 with 1000 samples a second, which sets
    // the 1 ms bin of the automatic mode.
    void SetUp() override
    {
        const auto rows = ReadReferenceTable("corrcont_data.txt", "analyses");
        ASSERT_EQ(rows.size(), 3u);
        Frequency(rows[0][0], static_cast<int32_t>(rows[0][1]));
        m_Reference = DocContinuous("Ref", 0, 1000.0, Raw(rows[1]));
        m_Train = DocNeuron("N", Ticks(rows[2]));
    }
    // Starts again from the defaults, so filters, smoothing and selections must be set after this
    // call. Reference 0 picks the signal made in SetUp.
    void Lags()
    {
        Defaults(18);
        SetInt("Reference", 0);
        SetInt("Bin Type", 0);
        Set("XMin (sec)", -0.1);
        Set("XMax (sec)", 0.1);
    }

    CPar* m_Reference = nullptr;
    CPar* m_Train = nullptr;
};

// 40 kHz ticks, 1 kHz reference, "Auto" bins: 200 lags of 1 ms, k = 99.
TEST_F(CorrWithContTest, PearsonPerLagMatchesNumpy)
{
    const auto table = ReadReferenceTable("corrcont_cases.txt", "analyses");
    ASSERT_EQ(table.size(), 4u);
    Lags();
    View({m_Train, m_Reference});
    ASSERT_EQ(Run(18), 1) << m_Doc->m_LastError;
    ASSERT_EQ(m_Results.size(), 2u);
    EXPECT_EQ(m_First, 0);
    // Results follow the order of the view: 0 is the neuron and 1 the reference. Table rows 0 and
    // 1 match them without a filter, rows 2 and 3 with one.
    for (size_t v = 0; v < 2; ++v) {
        const CPar* result = m_Results[v];
        const std::vector<double>& values = Column(result);
        ASSERT_EQ(values.size(), 200u);
        for (size_t n = 0; n < values.size(); ++n)
            EXPECT_NEAR(values[n], table[v][n], 1e-9) << "bin " << n;
        // The axis is shifted by half a bin so that lags sit on bin centres. The left edge of bin
        // n is -0.0995 + n * 0.001, so bin 99 runs from -0.0005 to 0.0005, and 200 bins end at
        // 0.1005.
        EXPECT_NEAR(Scalar(result, "XMin"), -0.0995, 1e-12);
        EXPECT_NEAR(Scalar(result, "XMax"), 0.1005, 1e-12);
        EXPECT_NEAR(result->m_SubValues.front()->m_X, -0.0995, 1e-12);
        EXPECT_NEAR(result->m_SubValues.front()->m_Y, 0.001, 1e-15);
        EXPECT_EQ(Scalar(result, "YMax"), result->m_High);
    }
    // Bin 99 is centred on lag 0: the reference against itself is 1 there.
    EXPECT_NEAR(Column(m_Results[1])[99], 1.0, 1e-12);
    const std::vector<std::string> names = {"Ref", "XMin", "XMax", "YMin", "YMax", "Mean Hist.", "St. Dev. Hist.",
                                            "St. Err. Mean Hist."};
    EXPECT_EQ(EntryNames(m_Results[1]), names);
}

// Through two intervals: the first ends on a sample a whole number of bins
// after its start, the second starts off the sample grid. Spike counts and
// signal means lay out the same bins in both.
TEST_F(CorrWithContTest, IntervalFilterMatchesNumpy)
{
    const auto table = ReadReferenceTable("corrcont_cases.txt", "analyses");
    ASSERT_EQ(table.size(), 4u);
    Lags();
    // A sample comes every 40 ticks. The first interval covers 79600 ticks, exactly 1990 bins, and
    // ends on sample 2000. The second starts at 100015, between samples 2500 and 2501. A count and
    // a mean that rounded these ends differently would pair the wrong bins.
    SetInt("Interval filter", DocFilter("Two", {400, 100015}, {80000, 160020}));
    View({m_Train, m_Reference});
    ASSERT_EQ(Run(18), 1) << m_Doc->m_LastError;
    ASSERT_EQ(m_Results.size(), 2u);
    for (size_t v = 0; v < 2; ++v) {
        const std::vector<double>& values = Column(m_Results[v]);
        ASSERT_EQ(values.size(), 200u);
        for (size_t n = 0; n < values.size(); ++n)
            EXPECT_NEAR(values[n], table[2 + v][n], 1e-9) << "variable " << v << " bin " << n;
    }
    EXPECT_NEAR(Column(m_Results[1])[99], 1.0, 1e-12);
}

TEST_F(CorrWithContTest, BinColumnsAndSmoothing)
{
    Lags();
    View({m_Train});
    ASSERT_EQ(Run(18), 1);
    // Must be a copy, because the second run replaces the results.
    const std::vector<double> raw = Column(m_Results[0]);

    Lags();
    // Flags 0 and 2 are the left and right edges; the middle one stays clear, so two columns stand
    // before the graph and the first graph has index 2.
    SetAddToResultsFlag(m_Params, 0, 1);
    SetAddToResultsFlag(m_Params, 2, 1);
    SetInt("Smooth", 1);
    Set("Sm. width", 3.0);
    ASSERT_EQ(Run(18), 1);
    ASSERT_EQ(m_First, 2);
    ASSERT_EQ(m_Results.size(), 3u);
    EXPECT_EQ(m_Results[0]->m_Name, "Bin left");
    EXPECT_NEAR(Column(m_Results[0])[0], -0.0995, 1e-12);
    EXPECT_EQ(m_Results[1]->m_Name, "Bin right");
    EXPECT_NEAR(Column(m_Results[1])[0], -0.0985, 1e-12);
    const std::vector<double>& smooth = Column(m_Results[2]);
    // A width of 3 averages a bin with its two neighbours. Bin 0 has no left neighbour, so the sum
    // is divided by the 2 bins that exist, not by 3.
    EXPECT_NEAR(smooth[0], (raw[0] + raw[1]) / 2.0, 1e-12);
    EXPECT_NEAR(smooth[50], (raw[49] + raw[50] + raw[51]) / 3.0, 1e-12);
}

TEST_F(CorrWithContTest, ASelectionOutsideTheFragmentsGivesZeros)
{
    Lags();
    SetInt("Select Data", 1);
    Set("Select Data From (sec)", 5.2);
    Set("Select Data To (sec)", 5.4);
    View({m_Train});
    ASSERT_EQ(Run(18), 1);
    // With no data there is no variance to divide by, and the result must still be 0. A NaN would
    // fail this comparison.
    for (double v : Column(m_Results[0]))
        EXPECT_EQ(v, 0.0);
}

TEST_F(CorrWithContTest, Refusals)
{
    struct Case {
        const char* what;
        const char* name;
        double value;
        const char* error;
        const char* message;
    };
    // A case expects its text either as the last error or as a message and the other one empty.
    // For the long lags, 6.0 - (-0.1) is 6.1 s, over the 5.5 s allowed.
    const Case cases[] = {
        {"width below 3", "Sm. width", 2.0, "", "Invalid 'Smooth Width' value. The value should be within the range (3, 100000)"},
        {"no reference", "Reference", 5.0, "Corr. with Cont.: Invalid reference variable", ""},
        {"bin below a sample", "Bin (sec)", 0.0005, "Corr. with Cont.: Invalid Bin\nBin should be >= 0.001000", ""},
        {"xmax not above xmin", "XMax (sec)", -0.1, "Corr. with Cont.: Invalid XMin, XMax\nXMax should be greater than XMin", ""},
        {"lags longer than the file", "XMax (sec)", 6.0,
         "Corr. with Cont.: Invalid XMin, XMax\nXMax-XMin should be less than 5.500000", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lags();
        // Bin type 1 takes the width from "Bin (sec)". The valid 0.002 is set first, so just the
        // case's own value is wrong; 0.0005 is half a sample of the reference.
        SetInt("Bin Type", 1);
        Set("Bin (sec)", 0.002);
        if (std::string(c.name) == "Reference")
            SetInt(c.name, static_cast<int>(c.value));
        else
            Set(c.name, c.value);
        // Both places are emptied, or text left by the previous case could pass for this one's.
        m_Doc->m_LastError.clear();
        m_App.m_Messages.clear();
        View({m_Train});
        EXPECT_EQ(Run(18), 0);
        EXPECT_EQ(m_Doc->m_LastError, c.error);
        EXPECT_EQ(LastMessage(), c.message);
        EXPECT_TRUE(m_Results.empty());
    }
}

} // namespace
