/*
 * Builds the text lines of the tip and places its rectangle. DataTipLines settles the case first:
 * an axis hint ends the tip at once, the X axis before the Y axis; otherwise the variable comes
 * first and then, over a plot, the lines of the matrix or histogram bin. The bin helpers turn the
 * mouse position into an index by dividing pixels by the bin's pixel size, and add nothing when
 * the index falls outside the data.
 */
#include "graphics/DataTipLines.h"

#include <cmath>
#include <cstdio>

#include "analyses/AnalysisDescriptors.h"
#include "platform/Format.h"
#include "platform/Helpers.h"

namespace {

std::string Trimmed(double x, bool fixed)
{
    std::string text;
    if (fixed)
        text = FormatString("%.6f", x);
    else
        FormatNumberAuto(x, text);
    TrimTrailingZeros(text);
    return text;
}

std::string Auto(double x)
{
    std::string text;
    FormatNumberAuto(x, text);
    return text;
}

// Integer part toward zero; false when it is no finite int.
bool IndexOf(double v, int& out)
{
    // The bound lies inside the 32-bit int range, so the cast below is defined.
    if (!std::isfinite(v) || std::fabs(v) > 2e9)
        return false;
    out = static_cast<int>(v);
    return true;
}

void HistogramLines(const DataTipQuery& q, std::vector<std::string>& lines)
{
    // With 0.5 units per bin and 40 pixels per unit a bin is 20 pixels wide, so a point 50 pixels
    // into the plot gives 2.5, index 2.
    const double binPixels = q.m_XStep * q.m_XScale;
    int i = 0;
    if (binPixels == 0.0 || !IndexOf((q.m_Point.x - q.m_Plot.left) / binPixels, i))
        return;
    // The plot may start at a later bin. With m_FirstBin 10, index 2 becomes 12, shown as bin 13
    // with limits 6 to 6.5 when the origin is 0.
    i += q.m_FirstBin;
    const bool inValues = i >= 0 && i < q.m_ValueCount && q.m_Value;
    if (AnalysisTypeFromNumber(q.m_AnalysisType) == AnalysisType::EpochCounts) {
        if (!inValues)
            return;
        lines.push_back(FormatString("Epoch Number = %d", i + 1));
        // The interval list may be shorter than the values; the count is then shown without
        // limits.
        if (q.m_HasEpochs && static_cast<int>(q.m_Epochs.size()) > i) {
            const auto& e = q.m_Epochs[static_cast<size_t>(i)];
            lines.push_back("Epoch Limits = [ " + Trimmed(e.first, false) + ", " + Trimmed(e.second, false) + " )");
        }
        lines.push_back("Epoch Count = " + Trimmed(q.m_Value(i), false));
        return;
    }
    if (!inValues)
        return;
    lines.push_back(FormatString("Bin Number = %d", i + 1));
    lines.push_back("Bin Limits = [ " + Trimmed(i * q.m_XStep + q.m_XOrigin, true) + ", " +
                    Trimmed((i + 1) * q.m_XStep + q.m_XOrigin, true) + " )");
    lines.push_back("Bin Value = " + Trimmed(q.m_Value(i), false));
}

void MatrixLines(const DataTipQuery& q, std::vector<std::string>& lines)
{
    if (q.m_ColumnCount <= 0 || q.m_MatrixColumns <= 0 || q.m_MatrixRows <= 0 || !q.m_ColumnLength || !q.m_Cell)
        return;
    // The cast to double avoids integer division, which would drop the fraction of a cell's width.
    const double columnWidth = double(q.m_Plot.right - q.m_Plot.left) / q.m_MatrixColumns;
    const double rowHeight = double(q.m_Plot.bottom - q.m_Plot.top) / q.m_MatrixRows;
    int c = 0, r = 0;
    // Rows count upward from the plot's bottom: with rows 10 pixels high, a point 25 pixels above
    // it is in row index 2, shown as 3.
    if (columnWidth == 0.0 || rowHeight == 0.0 || !IndexOf((q.m_Point.x - q.m_Plot.left) / columnWidth, c) ||
        !IndexOf((q.m_Plot.bottom - q.m_Point.y) / rowHeight, r))
        return;
    // The column is checked before its length is asked for, since columns can differ in length.
    if (c < 0 || c >= q.m_ColumnCount || r < 0 || r >= q.m_ColumnLength(c))
        return;
    lines.push_back(FormatString("Bin Number = (%d,%d)", c + 1, r + 1));
    lines.push_back(FormatString("Bin Limits = [ %.4f, %.4f ), [ %.4f, %.4f )", c * q.m_XStep + q.m_XOrigin,
                                 (c + 1) * q.m_XStep + q.m_XOrigin, r * q.m_YStep + q.m_YOrigin,
                                 (r + 1) * q.m_YStep + q.m_YOrigin));
    lines.push_back("Bin Value = " + Auto(q.m_Cell(c, r)));
}

} // namespace

std::vector<std::string> DataTipLines(const DataTipQuery& q)
{
    std::vector<std::string> lines;
    if (q.m_OnXAxis) {
        lines.push_back("Double-click to edit X axis");
        return lines;
    }
    if (q.m_OnYAxis) {
        lines.push_back("Double-click to edit Y axis");
        // Where the axis is the colour bar of a scale the block's settings fix.
        const AnalysisDescriptor& d = DescribeAnalysis(q.m_AnalysisType);
        if (d.m_YAxisColorBar && d.m_ColorScaleSettings) {
            lines.push_back(" ");
            lines.push_back("To edit Color scale, use");
            lines.push_back("Graphics | Edit Graphics | Color Scale Properties");
            lines.push_back("menu command");
        }
        return lines;
    }
    if (!q.m_VariableName.empty())
        lines.push_back("Variable=" + q.m_VariableName);
    if (!q.m_HasPlot)
        return lines;
    if (q.m_IsMatrix)
        MatrixLines(q, lines);
    else
        HistogramLines(q, lines);
    return lines;
}

CRect DataTipRect(CPoint point, int textWidth, int textHeight, int screenWidth)
{
    CRect r{point.x - 4, point.y - 2, point.x + textWidth + 4, point.y + textHeight + 2};
    if (r.right > screenWidth) {
        // The width is taken before left moves, as moving left alone would change it. For x 100
        // and text 50 wide, 96 to 154 becomes 38 to 96.
        const int w = r.Width();
        r.left -= w;
        r.right -= w;
    } else {
        r.top += 16;
        r.bottom += 16;
    }
    return r;
}
