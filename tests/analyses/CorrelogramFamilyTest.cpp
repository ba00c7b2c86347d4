// Joint PSTH, trial bin counts, synchrony versus time, PSTH versus time,
// regularity and epoch counts through the document's dispatcher: their
// layouts, the cases worth a look and the refusals of bad parameters.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "analyses/DocAnalyses.h"
#include "analyses/JointPsth.h"
#include "analyses/TimestampedVariables.h"
#include "tests/analyses/PerieventFixture.h"

namespace {

// Drives analyses by number through Run and checks the result trees they leave in m_Results. A
// test puts variables into the document, appends named entries to m_Params, picks variables with
// View and calls Run, which gives 1 on success and 0 on a refusal or cancel. Refusal texts arrive
// either in m_Doc->m_LastError or in m_App.m_Messages, so the refusal tests look at both.
// ResetParams starts a new parameter list but keeps the document's variables, so "Reference"
// numbers go on counting from 0 in the order the variables were created.
class CorrelogramFamilyTest : public PerieventTest {
protected:
    // Epoch borders are in milliseconds, unlike the windows, which are in seconds: {3, 6} comes
    // back as 0.003 and 0.006 in the epoch columns. Each pair becomes a sub-list with its borders
    // in m_Low and m_High, and nothing is checked here, so tests can pass reversed, equal or NaN
    // borders on to the analysis.
    void Epochs(std::vector<std::pair<double, double>> epochs)
    {
        auto* list = new CPar("Epochs", PAR_LIST);
        for (const auto& [start, end] : epochs) {
            auto* epoch = new CPar("epoch", PAR_LIST);
            epoch->m_Low = start;
            epoch->m_High = end;
            list->m_SubValues.push_back(epoch);
        }
        m_Params.push_back(list);
    }
    // Goes to the first child of the first result, which for the joint PSTH holds the matrix rows
    // followed by the summary vectors. Call it after a run that has stored a result.
    const CPar* Vectors() const { return m_Results.at(0)->m_SubValues.front(); }
};

// ---- Joint PSTH ----

// One event; the top neuron has a + 1 spikes in bin a, the bottom k + 1 in
// bin k, so the raw matrix holds (a + 1)(k + 1).
class JointPsthTest : public CorrelogramFamilyTest {
protected:
    // At 100000 ticks per second a 1 ms bin is 100 ticks, and the window starts 1000 ticks before
    // the event. Bin b therefore covers offsets 100 b to 100 b + 99 from there. The top spikes sit
    // at 0 to 19 ticks into their bin and the bottom ones at 50 to 69, so no spike comes near a
    // border, both trains are ascending and no two spikes share a tick.
    void SetUp() override
    {
        Frequency(100000.0, 2000000);
        m_Event = DocEvent("Ev", {100000});
        std::vector<int32_t> top;
        std::vector<int32_t> bottom;
        for (int b = 0; b < 20; ++b)
            for (int j = 0; j <= b; ++j) {
                top.push_back(100000 - 1000 + 100 * b + j);
                bottom.push_back(100000 - 1000 + 100 * b + 50 + j);
            }
        m_Top = DocNeuron("Top", top);
        m_Bottom = DocNeuron("Bottom", bottom);
        Choice("Reference", 0);
        // The document numbers its variables Ev 0, Top 1, Bottom 2, so 2 selects the bottom
        // neuron. Creating another variable before these would shift the numbers.
        Choice("Bottom Neuron", 2);
        Choice("Normalization", 0);
    }
    CPar* m_Event = nullptr;
    CPar* m_Top = nullptr;
    CPar* m_Bottom = nullptr;
};

// Checks the order of the 24 vectors: 20 matrix rows, one per top bin, then the two PEHs, the main
// diagonal band and the correlation diagonals. Normalization 0 leaves the products raw, which is
// why the matrix can be compared with whole numbers.
TEST_F(JointPsthTest, BandOfElevenCellsAcrossTheDiagonal)
{
    Window(-0.01, 0.01, 0.001);
    Number("Diag", 0.01); // D = 6
    View({m_Top});
    ASSERT_EQ(Run(7), 1) << m_Doc->m_LastError;
    const CPar* v = Vectors();
    ASSERT_EQ(v->m_SubValues.size(), 24u);
    EXPECT_EQ(v->m_SubValues[0]->m_Name, "Top\nBin 1");
    // Row 3 is the top neuron's fourth bin with 4 spikes, and column 5 the bottom neuron's sixth
    // bin with 6, so the cell is 24.
    EXPECT_EQ(v->m_SubValues[3]->m_Values[5], 4.0 * 6.0);
    EXPECT_EQ(v->m_SubValues[20]->m_Name, "Top\nPEH");
    EXPECT_EQ(v->m_SubValues[21]->m_Name, "Bottom\nPEH");
    EXPECT_EQ(v->m_SubValues[22]->m_Name, "Top\nMain Diag.");
    EXPECT_EQ(v->m_SubValues[23]->m_Name, "Top\nCorr. Diag.");
    // The PEH divides by one event times the bin.
    EXPECT_NEAR(v->m_SubValues[20]->m_Values[4], 5.0 / 0.001, 1e-9);
    const std::vector<double>& band = v->m_SubValues[22]->m_Values;
    // Cells (p + m + 1)(p - m + 1) = (p + 1)^2 - m^2: eleven of them inside,
    // five at p = 2, one at the corners.
    EXPECT_NEAR(band[10], 121.0 - 2.0 * 55.0 / 11.0, 1e-9);
    // The band is averaged over the cells that exist at a position. At p = 2 the offsets m run
    // from -2 to 2, so the mean is (9 + 8 + 8 + 5 + 5) / 5 = 7. Dividing by the full eleven cells
    // would give 35 / 11 instead.
    EXPECT_NEAR(band[2], 9.0 - 2.0 * 5.0 / 5.0, 1e-9);
    EXPECT_NEAR(band[0], 1.0, 1e-9);
    EXPECT_NEAR(band[19], 400.0, 1e-9);
    const CPar* g = m_Results[0];
    // The colour scale spans the matrix cells, from 1 * 1 in the first corner to 20 * 20 in the
    // last. The PEH vectors reach 20 / 0.001 = 20000 and must stay out of it, or the matrix would
    // be drawn in a sliver of the scale.
    EXPECT_EQ(Scalar(g, "ColorScaleMin"), 1.0);
    EXPECT_EQ(Scalar(g, "ColorScaleMax"), 400.0);
    // 1 + 2 + ... + 20 = 210 spikes fall into the 20 bins.
    EXPECT_EQ(Scalar(g, "Spikes"), 210.0);
    EXPECT_TRUE(m_App.HasCall("begin 0 100 JPSTH for Top (press ESC to cancel)..."));
    EXPECT_EQ(g->m_Low, 0.0);
    EXPECT_EQ(g->m_High, 1.0);
}

// Recomputes the last vector from the matrix rows of the same run, so it tests that the two agree
// and not the absolute values. The upper limits 0.01 and 0.011 give 20 and 21 bins, because an
// even and an odd matrix fill the vector differently.
TEST_F(JointPsthTest, DiagonalAveragesOfEvenAndOddSizes)
{
    for (double xmax : {0.01, 0.011}) {
        SCOPED_TRACE(xmax);
        ResetParams();
        Choice("Reference", 0);
        Choice("Bottom Neuron", 2);
        Choice("Normalization", 0);
        Window(-0.01, xmax, 0.001);
        View({m_Top});
        ASSERT_EQ(Run(7), 1) << m_Doc->m_LastError;
        const CPar* v = Vectors();
        // The four summary vectors follow the matrix rows, so the remaining count is the matrix
        // size.
        const size_t n = v->m_SubValues.size() - 4;
        const std::vector<double>& diagonals = v->m_SubValues.back()->m_Values;
        ASSERT_EQ(diagonals.size(), n);
        const int c = static_cast<int>(n) / 2;
        // For n = 20, c is 10 and top is 9, which gives 19 diagonals from 9 to -9. For n = 21, c
        // is 10 and top is 10, which gives 21.
        const int top = static_cast<int>(n) - 1 - c;
        size_t i = 0;
        for (int diff = top; diff >= -top; --diff, ++i) {
            double sum = 0.0;
            int cells = 0;
            for (int r = 0; r < static_cast<int>(n); ++r) {
                // On diagonal diff the top bin r is diff bins later than the bottom bin k. For
                // diff = 9 and n = 20, rows 0 to 8 would need a negative k and are skipped,
                // leaving 11 cells to average.
                const int k = r - diff;
                if (k < 0 || k >= static_cast<int>(n))
                    continue;
                sum += v->m_SubValues[static_cast<size_t>(r)]->m_Values[static_cast<size_t>(k)];
                ++cells;
            }
            EXPECT_NEAR(diagonals[i], sum / cells, 1e-9) << diff;
        }
        // The vector has n slots whatever the parity. An even size fills n - 1 of them and leaves
        // the last one at zero.
        EXPECT_EQ(i, n % 2 ? n : n - 1);
        if (n % 2 == 0) {
            EXPECT_EQ(diagonals.back(), 0.0);
        }
    }
}

// Every refused run must return 0, leave no result and report through one channel: a message box
// for the font size, m_LastError for the other parameters. The NaN case matters because a plain
// "below 2 or above 30" comparison is false for NaN and would let it through.
TEST_F(JointPsthTest, RefusalsAndCancel)
{
    struct Case {
        const char* name;
        double value;
        std::string message;
        std::string error;
    } cases[] = {
        {"Font size (% matrix)", 1.5, "Invalid 'Font size' value. The value should be between 2 and 30.", ""},
        {"Font size (% matrix)", std::nan(""), "Invalid 'Font size' value. The value should be between 2 and 30.", ""},
        {"Bottom Neuron", 9.0, "", "Invalid bottom event"},
        {"Reference", -1.0, "", "Invalid reference event"},
        {"XMin (sec)", 0.5, "", "JPSTH: Invalid XMin, XMax\nXMax should be greater than XMin + Bin"},
        {"XMin (sec)", -10.0, "", "JPSTH: 10010 bins are too many for the joint matrix (at most 8000).\n"
                                  "Use a larger bin or a shorter window."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetParams();
        m_App.m_Messages.clear();
        m_Doc->m_LastError.clear();
        // The bad value goes in ahead of the valid entries below, which repeat the same name for
        // the neuron, reference and window cases. The expected refusals hold only if the first
        // entry with a name wins, so moving this block after them would make those cases succeed.
        if (std::string(c.name) == "Font size (% matrix)")
            Number(c.name, c.value);
        else if (std::string(c.name) == "XMin (sec)")
            Number(c.name, c.value);
        else
            Choice(c.name, static_cast<int>(c.value));
        Choice("Reference", 0);
        Choice("Bottom Neuron", 2);
        Window(-0.01, 0.01, 0.001);
        View({m_Top});
        EXPECT_EQ(Run(7), 0);
        EXPECT_TRUE(m_Results.empty());
        EXPECT_EQ(m_Doc->m_LastError, c.error);
        EXPECT_EQ(m_App.m_Messages.empty(), c.message.empty());
        if (!c.message.empty()) {
            EXPECT_EQ(m_App.m_Messages[0].text, c.message);
        }
    }

    // Esc stopped the calculation: nothing shown, nothing kept.
    ResetParams();
    Choice("Reference", 0);
    Choice("Bottom Neuron", 2);
    Window(-0.01, 0.01, 0.001);
    View({m_Top, m_Bottom});
    // A leftover text is planted to show that a cancelled run clears it. The return value is 0
    // just as for a refusal, so the empty m_LastError is what tells a caller that the user stopped
    // the run.
    m_Doc->m_LastError = "old";
    CCalculationScope calculation("Joint PSTH");
    m_App.SetCancelFlag(1);
    EXPECT_EQ(Run(7), 0);
    EXPECT_TRUE(m_Doc->m_LastError.empty());
    EXPECT_TRUE(m_Results.empty());
}

// Run 0 puts a signal in the place of the top neuron, run 1 filters out the one event. Both must
// give full-length vectors of zeros and a 0 to 0 colour scale, not empty vectors or NaN.
TEST_F(JointPsthTest, NothingToCountGivesZeros)
{
    CPar* signal = DocContinuous("C", 0, 1000.0, std::vector<int16_t>(2000, 9));
    // 1500000 to 1600000 ticks is 15 s to 16 s, while the event is at 1 s.
    const int filter = DocFilter("Late", {1500000}, {1600000}); // no event inside
    for (int run = 0; run < 2; ++run) {
        ResetParams();
        Choice("Reference", 0);
        Choice("Bottom Neuron", 2);
        Window(-0.01, 0.01, 0.001);
        if (run == 1)
            Choice("Interval filter", filter);
        View({run == 0 ? signal : m_Top});
        if (run == 0) {
            // A signal as the top variable is refused through the window; the
            // computation itself gives it zeros.
            ASSERT_EQ(Run(7), 0);
            EXPECT_EQ(m_Doc->m_LastError,
                      "Joint PSTH: the analysis takes timestamped variables only.\n'C' is a continuous variable.");
            m_First = -1;
            // Calling the computation directly skips the check that made Run refuse the signal.
            ASSERT_EQ(CalcJointPSTH(*m_Doc, m_Params, m_Results, &m_First, &m_View, nullptr), 1);
        } else {
            ASSERT_EQ(Run(7), 1) << m_Doc->m_LastError;
        }
        const CPar* g = m_Results[0];
        for (const CPar* v : Vectors()->m_SubValues)
            EXPECT_EQ(v->m_Values, std::vector<double>(20, 0.0)) << v->m_Name;
        EXPECT_EQ(Scalar(g, "ColorScaleMin"), 0.0);
        EXPECT_EQ(Scalar(g, "ColorScaleMax"), 0.0);
        // The divisor is events times bin: 1 * 0.001 when the event is counted. With no events
        // that product would be 0, and the expected 1.0 keeps the division defined.
        EXPECT_EQ(Scalar(g, "Hist. norm."), run == 1 ? 1.0 : 0.001);
    }
}

// ---- Trial bin counts ----

TEST_F(CorrelogramFamilyTest, TrialCountsLayoutAndNormalisation)
{
    // These times are in ticks of 1 ms. Bins include their left border: 2000 is at offset 0 and
    // falls into bin 10, (0 + 1.0) / 0.1, and 5100 at +0.1 s falls into bin 11. The spike at 9999
    // is 0.999 s after its event and just makes the last bin.
    CPar* ev = DocEvent("Ev", {2000, 5000, 9000});
    CPar* x = DocNeuron("X", {1950, 1960, 1970, 2000, 5100, 9999});
    Choice("Reference", 0);
    Window(-1.0, 1.0, 0.1);
    Choice("Normalization", 1);
    View({x});
    ASSERT_EQ(Run(13), 1) << m_Doc->m_LastError;
    const CPar* g = m_Results[0];
    const CPar* bins = g->m_SubValues.front();
    ASSERT_EQ(bins->m_SubValues.size(), 20u);
    EXPECT_EQ(bins->m_SubValues[0]->m_Name, "X\nbin001");
    EXPECT_EQ(bins->m_SubValues[19]->m_Name, "X\nbin020");
    // Trial 0: three spikes in bin 9, one in bin 10; trial 1 one in bin 11;
    // trial 2 one in bin 19.
    EXPECT_EQ(bins->m_SubValues[9]->m_Values, (std::vector<double>{30.0, 0.0, 0.0}));
    EXPECT_EQ(bins->m_SubValues[10]->m_Values, (std::vector<double>{10.0, 0.0, 0.0}));
    EXPECT_EQ(bins->m_SubValues[19]->m_Values, (std::vector<double>{0.0, 0.0, 10.0}));
    const std::vector<std::string> names = EntryNames(g);
    // Seven general entries come first, then a mean and a standard deviation for each of the 20
    // bins.
    ASSERT_EQ(names.size(), 7u + 40u);
    EXPECT_EQ(names[7], "Bin001Mean");
    EXPECT_EQ(names[8], "Bin001StDev");
    EXPECT_EQ(names.back(), "Bin020StDev");
    EXPECT_EQ(Scalar(g, "ColorScaleMax"), 30.0);
    EXPECT_EQ(Scalar(g, "NumRefEvents"), 3.0);
    EXPECT_EQ(g->m_High, 3.0);
    EXPECT_EQ(Entry(g, "Reference")->m_Text, "Ev");
    EXPECT_TRUE(m_App.HasCall("begin 0 100 Trial Counts for X..."));
    EXPECT_EQ(ev->m_Timestamps.size(), 3u);
}

// A population vector adds up its members' counts times their weights, while a signal contributes
// its mean value in the bin and not the sum of its samples.
TEST_F(CorrelogramFamilyTest, TrialCountsOfPopulationVectorsAndSignals)
{
    DocEvent("Ev", {2000, 5000});
    CPar* a = DocNeuron("A", {2010, 2020, 5010});
    DocNeuron("B", {2030});
    CPar* c = DocNeuron("C", {5050});
    // The weights are matched to this list by position, so its order A, B, C decides that A counts
    // +1, B nothing and C -1.
    m_Doc->m_TimestampVars = {a, m_Doc->m_Neurons[1], c};
    CPar* pop = DocPopVector("P", {1.0, 0.0, -1.0});
    CPar* signal = DocContinuous("S", 0, 1000.0, std::vector<int16_t>(10000, 4), 0.5);
    Choice("Reference", 0);
    Window(0.0, 0.1, 0.1);
    View({pop, signal});
    ASSERT_EQ(Run(13), 1) << m_Doc->m_LastError;
    ASSERT_EQ(m_Results.size(), 2u);
    // Trial 0 has two spikes of A and one of B, which has weight 0, so 2. Trial 1 has one spike of
    // A and one of C, 1 - 1 = 0.
    EXPECT_EQ(m_Results[0]->m_SubValues.front()->m_SubValues[0]->m_Values, (std::vector<double>{2.0, 0.0}));
    // The samples are 4 * 0.5 = 2.0 throughout, so the bin's mean is 2.0 in both trials.
    EXPECT_EQ(m_Results[1]->m_SubValues.front()->m_SubValues[0]->m_Values, (std::vector<double>{2.0, 2.0}));
}

// The selection from 5 s to 6 s leaves out the event at 2 s. The analysis still succeeds, with the
// bins present but without values.
TEST_F(CorrelogramFamilyTest, TrialCountsWithoutTrials)
{
    DocEvent("Ev", {2000});
    CPar* x = DocNeuron("X", {2010});
    Choice("Reference", 0);
    Select(5.0, 6.0);
    View({x});
    ASSERT_EQ(Run(13), 1) << m_Doc->m_LastError;
    const CPar* g = m_Results[0];
    EXPECT_TRUE(g->m_SubValues.front()->m_SubValues[0]->m_Values.empty());
    // With no count to compare, the minimum and maximum keep the extreme values a search starts
    // from, so the minimum ends up above the maximum. Code that draws from this scale has to
    // expect that. The means and deviations are 0, not the NaN of 0 / 0.
    EXPECT_EQ(Scalar(g, "ColorScaleMin"), DBL_MAX);
    EXPECT_EQ(Scalar(g, "ColorScaleMax"), -DBL_MAX);
    EXPECT_EQ(Scalar(g, "Bin001Mean"), 0.0);
    EXPECT_EQ(Scalar(g, "Bin001StDev"), 0.0);

    ResetParams();
    Choice("Reference", 5);
    EXPECT_EQ(Run(13), 0);
    ASSERT_EQ(m_App.m_Messages.size(), 1u);
    EXPECT_EQ(m_App.m_Messages[0].text, "Invalid Reference Event in Trial Bin counts.");
}

// ---- Synchrony versus time ----

TEST_F(CorrelogramFamilyTest, SynchronyDistances)
{
    // In seconds the reference is at 1.0, 1.1 and 1.5 and X at 1.0, 1.3 and 1.6. A variable
    // measured against itself must skip its own event, or the first case would be zeros; that is
    // also why the lone event, with no neighbour, gets 0 in both distance modes. Distance 1 gives
    // the reciprocal in 1/ms: 0.2 s is 200 ms, so 0.005. A distance of zero is held at 20, as if
    // it were 0.05 ms, half a tick.
    Frequency(10000.0, 200000);
    CPar* ref = DocEvent("R", {10000, 11000, 15000});
    CPar* x = DocNeuron("X", {10000, 13000, 16000});
    CPar* lone = DocEvent("L", {5000});
    struct Case {
        CPar* var;
        int ref;
        int distance;
        std::vector<double> values;
    } cases[] = {
        {ref, 0, 0, {0.1, 0.1, 0.4}},
        {x, 0, 0, {0.0, 0.2, 0.1}}, // halfway takes the earlier one; past the end the last
        {x, 0, 1, {20.0, 0.005, 0.01}},
        {lone, 2, 0, {0.0}},
        {lone, 2, 1, {0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.var->m_Name);
        ResetParams();
        Number("XMin (sec)", 0.0);
        // The limit lies before the last events at 1.5 s and 1.6 s, yet a value is expected for
        // each of them. XMin and XMax do not drop spikes from the result; they do set the length
        // that the mean frequency divides by.
        Number("XMax (sec)", 1.45);
        Choice("Reference", c.ref);
        Choice("Distance", c.distance);
        View({c.var});
        ASSERT_EQ(Run(12), 1) << m_Doc->m_LastError;
        const CPar* g = m_Results[0];
        ASSERT_EQ(Column(g).size(), c.values.size());
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_NEAR(Column(g)[i], c.values[i], 1e-12);
        EXPECT_EQ(g->m_SubValues.front()->m_pObject, c.var);
        EXPECT_NEAR(Scalar(g, "Mean Freq."), c.values.size() / 1.45, 1e-12);
    }
    // An empty range, NaN and infinity share one refusal. A check for XMax <= XMin alone would
    // catch just the first of them.
    for (double xmax : {1.0, std::nan(""), HUGE_VAL}) {
        ResetParams();
        Number("XMin (sec)", 1.0);
        Number("XMax (sec)", xmax);
        View({x});
        EXPECT_EQ(Run(12), 0);
        EXPECT_EQ(m_Doc->m_LastError, "Invalid XMin, XMax\nXMax should be greater than XMin.");
    }
    ResetParams();
    Choice("Reference", -1);
    EXPECT_EQ(Run(12), 0);
    ASSERT_EQ(m_App.m_Messages.size(), 1u);
    EXPECT_EQ(m_App.m_Messages[0].text, "Invalid Reference Event.");
}

// Of X's distances 0, 0.2 and 0.1 s, the one at 1.3 s lies between XMin and XMax. The expected
// m_Extra1 is that distance over the three spikes of the whole train, 0.2 / 3. Including the
// spikes outside the range in the sum would give 0.3 / 3 = 0.1.
TEST_F(CorrelogramFamilyTest, SynchronyRangeOfTheMaximum)
{
    Frequency(10000.0, 200000);
    DocEvent("R", {10000, 11000, 15000});
    CPar* x = DocNeuron("X", {10000, 13000, 16000});
    Number("XMin (sec)", 1.2);
    Number("XMax (sec)", 1.5);
    Choice("Reference", 0);
    View({x});
    ASSERT_EQ(Run(12), 1);
    const CPar* g = m_Results[0];
    EXPECT_NEAR(Scalar(g, "YMax"), 0.2, 1e-12);
    EXPECT_NEAR(g->m_Extra1, 0.2 / 3.0, 1e-12);
}

// ---- PSTH versus time ----

TEST_F(CorrelogramFamilyTest, PsthVersusTimeWindows)
{
    // The session is 100000 ticks or 100 s long, so the first window fills it exactly and is
    // accepted. The shifted windows run past the end, to 102.5 s and 105 s, and are still
    // produced.
    Frequency(1000.0, 100000);
    DocEvent("Ev", {5000, 15000, 45000});
    CPar* x = DocNeuron("X", {5010, 15010, 45010});
    Number("Start (sec)", 0.0);
    Number("Duration (sec)", 100.0);
    Number("Shift (sec)", 2.5);
    Number("Number of shifts", 3.0);
    Choice("Reference", 0);
    View({x});
    ASSERT_EQ(Run(17), 1) << m_Doc->m_LastError;
    const CPar* g = m_Results[0];
    const CPar* stack = g->m_SubValues.front();
    ASSERT_EQ(stack->m_SubValues.size(), 3u);
    EXPECT_EQ(stack->m_SubValues[0]->m_Name, "X\n(0, 100)");
    EXPECT_EQ(stack->m_SubValues[1]->m_Name, "X\n(2.5, 102.5)");
    EXPECT_EQ(stack->m_SubValues[2]->m_Name, "X\n(5, 105)");
    EXPECT_EQ(g->m_Low, 0.0);
    // Three windows times the shift of 2.5 s.
    EXPECT_EQ(g->m_High, 7.5);
    EXPECT_EQ(Scalar(g, "Spikes"), 3.0);
    EXPECT_EQ(Scalar(g, "XMax"), 0.2);

    // No "Smooth" entry means Gauss; zero shifts make one window.
    const std::vector<double> gauss = stack->m_SubValues[0]->m_Values;
    ResetParams();
    Number("Number of shifts", 0.0);
    Choice("Smooth", 2);
    Choice("Reference", 0);
    ASSERT_EQ(Run(17), 1);
    ASSERT_EQ(m_Results[0]->m_SubValues.front()->m_SubValues.size(), 1u);
    EXPECT_EQ(m_Results[0]->m_SubValues.front()->m_SubValues[0]->m_Values, gauss);
}

// "Spikes/Sec" divides a signal by 1, "Probability" by the events: the
// mean signal per bin either way.
TEST_F(CorrelogramFamilyTest, PsthVersusTimeOfASignal)
{
    // The samples are 4 * 0.5 = 2.0 throughout, so the 40 bins of the default PSTH window must all
    // hold the same value.
    Frequency(1000.0, 100000);
    DocEvent("Ev", {5000, 6000});
    CPar* signal = DocContinuous("S", 0, 1000.0, std::vector<int16_t>(20000, 4), 0.5);
    for (int normalization : {1, 2}) {
        ResetParams();
        Number("Duration (sec)", 10.0);
        Number("Number of shifts", 1.0);
        Choice("Smooth", 0);
        Choice("Normalization", normalization);
        Choice("Reference", 0);
        View({signal});
        ASSERT_EQ(Run(17), 1) << m_Doc->m_LastError;
        const std::vector<double>& v = m_Results[0]->m_SubValues.front()->m_SubValues[0]->m_Values;
        ASSERT_EQ(v.size(), 40u);
        for (double value : v)
            EXPECT_DOUBLE_EQ(value, normalization == 1 ? 2.0 : 4.0);
    }
}

// Duration, Start and Shift are each tried with NaN as well, since ordered comparisons with NaN
// are false and a check written the wrong way round would pass it. A duration of 3e6 s is 3e9
// ticks at 1000 per second, above the 32-bit limit of 2147483647.
TEST_F(CorrelogramFamilyTest, PsthVersusTimeRefusals)
{
    Frequency(1000.0, 100000);
    CPar* x = DocNeuron("X", {5010});
    struct Case {
        const char* name;
        double value;
        std::string message;
        std::string error;
    } cases[] = {
        {"Duration (sec)", 0.0, "", "PSTH vs. Time: Invalid Duration:\nDuration should be positive."},
        {"Duration (sec)", std::nan(""), "", "PSTH vs. Time: Invalid Duration:\nDuration should be positive."},
        {"Duration (sec)", 3e6, "", "PSTH vs. Time: Invalid Duration:\nDuration in time ticks exceeds 32-bit integer limit."},
        {"Start (sec)", 50.0, "",
         "PSTH vs. Time: Invalid Start, Duration\n(Start+Duration) should be less than the session length (100.000 s)"},
        {"Start (sec)", std::nan(""), "",
         "PSTH vs. Time: Invalid Start, Duration\n(Start+Duration) should be less than the session length (100.000 s)"},
        {"Shift (sec)", 0.0, "", "PSTH vs. Time: Invalid Shift\nShift should be positive"},
        {"Shift (sec)", std::nan(""), "", "PSTH vs. Time: Invalid Shift\nShift should be positive"},
        {"Sm. width", 2.0, "PSTH vs. Time: Invalid 'Smooth Width' value. The value should be within the range (3, 100000)",
         ""},
        {"BinPSTH (sec)", 0.0, "", "PSTH vs. Time: Invalid Bin\nBin should be >= 0.001000"},
        {"XMinPSTH (sec)", 0.5, "", "PSTH vs. Time: Invalid XMin, XMax\nXMax should be greater than XMin + Bin"},
        {"Reference", 4.0, "", "PSTH vs. Time: Invalid reference event"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetParams();
        m_App.m_Messages.clear();
        m_Doc->m_LastError.clear();
        if (std::string(c.name) == "Reference")
            Choice(c.name, static_cast<int>(c.value));
        else
            Number(c.name, c.value);
        // This comes after the bad value on purpose: in the Duration cases the earlier entry has
        // to win. In the Start case it makes 50 + 60 = 110 s, beyond the 100 s session.
        Number("Duration (sec)", 60.0);
        View({x});
        EXPECT_EQ(Run(17), 0);
        EXPECT_TRUE(m_Results.empty());
        EXPECT_EQ(m_Doc->m_LastError, c.error);
        EXPECT_EQ(m_App.m_Messages.empty(), c.message.empty());
        if (!c.message.empty()) {
            EXPECT_EQ(m_App.m_Messages[0].text, c.message);
        }
    }
}

// ---- Regularity ----

TEST_F(CorrelogramFamilyTest, RegularityPerBin)
{
    DocEvent("Ev", {1000, 5000});
    // After 1 s: intervals 10, 12 and 14 ms; after 5 s two intervals only,
    // then one that ends past the window.
    CPar* x = DocNeuron("X", {1001, 1011, 1023, 1037, 5001, 5011, 5021, 5060});
    Choice("Reference", 0);
    // The negative part of the window is dropped, since time is measured from the event onward:
    // the reported XMin is 0 and one bin of 0.05 s remains.
    Window(-0.1, 0.05, 0.05);
    Choice("CV Graph", 1);
    AddToResults("Bin middle");
    View({x});
    ASSERT_EQ(Run(19), 1) << m_Doc->m_LastError;
    // The requested "Bin middle" column takes position 0, so the variable's own result moves to 1.
    EXPECT_EQ(m_First, 1);
    const CPar* g = m_Results[1];
    EXPECT_EQ(Scalar(g, "XMin"), 0.0);
    // The second event's two intervals join the first event's three.
    ASSERT_EQ(Column(g).size(), 1u);
    // The intervals are pooled over the events before averaging: 56 / 5 = 11.2 ms. Averaging the
    // two events' means, 12 and 10, would give 11.
    EXPECT_NEAR(Column(g)[0], (10.0 + 12.0 + 14.0 + 10.0 + 10.0) / 5.0, 1e-9);
    const CPar* sd = Entry(g, "Stdev ISI");
    ASSERT_NE(sd, nullptr);
    EXPECT_EQ(Entry(g, "CV")->m_Values.size(), 1u);
    EXPECT_NEAR(Entry(g, "CV")->m_Values[0], sd->m_Values[0] / Column(g)[0], 1e-12);
    EXPECT_EQ(g->m_Low, 0.0);
    EXPECT_EQ(g->m_High, 1.0); // only the CV curve is drawn

    // The first event alone: 10, 12 and 14 ms.
    ResetParams();
    DocEvent("One", {1000});
    Choice("Reference", 2);
    Window(0.0, 0.05, 0.05);
    ASSERT_EQ(Run(19), 1);
    EXPECT_NEAR(Column(m_Results[0])[0], 12.0, 1e-9);
    // The deviation divides by n - 1: the squares 4 + 0 + 4 over 2 give 4, and the root is 2.
    // Dividing by 3 would give about 1.63.
    EXPECT_NEAR(Entry(m_Results[0], "Stdev ISI")->m_Values[0], 2.0, 1e-9);
    EXPECT_EQ(Entry(m_Results[0], "CV"), nullptr);
}

// The two refusals use different channels. An empty selection shows a message box, a reference
// number beyond the document's two variables sets m_LastError.
TEST_F(CorrelogramFamilyTest, RegularityRefusals)
{
    DocEvent("Ev", {1000});
    CPar* x = DocNeuron("X", {1001});
    View({x});
    Select(5.0, 5.0);
    EXPECT_EQ(Run(19), 0);
    ASSERT_EQ(m_App.m_Messages.size(), 1u);
    EXPECT_EQ(m_App.m_Messages[0].text, "Invalid 'Select Data' interval");
    ResetParams();
    Choice("Reference", 3);
    EXPECT_EQ(Run(19), 0);
    EXPECT_EQ(m_Doc->m_LastError, "Invalid ref. event");
}

// ---- Epoch counts ----

TEST_F(CorrelogramFamilyTest, EpochsCountCoincidencesAndOverlaps)
{
    CPar* ev = DocEvent("Ev", {1000, 2000, 3000});
    CPar* x = DocNeuron("X", {1000, 1005, 2003});
    CPar* signal = DocContinuous("S", 0, 1000.0, std::vector<int16_t>(100, 1));
    // An epoch includes its start. X's spikes are 0, 5 and 3 ms after their events, so {0, 1}
    // takes one, {0, 10} three and {3, 6} the two at 3 and 5. Ev against itself counts its own
    // event at offset 0, hence 3, 3, 0.
    Epochs({{0, 1}, {0, 10}, {3, 6}});
    AddToResults("Bin left");
    m_Params.push_back(new CPar("Add to Results", short(1), "Bin right"));
    Choice("Reference", 0);
    View({ev, x, signal});
    ASSERT_EQ(Run(22), 1) << m_Doc->m_LastError;
    EXPECT_EQ(m_First, 2);
    ASSERT_EQ(m_Results.size(), 4u); // no result for the signal
    EXPECT_EQ(ResultNames(), (std::vector<std::string>{"Epoch left", "Epoch right", "Ev", "X"}));
    const std::vector<double> left = {0.0, 0.0, 0.003};
    const std::vector<double> right = {0.001, 0.01, 0.006};
    for (size_t e = 0; e < 3; ++e) {
        EXPECT_DOUBLE_EQ(Column(m_Results[0])[e], left[e]);
        EXPECT_DOUBLE_EQ(Column(m_Results[1])[e], right[e]);
    }
    EXPECT_EQ(Column(m_Results[2]), (std::vector<double>{3.0, 3.0, 0.0}));
    EXPECT_EQ(Column(m_Results[3]), (std::vector<double>{1.0, 3.0, 2.0}));
    const CPar* g = m_Results[3];
    // Epochs are plotted at 1, 2 and 3 with half a step of margin at both ends, so the axis runs
    // from 0.5 to 3.5. m_Low, m_High and m_Extra1 are the smallest, largest and mean count: 1, 3
    // and (1 + 3 + 2) / 3 = 2.
    EXPECT_EQ(g->m_SubValues.front()->m_X, 0.5);
    EXPECT_EQ(Scalar(g, "XMax"), 3.5);
    EXPECT_EQ(Scalar(g, "NumRefEvents"), 3.0);
    EXPECT_EQ(g->m_Low, 1.0);
    EXPECT_EQ(g->m_High, 3.0);
    EXPECT_EQ(g->m_Extra1, 2.0);
    EXPECT_EQ(g->m_pRefVar, ev);
}

// Type 0 takes one choice for the whole run, 1 spreads a table over the rows and 2 over the
// columns. Row and column numbers in the texts start at 0, so the second entry "G" is reported as
// row 1. The double space after the colon in two of the texts is part of what is compared.
TEST_F(CorrelogramFamilyTest, EpochRefusals)
{
    CPar* ev = DocEvent("Ev", {1000});
    CPar* x = DocNeuron("X", {1000});
    DocFilter("F", {0}, {5000});
    struct Case {
        std::vector<std::pair<double, double>> epochs;
        int refType, filterType;
        std::vector<CPar*> vars;
        std::vector<std::string> refs, filters;
        std::string error;
    } cases[] = {
        {{}, 0, 0, {x}, {}, {}, "Epoch Counts: no epochs specified."},
        {{{5, 5}}, 0, 0, {x}, {}, {}, "Epoch Counts: incorrect epochs parameter."},
        {{{0, std::nan("")}}, 0, 0, {x}, {}, {}, "Epoch Counts: incorrect epochs parameter."},
        {{{0, 1e12}}, 0, 0, {x}, {}, {}, "Epoch Counts: incorrect epochs parameter."},
        {{{0, 1}}, 0, 1, {x}, {}, {"F", "G"}, "Epoch Counts: Invalid interval filter G in row 1"},
        {{{0, 1}}, 0, 2, {x}, {}, {"G"}, "Epoch Counts: Invalid interval filter G in column 0"},
        {{{0, 1}}, 1, 0, {x}, {"Ev", "Gone"}, {}, "Epoch Counts: Invalid reference event Gone in row 1"},
        {{{0, 1}}, 2, 0, {x}, {"Gone"}, {}, "Epoch Counts: Invalid reference event Gone in column 0"},
        {{{0, 1}}, 2, 1, {x}, {"Gone"}, {"F"}, "Epoch Counts:  Invalid reference event Gone in column 0"},
        {{{0, 1}}, 2, 1, {x}, {"Ev"}, {"G"}, "Epoch Counts:  Invalid interval filter G in row 0"},
        {{{0, 1}}, 1, 2, {x}, {"Ev"}, {"G"}, "Epoch Counts: Invalid interval filter G in column 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        ResetParams();
        if (!c.epochs.empty())
            Epochs(c.epochs);
        AddToResults("Bin left");
        Choice("Ref. type", c.refType);
        Choice("Int. filter type", c.filterType);
        if (!c.refs.empty())
            Table("Reference", c.refs);
        else
            Choice("Reference", 0);
        if (!c.filters.empty())
            Table("Interval filter", c.filters);
        View(c.vars);
        EXPECT_EQ(Run(22), 0);
        EXPECT_EQ(m_Doc->m_LastError, c.error);
        EXPECT_TRUE(m_Results.empty());
        // "Bin left" was asked for, yet a refused run must not leave the epoch column or its
        // shifted first index behind.
        EXPECT_EQ(m_First, 0);
    }

    // A table without entries has no cells: only the epoch column.
    ResetParams();
    Epochs({{0, 1}});
    AddToResults("Bin left");
    Choice("Ref. type", 1);
    View({x, ev});
    ASSERT_EQ(Run(22), 1) << m_Doc->m_LastError;
    EXPECT_EQ(ResultNames(), (std::vector<std::string>{"Epoch left"}));
}

// References fill the rows and filters the columns. The results come column by column, with the
// reference changing fastest, so index 2 is the first reference under the second filter.
TEST_F(CorrelogramFamilyTest, EpochTablesCrossWithOneVariable)
{
    DocEvent("Ev", {1000});
    CPar* x = DocNeuron("X", {1000});
    DocFilter("F", {0}, {5000});
    DocFilter("G", {6000}, {7000});
    Epochs({{0, 1}});
    Choice("Ref. type", 1);
    Choice("Int. filter type", 2);
    Table("Reference", {"Ev", "X"});
    Table("Interval filter", {"F", "G"});
    View({x});
    ASSERT_EQ(Run(22), 1) << m_Doc->m_LastError;
    EXPECT_EQ(ResultNames(), (std::vector<std::string>{"X\nEv_F", "X\nX_F", "X\nEv_G", "X\nX_G"}));
    EXPECT_EQ(Column(m_Results[0])[0], 1.0);
    // Filter G covers 6 s to 7 s and leaves out the event at 1 s, so nothing is counted.
    EXPECT_EQ(Column(m_Results[2])[0], 0.0);
}

// ---- Delivery to Matlab and Excel ----

TEST_F(CorrelogramFamilyTest, ResultsGoToMatlabAndExcelInEachTypesMode)
{
    DocEvent("Ev", {1000, 3000, 6000});
    CPar* x = DocNeuron("X", {1010, 3020});
    // Three intervals, with one event in each. The filter is used in the case with a
    // shift-predictor, which needs trials to shift; the others run with filter 0, meaning none.
    const int trials = DocFilter("Trials", {500, 2500, 5500}, {1500, 3500, 6500});
    struct Case {
        int type;
        int predictor;
        int excel;
        std::string matlab;
    } cases[] = {
        {4, 0, 1, "matlab m mode 0 first 0 results 1"},
        {4, 1, 2, "matlab m mode 3 first 0 results 1"},
        {7, 0, 3, "matlab m mode 4 first 0 results 1"},
        {13, 0, 1, "matlab m mode 2 first 0 results 1"},
        {17, 0, 2, "matlab m mode 2 first 0 results 1"},
        {22, 0, 1, "matlab m mode 0 first 0 results 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " predictor " << c.predictor);
        ResetParams();
        m_App.m_Calls.clear();
        // One parameter list serves every type in the table, so it holds entries that matter to
        // some of them, such as the epochs for 22, the bottom neuron for 7 and the duration for
        // 17.
        Epochs({{0, 20}});
        Flag("Send to Matlab", 1);
        Text("Matrix Name", "m");
        Text("Matlab command", "plot(m)");
        Choice("Send to Excel", c.excel);
        Choice("Shift-predictor", c.predictor);
        Choice("Interval filter", c.predictor ? trials : 0);
        Choice("Reference", 0);
        Choice("Bottom Neuron", 1);
        Number("Duration (sec)", 10.0);
        View({x});
        ASSERT_EQ(Run(c.type), 1) << m_Doc->m_LastError;
        // The Matlab mode depends on the shape of the result and not just on the type: analysis 4
        // goes out in mode 0, but in mode 3 once a predictor is calculated with it.
        EXPECT_TRUE(m_App.HasCall(c.matlab));
        EXPECT_TRUE(m_App.HasCall("matlabcmd plot(m)"));
        EXPECT_TRUE(m_App.HasCall("excel " + std::to_string(c.excel) + " Qel A1 results 1"));
    }
}

// ---- Default lists on every variable kind ----

TEST_F(CorrelogramFamilyTest, DefaultListsOnEveryKind)
{
    std::map<std::string, CPar*> vars;
    vars["event"] = DocEvent("E", {1000, 3000});
    vars["neuron"] = DocNeuron("N", {1000, 1010, 3000, 3005});
    // The default parameter lists take their reference and timestamped variable from these
    // indices, E and N. They must be set before CreateDefaultParameters is called.
    m_Doc->m_DefaultReferenceIndex = 0;
    m_Doc->m_DefaultTimestampIndex = 1;
    m_Doc->m_Intervals.push_back(Intervals("I", {1000, 1010}, {1005, 1020}));
    vars["interval"] = m_Doc->m_Intervals.back();
    vars["popvector"] = DocPopVector("P", {0.0, 2.0});
    vars["continuous"] = DocContinuous("C", 0, 1000.0, std::vector<int16_t>(5000, 3));
    vars["waveform"] = DocWaveforms("W", {995, 2995}, 20, 1000.0, std::vector<int16_t>(40, 7));
    // Each analysis runs on its unchanged default list with one variable of each kind, so a
    // default that its own analysis refuses shows up here.
    for (int type : {4, 7, 12, 13, 17, 19, 22}) {
        for (const auto& [kind, var] : vars) {
            SCOPED_TRACE(testing::Message() << "type " << type << " " << kind);
            ResetParams();
            CreateDefaultParameters(*m_Doc, type, m_Params);
            View({var});
            const int ok = Run(type);
            // This has to be tested before the success check, because the refusal of a signal is
            // the correct outcome for these types.
            if (kind == "continuous" && TakesTimestampsOnly(type)) {
                EXPECT_EQ(ok, 0);
                EXPECT_NE(m_Doc->m_LastError.find("the analysis takes timestamped variables only"), std::string::npos);
                continue;
            }
            if (type == 22) {
                // The default list has no epochs.
                EXPECT_EQ(ok, 0);
                EXPECT_EQ(m_Doc->m_LastError, "Epoch Counts: no epochs specified.");
                continue;
            }
            ASSERT_EQ(ok, 1) << m_Doc->m_LastError;
            EXPECT_EQ(m_First, 0);
            ASSERT_EQ(m_Results.size(), 1u);
            EXPECT_EQ(m_Results[0]->m_pVar, var);
        }
    }
}

} // namespace
