// The guarded time parameter, the data-selection range, the interval filters
// as the document applies them, and the shared parameter groups.
#include <cmath>
#include <string>
#include <vector>

#include "analyses/DataSelection.h"
#include "analyses/DocAnalyses.h"
#include "analyses/ParameterGroups.h"
#include "analyses/ParameterList.h"
#include "tests/analyses/AnalysisDocFixture.h"

namespace {

// Tests build their own small document with MakeDoc and keep the parameters in m_Params, which the
// destructor frees. Refusals are read back from the messages recorded by m_App.
class DataSelectionTest : public AnalysisDocTest {
protected:
    ~DataSelectionTest() override { DeleteParameters(m_Params); }
    // Gives the newest message, or an empty string when none was shown, so it can be called before
    // anything has failed.
    std::string LastMessage() const { return m_App.m_Messages.empty() ? "" : m_App.m_Messages.back().text; }

    ParList m_Params;
};

} // namespace

// Time parameters must fit in signed 32-bit ticks, and 2^31 / 40000 is exactly 53687.0912 s. So
// 53687.0911 s (2147483644 ticks) passes, 53687.0912 s is one tick too many, and the same value
// negated still fits because the negative side reaches -2^31.
TEST_F(DataSelectionTest, CheckParameterRangeAt40000TicksPerSecond)
{
    auto doc = MakeDoc(40000.0, 100.0);
    m_Params.push_back(new CPar("Start (sec)", 53687.0911));
    m_Params.push_back(new CPar("Shift (sec)", 53687.0912));
    m_Params.push_back(new CPar("Back (sec)", -53687.0912));
    m_Params.push_back(new CPar("Bad (sec)", NAN));

    double value = 0.0;
    EXPECT_EQ(CheckParameterRange(*doc, m_Params, &value, ParameterName::FromText("Start (sec)")), 1);
    EXPECT_DOUBLE_EQ(value, 53687.0911);
    EXPECT_TRUE(m_App.m_Messages.empty());

    EXPECT_EQ(CheckParameterRange(*doc, m_Params, &value, ParameterName::FromText("Shift (sec)")), 0);
    EXPECT_DOUBLE_EQ(value, 53687.0912); // the output keeps the value
    EXPECT_EQ(LastMessage(),
              "Invalid 'Shift (sec)' value. The value should be within range (-53687.091s, 53687.091s)");
    EXPECT_EQ(m_App.m_Messages.back().icon, kIconExclamation);

    EXPECT_EQ(CheckParameterRange(*doc, m_Params, &value, ParameterName::FromText("Back (sec)")), 1); // exactly -2^31 ticks
    EXPECT_EQ(CheckParameterRange(*doc, m_Params, &value, ParameterName::FromText("Bad (sec)")), 0);

    // Names are matched with regard to case, so "start (sec)" is not found. Unlike a range
    // failure, which still stores the value, a missing parameter leaves the output as it was.
    value = 7.0;
    EXPECT_EQ(CheckParameterRange(*doc, m_Params, &value, ParameterName::FromText("start (sec)")), 0);
    EXPECT_EQ(LastMessage(), "Parameter 'start (sec)' not found.");
    EXPECT_DOUBLE_EQ(value, 7.0);
}

TEST_F(DataSelectionTest, SelectionRange)
{
    auto doc = MakeDoc(1000.0, 20.0);
    // Neither bound can come out as -5 here, so the checks show that both outputs were really
    // written.
    int32_t from = -5, to = -5;
    EXPECT_EQ(ReadDataSelection(*doc, m_Params, from, to), 1); // "All" when the group is absent
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 20000);

    AddSelectDataParameters(m_Params, *doc);
    SetParameterDouble(m_Params, ParameterName::FromText("Select Data From (sec)"), 1.0005);
    SetParameterDouble(m_Params, ParameterName::FromText("Select Data To (sec)"), 2.5);
    EXPECT_EQ(ReadDataSelection(*doc, m_Params, from, to), 1);
    EXPECT_EQ(from, 0); // still "All"
    SetParameterInt(m_Params, ParameterName::FromText("Select Data"), 1);
    EXPECT_EQ(ReadDataSelection(*doc, m_Params, from, to), 1);
    EXPECT_EQ(from, 1001); // half a tick rounds up
    EXPECT_EQ(to, 2500);

    // 3e6 s is 3e9 ticks at 1000 per second, above the 2147483647 limit.
    SetParameterDouble(m_Params, ParameterName::FromText("Select Data To (sec)"), 3e6);
    EXPECT_EQ(ReadDataSelection(*doc, m_Params, from, to), 0);
    EXPECT_EQ(LastMessage(),
              "Invalid 'Select Data To' value. The value should be within the range (-2147483.648s, 2147483.647s)");
    // Now both ends are out of range. The newest message is about "From", so that end is checked
    // first and its failure stops the reading before "To" is reported.
    SetParameterDouble(m_Params, ParameterName::FromText("Select Data From (sec)"), -3e6);
    EXPECT_EQ(ReadDataSelection(*doc, m_Params, from, to), 0);
    EXPECT_EQ(LastMessage().rfind("Invalid 'Select Data From' value.", 0), 0u);
    EXPECT_EQ(doc->m_LastError, "");
}

// Checks which timestamps pass the filter and the range together; the return value is the number
// of ones in marks. Filters count from 1 in the order of m_Intervals, and 0 means no filter.
TEST_F(DataSelectionTest, MarkingFollowsFilterAndRange)
{
    auto doc = MakeDoc(1000.0, 10.0);
    doc->m_Intervals = {Intervals("f", {100, 300}, {200, 350}), Intervals("empty", {}, {})};
    std::unique_ptr<CPar> var(Timestamps("t", {50, 100, 200, 201, 350, 500}, 1000.0));

    // In the case {1, 150, 500} the filter passes 100, 200 and 350, the range then drops 100, and
    // 500 is in range but in no interval, which leaves 200 and 350.
    const struct {
        int filter, from, to, count;
        std::vector<int> marks;
    } cases[] = {
        {0, -1, -1, 6, {1, 1, 1, 1, 1, 1}},
        {0, -1, 200, 3, {1, 1, 1, 0, 0, 0}}, // from -1 admits everything up to "to"
        {0, 100, -1, 0, {0, 0, 0, 0, 0, 0}}, // to -1 admits nothing
        {1, -1, -1, 3, {0, 1, 1, 0, 1, 0}},  // an interval's end passes, end + 1 does not
        {1, 150, 500, 2, {0, 0, 1, 0, 1, 0}},
        {2, -1, -1, 0, {0, 0, 0, 0, 0, 0}}, // a filter without intervals passes nothing
        {9, 200, 350, 3, {0, 0, 1, 1, 1, 0}}, // an unknown filter is no filter
    };
    for (const auto& c : cases) {
        std::vector<int> marks;
        EXPECT_EQ(doc->MarkSelectedTimestamps(marks, var.get(), c.filter, c.from, c.to), c.count)
            << c.filter << " " << c.from << " " << c.to;
        EXPECT_EQ(marks, c.marks) << c.filter << " " << c.from << " " << c.to;
    }
    // The variables are freed by hand and the list is then emptied, so the document does not keep
    // pointers to freed memory.
    for (CPar* v : doc->m_Intervals)
        delete v;
    doc->m_Intervals.clear();
}

TEST_F(DataSelectionTest, FilterTimeAndCoverage)
{
    auto doc = MakeDoc(1000.0, 2.5); // ends after tick 2000
    doc->m_Intervals = {Intervals("two", {100, 900}, {200, 1500}), Intervals("long", {100}, {2000}),
                        Intervals("empty", {}, {}), Intervals("late", {150}, {400}),
                        Intervals("early", {50}, {199}), Intervals("past end", {2000}, {5000})};
    // The interval 100-200 gives 100 ticks and 900-1500 is cut at 1000 for another 100, together
    // 0.2 s.
    EXPECT_DOUBLE_EQ(doc->FilterTimeInRange(1, 0, 1000, -1, -1), 0.2);
    EXPECT_DOUBLE_EQ(doc->FilterTimeInRange(2, 300, 1000, -1, -1), 0.7);
    // A filter without intervals is treated differently by the two methods: here it counts as the
    // whole range, while MarkSelectedTimestamps lets nothing through.
    EXPECT_DOUBLE_EQ(doc->FilterTimeInRange(3, 0, 1000, -1, -1), 1.0); // no intervals: the whole range
    EXPECT_DOUBLE_EQ(doc->FilterTimeInRange(0, 0, 1000, 200, 500), 0.3);
    EXPECT_DOUBLE_EQ(doc->FilterTimeInRange(0, 0, 9000, -1, -1), 2.5); // limited to the end
    EXPECT_DOUBLE_EQ(doc->FilterTimeInRange(0, 500, 500, -1, -1), 0.0);
    EXPECT_DOUBLE_EQ(doc->FilterTimeInRange(0, 0, 1000, 600, 600), 0.0);
    // A range after the end holds no time, not a negative one, even where an
    // interval reaches past the end.
    EXPECT_DOUBLE_EQ(doc->FilterTimeInRange(6, 3000, 4000, -1, -1), 0.0);
    // The interval 2000-5000 is cut to 2200 by the range and to 2500 by the document's end,
    // leaving 300 ticks.
    EXPECT_DOUBLE_EQ(doc->FilterTimeInRange(6, 2200, 4000, -1, -1), 0.3);

    // The result is a fraction of the range, whose end tick is not counted: 100 to 200 means ticks
    // 100-199. "late" covers 150-199, which is half, and "early" reaches 199, which is full
    // coverage.
    EXPECT_DOUBLE_EQ(doc->GetIntervalFilterCoverage(100, 200, 4), 0.5);
    EXPECT_DOUBLE_EQ(doc->GetIntervalFilterCoverage(100, 200, 5), 1.0);
    EXPECT_DOUBLE_EQ(doc->GetIntervalFilterCoverage(0, 1000, 3), 0.0);
    EXPECT_DOUBLE_EQ(doc->GetIntervalFilterCoverage(0, 1000, 0), 0.0);

    // No filter and an unknown filter both accept the span. With a real filter the whole span must
    // fit: 150-201 fails because it runs one tick past the interval's end at 200.
    EXPECT_EQ(doc->IsInIntervalFilter(0, 10, 0), 1);
    EXPECT_EQ(doc->IsInIntervalFilter(0, 10, 7), 1);
    EXPECT_EQ(doc->IsInIntervalFilter(120, 180, 1), 1);
    EXPECT_EQ(doc->IsInIntervalFilter(150, 201, 1), 0);
    for (CPar* v : doc->m_Intervals)
        delete v;
    doc->m_Intervals.clear();
}

// Checks the defaults that the groups take from the document, then that results go to Matlab or
// Excel only when the matching parameter asks for it.
TEST_F(DataSelectionTest, SharedGroups)
{
    auto doc = MakeDoc(1000.0, 1200.0);
    doc->m_IntervalFilterList = "None\n";
    AddSelectDataParameters(m_Params, *doc);
    AddIntervalFilterParameter(m_Params, *doc);
    EXPECT_DOUBLE_EQ(GetParameterDouble(m_Params, ParameterName::FromText("Select Data To (sec)"), 0.0), 1200.0);
    EXPECT_EQ(FindParameter(m_Params, ParameterName::FromText("Interval filter"))->m_Choices, "None\n");
    EXPECT_EQ(GetParameterInt(m_Params, ParameterName::FromText("Interval filter"), -1), 0);

    AddMatlabParameters(m_Params);
    AddExcelParameters(m_Params);
    ParList results{new CPar("r", PAR_LIST)};
    // No CBlock exists at this address, so the pointer may be passed along but must not be
    // dereferenced.
    CBlock* block = reinterpret_cast<CBlock*>(static_cast<uintptr_t>(0x2000));

    // Both groups start switched off, so the calls return 0 and nothing reaches the application.
    EXPECT_EQ(SendResultsToMatlabIfAsked(m_Params, results, 0, 0), 0);
    EXPECT_EQ(PostResultsToExcelIfAsked(m_Params, results, block), 0);
    EXPECT_TRUE(m_App.m_Calls.empty());

    SetParameterInt(m_Params, ParameterName::FromText("Send to Matlab"), 1);
    SetParameterString(m_Params, ParameterName::FromText("Matrix Name"), "rates");
    EXPECT_EQ(SendResultsToMatlabIfAsked(m_Params, results, 4, 2), 1);
    EXPECT_EQ(m_App.m_Calls, (std::vector<std::string>{"matlab rates mode 4 first 2 results 1"}));
    // With a command set, it is the last call made, so it can use the matrix sent before it.
    SetParameterString(m_Params, ParameterName::FromText("Matlab command"), "plot(rates)");
    SendResultsToMatlabIfAsked(m_Params, results, 0, 0);
    EXPECT_EQ(m_App.m_Calls.back(), "matlabcmd plot(rates)");

    // The value 2 is passed on as it is. The cell A1 is not set in this test and comes from the
    // group's default.
    SetParameterInt(m_Params, ParameterName::FromText("Send to Excel"), 2);
    SetParameterString(m_Params, ParameterName::FromText("Sheet Name"), "Rates");
    EXPECT_EQ(PostResultsToExcelIfAsked(m_Params, results, block), 1);
    EXPECT_EQ(m_App.m_Calls.back(), "excel 2 Rates A1 results 1");
    // The results list is local and freed here; m_Params is left to the fixture's destructor.
    DeleteParameters(results);
}
