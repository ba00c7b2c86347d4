// The lines of the graph window's data tip and where the tip opens.
#include "graphics/DataTipLines.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

// A histogram plot from x = 100 with bins of 10 pixels.
DataTipQuery Histogram(int bin, double width, double origin, std::vector<double> values)
{
    DataTipQuery q;
    q.m_VariableName = "steady";
    q.m_HasPlot = true;
    q.m_Plot = CRect{100, 50, 300, 250};
    q.m_XOrigin = origin;
    q.m_XStep = width;
    // Pixels per x unit, chosen so that a bin is always 10 pixels wide: a width of 0.01 gives
    // 1000.
    q.m_XScale = 10.0 / width;
    // Three pixels inside the bin, clear of its edges: bin 5 puts the point at x = 153, which maps
    // back to 53 / 1000 / 0.01 = 5.3.
    q.m_Point = CPoint{100 + bin * 10 + 3, 120};
    // Held through a shared pointer because the lambda outlives this function and is copied along
    // with the query.
    auto shared = std::make_shared<std::vector<double>>(std::move(values));
    q.m_ValueCount = static_cast<int>(shared->size());
    q.m_Value = [shared](int i) { return (*shared)[static_cast<size_t>(i)]; };
    return q;
}

} // namespace

TEST(DataTipLines, HistogramBinShowsNumberTrimmedLimitsAndValue)
{
    // The index 5 is shown one-based as 6. Its lower limit is -0.5 + 5 * 0.01 = -0.45, and the
    // value is the sixth of the list, 12.
    DataTipQuery q = Histogram(5, 0.01, -0.5, {0, 1, 2, 3, 4, 12, 6});
    EXPECT_EQ(DataTipLines(q),
              (Lines{"Variable=steady", "Bin Number = 6", "Bin Limits = [ -0.45, -0.44 )", "Bin Value = 12"}));
    // The first bin drawn shifts the index.
    q.m_FirstBin = 1;
    EXPECT_EQ(DataTipLines(q)[1], "Bin Number = 7");
}

TEST(DataTipLines, PointsOutsideTheValuesOrWithZeroScalesGiveNoBinLines)
{
    const struct {
        const char* what;
        double width;
        double scale;
        int bin;
    } cases[] = {{"beyond the values", 0.01, 1000.0, 9}, {"zero width", 0.0, 1000.0, 2}, {"zero scale", 0.01, 0.0, 2}};
    // The base query is valid, and each case spoils one thing: bin 9 of three values, no bin
    // width, or no scale to divide by. The variable's name must still be shown.
    for (const auto& c : cases) {
        DataTipQuery q = Histogram(c.bin, 0.01, 0.0, {1, 2, 3});
        q.m_XStep = c.width;
        q.m_XScale = c.scale;
        EXPECT_EQ(DataTipLines(q), (Lines{"Variable=steady"})) << c.what;
    }
    // Without a plot or an axis under the point, not even the variable line appears.
    DataTipQuery none;
    EXPECT_TRUE(DataTipLines(none).empty());
}

TEST(DataTipLines, EpochCountsNameTheEpochAndItsLimits)
{
    // The point lies at x = 1.3, inside the first epoch's limits, yet the second epoch is named:
    // the bin index 1 picks the epoch, not the x value.
    DataTipQuery q = Histogram(1, 1.0, 0.0, {4, 7});
    q.m_AnalysisType = 22;
    q.m_HasEpochs = true;
    q.m_Epochs = {{0.0, 1.5}, {1.5, 3.25}};
    EXPECT_EQ(DataTipLines(q), (Lines{"Variable=steady", "Epoch Number = 2", "Epoch Limits = [ 1.5, 3.25 )",
                                      "Epoch Count = 7"}));
}

TEST(DataTipLines, MatrixRowsCountUpwardsFromTheBottom)
{
    DataTipQuery q;
    q.m_HasPlot = true;
    q.m_IsMatrix = true;
    q.m_Plot = CRect{0, 0, 100, 100};
    q.m_MatrixColumns = 4;
    q.m_MatrixRows = 4;
    q.m_XOrigin = -1.0;
    q.m_XStep = 0.5;
    q.m_YOrigin = 0.0;
    q.m_YStep = 0.25;
    q.m_ColumnCount = 4;
    q.m_ColumnLength = [](int) { return 4; };
    q.m_Cell = [](int c, int r) { return c * 10.0 + r + 0.5; };
    // Cells are 25 pixels wide and high, so x = 30 is column 1 and y = 99 is the bottom row, 0.
    // The cell gives 1 * 10 + 0 + 0.5 = 10.5, and the numbers shown are one-based.
    q.m_Point = CPoint{30, 99};
    EXPECT_EQ(DataTipLines(q), (Lines{"Bin Number = (2,1)", "Bin Limits = [ -0.5000, 0.0000 ), [ 0.0000, 0.2500 )",
                                      "Bin Value = 10.500000"}));
    q.m_MatrixColumns = 0;
    EXPECT_TRUE(DataTipLines(q).empty());
}

TEST(DataTipLines, AxesGiveTheirHints)
{
    DataTipQuery q;
    q.m_OnXAxis = true;
    EXPECT_EQ(DataTipLines(q), (Lines{"Double-click to edit X axis"}));
    q.m_OnXAxis = false;
    q.m_OnYAxis = true;
    EXPECT_EQ(DataTipLines(q).size(), 1u);
    q.m_AnalysisType = 24;
    EXPECT_EQ(DataTipLines(q), (Lines{"Double-click to edit Y axis", " ", "To edit Color scale, use",
                                      "Graphics | Edit Graphics | Color Scale Properties", "menu command"}));
}

TEST(DataTipLines, TipOpensBelowThePointOrLeftOfItAtTheScreenEdge)
{
    const CRect below = DataTipRect(CPoint{500, 300}, 80, 30, 1920);
    EXPECT_EQ(below.left, 496);
    EXPECT_EQ(below.top, 314);
    EXPECT_EQ(below.Width(), 88);
    EXPECT_EQ(below.Height(), 34);
    // Opening to the right would reach 1896 + 88 = 1984, past the screen's 1920, so the tip ends 4
    // pixels left of the point and starts 2 above it.
    const CRect left = DataTipRect(CPoint{1900, 300}, 80, 30, 1920);
    EXPECT_EQ(left.right, 1896);
    EXPECT_EQ(left.top, 298);
}
