// Perievent rasters on the recording context: trials, sorting, the row
// limit, background intervals, ticks, markers and continuous strips. The
// window is -0.5..0.5 s across 192 pixels (192 pixels a second) from
// x = 144; the plot spans y = 192..336.

#include "GraphDrawFixture.h"
#include "graphics/ColorTables.h"
#include "graphics/MarkerPolygon.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr CRect kRasterPlot{144, 192, 336, 336};

// A perievent raster result: the data variable in the first column, the
// reference as the result's own.
std::unique_ptr<CPar> RasterResult(CPar* var, CPar* ref)
{
    auto result = ReferenceResult(var, -0.5, 0.5, 0.0, 1.0);
    result->m_pRefVar = ref;
    result->m_pObject = ref;
    return result;
}

// The tick x of each row, top row first (one tick per row in these tests).
std::vector<int> RowXs(const CRecordingDrawingContext& dc)
{
    auto lines = VerticalLines(dc);
    std::sort(lines.begin(), lines.end(), [](const VLine& a, const VLine& b) { return a.top < b.top; });
    std::vector<int> xs;
    for (const VLine& l : lines) xs.push_back(l.x);
    return xs;
}

struct Raster {
    Raster()
    {
        g.graph.m_pDoc = &dd.doc;
        UseLocalRange(g.graph);
    }
    void Bind(CPar* var, CPar* ref)
    {
        result = RasterResult(var, ref);
        g.graph.SetResult(6, &params.list, result.get(), 0.0, 1.0, 0);
    }
    DrawDoc dd;
    Params params;
    GraphInBlock g;
    std::unique_ptr<CPar> result;
    CRecordingDrawingContext dc;
};

} // namespace

TEST(GraphRaster, OneTrialFillsThePlotWithBottomAlignedTicks)
{
    Raster r;
    CPar* ref = r.dd.Timestamps("ref", {10000});
    CPar* n = r.dd.Timestamps("n", {9400, 9500, 10000, 10499, 10500});
    r.Bind(n, ref);
    r.g.graph.Draw(r.dc);
    ASSERT_EQ(r.dc.OpsOf(DrawOpKind::Segments).size(), 1u);
    // 80 % of 144 rows; t + t0 at the left edge, t + t1 left out.
    EXPECT_EQ(VerticalLines(r.dc), (std::vector<VLine>{{144, 221, 336}, {240, 221, 336}, {335, 221, 336}}));
    EXPECT_EQ(r.dc.OpsOf(DrawOpKind::Segments)[0].pen, r.g.graph.m_RasterPen);
    const auto plots = StoresOf(r.g.block, "plot");
    ASSERT_EQ(plots.size(), 1u);
    EXPECT_EQ(plots[0]->subPlot, 1);
    EXPECT_EQ(plots[0]->pixels, kRasterPlot);
    EXPECT_EQ(plots[0]->data.top, 0.0);
    EXPECT_EQ(plots[0]->data.bottom, 1.0); // the row count
    // The raster has no Y axis of its own.
    EXPECT_EQ(r.g.Y().m_Shown, 0);
}

TEST(GraphRaster, CustomTickHeightAndRowLimit)
{
    Raster r;
    CPar* ref = r.dd.Timestamps("ref", {10000, 20000, 30000});
    CPar* n = r.dd.Timestamps("n", {10000, 20100, 29900});
    r.g.graph.m_RasterLimitRows = 1;
    r.g.graph.m_RasterMaxRows = 2;
    r.g.graph.m_RasterCustomTick = 1;
    r.g.graph.m_RasterTickHeight = 6.0; // 8 pixels
    r.Bind(n, ref);
    r.g.graph.Draw(r.dc);
    // Two rows of 72 pixels; the third trial is left out.
    EXPECT_EQ(VerticalLines(r.dc), (std::vector<VLine>{{240, 256, 264}, {259, 328, 336}}));
    EXPECT_EQ(StoresOf(r.g.block, "plot").at(0)->data.bottom, 2.0);
}

TEST(GraphRaster, TrialsSortedByTheirSortEvent)
{
    struct Case {
        int sortTrials;
        int sortEvent;
        std::vector<int32_t> sortTicks;
        bool useSortVar;
        std::vector<int> rowXs;
    };
    // Trial 1 shows its tick at x 240, trial 2 at 259, trial 3 at 220.
    const Case cases[] = {
        {0, 0, {10100, 20050}, true, {240, 259, 220}},
        {1, 0, {10100, 20050}, true, {259, 240, 220}},  // no following event: last
        {2, 0, {10100, 20050}, true, {220, 240, 259}},  // descending: first
        {1, 1, {15000, 25000}, true, {259, 220, 240}},  // no earlier event: last
        {2, 1, {15000, 25000}, true, {240, 259, 220}},
        {1, 2, {10100, 19000}, true, {220, 259, 240}},  // nearest, signed
        {1, 0, {10100, 20050}, false, {240, 259, 220}}, // "Sort ref." -1
        {1, 0, {}, true, {240, 259, 220}},              // no sort events
    };
    for (const Case& c : cases) {
        Raster r;
        CPar* ref = r.dd.Timestamps("ref", {10000, 20000, 30000});
        CPar* n = r.dd.Timestamps("n", {10000, 20100, 29900});
        r.dd.Timestamps("sort", c.sortTicks);
        r.params.Int("Sort trials", c.sortTrials).Int("Sort event", c.sortEvent).Int("Sort ref.", c.useSortVar ? 2 : -1);
        r.Bind(n, ref);
        r.g.graph.Draw(r.dc);
        EXPECT_EQ(RowXs(r.dc), c.rowXs) << c.sortTrials << " " << c.sortEvent;
    }
}

TEST(GraphRaster, TrialsFollowTheFilterAndTheSelectedRange)
{
    Raster r;
    CPar* ref = r.dd.Timestamps("ref", {10000, 20000, 30000});
    CPar* n = r.dd.Timestamps("n", {10000, 20100, 29900});
    r.dd.Intervals("trials", {15000}, {35000});
    r.params.Int("Interval filter", 1).Int("Select Data", 1).Num("Select Data From (sec)", 0.0).Num(
        "Select Data To (sec)", 25.0);
    r.Bind(n, ref);
    r.g.graph.Draw(r.dc);
    EXPECT_EQ(RowXs(r.dc), (std::vector<int>{259}));

    // A filter index stored with the result wins when the filter type asks.
    Raster s;
    CPar* ref2 = s.dd.Timestamps("ref", {10000, 20000, 30000});
    CPar* n2 = s.dd.Timestamps("n", {10000, 20100, 29900});
    s.dd.Intervals("first", {5000}, {12000});
    s.dd.Intervals("late", {25000}, {35000});
    s.params.Int("Interval filter", 1).Int("Int. filter type", 1);
    s.result = RasterResult(n2, ref2);
    s.result->m_ExtraInt = 2;
    s.g.graph.SetResult(6, &s.params.list, s.result.get(), 0.0, 1.0, 0);
    s.g.graph.Draw(s.dc);
    EXPECT_EQ(RowXs(s.dc), (std::vector<int>{220}));
}

TEST(GraphRaster, BackgroundBehindTheTicks)
{
    Raster r;
    CPar* ref = r.dd.Timestamps("ref", {10000});
    CPar* n = r.dd.Timestamps("n", {10000});
    r.dd.Intervals("bg", {1000, 9800, 10400}, {2000, 10100, 20000});
    CPar* background = r.params.List("Background Intervals");
    // Each entry: a variable's name and the colour to paint with.
    for (const char* name : {"bg", "n", "missing"}) {
        auto* entry = new CPar("background", name);
        entry->m_IntValue = std::string(name) == "bg" ? 0xFF : 0xFF00;
        background->m_SubValues.push_back(entry);
    }
    r.Bind(n, ref);
    r.g.graph.Draw(r.dc);
    std::vector<CRect> painted;
    size_t firstPaint = 0;
    size_t ticks = 0;
    for (size_t i = 0; i < r.dc.Ops().size(); ++i) {
        const CDrawOp& op = r.dc.Ops()[i];
        if (op.kind == DrawOpKind::FillRect && op.color == 0xFF) {
            if (painted.empty()) firstPaint = i;
            painted.push_back(op.rect);
        }
        if (op.kind == DrawOpKind::Segments) ticks = i;
    }
    // 9800..10100 and 10400..10500 of the window 9500..10500.
    EXPECT_EQ(painted, (std::vector<CRect>{{201, 221, 259, 336}, {316, 221, 336, 336}}));
    EXPECT_LT(firstPaint, ticks);
}

TEST(GraphRaster, MarkersInTheirShapesAndColours)
{
    struct Case {
        bool colored;
        int shape;
    };
    for (const Case& c : {Case{false, 4}, Case{true, MARKER_SQUARE}}) {
        Raster r;
        CPar* ref = r.dd.Timestamps("ref", {10000});
        CPar* n = r.dd.Timestamps("n", {});
        r.dd.Timestamps("m", {10250});
        CPar* markers = r.params.List("Markers");
        markers->m_Value = 8.0; // 11 pixels
        auto* entry = new CPar("marker", "m [1]");
        entry->m_IntValue = c.shape;
        entry->m_X = 0x00FF00;
        entry->m_Y = 0xFF0000;
        markers->m_SubValues.push_back(entry);
        markers->m_SubValues.push_back(new CPar("marker", "gone [3]"));
        if (c.colored) markers->m_X = kMarkersWithColors;
        r.Bind(n, ref);
        r.g.graph.Draw(r.dc);
        const auto shapes = r.dc.OpsOf(DrawOpKind::Polygon);
        ASSERT_EQ(shapes.size(), 1u) << c.colored;
        // Centred at 0.25 s, halfway down the first 115 pixels of the row.
        EXPECT_EQ(shapes[0].points, (std::vector<CPoint>{{283, 244}, {283, 254}, {293, 254}, {293, 244}}));
        if (c.colored) {
            EXPECT_EQ(shapes[0].brush, (CBrush{false, 0xFF0000}));
            EXPECT_EQ(shapes[0].pen, (CPen{PenStyle::Solid, 0, 0x00FF00}));
        } else {
            EXPECT_EQ(shapes[0].brush, (CBrush{false, 0}));
            EXPECT_EQ(shapes[0].pen, r.g.graph.m_RasterPen);
        }
    }
}

TEST(GraphRaster, MarkersOutsideThePlotAreSkippedSpikesClamped)
{
    Raster r;
    CPar* ref = r.dd.Timestamps("ref", {10000});
    CPar* n = r.dd.Timestamps("n", {9600, 10250});
    r.dd.Timestamps("m", {9600, 10250});
    CPar* markers = r.params.List("Markers");
    markers->m_Value = 8.0;
    auto* entry = new CPar("marker", "m");
    entry->m_IntValue = 4;
    markers->m_SubValues.push_back(entry);
    r.Bind(n, ref);
    // Twice the plot's scale puts 10250 beyond the right edge.
    EXPECT_EQ(r.g.graph.DrawPerieventRaster(r.dc, kRasterPlot, 384.0, 1.0), 1);
    EXPECT_EQ(VerticalLines(r.dc), (std::vector<VLine>{{182, 221, 336}, {335, 221, 336}}));
    const auto shapes = r.dc.OpsOf(DrawOpKind::Polygon);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].points[0].x, 144 + 38 - 5);
}

TEST(GraphRaster, NothingToDrawGivesNoRows)
{
    Raster r;
    CPar* ref = r.dd.Timestamps("ref", {});
    CPar* n = r.dd.Timestamps("n", {1000});
    r.Bind(n, ref);
    EXPECT_EQ(r.g.graph.DrawPerieventRaster(r.dc, kRasterPlot, 192.0, 1.0), 0);
    r.result->m_pRefVar = nullptr;
    EXPECT_EQ(r.g.graph.DrawPerieventRaster(r.dc, kRasterPlot, 192.0, 1.0), 0);
    // A reference without events inside the filter gives no trials.
    CPar* ref2 = r.dd.Timestamps("ref2", {50000});
    r.dd.Intervals("early", {0}, {1000});
    r.params.Int("Interval filter", 1);
    r.Bind(n, ref2);
    EXPECT_EQ(r.g.graph.DrawPerieventRaster(r.dc, kRasterPlot, 192.0, 1.0), 0);
    EXPECT_TRUE(r.dc.OpsOf(DrawOpKind::Segments).empty());
}

TEST(GraphRaster, HistogramBelowTheRaster)
{
    Raster r;
    CPar* ref = r.dd.Timestamps("ref", {10000});
    CPar* n = r.dd.Timestamps("n", {10000});
    auto result = VectorResult("n", {1, 2, 3, 4}, -0.5, 0.25, 0.0, 4.0);
    result->m_SubValues[0]->m_pObject = n;
    result->m_pRefVar = ref;
    result->m_pVar = n;
    r.params.Num("Hist. height(%)", 45.0);
    r.g.graph.SetResult(6, &r.params.list, result.get(), 0.0, 4.0, 0);
    r.g.graph.Draw(r.dc);
    const auto plots = StoresOf(r.g.block, "plot");
    ASSERT_EQ(plots.size(), 2u);
    // Histogram in the lower 45 %, the raster above a gap of 5 %.
    EXPECT_EQ(plots[0]->subPlot, 0);
    EXPECT_EQ(plots[0]->pixels, (CRect{144, 336 - 64, 336, 336}));
    EXPECT_EQ(plots[0]->label, "n (histogram)");
    EXPECT_EQ(plots[1]->subPlot, 1);
    EXPECT_EQ(plots[1]->pixels, (CRect{144, 192, 336, 336 - 72}));
    EXPECT_EQ(plots[1]->label, "n (raster)");
    EXPECT_EQ(plots[1]->data.bottom, 1.0);
    // The one row fills the raster part; the Y axis spans the histogram.
    EXPECT_EQ(VerticalLines(r.dc).at(0), (VLine{240, 192 + 72 - 57, 192 + 72}));
    EXPECT_DOUBLE_EQ(r.g.Y().m_Rect.top, 3.5 - 1.5 * 0.45);
    EXPECT_EQ(r.g.Y().m_Shown, 1);
    // Drawing again does not shrink it further.
    r.g.graph.Draw(r.dc);
    EXPECT_DOUBLE_EQ(r.g.Y().m_Rect.top, 3.5 - 1.5 * 0.45);
}

TEST(GraphRaster, ContinuousStripsInPaletteColours)
{
    Raster r;
    CPar* ref = r.dd.Timestamps("ref", {10000});
    // One sample a tick from 9500: 400 of 0, 400 of 100, then no data.
    std::vector<int16_t> samples(800, 0);
    std::fill(samples.begin() + 400, samples.end(), int16_t{100});
    CPar* signal = r.dd.Continuous("ad", 1000.0, {9500}, {samples});
    r.params.Num("Bin (sec)", 0.1);
    r.result = RasterResult(signal, ref);
    r.result->m_Extra4 = 0.0;
    r.result->m_Extra5 = 100.0;
    r.result->m_SubValues[0]->m_Extra2 = 0.0;
    r.result->m_SubValues[0]->m_Extra3 = 100.0;
    r.g.graph.SetResult(6, &r.params.list, r.result.get(), 0.0, 1.0, 0);
    r.g.graph.Draw(r.dc);
    int red[256];
    int green[256];
    int blue[256];
    FillPaletteArrays(256, PALETTE_BLUE_TO_RED, red, green, blue);
    const COLORREF low = MakeColor(red[0], green[0], blue[0]);
    const COLORREF high = MakeColor(red[255], green[255], blue[255]);
    std::vector<CDrawOp> cells;
    for (const CDrawOp& op : r.dc.OpsOf(DrawOpKind::FillRect))
        if (op.rect.top == 192 && op.rect.bottom == 192 + 145 && op.rect.Width() < 100) cells.push_back(op);
    ASSERT_EQ(cells.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(cells[static_cast<size_t>(i)].rect.left, 144 + i * 192 / 10);
        EXPECT_EQ(cells[static_cast<size_t>(i)].rect.Width(), 21);
        const COLORREF want = i < 4 ? low : (i < 8 ? high : 0);
        EXPECT_EQ(cells[static_cast<size_t>(i)].color, want) << i;
    }
    EXPECT_EQ(StoresOf(r.g.block, "plot").at(0)->data.bottom, 1.0);
    // The colour bar in the Y axis's place: its 256 bands.
    EXPECT_GE(r.dc.OpsOf(DrawOpKind::FillRect).size(), 10u + 256u);
    EXPECT_EQ(r.g.Y().m_DrawVariant, YDRAW_NORMAL);
}

// Bins of 2.5 ticks over a window of 70 ticks: 28 strips, not a 29th from
// the quotient in seconds landing above 28.
TEST(GraphRaster, ContinuousStripsOfBinsThatAreNoWholeTicks)
{
    Raster r;
    CPar* ref = r.dd.Timestamps("ref", {10000});
    CPar* signal = r.dd.Continuous("ad", 1000.0, {9900}, {std::vector<int16_t>(200, 50)});
    r.params.Num("Bin (sec)", 0.0025);
    r.result = ReferenceResult(signal, -0.035, 0.035, 0.0, 1.0);
    r.result->m_pRefVar = ref;
    r.result->m_pObject = ref;
    r.result->m_Extra4 = 0.0;
    r.result->m_Extra5 = 100.0;
    r.g.graph.SetResult(6, &r.params.list, r.result.get(), 0.0, 1.0, 0);
    r.g.graph.Draw(r.dc);
    size_t cells = 0;
    for (const CDrawOp& op : r.dc.OpsOf(DrawOpKind::FillRect))
        cells += op.rect.top == 192 && op.rect.bottom == 192 + 145 && op.rect.Width() < 100;
    EXPECT_EQ(cells, 28u);
}
