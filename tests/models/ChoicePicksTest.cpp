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
