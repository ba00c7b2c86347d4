#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "graphics/Graph.h"
#include "graphics/Page.h"
#include "graphics/Text.h"
#include "platform/RecordingDrawingContext.h"
#include "tests/block/BlockFixture.h"

namespace {

// Type 7 hides both axes, so the whole block is left for the cells.
constexpr int kNoAxesType = 7;

} // namespace

TEST_F(BlockTest, FreeLayoutChoosesColumnsByTheCellRatio)
{
    UseFakeAnalysis(kNoAxesType);
    FakeGraphs(7);
    const struct {
        int numColumns;
        int columns, rows;
    } cases[] = {
        {0, 2, 4}, // square block, W/H 2.0: cells of 3 x 1.5 inches
        {3, 3, 3},
        {1, 1, 7},
    };
    for (const auto& c : cases) {
        auto block = MakeBlock(kNoAxesType, DRect(1.0, 1.0, 7.0, 7.0));
        block->m_NumColumns = c.numColumns;
        CRecordingDrawingContext dc;
        block->Draw(dc);
        EXPECT_EQ(block->m_GraphCount, 7);
        EXPECT_EQ(block->m_Columns, c.columns) << c.numColumns;
        EXPECT_EQ(block->m_Rows, c.rows) << c.numColumns;
        EXPECT_EQ(m_View.m_DrawingSize.first, RoundToPixels(6.0 / c.columns * 96.0));
        EXPECT_EQ(block->m_NeedsRecalc, 0);
        EXPECT_EQ(block->m_SnapshotsEnabled, 1);
        EXPECT_EQ(block->m_JustRecalculated, 0);
    }
}

TEST_F(BlockTest, PrintingOnePageOfAMultiPageMatrix)
{
    UseFakeAnalysis(kNoAxesType);
    FakeGraphs(60);
    CPage page;
    auto* block = MakeBlock(kNoAxesType, DRect(1.0, 1.0, 9.0, 7.0)).release();
    page.AddChild(block, 0);
    block->SetParent(&page);
    block->m_NumColumns = 10;
    block->m_MultiPage = 1;
    block->m_ColumnsPerPage = 4;
    block->m_RowsPerPage = 4;
    block->m_CurrentPage = 5;
    CRecordingDrawingContext printer(96.0, true);
    block->Draw(printer);
    EXPECT_EQ(block->m_Columns, 10);
    EXPECT_EQ(block->m_Rows, 6);
    EXPECT_EQ(block->m_PageCount, 6);
    EXPECT_EQ(page.m_NumberOfPages, 6);
    // The page's last cell with a graph is column 9, row 3 of the matrix,
    // drawn in the page's second column (x 3..5), fourth row (y 5.5..7).
    const CGraph* graph = block->GetModelGraph();
    EXPECT_EQ(graph->m_GraphIndex, 9 * 6 + 3);
    EXPECT_GE(graph->m_Rect.left, 3.0);
    EXPECT_LE(graph->m_Rect.right, 5.0);
    EXPECT_GE(graph->m_Rect.top, 5.5);
    EXPECT_LE(graph->m_Rect.bottom, 7.0);
    // On screen the whole matrix is laid out and page breaks show in the grid.
    CRecordingDrawingContext screen;
    block->Draw(screen);
    EXPECT_EQ(graph->m_GraphIndex, 59);
    int breakLines = 0;
    for (const CDrawOp& op : screen.OpsOf(DrawOpKind::LineTo))
        if (op.pen == block->m_PageBreakPen)
            ++breakLines;
    EXPECT_EQ(breakLines, 3 + 2); // columns 4, 8 and the edge; row 4 and the edge
}

TEST_F(BlockTest, FontsShrinkAtMostFiftyTimesAndATightLayoutIsReported)
{
    UseFakeAnalysis(0);
    FakeGraphs(1);
    const double rounds50 = 12.0 * std::pow(0.75, 50);
    for (int autoScale : {1, 0}) {
        GetCoreOptions().m_FontAutoScale = autoScale;
        m_View.m_StatusTexts.clear();
        auto block = MakeBlock(0, DRect(1.0, 1.0, 5.0, 5.0));
        // A piece of the graph five inches to its left, which no font change
        // makes smaller: the fitted plot stays tiny and sticks out of its cell.
        CGraph* graph = block->GetModelGraph();
        auto* piece = new CElement(DRect(0.0, 1.0, 0.1, 1.1), graph);
        piece->SetXPlacement(UNITS_INCHES_LEFT, ALIGN_NEAR, -5.0);
        graph->AddChild(piece, 0);
        CRecordingDrawingContext dc;
        block->Draw(dc);
        const auto* title = static_cast<const CText*>(block->m_Children.front());
        ASSERT_EQ(title->m_Name, "Title");
        if (autoScale)
            EXPECT_NEAR(title->m_FontSpec.size, rounds50, rounds50 * 1e-9);
        else
            EXPECT_EQ(title->m_FontSpec.size, 12.0);
        EXPECT_EQ(m_View.m_StatusTexts, std::vector<std::string>{"Font sizes are too big to fit the graphs."});
    }

    // A block with room for its graphs says nothing.
    m_View.m_StatusTexts.clear();
    auto roomy = MakeBlock(0, DRect(1.0, 1.0, 7.0, 7.0));
    CRecordingDrawingContext dc;
    roomy->Draw(dc);
    EXPECT_TRUE(m_View.m_StatusTexts.empty());
    EXPECT_EQ(static_cast<const CText*>(roomy->m_Children.front())->m_FontSpec.size, 12.0);
}

// The layout's verdict belongs to the drawing that made it: a later drawing
// with room takes the "too big" status back, and a drawing at a scale too
// small to read (a window with no room yet) neither shrinks the fonts nor
// says they are too big.
TEST_F(BlockTest, TheTooBigStatusLastsAsLongAsTheLayoutIsTightAndAnUnreadableScaleKeepsTheFonts)
{
    UseFakeAnalysis(0);
    FakeGraphs(1);
    GetCoreOptions().m_FontAutoScale = 1;
    const std::string tooBig = "Font sizes are too big to fit the graphs.";
    auto block = MakeBlock(0, DRect(1.0, 1.0, 7.0, 7.0));
    CGraph* graph = block->GetModelGraph();
    auto* band = new CElement(DRect(0.0, 1.0, 16.0, 1.1), graph);
    band->SetXPlacement(UNITS_INCHES_LEFT, ALIGN_NEAR, -1.0);
    graph->AddChild(band, 0);
    m_View.m_StatusTexts.clear();
    {
        CRecordingDrawingContext dc;
        block->Draw(dc);
    }
    ASSERT_EQ(m_View.m_StatusTexts, std::vector<std::string>{tooBig});
    graph->RemoveChild(band);
    delete band;
    m_View.m_StatusTexts.clear();
    {
        CRecordingDrawingContext dc;
        block->Draw(dc);
    }
    EXPECT_TRUE(m_View.m_StatusTexts.empty());
    EXPECT_EQ(m_View.m_TakenBack, std::vector<std::string>{tooBig});

    for (double scale : {0.5, 4.0, 12.0}) {
        SCOPED_TRACE(scale);
        auto small = MakeBlock(0, DRect(1.0, 1.0, 7.0, 7.0));
        small->SetScale(scale);
        m_View.m_StatusTexts.clear();
        CRecordingDrawingContext dc;
        small->Draw(dc);
        EXPECT_EQ(static_cast<const CText*>(small->m_Children.front())->m_FontSpec.size, 12.0);
        EXPECT_TRUE(m_View.m_StatusTexts.empty());
    }
}

// A part of a graph that no font change makes smaller (a band wider than
// the cell) keeps the fonts as they are; the graph is centred on its cell,
// cut at its edges, and the layout reported as too tight.
TEST_F(BlockTest, FontsStayWhenShrinkingDoesNotBringTheGraphIn)
{
    UseFakeAnalysis(0);
    FakeGraphs(1);
    m_View.m_StatusTexts.clear();
    auto block = MakeBlock(0, DRect(1.0, 1.0, 7.0, 7.0));
    CGraph* graph = block->GetModelGraph();
    auto* band = new CElement(DRect(0.0, 1.0, 16.0, 1.1), graph);
    band->SetXPlacement(UNITS_INCHES_LEFT, ALIGN_NEAR, -1.0);
    graph->AddChild(band, 0);
    CRecordingDrawingContext dc;
    block->Draw(dc);
    const auto* title = static_cast<const CText*>(block->m_Children.front());
    EXPECT_EQ(title->m_FontSpec.size, 12.0);
    EXPECT_EQ(m_View.m_StatusTexts, std::vector<std::string>{"Font sizes are too big to fit the graphs."});
    const CRect cell = block->GetGraphRecords().front().cellRect;
    int clipped = 0;
    for (const CDrawOp& op : dc.Ops())
        if (op.kind != DrawOpKind::TextOut && op.clip && *op.clip == cell)
            ++clipped;
    EXPECT_GT(clipped, 0);
}

TEST_F(BlockTest, RecordsIgnoreIndexesOutsideThem)
{
    UseFakeAnalysis(1);
    FakeGraphs(2);
    auto block = MakeBlock(1);
    ASSERT_EQ(block->Recalculate(), 1);
    const CRect r{1, 2, 3, 4};
    const DRect data(0.0, 1.0, 10.0, 0.0);
    for (int graph : {-1, 2}) {
        block->StoreGraphPlotRect(graph, 0, r, data, "x");
        block->StoreGraphXAxisRect(graph, 0, r);
        block->StoreGraphYAxisRect(graph, 1, r);
        block->StoreGraphScale(graph, 0, 1.0, 2.0, 3.0, 4, nullptr);
        block->StoreMatrixGraphScale(graph, 1, 1.0, 2.0, 3, 4.0, 5.0, 6, nullptr);
    }
    block->StoreGraphPlotRect(0, 2, r, data, "x");
    for (const CGraphRecord& rec : block->GetGraphRecords()) {
        for (int s = 0; s < 2; ++s) {
            EXPECT_EQ(rec.plotRect[s], CRect{});
            EXPECT_EQ(rec.xAxisRect[s], CRect{});
            EXPECT_EQ(rec.label[s], "");
            EXPECT_EQ(rec.xStep[s], 0.0);
        }
        EXPECT_EQ(rec.matrixRows, 0);
    }
    block->StoreMatrixGraphScale(1, 1, 1.0, 2.0, 3, 4.0, 5.0, 6, block->m_Results[1]);
    EXPECT_EQ(block->GetGraphRecords()[1].isMatrix, 1);
    EXPECT_EQ(block->GetGraphRecords()[1].data[1], block->m_Results[1]);
    block->StoreGraphScale(1, 0, 1.0, 2.0, 3.0, 4, nullptr);
    EXPECT_EQ(block->GetGraphRecords()[1].isMatrix, 0);
}

TEST_F(BlockTest, PointsSelectAxesBeforePlotsAndFillTheReadout)
{
    UseFakeAnalysis(1);
    FakeGraphs(2);
    auto block = MakeBlock(1, DRect(0.0, 0.0, 4.0, 4.0));
    ASSERT_EQ(block->Recalculate(), 1);
    block->StoreGraphPlotRect(0, 0, CRect{10, 10, 110, 60}, DRect(0.0, 5.0, 20.0, -5.0), "first");
    block->StoreGraphPlotRect(1, 1, CRect{100, 10, 200, 60}, DRect(0.0, 1.0, 1.0, 0.0), "second");
    block->StoreGraphXAxisRect(1, 0, CRect{10, 60, 110, 70});

    block->SelectGraphAt(CPoint{60, 35});
    EXPECT_EQ(block->m_SelGraph, 0);
    EXPECT_EQ(block->m_SelSubPlot, 0);
    EXPECT_EQ(block->m_PointInBlock, 1);
    EXPECT_DOUBLE_EQ(m_View.m_ReadoutX, 10.0);
    EXPECT_DOUBLE_EQ(m_View.m_ReadoutY, 0.0);
    EXPECT_EQ(m_View.m_ReadoutLabel, "first");

    block->SelectGraphAt(CPoint{105, 20}); // both plots hold it: the first record wins
    EXPECT_EQ(block->m_SelGraph, 0);

    block->SelectGraphAt(CPoint{50, 65});
    EXPECT_EQ(block->m_XAxisHit, 1);
    EXPECT_EQ(block->m_SelGraph, 1);
    EXPECT_EQ(m_View.m_ReadoutX, -1e100);
    EXPECT_EQ(m_View.m_ReadoutLabel, "");

    block->SelectGraphAt(CPoint{300, 300});
    EXPECT_EQ(block->m_SelGraph, -1);
    EXPECT_EQ(block->m_PointInBlock, 1);
    block->SetLayoutMode(1);
    block->SelectGraphAt(CPoint{60, 35});
    EXPECT_EQ(block->m_SelGraph, -1);
}

TEST_F(BlockTest, GraphUnderAPointByTheMatrixAlone)
{
    UseFakeAnalysis(1);
    FakeGraphs(5);
    auto block = MakeBlock(1, DRect(1.0, 1.0, 3.0, 4.0)); // pixels 96..288 x 96..384
    ASSERT_EQ(block->Recalculate(), 1);
    block->m_Columns = 2;
    block->m_Rows = 3;
    const struct {
        CPoint p;
        int index;
        CRect rect;
    } cases[] = {
        {{96, 96}, 0, {96, 96, 192, 192}},
        {{200, 100}, 3, {192, 96, 288, 192}},
        {{287, 383}, -1, {}}, // column 1, row 2: graph 5 does not exist
        {{288, 100}, -1, {}}, // the right edge is outside
        {{100, 384}, -1, {}},
    };
    for (const auto& c : cases) {
        int index = 77;
        CRect rect{};
        EXPECT_EQ(block->GetGraphAt(c.p, index, rect), c.index) << c.p.x << "," << c.p.y;
        EXPECT_EQ(block->m_ClickedGraph, c.index);
        if (c.index >= 0) {
            EXPECT_EQ(rect, c.rect);
        }
    }
    block->m_Columns = 0; // never divides by zero
    int index = 0;
    CRect rect{};
    EXPECT_EQ(block->GetGraphAt(CPoint{100, 100}, index, rect), -1);
}

TEST_F(BlockTest, ModelGraphAndCellOfTheFirstPlace)
{
    auto block = MakeBlock(0, DRect(1.0, 1.0, 7.0, 7.0));
    block->m_Columns = 3;
    block->m_Rows = 2;
    const DRect cell = block->GetCellRect();
    EXPECT_DOUBLE_EQ(cell.right, 3.0);
    EXPECT_DOUBLE_EQ(cell.bottom, 4.0);
    ASSERT_NE(block->PrepareModelGraph(), nullptr);
    const DRect& graph = block->GetModelGraph()->m_Rect;
    EXPECT_GE(graph.left, 1.0);
    EXPECT_LE(graph.right, 3.0);
    block->m_Rows = 0;
    EXPECT_DOUBLE_EQ(block->GetCellRect().bottom, 7.0);
}

TEST_F(BlockTest, DocumentFixedMatrixDrawsItsLabels)
{
    UseFakeAnalysis(3);
    FakeGraphs(4);
    auto block = MakeBlock(3, DRect(1.0, 1.0, 7.0, 6.0));
    SetParameterInt(block->m_Params, ParameterName::FromText("Ref. type"), 1);
    CPar* ref = block->FindParameter(ParameterName::FromText("Reference"));
    ref->m_SubValues = {new CPar("ref", "Event1"), new CPar("ref", "Neuron02a")};
    ASSERT_FALSE(block->UsesFreeLayout());
    CRecordingDrawingContext dc;
    block->Draw(dc);
    EXPECT_EQ(block->m_Columns, 2); // the variables
    EXPECT_EQ(block->m_Rows, 2);    // the references
    const std::vector<std::string> texts = dc.Texts();
    for (const char* label : {"Neuron01a", "Neuron02a", "Event1"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), label), texts.end()) << label;
    // The label bands push the cells right and down.
    const CGraph* graph = block->GetModelGraph();
    EXPECT_GT(graph->m_CellRect.top, 1.0);
    EXPECT_GT(graph->m_CellRect.left, 1.0);
    EXPECT_TRUE(block->m_ColLabelText.empty());

    // An empty table gives no columns; nothing divides by zero.
    DeleteParameters(ref->m_SubValues);
    SetParameterInt(block->m_Params, ParameterName::FromText("Ref. type"), 2);
    block->Draw(dc);
    EXPECT_EQ(block->m_Columns, 0);
}

TEST_F(BlockTest, GraphLayoutDrawsTheModelGraphAlone)
{
    UseFakeAnalysis(1);
    FakeGraphs(3);
    auto block = MakeBlock(1);
    CRecordingDrawingContext matrix;
    block->Draw(matrix);
    const std::vector<std::string> matrixTexts = matrix.Texts();
    EXPECT_NE(std::find(matrixTexts.begin(), matrixTexts.end(), "Counts/bin"), matrixTexts.end());
    block->SetLayoutMode(1);
    EXPECT_EQ(block->GetModelGraph()->m_LayoutMode, 1);
    CRecordingDrawingContext dc;
    block->Draw(dc);
    const auto outlines = dc.OpsOf(DrawOpKind::Rectangle);
    ASSERT_FALSE(outlines.empty());
    EXPECT_EQ(outlines.back().pen, (CPen{PenStyle::Dot, 1, 0xC0C0C0}));
    // The graph was drawn inside the outlined cell.
    const CRect cell = outlines.back().rect;
    const CRect plot = block->GetModelGraph()->m_Rect.GetPixelRect();
    EXPECT_GE(plot.left, cell.left);
    EXPECT_LE(plot.right, cell.right);
    EXPECT_GE(plot.top, cell.top);
    EXPECT_LE(plot.bottom, cell.bottom);
    const std::vector<std::string> texts = dc.Texts();
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Counts/bin"), texts.end()); // no block children
}

TEST_F(BlockTest, RateHistogramBlockLeavesARecordPerGraph)
{
    auto block = MakeBlock(0, DRect(0.5, 0.5, 7.5, 5.5));
    SetParameterInt(block->m_Params, ParameterName::FromText("XMin/XMax type"), 1);
    SetParameterDouble(block->m_Params, ParameterName::FromText("XMin (sec)"), 0.0);
    SetParameterDouble(block->m_Params, ParameterName::FromText("XMax (sec)"), 10.0);
    SetParameterDouble(block->m_Params, ParameterName::FromText("Bin (sec)"), 1.0);
    CRecordingDrawingContext dc;
    block->Draw(dc);
    ASSERT_EQ(block->m_GraphCount, 2);
    ASSERT_EQ(block->GetGraphRecords().size(), 2u);
    EXPECT_EQ(block->m_Results.size(), 2u);
    // Each graph drew its axes into its own cell, one above the other.
    const CRect first = block->GetGraphRecords()[0].xAxisRect[0];
    const CRect second = block->GetGraphRecords()[1].xAxisRect[0];
    EXPECT_FALSE(first.IsEmpty());
    EXPECT_FALSE(second.IsEmpty());
    EXPECT_LT(first.bottom, second.top);
    EXPECT_EQ(block->m_Columns, 1);
    EXPECT_EQ(block->m_Rows, 2);
    const std::vector<std::string> texts = dc.Texts();
    for (const char* text : {"Neuron01a", "Neuron02a", "Rate Histograms, bin = 1 s", "Counts/bin", "Time (sec)"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
}

namespace {

bool BoxesOverlap(const CRect& a, const CRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Where a recorded text lies, with the recording's fixed metrics.
CRect TextBox(const CDrawOp& op)
{
    const CSize size = CFixedTextMeasurer::Extent(op.font, op.text);
    const int x = op.points.front().x;
    const int y = op.points.front().y;
    int along = 0;
    if ((op.textAlign & TA_CENTER) == TA_CENTER)
        along = -size.cx / 2;
    else if (op.textAlign & TA_RIGHT)
        along = -size.cx;
    const int across = (op.textAlign & TA_BOTTOM) ? -size.cy : 0;
    // The line's leading above and below the glyphs is no part of the text.
    const int leading = size.cy / 8;
    if (op.font.escapement == 900)
        return CRect{x + across + leading, y - along - size.cx, x + across + size.cy - leading, y - along};
    return CRect{x + along, y + across + leading, x + along + size.cx, y + across + size.cy - leading};
}

// A faint 1 kHz signal of 20 s: a sine of the given radians per sample,
// scaled so that its colour-scale numbers are long.
CPar* FaintSine(const std::string& name, double adFactor, double radiansPerSample)
{
    auto* signal = new CPar(name.c_str(), PAR_CONTINUOUS);
    signal->m_Value = 1000.0;
    signal->m_Timestamps = {0};
    signal->m_Ends = {0};
    signal->m_ADFactor = adFactor;
    signal->m_Samples.resize(20000);
    for (size_t i = 0; i < signal->m_Samples.size(); ++i)
        signal->m_Samples[i] = static_cast<int16_t>(3000.0 * std::sin(radiansPerSample * static_cast<double>(i)));
    return signal;
}

} // namespace

// Spectrograms of faint signals: long colour-scale numbers beside every
// cell. The layout keeps each cell's colour bar and numbers inside the cell
// and the page's Y title clear of them.
TEST_F(BlockTest, ColourBarsAndTheirNumbersKeepToTheirCells)
{
    std::vector<CPar*> signals;
    for (int s = 0; s < 6; ++s) {
        CPar* signal = FaintSine("AD0" + std::to_string(s + 2), 1e-6 * (s + 1), 0.05 * (s + 1));
        m_Doc->m_Continuous.push_back(signal);
        signals.push_back(signal);
    }
    m_Doc->UpdateVariableLists(SELECT_NEURONS);
    m_View.m_Vars = signals;
    for (const DRect& rect : {DRect(1.0, 1.0, 10.0, 7.5), DRect(0.6, 0.8, 5.0, 4.0)}) {
        SCOPED_TRACE(rect.Width());
        m_View.m_StatusTexts.clear();
        auto block = MakeBlock(24, rect);
        CRecordingDrawingContext dc(96.0, false, {0, 0, 1200, 900});
        block->Draw(dc);
        ASSERT_EQ(block->m_GraphCount, 6);
        EXPECT_TRUE(m_View.m_StatusTexts.empty()) << m_View.m_StatusTexts.front();
        std::vector<CRect> plots;
        for (const CGraphRecord& r : block->GetGraphRecords())
            plots.push_back(r.plotRect[0]);
        std::vector<std::pair<std::string, CRect>> texts;
        for (const CDrawOp& op : dc.OpsOf(DrawOpKind::TextOut))
            texts.emplace_back(op.text, TextBox(op));
        // The block's own texts (title, Y title) may stand outside it, the
        // graphs' may not.
        const CRect inside = block->m_Rect.GetPixelRect().Normalized();
        for (size_t i = 0; i < texts.size(); ++i) {
            for (const CRect& p : plots)
                EXPECT_FALSE(BoxesOverlap(texts[i].second, p)) << "\"" << texts[i].first << "\" covers a plot";
            for (size_t j = i + 1; j < texts.size(); ++j)
                EXPECT_FALSE(BoxesOverlap(texts[i].second, texts[j].second))
                    << "\"" << texts[i].first << "\" covers \"" << texts[j].first << "\"";
        }
        for (const auto& [text, box] : texts) {
            if (text == "Frequency (Hz)" || box.top < inside.top)
                continue;
            EXPECT_GE(box.left, inside.left) << "\"" << text << "\" leaves the block";
        }
    }
}

// Two signals and seven event channels on a 3 x 3 matrix: colour bars with
// long numbers take half a cell, more than the fit leaves them. The fonts
// shrink until every graph with its axes and colour bar fits its cell, so
// nothing is drawn in a neighbouring cell or left of the block; a graph
// that cannot fit even so is cut at its cell's edges.
TEST_F(BlockTest, NineColourBarGraphsKeepToTheirCells)
{
    std::vector<CPar*> vars;
    for (int s = 0; s < 2; ++s) {
        CPar* signal = FaintSine("AD0" + std::to_string(s + 1), 1e-6 * (s + 1), 2 * M_PI * (8.0 + 3 * s) / 1000.0);
        m_Doc->m_Continuous.push_back(signal);
        vars.push_back(signal);
    }
    for (int e = 0; e < 7; ++e) {
        auto* event = new CPar(("Event0" + std::to_string(e + 1)).c_str(), 1000.0, 0);
        for (int32_t t = 300 + 100 * e; t < 20000; t += 1000 + 37 * e)
            event->m_Timestamps.push_back(t);
        m_Doc->m_Events.push_back(event);
        vars.push_back(event);
    }
    m_Doc->m_EndTick = 20000;
    m_Doc->UpdateVariableLists(SELECT_NEURONS);
    m_View.m_Vars = vars;
    // Without the font scaling the graphs that do not fit are cut at their
    // cells' edges: what shows of them stays in the cells.
    for (const int autoScale : {1, 0})
    for (const double dpi : {96.0, 150.0}) {
        SCOPED_TRACE(dpi);
        SCOPED_TRACE(autoScale);
        GetCoreOptions().m_FontAutoScale = autoScale;
        auto block = MakeBlock(24, DRect(1.25, 1.8, 7.25, 7.0));
        block->SetScale(dpi);
        CRecordingDrawingContext dc(dpi, false, {0, 0, 2000, 2000});
        block->Draw(dc);
        ASSERT_EQ(block->m_GraphCount, 9);
        ASSERT_EQ(block->m_Columns, 3);
        std::vector<CRect> cells, plots;
        for (const CGraphRecord& r : block->GetGraphRecords()) {
            cells.push_back(r.cellRect);
            plots.push_back(r.plotRect[0]);
        }
        const auto inside = [](const CRect& a, const CRect& cell) {
            return a.left >= cell.left && a.right <= cell.right && a.top >= cell.top && a.bottom <= cell.bottom;
        };
        const auto inACell = [&](const CRect& a) {
            return std::any_of(cells.begin(), cells.end(), [&](const CRect& c) { return inside(a, c); });
        };
        for (size_t i = 0; i < cells.size() && autoScale; ++i)
            EXPECT_TRUE(inside(plots[i], cells[i])) << "plot " << i;
        int bands = 0;
        // The part of a drawing that the clipping in force lets show.
        const auto shown = [](const CDrawOp& op, CRect box) {
            if (op.clip) {
                box.left = std::max(box.left, op.clip->left);
                box.top = std::max(box.top, op.clip->top);
                box.right = std::min(box.right, op.clip->right);
                box.bottom = std::min(box.bottom, op.clip->bottom);
            }
            return box;
        };
        for (const CDrawOp& op : dc.OpsOf(DrawOpKind::FillRect)) {
            if (shown(op, op.rect).IsEmpty())
                continue;
            const bool inPlot = std::any_of(plots.begin(), plots.end(), [&](const CRect& p) { return inside(op.rect, p); });
            if (inPlot || op.rect.Width() > cells.front().Width() / 2)
                continue;
            ++bands;
            EXPECT_TRUE(inACell(shown(op, op.rect))) << "a colour band at " << op.rect.left << "," << op.rect.top;
        }
        EXPECT_GE(bands, autoScale ? 9 * 256 : 256);
        std::vector<std::pair<std::string, CRect>> texts;
        for (const CDrawOp& op : dc.OpsOf(DrawOpKind::TextOut))
            if (const CRect box = shown(op, TextBox(op)); !box.IsEmpty())
                texts.emplace_back(op.text, box);
        for (size_t i = 0; i < texts.size(); ++i) {
            const auto& [text, box] = texts[i];
            // The block's title and Y title stand outside the cells.
            const bool own = text == "Frequency (Hz)" || text.rfind("Spectrogram", 0) == 0;
            if (own)
                EXPECT_FALSE(std::any_of(cells.begin(), cells.end(), [&](const CRect& c) { return BoxesOverlap(box, c); }))
                    << "\"" << text << "\" covers a cell";
            else
                EXPECT_TRUE(inACell(box)) << "\"" << text << "\" leaves its cell";
            for (size_t j = i + 1; j < texts.size(); ++j)
                EXPECT_FALSE(BoxesOverlap(box, texts[j].second)) << "\"" << text << "\" covers \"" << texts[j].first << "\"";
        }
    }
}

// Grid lines that fall on one pixel column leave what all of them drawn in
// order would: the pens among them, the last one's on top. A table of
// matrices from a few columns to more columns than pixels, with and without
// page breaks, each against the lines one by one.
TEST_F(BlockTest, GridLinesOnOnePixelLeaveWhatAllOfThemDrawnInOrderWould)
{
    UseFakeAnalysis(kNoAxesType);
    FakeGraphs(1);
    const struct {
        int columns;
        double width; // inches
        int multiPage, perPage;
    } cases[] = {
        {3, 6.0, 0, 4},       {10, 6.0, 1, 4},      {1000, 6.0, 0, 4},   {1000, 6.0, 1, 7},
        {1000, 0.5, 1, 7},    {100000, 6.0, 1, 1000}, {100000, 0.5, 1, 3}, {99999, 2.0, 1, 5},
        {100000, 0.5, 0, 3},  {577, 6.0, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " columns in " + std::to_string(c.width) + " in, pages " +
                     std::to_string(c.multiPage) + " of " + std::to_string(c.perPage));
        auto block = MakeBlock(kNoAxesType, DRect(1.0, 1.0, 1.0 + c.width, 4.0));
        block->m_NumColumns = c.columns;
        block->m_DrawGrid = 1;
        block->m_MultiPage = c.multiPage;
        block->m_ColumnsPerPage = c.perPage;
        block->m_RowsPerPage = 1;
        CRecordingDrawingContext dc;
        block->Draw(dc);
        ASSERT_EQ(block->m_Columns, c.columns);
        const bool breaks = block->m_PageCount > 1;
        EXPECT_EQ(breaks, c.multiPage && c.columns > c.perPage);

        // Every line one by one, as the grid was drawn: line k at the
        // block's left + k cell widths.
        const double cell = c.width / c.columns;
        std::map<int, std::pair<std::set<COLORREF>, COLORREF>> expected; // pens, the last one
        for (int k = 0; k <= c.columns; ++k) {
            const int px = RoundToPixels((1.0 + k * cell) * 96.0);
            const bool pageBreak = breaks && k > 0 && (k == c.columns || k % c.perPage == 0);
            const COLORREF pen = (pageBreak ? block->m_PageBreakPen : block->m_GridPen).color;
            expected[px].first.insert(pen);
            expected[px].second = pen;
        }
        const int top = RoundToPixels(96.0), bottom = RoundToPixels(4.0 * 96.0);
        std::map<int, std::pair<std::set<COLORREF>, COLORREF>> drawn;
        size_t lines = 0;
        for (const CDrawOp& op : dc.Lines()) {
            if (op.points.size() != 2 || op.points[0].x != op.points[1].x || op.points[0].y != top ||
                op.points[1].y != bottom || !(op.pen == block->m_GridPen || op.pen == block->m_PageBreakPen))
                continue;
            ++lines;
            drawn[op.points[0].x].first.insert(op.pen.color);
            drawn[op.points[0].x].second = op.pen.color;
        }
        EXPECT_EQ(drawn, expected);
        EXPECT_LE(lines, 2 * expected.size()) << "at most two lines a pixel column";
    }
}
