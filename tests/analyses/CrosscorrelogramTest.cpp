// Crosscorrelograms through the document's dispatcher: the lag window and
// its bins, self counts, the pair tables and their failures, the
// predictors' set-up and the refusals of bad parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/analyses/PerieventFixture.h"

namespace {

// Shared set-up for the crosscorrelogram runs: SetUp builds one reference and one spike train with
// hand-picked lags. Each test then fills the parameters, picks the variables with View, calls
// Run(4) and reads the graphs from m_Results. A run returns 1 on success and 0 on refusal.
class CrosscorrelogramTest : public PerieventTest {
protected:
    void SetUp() override
    {
        // At 10000 ticks per second, the 0.01 s bin set below is 100 ticks wide and the 0.2 s half
        // window is 2000 ticks.
        Frequency(10000.0, 200000);
        // The events lie 1 s apart, far more than the 0.2 s half window, so a spike near one event
        // cannot also be counted for another. That keeps the expected counts easy to work out by
        // hand.
        m_Ref = DocEvent("Ref", {10000, 20000, 30000});
        // Lags 0, 0.0099 and 0.01 s from the events, and -0.2 s (the first bin).
        m_Train = DocNeuron("Train", {8000, 10000, 20099, 30100});
        // Tests that never set "Reference" still expect m_Ref as the graph's reference, and they
        // get it through this default index.
        m_Doc->m_DefaultReferenceIndex = 0;
        Window(-0.2, 0.2, 0.01);
    }
    // Both variables live in the document's lists. Tests that empty those lists must not use these
    // pointers afterwards.
    CPar* m_Ref = nullptr;
    CPar* m_Train = nullptr;
};

// Pins the bin edges. A bin includes its left edge and excludes its right one: 99 ticks after an
// event stays in bin 20, while exactly 100 ticks falls in bin 21. The spike at 8000 is 2000 ticks
// before the event at 10000 and lands on the left edge of bin 0.
TEST_F(CrosscorrelogramTest, FortyBinsAroundLagZero)
{
    View({m_Train});
    ASSERT_EQ(Run(4), 1) << m_Doc->m_LastError;
    ASSERT_EQ(m_Results.size(), 1u);
    const CPar* g = m_Results[0];
    const std::vector<double>& h = Column(g);
    ASSERT_EQ(h.size(), 40u);
    EXPECT_EQ(h[0], 1.0);
    EXPECT_EQ(h[20], 2.0); // lags 0 and 0.0099 s
    EXPECT_EQ(h[21], 1.0);
    EXPECT_EQ(Scalar(g, "Bins Before Ref."), 20.0);
    // ZeroBin counts from 1, so lag 0 in h[20] is reported as 21.
    EXPECT_EQ(Scalar(g, "ZeroBin"), 21.0);
    // One count, the spike in bin 0, spread over the 20 bins before lag 0.
    EXPECT_DOUBLE_EQ(Scalar(g, "Mean Before Ref."), 1.0 / 20.0);
    EXPECT_NEAR(Scalar(g, "XMax"), 0.2, 1e-12);
    EXPECT_EQ(g->m_pVar, m_Train);
    EXPECT_EQ(g->m_pRefVar, m_Ref);
    EXPECT_EQ(g->m_Name, "Train");
    const std::vector<std::string> names = {
        "Train", "XMin", "XMax", "Reference", "NumRefEvents", "YMin", "YMax", "Spikes", "Filter Length",
        "Mean Freq.", "Mean Hist.", "St. Dev. Hist.", "St. Err. Mean Hist.", "Conf. Low", "Conf. High", "Mean",
        "Norm. Factor", "Mean Before Ref.", "Bins Before Ref.", "ZeroBin", "Background Mean", "Background Stdev",
        "Peak Z-score", "Peak/Mean", "Peak Position", "Peak Half Height", "Peak Width at Half Height",
        "Trough Z-score", "Trough/Mean", "Trough Position", "Trough Half Height", "Trough Width at Half Height"};
    // The comparison covers order as well as names, so adding, renaming or moving an entry fails
    // here.
    EXPECT_EQ(EntryNames(g), names);
}

// Checks how the window becomes bins. A partial last bin is completed: 0.025 s at 0.01 s per bin
// gives 3 bins, and XMax moves out to 0.03. A window that does not contain lag 0 has no ZeroBin,
// which is reported as NaN.
TEST_F(CrosscorrelogramTest, WindowsThatAreNotWholeBins)
{
    // In the last case lag 0 lies 10 bins after XMin, so "Bins Before Ref." is 10 although the
    // graph has just 5 bins.
    struct Case {
        double xmin, xmax;
        size_t bins;
        double xmaxEntry, zeroBin, before;
    } cases[] = {
        {0.0, 0.025, 3, 0.03, 1.0, 0.0},
        {0.05, 0.1, 5, 0.1, std::nan(""), 0.0},
        {-0.1, -0.05, 5, -0.05, std::nan(""), 10.0}, // bins before lag 0 are not capped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xmin);
        ResetParams();
        Window(c.xmin, c.xmax, 0.01);
        View({m_Train});
        ASSERT_EQ(Run(4), 1) << m_Doc->m_LastError;
        const CPar* g = m_Results[0];
        EXPECT_EQ(Column(g).size(), c.bins);
        EXPECT_NEAR(Scalar(g, "XMax"), c.xmaxEntry, 1e-12);
        // NaN compares unequal to itself, so an expected NaN needs its own test rather than
        // EXPECT_EQ.
        if (std::isnan(c.zeroBin))
            EXPECT_TRUE(std::isnan(Scalar(g, "ZeroBin")));
        else
            EXPECT_EQ(Scalar(g, "ZeroBin"), c.zeroBin);
        EXPECT_EQ(Scalar(g, "Bins Before Ref."), c.before);
    }
}

// Correlates Ref with itself. Each of the 3 events meets itself at lag 0 and its neighbours are 1
// s away, so bin 20 holds 3 when self counts are allowed and 0 when they are not.
TEST_F(CrosscorrelogramTest, SelfCountFollowsTheFlag)
{
    for (int noSelf : {1, 0}) {
        ResetParams();
        Window(-0.2, 0.2, 0.01);
        Flag("No selfcount", noSelf);
        Choice("Reference", 0);
        View({m_Ref});
        ASSERT_EQ(Run(4), 1) << m_Doc->m_LastError;
        EXPECT_EQ(Column(m_Results[0])[20], noSelf ? 0.0 : 3.0);
    }
}

// A train without spikes must still produce a full graph: 40 zero bins and the same 32 entries as
// a normal run, so code that looks up entries by name needs no special case for it.
TEST_F(CrosscorrelogramTest, EmptySidesStillGiveEveryEntry)
{
    CPar* empty = DocNeuron("Empty", {});
    CPar* continuous = DocContinuous("C", 0, 1000.0, std::vector<int16_t>(100, 5));
    View({empty, continuous});
    // The signal gets no graph; the empty train still has every entry.
    ASSERT_EQ(Run(4), 1) << m_Doc->m_LastError;
    ASSERT_EQ(m_Results.size(), 1u);
    EXPECT_EQ(m_Results[0]->m_pVar, empty);
    (void)continuous;
    for (const CPar* g : m_Results) {
        EXPECT_EQ(Column(g), std::vector<double>(40, 0.0));
        EXPECT_EQ(g->m_SubValues.size(), 32u);
        EXPECT_EQ(Scalar(g, "Spikes"), 0.0);
    }
}

// Each case spoils one parameter and checks which of two channels carries the refusal: a message
// on the screen or the document's last error. The other channel must stay empty, and no graph may
// be left behind.
TEST_F(CrosscorrelogramTest, ParameterRefusals)
{
    // The limits follow from 32-bit ticks at 10000 per second. An XMin of -1e6 s makes the window
    // about 1e10 ticks, beyond 2^31, and 2^31 / 10000 gives the 214748.365 s in the selection
    // message. The NaN rows matter because a NaN fails every ordered comparison, so a check
    // written as "value < minimum" would let it through.
    struct Case {
        const char* name;
        double value;
        std::string message; // shown on the screen
        std::string error;   // or set as the last error
    } cases[] = {
        {"Sm. width", 2.0, "Invalid 'Smooth Width' value. The value should be within the range (3, 100000)", ""},
        {"Sm. width", std::nan(""), "Invalid 'Smooth Width' value. The value should be within the range (3, 100000)", ""},
        {"Bin (sec)", std::nan(""), "", "Invalid Bin\nBin should be >= 0.000100"},
        {"Bin (sec)", 0.00005, "", "Invalid Bin\nBin should be >= 0.000100"},
        {"XMin (sec)", 0.3, "", "Invalid XMin, XMax\nXMax should be greater than XMin + Bin"},
        {"XMin (sec)", std::nan(""), "", "Invalid XMin, XMax\nXMax should be greater than XMin + Bin"},
        {"XMin (sec)", -1e6, "", "Invalid XMin, XMax:\n(XMax - XMin) in time ticks exceeds 32-bit integer limit."},
        {"Select Data From (sec)", 1e9, "Invalid 'Select Data From' value. The value should be within the range "
                                        "(-214748.365s, 214748.365s)", ""},
        {"Reference", 7.0, "", "Crosscorrelogram: Invalid reference event"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetParams();
        // Messages and the last error outlive a run, so both are emptied here. Otherwise a case
        // could see what the previous one left.
        m_App.m_Messages.clear();
        m_Doc->m_LastError.clear();
        if (std::string(c.name) == "Reference")
            Choice("Reference", static_cast<int>(c.value));
        else
            Number(c.name, c.value);
        // The bad value goes in before the common window. The Bin and XMin cases expect a refusal,
        // so they rely on that earlier value being the one the run reads; swapping the two steps
        // could hide it.
        Window(-0.2, 0.2, 0.01);
        // The selection limits are read only when "Select Data" is 1. Without this the "Select
        // Data From" case would not be refused.
        Choice("Select Data", 1);
        View({m_Train});
        EXPECT_EQ(Run(4), 0);
        EXPECT_TRUE(m_Results.empty());
        EXPECT_EQ(m_Doc->m_LastError, c.error);
        if (c.message.empty()) {
            EXPECT_TRUE(m_App.m_Messages.empty());
        } else {
            ASSERT_EQ(m_App.m_Messages.size(), 1u);
            EXPECT_EQ(m_App.m_Messages[0].text, c.message);
        }
    }
}

// A confidence of 100 is outside the allowed range, yet the run succeeds until the limits are to
// be drawn.
TEST_F(CrosscorrelogramTest, ConfidenceIsCheckedOnlyWhenDrawn)
{
    Number("Confidence (%)", 100.0);
    View({m_Train});
    EXPECT_EQ(Run(4), 1);
    // Put at the front so that it is found ahead of an entry of the same name that may already be
    // in the list.
    m_Params.insert(m_Params.begin(), new CPar("Draw confidence limits", short(1), ""));
    EXPECT_EQ(Run(4), 0);
    ASSERT_EQ(m_App.m_Messages.size(), 1u);
    EXPECT_EQ(m_App.m_Messages[0].text,
              "Invalid 'Confidence' value. The value should be within the range (0.00001, 99.999999)");
}

// Fixes the order in which graphs come out when a table supplies several references or filters.
// With type 1 the variable is the outer loop and the table entry the inner one; with type 2 they
// change places. Two variables and two entries give four graphs either way.
TEST_F(CrosscorrelogramTest, PairTablesInLoopOrder)
{
    CPar* other = DocNeuron("Other", {10005});
    DocFilter("F1", {0}, {15000});
    DocFilter("F2", {15000}, {200000});
    struct Case {
        int refType, filterType;
        std::vector<CPar*> vars;
        std::vector<std::string> names;
    } cases[] = {
        {1, 0, {m_Train, other}, {"Train vs.\nRef", "Train vs.\nTrain", "Other vs.\nRef", "Other vs.\nTrain"}},
        {2, 0, {m_Train, other}, {"Train vs.\nRef", "Other vs.\nRef", "Train vs.\nTrain", "Other vs.\nTrain"}},
        {0, 1, {m_Train, other}, {"Train\nF1", "Train\nF2", "Other\nF1", "Other\nF2"}},
        {0, 2, {m_Train, other}, {"Train\nF1", "Other\nF1", "Train\nF2", "Other\nF2"}},
        // A reference table makes the filter fixed, also with one variable.
        {1, 2, {m_Train}, {"Train vs.\nRef", "Train vs.\nTrain"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.refType << " " << c.filterType);
        ResetParams();
        Window(-0.2, 0.2, 0.01);
        Choice("Ref. type", c.refType);
        Choice("Int. filter type", c.filterType);
        if (c.refType)
            Table("Reference", {"Ref", "Train"});
        if (c.filterType)
            Table("Interval filter", {"F1", "F2"});
        View(c.vars);
        ASSERT_EQ(Run(4), 1) << m_Doc->m_LastError;
        EXPECT_EQ(ResultNames(), c.names);
    }
}

// Each table starts with a valid entry and has the bad one at index 1. The failure must leave no
// results at all, including for pairs that come before the bad entry.
TEST_F(CrosscorrelogramTest, BadTableEntryLeavesNoResults)
{
    DocFilter("F1", {0}, {15000});
    struct Case {
        int refType, filterType;
        std::vector<std::string> entries;
        std::string error;
    } cases[] = {
        {1, 0, {"Ref", "Gone"}, "Crosscorr: Invalid reference event Gone in row 1"},
        {2, 0, {"Ref", "Gone"}, "PEH: Invalid reference event Gone in row 0"},
        {0, 1, {"F1", "Gone"}, "Crosscorrelogram: Invalid interval filter Gone in row 1"},
        {0, 2, {"F1", "Gone"}, "Crosscorr: Invalid interval filter Gone in column 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        ResetParams();
        Window(-0.2, 0.2, 0.01);
        // Asks for an additional result, so the check of m_First below covers a run where more
        // than graphs was requested.
        AddToResults("Bin left");
        Choice("Ref. type", c.refType);
        Choice("Int. filter type", c.filterType);
        Table(c.refType ? "Reference" : "Interval filter", c.entries);
        View({m_Train});
        EXPECT_EQ(Run(4), 0);
        EXPECT_EQ(m_Doc->m_LastError, c.error);
        EXPECT_TRUE(m_Results.empty());
        EXPECT_EQ(m_First, 0);
    }
}

// Adds an interval filter whose intervals serve as the predictors' trials. Tests call Trials first
// and then pass m_Filter as the "Interval filter" choice.
class CrosscorrPredictorTest : public CrosscorrelogramTest {
protected:
    // Trial i starts at tick 10000 * (i + 1), that is at 1 s, 2 s, 3 s and so on. With length 9999
    // the trials are 10000-19999, 20000-29999 and 30000-39999; a length of 10000 would make
    // neighbours share a tick, as an interval includes its end.
    void Trials(int count, int32_t length)
    {
        std::vector<int32_t> starts;
        std::vector<int32_t> ends;
        for (int i = 0; i < count; ++i) {
            starts.push_back(10000 * (i + 1));
            ends.push_back(10000 * (i + 1) + length);
        }
        m_Filter = DocFilter("Trials", starts, ends);
    }
    int m_Filter = 0;
};

// The predictor needs 3 trials, counted twice: in the whole filter and then within the selected
// range. In the second case 0 to 2.6 s is ticks 0 to 26000, which holds trials 10000-15000 and
// 20000-25000 of the five.
TEST_F(CrosscorrPredictorTest, TooFewTrialsStopWithTheirMessage)
{
    struct Case {
        int trials;
        bool select;
        std::string message;
    } cases[] = {
        {2, false, "Interval filter contains less than 3 intervals. Shift predictor cannot be calculated."},
        {5, true, "Interval filter contains less than 3 intervals within the specified time range.\n"
                  "Shift predictor cannot be calculated."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trials);
        // Removes the previous case's filter, so the number of trials is that of this case alone.
        DeleteParameters(m_Doc->m_Intervals);
        Trials(c.trials, 5000);
        ResetParams();
        m_App.m_Messages.clear();
        Window(-0.2, 0.2, 0.01);
        Choice("Shift-predictor", 1);
        Choice("Interval filter", m_Filter);
        if (c.select)
            Select(0.0, 2.6); // the first two trials only
        View({m_Train});
        EXPECT_EQ(Run(4), 0);
        EXPECT_TRUE(m_Results.empty());
        // This refusal is shown on the screen and is not recorded as the last error.
        EXPECT_TRUE(m_Doc->m_LastError.empty());
        ASSERT_EQ(m_App.m_Messages.size(), 1u);
        EXPECT_EQ(m_App.m_Messages[0].text, c.message);
    }
}

// Three trials with an event 10 ms in; one spike 5 ms after the second
// event. Five shifts become two: the events of trial 0 move into trial 1
// (shift 0) and those of trial 2 into trial 1 (shift 1), so each shift
// counts the spike once.
TEST_F(CrosscorrPredictorTest, ShiftsAreBoundByTheTrials)
{
    ResetParams();
    // The set-up's variables are removed from the lists as well as the document, so "Reference"
    // choice 0 below means Ev and not the former Ref.
    m_Doc->m_ReferenceVars.clear();
    DeleteParameters(m_Doc->m_Events);
    DeleteParameters(m_Doc->m_Neurons);
    m_Doc->m_TimestampVars.clear();
    CPar* ref = DocEvent("Ev", {10100, 20100, 30100});
    CPar* spike = DocNeuron("Sp", {20150});
    Trials(3, 9999);
    Window(-0.01, 0.01, 0.001);
    Choice("Reference", 0);
    Choice("Shift-predictor", 1);
    Number("Shift times", 5.0);
    Choice("Interval filter", m_Filter);
    Flag("Count bins in filter", 1);
    View({spike});
    ASSERT_EQ(Run(4), 1) << m_Doc->m_LastError;
    ASSERT_EQ(m_App.m_Messages.size(), 1u);
    EXPECT_EQ(m_App.m_Messages[0].text, "'Count bins in filter' parameter is ignored when using shift-predictor");
    // The run writes the ignored flag back as 0. The default of 1 makes a missing parameter fail
    // the check too.
    EXPECT_EQ(GetParameterInt(m_Params, ParameterName::FromText("Count bins in filter"), 1), 0);
    const CPar* g = m_Results[0];
    const CPar* predictor = Entry(g, "Conf. Low");
    ASSERT_EQ(predictor->m_Values.size(), 20u);
    // The 5 ms lag is 15 bins of 1 ms after -10 ms. Both shifts put an event at 20100 and count
    // the spike at 20150, so their average is 1.
    for (size_t b = 0; b < 20; ++b)
        EXPECT_EQ(predictor->m_Values[b], b == 15 ? 1.0 : 0.0) << b;
    EXPECT_EQ(Column(g)[15], 0.0); // 1 counted, 1 predicted
    EXPECT_EQ(Entry(g, "Variable Mean"), nullptr);
    EXPECT_EQ(g->m_pRefVar, ref);
}

// The PST predictor's zero lag c: the truncated tick quotient of -XMin,
// one less when -XMin / Bin lies less than half a bin above a whole number;
// with bins that are not whole ticks floor(-XMin / Bin). The reference and
// the spike fall in the same trial bin, so the predictor is nonzero in bin
// c only.
TEST_F(CrosscorrPredictorTest, PstPredictorZeroLagFollowsTheWindowInSeconds)
{
    struct Case {
        double xmin, bin;
        size_t c;
    } cases[] = {
        {-0.0137, 0.001, 14},  // 13.7 bins: c0 = 14 (the rounded ticks), fraction 0.7
        {-0.0132, 0.001, 12},  // c0 = 13, fraction 0.2
        {-0.02, 0.001, 19},    // whole ticks, fraction 0
        {-0.021, 0.002, 10},   // whole ticks, fraction 0.5
        {-0.0137, 0.0015, 9},  // not whole ticks: floor(9.13)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.xmin << " " << c.bin);
        ResetParams();
        m_Doc->m_ReferenceVars.clear();
        DeleteParameters(m_Doc->m_Events);
        DeleteParameters(m_Doc->m_Neurons);
        DeleteParameters(m_Doc->m_Intervals);
        m_Doc->m_TimestampVars.clear();
        // With ticks of 1 ms, 13.7 ms must be rounded to 14 ticks and a 1.5 ms bin is not a whole
        // number of ticks. At the fixture's 10000 ticks per second 13.7 ms would be exactly 137
        // ticks, and the rounding would go untested.
        Frequency(1000.0, 10000);
        DocEvent("Ev", {1005, 2005, 3005});
        CPar* spike = DocNeuron("Sp", {1005, 2005, 3005});
        m_Filter = DocFilter("Trials", {1000, 2000, 3000}, {1100, 2100, 3100});
        Window(c.xmin, 0.02, c.bin);
        Choice("Reference", 0);
        Choice("Shift-predictor", 2);
        Choice("Interval filter", m_Filter);
        View({spike});
        ASSERT_EQ(Run(4), 1) << m_Doc->m_LastError;
        const CPar* predictor = Entry(m_Results[0], "Conf. Low");
        ASSERT_TRUE(predictor);
        // Without this, an all-zero predictor shorter than c would pass the loop below, since no j
        // would ever equal c.
        ASSERT_GT(predictor->m_Values.size(), c.c);
        for (size_t j = 0; j < predictor->m_Values.size(); ++j)
            EXPECT_EQ(predictor->m_Values[j] != 0.0, j == c.c) << j;
    }
}

// The highest bin is 2, from the spikes at lags 0 and 0.0099 s. While subtracting, the top of the
// axis must stay at that peak; otherwise the mean level may raise it.
TEST_F(CrosscorrPredictorTest, MeanLevelNeverWidensWhileSubtracting)
{
    for (int subtract : {1, 0}) {
        ResetParams();
        Window(-0.2, 0.2, 0.01);
        Flag("Draw mean freq.", 1);
        Flag("Subtract predictor", subtract);
        View({m_Train});
        ASSERT_EQ(Run(4), 1);
        const CPar* g = m_Results[0];
        EXPECT_EQ(g->m_Low, std::min(0.0, Scalar(g, "Mean")));
        EXPECT_EQ(g->m_High, subtract ? 2.0 : std::max(2.0, Scalar(g, "Mean")));
        EXPECT_GT(Scalar(g, "Mean"), 0.0);
    }
}

// Counting bins in the filter adds one entry to the usual 32, with a value for each of the 40
// bins. It sits between the two confidence entries, so "Conf. High" moves from index 14 to 15.
TEST_F(CrosscorrPredictorTest, FilterModeAddsTheVariableMean)
{
    Trials(3, 9999);
    Choice("Interval filter", m_Filter);
    Flag("Count bins in filter", 1);
    Choice("Normalization", 2);
    View({m_Train});
    ASSERT_EQ(Run(4), 1) << m_Doc->m_LastError;
    const CPar* g = m_Results[0];
    EXPECT_EQ(g->m_SubValues.size(), 33u);
    const std::vector<std::string> names = EntryNames(g);
    EXPECT_EQ(names[13], "Conf. Low");
    EXPECT_EQ(names[14], "Variable Mean");
    EXPECT_EQ(names[15], "Conf. High");
    EXPECT_EQ(Entry(g, "Variable Mean")->m_Values.size(), 40u);
}

} // namespace
