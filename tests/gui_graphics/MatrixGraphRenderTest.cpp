// The matrix and map graphs drawn by QPainter into images, one saved per
// kind for a look: the joint PSTH, a PSTH-versus-time map with its colour
// scale, the place-cell map plain and smoothed, a smoothed reverse
// correlation.

#include "QtGraphFixture.h"
#include "tests/graphics/MatrixGraphFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

// Distinct colours inside an area.
size_t Colours(const QImage& image, const QRect& area)
{
    std::set<QRgb> seen;
    // QRect's bottom() and right() are the last row and column inside it, hence the <= in both
    // loops. The area has to lie inside the image, because QImage::pixel gives no usable colour
    // outside it.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) seen.insert(image.pixel(x, y));
    return seen.size();
}

QRect ToQRect(const CRect& r)
{
    return QRect(r.left, r.top, r.Width(), r.Height());
}

// A bump in the middle of an n x m grid.
std::vector<std::vector<double>> Bump(int n, int m, double peak)
{
    std::vector<std::vector<double>> columns(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) {
            // Distances count in quarters of the grid from its middle: with n = 24, i = 12 gives
            // dx = 0 and i = 18 gives dx = 1, where the bump has fallen to peak / e. The last term
            // adds 0 to 0.2 in steps of 0.05, so that cells on the flat outskirts differ too.
            const double dx = (i - n / 2.0) / (n / 4.0);
            const double dy = (j - m / 2.0) / (m / 4.0);
            columns[static_cast<size_t>(i)].push_back(peak * std::exp(-(dx * dx + dy * dy)) + 0.05 * ((i * 7 + j * 3) % 5));
        }
    return columns;
}

// A graph of 4 x 3 inches with its axes, in a 480 x 360 image.
struct MapGraph {
    MapGraph() : graph(DRect(0.8, 0.3, 4.8, 3.3), 96.0)
    {
        block.Adopt(graph);
        graph.m_InLastRow = 1;
        graph.m_InFirstColumn = 1;
        graph.m_pDoc = &dd.doc;
    }
    // Reads m_Low and m_High at once, so a test sets them and its parameters before calling this.
    // The graph gets the result as a plain pointer; keep the result alive until the graph is
    // rendered.
    void Bind(int type, CPar* result)
    {
        CParList results{result};
        graph.SetAxesForType(results, 0, type);
        graph.SetResult(type, &params.list, result, result->m_Low, result->m_High, 0);
    }
    CRect Plot() { return graph.GetPixelRect(); }
    // The graph is declared last and so destroyed first, while the document, parameters and block
    // it was connected to still exist.
    DrawDoc dd;
    Params params;
    CMatrixBlock block;
    CGraph graph;
};

} // namespace

TEST_F(QtGraphTest, JointPsthFigure)
{
    MapGraph g;
    CPar* a = g.dd.Timestamps("sig001a", {1});
    g.dd.Timestamps("sig002a", {2});
    g.params.Int("Bottom Neuron", 1);
    std::vector<std::vector<double>> vectors = Bump(24, 24, 8.0);
    std::vector<double> side;
    for (int i = 0; i < 24; ++i) side.push_back(4.0 + 3.0 * std::sin(i * 0.4));
    // Four vectors of 24 values follow the 24 matrix columns, 28 in all. The sine keeps these
    // values between 1 and 7.
    for (int k = 0; k < 4; ++k) vectors.push_back(side);
    auto result = MatrixResult(vectors, -0.5, 0.5);
    result->m_pVar = a;
    g.graph.m_FillUnder = 1;
    g.graph.m_FillColor = MakeColor(180, 180, 220);
    g.Bind(7, result.get());
    const QImage image = Render(g.graph, 480, 360);
    const auto plots = StoresOf(g.block, "plot");
    ASSERT_EQ(plots.size(), 1u);
    EXPECT_GT(Colours(image, ToQRect(plots[0]->pixels)), 30u);
    ASSERT_TRUE(SaveArtifact(image, "gui_graphics_joint_psth.png"));
}

TEST_F(QtGraphTest, PsthVersusTimeWithItsColourScale)
{
    MapGraph g;
    auto result = MatrixResult(Bump(30, 40, 20.0), -1.0, 1.0);
    result->m_SubValues.push_back(new CPar("ColorScaleMin", 0.0));
    result->m_SubValues.push_back(new CPar("ColorScaleMax", 20.0));
    // This range matches the 30 columns; the colour range above is separate and ends at the bump's
    // peak of 20.
    result->m_Low = 0.0;
    result->m_High = 30.0;
    g.Bind(17, result.get());
    const QImage image = Render(g.graph, 480, 360);
    EXPECT_GT(Colours(image, ToQRect(g.Plot())), 30u);
    // The colour bar stands left of the plot.
    EXPECT_GT(Colours(image, QRect(0, g.Plot().top, g.Plot().left - 1, g.Plot().Height())), 30u);
    ASSERT_TRUE(SaveArtifact(image, "gui_graphics_psth_vs_time.png"));
}

TEST_F(QtGraphTest, PlaceCellMapPlainAndSmoothed)
{
    size_t plainColours = 0;
    // The plain pass has to come first, because it stores the count the smoothed pass is measured
    // against: 25 plain colours would require at least 51 smoothed ones. A new MapGraph per pass
    // keeps parameters and recorded stores apart, so one "plot" store is expected each time.
    for (int smooth = 0; smooth < 2; ++smooth) {
        MapGraph g;
        g.params.Int("Display", 5);
        g.params.Int("Smooth Colors", smooth);
        g.params.Int("Draw Grid", smooth ? 0 : 1);
        auto result = MatrixResult(Bump(16, 16, 12.0), 0.0, 256.0);
        result->m_SubValues[0]->m_Extra3 = 12.0;
        g.Bind(20, result.get());
        const QImage image = Render(g.graph, 480, 360);
        const auto plots = StoresOf(g.block, "plot");
        ASSERT_EQ(plots.size(), 1u);
        const size_t colours = Colours(image, ToQRect(plots[0]->pixels));
        if (smooth) {
            EXPECT_GT(colours, 2 * plainColours);
            ASSERT_TRUE(SaveArtifact(image, "gui_graphics_place_map_smooth.png"));
        } else {
            plainColours = colours;
            EXPECT_GT(colours, 20u);
            ASSERT_TRUE(SaveArtifact(image, "gui_graphics_place_map.png"));
        }
    }
}

TEST_F(QtGraphTest, SmoothedReverseCorrelation)
{
    MapGraph g;
    g.params.Int("Smooth Colors", 1);
    g.params.Num("Z Min", -1.0);
    g.params.Num("Z Max", 1.0);
    std::vector<std::vector<double>> columns;
    for (int i = 0; i < 8; ++i) {
        std::vector<double> c;
        // A sine times a cosine stays within -1 and 1, the Z Min and Z Max set above.
        for (int j = 0; j < 8; ++j) c.push_back(std::sin(i * 0.8) * std::cos(j * 0.6));
        columns.push_back(c);
    }
    auto result = MatrixResult(columns, 0.0, 4.0);
    result->m_Low = 0.0;
    result->m_High = 4.0;
    g.Bind(21, result.get());
    const QImage image = Render(g.graph, 480, 360);
    // The 8 x 8 grid has 64 values, so one flat colour per cell could not reach 100; blending
    // between cells has to supply the rest.
    EXPECT_GT(Colours(image, ToQRect(g.Plot())), 100u);
    ASSERT_TRUE(SaveArtifact(image, "gui_graphics_reverse_correlation.png"));
}
