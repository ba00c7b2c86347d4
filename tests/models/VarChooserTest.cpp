/*
 * Checks a chooser that splits a document's variables into a Selected and an Available list, and
 * the step that hands the result to the document or to one view. The list tests build both lists
 * with Fill, mark items by their shown text, move them and compare the texts again. Fill comes
 * first, since the moves work on the lists it makes. Moves stay inside the chooser until
 * WriteTarget copies the result out to a vector. ApplyChooserSelection takes such a vector, and
 * its effect shows in the document's selection, the variables' flags and the hints recorded by the
 * fake views.
 */
#include "SheetTestUtil.h"

#include <string>
#include <vector>

#include "models/VarChooser.h"

namespace {

class VarChooserTest : public SheetDocTest {
protected:
    void SetUp() override
    {
        // The names make the order visible: sig002 goes in before sig001, and Ev_b against ev_a
        // tells a sort that ignores letter case from one by character code, which would put Ev_b
        // first.
        m_N1 = AddNeuron("sig002", 2);
        m_N2 = AddNeuron("sig001", 1);
        m_E1 = AddEvent("Ev_b", 1);
        m_E2 = AddEvent("ev_a", 1);
        Rebuild();
    }
    static std::vector<std::string> Texts(const std::vector<ChooserItem>& list)
    {
        std::vector<std::string> texts;
        for (const ChooserItem& item : list)
            texts.push_back(item.m_Text);
        return texts;
    }
    // Sets the mark of every item to true or false, so a call replaces earlier marks and an empty
    // list of texts clears them all.
    static void Highlight(std::vector<ChooserItem>& list, const std::vector<std::string>& texts)
    {
        for (ChooserItem& item : list)
            item.m_Highlighted = std::find(texts.begin(), texts.end(), item.m_Text) != texts.end();
    }

    CPar* m_N1 = nullptr;
    CPar* m_N2 = nullptr;
    CPar* m_E1 = nullptr;
    CPar* m_E2 = nullptr;
    // Google Test makes a new fixture object for each test, so a kind filter set in one test does
    // not reach the next.
    CVarChooser m_Chooser;
};

TEST_F(VarChooserTest, FillSortsAvailableAndKeepsTheSourceOrder)
{
    // AllFile is not added in SetUp but is in the document too, so the two lists share five
    // variables.
    m_Chooser.Fill(m_Doc.get(), {m_N1, m_E2});
    EXPECT_EQ(Texts(m_Chooser.m_Selected), (std::vector<std::string>{"sig002 [2]", "ev_a [1]"}));
    EXPECT_EQ(Texts(m_Chooser.m_Available), (std::vector<std::string>{"AllFile [1x2]", "Ev_b [1]", "sig001 [1]"}));
    EXPECT_FALSE(m_Chooser.CanAdd());
    EXPECT_FALSE(m_Chooser.CanRemove());

    m_Chooser.m_KindFilter = 2;
    m_Chooser.Fill(m_Doc.get(), {m_N1});
    EXPECT_EQ(Texts(m_Chooser.m_Available), (std::vector<std::string>{"ev_a [1]", "Ev_b [1]"}));
    m_Chooser.Fill(nullptr, {m_N1});
    EXPECT_TRUE(m_Chooser.m_Selected.empty());
    EXPECT_TRUE(m_Chooser.m_Available.empty());
}

TEST_F(VarChooserTest, AddLandsAfterTheLastHighlightedSelectedItem)
{
    m_Chooser.Fill(m_Doc.get(), {m_N1, m_E2});
    Highlight(m_Chooser.m_Selected, {"sig002 [2]"});
    // Named here as sig001, then AllFile, but they move in Available's order, so AllFile lands
    // first. Both go between sig002 and ev_a.
    Highlight(m_Chooser.m_Available, {"sig001 [1]", "AllFile [1x2]"});
    ASSERT_TRUE(m_Chooser.CanAdd());
    m_Chooser.AddSelected();
    EXPECT_EQ(Texts(m_Chooser.m_Selected),
              (std::vector<std::string>{"sig002 [2]", "AllFile [1x2]", "sig001 [1]", "ev_a [1]"}));
    EXPECT_EQ(Texts(m_Chooser.m_Available), std::vector<std::string>{"Ev_b [1]"});
    EXPECT_FALSE(m_Chooser.CanAdd());

    // Nothing highlighted in Selected: the end.
    Highlight(m_Chooser.m_Selected, {});
    Highlight(m_Chooser.m_Available, {"Ev_b [1]"});
    m_Chooser.AddSelected();
    EXPECT_EQ(m_Chooser.m_Selected.back().m_Text, "Ev_b [1]");
}

TEST_F(VarChooserTest, AddAllAndRemove)
{
    m_Chooser.Fill(m_Doc.get(), {});
    m_Chooser.AddAll();
    EXPECT_TRUE(m_Chooser.m_Available.empty());
    EXPECT_EQ(m_Chooser.m_Selected.size(), 5u);
    Highlight(m_Chooser.m_Selected, {"sig002 [2]"});
    m_Chooser.RemoveSelected();
    EXPECT_EQ(Texts(m_Chooser.m_Available), std::vector<std::string>{"sig002 [2]"});
    EXPECT_EQ(m_Chooser.m_Selected.size(), 4u);
}

TEST_F(VarChooserTest, RemoveAllUnderEventsReturnsOnlyTheEvents)
{
    m_Chooser.m_KindFilter = 2;
    // Both events are in the source, so Available starts empty under this filter. RemoveAll
    // empties Selected, yet the two neurons do not turn up in Available.
    m_Chooser.Fill(m_Doc.get(), {m_N1, m_E1, m_N2, m_E2});
    EXPECT_TRUE(m_Chooser.m_Available.empty());
    m_Chooser.RemoveAll();
    EXPECT_TRUE(m_Chooser.m_Selected.empty());
    EXPECT_EQ(Texts(m_Chooser.m_Available), (std::vector<std::string>{"ev_a [1]", "Ev_b [1]"}));

    // Without a document nothing comes back under a kind filter.
    m_Chooser.Fill(m_Doc.get(), {m_N1, m_E1});
    m_Chooser.m_pDoc = nullptr;
    // Fill has left ev_a here, the one event not in the source. It has to go, or the last check
    // would find it.
    m_Chooser.m_Available.clear();
    m_Chooser.RemoveAll();
    EXPECT_TRUE(m_Chooser.m_Available.empty());
}

TEST_F(VarChooserTest, RefillDropsMoves)
{
    std::vector<CPar*> source{m_N1};
    // AddAll changes the chooser's lists and not source, so the second Fill starts from sig002
    // alone again.
    m_Chooser.Fill(m_Doc.get(), source);
    m_Chooser.AddAll();
    m_Chooser.m_KindFilter = 1;
    m_Chooser.Fill(m_Doc.get(), source);
    EXPECT_EQ(Texts(m_Chooser.m_Selected), std::vector<std::string>{"sig002 [2]"});
    EXPECT_EQ(Texts(m_Chooser.m_Available), std::vector<std::string>{"sig001 [1]"});
}

TEST_F(VarChooserTest, SourceByView)
{
    struct Case {
        bool hasView;
        DocViewKind kind;
        bool viewList;
        int target;
        bool enabled;
    };
    // In this table only Graph and Viewer1D use the view's own list. FileSummary has its target
    // enabled without one, which fits ApplyChooserSelection changing the document's selection for
    // such a view.
    const Case cases[] = {
        {false, DocViewKind::Other, false, 1, false},
        {true, DocViewKind::Graph, true, 0, true},
        {true, DocViewKind::Viewer1D, true, 0, true},
        {true, DocViewKind::FileSummary, false, 0, true},
        {true, DocViewKind::Timestamps, false, 1, false},
        {true, DocViewKind::Viewer3D, false, 1, false},
    };
    for (const Case& c : cases) {
        ChooserSource s = ChooserSourceFor(c.hasView, c.kind);
        EXPECT_EQ(s.m_UseViewList, c.viewList);
        EXPECT_EQ(s.m_Target, c.target);
        EXPECT_EQ(s.m_TargetEnabled, c.enabled);
    }
}

TEST_F(VarChooserTest, WriteTargetAsksAboutHighlightedAvailable)
{
    m_Chooser.Fill(m_Doc.get(), {m_N1});
    Highlight(m_Chooser.m_Available, {"sig001 [1]", "ev_a [1]"});
    std::vector<CPar*> target;
    m_App.m_Answer = kAnswerNo;
    m_Chooser.WriteTarget(target);
    EXPECT_EQ(target, std::vector<CPar*>{m_N1});
    ASSERT_EQ(m_App.m_Questions.size(), 1u);
    EXPECT_EQ(m_App.m_Questions[0],
              "You have selected 2 variable(s) in the 'Available' list.\nDo you want to analyze those variable(s)?");
    m_App.m_Answer = kAnswerYes;
    // target still holds m_N1 from the first call, so three entries also show that WriteTarget
    // replaces the content; appending would give m_N1 twice.
    m_Chooser.WriteTarget(target);
    EXPECT_EQ(target, (std::vector<CPar*>{m_N1, m_E2, m_N2})); // in Available's order
}

TEST_F(VarChooserTest, ApplyToAllViewsOrToOne)
{
    FakeVarListView& graph = m_Windows.OpenVarList(DocViewKind::Graph, "graph");
    FakeDocView& summary = m_Windows.Open(DocViewKind::FileSummary, "data");
    FakeDocView& other = m_Windows.Open(DocViewKind::Timestamps, "ts");

    ApplyChooserSelection(*m_Doc, {m_E1, m_N2}, true, &graph);
    EXPECT_EQ(m_Doc->m_SelectedVars, (std::vector<CPar*>{m_E1, m_N2}));
    EXPECT_EQ(m_E1->m_Selected, 1);
    EXPECT_EQ(m_N1->m_Selected, 0);
    EXPECT_EQ(graph.m_Hints, std::vector<int>{HINT_SELECTION_CHANGED});
    EXPECT_EQ(other.m_Hints, std::vector<int>{HINT_SELECTION_CHANGED});

    // With false, a view that has its own list takes the variables, and the document's selection
    // stays as the call before left it.
    ApplyChooserSelection(*m_Doc, {m_N1}, false, &graph);
    EXPECT_EQ(graph.m_Vars, std::vector<CPar*>{m_N1});
    EXPECT_EQ(m_Doc->m_SelectedVars, (std::vector<CPar*>{m_E1, m_N2}));

    summary.m_Hints.clear();
    other.m_Hints.clear();
    // The file summary is no variable list view, so even with false the document's selection
    // changes. The other view hears nothing.
    ApplyChooserSelection(*m_Doc, {m_N1}, false, &summary);
    EXPECT_EQ(m_Doc->m_SelectedVars, std::vector<CPar*>{m_N1});
    EXPECT_EQ(m_N1->m_Selected, 1);
    EXPECT_EQ(summary.m_Hints, std::vector<int>{HINT_NONE});
    EXPECT_TRUE(other.m_Hints.empty());

    // A view of no document, or a variable the document no longer has.
    FakeVarListView stranger(*m_Windows.m_Frames.front(), DocViewKind::Graph);
    m_Doc->RemoveView(&stranger);
    ApplyChooserSelection(*m_Doc, {m_N2}, false, &stranger);
    EXPECT_TRUE(stranger.m_Vars.empty());
    // Never put into the document, so it is dropped from the selection while m_N2 stays.
    CPar foreign("x", 1000.0, 0);
    ApplyChooserSelection(*m_Doc, {&foreign, m_N2}, true, nullptr);
    EXPECT_EQ(m_Doc->m_SelectedVars, std::vector<CPar*>{m_N2});
}

} // namespace
