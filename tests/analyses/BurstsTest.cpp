// Burst detection through the dispatcher, against a numpy transcription of
// both rules with scipy.stats.poisson.sf (tests/data/analyses/make_population.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "analyses/Bursts.h"
#include "analyses/DocAnalyses.h"
#include "document/DocViews.h"
#include "tests/analyses/PopulationFixture.h"
#include "tests/support/FakeDocViews.h"

namespace {

// The order matters twice: it is the order of the numbers in a statistics row of the reference
// table and of the result's entries after YMax. The line breaks are part of the entry names, so a
// lookup without them finds nothing. "St. Dev. Bursts\nPer Minute" is left out because the table
// has no number for it.
const char* const kStatistics[] = {
    "Spikes", "Filter Length", "Mean Freq.", "Num. Bursts", "Bursts\nPer Second", "Bursts\nPer Minute",
    "% of Spikes\nin Bursts", "Mean Burst\nDuration", "St. Dev. of\nBurst Duration", "Mean Spikes\nin Burst",
    "St. Dev. of\nSpikes In Burst", "Mean ISI\nin Burst", "St. Dev. of\nISI In Burst", "Mean Freq.\nin Burst",
    "St. Dev. of\nFreq. in Burst", "Mean Peak\nFreq. in Burst", "St. Dev. of\nPeak Fr. In Burst",
    "Mean Interburst\nInterval", "St. Dev. of\nInterburst Int.", "Mean Burst\nSurprise"};

// Runs burst analysis, number 15, on a spike train read from the reference data. Detected bursts
// come back in two ways, as statistics in the results and as an interval variable in the document
// named after the train with "_bursts" added, and the tests look at both.
class BurstsTest : public PopulationTest {
protected:
    // The first row holds the arguments for the document's clock, the second the spike ticks. The
    // filter tests below fix the scale: 100000 ticks count as 10 s, so a tick is 0.1 ms. A failed
    // assertion here keeps the test body from running on a null train.
    void SetUp() override
    {
        const auto rows = ReadReferenceTable("burst_train.txt", "analyses");
        ASSERT_EQ(rows.size(), 2u);
        Frequency(rows[0][0], static_cast<int32_t>(rows[0][1]));
        m_Train = DocNeuron("N", Ticks(rows[1]));
    }
    // Starts from the default parameters, so a test must make its own settings after this call or
    // lose them. At 0.1 ms a tick the limits are 80 ticks to open a burst, 100 to stay in it, 200
    // between bursts and 50 for the duration. The opening and the ending limit differ on purpose,
    // which keeps the two from being mixed up unnoticed.
    void Rules(int algorithm)
    {
        Defaults(15);
        SetInt("Algorithm", algorithm);
        Set("Max Int. (sec)", 0.008);
        Set("Max End Int.", 0.01);
        Set("Min Interburst Int.", 0.02);
        Set("Min Burst Duration", 0.005);
        Set("Min Num. Spikes", 3.0);
        Set("Min Surprise", 2.0);
        Set("Rate Hist. Bin.", 1.0);
    }
    // Searches the document rather than the results, and gives null when no interval variable has
    // the name. Callers use the null to prove that a refused run made no variable.
    CPar* BurstVariable(const std::string& name) const
    {
        for (CPar* var : m_Doc->m_Intervals)
            if (var->m_Name == name)
                return var;
        return nullptr;
    }

    CPar* m_Train = nullptr;
};

TEST_F(BurstsTest, BothRulesMatchTheTranscription)
{
    const auto table = ReadReferenceTable("burst_cases.txt", "analyses");
    ASSERT_EQ(table.size(), 20u);
    // A case takes five rows, so 20 rows are four cases: the settings (algorithm, selection flag,
    // from, to, burst count), the burst starts, the burst ends, the statistics and the rate
    // histogram.
    for (size_t r = 0; r < table.size(); r += 5) {
        const std::vector<double>& c = table[r];
        SCOPED_TRACE(testing::Message() << "algorithm " << c[0] << " select " << c[1]);
        Rules(static_cast<int>(c[0]));
        if (c[1] != 0.0) {
            SetInt("Select Data", 1);
            Set("Select Data From (sec)", c[2]);
            Set("Select Data To (sec)", c[3]);
        }
        View({m_Train});
        ASSERT_EQ(Run(15), 1) << m_Doc->m_LastError;
        ASSERT_EQ(m_Results.size(), 1u);
        const CPar* bursts = BurstVariable("N_bursts");
        ASSERT_NE(bursts, nullptr);
        const size_t count = static_cast<size_t>(c[4]);
        // Guards the reference data: a case with next to no bursts would let the comparisons below
        // pass without testing much.
        ASSERT_GT(count, 3u);
        EXPECT_EQ(bursts->m_Timestamps, Ticks(table[r + 1]));
        EXPECT_EQ(bursts->m_Ends, Ticks(table[r + 2]));
        const CPar* result = m_Results[0];
        for (size_t k = 0; k < std::size(kStatistics); ++k) {
            const double expected = table[r + 3][k];
            // The tolerance is absolute near zero and relative for large values: 1e-9 for an
            // expected 0, about 1e-7 for an expected 100.
            EXPECT_NEAR(Scalar(result, kStatistics[k]), expected, 1e-9 * (1.0 + std::fabs(expected)))
                << kStatistics[k];
        }
        // Ticks and histogram are compared exactly, unlike the statistics, so a changed order of
        // arithmetic in the histogram can show up here.
        EXPECT_EQ(Column(result), table[r + 4]);
        EXPECT_EQ(Scalar(result, "St. Dev. Bursts\nPer Minute"), 0.0); // one 60 s bin only
    }
}

TEST_F(BurstsTest, ResultLayoutAndUnits)
{
    Rules(0);
    View({m_Train});
    ASSERT_EQ(Run(15), 1);
    const CPar* result = m_Results[0];
    std::vector<std::string> expected = {"N", "XMin", "XMax", "YMin", "YMax"};
    expected.insert(expected.end(), std::begin(kStatistics), std::end(kStatistics));
    expected.push_back("St. Dev. Bursts\nPer Minute");
    EXPECT_EQ(EntryNames(result), expected);
    EXPECT_EQ(result->m_pVar, m_Train);
    EXPECT_EQ(Scalar(result, "XMax"), 30.0);
    EXPECT_EQ(Scalar(result, "YMax"), result->m_High);
    EXPECT_EQ(Column(result).size(), 30u);
    // A copy, not a reference: the next run replaces the results that the column belongs to. The
    // 30 values are the 30 s of the document in 1 s bins.
    const std::vector<double> perSecond = Column(result);

    SetInt("Rate Hist. Units", 1);
    ASSERT_EQ(Run(15), 1);
    // Units 1 turns the rate per second into a rate per minute. The product must match to the last
    // bit, so the factor has to be applied to the finished value.
    for (size_t i = 0; i < perSecond.size(); ++i)
        EXPECT_EQ(Column(m_Results[0])[i], perSecond[i] * 60.0);
}

TEST_F(BurstsTest, BurstVariablesAreMadeOnceAndReused)
{
    Rules(0);
    View({m_Train});
    const size_t before = m_Doc->m_Intervals.size();
    ASSERT_EQ(Run(15), 1);
    // A run may leave an "AllFile" interval in the document besides the bursts, and the expected
    // count allows for it.
    ASSERT_EQ(m_Doc->m_Intervals.size(), before + 1 + (BurstVariable("AllFile") ? 1 : 0));
    CPar* bursts = BurstVariable("N_bursts");
    ASSERT_NE(bursts, nullptr);
    const size_t after = m_Doc->m_Intervals.size();
    // One tiny false burst stands in for old content. If the second run skipped the rewrite, the
    // size check at the end would see 1 instead of more than 3.
    bursts->m_Timestamps = {1};
    bursts->m_Ends = {2};
    ASSERT_EQ(Run(15), 1);
    EXPECT_EQ(m_Doc->m_Intervals.size(), after);
    // The same object must be refilled, not replaced by a new one of that name, since a pointer
    // taken earlier has to stay valid.
    EXPECT_EQ(BurstVariable("N_bursts"), bursts);
    EXPECT_GT(bursts->m_Timestamps.size(), 3u);
}

// Bursts written again into a variable the document has add no variable,
// yet change its intervals: the document's other windows (the Variables
// sheet with its counts) are told, and the document counts as modified.
TEST_F(BurstsTest, RewrittenBurstsTellTheOtherWindows)
{
    Rules(0);
    View({m_Train});
    ASSERT_EQ(Run(15), 1);
    CPar* bursts = BurstVariable("N_bursts");
    ASSERT_NE(bursts, nullptr);
    bursts->m_Timestamps = {1};
    bursts->m_Ends = {2};
    // The first run made the variable and may itself have marked the document, so the flag is
    // cleared here. The window is also opened after that run, so the hints it collects come from
    // the rewrite alone.
    m_Doc->SetModified(0);
    FakeDocWindows windows(*m_Doc);
    FakeDocView& sheet = windows.Open(DocViewKind::FileSummary, "Variables");
    ASSERT_EQ(Run(15), 1);
    EXPECT_GT(bursts->m_Timestamps.size(), 3u);
    EXPECT_NE(std::find(sheet.m_Hints.begin(), sheet.m_Hints.end(), HINT_VALUES_CHANGED), sheet.m_Hints.end())
        << "the Variables sheet keeps the old counts";
    EXPECT_TRUE(m_Doc->IsModified());
}

TEST_F(BurstsTest, NoBurstsLeaveAnEmptyVariable)
{
    // The spikes are 2000 ticks or 0.2 s apart, far beyond the 80 ticks that could open a burst.
    CPar* sparse = DocNeuron("Sparse", {1000, 3000, 5000, 7000, 9000});
    Rules(0);
    View({sparse});
    ASSERT_EQ(Run(15), 1);
    const CPar* bursts = BurstVariable("Sparse_bursts");
    ASSERT_NE(bursts, nullptr);
    EXPECT_TRUE(bursts->m_Timestamps.empty());
    EXPECT_TRUE(bursts->m_Ends.empty());
    const CPar* result = m_Results[0];
    EXPECT_EQ(Scalar(result, "Spikes"), 5.0);
    // The three names skipped describe the whole train and not its bursts. All the others must be
    // exactly 0; a mean or deviation taken over no bursts must not come out as NaN, which would
    // fail this comparison.
    for (const char* name : kStatistics)
        if (std::string(name) != "Spikes" && std::string(name) != "Filter Length" && std::string(name) != "Mean Freq.") {
            EXPECT_EQ(Scalar(result, name), 0.0) << name;
        }
}

// Three spikes 5 ms apart: a burst by the maximum-interval rules, never by
// the surprise rule, which needs four.
TEST_F(BurstsTest, ThreeSpikesAreABurstByOneRuleOnly)
{
    // The gaps of 50 ticks lie under the limit of 80, and three spikes just meet "Min Num.
    // Spikes", so that limit is inclusive.
    CPar* three = DocNeuron("Three", {100000, 100050, 100100});
    for (int algorithm : {0, 1}) {
        SCOPED_TRACE(algorithm);
        Rules(algorithm);
        Set("Min Burst Duration", 0.0);
        View({three});
        ASSERT_EQ(Run(15), 1);
        EXPECT_EQ(Scalar(m_Results[0], "Num. Bursts"), algorithm == 0 ? 1.0 : 0.0);
        if (algorithm == 0) {
            EXPECT_EQ(BurstVariable("Three_bursts")->m_Timestamps, std::vector<int32_t>{100000});
            // A burst ends on the tick of its last spike, not one past it.
            EXPECT_EQ(BurstVariable("Three_bursts")->m_Ends, std::vector<int32_t>{100100});
        }
    }
}

TEST_F(BurstsTest, KernelsOnSmallTrains)
{
    // The gaps are 10, 10, 80, 5, 195, 10 and 5 ticks. With both limits at 10 a gap equal to the
    // limit still counts, which gives the spans 0-2, 3-4 and 5-7. Spans hold spike indices with
    // the last one included, while the range passed in excludes its end.
    const std::vector<int32_t> t = {0, 10, 20, 100, 105, 300, 310, 315};
    std::vector<BurstSpan> bursts;
    DetectMaxIntervalBursts(t.data(), 0, static_cast<int>(t.size()), 10, 10, 0, bursts);
    // The burst opened by the last interval of the range is closed there.
    ASSERT_EQ(bursts.size(), 3u);
    EXPECT_EQ(bursts[0].m_First, 0);
    EXPECT_EQ(bursts[0].m_Last, 2);
    EXPECT_EQ(bursts[1].m_First, 3);
    EXPECT_EQ(bursts[1].m_Last, 4);
    EXPECT_EQ(bursts[2].m_Last, 7);
    // A burst opened at the last interval is not recorded.
    bursts.clear();
    // The range now stops after spike 4, so the gap of 5 between spikes 3 and 4 is its final one.
    // It could open a burst but no later gap is there to close it, and the span 0-2 is left alone.
    DetectMaxIntervalBursts(t.data(), 0, 5, 10, 10, 0, bursts);
    EXPECT_EQ(bursts.size(), 1u);
    // The assignment yields the vector itself, so the spans are merged in place. From tick 20 to
    // 100 is 80, less than the 90 asked for, and the first two spans become 0-4. From 105 to 300
    // is 195, so the third stays apart.
    MergeAndFilterBursts(t.data(), 90, 2, 0, bursts = {{0, 2}, {3, 4}, {5, 7}});
    ASSERT_EQ(bursts.size(), 2u);
    EXPECT_EQ(bursts[0].m_Last, 4);
}

// The block-wise kernels against the rules written plainly, on random
// trains with one limit (the run path) and two (the general path).
TEST(BurstKernelsTest, AgreeWithThePlainRules)
{
    // Walks the gaps with one open or closed state. A gap up to maxInt opens a burst at the spike
    // before it; a gap over maxEnd closes it at that same spike. At the final gap an open burst is
    // closed either way, with the last spike included if the gap is within maxEnd. A burst opened
    // by the final gap is never put out. Differences are taken in 64 bits so they cannot overflow.
    auto plain = [](const std::vector<int32_t>& t, int first, int last, int64_t maxInt, int64_t maxEnd) {
        std::vector<std::pair<int, int>> out;
        bool open = false;
        int start = 0;
        for (int j = first + 1; j < last; ++j) {
            const int64_t d = static_cast<int64_t>(t[j]) - t[j - 1];
            if (!open) {
                if (d <= maxInt) {
                    open = true;
                    start = j - 1;
                }
            } else if (j == last - 1) {
                out.emplace_back(start, d > maxEnd ? j - 1 : j);
                open = false;
            } else if (d > maxEnd) {
                out.emplace_back(start, j - 1);
                open = false;
            }
        }
        return out;
    };
    // The seed is fixed, so the trial number printed on a failure leads back to the same train and
    // limits.
    std::mt19937 rng(5);
    for (int trial = 0; trial < 200; ++trial) {
        const int n = 1 + static_cast<int>(rng() % 9000);
        std::vector<int32_t> t(static_cast<size_t>(n));
        int32_t now = 0;
        for (int32_t& x : t)
            x = now += 1 + static_cast<int32_t>(rng() % 40);
        const int first = static_cast<int>(rng() % static_cast<unsigned>(n));
        // The end may equal the start or lie anywhere up to n, so empty ranges and ranges of a
        // single spike, which have no gaps, are tried as well.
        const int last = first + static_cast<int>(rng() % static_cast<unsigned>(n - first + 1));
        const int64_t maxInt = static_cast<int64_t>(rng() % 20);
        // Odd trials use one limit for both purposes. Even trials draw the ending limit on its
        // own, so it can fall below the opening one. Gaps are 1 to 40 ticks, so an opening limit
        // of 0 must find no burst.
        const int64_t maxEnd = trial % 2 ? maxInt : static_cast<int64_t>(rng() % 30);
        std::vector<BurstSpan> bursts;
        DetectMaxIntervalBursts(t.data(), first, last, maxInt, maxEnd, 7, bursts);
        const auto expected = plain(t, first, last, maxInt, maxEnd);
        ASSERT_EQ(bursts.size(), expected.size()) << trial;
        for (size_t k = 0; k < bursts.size(); ++k) {
            ASSERT_EQ(bursts[k].m_First, expected[k].first) << trial;
            ASSERT_EQ(bursts[k].m_Last, expected[k].second) << trial;
        }
    }
}

TEST_F(BurstsTest, ABurstFilterIsRefused)
{
    Rules(0);
    View({m_Train});
    ASSERT_EQ(Run(15), 1);
    // Copied from the unfiltered run, which also makes the "N_bursts" variable that is offered as
    // a filter below.
    const std::vector<double> unfiltered = Column(m_Results[0]);
    // The default list names the document's filters by their display texts.
    Rules(0);
    CPar* entry = FindParameter(m_Params, ParameterName::FromText("Interval filter"));
    ASSERT_NE(entry, nullptr);
    entry->m_Choices = "None\n" + BurstVariable("N_bursts")->GetDisplayName();
    // Chosen as the grid chooses it: the line and its text.
    entry->m_IntValue = 1;
    entry->SelectChoice(1);
    m_App.m_Messages.clear();
    // The run is not stopped by the refused filter: it reports, falls back to no filter and
    // succeeds. That is why the column must equal the unfiltered one.
    ASSERT_EQ(Run(15), 1);
    EXPECT_EQ(LastMessage(), "Burst intervals cannot be used as filters in burst analysis.");
    EXPECT_EQ(m_Doc->m_ParametersChanged, 1);
    // The choice names the filter the results were made with, in its text
    // as in its line: a page given back later shows the same.
    EXPECT_EQ(entry->m_IntValue, 0);
    EXPECT_EQ(entry->m_Text, "None");
    EXPECT_EQ(Column(m_Results[0]), unfiltered);
}

TEST_F(BurstsTest, AFilterIsFoundByItsText)
{
    const int32_t lo = 50000, hi = 150000;
    DocFilter("Half", {lo}, {hi});
    Rules(0);
    CPar* entry = FindParameter(m_Params, ParameterName::FromText("Interval filter"));
    entry->m_Choices = "None\nOther [1x2]\n" + m_Doc->m_Intervals.back()->GetDisplayName();
    entry->m_IntValue = 2;
    View({m_Train});
    ASSERT_EQ(Run(15), 1) << m_Doc->m_LastError;
    for (int32_t start : BurstVariable("N_bursts")->m_Timestamps) {
        EXPECT_GE(start, lo);
        EXPECT_LE(start, hi);
    }
    // Half spans 50000 to 150000, and 100000 ticks at 0.1 ms are 10 s.
    EXPECT_EQ(Scalar(m_Results[0], "Filter Length"), 10.0);
}

// The line picked names its filter by the name it begins with: the count
// after the name is the one the list was made with, which a script that
// wrote the interval in place has changed since. The first line is no
// filter, even beside an interval of that name; a name the document does not
// have filters nothing.
TEST_F(BurstsTest, AFilterIsFoundByTheNameItsLineBeginsWith)
{
    const int32_t lo = 50000, hi = 150000, lo2 = 200000, hi2 = 250000;
    DocFilter("None", {0}, {20000});
    DocFilter("Half", {lo}, {hi});
    Rules(0);
    View({m_Train});
    ASSERT_EQ(Run(15), 1) << m_Doc->m_LastError;
    // Taken with no filter chosen; the rows that must filter nothing are compared with it.
    const double whole = Scalar(m_Results[0], "Filter Length");
    // Half written in place since its list was made: a second interval.
    CPar* half = m_Doc->m_Intervals[static_cast<size_t>(FilterNumber("Half") - 1)];
    half->m_Timestamps.push_back(lo2);
    half->m_Ends.push_back(hi2);
    struct Row {
        const char* lines;
        int line;
        double length;
    };
    const Row rows[] = {
        {"None\nNone [1x2]\nHalf [1x2]", 2, 15.0},
        {"None\nNone [1x2]\nHalf [2x2]", 2, 15.0},
        {"None\nHalf", 1, 15.0},
        {"None\nHalf [1x2]", 0, whole},
        {"None\nNone [1x2]\nHalf [1x2]", 1, 2.0},
        {"None\nOther [1x2]", 1, whole},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.lines << " line " << row.line);
        Rules(0);
        CPar* entry = FindParameter(m_Params, ParameterName::FromText("Interval filter"));
        ASSERT_NE(entry, nullptr);
        entry->m_Choices = row.lines;
        entry->m_IntValue = row.line;
        // Sets the text that goes with the line number, since the lookup goes by the text; the
        // number by itself would leave the entry's old text in place.
        entry->SelectChoice(row.line);
        ASSERT_EQ(Run(15), 1) << m_Doc->m_LastError;
        EXPECT_EQ(Scalar(m_Results[0], "Filter Length"), row.length);
    }
}

// A continuous signal has no spikes to find bursts in: alone it is refused,
// and it never gets a bursts variable.
TEST_F(BurstsTest, OtherVariablesReportNoBursts)
{
    CPar* continuous = DocContinuous("C", 0, 100.0, std::vector<int16_t>(100, 1));
    Rules(0);
    View({continuous});
    EXPECT_EQ(Run(15), 0);
    // The refusal names the variable and its kind, and it arrives as the document's last error
    // rather than in a message.
    EXPECT_EQ(m_Doc->m_LastError, "Burst Analysis: the analysis takes timestamped variables only.\n"
                                  "'C' is a continuous variable.");
    EXPECT_EQ(BurstVariable("C_bursts"), nullptr);
    EXPECT_TRUE(m_Results.empty());
}

TEST_F(BurstsTest, Refusals)
{
    struct Case {
        const char* name;
        double value;
        const char* error;
    };
    // Each row breaks a single limit while the rest stay valid, so the text shows which check
    // fired. The 0.00001 s is a tenth of the smallest value accepted, 0.0001 s.
    const Case cases[] = {
        {"Rate Hist. Bin.", 0.0, "Burst Analysis: Invalid Bin\nBin should be >= 0.000100"},
        {"Max Int. (sec)", 0.0, "Burst Analysis: Invalid Max Int.\nMax Int should be >= 0.000100"},
        {"Max End Int.", 0.00001, "Burst Analysis: Invalid Max End Int.\nMax End Int should be >= 0.000100"},
        {"Min Burst Duration", -1.0, "Burst Analysis: Invalid Min Burst Duration\nMin Burst Duration should be >= 0."},
        {"Min Num. Spikes", 1.4, "Burst Analysis: Invalid Min Num. Spikes\nMin Num. Spikes should be >= 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rules(0);
        Set(c.name, c.value);
        View({m_Train});
        EXPECT_EQ(Run(15), 0);
        EXPECT_EQ(m_Doc->m_LastError, c.error);
        // The limits must be checked before anything is written: a refused run leaves no bursts
        // variable behind.
        EXPECT_EQ(BurstVariable("N_bursts"), nullptr);
    }
    // A list without "Max End Int." is an old template.
    ResetParams();
    // This list is built without the defaults of analysis 15, so "Max End Int." is absent from it.
    Number("Max Int. (sec)", 0.01);
    EXPECT_EQ(Run(15), 0);
    // Searching backwards from position 0 can match at the very start or not at all, so this tests
    // how the message begins and leaves its remainder open.
    EXPECT_EQ(LastMessage().rfind("This is a version 1 template which is no longer supported.", 0), 0u);
    Rules(0);
    SetInt("Select Data", 1);
    // From and To are equal, so the selection is empty. This refusal comes as a message, unlike
    // the limits above.
    Set("Select Data From (sec)", 10.0);
    Set("Select Data To (sec)", 10.0);
    EXPECT_EQ(Run(15), 0);
    EXPECT_EQ(LastMessage(), "Invalid 'Select Data' interval");
    EXPECT_EQ(CalculateAnalysis(*m_Doc, 15, m_Params, m_Results, &m_First, nullptr, nullptr), 0);
}

} // namespace
