// The picks and the kept rows without the grid: the lines of a list bound
// to the document's variables, a pick followed into changed lists, a row
// brought into a fresh load, and the rows kept per element and view.
#include "models/ChoicePicks.h"

#include "analyses/ParameterNames.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "graphics/Text.h"
#include "models/VariablesByName.h"
#include "platform/ObjectIds.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/FakeControlGrid.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class ChoicePicksTest : public ::testing::Test {
protected:
    ChoicePicksTest()
    {
        m_Doc.m_TimestampFrequency = 1000.0;
        m_Doc.m_EndTick = 1000;
        for (const char* name : {"sig001", "sig002", "None"}) {
            auto* n = new CPar(name, 1000.0, 0);
            n->m_Timestamps = {10, 20};
            m_Doc.m_Neurons.push_back(n);
        }
        auto* trials = new CPar("Trials", PAR_INTERVALS);
        trials->m_Value = 1000.0;
        trials->m_Timestamps = {0};
        trials->m_Ends = {100};
        m_Doc.m_Intervals.push_back(trials);
        m_Doc.UpdateVariableLists(SELECT_NEURONS);
    }
    std::int32_t Id(const char* name) { return CObjectIds::Register(static_cast<const CObject*>(m_Doc.FindVariable(name))); }

    FakeAppServices m_App;
    CQelDoc m_Doc;
};

} // namespace

// Each line is bound to the variable its name (up to the count) names;
// the filter's leading line names none whatever its text, and a line of
// no variable's name, or of no name, is bound to none.
TEST_F(ChoicePicksTest, LinesAreBoundToTheVariablesTheyName)
{
    const CVariablesByName names(m_Doc);
    const std::int32_t sig001 = Id("sig001");
    const std::int32_t sig002 = Id("sig002");
    const std::int32_t none = CObjectIds::Register(static_cast<const CObject*>(m_Doc.FindVariable("None")));
    const struct {
        const char* parameter;
        const char* choices;
        std::vector<std::int32_t> bound;
    } cases[] = {
        {"Reference", "sig001 [2]\nsig002 [2]\n", {sig001, sig002, 0}},
        {"Reference", "sig002[2]\ngone [3]\n[4]", {sig002, 0, 0}},
        {"Interval filter", "None\nNone [1]\nTrials [1]", {0, none, Id("Trials")}},
        {"Sort ref.", "None [2]\nsig001", {none, sig001}},
        {"Bottom Neuron", "", {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.parameter) + ": " + c.choices);
        EXPECT_EQ(BindChoiceLines(c.parameter, c.choices, names), c.bound);
    }
    for (const char* parameter : {"Reference", "Interval filter", "Sort ref.", "Bottom Neuron", "X Position", "Y Position"})
        EXPECT_TRUE(NamesAVariable(parameter)) << parameter;
    for (const char* parameter : {"Function", "Ref. type", "Int. filter type", "Bin (sec)"})
        EXPECT_FALSE(NamesAVariable(parameter)) << parameter;
}

// A pick is a plain value: its line, the variable of that line and the
// text shown; it follows as FollowChoiceLine says.
TEST_F(ChoicePicksTest, APickKnowsItsVariableAndLineAndFollowsTheVariable)
{
    GridValueCell cell;
    cell.m_Kind = GridCellKind::Choice;
    cell.m_Choices = "a [1]\nb [2]";
    cell.m_LineVariables = {11, 12};
    cell.m_Text = "1";
    const ChoicePick pick = PickOfCell(cell);
    EXPECT_EQ(pick.m_Line, 1);
    EXPECT_EQ(pick.Variable(), 12);
    EXPECT_EQ(pick.Shown(), "b [2]");
    EXPECT_EQ(FollowChoiceLine(pick, "c [3]\nB [2]\na [1]", {13, 12, 11}), 1);
    EXPECT_EQ(FollowChoiceLine(pick, "b [7]\na [1]", {14, 11}), 0);
    EXPECT_EQ(FollowChoiceLine(pick, "a [1]", {11}), -1);
    EXPECT_EQ(FollowChoiceLine(pick, "c [3]\nB [2]\na [1]", {13, 12, 11}),
              FollowChoiceLine(cell.m_Choices, cell.m_LineVariables, 1, "c [3]\nB [2]\na [1]", {13, 12, 11}));
    const ChoicePick outside{"a", {11}, 4};
    EXPECT_EQ(outside.Variable(), 0);
    EXPECT_EQ(outside.Shown(), "");
    EXPECT_EQ(DroppedPickText("Reference", "sig008 [35]"),
              "sig008, picked for 'Reference', is no longer in the document: the pick is dropped.");
}

// A list shows each line of a variable with the count the variable has
// where the list is shown, whatever the list's text kept: a variable
// written in place (a spike added, a marker's times dropped, an interval
// added) shows its own count, and the list as shown is the one the
// document makes from its variables now. A line of no variable, or of one
// gone, shows its own text.
TEST_F(ChoicePicksTest, ALineShowsTheCountItsVariableHasNow)
{
    struct Case {
        const char* what;
        void (*write)(CQelDoc&);
        bool kept; // the kept text still says what the variables hold
    } cases[] = {
        {"nothing written", [](CQelDoc&) {}, true},
        {"a neuron's spike added", [](CQelDoc& d) { d.FindVariable("sig001")->m_Timestamps.push_back(30); }, false},
        {"an event's spike moved", [](CQelDoc& d) { d.FindVariable("ev")->m_Timestamps[0] = 4; }, true},
        {"a marker's times dropped", [](CQelDoc& d) { d.FindVariable("mk")->m_Timestamps.clear(); }, false},
        {"an interval added", [](CQelDoc& d) {
             d.FindVariable("Trials")->m_Timestamps.push_back(200);
             d.FindVariable("Trials")->m_Ends.push_back(300);
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CQelDoc doc;
        doc.m_TimestampFrequency = 1000.0;
        doc.m_EndTick = 1000;
        for (const char* name : {"sig001", "ev", "mk", "Trials"}) {
            auto* var = std::string(name) == "Trials" ? new CPar(name, PAR_INTERVALS) : new CPar(name, 1000.0, 0);
            var->m_Value = 1000.0;
            var->m_Timestamps = {10};
            if (var->m_Type == PAR_INTERVALS)
                var->m_Ends = {100};
            (std::string(name) == "sig001" ? doc.m_Neurons
             : std::string(name) == "ev"   ? doc.m_Events
             : std::string(name) == "mk"   ? doc.m_Markers
                                           : doc.m_Intervals).push_back(var);
        }
        // The lists as the document keeps them (the second pass sorts the
        // whole-file interval the first one adds).
        doc.UpdateVariableLists(SELECT_NEURONS);
        doc.UpdateVariableLists(SELECT_FROM_FLAGS);
        const CVariablesByName names(doc);
        const std::string reference = doc.m_ReferenceVarList;
        const std::string filters = doc.m_IntervalFilterList;
        const std::vector<std::int32_t> referenceLines = BindChoiceLines("Reference", reference, names);
        const std::vector<std::int32_t> filterLines = BindChoiceLines("Interval filter", filters, names);
        c.write(doc);
        const std::string shownReference = ShownChoices(reference, referenceLines);
        const std::string shownFilters = ShownChoices(filters, filterLines);
        doc.UpdateVariableLists(SELECT_FROM_FLAGS);
        EXPECT_EQ(shownReference, doc.m_ReferenceVarList);
        EXPECT_EQ(shownFilters, doc.m_IntervalFilterList);
        EXPECT_EQ(reference == doc.m_ReferenceVarList && filters == doc.m_IntervalFilterList, c.kept);
        // Each line alone, as the cell shows its pick.
        std::string lines;
        for (int line = 0; line < 3; ++line)
            lines += ShownChoiceLine(reference, referenceLines, line) + "\n";
        EXPECT_EQ(lines, doc.m_ReferenceVarList);
    }
    // The filter's first line names no variable; a line outside the list
    // is empty; a variable gone leaves its line as it was.
    EXPECT_EQ(ShownChoiceLine("None\nTrials [1]", {0, Id("Trials")}, 0), "None");
    EXPECT_EQ(ShownChoiceLine("None\nTrials [9]", {0, Id("Trials")}, 1), "Trials [1x2]");
    EXPECT_EQ(ShownChoiceLine("None\nTrials [1]", {0, Id("Trials")}, 2), "");
    std::int32_t goneId = 0;
    {
        CPar gone("gone", 1000.0, 0);
        goneId = CObjectIds::Register(static_cast<const CObject*>(&gone));
    }
    EXPECT_EQ(ShownChoices("gone [5]\nsig001 [9]", {goneId, Id("sig001")}), "gone [5]\nsig001 [2]");
    EXPECT_EQ(ShownChoices("a [1]\nb [2]", {}), "a [1]\nb [2]");
}

// A row brought into a fresh load: the user's pick goes with its variable
// (the copy's choice too), or the row is the fresh one and the pick is
// dropped; a row not the user's is the fresh one.
TEST_F(ChoicePicksTest, ARowFollowsItsPickIntoAFreshLoad)
{
    const auto row = [](const char* choices, std::vector<std::int32_t> vars, int line) {
        GridRow r;
        r.m_Name = "Reference";
        r.m_Value.m_Kind = GridCellKind::Choice;
        r.m_Value.m_Choices = choices;
        r.m_Value.m_LineVariables = std::move(vars);
        r.m_Value.m_Text = std::to_string(line);
        return r;
    };
    const GridRow fresh = row("c [3]\nB [2]\na [1]", {13, 12, 11}, 0);
    const CPar freshParam("Reference", 0, "c [3]\nB [2]\na [1]");
    const struct {
        const char* what;
        bool usersRow;
        std::vector<std::int32_t> vars;
        bool kept;
        const char* text;
    } cases[] = {
        {"the user's pick renamed", true, {11, 12}, true, "1"},
        {"the user's pick gone", true, {11, 15}, false, "0"},
        {"not the user's", false, {11, 12}, true, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GridRow mine = row("a [1]\nb [2]", c.vars, 1);
        CPar* param = new CPar("Reference", 1, "a [1]\nb [2]");
        EXPECT_EQ(FollowRow(mine, param, c.usersRow, fresh, freshParam), c.kept);
        EXPECT_EQ(mine.m_Value.m_Choices, fresh.m_Value.m_Choices);
        EXPECT_EQ(mine.m_Value.m_LineVariables, fresh.m_Value.m_LineVariables);
        EXPECT_EQ(mine.m_Value.m_Text, c.text);
        EXPECT_EQ(param->m_Choices, freshParam.m_Choices);
        EXPECT_EQ(std::to_string(param->GetInt()), c.text);
        delete param;
    }
    EXPECT_TRUE(FollowsVariable(fresh));
    EXPECT_FALSE(FollowsVariable(row("a", {}, 0)));
}

// Rows are kept once per element and view, taken once, and go with their
// view or their element.
TEST_F(ChoicePicksTest, RowsAreKeptPerElementAndViewUntilTakenOrGone)
{
    auto first = std::make_unique<CText>();
    auto second = std::make_unique<CText>();
    FakeGridView one, two;
    const auto rows = [](CElement* element, IGridView* view, const char* text) {
        auto kept = std::make_unique<KeptRows>();
        kept->m_Element = element;
        kept->m_ElementId = ElementId(element);
        kept->m_View = view;
        kept->m_Rows.resize(1);
        kept->m_Rows[0].m_Value.m_Text = text;
        return kept;
    };
    CKeptRows kept;
    kept.Keep(rows(first.get(), &one, "old"));
    kept.Keep(rows(first.get(), &one, "new"));
    kept.Keep(rows(first.get(), &two, "other view"));
    kept.Keep(rows(second.get(), &one, "other element"));
    EXPECT_TRUE(kept.Has(first.get(), &one));
    const std::unique_ptr<KeptRows> taken = kept.Take(first.get(), &one);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->m_Rows[0].m_Value.m_Text, "new");
    EXPECT_FALSE(kept.Has(first.get(), &one));
    EXPECT_EQ(kept.Take(first.get(), &one), nullptr);

    kept.Forget(&two);
    EXPECT_FALSE(kept.Has(first.get(), &two));
    EXPECT_TRUE(kept.Has(second.get(), &one));
    const CElement* gone = second.get();
    second.reset();
    EXPECT_FALSE(kept.Has(gone, &one));
    EXPECT_EQ(kept.Take(gone, &one), nullptr);
}
