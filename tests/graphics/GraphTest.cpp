/*
 * Exercises a graph and its two axes from construction through binding a result to drawing and
 * editing. Typical cases build a GraphInBlock, bind made-up data with SetResult, then read back
 * public fields, expanded tokens, the operations kept by a recording context, or the entries the
 * fake block stored. Editing runs the other way: the fake sheets alter the data they are handed,
 * and the tests check how much of it reached the graph. The graphics host is global state, so the
 * sheet tests share a fixture that installs and removes it. Parameter and result lists hold raw
 * pointers, which the tests release through FreeList.
 */
#include "GraphFixture.h"
#include "analyses/ParameterList.h"
#include "graphics/Text.h"
#include "platform/Options.h"
#include "platform/RecordingDrawingContext.h"
#include "tests/support/FakeAppServices.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <stdexcept>

namespace {

// Text of one token in a graph's title.
std::string Expand(CGraph& graph, const std::string& token)
{
    // Starts empty, so whatever comes back was written by ExpandToken. A token that nothing
    // resolves comes back in its own spelling, which is how the tests recognise it.
    std::string text;
    graph.ExpandToken(token, text);
    return text;
}

// Sheets that record what they were given and change what the test asks.
class CGraphSheets : public IElementDialogs, public IGraphicsHost {
public:
    // These three sheets play no part in the tests here; false is the answer of a cancelled sheet.
    bool EditRectangle(CRectPropData&, CCoordData&) override { return false; }
    bool EditText(CTextPropData&, CCoordData*) override { return false; }
    bool EditLine(CLinePropData&, CCoordData&) override { return false; }
    bool EditGraph(CGraphPropData& g, CRectPropData& border, CGraphGridData& grid) override
    {
        // Recorded before the answer is given, so a test can see what was handed in even when the
        // edit is then cancelled.
        seenRaster = g.editAsRaster;
        // The edits are made whatever accept says. With accept false the caller is left holding
        // changed data that it must throw away, and the cancel tests depend on that.
        g.graphStyle = GRAPH_BARS;
        g.rasterMaxRows = 12;
        border.borderLeft = 1;
        grid.horizGrid = 1;
        grid.line.style = 0;
        // Reaches the grid pen as a width of 4, which fits 3 points at 96 dpi: 3 / 72 * 96 = 4.
        grid.line.thickness = 3.0;
        return accept;
    }
    bool EditXAxis(CAxisLabelData& label, CAxisLineData&, CAxisNumericsData& numerics, CCoordData& loc) override
    {
        seenUnits = loc.yUnits;
        label.text = "Lag (ms)";
        // Deliberately tiny: the axis is expected to keep 1.0 instead.
        label.font.size = 0.5;
        // Automatic steps must be off for majorStep to count. Left at its initial 0.0, the step is
        // unusable and the axis has to compute its own.
        numerics.majorAuto = 0;
        numerics.majorStep = majorStep;
        numerics.multiplyBy = 1000.0;
        return accept;
    }
    bool EditYAxis(CAxisLabelData&, CAxisLineData& line, CAxisNumericsData& numerics, CAxisRangeData& range,
                   CCoordData&) override
    {
        line.ticksStyle = YTICKS_BOTH;
        numerics.minorAuto = 0;
        // Unusable as a step, and with minorAuto off it can't be passed over, so accepting the
        // sheet must lead to the message and a computed step.
        numerics.minorStep = -1.0;
        // Both the type and the value are needed for the new lower limit to show up as -5.0 in the
        // graph's data rectangle.
        range.minType = RANGE_FIXED;
        range.fixedMin = -5.0;
        return accept;
    }
    const std::vector<std::string>& GetTokenNames() const override { return DefaultTokenNames(); }
    CPageSetupDefaults GetPageSetupDefaults() const override { return {}; }
    bool IsValidView(const IPageView*) const override { return true; }
    IDrawingContext& GetScreenContext() override { return screen; }
    // One object is both host and sheets, so registering it once lets the edit methods reach the
    // functions above.
    IElementDialogs* GetElementDialogs() override { return this; }

    CRecordingDrawingContext screen;
    // The answer of the graph and axis sheets: true acts as OK, false as Cancel.
    bool accept = true;
    double majorStep = 0.0;
    // Neither 0 nor 1, so a sheet that did not open can't be mistaken for one that was handed a
    // cleared flag.
    int seenRaster = -1;
    int seenUnits = -1;
};

// Holds what the sheet tests need. Members are destroyed in reverse order, so the graph goes
// first, while the sheets and the application services it may use still exist.
class GraphSheets : public ::testing::Test {
protected:
    void SetUp() override { SetGraphicsHost(&sheets); }
    // Runs before the members are destroyed, so the global host pointer does not outlive the
    // sheets it points to. It also leaves later tests without a host.
    void TearDown() override { SetGraphicsHost(nullptr); }
    FakeAppServices app;
    CGraphSheets sheets;
    GraphInBlock g;
};

} // namespace

TEST(Graph, NewGraphDefaults)
{
    CGraph graph;
    EXPECT_EQ(graph.m_GraphStyle, GRAPH_HISTOGRAM);
    EXPECT_EQ(graph.m_HorizGrid, 0);
    EXPECT_EQ(graph.m_VertGrid, 0);
    EXPECT_EQ(graph.m_LinePen, (CPen{PenStyle::Solid, 0, 0}));
    EXPECT_EQ(graph.m_GridPen, (CPen{PenStyle::Dot, 1, 0}));
    EXPECT_EQ(graph.m_FillUnder, 1);
    EXPECT_EQ(graph.m_FillColor, 0u);
    EXPECT_EQ(graph.m_BorderLeft + graph.m_BorderRight + graph.m_BorderTop + graph.m_BorderBottom, 0);
    // -1 means no place in the block yet; SetResult supplies the real index.
    EXPECT_EQ(graph.m_GraphIndex, -1);
    EXPECT_EQ(graph.GetKind(), KIND_GRAPH);
    EXPECT_EQ(graph.GetXAxis()->GetKind(), KIND_XAXIS);
    EXPECT_EQ(graph.GetYAxis()->GetKind(), KIND_YAXIS);
    EXPECT_EQ(graph.GetXAxis()->m_Label, "Time (sec)");
    EXPECT_EQ(graph.GetYAxis()->m_MinType, RANGE_FIXED);
    EXPECT_EQ(graph.GetYAxis()->m_TickFormat, "%.1f");
    EXPECT_EQ(graph.GetNeuronMin(), 0.0);
    EXPECT_EQ(graph.GetNeuronMax(), 1.0);
}

TEST(Graph, AxesArePlacedByTheOptions)
{
    CCoreOptions& options = GetCoreOptions();
    // The options are shared by the whole program. They are put back straight after construction,
    // which also shows that the positions are read in the constructor and that a failed check
    // can't leak them into other tests.
    const CCoreOptions saved = options;
    options.m_XPos = -0.1;
    options.m_YPos = -0.2;
    CGraph graph(DRect(1.0, 1.0, 3.0, 2.5), 96.0);
    options = saved;
    const CXAxis& x = *graph.GetXAxis();
    const CYAxis& y = *graph.GetYAxis();
    EXPECT_EQ(x.m_YUnits, UNITS_INCHES_RIGHT);
    EXPECT_EQ(x.m_Anchor.top, -0.1);
    // A negative offset puts the axis outside the graph: 0.1 inch below the bottom edge, 2.5 + 0.1
    // = 2.6. For the Y axis it is 0.2 inch left of the left edge, 1.0 - 0.2 = 0.8.
    EXPECT_NEAR(x.m_Rect.top, 2.6, 1e-12);
    EXPECT_EQ(x.m_Rect.left, 1.0);
    EXPECT_EQ(x.m_Rect.right, 3.0);
    EXPECT_EQ(y.m_XUnits, UNITS_INCHES_LEFT);
    EXPECT_EQ(y.m_XAlign, ALIGN_FAR);
    EXPECT_NEAR(y.m_Rect.right, 0.8, 1e-12);
    EXPECT_EQ(y.m_Rect.top, 1.0);
    EXPECT_EQ(y.m_Rect.bottom, 2.5);
    // The title sits centred above the graph.
    const CText& title = dynamic_cast<const CText&>(*graph.GetChild(2));
    EXPECT_EQ(title.m_XAlign, ALIGN_CENTER);
    EXPECT_EQ(title.m_Anchor.top, 1.05);
    EXPECT_LT(title.m_Rect.bottom, 1.0);
}

TEST(Graph, SetResultBindsTheRangesAndTheTexts)
{
    GraphInBlock g;
    CPar neuron("sig001a", PAR_TIMESTAMPS);
    // The numbers are the data's range, 2 to 12 in Y, then -0.5 to 1.5 in X. The global range
    // given to SetResult is wider, -1 to 20, so the checks can tell the two apart.
    auto result = MakeResult("sig001a", &neuron, 2.0, 12.0, -0.5, 1.5);
    CParList params;
    g.graph.SetResult(0, &params, result.get(), -1.0, 20.0, 3);
    EXPECT_EQ(g.graph.m_GraphIndex, 3);
    EXPECT_EQ(g.graph.m_pResultVar, &neuron);
    EXPECT_EQ(g.graph.m_DataRect.left, -0.5);
    EXPECT_EQ(g.graph.m_DataRect.right, 1.5);
    EXPECT_EQ(g.graph.GetLocalMin(), 2.0);
    EXPECT_EQ(g.graph.GetLocalMax(), 12.0);
    EXPECT_EQ(g.graph.GetLocalMean(), 7.0);
    EXPECT_EQ(g.graph.GetGlobalMax(), 20.0);
    // The Y axis's default range: fixed 0 up to the graph's maximum.
    EXPECT_EQ(g.graph.m_DataRect.bottom, 0.0);
    // The local maximum 12, not the global 20, sets the top.
    EXPECT_EQ(g.graph.m_DataRect.top, 12.0);
    EXPECT_EQ(g.X().m_Minimum, -0.5);
    const CText& title = dynamic_cast<const CText&>(*g.graph.GetChild(2));
    EXPECT_EQ(title.GetShownText(), "sig001a");

    // Must drop the variable together with the result, as the graph owns neither: both belong to
    // this test.
    g.graph.DetachResult();
    EXPECT_EQ(g.graph.GetResult(), nullptr);
    EXPECT_EQ(g.graph.m_pResultVar, nullptr);
}

TEST(Graph, VarNameOfOneVariableAgainstReferences)
{
    // In these rows the reference is added for type 3 with reference type 0, type 6 with reference
    // type 1, and type 4 with filter type 1. A second selected variable suppresses it, as row four
    // shows against row one, and type 0 goes without it.
    struct Case { int type, refType, filterType, selected; const char* expected; };
    for (const Case& c : {
             Case{3, 0, 0, 1, "sig001a vs Event001"},
             Case{3, 1, 2, 1, "sig001a"},
             Case{3, 2, 1, 1, "sig001a"},
             Case{3, 0, 0, 2, "sig001a"},
             Case{6, 1, 0, 1, "sig001a vs Event001"},
             Case{4, 0, 0, 1, "sig001a"},
             Case{4, 0, 1, 1, "sig001a vs Event001"},
             Case{0, 1, 1, 1, "sig001a"},
         }) {
        GraphInBlock g;
        g.block.selectedVariables = c.selected;
        CPar neuron("sig001a", PAR_TIMESTAMPS);
        // The line break in the name must turn into a space when the reference is shown: "sig001a
        // vs Event001".
        auto result = MakeResult("sig001a\nvs Event001", &neuron, 0.0, 1.0);
        // Three choices in each list keep the indexes 0 to 2 used by the table within range.
        CParList params{new CPar("Ref. type", c.refType, "a\nb\nc\n"), new CPar("Int. filter type", c.filterType,
                                                                                 "a\nb\nc\n")};
        g.graph.SetResult(c.type, &params, result.get(), 0.0, 1.0, 0);
        EXPECT_EQ(Expand(g.graph, "<VarName>"), c.expected)
            << c.type << " " << c.refType << " " << c.filterType << " " << c.selected;
        // Reached even after a mismatch, because EXPECT checks do not leave the loop body.
        FreeList(params);
    }
}

TEST(Graph, GraphTokens)
{
    GraphInBlock g;
    CPar neuron("sig001a", PAR_TIMESTAMPS);
    CPar reference("Event001", PAR_TIMESTAMPS);
    reference.m_Timestamps = {10, 20, 30};
    auto result = MakeResult("sig001a\nby\nEvent001", &neuron, 0.0, 1.0);
    result->m_pRefVar = &reference;
    CParList params{new CPar("Bin (sec)", 0.0025)};
    g.block.tokens = {{"<RefName>", "from block"}, {"<DefYLabel>", "Counts/bin"}};

    // Nothing bound: the graph's own tokens stay as written.
    EXPECT_EQ(Expand(g.graph, "<ResName>"), "<ResName>");
    EXPECT_EQ(Expand(g.graph, "<VarName>"), "<VarName>");
    EXPECT_EQ(Expand(g.graph, "<BinMS>"), "<BinMS>");
    EXPECT_EQ(Expand(g.graph, "<Bin>"), "<Bin>");
    EXPECT_EQ(Expand(g.graph, "<FileName>"), "<FileName>");
    // This token is offered to the block even while the graph has no result, unlike the five
    // before it.
    EXPECT_EQ(Expand(g.graph, "<RefName>"), "from block");

    g.graph.SetResult(0, &params, result.get(), 0.0, 1.0, 0);
    // With the block's answer gone, the graph has to fall back to the name of the result's
    // reference variable.
    g.block.tokens.erase("<RefName>");
    EXPECT_EQ(Expand(g.graph, "<ResName>"), "sig001a by Event001");
    // The bin of 0.0025 seconds in milliseconds: 0.0025 * 1000 = 2.5.
    EXPECT_EQ(Expand(g.graph, "<BinMS>"), "2.5");
    EXPECT_EQ(Expand(g.graph, "<Bin>"), "0.0025");
    EXPECT_EQ(Expand(g.graph, "<RefName>"), "Event001");
    // The number of timestamps in the reference variable, here 10, 20 and 30.
    EXPECT_EQ(Expand(g.graph, "<NumRef>"), "3");
    // What the graph does not know goes to the block, which may leave it.
    EXPECT_EQ(Expand(g.graph, "<DefYLabel>"), "Counts/bin");
    EXPECT_EQ(Expand(g.graph, "<Smooth>"), "<Smooth>");
    // The exact list proves the order of lookup: "<RefName>" and "<NumRef>" are put to the block
    // before the graph answers, while "<ResName>", "<VarName>" and the bin tokens do not reach it.
    // It is compared before the label below is expanded, since that may ask again.
    EXPECT_EQ(g.block.tokensAsked, (std::vector<std::string>{"<RefName>", "<RefName>", "<NumRef>", "<DefYLabel>",
                                                             "<Smooth>"}));

    // Axis labels fill in the first occurrence of each token only.
    g.X().m_Label = "<DefYLabel> and <DefYLabel>, <AnTitle>";
    g.X().ExpandLabel();
    EXPECT_EQ(g.X().GetExpandedLabel(), "Counts/bin and <DefYLabel>, <AnTitle>");
    FreeList(params);
}

TEST(Graph, AddTitleTextAddsOneTitle)
{
    CGraph graph;
    graph.RemoveChild(graph.GetChild(2));
    // Differs from the title's token in case alone, and must not be taken for a title.
    auto* lower = new CText(DRect(1.0, 0.6, 2.0, 1.0), &graph, "<varname>", 0, 8.0, 96.0);
    graph.AddChild(lower, 0);
    EXPECT_EQ(graph.AddTitleText(), 1);
    // Now the exact "<VarName>" text exists, so the second call finds it and adds nothing.
    EXPECT_EQ(graph.AddTitleText(), 0);
    // Two axes, the lower-case text and the one new title. ASSERT is used because the next line
    // reads child 3.
    ASSERT_EQ(graph.GetChildCount(), 4);
    EXPECT_EQ(dynamic_cast<CText&>(*graph.GetChild(3)).m_Text, "<VarName>");
    EXPECT_EQ(graph.m_SelectedChild, -1);
}

TEST(Graph, ClearZeroFixedMin)
{
    struct Case { int minType; double fixedMin; int wantType; };
    // Both conditions must hold for a change to the local range: a fixed minimum of 0.5 stays, and
    // so does a global range whose unused fixed value is 0.
    for (const Case& c : {Case{RANGE_FIXED, 0.0, RANGE_LOCAL}, Case{RANGE_FIXED, 0.5, RANGE_FIXED},
                          Case{RANGE_GLOBAL, 0.0, RANGE_GLOBAL}}) {
        CGraph graph;
        graph.GetYAxis()->m_MinType = c.minType;
        graph.GetYAxis()->m_FixedMin = c.fixedMin;
        graph.ClearZeroFixedMin();
        EXPECT_EQ(graph.GetYAxis()->m_MinType, c.wantType) << c.fixedMin;
    }
    CGraph graph;
    graph.GetYAxis()->m_MinType = RANGE_LOCAL;
    graph.GetYAxis()->SetZeroFixedMin();
    EXPECT_EQ(graph.GetYAxis()->m_MinType, RANGE_FIXED);
    EXPECT_EQ(graph.GetYAxis()->m_FixedMin, 0.0);
}

TEST(Graph, AxesShownPerAnalysisType)
{
    struct Case { int type; int xShown, yShown; };
    // Type 0 shows both axes, 5 the X axis alone, 7 and 20 neither. Type 13 shows both and is the
    // one row that turns the Y axis into a colour scale.
    for (const Case& c : {Case{0, 1, 1}, Case{5, 1, 0}, Case{7, 0, 0}, Case{20, 0, 0}, Case{13, 1, 1}}) {
        GraphInBlock g;
        CParList results;
        // release hands the result over to the list, and FreeList deletes it at the end of the
        // row.
        results.push_back(MakeResult("r", nullptr, 0.0, 100.0).release());
        g.X().m_ShowNumerics = SHOW_EDGE_ONLY;
        g.Y().m_ShowNumerics = SHOW_EDGE_ONLY;
        g.graph.SetAxesForType(results, 0, c.type);
        EXPECT_EQ(g.X().m_Shown, c.xShown) << c.type;
        EXPECT_EQ(g.Y().m_Shown, c.yShown) << c.type;
        EXPECT_EQ(g.Y().m_ColorScaleMode, c.type == 13 ? 1 : 0);
        // A hidden axis must not reserve room, even though its numerics are switched on above.
        EXPECT_EQ(g.graph.GetXAxisMargin() > 0, c.xShown == 1) << c.type;
        EXPECT_EQ(g.graph.GetYAxisMargin() > 0, c.yShown == 1) << c.type;
        // No host is installed in this test, so the sheet can't open.
        EXPECT_EQ(g.graph.EditYAxisProperties(), 0);
        FreeList(results);
    }
}

TEST(Graph, ScaleAxesPullsThemToTheGraphAndShrinksTicks)
{
    CGraph graph;
    graph.ScaleAxes(0.75);
    EXPECT_EQ(graph.GetXAxis()->m_Anchor.top, 0.0);
    EXPECT_EQ(graph.GetYAxis()->m_Anchor.left, 0.0);
    // A tick size of 4 scaled by 0.75.
    EXPECT_EQ(graph.GetXAxis()->m_TickSize, 3.0);
    EXPECT_NEAR(graph.GetYAxis()->m_Rect.right, graph.m_Rect.left, 1e-12);
    // Ten halvings would take 3.0 to about 0.003; the size stops at 1.0 so that ticks stay
    // visible.
    for (int i = 0; i < 10; ++i) graph.ScaleAxes(0.5);
    EXPECT_EQ(graph.GetYAxis()->m_TickSize, 1.0);
}

TEST(Graph, ParameterListByPosition)
{
    CGraph graph;
    CParList list;
    graph.FillParameterList(list);
    ASSERT_EQ(list.size(), 16u);
    EXPECT_EQ(list[0]->GetChoiceList(), "Polyline\nVertical lines\nBars\nHistogram\n");
    EXPECT_EQ(list[14]->GetChoiceList(), "None\nAll Y major\nY=0 only");
    list[0]->m_IntValue = GRAPH_POLYLINE;
    list[1]->SetNumber(3.0);  // "Line thickness"
    list[13]->SetNumber(1.5); // "Grid thickness"
    // Exchanges the pointers, so each thickness sits under the other's position. The line then
    // takes 1.5 and the grid 3.0, which proves that names are ignored and that the order of
    // entries must match between filling and applying.
    std::swap(list[1], list[13]);
    graph.ApplyParameterList(list);
    EXPECT_EQ(graph.m_GraphStyle, GRAPH_POLYLINE);
    EXPECT_EQ(graph.m_Line.thickness, 1.5);
    EXPECT_EQ(graph.m_Grid.thickness, 3.0);
    // 1.5 points at 96 dpi: 1.5 / 72 * 96 = 2 pixels.
    EXPECT_EQ(graph.m_LinePen.width, 2);
    FreeList(list);
}

TEST(Graph, ColorScaleRangeFromTheBlockSettings)
{
    struct Case { int minType, maxType; double zMin, zMax, wantMin, wantMax; };
    // Type 0 keeps the range passed in, 1 to 9; type 1 takes the global one; type 2 the fixed one,
    // -3 to 30. Globals still at DBL_MAX and -DBL_MAX count as unset and leave 1 to 9. In the last
    // row the minimum 20 lies above the maximum 9, so the maximum becomes 20 + 1 = 21.
    for (const Case& c : {Case{0, 0, 5, 50, 1, 9}, Case{1, 1, 5, 50, 5, 50}, Case{1, 1, DBL_MAX, -DBL_MAX, 1, 9},
                          Case{2, 2, 5, 50, -3, 30}, Case{0, 2, 0, 0, 1, 30}, Case{2, 0, 0, 0, -3, 9},
                          Case{1, 0, 20, 0, 20, 21}}) {
        CColorScaleSettings s;
        s.minType = c.minType;
        s.maxType = c.maxType;
        s.globalZMin = c.zMin;
        s.globalZMax = c.zMax;
        s.fixedMin = -3.0;
        s.fixedMax = 30.0;
        double min = 1.0;
        double max = 9.0;
        ResolveColorScaleRange(s, min, max);
        EXPECT_EQ(min, c.wantMin) << c.minType << " " << c.maxType;
        EXPECT_EQ(max, c.wantMax) << c.minType << " " << c.maxType;
    }
}

TEST(GraphDraw, FrameChildrenAndRecords)
{
    struct Case { int drawMode; int index; bool frame; size_t records; };
    // An index of -1 still draws the frame but stores no axis records, since there is no place in
    // the block to store them under.
    for (const Case& c : {Case{DRAW_ALL, 0, true, 2}, Case{DRAW_AXES_ONLY, 1, true, 2}, Case{DRAW_ALL, -1, true, 0},
                          Case{DRAW_NOTHING, 0, false, 0}}) {
        GraphInBlock g;
        CPar neuron("sig001a", PAR_TIMESTAMPS);
        auto result = MakeResult("sig001a", &neuron, 0.0, 5.0);
        g.graph.SetResult(0, nullptr, result.get(), 0.0, 5.0, c.index);
        g.graph.SetDrawSource(c.drawMode);
        g.graph.m_InLastRow = 1;
        CRecordingDrawingContext dc;
        g.graph.Draw(dc);
        EXPECT_EQ(!dc.OpsOf(DrawOpKind::FillRect).empty(), c.frame) << c.drawMode;
        // The axes' records follow the data's (plot and scale) when drawn.
        std::vector<CFakeGraphBlock::Store> axes;
        for (const auto& s : g.block.stores)
            if (s.what == "xaxis" || s.what == "yaxis") axes.push_back(s);
        // Stops here on a mismatch, because the lines below index into the vector.
        ASSERT_EQ(axes.size(), c.records) << c.drawMode << " " << c.index;
        if (c.records) {
            EXPECT_EQ(axes[0].what, "xaxis");
            EXPECT_EQ(axes[0].graph, c.index);
            EXPECT_EQ(axes[0].pixels, g.X().GetPixelRect());
            EXPECT_EQ(axes[1].what, "yaxis");
            // A full draw stores plot, scale and both axes; drawing the axes alone leaves the
            // first two out.
            EXPECT_EQ(g.block.stores.size(), c.drawMode == DRAW_ALL ? 4u : 2u);
        }
        const auto texts = dc.Texts();
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "sig001a"), c.frame ? 1 : 0);
    }

    // Nothing bound: nothing drawn.
    CGraph graph;
    CRecordingDrawingContext dc;
    graph.Draw(dc);
    EXPECT_TRUE(dc.Ops().empty());
}

TEST(GraphDraw, OffScreenCellsStillDrawTheirAxes)
{
    GraphInBlock g;
    auto result = MakeResult("r", nullptr, 0.0, 5.0);
    g.graph.SetResult(0, nullptr, result.get(), 0.0, 5.0, 0);
    CRecordingDrawingContext dc;
    dc.SetClipRect({0, 0, 100, 100}); // the graph lies right of and below it
    g.graph.Draw(dc);
    EXPECT_TRUE(dc.OpsOf(DrawOpKind::FillRect).empty());
    EXPECT_FALSE(dc.OpsOf(DrawOpKind::LineTo).empty());
    // Two entries against the four of a full draw: the data's plot and scale are skipped along
    // with the background.
    EXPECT_EQ(g.block.stores.size(), 2u);
}

TEST(GraphDraw, IntegerTicksForEpochCounts)
{
    GraphInBlock g;
    // The X range 0.5 to 6.5 has no whole number at its ends, so the first tick must move up to
    // 1.0 and the step must be 1.
    auto result = MakeResult("r", nullptr, 0.0, 5.0, 0.5, 6.5);
    g.graph.m_InLastRow = 1;
    g.graph.SetResult(22, nullptr, result.get(), 0.0, 5.0, 0);
    CRecordingDrawingContext dc;
    g.graph.Draw(dc);
    EXPECT_EQ(g.X().m_IntegerTicks, 1);
    EXPECT_EQ(g.X().m_MajorStep, 1.0);
    EXPECT_EQ(g.X().m_FirstMajorTick, 1.0);
    // The same graph is bound again to show that the integer setting is cleared for another type
    // and does not linger.
    g.graph.SetResult(17, nullptr, result.get(), 0.0, 5.0, 0);
    g.graph.Draw(dc);
    EXPECT_EQ(g.X().m_IntegerTicks, 0);
    EXPECT_EQ(g.Y().m_TopDown, 1);
}

TEST_F(GraphSheets, GraphSheetCopiesBackOnOk)
{
    g.graph.m_EditAsRaster = 1;
    EXPECT_EQ(g.graph.EditProperties(), 1);
    EXPECT_EQ(sheets.seenRaster, 1);
    EXPECT_EQ(g.graph.m_GraphStyle, GRAPH_BARS);
    EXPECT_EQ(g.graph.m_RasterMaxRows, 12);
    // The request to edit as a raster lasts for one sheet; the second call below therefore sees 0.
    EXPECT_EQ(g.graph.m_EditAsRaster, 0);
    EXPECT_EQ(g.graph.m_BorderLeft, 1);
    EXPECT_EQ(g.graph.m_GridPen, (CPen{PenStyle::Solid, 4, 0}));

    sheets.accept = false;
    // Differs from the bars the sheet writes, so a cancelled edit that leaked through would show.
    g.graph.m_GraphStyle = GRAPH_POLYLINE;
    EXPECT_EQ(g.graph.EditProperties(), 0);
    EXPECT_EQ(g.graph.m_GraphStyle, GRAPH_POLYLINE);
    EXPECT_EQ(sheets.seenRaster, 0);
}

TEST_F(GraphSheets, ZeroMajorStepIsComputedAfterAMessage)
{
    EXPECT_EQ(g.graph.EditXAxisProperties(), 1);
    EXPECT_EQ(sheets.seenUnits, UNITS_INCHES_RIGHT);
    ASSERT_EQ(app.m_Messages.size(), 1u);
    EXPECT_EQ(app.m_Messages[0].text,
              "Major Numeric step cannot be zero or negative.\nMajor step will be computed by Velmora");
    // The sheet had switched automatic steps off; the unusable step switches them on again.
    EXPECT_EQ(g.X().m_MajorAuto, 1);
    EXPECT_GT(g.X().m_MajorStep, 0.0);
    EXPECT_EQ(g.X().m_Label, "Lag (ms)");
    EXPECT_EQ(g.X().m_LabelFontSpec.size, 1.0);
    EXPECT_EQ(g.X().m_MultiplyBy, 1000.0);

    // A positive step is kept without a message.
    sheets.majorStep = 250.0;
    EXPECT_EQ(g.graph.EditXAxisProperties(), 1);
    // Messages accumulate, so a count still at 1 means that the second edit added none.
    EXPECT_EQ(app.m_Messages.size(), 1u);
    EXPECT_EQ(g.X().m_MajorAuto, 0);
}

TEST_F(GraphSheets, NegativeMinorStepOfTheYAxis)
{
    EXPECT_EQ(g.graph.EditYAxisProperties(), 1);
    ASSERT_EQ(app.m_Messages.size(), 1u);
    EXPECT_EQ(app.m_Messages[0].text,
              "Minor Numeric step cannot be zero or negative.\nMinor step will be computed by Velmora");
    EXPECT_EQ(g.Y().m_MinorAuto, 1);
    EXPECT_GT(g.Y().m_MinorStep, 0.0);
    EXPECT_EQ(g.Y().m_TicksStyle, YTICKS_BOTH);
    EXPECT_EQ(g.graph.m_DataRect.bottom, -5.0);

    sheets.accept = false;
    EXPECT_EQ(g.graph.EditYAxisProperties(), 0);
    // The cancelled sheet again wrote a step of -1.0. No second message shows that the data is
    // checked after OK and not after Cancel.
    EXPECT_EQ(app.m_Messages.size(), 1u);
}

TEST(GraphSheetsWithoutHost, NothingOpensAndNothingChanges)
{
    CGraph graph;
    EXPECT_EQ(graph.EditProperties(), 0);
    EXPECT_EQ(graph.EditXAxisProperties(), 0);
    EXPECT_EQ(graph.EditYAxisProperties(), 0);
    EXPECT_EQ(graph.GetXAxis()->m_Label, "Time (sec)");
}
