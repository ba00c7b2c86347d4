#include "QtGraphFixture.h"
#include "document/Par.h"
#include "graphics/Graph.h"
#include "graphics/XAxis.h"
#include "graphics/YAxis.h"
#include "tests/support/FakeGraphBlock.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

bool IsGrey(QRgb c)
{
    return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c);
}

} // namespace

TEST_F(QtGraphTest, GraphWithBothAxesVerticalLabelAndColorBar)
{
    CFakeGraphBlock block;
    CGraph graph(DRect(1.5, 0.75, 4.5, 2.75), 96.0);
    block.Adopt(graph);
    graph.m_InLastRow = 1;
    graph.m_InFirstColumn = 1;
    graph.m_BorderLeft = graph.m_BorderRight = graph.m_BorderTop = graph.m_BorderBottom = 1;
    CYAxis& y = *graph.GetYAxis();
    y.m_Label = "Trial Number";
    y.m_ShowLabel = SHOW_ALWAYS;
    y.m_LabelFontSpec.size = 10.0;
    y.CreateFonts(0);

    CPar neuron("sig001a", PAR_TIMESTAMPS);
    CPar result("sig001a", PAR_LIST);
    result.m_SubValues.push_back(new CPar("sig001a", PAR_LIST));
    result.m_SubValues.push_back(new CPar("XMin", -0.5));
    result.m_SubValues.push_back(new CPar("XMax", 0.5));
    result.m_SubValues.push_back(new CPar("ColorScaleMin", 0.0));
    result.m_SubValues.push_back(new CPar("ColorScaleMax", 40.0));
    result.m_Low = 0.0;
    result.m_High = 20.0;
    result.m_pVar = &neuron;
    CParList results{&result};
    graph.SetAxesForType(results, 0, 13);
    graph.SetResult(13, nullptr, &result, 0.0, 20.0, 0);
    ASSERT_EQ(y.m_ColorScaleMode, 1);

    const QImage image = Render(graph, 480, 320);
    ASSERT_TRUE(SaveArtifact(image, "gui_graphics_graph.png"));

    // The colour bar: coloured bands between the Y axis's left edge and its line.
    const CRect yr = y.GetPixelRect();
    int coloured = 0;
    for (int py = yr.top + 2; py < yr.bottom - 2; py += 4)
        for (int px = yr.left; px < yr.right; ++px) coloured += IsGrey(image.pixel(px, py)) ? 0 : 1;
    EXPECT_GT(coloured, 100);
    // The top band shows the maximum, the bottom band the minimum: not alike.
    const int barX = yr.left + y.m_ColorScaleNumberWidth + y.InchesToPixels(4.0 / 72.0) + 2;
    EXPECT_NE(image.pixel(barX, yr.top + 1), image.pixel(barX, yr.bottom - 2));
    // The vertical label: dark ink in the leftmost strip of the axis.
    int ink = 0;
    for (int py = yr.top; py < yr.bottom; ++py)
        for (int px = yr.left; px < yr.left + 14; ++px) ink += qGray(image.pixel(px, py)) < 128 ? 1 : 0;
    EXPECT_GT(ink, 30);
    // The X axis line, black, one pixel below the graph's frame.
    const CRect xr = graph.GetXAxis()->GetPixelRect();
    EXPECT_EQ(image.pixel((xr.left + xr.right) / 2, xr.top), qRgb(0, 0, 0));
    // The "0" under the middle of the X axis.
    const int middle = (xr.left + xr.right) / 2;
    int numbers = 0;
    for (int py = xr.top + 6; py < xr.top + 20; ++py)
        for (int px = middle - 6; px < middle + 6; ++px) numbers += qGray(image.pixel(px, py)) < 128 ? 1 : 0;
    EXPECT_GT(numbers, 5);
}
