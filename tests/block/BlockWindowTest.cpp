// A window's steps for a new analysis or a template (block/BlockWindow.h):
// what a stopped or refused one leaves, and what the window is asked to do.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "analyses/AnalysisTypes.h"
#include "analyses/ParameterNames.h"
#include "block/BlockWindow.h"
#include "graphics/Graph.h"
#include "platform/RecordingDrawingContext.h"
#include "tests/block/BlockFixture.h"
#include "tests/block/FakeBlockWindow.h"

namespace {

constexpr int kShown = 1;   // the type of the page the window shows
constexpr int kApplied = 3; // the type of the new analysis or template

std::vector<unsigned char> PageBytes(CBlock& block)
{
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(block.StoreState(bytes));
    return bytes;
}

class BlockWindowTest : public BlockTest {
protected:
    BlockWindowTest()
    {
        UseFakeAnalysis(kShown);
        UseFakeAnalysis(kApplied);
    }
    // The window's page: a block of kShown computed.
    void ShowPage(FakeBlockWindow& window)
    {
        s_Fake.graphs.assign(2, FakeGraphResult{m_Neuron1, 0.0, 1.0, 50});
        std::unique_ptr<CBlock> block = MakeBlock(kShown);
        ASSERT_EQ(ApplyBlockInWindow(window, *block), 1);
        ASSERT_EQ(window.m_Block->m_Type, kShown);
        ASSERT_EQ(window.m_Block->m_Results.size(), 2u);
        window.m_Steps.clear();
    }
    // The next computation is stopped (Esc) or refused.
    void EndNextComputation(bool stop)
    {
        s_Fake.graphs.assign(3, FakeGraphResult{m_Neuron2, 0.0, 2.0, 10});
        s_Fake.during = [this, stop] {
            s_Fake.during = nullptr;
            if (stop)
                m_App.SetCancelFlag(1);
            else {
                s_Fake.fail = true;
                s_Fake.error = "Invalid Bin";
            }
        };
    }
    std::string SavedTemplate(const char* name)
    {
        std::unique_ptr<CBlock> block = MakeBlock(kApplied);
        const std::string path = (m_TemplateFolder / name).string();
        EXPECT_EQ(block->SaveTemplate(path.c_str(), 0, 1), 1);
        return path;
    }
};

} // namespace

// Another analysis or a template applied over a page and then stopped or
// refused leaves the window's page as it was, byte for byte, with the very
// results it showed and the window's variables.
TEST_F(BlockWindowTest, AStoppedOrRefusedAnalysisOrTemplateGivesBackThePageBefore)
{
    const std::string path = SavedTemplate("other.qtp");
    for (const bool viaTemplate : {false, true}) {
        for (const bool stop : {true, false}) {
            SCOPED_TRACE(std::string(viaTemplate ? "a template" : "another analysis") +
                         (stop ? ", stopped" : ", refused"));
            FakeBlockWindow window(m_Doc.get(), {m_Neuron1});
            ShowPage(window);
            const std::vector<unsigned char> page = PageBytes(*window.m_Block);
            const std::vector<CPar*> results = window.m_Block->m_Results;
            m_App.m_Messages.clear();
            EndNextComputation(stop);
            if (viaTemplate) {
                EXPECT_EQ(LoadTemplateInWindow(window, path, false), 0);
            } else {
                std::unique_ptr<CBlock> other = MakeBlock(kApplied);
                EXPECT_EQ(ApplyBlockInWindow(window, *other), 0);
            }
            EXPECT_EQ(window.m_Block->LastCalculationStopped(), stop);
            EXPECT_EQ(window.m_Block->m_Type, kShown);
            EXPECT_EQ(window.m_Block->m_Results, results) << "the very results, not a copy";
            EXPECT_TRUE(PageBytes(*window.m_Block) == page) << "the page before, byte for byte";
            EXPECT_EQ(window.m_Vars, std::vector<CPar*>{m_Neuron1});
            EXPECT_EQ(m_Doc->m_ParametersChanged, 0) << "the window has shown them";
            // The elements go before they are replaced, twice: by the new
            // block and by the page given back.
            const std::vector<std::string> steps =
                viaTemplate ? std::vector<std::string>{"let go", "copy", "let go", "show parameters"}
                            : std::vector<std::string>{"let go", "copy", "show new block", "let go", "show parameters"};
            EXPECT_EQ(window.m_Steps, steps);
            EXPECT_EQ(Messages(), stop ? std::vector<std::string>{} : std::vector<std::string>{"Invalid Bin"});
            m_App.SetCancelFlag(0);
            s_Fake.fail = false;
            s_Fake.error.clear();
        }
    }
}

// A page whose own computation turned a parameter that names a variable to
// another line (a burst analysis refuses its own bursts as a filter) comes
// back byte for byte from a refused analysis: the parameter names the
// variable the page was computed with, in its text as in its line.
TEST_F(BlockWindowTest, APageWhoseComputationMovedAVariableChoiceComesBackAsItWas)
{
    const int bursts = AnalysisTypeNumber(AnalysisType::Bursts);
    FakeBlockWindow window(m_Doc.get(), {m_Neuron1});
    std::unique_ptr<CBlock> block = MakeBlock(bursts);
    ASSERT_EQ(ApplyBlockInWindow(window, *block), 1) << m_Doc->m_LastError;
    ASSERT_NE(m_Doc->FindIntervalVariable("Neuron01a_bursts"), nullptr);
    // The grid lists the new variable and the user picks it.
    CBlock& shown = *window.m_Block;
    shown.FollowDocumentVariables();
    CPar* filter = shown.FindParameter(ParameterName::FromText("Interval filter"));
    ASSERT_NE(filter, nullptr);
    const int line = filter->FindChoiceByShortName("Neuron01a_bursts");
    ASSERT_GT(line, 0);
    filter->m_IntValue = line;
    filter->SelectChoice(line);
    m_App.m_Messages.clear();
    ASSERT_EQ(shown.Recalculate(), 1) << m_Doc->m_LastError;
    ASSERT_EQ(Messages(), std::vector<std::string>{"Burst intervals cannot be used as filters in burst analysis."});
    ASSERT_EQ(filter->m_IntValue, 0);
    m_Doc->m_ParametersChanged = 0;
    const std::vector<unsigned char> page = PageBytes(shown);
    const std::string text = filter->m_Text;

    UseFakeAnalysis(kApplied);
    EndNextComputation(false);
    std::unique_ptr<CBlock> other = MakeBlock(kApplied);
    EXPECT_EQ(ApplyBlockInWindow(window, *other), 0);
    EXPECT_EQ(window.m_Block->m_Type, bursts);
    const CPar* back = window.m_Block->FindParameter(ParameterName::FromText("Interval filter"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_IntValue, 0);
    EXPECT_EQ(back->m_Text, text);
    EXPECT_TRUE(PageBytes(*window.m_Block) == page) << "the page before, byte for byte";
    s_Fake.fail = false;
    s_Fake.error.clear();
}

// A template that cannot be read says so and leaves the window as it was;
// one that is read asks the window to confirm what it switches on only when
// told to, takes the template's name and its variables.
TEST_F(BlockWindowTest, ATemplateIsReadConfirmedNamedAndComputed)
{
    FakeBlockWindow window(m_Doc.get(), {m_Neuron1});
    ShowPage(window);
    const std::vector<unsigned char> page = PageBytes(*window.m_Block);
    const std::string missing = (m_TemplateFolder / "missing.qtp").string();
    EXPECT_EQ(LoadTemplateInWindow(window, missing, true), -1);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Unable to load the template file '" + missing + "'!"});
    EXPECT_EQ(LoadTemplateInWindow(window, "", true), -1);
    EXPECT_TRUE(window.m_Steps.empty());
    EXPECT_TRUE(PageBytes(*window.m_Block) == page);

    const std::string path = SavedTemplate("two.parts.qtp");
    for (const bool confirm : {false, true}) {
        window.m_Steps.clear();
        s_Fake.graphs.assign(3, FakeGraphResult{m_Neuron2, 0.0, 2.0, 10});
        EXPECT_EQ(LoadTemplateInWindow(window, path, confirm), 1);
        EXPECT_EQ(window.m_Steps.front(), confirm ? "confirm" : "let go");
        EXPECT_EQ(window.m_Block->m_Type, kApplied);
        EXPECT_EQ(window.m_Block->m_Results.size(), 3u);
        EXPECT_EQ(window.m_Block->m_TemplatePath, path);
        EXPECT_EQ(window.m_Block->m_Name, "two.parts");
        EXPECT_EQ(window.m_Vars, (std::vector<CPar*>{m_Neuron1, m_Neuron2})) << "the template's variables";
    }
}

TEST(TemplateTitleTest, IsTheFileNameUpToItsLastDot)
{
    const struct {
        const char* path;
        const char* title;
    } cases[] = {{"/a/b/Rate.qtp", "Rate"}, {"/a/b.c/Rate.x.qtp", "Rate.x"}, {"Rate", "Rate"},
                 {"/a/.qtp", ""},          {"/a/b/", ""},                   {"rel/Rate.qtp", "Rate"},
                 {"/a/Rate.qtp.", "Rate.qtp"}, {"/a/..qtp", "."}};
    for (const auto& c : cases)
        EXPECT_EQ(TemplateTitle(c.path), c.title) << c.path;
}

namespace {

// The stream the fuzzer found with a graph nested in its model graph: one
// graph in a matrix fixed at 1,717,986,918 columns, with the grid on.
class NestedTemplateTest : public BlockWindowTest {
protected:
    NestedTemplateTest() { UseFakeAnalysis(kNestedType); }
    static std::string Path() { return std::string(QEL_TEST_DATA_DIR) + "/block/nested_graph_rounded.qtp"; }
    static constexpr int kNestedType = 0;
    static constexpr int kColumns = 1717986918;
};

} // namespace

// The window lays out what the template asks: its one graph in the first
// of its columns, the rest of the block's width for the empty ones, every
// pixel column of it a grid line; drawn at the cost of one graph.
TEST_F(NestedTemplateTest, AppliesWithItsOneGraphInTheFirstOfItsColumns)
{
    FakeBlockWindow window(m_Doc.get(), {m_Neuron1});
    ShowPage(window);
    s_Fake.graphs.assign(1, FakeGraphResult{m_Neuron1, 0.0, 1.0, 10});
    ASSERT_EQ(LoadTemplateInWindow(window, Path(), false), 1);
    CBlock& block = *window.m_Block;
    ASSERT_EQ(block.m_Type, kNestedType);
    CRecordingDrawingContext dc;
    block.Draw(dc);

    EXPECT_EQ(block.m_NumColumns, kColumns);
    EXPECT_EQ(block.m_Columns, kColumns);
    EXPECT_EQ(block.m_Rows, 1);
    ASSERT_EQ(block.m_Results.size(), 1u);
    ASSERT_EQ(block.GetGraphRecords().size(), 1u);
    const CRect pixels = block.m_Rect.GetPixelRect().Normalized();
    const CRect& cell = block.GetGraphRecords()[0].cellRect;
    EXPECT_EQ(cell.left, pixels.left) << "the first column";
    EXPECT_EQ(cell.top, pixels.top);
    EXPECT_LE(cell.right - cell.left, 1) << "a column of the block's width over " << kColumns;
    // The model graph is left in the last cell, at the block's right edge.
    const CGraph* graph = block.GetModelGraph();
    EXPECT_EQ(graph->m_InLastRow, 1);
    EXPECT_EQ(graph->m_InFirstColumn, 0);
    EXPECT_NEAR(graph->m_CellRect.right, block.m_Rect.right, 1e-6);

    // Grid lines at every pixel column from the block's left to its right
    // edge, and one line a pixel column, none cut to the graph's cell (the
    // graph, larger than its cell, is cut at the cell's edges alone).
    std::vector<int> columns;
    for (const CDrawOp& op : dc.Lines())
        if (op.points.size() == 2 && op.points[0].x == op.points[1].x && op.pen == block.m_GridPen &&
            op.points[0].y == pixels.top && op.points[1].y == pixels.bottom) {
            columns.push_back(op.points[0].x);
            EXPECT_FALSE(op.clip.has_value());
        }
    std::sort(columns.begin(), columns.end());
    ASSERT_FALSE(columns.empty());
    EXPECT_EQ(columns.front(), pixels.left);
    EXPECT_EQ(columns.back(), pixels.right);
    EXPECT_EQ(columns.size(), static_cast<size_t>(pixels.right - pixels.left + 1));
    EXPECT_EQ(std::adjacent_find(columns.begin(), columns.end()), columns.end());
    // The block's title after the cells, whole.
    const std::vector<CDrawOp> texts = dc.OpsOf(DrawOpKind::TextOut);
    const auto title = std::find_if(texts.begin(), texts.end(),
                                    [](const CDrawOp& op) { return op.text.rfind("Rate Histograms", 0) == 0; });
    ASSERT_NE(title, texts.end());
    EXPECT_FALSE(title->clip.has_value());
}

// Esc during its computation leaves the page before as it was.
TEST_F(NestedTemplateTest, AStoppedApplyLeavesThePageAsItWas)
{
    FakeBlockWindow window(m_Doc.get(), {m_Neuron1});
    ShowPage(window);
    const std::vector<CPar*> results = window.m_Block->m_Results;
    const std::vector<unsigned char> page = PageBytes(*window.m_Block);
    EndNextComputation(true);
    EXPECT_EQ(LoadTemplateInWindow(window, Path(), false), 0);
    EXPECT_TRUE(window.m_Block->LastCalculationStopped());
    EXPECT_EQ(window.m_Block->m_Type, kShown);
    EXPECT_EQ(window.m_Block->m_Results, results) << "the very results, not a copy";
    EXPECT_TRUE(PageBytes(*window.m_Block) == page) << "the page before, byte for byte";
    m_App.SetCancelFlag(0);
}
