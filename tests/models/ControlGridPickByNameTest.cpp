#include "models/ControlGridModel.h"

#include "analyses/AnalysisTypes.h"
#include "analyses/ParameterList.h"
#include "platform/Format.h"
#include "platform/Helpers.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/FakeControlGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Four neurons sig001-sig004 and a perievent histogram window of sig001.
// The variable the user picks is taken out of the document and one of the
// same name, in the same place, is put in (a run that writes the variable
// anew): the list the user saw is the list of now, line for line.
class SameNameScene {
public:
    SameNameScene()
    {
        m_Doc = std::make_unique<CQelDoc>();
        m_Doc->m_TimestampFrequency = 1000.0;
        m_Doc->m_EndTick = 120000;
        for (int n = 1; n <= 4; ++n)
            m_Doc->m_Neurons.push_back(NewNeuron(FormatString("sig%03d", n).c_str()));
        m_Doc->UpdateVariableLists(SELECT_NEURONS);
        m_View = std::make_unique<FakeGridView>(m_Doc.get());
        m_Host.m_Valid.insert(m_View.get());
        m_Block = std::make_unique<FakeGridBlock>(static_cast<int>(AnalysisType::PerieventHistogram), m_Doc.get(),
                                                  m_View.get());
        m_Grid.LoadParameters(m_Block.get(), m_View.get(), 1);
    }
    static CPar* NewNeuron(const char* name)
    {
        auto* var = new CPar(name, 1000.0, 0);
        var->m_Timestamps = {100, 2000, 50000};
        return var;
    }
    int Row() const { return m_Grid.FindParam("Reference") + 1; }
    void Pick(const std::string& name)
    {
        const int row = Row();
        CPar probe("probe", 0, m_Grid.Row(row).m_Value.m_Choices.c_str());
        const int line = probe.FindChoiceByShortName(name);
        ASSERT_GE(line, 0) << name;
        m_Grid.SetCellText(row, std::to_string(line));
        m_Grid.OnChoiceChanged(row);
    }
    // The variable of that name written anew, where the old one was.
    void WriteAnew(const std::string& name)
    {
        auto it = std::find_if(m_Doc->m_Neurons.begin(), m_Doc->m_Neurons.end(),
                               [&](const CPar* p) { return p->m_Name == name; });
        ASSERT_NE(it, m_Doc->m_Neurons.end());
        // The new one is made first: it does not take the old one's address.
        CPar* fresh = NewNeuron(name.c_str());
        delete *it;
        *it = fresh;
        m_Doc->UpdateVariableLists(SELECT_KEEP);
        // The block's own choice reads the lists again by name.
        for (CPar* p : m_Block->m_Params)
            if (p->m_Name == "Reference") {
                std::string shown = p->m_Text;
                CutNameAtBlank(shown);
                p->m_Choices = m_Doc->GetReferenceVarList();
                p->m_IntValue = std::max(0, p->FindChoiceByShortName(shown));
                p->SelectChoice(p->m_IntValue);
            }
    }
    void GridReadsTheListsAgain()
    {
        std::vector<int> rows;
        m_Grid.RefreshChangedValues(0, rows);
    }
    std::string Computed() const
    {
        for (const CPar* p : m_Block->m_Params)
            if (p->m_Name == "Reference") {
                const CPar* var = m_Doc->GetReferenceVar(p->m_IntValue);
                return var ? var->m_Name : "";
            }
        return "";
    }

    FakeAppServices m_App;
    std::unique_ptr<CQelDoc> m_Doc;
    std::unique_ptr<FakeGridView> m_View;
    FakeGridHost m_Host;
    std::unique_ptr<FakeGridBlock> m_Block;
    CControlGridModel m_Grid{m_Host};
};

} // namespace

// The user picks sig003 and presses F5; between the two, the variable
// sig003 was written anew (the same name, the same line of the list), with
// or without the grid told. The page computed is sig003: the list the user
// picked from still names it.
TEST(ControlGridPickByNameTest, AVariableWrittenAnewUnderItsNameKeepsThePick)
{
    for (bool told : {false, true}) {
        SCOPED_TRACE(told ? "the grid reads the lists again" : "the grid is not told");
        SameNameScene scene;
        ASSERT_GT(scene.Row(), 0);
        ASSERT_EQ(scene.Computed(), "sig001");
        scene.Pick("sig003");
        scene.WriteAnew("sig003");
        if (told)
            scene.GridReadsTheListsAgain();
        scene.m_Grid.ApplyParameters();
        EXPECT_EQ(scene.Computed(), "sig003") << "the pick of a variable still listed under its name was dropped";
    }
}

// An interval variable may be named "None", as the filter list's first line
// (no filter) is: the list reads "None", "None [2x2]", "Trials [2x2]". The user picks the
// variable's line and presses F5; the block filters by that variable. The
// user picks the first line; the block filters by nothing.
TEST(ControlGridPickByNameTest, AnIntervalNamedNoneIsAFilterOfItsOwn)
{
    for (bool variable : {true, false}) {
        SCOPED_TRACE(variable ? "the variable None picked" : "the line None (no filter) picked");
        FakeAppServices app;
        CQelDoc doc;
        doc.m_TimestampFrequency = 1000.0;
        doc.m_EndTick = 120000;
        auto* n = new CPar("sig001", 1000.0, 0);
        n->m_Timestamps = {100, 2000, 50000};
        doc.m_Neurons.push_back(n);
        for (const char* name : {"None", "Trials"}) {
            auto* trials = new CPar(name, PAR_INTERVALS);
            trials->m_Value = 1000.0;
            trials->m_Timestamps = {0, 60000};
            trials->m_Ends = {10000, 70000};
            doc.m_Intervals.push_back(trials);
        }
        doc.UpdateVariableLists(SELECT_NEURONS);
        FakeGridView view(&doc);
        FakeGridHost host;
        host.m_Valid.insert(&view);
        FakeGridBlock block(static_cast<int>(AnalysisType::PerieventHistogram), &doc, &view);
        // The block filters by Trials to begin with.
        for (CPar* p : block.m_Params)
            if (p->m_Name == "Interval filter") {
                p->m_Choices = doc.GetIntervalFilterList();
                p->m_IntValue = p->FindChoiceByShortName("Trials");
                p->SelectChoice(p->m_IntValue);
            }
        CControlGridModel grid(host);
        grid.LoadParameters(&block, &view, 1);
        const int row = grid.FindParam("Interval filter") + 1;
        ASSERT_GT(row, 0);
        ASSERT_EQ(grid.Row(row).m_Value.m_Choices.rfind("None\nNone [", 0), 0u) << grid.Row(row).m_Value.m_Choices;
        const int line = variable ? 1 : 0;
        grid.SetCellText(row, std::to_string(line));
        grid.OnChoiceChanged(row);
        grid.ApplyParameters();
        for (const CPar* p : block.m_Params) {
            if (p->m_Name == "Interval filter") {
                EXPECT_EQ(p->m_IntValue, line) << "the block filters by another line than the one picked";
            }
        }
    }
}

// Where a pick goes when the list changes under it: with its variable (by
// id), else to a variable listed under the picked name, else nowhere; a
// line of no variable to a line of no variable of its text; the line
// picked where several fit.
TEST(ControlGridPickByNameTest, APickFollowsItsVariableThenItsName)
{
    struct Case {
        const char* what;
        std::string was;
        std::vector<std::int32_t> wasVars;
        int line;
        std::string now;
        std::vector<std::int32_t> nowVars;
        int expected;
    };
    const std::vector<Case> cases{
        {"unchanged", "a\nb\nc\n", {1, 2, 3, 0}, 1, "a\nb\nc\n", {1, 2, 3, 0}, 1},
        {"moved by a new line before it", "a\nb\n", {1, 2, 0}, 1, "x\na\nb\n", {9, 1, 2, 0}, 2},
        {"renamed", "a\nb\n", {1, 2, 0}, 1, "a\nq\n", {1, 2, 0}, 1},
        {"renamed, and a new one under its old name", "a\nb\n", {1, 2, 0}, 1, "a\nb\nq\n", {1, 7, 2, 0}, 2},
        {"written anew under its name", "a\nb\nc\n", {1, 2, 3, 0}, 1, "a\nb\nc\n", {1, 8, 3, 0}, 1},
        {"written anew, listed elsewhere", "a\nb\n", {1, 2, 0}, 1, "b\na\n", {8, 1, 0}, 0},
        {"written anew, its count changed", "T [1x2]\n", {5, 0}, 0, "T [3x2]\n", {6, 0}, 0},
        {"neither the variable nor its name", "a\nb\n", {1, 2, 0}, 1, "a\nc\n", {1, 3, 0}, -1},
        {"two of the name, the picked kept", "a\nb\nb\n", {1, 2, 2, 0}, 2, "a\nb\nb\n", {1, 8, 8, 0}, 2},
        {"the same id twice, the picked kept", "a\nb\nb\n", {1, 2, 2, 0}, 2, "a\nb\nb\n", {1, 2, 2, 0}, 2},
        {"no filter beside a variable None", "None\nNone [2x2]\n", {0, 4, 0}, 0, "None\nNone [2x2]\n", {0, 4, 0}, 0},
        {"a variable None beside no filter", "None\nNone [2x2]\n", {0, 4, 0}, 1, "None\nNone [2x2]\n", {0, 4, 0}, 1},
        {"a variable None written anew", "None\nNone [2x2]\n", {0, 4, 0}, 1, "None\nNone [2x2]\n", {0, 6, 0}, 1},
        {"no filter when the variable None comes first", "None\nT [1x2]\n", {0, 4, 0}, 0,
         "None [2x2]\nNone\nT [1x2]\n", {6, 0, 4, 0}, 1},
        {"a line of no variable that is gone", "None\na\n", {0, 1, 0}, 0, "a\n", {1, 0}, -1},
        {"a line beyond the list", "a\n", {1, 0}, 5, "a\n", {1, 0}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FollowChoiceLine(c.was, c.wasVars, c.line, c.now, c.nowVars), c.expected);
    }
}
