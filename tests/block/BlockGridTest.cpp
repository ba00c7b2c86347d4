// The parameter grid editing a real analysis block.
#include <memory>

#include "analyses/ParameterList.h"
#include "models/ControlGridModel.h"
#include "tests/block/BlockFixture.h"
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
