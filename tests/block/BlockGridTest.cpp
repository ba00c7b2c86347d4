// The parameter grid editing a real analysis block.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "analyses/AnalysisTypes.h"
#include "analyses/Dispatch.h"
#include "analyses/ParameterList.h"
#include "analyses/ParameterNames.h"
#include "block/AnalysisPages.h"
#include "models/ControlGridModel.h"
#include "platform/Helpers.h"
#include "tests/block/BlockFixture.h"
#include "tests/support/FakeBlockHost.h"
#include "tests/support/FakeControlGrid.h"

namespace {

// A graph view that keeps its block on a page and replaces it by a new block
// on a type change, as the application's view does. The old block lives until
// the test ends, as the application deletes it only after the call returns.
class PageView : public FakeBlockView, public IGridView {
public:
    PageView(CQelDoc* doc, std::vector<CPar*> vars) : FakeBlockView(std::move(vars)), m_Doc(doc) {}
    ~PageView() override
    {
        for (CElement* child : m_Page.m_Children)
            if (auto* block = dynamic_cast<CBlock*>(child))
                block->SetView(nullptr);
    }

    CBlock* Show(CBlock* block)
    {
        block->SetView(this);
        m_Page.AddChild(block, 0);
        block->SetParent(&m_Page);
        return block;
    }
    CBlock* Shown() const { return m_Page.m_Children.empty() ? nullptr : dynamic_cast<CBlock*>(m_Page.m_Children[0]); }

    void ApplyBlock(CBlock& block) override
    {
        FakeBlockView::ApplyBlock(block);
        CBlock* old = Shown();
        std::unique_ptr<CBlock> fresh(CBlock::CreateForType(old->m_Rect, block.m_Type, m_Doc, this));
        CParList list;
        block.FillParameterList(list);
        fresh->ApplyParameterList(list);
        DeleteParameters(list);
        m_Page.RemoveChild(old);
        old->SetView(nullptr);
        m_Gone.emplace_back(old);
        Show(fresh.release());
    }

    IDocData* GetGridDocument() override { return m_Doc; }
    bool IsGraphView() const override { return true; }
    void InvalidateView() override { ++m_Invalidated; }
    void ShowNumericalResults() override { ++m_NumResults; }
    void CutSelectedElement() override {}

    CQelDoc* m_Doc;
    CParent m_Page{DRect(0.0, 0.0, 8.5, 11.0), nullptr};
    std::vector<std::unique_ptr<CBlock>> m_Gone;
    int m_Invalidated = 0;
    int m_NumResults = 0;
};

class BlockGridTest : public BlockTest {
protected:
    BlockGridTest()
    {
        m_Page = std::make_unique<PageView>(m_Doc.get(), m_View.m_Vars);
        m_Host.m_Valid.insert(m_Page.get());
        UseFakeAnalysis(0);
        UseFakeAnalysis(1);
        FakeGraphs(2);
        CBlock* block = MakeBlock(0).release();
        m_Page->Show(block);
    }

    int Row(const std::string& name) const { return m_Grid.FindParam(name) + 1; }

    FakeGridHost m_Host;
    std::unique_ptr<PageView> m_Page;
    CControlGridModel m_Grid{m_Host};
};

} // namespace

TEST_F(BlockGridTest, GridShowsAndAppliesTheBlocksParameters)
{
    CBlock* block = m_Page->Shown();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetBlockDocument(), m_Doc.get());
    EXPECT_EQ(block->GetBlockView(), static_cast<IGridView*>(m_Page.get()));

    m_Grid.LoadParameters(block, m_Page.get(), 1);
    EXPECT_TRUE(m_Grid.IsAnalysisMode());
    EXPECT_EQ(m_Grid.AnalysisType(), 0);
    EXPECT_EQ(m_Grid.Row(1).m_Name, "Function");
    const int bin = Row("Bin (sec)");
    ASSERT_GT(bin, 0);
    m_Grid.SetCellText(bin, "0.5");
    const int calls = s_Fake.calls;
    ASSERT_EQ(m_Grid.ApplyParameters(), 1);
    EXPECT_EQ(GetParameterDouble(block->m_Params, ParameterName::FromText("Bin (sec)"), 0.0), 0.5);
    EXPECT_EQ(s_Fake.calls, calls + 1); // applied analysis parameters recalculate
    EXPECT_EQ(m_Page->m_Invalidated, 1);
    EXPECT_EQ(m_Grid.Element(), block);

    m_Grid.OnHeaderClick(1);
    EXPECT_EQ(m_Page->m_NumResults, 1);
}

TEST_F(BlockGridTest, NewFunctionReplacesTheBlockAtApply)
{
    CBlock* block = m_Page->Shown();
    m_Grid.LoadParameters(block, m_Page.get(), 1);
    m_Grid.SetCellText(1, "1");
    m_Grid.OnChoiceChanged(1);
    // The list of a new ISI window; the window still shows rate histograms.
    EXPECT_TRUE(m_Grid.IsFunctionChanged());
    EXPECT_EQ(m_Grid.AnalysisType(), 1);
    EXPECT_GT(Row("Max interval (sec)"), 0);
    EXPECT_EQ(Row("XMin/XMax type"), 0);
    EXPECT_EQ(block->m_Type, 0);
    EXPECT_EQ(m_Page->Shown(), block);

    const int max = Row("Max interval (sec)");
    m_Grid.SetCellText(max, "0.25");
    ASSERT_EQ(m_Grid.ApplyParameters(), 1);
    CBlock* shown = m_Page->Shown();
    ASSERT_NE(shown, block);
    EXPECT_EQ(m_Page->m_Applied, 1);
    EXPECT_EQ(m_Grid.Element(), shown);
    EXPECT_EQ(shown->m_Type, 1);
    EXPECT_EQ(GetParameterDouble(shown->m_Params, ParameterName::FromText("Max interval (sec)"), 0.0), 0.25);
    EXPECT_FALSE(m_Grid.IsFunctionChanged());
    EXPECT_EQ(m_Grid.AnalysisType(), 1);
    EXPECT_GE(m_Page->m_Invalidated, 1);
}

TEST_F(BlockGridTest, FunctionListStartsLikeANewWindow)
{
    CBlock* block = m_Page->Shown();
    ParList list;
    block->FillFunctionParameters(3, m_Doc.get(), 1, list);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front()->m_Name, "Function");
    EXPECT_EQ(list.front()->m_IntValue, 3);
    EXPECT_NE(FindParameter(list, ParameterName::FromText("Reference")), nullptr);
    EXPECT_EQ(block->m_Type, 0);
    DeleteParameters(list);

    // Without a document the type keeps only the block's own entries.
    block->FillFunctionParameters(3, nullptr, 0, list);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(FindParameter(list, ParameterName::FromText("Reference")), nullptr);
    DeleteParameters(list);
}

namespace {

// The line a choice cell shows, without its count.
std::string ShownName(const GridRow& row)
{
    const std::vector<std::string> lines = SplitChoiceLines(row.m_Value.m_Choices.c_str());
    const int index = std::atoi(row.m_Value.m_Text.c_str());
    if (index < 0 || index >= static_cast<int>(lines.size()))
        return "<line " + row.m_Value.m_Text + " of " + std::to_string(lines.size()) + ">";
    std::string name = lines[static_cast<size_t>(index)];
    CutNameAtBlank(name);
    return name;
}

bool Offers(const GridRow& row, const std::string& name)
{
    for (std::string line : SplitChoiceLines(row.m_Value.m_Choices.c_str())) {
        CutNameAtBlank(line);
        if (line == name)
            return true;
    }
    return false;
}

} // namespace

// A pasted event comes before the neurons in the document's reference list:
// the window goes on computing with its reference, and the grid shows it.
TEST_F(BlockGridTest, ReferenceInUseAfterAPasteAddsAnEvent)
{
    UseFakeAnalysis(4);
    auto block = MakeBlock(4);
    block->SetView(m_Page.get());
    CPar* ref = block->FindParameter(ParamName::kReference);
    ASSERT_NE(ref, nullptr);
    const int line = ref->FindChoiceNoCase("Neuron02a");
    ASSERT_GE(line, 0);
    ref->m_IntValue = line;
    ref->SelectChoice(line);

    auto* stop = new CPar("Stop1", m_Doc->m_TimestampFrequency, 0);
    stop->m_Timestamps = {100, 200, 300};
    ParList added{stop};
    m_Doc->AddVariables(added, 1);
    // What the graph window does when the document says variables came.
    block->FollowDocumentVariables();

    const int index = GetParameterInt(block->m_Params, ParamName::kReference, -1);
    ASSERT_GE(index, 0);
    ASSERT_NE(m_Doc->GetReferenceVar(index), nullptr);
    EXPECT_EQ(m_Doc->GetReferenceVar(index)->m_Name, "Neuron02a");

    m_Grid.LoadParameters(block.get(), m_Page.get(), 1);
    const GridRow& row = m_Grid.Row(Row("Reference"));
    EXPECT_EQ(ShownName(row), "Neuron02a");
    EXPECT_TRUE(Offers(row, "Stop1"));
    block->SetView(nullptr);
}

// An interval made after the window, chosen as the filter in the analysis's
// dialog: the grid lists it and shows it, as the computation uses it.
TEST_F(BlockGridTest, FilterChosenInTheDialogIsListedAndShown)
{
    UseFakeAnalysis(2);
    auto block = MakeBlock(2);
    block->SetView(m_Page.get());
    auto* early = new CPar("early", PAR_INTERVALS);
    early->m_Value = m_Doc->m_TimestampFrequency;
    early->m_Timestamps = {0};
    early->m_Ends = {20000 * 30};
    ParList added{early};
    m_Doc->AddVariables(added, 1);

    FakeBlockHost host;
    host.onSheet = [](CAnalysisSheet& sheet) {
        for (int p = 0; p < sheet.PageCount(); ++p) {
            const int f = sheet.FindField(p, ParamName::kIntervalFilter);
            if (f < 0)
                continue;
            const std::vector<std::string> choices = sheet.Choices(p, f);
            for (size_t i = 0; i < choices.size(); ++i)
                if (choices[i].rfind("early", 0) == 0) {
                    sheet.Value(p, f).i = static_cast<int>(i);
                    sheet.OnFieldChanged(p, f);
                }
            return;
        }
        ADD_FAILURE() << "no Interval filter field";
    };
    ASSERT_EQ(block->EditAnalysisProperties(), 1);
    const int index = GetParameterInt(block->m_Params, ParamName::kIntervalFilter, -1);
    EXPECT_EQ(index, m_Doc->GetIntervalVariableIndex("early") + 1);

    m_Grid.LoadParameters(block.get(), m_Page.get(), 1);
    const GridRow& row = m_Grid.Row(Row("Interval filter"));
    EXPECT_TRUE(Offers(row, "early"));
    EXPECT_EQ(ShownName(row), "early");
    block->SetView(nullptr);
}

// A number typed in another spelling of the value its row showed ("0.010"
// where it shows "0.01") is no change: with an invalid Bin after it, F5
// leaves no undo step, as the Bin alone does; and the block keeps its own
// value of that row to the last digit, which the row did not show.
TEST_F(BlockGridTest, ANumberRetypedInAnotherSpellingIsNoChange)
{
    CBlock* block = m_Page->Shown();
    ASSERT_EQ(block->Recalculate(), 1);
    block->m_SnapshotsEnabled = 1;
    // A margin whose last digits the grid does not show.
    block->m_CellMargins.left = std::nextafter(0.01, 1.0);
    m_Grid.LoadParameters(block, m_Page.get(), 1);
    const int left = Row("Left margin");
    const int bin = Row("Bin (sec)");
    ASSERT_GT(left, 0);
    ASSERT_GT(bin, 0);
    ASSERT_EQ(m_Grid.Row(left).m_Value.m_Text, "0.01");

    // A good change first: it keeps its step.
    m_Grid.SetCellText(bin, "0.5");
    ASSERT_EQ(m_Grid.ApplyParameters(), 1);
    ASSERT_EQ(GetParameterDouble(block->m_Params, ParamName::kBinSec, 0.0), 0.5);
    const size_t steps = block->m_UndoFiles.size();
    ASSERT_GT(steps, 0u);
    const std::vector<CPar*> page = block->m_Results;

    for (const char* spelling : {"0.010", "0.01000", "1e-2", " 0.01"}) {
        SCOPED_TRACE(spelling);
        m_Grid.SetCellText(left, spelling);
        EXPECT_FALSE(m_Grid.IsRowChanged(left));
        m_Grid.SetCellText(bin, "0.00002");
        s_Fake.fail = true;
        s_Fake.error = "Invalid Bin";
        EXPECT_EQ(m_Grid.ApplyParameters(), 1);
        s_Fake.fail = false;
        EXPECT_EQ(block->m_UndoFiles.size(), steps) << "no undo step";
        EXPECT_EQ(block->m_Results, page);
        EXPECT_EQ(GetParameterDouble(block->m_Params, ParamName::kBinSec, 0.0), 0.5);
        EXPECT_EQ(block->m_CellMargins.left, std::nextafter(0.01, 1.0)) << "the block's own margin";
        m_Grid.LoadParameters(block, m_Page.get(), 1);
    }
    // Another value is a change.
    m_Grid.SetCellText(left, "0.011");
    EXPECT_TRUE(m_Grid.IsRowChanged(left));
    block->DeleteUndoFiles();
}

// A title the user typed on the page since it was computed stays through a
// change of the grid that its checks refuse or Esc stops (Apply, F5): the
// parameters come back as they were, that title among them, with no step.
TEST_F(BlockGridTest, ARefusedOrStoppedGridChangeKeepsTheTitleTheUserTyped)
{
    CBlock* block = m_Page->Shown();
    ASSERT_EQ(block->Recalculate(), 1);
    block->m_SnapshotsEnabled = 1;
    const auto texts = [block] {
        std::vector<std::string> all;
        for (CPar* par : block->m_Params)
            all.push_back(par ? par->m_Name + "=" + par->GetValueText() : std::string("(none)"));
        return all;
    };
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "refused by its checks");
        block->DeleteUndoFiles();
        // As the title's own dialog leaves it.
        const std::string typed = stop ? "My own title, stopped" : "My own title, refused";
        block->SetTitleText(typed);
        block->UpdateTitleTemplate(typed);
        const std::vector<std::string> params = texts();
        const std::vector<CPar*> page = block->m_Results;
        m_Grid.LoadParameters(block, m_Page.get(), 1);
        m_Grid.SetCellText(Row("Bin (sec)"), stop ? "0.05" : "0.00002");
        s_Fake.during = [&] {
            s_Fake.during = nullptr;
            if (stop)
                m_App.SetCancelFlag(1);
        };
        // The analysis's own checks, which the fake leaves out, see the
        // change.
        const AnalysisCompute fake = stop ? nullptr : SetAnalysisCompute(0, GetAnalysisTypeInfo(0)->m_Compute);
        m_Grid.ApplyParameters();
        if (!stop)
            SetAnalysisCompute(0, fake);
        m_App.SetCancelFlag(0);
        s_Fake.during = nullptr;
        EXPECT_EQ(Messages().size(), stop ? 0u : 1u);
        m_App.m_Messages.clear();
        EXPECT_TRUE(block->m_UndoFiles.empty()) << "no step";
        EXPECT_EQ(block->m_Results, page) << "the page as it was";
        EXPECT_EQ(texts(), params) << "the parameters as they were, the title typed among them";
        EXPECT_EQ(block->m_TitleText, typed);
    }
    block->DeleteUndoFiles();
}
