// The joint PSTH figure and the colour maps, drawn on the recording context.

#include "MatrixGraphFixture.h"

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
    const Range ranges[] = {{2.0, 2.0, 2.0, 3.0}, {5.0, 1.0, 5.0, 6.0}, {NaNValue(), 1.0, 0.0, 1.0},
                            {0.0, NaNValue(), 0.0, 1.0}, {-1.0, 4.0, -1.0, 4.0}};
    for (Range r : ranges) {
        CMatrixPalette::FixRange(r.min, r.max);
        EXPECT_EQ(r.min, r.fixedMin);
        EXPECT_EQ(r.max, r.fixedMax);
    }
}

// Colour map

TEST(ColorMatrix, CellsTakeTheirPaletteEntries)
{
    MatrixGraph m;
    auto result = MatrixResult({{-5.0, 0.0, 5.0}, {10.0, 20.0, NaNValue()}});
    result->m_SubValues.push_back(new CPar("ColorScaleMin", 0.0));
    result->m_SubValues.push_back(new CPar("ColorScaleMax", 10.0));
    m.Bind(13, result.get());
    const CRect plot{144, 192, 336, 336};
    m.graph.DrawColorMatrix(m.dc, plot, 0);
    const auto cells = m.dc.OpsOf(DrawOpKind::FillRect);
    ASSERT_EQ(cells.size(), 6u);
    // Column i, row k from the bottom: 96 x 48 pixels each, one more drawn.
    struct Cell {
        int left;
        int top;
        COLORREF color;
    };
    const Cell want[] = {
        {144, 336 - 48, PaletteEntry(0)},  {144, 336 - 96, PaletteEntry(0)}, {144, 336 - 144, PaletteEntry(127)},
        {240, 336 - 48, PaletteEntry(255)}, {240, 336 - 96, PaletteEntry(255)}, {240, 336 - 144, 0},
    };
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(cells[i].rect, (CRect{want[i].left, want[i].top, want[i].left + 97, want[i].top + 49})) << i;
        EXPECT_EQ(cells[i].color, want[i].color) << i;
    }
}

TEST(ColorMatrix, MoreColumnsThanPixelsOverlapByOnePixel)
{
    MatrixGraph m;
    std::vector<std::vector<double>> columns(300, std::vector<double>{1.0});
    auto result = MatrixResult(columns, 2.0, 8.0);
    m.Bind(13, result.get());
    const CRect plot{144, 192, 336, 336};
    m.graph.DrawColorMatrix(m.dc, plot, 0);
    const auto cells = m.dc.OpsOf(DrawOpKind::FillRect);
    ASSERT_EQ(cells.size(), 300u);
    for (size_t i = 0; i < cells.size(); ++i) {
        EXPECT_EQ(cells[i].rect.left, 144 + static_cast<int>(std::floor(static_cast<double>(i) * 192.0 / 300.0)));
        EXPECT_EQ(cells[i].rect.Width(), 2) << i;
    }
    EXPECT_EQ(cells[1].rect.left, 144); // on top of its neighbour
    ASSERT_EQ(m.block.matrices.size(), 1u);
    const auto& rec = m.block.matrices[0];
    EXPECT_DOUBLE_EQ(rec.xOrigin, 2.0);
    EXPECT_DOUBLE_EQ(rec.xStep, 6.0 / 300.0);
    EXPECT_EQ(rec.columns, 300);
    EXPECT_EQ(rec.rows, 1);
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
    const auto cells = m.dc.OpsOf(DrawOpKind::FillRect);
    ASSERT_EQ(cells.size(), 6u);
    for (const CDrawOp& op : cells) {
        const bool top = op.rect.top == 192;
        EXPECT_EQ(op.color, top ? PaletteEntry(255) : PaletteEntry(0)) << op.rect.top;
        EXPECT_EQ(op.rect.Width(), 64 + 1);
    }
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
    const auto cells = m.dc.OpsOf(DrawOpKind::FillRect);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].color, PaletteEntry(0, 2));
    EXPECT_EQ(cells[1].color, PaletteEntry(255, 2));
}

TEST(ColorMatrix, BadMatricesDrawNothingOrBlack)
{
    // No sub-values, an empty first vector, a first entry that is no list.
    std::vector<std::unique_ptr<CPar>> results;
    results.push_back(MatrixResult({}));
    results.push_back(MatrixResult({{}}));
    results.push_back(VectorResult("v", {1.0, 2.0}, 0.0, 1.0, 0.0, 2.0));
    auto empty = std::make_unique<CPar>("e", PAR_LIST);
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
    m.graph.DrawColorMatrix(m.dc, {0, 0, 100, 100}, 0);
    const auto cells = m.dc.OpsOf(DrawOpKind::FillRect);
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_NE(cells[2].color, 0u);
    EXPECT_EQ(cells[3].color, 0u);
}

// Joint PSTH

// n x n rows, then the four side histograms.
std::unique_ptr<CPar> JpsthResult(size_t n, double cell, std::vector<double> side)
{
    std::vector<std::vector<double>> vectors(n, std::vector<double>(n, cell));
    for (int k = 0; k < 4; ++k) vectors.push_back(side);
    return MatrixResult(vectors, -1.0, 1.0);
}

TEST(JointPsth, EqualValuesGiveTheFirstEntryAndAUnitRange)
{
    MatrixGraph m;
    auto result = JpsthResult(4, 2.0, {1.0, 2.0, 3.0, 4.0});
    m.Bind(7, result.get());
    m.graph.DrawJointPsth(m.dc, {144, 192, 336, 336}, 1.0, 1.0);
    const auto plots = StoresOf(m.block, "plot");
    ASSERT_EQ(plots.size(), 1u);
    const CRect matrix = plots[0]->pixels;
    EXPECT_EQ(matrix.Width(), matrix.Height());
    const auto cells = FillsInside(m.dc, matrix.Inflated(1, 1));
    ASSERT_EQ(cells.size(), 16u);
    for (const CDrawOp& op : cells) EXPECT_EQ(op.color, PaletteEntry(0));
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
    const auto cells = FillsInside(m.dc, matrix.Inflated(1, 1));
    ASSERT_EQ(cells.size(), 9u);
    const COLORREF rowColor[] = {PaletteEntry(0), PaletteEntry(127), PaletteEntry(255)};
    for (size_t k = 0; k < 9; ++k) EXPECT_EQ(cells[k].color, rowColor[k / 3]) << k;
    // Row 0 at the bottom.
    EXPECT_EQ(cells[0].rect.bottom, matrix.bottom + 1);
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
    const int right = left.front().x;
    EXPECT_EQ(left.front().y, matrix.bottom);
    const int width = right - left[3].x;
    EXPECT_GT(width, 0);
    EXPECT_EQ(right - left[1].x, width / 2);
    EXPECT_EQ(left[4].y, matrix.top);
    EXPECT_EQ(left.back(), (CPoint{right, matrix.top}));
    // Diagonal and cross-diagonal outlines run corner to corner.
    EXPECT_EQ(lines[2].points.front().x + matrix.Width(), lines[2].points.back().x);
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
    result->m_pVar = a;
    struct Case {
        int bottom;
        bool shown;
    };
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

    auto ragged = MatrixResult({{1.0, NaNValue(), 3.0}, {1.0}}, 0.0, 3.0);
    MatrixGraph c;
    c.Bind(7, ragged.get());
    c.graph.DrawJointPsth(c.dc, {0, 0, 600, 400}, 1.0, 1.0);
    const CRect matrix = StoresOf(c.block, "plot").at(0)->pixels;
    const auto cells = FillsInside(c.dc, matrix.Inflated(1, 1));
    ASSERT_EQ(cells.size(), 6u);
    EXPECT_EQ(cells[1].color, 0u); // NaN
    EXPECT_EQ(cells[4].color, 0u); // past the short row's end
    EXPECT_EQ(cells[5].color, 0u);
    EXPECT_EQ(cells[2].color, PaletteEntry(255));

    // An empty plot draws nothing.
    auto fine = JpsthResult(2, 1.0, {1.0, 2.0});
    MatrixGraph d;
    d.Bind(7, fine.get());
    d.graph.DrawJointPsth(d.dc, {10, 10, 10, 200}, 1.0, 1.0);
    EXPECT_TRUE(d.dc.Ops().empty());
}

TEST(JointPsth, DrawRestoresTheDeviceState)
{
    MatrixGraph m;
    auto result = JpsthResult(3, 1.0, {1.0, 2.0, 3.0});
    m.Bind(7, result.get());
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
