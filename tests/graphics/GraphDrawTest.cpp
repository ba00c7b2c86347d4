// The graph's dispatcher, grid, column styles and time plots, drawn on the
// recording context. The graph lies at pixels 144..336 across and
// 192..336 down.

#include "GraphDrawFixture.h"
#include "analyses/AnalysisTypes.h"
#include "platform/Archive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Feeds small hand-made results to a graph and compares the recorded shapes with pixel positions
// worked out by hand. Some tests call Draw, which picks the drawing by analysis type, stores
// records in the fake block and may change the graph's own settings. Others call DrawColumn,
// DrawGrid or a time plot method directly with kPlot, so that no other part of the graph adds
// shapes. In both ways SetResult binds the result first, and styles, grid and ranges are in place
// before the drawing call.
constexpr CRect kPlot{144, 192, 336, 336};

// Pairs a graph with its own recording. Tests make a new one for each case, because shapes and
// stored records pile up and the counts below assume that both start empty.
struct Drawn {
    GraphInBlock g;
    CRecordingDrawingContext dc;
};

} // namespace

// Draws one and the same four-bin histogram under each draw source. Axis records appear as soon as
// anything is drawn, while the plot record and the filled polygon need DRAW_ALL.
TEST(GraphDrawModes, NothingAxesOnlyAndAll)
{
    struct Case {
        int mode;
        bool anything;
        size_t plotRecords;
        size_t axisRecords;
    };
    for (const Case& c : {Case{DRAW_NOTHING, false, 0, 0}, Case{DRAW_AXES_ONLY, true, 0, 2},
                          Case{DRAW_ALL, true, 1, 2}}) {
        Drawn d;
        // The arguments after the values are the X start, the bin width and the Y range, so these
        // four bins span 0 to 4 in both directions.
        auto result = VectorResult("h", {1, 2, 3, 4}, 0.0, 1.0, 0.0, 4.0);
        UseLocalRange(d.g.graph);
        d.g.graph.SetResult(1, nullptr, result.get(), 0.0, 4.0, 0);
        d.g.graph.SetDrawSource(c.mode);
        d.g.graph.Draw(d.dc);
        EXPECT_EQ(d.dc.Ops().empty(), !c.anything) << c.mode;
        EXPECT_EQ(StoresOf(d.g.block, "plot").size(), c.plotRecords) << c.mode;
        EXPECT_EQ(StoresOf(d.g.block, "xaxis").size() + StoresOf(d.g.block, "yaxis").size(), c.axisRecords);
        // The data (a filled histogram) only with "All".
        EXPECT_EQ(d.dc.OpsOf(DrawOpKind::Polygon).empty(), c.mode != DRAW_ALL) << c.mode;
    }
}

// Runs a plain vector through Draw under many type numbers and counts the "plot" records. The
// numbers just outside the valid range, -1 and kAnalysisTypeCount, must leave none.
TEST(GraphDrawDispatch, RecordsPerType)
{
    struct Case {
        int type;
        size_t plots;
    };
    // Matrix types still keep their plot record; the joint PSTH stores its own.
    for (const Case& c : {Case{1, 1}, Case{2, 1}, Case{7, 0}, Case{13, 1}, Case{14, 1}, Case{15, 1}, Case{16, 1},
                          Case{18, 1}, Case{19, 1}, Case{20, 1}, Case{21, 1}, Case{22, 1}, Case{23, 1}, Case{24, 1},
                          Case{kAnalysisTypeCount, 0}, Case{-1, 0}}) {
        Drawn d;
        auto result = VectorResult("h", {1, 2}, 0.0, 1.0, 0.0, 4.0);
        d.g.graph.SetResult(c.type, nullptr, result.get(), 0.0, 4.0, 0);
        d.g.graph.Draw(d.dc);
        EXPECT_EQ(StoresOf(d.g.block, "plot").size(), c.plots) << c.type;
    }
}

// Type 17 stores its plot record with top and bottom exchanged and leaves the Y range types as
// they were set. Type 25 overwrites both range types in the graph's own Y axis, so the change
// outlasts the drawing.
TEST(GraphDrawDispatch, FlippedRecordAndLocalRangesOfMaps)
{
    Drawn d;
    auto result = VectorResult("m", {1, 2}, 0.0, 1.0, 0.0, 4.0);
    d.g.Y().m_MinType = RANGE_FIXED;
    d.g.Y().m_MaxType = RANGE_GLOBAL;
    d.g.graph.SetResult(17, nullptr, result.get(), 0.0, 4.0, 0);
    d.g.graph.Draw(d.dc);
    const auto plots = StoresOf(d.g.block, "plot");
    ASSERT_EQ(plots.size(), 1u);
    // The stored top is the larger pixel row, which turns the vertical direction of the record
    // round against that of the screen.
    EXPECT_EQ(plots[0]->data.top, d.g.graph.m_DataRect.bottom);
    EXPECT_EQ(plots[0]->data.bottom, d.g.graph.m_DataRect.top);
    EXPECT_EQ(d.g.Y().m_MinType, RANGE_FIXED);
    d.g.graph.SetResult(25, nullptr, result.get(), 0.0, 4.0, 0);
    d.g.graph.Draw(d.dc);
    EXPECT_EQ(d.g.Y().m_MinType, RANGE_LOCAL);
    EXPECT_EQ(d.g.Y().m_MaxType, RANGE_LOCAL);
}

// With Y from 0 the steps close into a polygon on the zero line. With Y from -1 the plot's bottom
// isn't zero, and the same bins come out as an open polyline.
TEST(GraphDrawColumns, HistogramFillsOnlyAboveZero)
{
    struct Case {
        double yMin;
        bool filled;
    };
    for (const Case& c : {Case{0.0, true}, Case{-1.0, false}}) {
        Drawn d;
        auto result = VectorResult("h", {1, 3, 2, 4}, 0.0, 1.0, c.yMin, 4.0);
        UseLocalRange(d.g.graph);
        d.g.graph.SetResult(1, nullptr, result.get(), 0.0, 4.0, 0);
        d.g.graph.Draw(d.dc);
        const auto polygons = d.dc.OpsOf(DrawOpKind::Polygon);
        const auto polylines = d.dc.OpsOf(DrawOpKind::Polyline);
        EXPECT_EQ(polygons.size(), c.filled ? 1u : 0u) << c.yMin;
        EXPECT_EQ(polylines.size(), c.filled ? 0u : 1u) << c.yMin;
        // The size checks above don't stop the test, so at() is used: a missing shape then throws
        // instead of reading past the end of an empty vector.
        const std::vector<CPoint>& pts = c.filled ? polygons.at(0).points : polylines.at(0).points;
        if (c.filled) {
            // From the zero line up the steps and back down: 2 points a bin.
            ASSERT_EQ(pts.size(), 10u);
            EXPECT_EQ(pts.front(), (CPoint{144, 336}));
            // Four units over 144 pixels make 36 pixels a unit, and four bins over 192 make 48
            // pixels a bin. The first bin, of value 1, therefore runs from x 144 to 192 at row
            // 300.
            EXPECT_EQ(pts[1], (CPoint{144, 336 - 36}));
            EXPECT_EQ(pts[2], (CPoint{192, 336 - 36}));
            EXPECT_EQ(pts.back(), (CPoint{336, 336}));
            EXPECT_EQ(polygons[0].brush, (CBrush{false, d.g.graph.m_FillColor}));
        } else {
            ASSERT_EQ(pts.size(), 8u);
            // Five units now share the 144 pixels and the value 1 lies two units above the bottom:
            // 2 * 144 / 5 is 57 in whole pixels, which gives row 279. Without the two ends on the
            // zero line, 8 points remain.
            EXPECT_EQ(pts[0], (CPoint{144, 336 - 2 * 144 / 5}));
        }
        const auto scales = StoresOf(d.g.block, "scale");
        EXPECT_EQ(scales.size(), 1u);
    }
}

// A bin of value 0 has no height of its own and would vanish, so bars and vertical lines both give
// it the single row 335.
TEST(GraphDrawColumns, EmptyBinsStayVisibleAsOnePixel)
{
    for (int style : {GRAPH_BARS, GRAPH_VERTICAL_LINES}) {
        Drawn d;
        auto result = VectorResult("h", {0, 2}, 0.0, 1.0, 0.0, 4.0);
        UseLocalRange(d.g.graph);
        d.g.graph.m_GraphStyle = style;
        d.g.graph.SetResult(1, nullptr, result.get(), 0.0, 4.0, 0);
        d.g.graph.DrawColumn(d.dc, kPlot);
        if (style == GRAPH_BARS) {
            const auto bars = d.dc.OpsOf(DrawOpKind::Rectangle);
            ASSERT_EQ(bars.size(), 2u);
            EXPECT_EQ(bars[0].rect, (CRect{144, 335, 240, 336}));
            // Two bins of 96 pixels each; the value 2 at 36 pixels a unit rises 72 pixels, from
            // row 336 to 264.
            EXPECT_EQ(bars[1].rect, (CRect{240, 336 - 72, 336, 336}));
        } else {
            const auto lines = VerticalLines(d.dc);
            ASSERT_EQ(lines.size(), 2u);
            // Lines stand at the bin centres, 48 pixels into each 96-pixel bin: 144 + 48 = 192 and
            // 192 + 96 = 288.
            EXPECT_EQ(lines[0], (VLine{192, 335, 336}));
            EXPECT_EQ(lines[1], (VLine{288, 264, 336}));
        }
    }
}

namespace {

// A recording of what a device of pixels is given.
class CPixelRecording : public CRecordingDrawingContext {
public:
    // Lets the graph merge the steps that share a pixel column. The flag m_ReducePixelColumns
    // isn't enough: the plain recording in DenseStepsReachADeviceThatKeepsShapesWhole has it set
    // as well and still receives all steps.
    bool DrawsPixels() const override { return true; }
};

} // namespace

// Sixteen bins a pixel column: on a device of pixels each column between
// the first and the last is one line from the row of the highest to one
// past the row of the lowest value the steps pass through there (its
// sixteen bins and the one that steps into it from the left; a bin that is
// not a number stands at the zero line), filled below down to the zero line
// when asked; the first and the last column are the path's own steps
// through them. The plot is 192 pixels across for 192 units and 144 down
// for 144, so a bin's column and a value's row are exact.
TEST(GraphDrawColumns, DenseStepsDrawEachColumnAsTheExtremesOfItsBins)
{
    constexpr int kPerColumn = 16;
    constexpr int kColumns = 192;
    std::vector<double> values(kPerColumn * kColumns);
    // A fixed seed gives the same values in each run, and the unsigned arithmetic wraps by
    // definition.
    uint32_t s = 7;
    for (size_t i = 0; i < values.size(); ++i) {
        s = s * 1664525u + 1013904223u;
        // The shift leaves 7 bits, 0 to 127, and the remainder brings them to 0 to 99, so the
        // values run from 20.25 to 119.25. They stay inside the 0 to 144 range, and no expected
        // row needs clipping.
        values[i] = static_cast<double>(20 + (s >> 25) % 100) + 0.25;
        // Bins 100, 311, 522 and so on are not numbers. As 211 is no multiple of 16, they fall at
        // different places within their columns; none falls into the first or the last sixteen
        // bins, whose rows the path checks use.
        if (i % 211 == 100) values[i] = std::nan("");
    }
    // One unit is one pixel here, so a value's row is its whole part counted up from 336: 57.25
    // lies at row 279. NaN is sorted out before the conversion, since turning it into an int is
    // undefined.
    const auto rowOf = [&values](int i) {
        const double v = values[static_cast<size_t>(i)];
        return std::isnan(v) ? 336 : 336 - static_cast<int>(v);
    };
    for (const bool fill : {false, true}) {
        SCOPED_TRACE(fill ? "filled" : "line");
        GraphInBlock g;
        CPixelRecording dc;
        auto result = VectorResult("h", values, 0.0, 1.0 / kPerColumn, 0.0, 144.0);
        UseLocalRange(g.graph);
        g.graph.m_FillUnder = fill ? 1 : 0;
        // Asks for the reduction, which also needs a device that draws pixels; CPixelRecording
        // supplies that half.
        g.graph.m_ReducePixelColumns = true;
        g.graph.SetResult(1, nullptr, result.get(), 0.0, 144.0, 0);
        g.graph.DrawColumn(dc, kPlot);
        EXPECT_TRUE(dc.OpsOf(DrawOpKind::Polygon).empty());
        // The first column: up from the zero line when filled, through
        // the rows its bins turn at and out to the right; the last: in
        // from the left along the last bin's step, down to the zero line
        // and back along it when filled. A few points each.
        const auto paths = dc.OpsOf(DrawOpKind::Polyline);
        ASSERT_EQ(paths.size(), 2u);
        const std::vector<CPoint>& begin = paths[0].points;
        // Guards the reads of front and back below, while the upper bound of 10 shows that the
        // sixteen bins were reduced and not passed on step by step, which would take about two
        // points a bin.
        ASSERT_GE(begin.size(), 3u);
        EXPECT_LE(begin.size(), 10u);
        EXPECT_EQ(begin.front(), (fill ? CPoint{145, 336} : CPoint{144, rowOf(0)}));
        EXPECT_EQ(begin.back(), (CPoint{145, rowOf(kPerColumn - 1)}));
        // Leaves out both end points, which may lie at x 145; all that is between them must stay
        // in the first pixel column.
        for (size_t k = 1; k + 1 < begin.size(); ++k) EXPECT_EQ(begin[k].x, 144);
        const std::vector<CPoint>& end = paths[1].points;
        ASSERT_GE(end.size(), 2u);
        EXPECT_LE(end.size(), 12u);
        EXPECT_EQ(end.back(), (fill ? CPoint{335, 336} : CPoint{336, rowOf(kPerColumn * kColumns - 1)}));
        const std::vector<VLine> lines = VerticalLines(dc);
        // One line for each x from 145 to 335, so lines[c - 1] belongs to column c. A missing or
        // doubled line would shift all later comparisons, hence the ASSERT.
        ASSERT_EQ(lines.size(), static_cast<size_t>(kColumns - 1));
        std::vector<CRect> fills;
        for (const CDrawOp& op : dc.OpsOf(DrawOpKind::FillRect)) {
            EXPECT_EQ(op.color, g.graph.m_FillColor);
            fills.push_back(op.rect);
        }
        // Walks through the fills in drawing order, as not each column has one. Without filling it
        // stays 0, and the comparison after the loop then demands that no rectangle was drawn at
        // all.
        size_t nextFill = 0;
        if (fill && rowOf(kPerColumn - 1) < 336) {
            ASSERT_LT(nextFill, fills.size());
            EXPECT_EQ(fills[nextFill++], (CRect{144, rowOf(kPerColumn - 1), 145, 336}));
        }
        for (int c = 1; c < kColumns; ++c) {
            SCOPED_TRACE(c);
            // The column's bins and the one stepping into it.
            const int first = c * kPerColumn - 1;
            const int last = c * kPerColumn + kPerColumn - 1;
            // Both start outside the possible rows, so the first bin replaces them. Column 1
            // covers bins 15 to 31, seventeen in all.
            int top = 1 << 30;
            int bottom = -1;
            for (int i = first; i <= last; ++i) {
                top = std::min(top, rowOf(i));
                bottom = std::max(bottom, rowOf(i));
            }
            const int x = 144 + c;
            // The lower end of a line is exclusive, so bottom + 1 includes the lowest row, and a
            // column whose bins share one row still gets one pixel.
            EXPECT_EQ(lines[static_cast<size_t>(c - 1)], (VLine{x, top, bottom + 1}));
            // A bin that is not a number puts bottom at 336, which leaves no space under the line
            // and so no rectangle. Column 6, which holds bin 100, is such a case.
            if (fill && bottom + 1 < 336) {
                ASSERT_LT(nextFill, fills.size());
                EXPECT_EQ(fills[nextFill++], (CRect{x, bottom + 1, x + 1, 336}));
            }
        }
        // Catches surplus rectangles, which the comparisons in the loop can't see.
        EXPECT_EQ(nextFill, fills.size());
    }
}

// Devices that keep shapes are given every step of the same page.
TEST(GraphDrawColumns, DenseStepsReachADeviceThatKeepsShapesWhole)
{
    GraphInBlock g;
    CRecordingDrawingContext dc;
    std::vector<double> values(3072, 5.0);
    // Neighbours alternate between 7 and 5, so there is a real step at each bin and no run of
    // equal values that could be shortened.
    for (size_t i = 0; i < values.size(); i += 2) values[i] = 7.0;
    auto result = VectorResult("h", values, 0.0, 1.0 / 16, 0.0, 144.0);
    UseLocalRange(g.graph);
    g.graph.m_FillUnder = 0;
    g.graph.m_ReducePixelColumns = true;
    g.graph.SetResult(1, nullptr, result.get(), 0.0, 144.0, 0);
    g.graph.DrawColumn(dc, kPlot);
    // Adds up the points of all polylines, so the check holds however the steps are divided
    // between them. Two points a bin make 6144.
    size_t points = 0;
    for (const CDrawOp& op : dc.OpsOf(DrawOpKind::Polyline)) points += op.points.size();
    EXPECT_GE(points, 2u * 3072u);
    EXPECT_TRUE(VerticalLines(dc).empty());
}

// Bins are 48 pixels wide, which puts the first centre at 144 + 24 = 168; the values 1 to 4 rise
// by 36 pixels each, from row 300 to the plot's top at 192.
TEST(GraphDrawColumns, PolylineThroughBinCentresClippedToThePlot)
{
    Drawn d;
    auto result = VectorResult("h", {1, 2, 3, 4}, 0.0, 1.0, 0.0, 4.0);
    UseLocalRange(d.g.graph);
    d.g.graph.m_GraphStyle = GRAPH_POLYLINE;
    d.g.graph.SetResult(1, nullptr, result.get(), 0.0, 4.0, 0);
    d.g.graph.DrawColumn(d.dc, kPlot);
    const auto lines = d.dc.OpsOf(DrawOpKind::Polyline);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].points,
              (std::vector<CPoint>{{168, 300}, {216, 264}, {264, 228}, {312, 192}}));
    ASSERT_TRUE(lines[0].clip.has_value());
    // The clip is one pixel larger than the plot on each side, so the last point, which lies on
    // the top edge, isn't cut.
    EXPECT_EQ(*lines[0].clip, (CRect{143, 191, 337, 337}));
}

// Types 9 and 10 can't keep a histogram or bar style: Draw writes vertical lines into the graph
// itself. Type 12 keeps its polyline and type 1 its histogram.
TEST(GraphDrawColumns, StyleOfTimePlotsBecomesVerticalLinesForGood)
{
    DrawDoc dd;
    CPar* n = dd.Timestamps("n", {1000, 1500, 2000});
    struct Case {
        int type;
        int before;
        int after;
    };
    for (const Case& c : {Case{9, GRAPH_HISTOGRAM, GRAPH_VERTICAL_LINES}, Case{10, GRAPH_BARS, GRAPH_VERTICAL_LINES},
                          Case{12, GRAPH_POLYLINE, GRAPH_POLYLINE}, Case{1, GRAPH_HISTOGRAM, GRAPH_HISTOGRAM}}) {
        Drawn d;
        auto result = ReferenceResult(n, 0.0, 3.0, 0.0, 10.0);
        d.g.graph.m_GraphStyle = c.before;
        d.g.graph.SetResult(c.type, nullptr, result.get(), 0.0, 10.0, 0);
        d.g.graph.Draw(d.dc);
        EXPECT_EQ(d.g.graph.m_GraphStyle, c.after) << c.type;
        // The stored record holds the style in its 16-bit field, 40 bytes
        // into the 94-byte tail before the two empty reserved strings.
        std::vector<unsigned char> bytes;
        CArchive ar(CArchive::store, bytes);
        d.g.graph.Serialize(ar);
        // Closed before the bytes are counted, because the style's place is worked out backwards
        // from the end.
        ar.Close();
        ASSERT_GT(bytes.size(), 96u);
        int16_t stored = 0;
        // Copied byte by byte, since the field may lie at any address in the buffer. The 96 are
        // the 94-byte tail and one byte for each of the two empty strings.
        std::memcpy(&stored, &bytes[bytes.size() - 96 + 40], 2);
        EXPECT_EQ(stored, c.after) << c.type;
    }
}

// Mode 1 draws a line at each major tick, mode 2 the zero line alone, whatever the step is. Zero,
// negative and NaN steps give no tick lines. A step of 1e-9 would mean four thousand million lines
// over the range, and drawing stops at 10000.
TEST(GraphDrawGrid, MajorTicksZeroLineAndBadSteps)
{
    struct Case {
        int mode;
        double step;
        double first;
        size_t lines;
    };
    // Y from 0 to 4 over 144 pixels.
    for (const Case& c : {Case{1, 1.0, 0.0, 5}, Case{2, 1.0, 0.0, 1}, Case{1, 0.0, 0.0, 0}, Case{1, -1.0, 0.0, 0},
                          Case{2, 0.0, 0.0, 1}, Case{1, 1e-9, 0.0, 10000},
                          Case{1, std::numeric_limits<double>::quiet_NaN(), 0.0, 0}}) {
        Drawn d;
        auto result = VectorResult("h", {1, 2}, 0.0, 1.0, 0.0, 4.0);
        UseLocalRange(d.g.graph);
        d.g.graph.SetResult(1, nullptr, result.get(), 0.0, 4.0, 0);
        d.g.graph.m_HorizGrid = c.mode;
        d.g.Y().m_MajorStep = c.step;
        d.g.Y().m_FirstMajorTick = c.first;
        d.g.graph.DrawGrid(d.dc, kPlot);
        const auto lines = d.dc.Lines();
        EXPECT_EQ(lines.size(), c.lines) << c.mode << " " << c.step;
        if (c.lines == 5) {
            // The second tick, at value 1, lies 36 pixels above the bottom and crosses the whole
            // width of the plot.
            EXPECT_EQ(lines[1].points, (std::vector<CPoint>{{144, 300}, {336, 300}}));
            EXPECT_EQ(lines[0].pen, d.g.graph.m_GridPen);
        }
    }
}

// On a printer the dash pattern is cut into separate solid lines. Along 192 pixels the dash-dots
// fit nine whole periods of 21 with two pieces each; a tenth dash begins at 189, which makes 19.
TEST(GraphDrawGrid, PrintedDashesAreSegments)
{
    struct Case {
        int style;
        size_t segments;
    };
    // 0.06 inch is 6 pixels at 96 dpi: dashes of 12 every 18, dots of 3
    // every 6, dash-dots of 12 and 3 every 21 along 192 pixels.
    for (const Case& c : {Case{0, 1}, Case{1, 11}, Case{2, 32}, Case{3, 19}}) {
        Drawn d;
        CRecordingDrawingContext printer(96.0, true);
        auto result = VectorResult("h", {1, 2}, 0.0, 1.0, 0.0, 4.0);
        UseLocalRange(d.g.graph);
        d.g.graph.SetResult(1, nullptr, result.get(), 0.0, 4.0, 0);
        // The zero line alone is drawn, so all recorded lines are pieces of one grid line and can
        // be counted.
        d.g.graph.m_HorizGrid = 2;
        d.g.graph.m_Grid.style = c.style;
        d.g.graph.m_Grid.thickness = 1.5;
        // Runs after the style and thickness have changed and before the drawing, as the grid is
        // drawn with a pen and not with the m_Grid settings themselves.
        d.g.graph.UpdatePens();
        d.g.graph.DrawGrid(printer, kPlot);
        const auto lines = printer.Lines();
        ASSERT_EQ(lines.size(), c.segments) << c.style;
        EXPECT_EQ(lines[0].pen, (CPen{PenStyle::Solid, 2, 0})) << c.style;
        if (c.style == 1) {
            EXPECT_EQ(lines[1].points, (std::vector<CPoint>{{162, 336}, {174, 336}}));
        }
        // The last piece is shortened at the plot's edge: the tenth dash of the dash-dots starts
        // at 333 and would otherwise end at 345.
        for (const CDrawOp& l : lines) EXPECT_LE(l.points[1].x, 336);
    }
}

TEST(GraphDrawTime, TimestampRasterTicksInTheRange)
{
    DrawDoc dd;
    // 0..2 s across 192 pixels: 96 pixels a second.
    CPar* n = dd.Timestamps("n", {0, 500, 1000, 1999, 2000, 2500});
    Params p;
    // Turns the selection on, from 0.2 s to 2 s, which removes the spike at 0 although the view
    // itself begins there.
    p.Int("Select Data", 1).Num("Select Data From (sec)", 0.2).Num("Select Data To (sec)", 2.0);
    Drawn d;
    d.g.graph.m_pDoc = &dd.doc;
    auto result = ReferenceResult(n, 0.0, 2.0, 0.0, 1.0);
    d.g.graph.SetResult(5, &p.list, result.get(), 0.0, 1.0, 0);
    d.g.graph.Draw(d.dc);
    const auto segments = d.dc.OpsOf(DrawOpKind::Segments);
    // All ticks go out in one drawing call, not one call per spike.
    ASSERT_EQ(segments.size(), 1u);
    // 60 % of 144 pixels, centred; the tick at 0 lies before the range and
    // the one at 2 s ends the view.
    EXPECT_EQ(VerticalLines(d.dc), (std::vector<VLine>{{192, 221, 307}, {240, 221, 307}, {335, 221, 307}}));
}

// At 96 pixels a second, 0.500, 0.501 and 0.505 s all land on x 192, while 1.000 and 1.011 s land
// on 240 and 241. Five spikes thus leave three ticks.
TEST(GraphDrawTime, TimestampRasterDrawsOneTickPerPixelColumn)
{
    DrawDoc dd;
    // 96 pixels a second: 0.500 s and 0.501 s share a pixel column.
    CPar* n = dd.Timestamps("n", {500, 501, 505, 1000, 1011});
    Params p;
    Drawn d;
    d.g.graph.m_pDoc = &dd.doc;
    auto result = ReferenceResult(n, 0.0, 2.0, 0.0, 1.0);
    d.g.graph.SetResult(5, &p.list, result.get(), 0.0, 1.0, 0);
    d.g.graph.Draw(d.dc);
    EXPECT_EQ(VerticalLines(d.dc), (std::vector<VLine>{{192, 221, 307}, {240, 221, 307}, {241, 221, 307}}));
}

TEST(GraphDrawTime, CumulativeStaircaseAndTicks)
{
    DrawDoc dd;
    CPar* n = dd.Timestamps("n", {500, 1000, 1500});
    Params p;
    p.Int("Draw Ticks", 1);
    Drawn d;
    // Switches the merging of pixel columns off, so that the full list of corners can be compared.
    d.g.graph.m_ReducePixelColumns = false;
    auto result = ReferenceResult(n, 0.0, 2.0, 0.0, 4.0);
    UseLocalRange(d.g.graph);
    d.g.graph.SetResult(8, &p.list, result.get(), 0.0, 4.0, 0);
    d.g.graph.DrawCumulative(d.dc, kPlot, 96.0, 36.0);
    const auto lines = d.dc.OpsOf(DrawOpKind::Polyline);
    ASSERT_EQ(lines.size(), 1u);
    // Each spike adds a corner before and after its step of 36 pixels, one count. The line starts
    // at the plot's lower left and runs on to the right edge at the last count, 3, which is row
    // 228.
    EXPECT_EQ(lines[0].points, (std::vector<CPoint>{{144, 336},
                                                    {192, 336},
                                                    {192, 300},
                                                    {240, 300},
                                                    {240, 264},
                                                    {288, 264},
                                                    {288, 228},
                                                    {336, 228}}));
    // The ticks of "Draw Ticks" are 4 pixels high and stand on the bottom edge at the x of each
    // step.
    EXPECT_EQ(VerticalLines(d.dc), (std::vector<VLine>{{192, 332, 336}, {240, 332, 336}, {288, 332, 336}}));
}

TEST(GraphDrawTime, InstantFrequencyStyles)
{
    DrawDoc dd;
    // Intervals of 0.5 s and 0.25 s: 2 and 4 per second.
    CPar* n = dd.Timestamps("n", {500, 1000, 1250});
    struct Case {
        int graphStyle;
        int pointsParameter;
        DrawOpKind kind;
        size_t count;
    };
    // Vertical lines are collected in one call and a polyline is one shape, but points are a
    // rectangle each, so two intervals give two. The third case shows the parameter "Graph Style"
    // winning over the graph's own polyline style.
    for (const Case& c : {Case{GRAPH_VERTICAL_LINES, 0, DrawOpKind::Segments, 1},
                          Case{GRAPH_POLYLINE, 0, DrawOpKind::Polyline, 1}, Case{GRAPH_POLYLINE, 1, DrawOpKind::FillRect, 2}}) {
        Params p;
        p.Int("Graph Style", c.pointsParameter);
        Drawn d;
        d.g.graph.m_GraphStyle = c.graphStyle;
        auto result = ReferenceResult(n, 0.0, 2.0, 0.0, 4.0);
        UseLocalRange(d.g.graph);
        d.g.graph.SetResult(9, &p.list, result.get(), 0.0, 4.0, 0);
        d.g.graph.DrawInstantFrequency(d.dc, kPlot, 96.0, 36.0);
        EXPECT_EQ(d.dc.OpsOf(c.kind).size(), c.count) << c.graphStyle << c.pointsParameter;
    }
    Params p;
    Drawn d;
    d.g.graph.m_GraphStyle = GRAPH_VERTICAL_LINES;
    auto result = ReferenceResult(n, 0.0, 2.0, 0.0, 4.0);
    d.g.graph.SetResult(9, &p.list, result.get(), 0.0, 4.0, 0);
    d.g.graph.DrawInstantFrequency(d.dc, kPlot, 96.0, 36.0);
    // Each value stands at the later spike of its interval: 2 per second at 1.0 s is x 240 up to
    // row 264, and 4 per second at 1.25 s is x 264 up to row 192. The first spike ends no interval
    // and has no line.
    EXPECT_EQ(VerticalLines(d.dc), (std::vector<VLine>{{240, 264, 336}, {264, 192, 336}}));
}

TEST(GraphDrawTime, ValuesVsTimeNeedTheirValues)
{
    DrawDoc dd;
    CPar* n = dd.Timestamps("n", {500, 1000, 1500});
    Drawn d;
    d.g.graph.m_GraphStyle = GRAPH_VERTICAL_LINES;
    auto result = ReferenceResult(n, 0.0, 2.0, 0.0, 4.0);
    UseLocalRange(d.g.graph);
    // Fewer values than timestamps: only the pairs are drawn.
    result->m_SubValues[0]->m_Values = {1.0, std::numeric_limits<double>::quiet_NaN()};
    d.g.graph.SetResult(12, nullptr, result.get(), 0.0, 4.0, 0);
    d.g.graph.DrawValuesVsTime(d.dc, kPlot, 96.0, 36.0);
    // The second value is not a number and the third spike has no value, so one line is left, at
    // 0.5 s and 36 pixels high.
    EXPECT_EQ(VerticalLines(d.dc), (std::vector<VLine>{{192, 300, 336}}));
}

// Draws each type number, from one below the valid range to one above it, with four awkward
// results in four styles. There are no expectations: the test passes if all the calls return.
TEST(GraphDrawBadInput, NothingBreaksOnOddResults)
{
    DrawDoc dd;
    CPar* n = dd.Timestamps("n", {});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (int type = -1; type <= kAnalysisTypeCount; ++type) {
        for (int variant = 0; variant < 4; ++variant) {
            Drawn d;
            d.g.graph.m_pDoc = &dd.doc;
            std::unique_ptr<CPar> result;
            // NaN, the infinities and 1e300 have no whole-pixel position, so they test the
            // conversion from values to pixels.
            if (variant == 0) result = VectorResult("v", {nan, inf, -inf, 1e300}, 0.0, 1.0, 0.0, 4.0);
            if (variant == 1) result = VectorResult("v", {1.0}, 0.0, 0.0, 0.0, 4.0);    // no bin width
            if (variant == 2) result = ReferenceResult(n, 0.0, 0.0, 0.0, 1.0);         // empty X range
            if (variant == 3) result = std::make_unique<CPar>("empty", PAR_LIST);       // no columns
            for (int style = 0; style < 4; ++style) {
                // Set again before each drawing, because Draw may replace the style of a time
                // plot, as StyleOfTimePlotsBecomesVerticalLinesForGood shows.
                d.g.graph.m_GraphStyle = style;
                d.g.graph.SetResult(type, nullptr, result.get(), 0.0, 4.0, 0);
                d.g.graph.Draw(d.dc);
            }
        }
    }
}
