// The joint PSTH figure and the colour maps, drawn on the recording context.

#include "MatrixGraphFixture.h"
#include "graphics/CellImage.h"

#include <gtest/gtest.h>

namespace {

TEST(MatrixPalette, IndexOfValues)
{
    struct Case {
        double v;
        double min;
        double max;
        int index;
    };
    const Case cases[] = {
        {0.0, 0.0, 10.0, 0},   {5.0, 0.0, 10.0, 127},     {10.0, 0.0, 10.0, 255},
        {-5.0, 0.0, 10.0, 0},  {20.0, 0.0, 10.0, 255},    {NaNValue(), 0.0, 10.0, -1},
        {INFINITY, 0.0, 1.0, 255}, {-INFINITY, 0.0, 1.0, 0}, {9.99, 0.0, 10.0, 254},
    };
    for (const Case& c : cases) EXPECT_EQ(CMatrixPalette::Index(c.v, c.min, c.max), c.index) << c.v;
    // An empty or reversed range gets a width of one.
    struct Range {
        double min;
        double max;
        double fixedMin;
        double fixedMax;
    };
    // The minimum is kept and the maximum moved, so 5 to 1 becomes 5 to 6 and not 1 to 5. A NaN at
    // either end discards both ends for 0 to 1, and a proper range such as -1 to 4 stays as it is.
    const Range ranges[] = {{2.0, 2.0, 2.0, 3.0}, {5.0, 1.0, 5.0, 6.0}, {NaNValue(), 1.0, 0.0, 1.0},
                            {0.0, NaNValue(), 0.0, 1.0}, {-1.0, 4.0, -1.0, 4.0}};
    // Each range is taken by value because FixRange writes the corrected ends back into its
    // arguments.
    for (Range r : ranges) {
        CMatrixPalette::FixRange(r.min, r.max);
        EXPECT_EQ(r.min, r.fixedMin);
        EXPECT_EQ(r.max, r.fixedMax);
    }
}

// Cell images

TEST(CellImage, PixelsAreThoseOfPaintingCellByCell)
{
    struct Case {
        CRect r;
        size_t columns;
        size_t rows;
    };
    // Cells wider than a pixel, more cells than pixels, a plot wider than
    // one image may be, a plot without width.
    const Case cases[] = {{{0, 0, 100, 50}, 7, 3},
                          {{10, 20, 13, 300}, 40, 1000},
                          {{0, 0, 5000, 30}, 3, 2},
                          {{3, 40, 4400, 47}, 9000, 5},
                          {{5, 5, 5, 60}, 2, 2}};
    // Red follows the column, green the row and blue a mix of both, so neighbouring cells differ
    // and an image shifted by a single cell shows up as wrong pixels. The pattern repeats after
    // 256 cells in either direction.
    auto colour = [](size_t i, size_t j) {
        return MakeColor(static_cast<int>(i % 256), static_cast<int>(j % 256), static_cast<int>((i * 7 + j) % 256));
    };
    for (const Case& c : cases) {
        // The cell size stays a fraction here, as positions are computed from it: 100 pixels for 7
        // columns give 14.29, and 3 pixels for 40 columns give 0.075.
        const double xw = c.r.Width() / static_cast<double>(c.columns);
        const double yh = c.r.Height() / static_cast<double>(c.rows);
        // The drawn size is the truncated one, but at least one pixel. Without that floor, cells
        // narrower than a pixel and the plot of zero width would have no size of their own.
        const CCellLayout layout{c.r.left, c.r.bottom, c.columns, xw, std::max(1, TruncatePixels(xw)),
                                 c.rows, yh, std::max(1, TruncatePixels(yh))};
        const CRect device{0, 0, 6000, 1200};
        CRecordingDrawingContext image(96.0, false, device);
        PaintCellImage(image, layout, colour);
        CRecordingDrawingContext cells(96.0, false, device);
        // This is the reference picture. Cells overlap, so the order of painting is part of the
        // expected result: columns from the left, and within a column rows from the bottom, the
        // later one on top. With 40 columns on 3 pixels, columns 0 to 13 all start at pixel 10 and
        // column 13 is the one that stays visible.
        for (size_t i = 0; i < c.columns; ++i) {
            const int x = c.r.left + ClampPixels(std::floor(static_cast<double>(i) * xw));
            for (size_t j = 0; j < c.rows; ++j) {
                // Rows are counted up from the bottom edge, while y grows downwards. In the first
                // case row 2 starts at floor(2 * 16.67) = 33 and is 16 high, so its top is 50 - 33
                // - 16 = 1. Pixel row 0 stays unpainted there, and the image has to leave it open
                // too.
                const int y = c.r.bottom - ClampPixels(std::floor(static_cast<double>(j) * yh)) - layout.ch;
                cells.FillRect({x, y, x + layout.cw + 1, y + layout.ch + 1}, colour(i, j));
            }
        }
        // The area reaches past the right and bottom edges of all five plots, so pixels painted
        // outside the cells count as errors as well.
        const CRect area{0, 0, 5100, 400};
        const CCanvas want(cells, area);
        const CCanvas got(image, area);
        // The mismatches are summed and checked once per case, as a separate expectation for each
        // of the two million pixels would bury the result in messages.
        int wrong = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) wrong += got.At(x, y) != want.At(x, y);
        EXPECT_EQ(wrong, 0) << c.r.left << "," << c.r.top << " " << c.columns << "x" << c.rows;
        // A plot beyond the size limit has to be split into several images, so the limit is
        // checked on each recorded one. The pixel comparison above shows that the pieces join
        // without a gap.
        for (const CDrawOp& op : image.OpsOf(DrawOpKind::Image)) {
            EXPECT_LE(op.imageWidth, kMaxCellImageSide);
            EXPECT_LE(op.imageHeight, kMaxCellImageSide);
        }
    }
}

// Colour map

TEST(ColorMatrix, CellsTakeTheirPaletteEntries)
{
    MatrixGraph m;
    auto result = MatrixResult({{-5.0, 0.0, 5.0}, {10.0, 20.0, NaNValue()}});
    // The colour range travels as two named sub-values of the result, behind sub-value 0, which
    // holds the vectors. They must not be counted as columns of the matrix.
    result->m_SubValues.push_back(new CPar("ColorScaleMin", 0.0));
    result->m_SubValues.push_back(new CPar("ColorScaleMax", 10.0));
    m.Bind(13, result.get());
    const CRect plot{144, 192, 336, 336};
    m.graph.DrawColorMatrix(m.dc, plot, 0);
    // One image over the cells, one pixel more right and below than the plot.
    const auto images = m.dc.OpsOf(DrawOpKind::Image);
    ASSERT_EQ(images.size(), 1u);
    // Column 1 starts at 240 and is 96 + 1 wide, and row 0 starts at 288 and is 48 + 1 high, so
    // both end at 337.
    EXPECT_EQ(images[0].rect, (CRect{144, 192, 337, 337}));
    EXPECT_TRUE(m.dc.OpsOf(DrawOpKind::FillRect).empty());
    // Column i, row k from the bottom: 96 x 48 pixels each, one more drawn,
    // the later cell over the earlier where they meet: the top pixel row of
    // a cell is its upper neighbour's.
    struct Cell {
        int left;
        int top;
        COLORREF color;
    };
    // On the scale 0 to 10 the first column, -5, 0 and 5, maps to entries 0, 0 and 127. In the
    // second, 10 and 20 share entry 255, and the NaN cell is painted black, not left open.
    const Cell want[] = {
        {144, 336 - 48, PaletteEntry(0)},  {144, 336 - 96, PaletteEntry(0)}, {144, 336 - 144, PaletteEntry(127)},
        {240, 336 - 48, PaletteEntry(255)}, {240, 336 - 96, PaletteEntry(255)}, {240, 336 - 144, 0},
    };
    const CCanvas canvas(m.dc, {0, 0, 400, 400});
    for (size_t i = 0; i < 6; ++i) {
        const Cell& c = want[i];
        // The points lie inside the cell, clear of the pixels it shares with its neighbours:
        // offsets 1 to 95 across and 1 to 47 down.
        for (const CPoint p : {CPoint{c.left + 1, c.top + 1}, CPoint{c.left + 95, c.top + 47}, CPoint{c.left + 50, c.top + 20}})
            EXPECT_EQ(canvas.At(p.x, p.y), c.color) << i << " at " << p.x << "," << p.y;
    }
    EXPECT_EQ(canvas.At(150, 240), PaletteEntry(127)); // row 1's top pixel row is row 2's
    // The extra pixel of the last column and of the bottom row.
    EXPECT_EQ(canvas.At(336, 300), PaletteEntry(255));
    EXPECT_EQ(canvas.At(150, 336), PaletteEntry(0));
    // The extra pixel is added only to the right and below, so the pixel left of the plot stays
    // untouched.
    EXPECT_EQ(canvas.At(143, 300), CCanvas::kUnpainted);
}

TEST(ColorMatrix, MoreColumnsThanPixelsOverlapByOnePixel)
{
    MatrixGraph m;
    // This matrix of equal values serves the record checks at the end of the test. The overlap is
    // checked on the rising one, where the colour tells which cell lies on top.
    std::vector<std::vector<double>> columns(300, std::vector<double>{1.0});
    auto result = MatrixResult(columns, 2.0, 8.0);
    m.Bind(13, result.get());
    const CRect plot{144, 192, 336, 336};
    m.graph.DrawColorMatrix(m.dc, plot, 0);
    // Each pixel column shows the last cell that starts at or before it.
    std::vector<std::vector<double>> rising;
    for (int i = 0; i < 300; ++i) rising.push_back({2.0 + 6.0 * i / 299.0});
    auto ramp = MatrixResult(rising, 2.0, 8.0);
    ramp->m_SubValues.push_back(new CPar("ColorScaleMin", 2.0));
    ramp->m_SubValues.push_back(new CPar("ColorScaleMax", 8.0));
    MatrixGraph g;
    g.Bind(13, ramp.get());
    g.graph.DrawColorMatrix(g.dc, plot, 0);
    const auto images = g.dc.OpsOf(DrawOpKind::Image);
    ASSERT_EQ(images.size(), 1u);
    // The last cell starts at 144 + floor(299 * 0.64) = 335 and is 2 wide.
    EXPECT_EQ(images[0].rect, (CRect{144, 192, 337, 337}));
    const CCanvas canvas(g.dc, {0, 0, 400, 400});
    // The expected cell is found by search. Cells are 0.64 pixels apart, so at x = 145 cell 3 is
    // the last to start in time: floor(1.92) = 1, while cell 4 starts at floor(2.56) = 2. Its
    // value 2 + 18 / 299 gives palette entry 2. At x = 336 no new cell starts, and the extra pixel
    // of cell 299 is seen.
    for (int x = 144; x < 337; ++x) {
        size_t last = 0;
        for (size_t i = 0; i < 300; ++i)
            if (144 + static_cast<int>(std::floor(static_cast<double>(i) * 192.0 / 300.0)) <= x) last = i;
        const double v = 2.0 + 6.0 * static_cast<double>(last) / 299.0;
        // Sampling at y = 336, just below the plot, also proves that the single row has its extra
        // pixel at the bottom.
        EXPECT_EQ(canvas.At(x, 336), PaletteEntry(CMatrixPalette::Index(v, 2.0, 8.0))) << x;
    }
    ASSERT_EQ(m.block.matrices.size(), 1u);
    const auto& rec = m.block.matrices[0];
    EXPECT_DOUBLE_EQ(rec.xOrigin, 2.0);
    // The step is the X range divided by the number of columns, 0.02 here, and does not depend on
    // the pixel width of the cells.
    EXPECT_DOUBLE_EQ(rec.xStep, 6.0 / 300.0);
    EXPECT_EQ(rec.columns, 300);
    EXPECT_EQ(rec.rows, 1);
    // The record points at the matrix inside the result and holds no copy of it, so the result has
    // to outlive the use of the record.
    EXPECT_EQ(rec.column, result->m_SubValues[0]);
    // The plot record carries the X range on both axes.
    const auto plots = StoresOf(m.block, "plot");
    ASSERT_EQ(plots.size(), 1u);
    EXPECT_EQ(plots[0]->data.left, 2.0);
    EXPECT_EQ(plots[0]->data.top, 8.0);
    EXPECT_EQ(plots[0]->data.bottom, 2.0);
}

TEST(ColorMatrix, TransposedPutsTheFirstSubValueOnTop)
{
    MatrixGraph m;
    // Two rows of three columns: sub-value 0 high, sub-value 1 low.
    auto result = MatrixResult({{10.0, 10.0, 10.0}, {0.0, 0.0, 0.0}});
    result->m_SubValues.push_back(new CPar("ColorScaleMin", 0.0));
    result->m_SubValues.push_back(new CPar("ColorScaleMax", 10.0));
    m.Bind(17, result.get());
    m.graph.DrawColorMatrix(m.dc, {144, 192, 336, 336}, 1);
    const CCanvas canvas(m.dc, {0, 0, 400, 400});
    // Each vector is now a row of 144 / 2 = 72 pixels. Sub-value 0 covers y 192 to 263 and its
    // extra pixel 264, where it lies over the lower row; sub-value 1 shows from 265 to its own
    // extra pixel at 336. The x of 336 is the extra pixel on the right.
    for (int x : {144, 200, 336}) {
        EXPECT_EQ(canvas.At(x, 192), PaletteEntry(255)) << x;
        EXPECT_EQ(canvas.At(x, 264), PaletteEntry(255)) << x; // the upper row's extra pixel
        EXPECT_EQ(canvas.At(x, 265), PaletteEntry(0)) << x;
        EXPECT_EQ(canvas.At(x, 336), PaletteEntry(0)) << x;
    }
    EXPECT_EQ(canvas.At(337, 300), CCanvas::kUnpainted);
    ASSERT_EQ(m.block.matrices.size(), 1u);
    EXPECT_EQ(m.block.matrices[0].columns, 3);
    EXPECT_EQ(m.block.matrices[0].rows, 2);
}

TEST(ColorMatrix, PaletteFollowsMatrixScale)
{
    MatrixGraph m;
    m.params.Int("Matrix Scale", 2);
    auto result = MatrixResult({{0.0, 1.0}});
    m.Bind(24, result.get());
    m.graph.DrawColorMatrix(m.dc, {0, 0, 10, 10}, 0);
    const CCanvas canvas(m.dc, {0, 0, 20, 20});
    // One column of two rows, 5 pixels each: the value 0 is at the bottom around y = 9 and the
    // value 1 above it. No colour range is given, yet 0 and 1 reach the first and last entries, so
    // the range comes from the data.
    EXPECT_EQ(canvas.At(5, 9), PaletteEntry(0, 2));
    EXPECT_EQ(canvas.At(5, 1), PaletteEntry(255, 2));
}

TEST(ColorMatrix, BadMatricesDrawNothingOrBlack)
{
    // No sub-values, an empty first vector, a first entry that is no list.
    std::vector<std::unique_ptr<CPar>> results;
    results.push_back(MatrixResult({}));
    results.push_back(MatrixResult({{}}));
    results.push_back(VectorResult("v", {1.0, 2.0}, 0.0, 1.0, 0.0, 2.0));
    auto empty = std::make_unique<CPar>("e", PAR_LIST);
    // Both orientations read the vectors in a different way, so each bad result has to be turned
    // away in both.
    for (int flipped = 0; flipped < 2; ++flipped) {
        for (auto& r : results) {
            MatrixGraph m;
            m.Bind(13, r.get());
            m.graph.DrawColorMatrix(m.dc, {0, 0, 100, 100}, flipped);
            EXPECT_TRUE(m.dc.Ops().empty());
            EXPECT_TRUE(m.block.matrices.empty());
        }
        MatrixGraph m;
        m.Bind(13, empty.get());
        m.graph.DrawColorMatrix(m.dc, {0, 0, 100, 100}, flipped);
        EXPECT_TRUE(m.dc.Ops().empty());
    }
    // A column shorter than the first is painted black past its end.
    MatrixGraph m;
    auto ragged = MatrixResult({{0.5, 0.5}, {0.5}});
    m.Bind(13, ragged.get());
    // The number of rows is taken from the first vector. Cells are 50 pixels wide and high here,
    // so (75, 25) lies in column 1, row 1, for which the second vector has no value.
    m.graph.DrawColorMatrix(m.dc, {0, 0, 100, 100}, 0);
    const CCanvas canvas(m.dc, {0, 0, 120, 120});
    EXPECT_NE(canvas.At(75, 75), 0u);
    EXPECT_EQ(canvas.At(75, 25), 0u);
    EXPECT_NE(canvas.At(25, 25), 0u);
}

// Joint PSTH

// n x n rows, then the four side histograms.
std::unique_ptr<CPar> JpsthResult(size_t n, double cell, std::vector<double> side)
{
    std::vector<std::vector<double>> vectors(n, std::vector<double>(n, cell));
    // The side vectors follow the n rows directly, at indices n to n + 3; index n + 2 is the
    // diagonal histogram.
    for (int k = 0; k < 4; ++k) vectors.push_back(side);
    return MatrixResult(vectors, -1.0, 1.0);
}

TEST(JointPsth, EqualValuesGiveTheFirstEntryAndAUnitRange)
{
    MatrixGraph m;
    auto result = JpsthResult(4, 2.0, {1.0, 2.0, 3.0, 4.0});
    m.Bind(7, result.get());
    // All cells are 2, so the colour range 2 to 2 is widened to 2 to 3 and each cell falls on its
    // lower end. The two labels checked below show the widened range.
    m.graph.DrawJointPsth(m.dc, {144, 192, 336, 336}, 1.0, 1.0);
    const auto plots = StoresOf(m.block, "plot");
    ASSERT_EQ(plots.size(), 1u);
    // The matrix rectangle is read back from the plot record, since its place results from fitting
    // the whole figure into the plot. It is square although the plot is 192 by 144.
    const CRect matrix = plots[0]->pixels;
    EXPECT_EQ(matrix.Width(), matrix.Height());
    const CCanvas canvas(m.dc, {0, 0, 400, 400});
    // The loop leaves out the top pixel row and includes y = matrix.bottom, where row 0 has its
    // extra pixel. ASSERT ends the test at the first wrong pixel.
    for (int y = matrix.top + 1; y <= matrix.bottom; ++y)
        for (int x = matrix.left; x < matrix.right; ++x) ASSERT_EQ(canvas.At(x, y), PaletteEntry(0)) << x << "," << y;
    const auto texts = m.dc.Texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], "2.000");
    EXPECT_EQ(texts[1], "3.000");
    // The record: the X range on both axes, n cells of (X max - X min) / n.
    EXPECT_EQ(plots[0]->data.left, -1.0);
    EXPECT_EQ(plots[0]->data.top, 1.0);
    EXPECT_EQ(plots[0]->data.right, 1.0);
    EXPECT_EQ(plots[0]->data.bottom, -1.0);
    ASSERT_EQ(m.block.matrices.size(), 1u);
    EXPECT_EQ(m.block.matrices[0].columns, 4);
    EXPECT_DOUBLE_EQ(m.block.matrices[0].xStep, 0.5);
    EXPECT_DOUBLE_EQ(m.block.matrices[0].yOrigin, -1.0);
}

TEST(JointPsth, GivenColourRangeIsUsedAndCellsClampToTheEnds)
{
    MatrixGraph m;
    // Rows from the bottom: -1 (below), 5 (middle), 20 (above).
    auto result = MatrixResult({{-1.0, -1.0, -1.0}, {5.0, 5.0, 5.0}, {20.0, 20.0, 20.0}, {1.0}, {1.0}, {1.0}, {1.0}},
                               0.0, 3.0);
    result->m_SubValues.push_back(new CPar("ColorScaleMin", 0.0));
    result->m_SubValues.push_back(new CPar("ColorScaleMax", 10.0));
    m.Bind(7, result.get());
    m.graph.DrawJointPsth(m.dc, {0, 0, 600, 400}, 1.0, 1.0);
    const CRect matrix = StoresOf(m.block, "plot").at(0)->pixels;
    const CCanvas canvas(m.dc, {0, 0, 700, 500});
    const COLORREF rowColor[] = {PaletteEntry(0), PaletteEntry(127), PaletteEntry(255)};
    // The cell side is kept as a fraction, and the samples are taken at the cell centres, so
    // rounding of the cell edges does not matter.
    const double cs = matrix.Height() / 3.0;
    for (int g = 0; g < 3; ++g)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(canvas.At(matrix.left + static_cast<int>((i + 0.5) * cs),
                                matrix.bottom - static_cast<int>((g + 0.5) * cs)),
                      rowColor[g])
                << g << "," << i;
    // Row 0 at the bottom, its extra pixel below the matrix.
    EXPECT_EQ(canvas.At(matrix.left, matrix.bottom), rowColor[0]);
    EXPECT_EQ(canvas.At(matrix.left, matrix.top + 2), rowColor[2]);
    EXPECT_EQ(m.dc.Texts().at(0), "0.000");
    EXPECT_EQ(m.dc.Texts().at(1), "10.000");
}

TEST(JointPsth, LayoutCentresAndKeepsTheFontReadable)
{
    struct Case {
        CRect plot;
        double fontPercent;
        CRect matrix;
        int fontHeight;
    };
    // f = 0.1: a figure 2.9207 wide and 2.0207 high in matrix sides; f = 0:
    // 2.7707 by 1.6707 with the left histogram at the figure's left edge.
    const Case cases[] = {
        {{0, 0, 1000, 100}, 10.0, {447, 25, 496, 74}, 5},
        {{144, 192, 336, 336}, 0.0, {161, 236, 230, 305}, 3},
    };
    // In the first case the height decides: 100 / 2.0207 = 49.5 gives a side of 49, while the
    // width would allow 342. In the second the width decides: 192 / 2.7707 = 69.3 gives 69. The
    // text is 10 percent of the side in the first, about 5 pixels, but at 0 percent it still keeps
    // a height of 3.
    for (const Case& c : cases) {
        MatrixGraph m;
        m.params.Num("Font size (% matrix)", c.fontPercent);
        auto result = JpsthResult(3, 1.0, {1.0, 2.0, 1.0});
        m.Bind(7, result.get());
        m.graph.DrawJointPsth(m.dc, c.plot, 1.0, 1.0);
        EXPECT_EQ(StoresOf(m.block, "plot").at(0)->pixels, c.matrix);
        for (const CDrawOp& op : m.dc.OpsOf(DrawOpKind::TextOut)) EXPECT_EQ(op.font.height, c.fontHeight);
    }
    // Without a label band the left histogram starts at the plot's left.
    MatrixGraph m;
    m.params.Num("Font size (% matrix)", 0.0);
    // Filled histograms are recorded as polygons, and the points of the first one, the left
    // histogram, show where its panel begins.
    m.graph.m_FillUnder = 1;
    auto result = JpsthResult(3, 1.0, {1.0, 2.0, 1.0});
    m.Bind(7, result.get());
    m.graph.DrawJointPsth(m.dc, {144, 192, 336, 336}, 1.0, 1.0);
    const auto polygons = m.dc.OpsOf(DrawOpKind::Polygon);
    ASSERT_EQ(polygons.size(), 4u);
    int leftmost = 1 << 20;
    for (const CPoint& p : polygons[0].points) leftmost = std::min(leftmost, p.x);
    EXPECT_EQ(leftmost, 144);
}

TEST(JointPsth, EmptySideHistogramsDrawTheirBaseLine)
{
    MatrixGraph m;
    // Even with filling on, a histogram of zeros must give no polygon, only a line along its base.
    m.graph.m_FillUnder = 1;
    auto result = JpsthResult(2, 1.0, {0.0, 0.0});
    // The diagonal one spans nothing.
    result->m_SubValues[0]->m_SubValues[4]->m_Y = 0.0;
    m.Bind(7, result.get());
    m.graph.DrawJointPsth(m.dc, {0, 0, 600, 400}, 1.0, 1.0);
    EXPECT_TRUE(m.dc.OpsOf(DrawOpKind::Polygon).empty());
    const CRect matrix = StoresOf(m.block, "plot").at(0)->pixels;
    const auto lines = m.dc.OpsOf(DrawOpKind::Polyline);
    ASSERT_EQ(lines.size(), 4u);
    // Left: up the panel's right edge; bottom: along its top edge.
    EXPECT_EQ(lines[0].points.front().y, matrix.bottom);
    EXPECT_EQ(lines[0].points.back().y, matrix.top);
    EXPECT_EQ(lines[0].points.front().x, lines[0].points.back().x);
    EXPECT_EQ(lines[1].points.front(), (CPoint{matrix.left, lines[1].points.front().y}));
    EXPECT_EQ(lines[1].points.back(), (CPoint{matrix.right, lines[1].points.front().y}));
    // Scaling by a maximum or a span of zero would send points far outside the figure, and this
    // bound catches that.
    for (const CDrawOp& op : lines)
        for (const CPoint& p : op.points) EXPECT_LT(std::abs(p.x), 10000);
    // The full scale of an empty cross-diagonal panel reads 0.
    const auto texts = m.dc.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "0.000"), texts.end());
}

TEST(JointPsth, HistogramOutlinesFollowTheValues)
{
    MatrixGraph m;
    m.graph.m_FillUnder = 0;
    auto result = JpsthResult(2, 1.0, {1.0, 2.0});
    m.Bind(7, result.get());
    m.graph.DrawJointPsth(m.dc, {0, 0, 600, 400}, 1.0, 1.0);
    const CRect matrix = StoresOf(m.block, "plot").at(0)->pixels;
    const auto lines = m.dc.OpsOf(DrawOpKind::Polyline);
    ASSERT_EQ(lines.size(), 4u);
    const std::vector<CPoint>& left = lines[0].points;
    // Start at the panel's bottom right, the larger bin reaches its left edge.
    ASSERT_EQ(left.size(), 6u);
    // The outline has two points per bin between its start and end on the base line. The full
    // scale is the larger value, 2, so points 1 and 2 of the bin with 1 lie half the panel width
    // from the base, and points 3 and 4 of the other bin lie at the full width.
    const int right = left.front().x;
    EXPECT_EQ(left.front().y, matrix.bottom);
    const int width = right - left[3].x;
    EXPECT_GT(width, 0);
    EXPECT_EQ(right - left[1].x, width / 2);
    EXPECT_EQ(left[4].y, matrix.top);
    EXPECT_EQ(left.back(), (CPoint{right, matrix.top}));
    // Diagonal and cross-diagonal outlines run corner to corner.
    EXPECT_EQ(lines[2].points.front().x + matrix.Width(), lines[2].points.back().x);
    // Equal steps in x and y mean the cross-diagonal runs at 45 degrees, and the next check that
    // it runs downwards, as y grows that way.
    EXPECT_EQ(lines[3].points.back().x - lines[3].points.front().x,
              lines[3].points.back().y - lines[3].points.front().y);
    EXPECT_GT(lines[3].points.back().y, lines[3].points.front().y);
}

TEST(JointPsth, NamesOfBothNeurons)
{
    DrawDoc dd;
    CPar* a = dd.Timestamps("first", {1});
    dd.Timestamps("second", {2});
    auto result = JpsthResult(2, 1.0, {1.0, 2.0});
    // The name at the left comes from the variable of the result itself, the one at the bottom
    // from the document by number.
    result->m_pVar = a;
    struct Case {
        int bottom;
        bool shown;
    };
    // Number 1 names the second variable, so counting starts at 0. Number 2 is past the end and
    // negative numbers name nothing; then just the bottom name is left out and the rest of the
    // figure is still drawn.
    for (const Case c : {Case{1, true}, Case{2, false}, Case{-1, false}, Case{-100, false}}) {
        MatrixGraph g;
        g.graph.m_pDoc = &dd.doc;
        g.params.Int("Bottom Neuron", c.bottom);
        g.Bind(7, result.get());
        g.graph.DrawJointPsth(g.dc, {0, 0, 600, 400}, 1.0, 1.0);
        const auto texts = g.dc.OpsOf(DrawOpKind::TextOut);
        bool bottomShown = false;
        bool turned = false;
        for (const CDrawOp& op : texts) {
            if (op.text == "second") bottomShown = true;
            // An escapement of 900 is in tenths of a degree, a quarter turn. The flag stays false
            // if the name is not drawn at all, so the check below covers that too.
            if (op.text == "first") turned = op.font.escapement == 900;
        }
        EXPECT_EQ(bottomShown, c.shown) << c.bottom;
        EXPECT_TRUE(turned);
    }
}

TEST(JointPsth, BadResultsDrawOnlyWhatTheyCan)
{
    // No first column; a first column without sub-values; ragged rows with
    // a NaN cell and no side histograms.
    auto none = std::make_unique<CPar>("e", PAR_LIST);
    MatrixGraph a;
    a.Bind(7, none.get());
    a.graph.DrawJointPsth(a.dc, {0, 0, 600, 400}, 1.0, 1.0);
    EXPECT_TRUE(a.dc.Ops().empty());

    auto bare = MatrixResult({});
    MatrixGraph b;
    b.Bind(7, bare.get());
    b.graph.DrawJointPsth(b.dc, {0, 0, 600, 400}, 1.0, 1.0);
    EXPECT_TRUE(b.block.stores.empty());
    EXPECT_TRUE(b.dc.Ops().empty());

    // The side n is the length of the first vector, 3 here, not the number of vectors. Rows are
    // missing from index 2 on, and so are all the histograms, which would start at index 3.
    auto ragged = MatrixResult({{1.0, NaNValue(), 3.0}, {1.0}}, 0.0, 3.0);
    MatrixGraph c;
    c.Bind(7, ragged.get());
    c.graph.DrawJointPsth(c.dc, {0, 0, 600, 400}, 1.0, 1.0);
    const CRect matrix = StoresOf(c.block, "plot").at(0)->pixels;
    // Two rows of three cells: row 0 {1, NaN, 3}, row 1 {1} and nothing more.
    const CCanvas canvas(c.dc, {0, 0, 700, 500});
    const double cs = matrix.Height() / 3.0;
    auto cell = [&](int i, int g) {
        return canvas.At(matrix.left + static_cast<int>((i + 0.5) * cs), matrix.bottom - static_cast<int>((g + 0.5) * cs));
    };
    EXPECT_EQ(cell(1, 0), 0u); // NaN
    EXPECT_EQ(cell(1, 1), 0u); // past the short row's end
    EXPECT_EQ(cell(2, 1), 0u);
    // The range is 1 to 3, as the NaN is passed over when it is taken from the cells, so the 3
    // gets the last entry.
    EXPECT_EQ(cell(2, 0), PaletteEntry(255));
    // A missing cell of a row that exists is painted black, while a missing row is not painted at
    // all.
    EXPECT_EQ(cell(0, 2), CCanvas::kUnpainted); // no third row

    // An empty plot draws nothing.
    auto fine = JpsthResult(2, 1.0, {1.0, 2.0});
    MatrixGraph d;
    d.Bind(7, fine.get());
    // The plot has a height of 190 but no width, which is enough to skip the drawing.
    d.graph.DrawJointPsth(d.dc, {10, 10, 10, 200}, 1.0, 1.0);
    EXPECT_TRUE(d.dc.Ops().empty());
}

TEST(JointPsth, DrawRestoresTheDeviceState)
{
    MatrixGraph m;
    auto result = JpsthResult(3, 1.0, {1.0, 2.0, 3.0});
    m.Bind(7, result.get());
    // The drawing selects fonts of its own, a turned one for the left name among them. If they
    // stayed selected, the caller's next text would come out in the wrong size or direction, and
    // the same holds for lines and fills with the pen and brush.
    const CPen pen{PenStyle::Dash, 3, 0x123456};
    const CBrush brush{false, 0x654321};
    CFont font;
    font.height = -22;
    m.dc.SelectPen(pen);
    m.dc.SelectBrush(brush);
    m.dc.SelectFont(font);
    m.graph.DrawJointPsth(m.dc, {0, 0, 600, 400}, 1.0, 1.0);
    EXPECT_EQ(m.dc.GetPen(), pen);
    EXPECT_EQ(m.dc.GetBrush(), brush);
    EXPECT_EQ(m.dc.GetFont(), font);
}

} // namespace
