/*
 * Runs the raster (type 5) and the perievent raster (type 6) on small documents built in memory
 * and checks the groups they leave in m_Results. Each test fills the document, puts variables in
 * the view, sets parameters by their names and calls Run, which gives 1 on success and 0 with a
 * text in m_LastError. Groups are then read by entry name, or through the numeric fields of the
 * group and of its first entry, a reference to the variable. One test also runs type 3 on the same
 * parameters, to compare the two histograms.
 */
#include <gtest/gtest.h>

#include <limits>

#include "tests/analyses/PerieventFixture.h"

namespace {

class RasterTest : public PerieventTest {};

// Spikes at 1, 2 and 200 s with the default range 0 to 100 s: the selection
// range applies only together with a filter.
TEST_F(RasterTest, SpikesInTheRange)
{
    Frequency(1000.0, 300000);
    CPar* n = DocNeuron("N", {1000, 2000, 200000});
    const int filter = DocFilter("F", {0}, {300000});
    View({n});
    // Without a filter the selection does not drop the spike at 1 s: 1 s and 2 s lie in the range
    // 0 to 100 s, so Spikes is 2. The selection still sets the filter length, 300 - 1.5 = 298.5 s,
    // and so the divisor of the mean frequency.
    Select(1.5, 300.0);
    ASSERT_EQ(Run(5), 1) << m_Doc->m_LastError;
    ASSERT_EQ(m_Results.size(), 1u);
    const CPar* g = m_Results[0];
    EXPECT_EQ(EntryNames(g), (std::vector<std::string>{"N", "XMin", "XMax", "YMin", "YMax", "Spikes",
                                                       "Filter Length", "Mean Freq."}));
    EXPECT_EQ(g->m_SubValues[0]->m_Type, PAR_REFERENCE);
    EXPECT_EQ(g->m_SubValues[0]->m_pObject, n);
    EXPECT_EQ(Scalar(g, "Spikes"), 2.0);
    EXPECT_EQ(Scalar(g, "XMax"), 100.0);
    EXPECT_DOUBLE_EQ(Scalar(g, "Filter Length"), 298.5);
    EXPECT_DOUBLE_EQ(Scalar(g, "Mean Freq."), 2.0 / 298.5);

    // The filter spans the whole recording, so it removes nothing itself, but with it the
    // selection applies: 1 s is before 1.5 s, 200 s is past XMax, and the spike at 2 s remains.
    Choice("Interval filter", filter);
    ASSERT_EQ(Run(5), 1);
    EXPECT_EQ(Scalar(m_Results[0], "Spikes"), 1.0);
}

// Continuous and waveform variables give their sample range; population
// vectors give no group.
TEST_F(RasterTest, VariableKinds)
{
    CPar* c = DocContinuous("C", 0, 1000.0, {-5, 3, 10});
    CPar* p = DocPopVector("P", {1.0});
    CPar* w = DocWaveforms("W", {100}, 2, 1000.0, {4, -2});
    View({c, p, w});
    ASSERT_EQ(Run(5), 1);
    // Three variables are in the view and two groups come back. The vector stands in the middle,
    // so the waveform group moves up to index 1.
    ASSERT_EQ(m_Results.size(), 2u);
    EXPECT_EQ(m_Results[0]->m_pVar, c);
    EXPECT_DOUBLE_EQ(m_Results[0]->m_Low, -5.0);
    EXPECT_DOUBLE_EQ(m_Results[0]->m_High, 10.0);
    // The mean of the samples, (-5 + 3 + 10) / 3.
    EXPECT_DOUBLE_EQ(m_Results[0]->m_Extra1, 8.0 / 3);
    EXPECT_DOUBLE_EQ(Scalar(m_Results[0], "YMax"), 10.0);
    EXPECT_EQ(Scalar(m_Results[0], "Spikes"), 0.0);
    EXPECT_EQ(m_Results[1]->m_pVar, w);
    EXPECT_DOUBLE_EQ(Scalar(m_Results[1], "YMin"), -2.0);
}

TEST_F(RasterTest, RangeText)
{
    View({DocNeuron("N", {1000})});
    Number("XMin (sec)", 5.0);
    // Ordered comparisons with NaN are false, so a range check written as XMax <= XMin would let
    // this value through. The check has to refuse whatever is not greater than XMin.
    Number("XMax (sec)", std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(Run(5), 0);
    EXPECT_EQ(m_Doc->m_LastError, "Raster: Invalid XMin, XMax\nXMax should be greater than XMin");
}

class PerieventRasterTest : public PerieventTest {};

TEST_F(PerieventRasterTest, GroupWithoutHistogram)
{
    CPar* e = DocEvent("E", {1000, 3000, 30000});
    CPar* n = DocNeuron("N", {1005, 3005, 3010});
    View({n});
    Choice("Reference", 0);
    ASSERT_EQ(Run(6), 1) << m_Doc->m_LastError;
    EXPECT_EQ(m_First, 0);
    const CPar* g = m_Results[0];
    EXPECT_EQ(EntryNames(g), (std::vector<std::string>{"N", "XMin", "XMax", "Reference", "NumRefEvents", "YMin",
                                                       "YMax", "Spikes", "Filter Length", "Mean Freq."}));
    EXPECT_EQ(g->m_pObject, e);
    EXPECT_EQ(g->m_pRefVar, e);
    EXPECT_EQ(g->m_pVar, n);
    EXPECT_EQ(g->m_SubValues[0]->m_Type, PAR_REFERENCE);
    EXPECT_EQ(Entry(g, "YMin")->m_Type, PAR_INTEGER);
    EXPECT_EQ(Entry(g, "YMin")->m_IntValue, 0);
    // The event past the end of the recording is not a reference event.
    EXPECT_EQ(Scalar(g, "YMax"), 2.0);
    // The events at 1 s and 3 s count, and YMax above equals their number. Each of the three
    // spikes lies 5 or 10 ms after one of them, inside the window that ends at 0.2 s.
    EXPECT_EQ(Scalar(g, "NumRefEvents"), 2.0);
    EXPECT_EQ(Scalar(g, "Spikes"), 3.0);
    EXPECT_DOUBLE_EQ(Scalar(g, "XMax"), 0.2);
}

// The histogram below the raster counts as the perievent histogram does.
TEST_F(PerieventRasterTest, HistogramMatchesThePerieventHistogram)
{
    DocEvent("E", {1000, 3000});
    CPar* n = DocNeuron("N", {1005, 3005, 3010, 2990});
    View({n});
    Choice("Reference", 0);
    Choice("Histogram", 1);
    Choice("Normalization", 1);
    Choice("Smooth histogram", 1);
    ASSERT_EQ(Run(6), 1);
    // Kept as a copy, because the second run puts its own group at m_Results[0].
    const std::vector<double> raster = Column(m_Results[0]);
    EXPECT_EQ(EntryNames(m_Results[0]).size(), 13u);
    EXPECT_EQ(m_Results[0]->m_SubValues[0]->m_pObject, n);
    // The two analyses read smoothing from different parameters, so the raster's is turned off and
    // the histogram's turned on. Reference and normalization are shared and stay as they were.
    SetParameterInt(m_Params, ParameterName::FromText("Smooth histogram"), 0);
    Choice("Smooth", 1);
    ASSERT_EQ(Run(3), 1);
    EXPECT_EQ(raster, Column(m_Results[0]));
}

// Continuous rasters show the range of the bin averages around the events.
TEST_F(PerieventRasterTest, ContinuousRange)
{
    DocEvent("E", {1000, 3000});
    // Raw samples of 5 scaled by 0.5 give a flat signal of 2.5. Its lowest and highest averages
    // are equal, and the expected upper limit is then the lower one plus 1, here 3.5.
    CPar* c = DocContinuous("C", 0, 1000.0, std::vector<int16_t>(5000, 5), 0.5);
    View({c});
    struct Case {
        double from, to;
        int histogram;
        double lo, hi;
        const char* progress;
    } cases[] = {
        {0.0, 20.0, 0, 2.5, 3.5, "begin 0 100 Raster min/max for C..."},
        {0.0, 20.0, 1, 2.5, 3.5, "begin 0 100 PSTH for C..."},
        {10.0, 20.0, 0, 0.0, 1.0, "begin 0 100 Raster min/max for C..."},
    };
    for (const Case& k : cases) {
        // Parameters and recorded calls are reset for each case, so that no choice carries over
        // and front() is the first call of this run.
        ResetParams();
        m_App.m_Calls.clear();
        Choice("Reference", 0);
        Choice("Histogram", k.histogram);
        Select(k.from, k.to);
        ASSERT_EQ(Run(6), 1) << m_Doc->m_LastError;
        const CPar* g = m_Results[0];
        // In the last case the selection starts at 10 s, after both events, so there are no
        // averages to take a range from and the limits become 0 and 1.
        EXPECT_DOUBLE_EQ(g->m_Extra4, k.lo);
        EXPECT_DOUBLE_EQ(g->m_Extra5, k.hi);
        EXPECT_EQ(m_App.m_Calls.front(), k.progress);
        if (k.histogram) {
            EXPECT_DOUBLE_EQ(Column(g)[0], 2.5);
            EXPECT_DOUBLE_EQ(g->m_SubValues[0]->m_Extra2, 2.5);
            EXPECT_DOUBLE_EQ(g->m_SubValues[0]->m_Extra3, 3.5);
        } else {
            // This holds in the last case too, where the limits above are 0 and 1, so m_Low does
            // not depend on which events are selected.
            EXPECT_DOUBLE_EQ(g->m_Low, 2.5);
            EXPECT_DOUBLE_EQ(g->m_SubValues[0]->m_Extra3, 2.5);
        }
    }
}

// Waveforms and population vectors get a histogram of zeros and no spikes.
TEST_F(PerieventRasterTest, OtherKindsGiveZeros)
{
    DocEvent("E", {1000});
    DocNeuron("N", {1001});
    CPar* w = DocWaveforms("W", {1000}, 2, 1000.0, {4, 4});
    CPar* p = DocPopVector("P", {1.0, 1.0});
    View({w, p});
    Choice("Reference", 0);
    Choice("Histogram", 1);
    ASSERT_EQ(Run(6), 1);
    // Unlike the plain raster, this analysis gives a population vector a group of its own.
    ASSERT_EQ(m_Results.size(), 2u);
    for (const CPar* g : m_Results) {
        EXPECT_EQ(Scalar(g, "YMax"), 0.0);
        EXPECT_EQ(Scalar(g, "Spikes"), 0.0);
    }
}

// The bin is checked with or without a histogram.
TEST_F(PerieventRasterTest, BinAndRangeTexts)
{
    DocEvent("E", {1000});
    View({DocNeuron("N", {1000})});
    struct Case {
        double xmin, xmax, bin;
        const char* text;
    } cases[] = {
        {-0.2, 0.2, 0.0005, "Invalid Bin\nBin should be >= 0.001000"},
        {0.0, 0.0004, 0.001, "Perievent Raster: Invalid XMin, XMax\nXMax should be greater than XMin+Bin"},
        {0.2, -0.2, 0.001, "Perievent Raster: Invalid XMin, XMax\nXMax should be greater than XMin"},
    };
    // The last row also breaks the XMin+Bin rule but expects the shorter text, so the order of
    // XMin and XMax is checked first. The row before it passes that check and fails because 0.0004
    // is less than 0 + 0.001.
    for (const Case& c : cases) {
        ResetParams();
        Choice("Reference", 0);
        Window(c.xmin, c.xmax, c.bin);
        EXPECT_EQ(Run(6), 0);
        EXPECT_EQ(m_Doc->m_LastError, c.text);
    }
}

// The fixed reference has the raster's own texts, the reference tables those
// of the perievent histograms.
TEST_F(PerieventRasterTest, MatrixTexts)
{
    View({DocNeuron("N", {1000})});
    DocFilter("F", {0}, {100});
    struct Case {
        int refType;
        int filterType;
        const char* text;
    } cases[] = {
        {0, 0, "Perievent Raster: Invalid reference event"},
        {0, 3, "Perievent Raster: Invalid interval filter"},
        {2, 0, "PEH: Invalid reference event Gone in column 0"},
    };
    for (const Case& c : cases) {
        ResetParams();
        Choice("Ref. type", c.refType);
        // Index 5 names no event in this document. The second case has this bad reference as well
        // as a bad filter and expects the filter's text, so the filter is reported first.
        if (c.refType == 0)
            Choice("Reference", 5);
        else
            Table("Reference", {"Gone"});
        Choice("Int. filter type", c.filterType);
        EXPECT_EQ(Run(6), 0);
        EXPECT_EQ(m_Doc->m_LastError, c.text);
        EXPECT_TRUE(m_Results.empty());
    }
}

} // namespace
