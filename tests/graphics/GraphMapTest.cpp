// Place-cell and reverse-correlation maps on the recording context, and
// the row-at-a-time spline behind their smooth images.

#include "MatrixGraphFixture.h"
#include "analyses/numeric/Spline2DSmoother.h"
#include "graphics/MapSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The place map's result: the map list carries its largest value in
// m_Extra3 and each column one flag word per row.
std::unique_ptr<CPar> PlaceResult(const std::vector<std::vector<double>>& columns, double largest,
                                  const std::vector<std::vector<int32_t>>& flags = {})
{
    // The range 0 to 256 passed here is the one PositionMap::Map later divides by, so the two must
    // change together.
    auto result = MatrixResult(columns, 0.0, 256.0);
    // Points into the result, which keeps ownership; the settings below therefore travel with the
    // returned pointer.
    CPar* map = result->m_SubValues[0];
    map->m_Extra2 = 0.0;
    map->m_Extra3 = largest;
    // Stops at the shorter of the two lists, so a test may give flags for some columns or for
    // none, and a flag list may be shorter than its column.
    for (size_t i = 0; i < flags.size() && i < map->m_SubValues.size(); ++i) map->m_SubValues[i]->m_Timestamps = flags[i];
    return result;
}

// Binds a result as type 20 and draws it into a fixed plot. The square that the map really takes
// up is chosen by the drawing and handed back, since the expected pixel positions depend on it.
struct PlaceMap : MatrixGraph {
    CRect Draw(CPar* result)
    {
        Bind(20, result);
        CRect square;
        graph.DrawPlaceCellMap(dc, {144, 192, 336, 336}, 1, square);
        return square;
    }
};

// A largest value of 0 would make an empty colour range, so 0 to 1 is used instead. The three
// cells then take the entries 0, 127 and 255, as 0.5 * 255 is cut to 127.
TEST(PlaceCellMap, FlatMapSpansZeroToOne)
{
    PlaceMap m;
    m.params.Int("Display", 2);
    auto result = PlaceResult({{0.0, 0.5, 1.0}}, 0.0);
    const CRect square = m.Draw(result.get());
    EXPECT_EQ(square.Width(), square.Height());
    const auto cells = CellColors(m.dc, square, 1, 3);
    EXPECT_EQ(cells[0], PaletteEntry(0));
    EXPECT_EQ(cells[1], PaletteEntry(127));
    EXPECT_EQ(cells[2], PaletteEntry(255));
    // The colour bar with its labelled ends.
    const auto texts = m.dc.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "0");
    EXPECT_EQ(texts.back(), "1");
    // The bar is one filled rectangle per palette entry, while the cells arrive as an image. That
    // lets the tests tell the two apart by the kind of shape.
    EXPECT_EQ(m.dc.OpsOf(DrawOpKind::FillRect).size(), 256u);
    EXPECT_EQ(m.dc.OpsOf(DrawOpKind::Image).size(), 1u); // the cells
    // Level labels left of the bar.
    for (const CDrawOp& op : m.dc.OpsOf(DrawOpKind::TextOut)) {
        EXPECT_EQ(op.font.escapement, 0);
        // Text that starts left of the map and has no escapement runs horizontally and lies
        // outside the cells.
        EXPECT_LT(op.points.at(0).x, square.left);
    }
}

// The block asks for a fixed maximum of 2, which must win over the map's own largest value, 10.
// The value 1 is then half the range, entry 127; on a scale up to 10 it would be near entry 25.
TEST(PlaceCellMap, BlockColourScaleSettingsDecideTheRange)
{
    PlaceMap m;
    m.params.Int("Display", 3);
    m.block.colorScale.maxType = 2;
    m.block.colorScale.fixedMax = 2.0;
    auto result = PlaceResult({{1.0, 2.0}}, 10.0);
    const CRect square = m.Draw(result.get());
    const auto cells = CellColors(m.dc, square, 1, 2);
    EXPECT_EQ(cells[0], PaletteEntry(127));
    EXPECT_EQ(cells[1], PaletteEntry(255));
}

// Flag words are sets of bits: 1 belongs to the visits rule and 2 to the time rule, so 3 is black
// if either is on. Display 5 applies the rules and display 4 ignores them even when both are on.
TEST(PlaceCellMap, FlaggedBinsAreBlackOnlyWhenTheirRuleIsOn)
{
    struct Case {
        int display;
        int visits;
        int time;
        bool black[4]; // bins flagged 0, 1, 2, 3
    };
    const Case cases[] = {
        {5, 0, 0, {false, false, false, false}}, {5, 1, 0, {false, true, false, true}},
        {5, 0, 1, {false, false, true, true}},   {5, 1, 1, {false, true, true, true}},
        {4, 1, 1, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        PlaceMap m;
        m.params.Int("Display", c.display);
        m.params.Int("Bins with Num.Vis.<Min", c.visits);
        m.params.Int("Bins w/Time Spent<Min", c.time);
        // The last flag word is missing: never read.
        auto result = PlaceResult({{1.0, 1.0, 1.0, 1.0, 1.0}}, 1.0, {{0, 1, 2, 3}});
        const CRect square = m.Draw(result.get());
        // All cells hold the largest value, so a cell that isn't masked shows the top entry, 255,
        // and can't be mistaken for black.
        const auto cells = CellColors(m.dc, square, 1, 5);
        for (size_t j = 0; j < 4; ++j)
            EXPECT_EQ(cells[j], c.black[j] ? 0u : PaletteEntry(255)) << c.display << c.visits << c.time << j;
        // The fifth cell has no flag word and must count as not flagged, whichever rules are on.
        EXPECT_EQ(cells[4], PaletteEntry(255));
    }
}

// Equal X limits leave no width to place cells in, and both the plain and the smooth way must then
// give up the image. The colour bar depends on the values alone and is still drawn.
TEST(PlaceCellMap, EmptyPositionRangeDrawsTheColourBarOnly)
{
    for (int smooth = 0; smooth < 2; ++smooth) {
        PlaceMap m;
        m.params.Int("Display", 2);
        m.params.Int("Smooth Colors", smooth);
        m.params.Num("X Min", 5.0);
        m.params.Num("X Max", 5.0);
        auto result = PlaceResult({{1.0, 2.0}, {3.0, 4.0}}, 4.0);
        m.Draw(result.get());
        EXPECT_EQ(m.dc.OpsOf(DrawOpKind::FillRect).size(), 256u);
        EXPECT_TRUE(m.dc.OpsOf(DrawOpKind::Image).empty());
    }
}

TEST(PlaceCellMap, GridLinesAtEveryBoundary)
{
    PlaceMap m;
    m.params.Int("Display", 2);
    m.params.Int("Draw Grid", 1);
    auto result = PlaceResult({{1.0, 2.0}, {3.0, 4.0}, {5.0, 6.0}}, 6.0);
    const CRect square = m.Draw(result.get());
    const auto segments = m.dc.OpsOf(DrawOpKind::Segments);
    ASSERT_EQ(segments.size(), 1u);
    // Three columns have four boundaries and two rows have three, which makes seven lines with two
    // points each, all in one drawing call.
    EXPECT_EQ(segments[0].points.size(), 2u * (3 + 4));
    EXPECT_EQ(segments[0].pen, m.graph.m_GreyPen);
    EXPECT_EQ(segments[0].points.front(), (CPoint{square.left, square.bottom}));
}

// Positions: one continuous variable used for x and for y, ten samples a
// second at 1000 ticks a second (a step of 100 ticks).
struct PositionMap : PlaceMap {
    // Both position parameters name the same variable, so x equals y for each sample and the path
    // lies on the square's diagonal. One helper that takes a single value can then give the
    // expected point.
    PositionMap()
    {
        graph.m_pDoc = &dd.doc;
        params.Int("X Position", 0);
        params.Int("Y Position", 0);
    }
    // Scales a position to the square and cuts it to a whole pixel; y counts up from the bottom.
    // In a square 128 pixels wide, the position 15 is 7 pixels right of the left edge and 7 above
    // the bottom.
    CPoint Map(const CRect& square, double v) const
    {
        const int p = static_cast<int>(v * square.Width() / 256.0);
        return {square.left + p, square.bottom - p};
    }
    DrawDoc dd;
};

TEST(PlaceCellMap, PathBreaksAtFourSamplingIntervals)
{
    PositionMap m;
    m.params.Int("Display", 0);
    // Ticks 0, 100, 200 | 550, 650 (350 apart: joined) | 1050, 1150 (400: broken).
    m.dd.Continuous("pos", 10.0, {0, 550, 1050}, {{10, 20, 30}, {40, 50}, {60, 70}});
    auto result = PlaceResult({{1.0}}, 1.0);
    const CRect square = m.Draw(result.get());
    const auto lines = m.dc.OpsOf(DrawOpKind::Polyline);
    ASSERT_EQ(lines.size(), 2u);
    // The gap of 350 ticks lies within one polyline, so the first holds three samples of the first
    // fragment and two of the second. The gap of exactly 400 already breaks the path.
    EXPECT_EQ(lines[0].points.size(), 5u);
    EXPECT_EQ(lines[1].points.size(), 2u);
    EXPECT_EQ(lines[0].points.front(), m.Map(square, 10.0));
    EXPECT_EQ(lines[1].points.back(), m.Map(square, 70.0));
    EXPECT_EQ(lines[0].pen, m.graph.m_LinePen);
    ASSERT_TRUE(lines[0].clip.has_value());
    // The path is clipped to the square, so positions outside the range can't be drawn over the
    // colour bar or the labels.
    EXPECT_EQ(*lines[0].clip, square);
    // The frame, one pixel outside the square.
    const auto frames = m.dc.OpsOf(DrawOpKind::Rectangle);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].rect, square.Inflated(1, 1));
    EXPECT_TRUE(frames[0].brush.hollow);
}

// The samples 10 to 40 lie at ticks 100 to 400. The spike at 100 is at position 10 and the one at
// 150, halfway to the next sample, at 15; those at 50 and 450 have no position and no dot. In the
// second train 150 follows 450, so a search that only moves forward would lose it.
TEST(PlaceCellMap, FiringPositionsAreInterpolated)
{
    // Before the first sample, on it, between two samples, after the last;
    // the same spikes as a script may leave them, 150 appended after 450.
    const std::vector<int32_t> trains[] = {{50, 100, 150, 450}, {50, 100, 450, 150}};
    for (const std::vector<int32_t>& train : trains) {
        PositionMap m;
        m.params.Int("Display", 1);
        // The dots take the line's colour straight from m_Line, which is why no pens are rebuilt
        // here.
        m.graph.m_Line.color = MakeColor(1, 2, 3);
        m.dd.Continuous("pos", 10.0, {100}, {{10, 20, 30, 40}});
        CPar* spikes = m.dd.Timestamps("n", train);
        auto result = PlaceResult({{1.0}}, 1.0);
        // The firing positions are looked up for the variable that the result refers to, so the
        // spike train is attached by hand.
        result->m_pVar = spikes;
        const CRect square = m.Draw(result.get());
        const auto dots = m.dc.OpsOf(DrawOpKind::FillRect);
        ASSERT_EQ(dots.size(), 2u) << train[2];
        const CPoint first = m.Map(square, 10.0);
        const CPoint middle = m.Map(square, 15.0);
        EXPECT_EQ(dots[0].rect, (CRect{first.x, first.y, first.x + 1, first.y + 1})) << train[2];
        EXPECT_EQ(dots[1].rect, (CRect{middle.x, middle.y, middle.x + 1, middle.y + 1})) << train[2];
        EXPECT_EQ(dots[0].color, MakeColor(1, 2, 3));
    }
}

// Covers the path (display 0) and the firing positions (display 1). Either needs the position
// variable, and without it only the single frame may be left.
TEST(PlaceCellMap, FailedPositionPreparationDrawsTheFrameOnly)
{
    for (int display = 0; display < 2; ++display) {
        PositionMap m; // no continuous variable at all
        m.params.Int("Display", display);
        CPar* spikes = m.dd.Timestamps("n", {50, 100});
        auto result = PlaceResult({{1.0}}, 1.0);
        result->m_pVar = spikes;
        m.Draw(result.get());
        EXPECT_EQ(m.dc.OpsOf(DrawOpKind::Rectangle).size(), 1u);
        EXPECT_TRUE(m.dc.OpsOf(DrawOpKind::Polyline).empty());
        EXPECT_TRUE(m.dc.OpsOf(DrawOpKind::FillRect).empty());
    }
}

// Three degrees of emptiness: a list without a map, a map without columns, and a column without
// rows. The first two draw nothing whatever, while the third gets as far as the colour bar.
TEST(PlaceCellMap, BadResultsDrawNothing)
{
    auto none = std::make_unique<CPar>("e", PAR_LIST);
    auto bare = PlaceResult({}, 1.0);
    auto empty = PlaceResult({{}}, 1.0);
    for (CPar* r : {none.get(), bare.get(), empty.get()}) {
        PlaceMap m;
        m.params.Int("Display", 2);
        m.Draw(r);
        if (r == empty.get())
            EXPECT_EQ(m.dc.OpsOf(DrawOpKind::FillRect).size(), 256u); // the bar only
        else
            EXPECT_TRUE(m.dc.Ops().empty());
    }
}

// Smoothing

TEST(MapSpline, MatchesTheRowFirstSmoother)
{
    // Five columns of four rows, uneven values.
    std::vector<std::vector<double>> columns;
    // Uneven values in both directions, so that exchanged axes or a reversed row order would show
    // up as a difference.
    for (int i = 0; i < 5; ++i) {
        std::vector<double> c;
        for (int j = 0; j < 4; ++j) c.push_back(std::sin(i * 1.3 + j * 0.7) * 10.0 + j);
        columns.push_back(c);
    }
    auto result = MatrixResult(columns);
    Spline2DSmoother reference;
    ASSERT_TRUE(reference.Build(*result->m_SubValues[0]));
    std::vector<float> table;
    // The table is stored row by row with five values each, and its first row takes the last value
    // of each column, because the column values count from the bottom and the table's rows from
    // the top.
    for (int row = 0; row < 4; ++row)
        for (int i = 0; i < 5; ++i) table.push_back(static_cast<float>(columns[static_cast<size_t>(i)][3 - row]));
    CMapSpline spline;
    ASSERT_TRUE(spline.Build(table, {0.5f, 1.5f, 2.5f, 3.5f}, {0.5f, 1.5f, 2.5f, 3.5f, 4.5f}));
    std::vector<float> xs;
    // Runs from -0.5 to beyond the last centre at 4.5, so the parts outside the outermost centres
    // are compared as well as those between them.
    for (float x = -0.5f; x <= 5.5f; x += 0.29f) xs.push_back(x);
    // The x positions are handed over once for all rows. Within the loop PrepareRow must come
    // first for each y, as EvaluateRow and Evaluate then take no y of their own.
    spline.SetRowPositions(xs.data(), static_cast<int>(xs.size()));
    std::vector<float> row(xs.size());
    for (float y = -0.5f; y <= 4.5f; y += 0.37f) {
        spline.PrepareRow(y);
        spline.EvaluateRow(row.data());
        for (size_t i = 0; i < xs.size(); ++i) {
            float want = 0.0f;
            reference.Evaluate(xs[i], y, want);
            // The single value and the whole row are both held against the reference, so the two
            // ways of evaluating must agree with each other too.
            EXPECT_NEAR(spline.Evaluate(xs[i]), want, 1e-3f) << xs[i] << ", " << y;
            EXPECT_NEAR(row[i], want, 1e-3f) << xs[i] << ", " << y;
        }
    }
    // Sizes that do not fit are refused.
    EXPECT_FALSE(spline.Build({1.0f, 2.0f, 3.0f}, {0.5f, 1.5f}, {0.5f, 1.5f}));
    // Here the sizes fit, but two rows share the position 0.5, which leaves no distance to
    // interpolate over.
    EXPECT_FALSE(spline.Build({1.0f, 2.0f}, {0.5f, 0.5f}, {0.5f}));
    // A refused table also discards the spline built before it: the object is empty and evaluates
    // to 0 instead of returning old values.
    EXPECT_TRUE(spline.IsEmpty());
    EXPECT_EQ(spline.Evaluate(1.0f), 0.0f);
}

TEST(PlaceCellMap, SmoothImageFollowsTheSpline)
{
    PlaceMap m;
    m.params.Int("Display", 2);
    m.params.Int("Smooth Colors", 1);
    auto result = PlaceResult({{0.0, 1.0, 4.0}, {2.0, 0.5, 3.0}, {1.0, 1.0, 0.0}, {4.0, 2.0, 1.0}}, 4.0);
    const CRect square = m.Draw(result.get());
    const auto images = m.dc.OpsOf(DrawOpKind::Image);
    ASSERT_EQ(images.size(), 1u);
    const CDrawOp& image = images[0];
    // The image is one pixel wider and higher than the square, and the spline fills the square
    // alone.
    EXPECT_EQ(image.rect, (CRect{square.left, square.top, square.right + 1, square.bottom + 1}));
    EXPECT_EQ(image.imageWidth, square.Width() + 1);
    EXPECT_EQ(image.imageHeight, square.Height() + 1);
    Spline2DSmoother reference;
    ASSERT_TRUE(reference.Build(*result->m_SubValues[0]));
    // Pixels are turned into cell units for the reference: with four columns and three rows, x
    // runs from 0 to 4 and y from 0 to 3, and a cell's centre lies at a half.
    const double xw = square.Width() / 4.0;
    const double yh = square.Height() / 3.0;
    const CMatrixPalette palette(0);
    for (int py = 0; py < square.Height(); py += 7)
        for (int px = 0; px < square.Width(); px += 5) {
            float v = 0.0f;
            reference.Evaluate(static_cast<float>(px / xw), static_cast<float>(py / yh), v);
            const int k = CMatrixPalette::Index(v, 0.0, 4.0);
            const COLORREF got = ImagePixel(image, px, py);
            // One palette step either way is accepted, since a tiny difference in the interpolated
            // value can cross the border between two entries. The clamps keep the neighbours
            // inside 0 to 255.
            EXPECT_TRUE(got == palette.Entry(k) || got == palette.Entry(std::max(0, k - 1)) ||
                        got == palette.Entry(std::min(255, k + 1)))
                << px << ", " << py;
        }
    // The border pixel right and below stays white.
    EXPECT_EQ(ImagePixel(image, square.Width(), 0), MakeColor(255, 255, 255));
    EXPECT_EQ(ImagePixel(image, 0, square.Height()), MakeColor(255, 255, 255));
}

// No flag words are given, so the black can come only from the smoothed value itself, which lies
// far below the range.
TEST(PlaceCellMap, SmoothImageMasksVeryLowValues)
{
    PlaceMap m;
    m.params.Int("Display", 5);
    m.params.Int("Smooth Colors", 1);
    m.params.Int("Bins with Num.Vis.<Min", 1);
    auto result = PlaceResult({{-1.0, -1.0}, {-1.0, -1.0}}, 1.0);
    m.Draw(result.get());
    const auto images = m.dc.OpsOf(DrawOpKind::Image);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(ImagePixel(images[0], 3, 3), 0u);
}

// Reverse correlation

TEST(ReverseCorrelationMap, EqualNeighboursNeedNoSpline)
{
    MatrixGraph m;
    m.params.Int("Smooth Colors", 1);
    m.params.Num("Z Min", 0.0);
    m.params.Num("Z Max", 1.0);
    auto result = MatrixResult({{0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}});
    m.Bind(21, result.get());
    m.graph.DrawReverseCorrelationMap(m.dc, {0, 0, 90, 60});
    const auto images = m.dc.OpsOf(DrawOpKind::Image);
    ASSERT_EQ(images.size(), 1u);
    // All 5400 pixels must be the same: between equal cells the image may show neither ripples nor
    // borders. ASSERT stops at the first wrong pixel instead of reporting thousands.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 90; ++x) ASSERT_EQ(ImagePixel(images[0], x, y), PaletteEntry(127)) << x << ", " << y;
}

// Two columns of 50 pixels have their centres at 25 and 75, and the value at 50 must lie halfway
// between them. Equal Z limits would give no scale, so they are replaced by 0 to 1.
TEST(ReverseCorrelationMap, SmoothValuesStayBetweenTheCells)
{
    MatrixGraph m;
    m.params.Int("Smooth Colors", 1);
    m.params.Num("Z Min", 0.0);
    m.params.Num("Z Max", 0.0); // becomes 0 .. 1
    auto result = MatrixResult({{0.0, 0.0}, {1.0, 1.0}});
    m.Bind(21, result.get());
    m.graph.DrawReverseCorrelationMap(m.dc, {0, 0, 100, 100});
    const auto images = m.dc.OpsOf(DrawOpKind::Image);
    ASSERT_EQ(images.size(), 1u);
    // The left cell's centre is 0, the right one's 1, halfway between 0.5.
    EXPECT_EQ(ImagePixel(images[0], 25, 50), PaletteEntry(0));
    EXPECT_EQ(ImagePixel(images[0], 75, 50), PaletteEntry(255));
    const int middle = CMatrixPalette::Index(0.5, 0.0, 1.0);
    const COLORREF half = ImagePixel(images[0], 50, 50);
    // The midpoint may come out slightly below 0.5, so the entry just before is accepted too.
    EXPECT_TRUE(half == PaletteEntry(middle) || half == PaletteEntry(middle - 1));
}

// On a printer the smooth map is made of filled blocks instead of an image. The block grows until
// no more than 1000 fit across: 2000 pixels in blocks of 2 make just 1000 and stay, 2400 would
// make 1200 and go to blocks of 4.
TEST(ReverseCorrelationMap, PrintedBlocksStayUnderAThousandAcross)
{
    struct Case {
        double dpi;
        int width;
        int block;
    };
    const Case cases[] = {{600.0, 400, 2}, {600.0, 2000, 2}, {600.0, 2400, 4}, {300.0, 5000, 8}, {96.0, 300, 1}};
    for (const Case& c : cases) {
        MatrixGraph m;
        m.params.Int("Smooth Colors", 1);
        auto result = MatrixResult({{0.2, 0.4}, {0.6, 0.8}});
        m.Bind(21, result.get());
        CRecordingDrawingContext printer(c.dpi, true, {0, 0, 10000, 10000});
        m.graph.DrawReverseCorrelationMap(printer, {0, 0, c.width, 40});
        const auto blocks = printer.OpsOf(DrawOpKind::FillRect);
        ASSERT_FALSE(blocks.empty());
        EXPECT_TRUE(printer.OpsOf(DrawOpKind::Image).empty());
        EXPECT_EQ(blocks[0].rect, (CRect{0, 0, c.block, c.block})) << c.dpi << " " << c.width;
        // Rounds up, so that a remainder at the edge would still get a block. For 5000 by 40
        // pixels in blocks of 8 this is 625 across and 5 down, 3125 in all.
        const size_t across = static_cast<size_t>((c.width + c.block - 1) / c.block);
        const size_t down = static_cast<size_t>((40 + c.block - 1) / c.block);
        EXPECT_EQ(blocks.size(), across * down);
    }
}

// An empty X range, a reversed Y range and a limit that is not a number must each suppress the
// image; the remaining case draws its four cells.
TEST(ReverseCorrelationMap, CellsAndRanges)
{
    struct Case {
        double xMin;
        double xMax;
        double yMin;
        double yMax;
        size_t cells;
    };
    const Case cases[] = {{0, 4, 0, 4, 4}, {1, 1, 0, 4, 0}, {0, 4, 3, 2, 0}, {0, NaNValue(), 0, 4, 0}};
    for (const Case& c : cases) {
        MatrixGraph m;
        m.params.Num("X Min", c.xMin).Num("X Max", c.xMax).Num("Y Min", c.yMin).Num("Y Max", c.yMax);
        auto result = MatrixResult({{-1.0, 0.0}, {1.0, 5.0}});
        m.Bind(21, result.get());
        m.graph.DrawReverseCorrelationMap(m.dc, {0, 0, 100, 50});
        const auto images = m.dc.OpsOf(DrawOpKind::Image);
        // The cells of a plot share one image, so the count is one and not four.
        ASSERT_EQ(images.size(), c.cells == 0 ? 0u : 1u);
        if (c.cells == 0) continue;
        // Default range -1 .. 1; the cells one pixel wider and higher.
        EXPECT_EQ(images[0].rect, (CRect{0, 0, 101, 51}));
        const auto cells = CellColors(m.dc, {0, 0, 100, 50}, 2, 2);
        // On the scale -1 to 1 the values -1 and 0 give the entries 0 and 127, and 5, which lies
        // beyond the end, is held at 255.
        EXPECT_EQ(cells[0], PaletteEntry(0));
        EXPECT_EQ(cells[1], PaletteEntry(127));
        EXPECT_EQ(cells[3], PaletteEntry(255));
        const CCanvas canvas(m.dc, {0, 0, 120, 60});
        // The extra pixel column at x 100 belongs to the right-hand cells, here the upper one.
        EXPECT_EQ(canvas.At(100, 0), PaletteEntry(255));
        EXPECT_EQ(canvas.At(50, 25), PaletteEntry(255)); // the later cell over the earlier
    }
}

} // namespace
