#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "analyses/DocAnalyses.h"
#include "tests/analyses/PerieventFixture.h"

namespace {

class PerieventHistogramTest : public PerieventTest {
protected:
    // A fixed reference: candidate index of var.
    void FixedReference(const CPar* var)
    {
        Choice("Ref. type", 0);
        const auto& refs = m_Doc->m_ReferenceVars;
        Choice("Reference", static_cast<int>(std::find(refs.begin(), refs.end(), var) - refs.begin()));
    }
};

TEST_F(PerieventHistogramTest, SelfCountAtLagZero)
{
    CPar* n = DocNeuron("N", {1000, 1003, 5000});
    View({n});
    FixedReference(n);
    ASSERT_EQ(Run(3), 1) << m_Doc->m_LastError;
    EXPECT_EQ(Column(m_Results[0])[200], 0.0);
    EXPECT_EQ(Column(m_Results[0])[203], 1.0);
    Flag("No selfcount", 0);
    ASSERT_EQ(Run(3), 1);
    EXPECT_EQ(Column(m_Results[0])[200], 3.0);
}

TEST_F(PerieventHistogramTest, BinsBeforeTheReference)
{
    DocEvent("E", {5000});
    CPar* n = DocNeuron("N", {4990, 5010});
    View({n});
    Choice("Reference", 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double xmin, bin;
        double before, zeroBin, meanBefore;
    } cases[] = {
        {-0.2, 0.001, 200, 201, 1.0 / 200},
        {0.05, 0.001, 0, nan, 0.0},
        {-0.25, 0.1, 2, 3, 0.0}, // lag -10 ms falls in bin 2, the one of lag 0
    };
    for (const Case& c : cases) {
        ResetParams();
        Choice("Reference", 0);
        Window(c.xmin, 0.2, c.bin);
        ASSERT_EQ(Run(3), 1) << m_Doc->m_LastError;
        const CPar* g = m_Results[0];
        EXPECT_EQ(Scalar(g, "Bins Before Ref."), c.before) << c.xmin;
        EXPECT_DOUBLE_EQ(Scalar(g, "Mean Before Ref."), c.meanBefore) << c.xmin;
        if (std::isnan(c.zeroBin))
            EXPECT_TRUE(std::isnan(Scalar(g, "ZeroBin")));
        else
            EXPECT_EQ(Scalar(g, "ZeroBin"), c.zeroBin) << c.xmin;
    }
}

// Every entry of a group in order, the twelve peak and trough numbers last.
TEST_F(PerieventHistogramTest, GroupEntriesInOrder)
{
    CPar* e = DocEvent("E", {1000, 3000});
    CPar* n = DocNeuron("N", {1005, 3005, 3010});
    View({n});
    Choice("Reference", 0);
    ASSERT_EQ(Run(3), 1);
    const CPar* g = m_Results[0];
    EXPECT_EQ(EntryNames(g),
              (std::vector<std::string>{"N", "XMin", "XMax", "Reference", "NumRefEvents", "YMin", "YMax", "Spikes",
                                        "Filter Length", "Mean Freq.", "Mean Hist.", "St. Dev. Hist.",
                                        "St. Err. Mean Hist.", "Conf. Low", "Conf. High", "Mean", "Norm. Factor",
                                        "Mean Before Ref.", "Bins Before Ref.", "ZeroBin", "Background Mean",
                                        "Background Stdev", "Peak Z-score", "Peak/Mean", "Peak Position",
                                        "Peak Half Height", "Peak Width at Half Height", "Trough Z-score",
                                        "Trough/Mean", "Trough Position", "Trough Half Height",
                                        "Trough Width at Half Height"}));
    EXPECT_EQ(Entry(g, "Reference")->m_Type, PAR_TEXT);
    EXPECT_EQ(Entry(g, "Reference")->m_Text, "E");
    EXPECT_EQ(g->m_pVar, n);
    EXPECT_EQ(g->m_pRefVar, e);
    EXPECT_EQ(Scalar(g, "NumRefEvents"), 2.0);
    EXPECT_EQ(Scalar(g, "Spikes"), 3.0);
    EXPECT_DOUBLE_EQ(Scalar(g, "Mean Freq."), 3.0 / 20.0);
    EXPECT_DOUBLE_EQ(Scalar(g, "Mean"), 2 * 3.0 / 20.0 * 0.001);
    EXPECT_EQ(Column(g)[205], 2.0);
    EXPECT_EQ(Column(g)[210], 1.0);
}

// "Spikes/Sec" with 50 reference events and a 10 ms bin divides each count by 0.5.
TEST_F(PerieventHistogramTest, NormalisationsDivideByTheEvents)
{
    std::vector<int32_t> events(50);
    for (int i = 0; i < 50; ++i)
        events[static_cast<size_t>(i)] = 1000 + 300 * i;
    DocEvent("E", events);
    CPar* n = DocNeuron("N", {1005, 1305});
    View({n});
    struct Case {
        int normalization;
        double factor;
    } cases[] = {{0, 1.0}, {1, 50.0}, {2, 0.5}};
    for (const Case& c : cases) {
        ResetParams();
        Choice("Reference", 0);
        Window(-0.1, 0.1, 0.01);
        Choice("Normalization", c.normalization);
        ASSERT_EQ(Run(3), 1);
        EXPECT_DOUBLE_EQ(Scalar(m_Results[0], "Norm. Factor"), c.factor);
        EXPECT_DOUBLE_EQ(Column(m_Results[0])[10], 2.0 / c.factor);
    }
}

// A reference whose events all lie outside the filter: nothing counted.
TEST_F(PerieventHistogramTest, ReferenceWithoutEventsInTheFilter)
{
    DocEvent("E", {1000, 2000});
    CPar* n = DocNeuron("N", {1005, 5005});
    const int filter = DocFilter("F", {4000}, {6000});
    View({n});
    Choice("Reference", 0);
    Choice("Interval filter", filter);
    Choice("Normalization", 1);
    ASSERT_EQ(Run(3), 1);
    const CPar* g = m_Results[0];
    EXPECT_EQ(Scalar(g, "NumRefEvents"), 0.0);
    EXPECT_EQ(Scalar(g, "Norm. Factor"), 1.0);
    EXPECT_EQ(Scalar(g, "YMax"), 0.0);
}

// A continuous cell leaves out the bins past the end of the selection; a bin
// that no event reaches stays 0.
TEST_F(PerieventHistogramTest, ContinuousCellInsideTheSelection)
{
    DocEvent("E", {1000, 4960});
    std::vector<int16_t> raw(10000);
    std::iota(raw.begin(), raw.end(), 0); // sample j at tick j is worth j mV
    CPar* c = DocContinuous("C", 0, 1000.0, raw);
    View({c});
    Choice("Reference", 0);
    Window(-0.1, 0.1, 0.05);
    Select(0.0, 5.0);
    ASSERT_EQ(Run(3), 1) << m_Doc->m_LastError;
    const std::vector<double>& v = Column(m_Results[0]);
    ASSERT_EQ(v.size(), 4u);
    // Bins of the first event are 900..949, 950..999, ...; the second event's
    // last two bins reach past 5 s.
    EXPECT_DOUBLE_EQ(v[0], (924.5 + 4884.5) / 2);
    EXPECT_DOUBLE_EQ(v[1], (974.5 + 4934.5) / 2);
    EXPECT_DOUBLE_EQ(v[2], 1024.5);
    EXPECT_DOUBLE_EQ(v[3], 1074.5);
    EXPECT_EQ(Scalar(m_Results[0], "Spikes"), 0.0);
    EXPECT_EQ(m_App.m_Calls.front(), "begin 0 100 PSTH for C...");

    // No event at all inside the selection: every bin stays 0.
    ResetParams();
    Choice("Reference", 0);
    Window(-0.1, 0.1, 0.05);
    Select(6.0, 7.0);
    ASSERT_EQ(Run(3), 1);
    EXPECT_EQ(Scalar(m_Results[0], "YMax"), 0.0);
}

// A waveform cell sums the mean of each bin over the events and divides by
// their number, also when the filter left some bins out.
TEST_F(PerieventHistogramTest, WaveformCellDividesByTheEvents)
{
    DocEvent("E", {1000, 3000});
    // One wave of four points, one tick apart, at each event.
    CPar* w = DocWaveforms("W", {1000, 3000}, 4, 1000.0, {2, 4, 6, 8, 10, 10, 10, 10});
    const int filter = DocFilter("F", {900, 2900}, {1100, 3002});
    View({w});
    Choice("Reference", 0);
    Choice("Interval filter", filter);
    Window(0.0, 0.004, 0.002);
    ASSERT_EQ(Run(3), 1) << m_Doc->m_LastError;
    const std::vector<double>& v = Column(m_Results[0]);
    ASSERT_EQ(v.size(), 2u);
    // The range of a bin includes its end tick: 2, 4, 6 and 10, 10, 10 in
    // bin 0; the second event's bin 1 (3002..3004) leaves the filter.
    EXPECT_DOUBLE_EQ(v[0], (4.0 + 10.0) / 2);
    EXPECT_DOUBLE_EQ(v[1], 7.0 / 2);
    EXPECT_EQ(Scalar(m_Results[0], "NumRefEvents"), 2.0);
    EXPECT_EQ(Scalar(m_Results[0], "Spikes"), 0.0);
}

// A population vector weighs the counts of the document's timestamp
// variables; entries beyond them are ignored.
TEST_F(PerieventHistogramTest, PopulationVectorWeighsItsMembers)
{
    CPar* e = DocEvent("E", {1000, 2000});
    DocNeuron("N1", {1001});
    DocNeuron("N2", {2002});
    // Timestamp variables are E, N1, N2; the fourth weight has no variable.
    CPar* p = DocPopVector("P", {0.0, 2.0, -0.5, 100.0});
    View({p});
    Choice("Reference", 0);
    ASSERT_EQ(m_Doc->m_ReferenceVars.front(), e);
    ASSERT_EQ(Run(3), 1);
    const std::vector<double>& v = Column(m_Results[0]);
    EXPECT_DOUBLE_EQ(v[201], 2.0);
    EXPECT_DOUBLE_EQ(v[202], -0.5);
    EXPECT_DOUBLE_EQ(std::accumulate(v.begin(), v.end(), 0.0), 1.5);
    EXPECT_EQ(Scalar(m_Results[0], "Spikes"), 0.0);
    // The mean frequency is the weighted count over the time.
    EXPECT_DOUBLE_EQ(Scalar(m_Results[0], "Mean Freq."), 1.5 / 20.0);
}

// Window ends are 64-bit: events at the top of the tick range count.
TEST_F(PerieventHistogramTest, EventsNearTheEndOfTheTickRange)
{
    const int32_t top = std::numeric_limits<int32_t>::max();
    m_Doc->m_EndTick = top;
    DocEvent("E", {top - 15});
    CPar* n = DocNeuron("N", {top - 25, top - 5});
    View({n});
    Choice("Reference", 0);
    ASSERT_EQ(Run(3), 1) << m_Doc->m_LastError;
    EXPECT_EQ(Column(m_Results[0])[190], 1.0);
    EXPECT_EQ(Column(m_Results[0])[210], 1.0);
}

// Three variables against a reference table along the rows: 3 columns by 2
// rows, visited column by column.
TEST_F(PerieventHistogramTest, MatrixOrderAndNames)
{
    CPar* a = DocNeuron("A", {1000});
    CPar* b = DocNeuron("B", {1000});
    CPar* c = DocNeuron("C", {1000});
    DocEvent("E1", {1000});
    DocEvent("E2", {1000});
    DocFilter("F1", {0}, {20000});
    DocFilter("F2", {0}, {10000});
    AddToResults("Bin middle");
    View({a, b, c});
    Choice("Ref. type", 1);
    Table("Reference", {"E1", "E2"});
    Choice("Int. filter type", 2);
    Table("Interval filter", {"F1", "F2"});
    ASSERT_EQ(Run(3), 1) << m_Doc->m_LastError;
    EXPECT_EQ(m_First, 1);
    // The filter table is ignored with several variables.
    EXPECT_EQ(ResultNames(), (std::vector<std::string>{"Bin middle", "A vs.\nE1", "A vs.\nE2", "B vs.\nE1",
                                                       "B vs.\nE2", "C vs.\nE1", "C vs.\nE2"}));
    EXPECT_EQ(GetMatrixColumnCount(*m_Doc, 3, m_Params, &m_View), 3);
    EXPECT_EQ(GetMatrixRowCount(*m_Doc, 3, m_Params, &m_View), 2);

    // One variable: 2 filter columns by 2 reference rows.
    View({a});
    ASSERT_EQ(Run(3), 1);
    EXPECT_EQ(ResultNames(), (std::vector<std::string>{"Bin middle", "A\nE1_F1", "A\nE2_F1", "A\nE1_F2", "A\nE2_F2"}));
    EXPECT_EQ(m_Results[4]->m_pRefVar->m_Name, "E2");
    EXPECT_DOUBLE_EQ(Scalar(m_Results[4], "Filter Length"), 10.0);
    EXPECT_EQ(GetMatrixColumnCount(*m_Doc, 3, m_Params, &m_View), 2);
    EXPECT_EQ(GetMatrixRowCount(*m_Doc, 3, m_Params, &m_View), 2);

    // A fixed reference with the filters along the rows.
    ResetParams();
    View({a, b});
    Choice("Ref. type", 0);
    Choice("Reference", 3);
    Choice("Int. filter type", 1);
    Table("Interval filter", {"F1", "F2"});
    ASSERT_EQ(Run(3), 1);
    EXPECT_EQ(ResultNames(), (std::vector<std::string>{"A\nF1", "A\nF2", "B\nF1", "B\nF2"}));
}

// A cell that cannot be resolved ends the run with its text and no results,
// the bin columns included.
TEST_F(PerieventHistogramTest, UnresolvedCellsEndTheRun)
{
    CPar* a = DocNeuron("A", {1000});
    DocEvent("E1", {1000});
    DocFilter("F1", {0}, {20000});
    struct Case {
        int refType;
        std::vector<std::string> refs;
        int filterType;
        std::vector<std::string> filters;
        int fixedRef;
        std::string text;
    } cases[] = {
        {1, {"E1", "Gone"}, 0, {}, 0, "PEH: Invalid reference event Gone in row 1"},
        {2, {"Gone"}, 0, {}, 0, "PEH: Invalid reference event Gone in column 0"},
        {0, {}, 0, {}, 7, "PEH: Invalid reference event"},
        {0, {}, 0, {}, -1, "PEH: Invalid reference event"},
        {0, {}, 3, {"F1"}, 0, "PEH: Invalid interval filter"},
        {0, {}, 2, {"F1", "Nope"}, 0, "PEH: Invalid interval filter Nope in column 1"},
        {0, {}, 1, {"Nope"}, 0, "PEH: Invalid interval filter Nope in row 0"},
        {1, {"E1"}, 2, {"Nope"}, 0, "PEH: Invalid interval filter Nope in column 0"},
    };
    View({a});
    for (const Case& c : cases) {
        ResetParams();
        AddToResults("Bin left");
        Choice("Ref. type", c.refType);
        if (c.refType == 0)
            Choice("Reference", c.fixedRef);
        else
            Table("Reference", c.refs);
        Choice("Int. filter type", c.filterType);
        if (!c.filters.empty())
            Table("Interval filter", c.filters);
        EXPECT_EQ(Run(3), 0) << c.text;
        EXPECT_EQ(m_Doc->m_LastError, c.text);
        EXPECT_TRUE(m_Results.empty());
        EXPECT_EQ(m_First, 0);
    }
}

// A document without reference candidates: the default index is -1.
TEST_F(PerieventHistogramTest, NoReferenceCandidates)
{
    m_Doc->m_DefaultReferenceIndex = -1;
    View({Neuron("N", {1000})});
    EXPECT_EQ(Run(3), 0);
    EXPECT_EQ(m_Doc->m_LastError, "PEH: Invalid reference event");
}

TEST_F(PerieventHistogramTest, RangeTextsAndMissingView)
{
    DocEvent("E", {1000});
    View({DocNeuron("N", {1000})});
    Choice("Reference", 0);
    Window(0.2, 0.2, 0.001);
    EXPECT_EQ(Run(3), 0);
    EXPECT_EQ(m_Doc->m_LastError, "PeriEvent Histogram: Invalid XMin, XMax\nXMax should be greater than XMin + Bin");
    DeleteParameters(m_Results);
    EXPECT_EQ(CalculateAnalysis(*m_Doc, 3, m_Params, m_Results, &m_First, nullptr, nullptr), 0);
}

// Parameter checks that show their message and leave the last error alone.
TEST_F(PerieventHistogramTest, MessagesOnTheScreen)
{
    DocEvent("E", {1000});
    View({DocNeuron("N", {1000})});
    const std::string confidence =
        "Invalid 'Confidence' value. The value should be within the range (0.00001, 99.999999)";
    const std::string width = "Invalid 'Smooth Width' value. The value should be within the range (3, 100000)";
    struct Case {
        int type;
        const char* name;
        double value;
        std::string message;
    } cases[] = {
        {3, "Confidence (%)", 100.0, confidence},
        {3, "Confidence (%)", std::nan(""), confidence},
        {3, "Sm. width", 2.0, width},
        {6, "Sm. width", 100001.0, width},
    };
    for (const Case& c : cases) {
        ResetParams();
        Choice("Reference", 0);
        Flag("Draw confidence limits", 1);
        Number(c.name, c.value);
        m_Doc->m_LastError = "older";
        m_App.m_Messages.clear();
        EXPECT_EQ(Run(c.type), 0);
        EXPECT_EQ(m_Doc->m_LastError, "older");
        ASSERT_EQ(m_App.m_Messages.size(), 1u) << c.name;
        EXPECT_EQ(m_App.m_Messages[0].text, c.message);
    }
}

// Timestamp cells pump messages and run to the end whatever the cancel flag says.
TEST_F(PerieventHistogramTest, PumpsWithoutCancel)
{
    std::vector<int32_t> events(30);
    for (int i = 0; i < 30; ++i)
        events[static_cast<size_t>(i)] = 1000 + 500 * i;
    DocEvent("E", events);
    View({DocNeuron("N", {1001, 15501})});
    Choice("Reference", 0);
    m_App.m_CancelOnPump = 1;
    ASSERT_EQ(Run(3), 1);
    EXPECT_EQ(m_App.m_Pumps, 10); // every third event
    // Both spikes follow their event by 1 ms, the last one the last event.
    EXPECT_EQ(Column(m_Results[0])[201], 2.0);
}

} // namespace
