// Drawing of a graph: the frame, the grid, the data of the bound result in
// the form its analysis type calls for, then the children. The per-graph
// records left in the block let the view turn clicks into data values.

#include "graphics/Graph.h"

#include "platform/Helpers.h"
#include "analyses/ParameterList.h"
#include "analyses/ParameterNames.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "graphics/GraphDrawUtil.h"
#include "graphics/PolylineBuffer.h"
#include "graphics/Text.h"
#include "graphics/XAxis.h"
#include "graphics/YAxis.h"
#include "platform/Format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>

namespace {

// Grid lines drawn per direction at most.
constexpr int kMaxGridLines = 10000;

// Share of the plot that the histogram takes under a cusum panel, and the
// bottom of that panel.
constexpr double kCusumHistogramShare = 0.55;
constexpr double kCusumPanelBottom = 0.65;

bool IsVector(const CPar* p)
{
    return p && p->m_Type == PAR_VECTOR;
}

// Dashes of a printed grid line from s0 to end along one direction.
template <class F> void ForEachDash(int style, int e, int s0, int end, F segment)
{
    if (e <= 0) return;
    for (int s = s0; s < end;) {
        switch (style) {
        case 1:
            segment(s, std::min(s + 2 * e, end));
            s += 3 * e;
            break;
        case 2:
            segment(s, std::min(s + e / 2, end));
            s += e;
            break;
        default:
            segment(s, std::min(s + 2 * e, end));
            if (s + (25 * e) / 10 < end) segment(s + (25 * e) / 10, std::min(s + 3 * e, end));
            s += (35 * e) / 10;
            break;
        }
    }
}

} // namespace

// Helpers

CPar* CGraph::FirstColumn() const
{
    if (!m_pResult || m_pResult->m_SubValues.empty()) return nullptr;
    return m_pResult->m_SubValues[0];
}

CPar* CGraph::ColumnVariable() const
{
    const CPar* column = FirstColumn();
    if (!column || (column->m_Type != PAR_REFERENCE && column->m_Type != PAR_VECTOR)) return nullptr;
    return static_cast<CPar*>(column->m_pObject);
}

int CGraph::ParamInt(ParameterName name, int defaultValue) const
{
    return m_pParams ? GetParameterInt(*m_pParams, name, defaultValue) : defaultValue;
}

double CGraph::ParamDouble(ParameterName name, double defaultValue) const
{
    return m_pParams ? GetParameterDouble(*m_pParams, name, defaultValue) : defaultValue;
}

CPar* CGraph::ResultValue(ParameterName name) const
{
    return m_pResult ? FindParameter(m_pResult->m_SubValues, name) : nullptr;
}

double CGraph::ResultNumber(ParameterName name, double defaultValue) const
{
    const CPar* p = ResultValue(name);
    return p ? p->GetDouble() : defaultValue;
}

void CGraph::StorePlot(int subPlot, const CRect& pixels, const DRect& data, const std::string& label)
{
    if (m_pBlock) m_pBlock->StoreGraphPlotRect(m_GraphIndex, subPlot, pixels, data, label);
}

double CGraph::DocTicksToSeconds(long long ticks) const
{
    const double f = m_pDoc ? m_pDoc->m_TimestampFrequency : 0.0;
    return f > 0.0 ? static_cast<double>(ticks) / f : 0.0;
}

void CGraph::SelectedRange(const CPar& var, int& fromTick, int& toTick) const
{
    const double end = m_pDoc ? m_pDoc->GetEndTime() : var.TicksToSeconds(INT32_MAX);
    double from = 0.0;
    double to = end;
    if (ParamInt(ParamName::kSelectData, 0) != 0) {
        from = ParamDouble(ParamName::kSelectDataFromSec, 0.0);
        to = ParamDouble(ParamName::kSelectDataToSec, end);
    }
    fromTick = var.SecondsToTicks(from);
    toTick = var.SecondsToTicks(to);
}

int CGraph::MarkTimestamps(std::vector<int>& marks, CPar* var, int filter, int fromTick, int toTick) const
{
    if (m_pDoc) return m_pDoc->MarkSelectedTimestamps(marks, var, filter, fromTick, toTick);
    // Without a document there is no filter: the range alone selects.
    marks.assign(var ? var->m_Timestamps.size() : 0, 0);
    int count = 0;
    for (size_t i = 0; i < marks.size(); ++i) {
        const int32_t t = var->m_Timestamps[i];
        marks[i] = fromTick <= t && t <= toTick ? 1 : 0;
        count += marks[i];
    }
    return count;
}

// Draw

void CGraph::Draw(IDrawingContext& dc)
{
    if (!m_pResult || m_DrawMode == DRAW_NOTHING) return;
    const CRect plot = m_Rect.GetPixelRect();
    const int w = InchesToPixels(m_Line.thickness / 72.0);
    // Cells off screen skip their frame and data; the axes and labels still
    // draw, since they may reach into view.
    if (m_MetafileMode || dc.RectVisible(w > 0 ? plot.Inflated(w, w) : plot)) {
        DrawFrame(dc, plot);
        if (m_DrawMode == DRAW_ALL) DrawData(dc, plot);
    }
    AdjustAxesForType();
    DrawChildren(dc);
}

void CGraph::DrawFrame(IDrawingContext& dc, const CRect& r)
{
    const CPen oldPen = dc.SelectPen(m_BorderPen);
    if (m_FillArea) dc.FillRect({r.left, r.top, r.right + 1, r.bottom + 1}, m_AreaColor);
    if (m_BorderLeft) dc.DrawLine(r.left, r.bottom, r.left, r.top);
    if (m_BorderTop) dc.DrawLine(r.left, r.top, r.right, r.top);
    if (m_BorderRight) dc.DrawLine(r.right, r.top, r.right, r.bottom);
    if (m_BorderBottom) dc.DrawLine(r.right, r.bottom, r.left, r.bottom);
    dc.SelectPen(oldPen);
}

void CGraph::DrawData(IDrawingContext& dc, const CRect& plot)
{
    const DRect& d = m_DataRect;
    const double xs = plot.Width() / (d.right - d.left);
    const double ys = plot.Height() / (d.top - d.bottom);
    // An empty data range has no scale: frame and axes only.
    if (!std::isfinite(xs) || !std::isfinite(ys)) return;
    const CPar* column = FirstColumn();
    const std::string name = column ? column->m_Name : std::string();
    const int columnType = column ? column->m_Type : 0;

    switch (DescribeAnalysis(m_Type).m_Drawing) {
    case GraphDrawing::ColumnOrWaveforms:
        if (columnType == PAR_VECTOR) {
            DrawGrid(dc, plot);
            DrawColumn(dc, plot);
        } else if (columnType == PAR_REFERENCE) {
            DrawGrid(dc, plot);
            DrawWaveforms(dc, plot, xs, ys);
        }
        StorePlot(0, plot, d, name);
        break;
    case GraphDrawing::Column:
        DrawGrid(dc, plot);
        DrawColumn(dc, plot);
        StorePlot(0, plot, d, name);
        break;
    case GraphDrawing::ColumnWithReferenceLines:
        DrawGrid(dc, plot);
        DrawColumn(dc, plot);
        if (!(m_pResultVar && m_pResultVar->m_Type == PAR_CONTINUOUS)) DrawReferenceLines(dc, plot, xs, ys);
        StorePlot(0, plot, d, name);
        break;
    case GraphDrawing::CusumSplit: DrawCusumSplit(dc, plot, xs, ys); break;
    case GraphDrawing::TimestampRaster:
        DrawTimestampRaster(dc, plot, xs, ys);
        StorePlot(0, plot, d, name);
        break;
    case GraphDrawing::PerieventComposition: DrawPerieventComposition(dc, plot, xs, ys); break;
    case GraphDrawing::JointPsth: DrawJointPsth(dc, plot, xs, ys); break;
    case GraphDrawing::Cumulative:
        DrawGrid(dc, plot);
        DrawCumulative(dc, plot, xs, ys);
        StorePlot(0, plot, d, name);
        break;
    case GraphDrawing::InstantFrequency:
    case GraphDrawing::IntervalsVsTime:
    case GraphDrawing::ValuesVsTime: {
        // Bars and steps mean nothing for single events: these types keep
        // to vertical lines from now on.
        if (m_GraphStyle != GRAPH_POLYLINE && m_GraphStyle != GRAPH_VERTICAL_LINES)
            m_GraphStyle = GRAPH_VERTICAL_LINES;
        DrawGrid(dc, plot);
        const GraphDrawing drawing = DescribeAnalysis(m_Type).m_Drawing;
        if (drawing == GraphDrawing::InstantFrequency) DrawInstantFrequency(dc, plot, xs, ys);
        if (drawing == GraphDrawing::IntervalsVsTime) DrawIntervalsVsTime(dc, plot, xs, ys);
        if (drawing == GraphDrawing::ValuesVsTime) DrawValuesVsTime(dc, plot, xs, ys);
        StorePlot(0, plot, d, name);
        break;
    }
    case GraphDrawing::PoincareMap:
        DrawGrid(dc, plot);
        DrawPoincareMap(dc, plot, xs, ys);
        StorePlot(0, plot, d, name);
        break;
    case GraphDrawing::ColorMatrix:
        DrawColorMatrix(dc, plot, 0);
        StorePlot(0, plot, d, name);
        break;
    case GraphDrawing::PsthMatrix:
        DrawColorMatrix(dc, plot, 1);
        StorePlot(0, plot, DRect(d.left, d.bottom, d.right, d.top, d.m_PixelsPerInch), name);
        break;
    case GraphDrawing::RegularityGraphs:
        DrawGrid(dc, plot);
        DrawRegularityGraphs(dc, plot);
        StorePlot(0, plot, d, name);
        break;
    case GraphDrawing::PlaceCellMap: {
        CRect map = plot;
        DrawPlaceCellMap(dc, plot, 1, map);
        const DRect params(ParamDouble(ParamName::kXMin, 0.0), ParamDouble(ParamName::kYMax, 256.0), ParamDouble(ParamName::kXMax, 256.0),
                           ParamDouble(ParamName::kYMin, 0.0), d.m_PixelsPerInch);
        StorePlot(0, map, params, name);
        break;
    }
    case GraphDrawing::ReverseCorrelationMap:
        DrawReverseCorrelationMap(dc, plot);
        StorePlot(0, plot, d, name);
        break;
    case GraphDrawing::SpectrogramMatrix:
        // These maps always show their own range.
        m_pYAxis->m_MinType = RANGE_LOCAL;
        m_pYAxis->m_MaxType = RANGE_LOCAL;
        DrawColorMatrix(dc, plot, 0);
        StorePlot(0, plot, d, name);
        break;
    case GraphDrawing::None: break;
    }
}

void CGraph::DrawCusumSplit(IDrawingContext& dc, const CRect& plot, double xs, double ys)
{
    const DRect& d = m_DataRect;
    const CPar* column = FirstColumn();
    const std::string name = column ? column->m_Name : std::string();
    const int cusum = ParamInt(ParamName::kDrawCusum, 0);
    if (cusum <= 0) {
        DrawGrid(dc, plot);
        DrawColumn(dc, plot);
        DrawReferenceLines(dc, plot, xs, ys);
        StorePlot(0, plot, d, name);
        return;
    }
    const int h = plot.Height();
    CRect hist = plot;
    hist.top = plot.bottom - ClampPixels(h * kCusumHistogramShare);
    DrawGrid(dc, hist);
    DrawColumn(dc, hist);
    DrawReferenceLines(dc, hist, xs, hist.Height() / (d.top - d.bottom));
    StorePlot(0, hist, d, name);

    CRect panel = plot;
    panel.bottom = plot.bottom - ClampPixels(h * kCusumPanelBottom);
    double half = 1.0;
    const int band = cusum == 1 || cusum == 2 ? 1 : 0;
    if (cusum == 1 || cusum == 3)
        DrawCusum(dc, panel, half, band);
    else
        DrawCusumAfterReference(dc, panel, half, band);
    if (!std::isfinite(half) || half == 0.0) half = 1.0;
    half = std::fabs(half);
    StorePlot(1, panel, DRect(d.left, half, d.right, -half, d.m_PixelsPerInch),
              FormatString("%s (cusum)", name.c_str()));
    DrawYAxisOver(dc, &panel, YDRAW_SECOND, -half, half);
}

void CGraph::DrawPerieventComposition(IDrawingContext& dc, const CRect& plot, double xs, double ys)
{
    const DRect& d = m_DataRect;
    const CPar* column = FirstColumn();
    if (!column) return;
    const std::string name = column->m_Name;
    const CPar* var = ColumnVariable();
    const bool continuous = var && var->m_Type == PAR_CONTINUOUS;
    // A continuous raster shows its colours on the Y axis's place: the range
    // the analysis found, or the block's global or fixed one.
    const auto colorScale = [&](const CRect* over) {
        double min = column->m_Extra2;
        double max = column->m_Extra3;
        if (m_pBlock)
            ResolveColorScaleRange(m_pBlock->GetColorScaleSettings(), min, max);
        else if (max <= min)
            max = min + 1.0;
        DrawYAxisOver(dc, over, YDRAW_COLOR_BAR, min, max);
    };
    if (column->m_Type == PAR_REFERENCE) {
        DrawGrid(dc, plot);
        const int rows = DrawPerieventRaster(dc, plot, xs, ys);
        if (continuous) colorScale(nullptr);
        StorePlot(1, plot, DRect(d.left, 0.0, d.right, static_cast<double>(rows), d.m_PixelsPerInch), name);
    } else if (column->m_Type == PAR_VECTOR) {
        const double q = ParamDouble(ParamName::kHistHeightPercent, 45.0);
        const int h = plot.Height();
        CRect hist = plot;
        hist.top = plot.bottom - ClampPixels(h * q * 0.01);
        const double histYs = hist.Height() / (d.top - d.bottom);
        DrawGrid(dc, hist);
        DrawColumn(dc, hist);
        StorePlot(0, hist, d, FormatString("%s (histogram)", name.c_str()));
        CRect raster = plot;
        raster.bottom = plot.bottom - ClampPixels(h * (q + 5.0) * 0.01);
        DrawGrid(dc, raster);
        const int rows = DrawPerieventRaster(dc, raster, xs, histYs);
        StorePlot(1, raster, DRect(d.left, 0.0, d.right, static_cast<double>(rows), d.m_PixelsPerInch),
                  FormatString("%s (raster)", name.c_str()));
        if (continuous) colorScale(&raster);
    }
}

void CGraph::DrawYAxisOver(IDrawingContext& dc, const CRect* over, int variant, double min, double max)
{
    CYAxis& y = *m_pYAxis;
    const DRect saved = y.m_Rect;
    int oldVariant = 0;
    double oldMin = 0.0;
    double oldMax = 0.0;
    y.GetRangeOverride(oldVariant, oldMin, oldMax);
    if (over) {
        y.m_Rect.top = PixelsToInches(over->top);
        y.m_Rect.bottom = PixelsToInches(over->bottom);
    }
    y.SetRangeOverride(variant, min, max);
    y.Draw(dc);
    y.SetRangeOverride(YDRAW_NORMAL, oldMin, oldMax);
    y.m_Rect = saved;
}

void CGraph::AdjustAxesForType()
{
    CYAxis& y = *m_pYAxis;
    // Measured from the graph, so that drawing again does not shrink it.
    const auto spanLowerPart = [&](double share) {
        y.m_Rect.bottom = m_Rect.bottom;
        y.m_Rect.top = m_Rect.bottom - m_Rect.Height() * share;
    };
    const std::optional<AnalysisType> type = Analysis();
    if (type == AnalysisType::PerieventRaster) {
        if (IsVector(FirstColumn()))
            spanLowerPart(ParamDouble(ParamName::kHistHeightPercent, 45.0) * 0.01);
        else
            y.m_Shown = 0;
    }
    if (DescribeAnalysis(m_Type).m_Drawing == GraphDrawing::CusumSplit && ParamInt(ParamName::kDrawCusum, 0) > 0)
        spanLowerPart(kCusumHistogramShare);
    m_pXAxis->m_IntegerTicks = type == AnalysisType::EpochCounts ? 1 : 0;
    y.m_TopDown = type == AnalysisType::PsthVsTime ? 1 : 0;
}

void CGraph::DrawChildren(IDrawingContext& dc)
{
    for (CElement* child : m_Children) {
        if (!child->m_Shown) continue;
        const int kind = child->GetKind();
        // A joint PSTH labels its own matrix.
        if (Analysis() == AnalysisType::JointPsth && kind == KIND_TEXT &&
            static_cast<CText*>(child)->m_Text == "<VarName>")
            continue;
        child->Draw(dc);
        if (!m_pBlock) continue;
        if (kind == KIND_XAXIS) m_pBlock->StoreGraphXAxisRect(m_GraphIndex, 0, child->GetPixelRect());
        if (kind == KIND_YAXIS) m_pBlock->StoreGraphYAxisRect(m_GraphIndex, 0, child->GetPixelRect());
    }
}

// Grid

void CGraph::DrawGrid(IDrawingContext& dc, const CRect& r)
{
    const DRect& d = m_DataRect;
    const double ys = r.Height() / (d.top - d.bottom);
    const double xs = r.Width() / (d.right - d.left);
    const bool printing = dc.IsPrinting();
    // Printers get a solid pen and the dashes one by one, so they keep their
    // length at any resolution.
    const CPen oldPen =
        dc.SelectPen(printing ? MakePointsPen(m_Grid, m_PixelsPerInch) : m_GridPen);
    int e = InchesToPixels(0.06);
    if (e < 2) e = 2;
    const bool dashed = printing && m_Grid.style != 0;

    const auto values = [&](const CAxis* axis, int mode, double top, auto line) {
        if (mode == 0 || !axis) return;
        if (mode == 2) {
            line(0.0);
            return;
        }
        const double step = axis->m_MajorStep / axis->m_MultiplyBy;
        const double first = axis->m_FirstMajorTick / axis->m_MultiplyBy;
        if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(first)) return;
        const double end = top + step * 0.0001;
        double v = first;
        for (int n = 0; v <= end && n < kMaxGridLines; ++n) {
            line(v);
            const double next = v + step;
            if (next == v) break;
            v = next;
        }
    };
    if (std::isfinite(ys)) {
        values(m_pYAxis, m_HorizGrid, d.top, [&](double v) {
            const int y = r.bottom - RoundToNearest((v - d.bottom) * ys);
            if (y < r.top || y > r.bottom) return;
            if (dashed)
                ForEachDash(m_Grid.style, e, r.left, r.right, [&](int a, int b) { dc.DrawLine(a, y, b, y); });
            else
                dc.DrawLine(r.left, y, r.right, y);
        });
    }
    if (std::isfinite(xs)) {
        values(m_pXAxis, m_VertGrid, d.right, [&](double v) {
            const int x = r.left + RoundToNearest((v - d.left) * xs);
            if (x < r.left || x > r.right) return;
            if (dashed)
                ForEachDash(m_Grid.style, e, r.top, r.bottom, [&](int a, int b) { dc.DrawLine(x, a, x, b); });
            else
                dc.DrawLine(x, r.bottom, x, r.top);
        });
    }
    dc.SelectPen(oldPen);
}

// Columns

void CGraph::DrawColumn(IDrawingContext& dc, const CRect& r)
{
    const CPar* column = FirstColumn();
    if (!IsVector(column)) return;
    const DRect& d = m_DataRect;
    const double xs = r.Width() / (d.right - d.left);
    const double ys = r.Height() / (d.top - d.bottom);
    const double step = column->m_Y;
    if (column->m_Values.empty() || !(step > 0.0) || !std::isfinite(step) || !std::isfinite(column->m_X) ||
        !std::isfinite(xs) || !std::isfinite(ys))
        return;
    const CPen oldPen = dc.SelectPen(m_LinePen);
    const CBrush oldBrush = dc.SelectBrush(m_FillUnder ? CBrush{false, m_FillColor} : CBrush{true, 0});
    switch (m_GraphStyle) {
    case GRAPH_HISTOGRAM: DrawColumnSteps(dc, r, xs, ys); break;
    case GRAPH_BARS: DrawColumnBars(dc, r, xs, ys); break;
    case GRAPH_VERTICAL_LINES: DrawColumnLines(dc, r, xs, ys); break;
    case GRAPH_POLYLINE: DrawColumnPolyline(dc, r, xs, ys); break;
    default: break;
    }
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
}

namespace {

// What the four column styles share: the bins of a vector in pixels.
struct ColumnGeometry {
    ColumnGeometry(const CPar& column, const CRect& r, const DRect& d, double xs, double ys)
        : v(column.m_Values), n(static_cast<int>(column.m_Values.size())), origin(column.m_X), step(column.m_Y),
          r(r), d(d), xs(xs), ys(ys)
    {
        y0 = std::clamp(r.bottom - ClampPixels(-d.bottom * ys), r.top, r.bottom);
        if (d.left > origin) i0 = BinIndex(std::floor((d.left - origin) / step));
    }
    // A value that is not a number stands at the zero line.
    int Y(int i) const
    {
        const double value = v[static_cast<size_t>(i)];
        if (std::isnan(value)) return y0;
        return RowOf(value);
    }
    int Edge(int i) const
    {
        return std::clamp(r.left + ClampPixels((i * step + origin - d.left) * xs), r.left, r.right);
    }
    int Centre(int i) const { return r.left + ClampPixels(((i + 0.5) * step + origin - d.left) * xs); }
    int RowOf(double value) const
    {
        return std::clamp(r.bottom - ClampPixels((value - d.bottom) * ys), r.top, r.bottom);
    }
    int StartX() const
    {
        return d.left < origin ? std::clamp(r.left + ClampPixels((origin - d.left) * xs), r.left, r.right) : r.left;
    }
    // A bin index from a count of steps, held within 0..n.
    int BinIndex(double steps) const
    {
        if (!(steps > 0.0)) return 0;
        return steps >= n ? n : static_cast<int>(steps);
    }
    int LastBin(double steps) const
    {
        if (std::isnan(steps) || steps < 0.0) return -1;
        return steps >= n - 1 ? n - 1 : static_cast<int>(steps);
    }

    const std::vector<double>& v;
    int n;
    double origin;
    double step;
    CRect r;
    DRect d;
    double xs;
    double ys;
    int y0 = 0;
    int i0 = 0;
};

} // namespace

namespace {

// The lowest and highest value of v[first..last], and whether one of them is
// not a number: one pass, four values at a time.
struct Extremes {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    bool notANumber = false;
};

Extremes ExtremesOf(const double* v, int first, int last)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // Four of each, apart, so that no comparison waits for the one before;
    // a comparison with NaN is false, so the extremes pass it by.
    double lo0 = kInf, lo1 = kInf, lo2 = kInf, lo3 = kInf;
    double hi0 = -kInf, hi1 = -kInf, hi2 = -kInf, hi3 = -kInf;
    bool nan0 = false, nan1 = false, nan2 = false, nan3 = false;
    int j = first;
    for (; j + 3 <= last; j += 4) {
        const double a = v[j], b = v[j + 1], c = v[j + 2], d = v[j + 3];
        lo0 = a < lo0 ? a : lo0;
        lo1 = b < lo1 ? b : lo1;
        lo2 = c < lo2 ? c : lo2;
        lo3 = d < lo3 ? d : lo3;
        hi0 = a > hi0 ? a : hi0;
        hi1 = b > hi1 ? b : hi1;
        hi2 = c > hi2 ? c : hi2;
        hi3 = d > hi3 ? d : hi3;
        nan0 |= a != a;
        nan1 |= b != b;
        nan2 |= c != c;
        nan3 |= d != d;
    }
    for (; j <= last; ++j) {
        const double a = v[j];
        lo0 = a < lo0 ? a : lo0;
        hi0 = a > hi0 ? a : hi0;
        nan0 |= a != a;
    }
    Extremes e;
    e.low = std::min(std::min(lo0, lo1), std::min(lo2, lo3));
    e.high = std::max(std::max(hi0, hi1), std::max(hi2, hi3));
    e.notANumber = nan0 || nan1 || nan2 || nan3;
    return e;
}

// A path up and down one pixel column through rows, as the points that
// decide the pixels a device of pixels paints for it: the rows where it
// turns, of which the first two (how it sets out), the highest and the
// lowest of those between (how far it reaches) and the last three (how it
// comes into its last turn and leaves it). The path through the rest
// paints nothing more.
void AddColumnTurns(std::vector<CPoint>& out, int x, const std::vector<int>& rows)
{
    std::vector<int> turns;
    for (const int row : rows) {
        if (!turns.empty() && turns.back() == row) continue;
        const size_t n = turns.size();
        if (n >= 2 && (turns[n - 1] > turns[n - 2]) == (row > turns[n - 1])) {
            turns.back() = row; // straight on
            continue;
        }
        turns.push_back(row);
    }
    const size_t n = turns.size();
    if (n == 0) return;
    // The extremes between the first and the last turn: a device may leave
    // out the first and the last point, but not a row the path comes back to.
    size_t low = std::min<size_t>(1, n - 1);
    size_t high = low;
    for (size_t k = 2; k + 1 < n; ++k) {
        if (turns[k] < turns[low]) low = k;
        if (turns[k] > turns[high]) high = k;
    }
    size_t kept[] = {0, 1, low, high, n >= 3 ? n - 3 : 0, n >= 2 ? n - 2 : 0, n - 1};
    std::sort(std::begin(kept), std::end(kept));
    for (size_t k = 0; k < std::size(kept); ++k)
        if (kept[k] < n && (k == 0 || kept[k] != kept[k - 1])) out.push_back({x, turns[kept[k]]});
}

// Bins narrower than a pixel on a device of pixels, a pixel column at a
// time, painting the pixels that the path through every step paints. In
// pixel column x the steps go up and down through the rows of the bins that
// begin there and of the one that steps into it from the left, and nowhere
// else. Between its first and last column the path comes into a column
// from the left and leaves it to the right, painting every row between the
// highest and the lowest of those bins: the column draws as one line over
// those rows (its end one row past the lowest, as a thin line leaves out
// its end point), the bins found by a search of their edges and their
// values reduced to the two extremes in one pass. Filled, such a column is
// filled below its line down to the zero line, as the shape fills the
// pixels below the step over them. Where the path begins and ends (and
// filled, turns down to the zero line and back along it), a device of
// pixels leaves out a point or not by the way the path turns there: the
// first and the last column draw the path's own steps through them, from
// the pixel before the column or to the one after it, which the path
// paints anyway. A page of millions of bins then costs one pass over its
// values and a line and a rectangle a column.
void DrawColumnExtents(IDrawingContext& dc, const ColumnGeometry& g, int i1, int startX, bool fill, COLORREF fillColor)
{
    if (g.i0 > i1) return;
    const int xEnd = g.Edge(i1 + 1);
    std::vector<CPoint> lines;
    std::vector<CRect> fills;
    std::vector<CPoint> begin; // the path through the first column
    std::vector<CPoint> end;   // and through the last
    std::vector<int> rows;
    lines.reserve(2 * static_cast<size_t>(std::max(xEnd - startX + 1, 1)));
    int first = g.i0; // the first bin in column x: it begins there or before
    for (int x = startX;; ++x) {
        // The last bin that begins in column x or before it: found by
        // doubling steps and halving them back.
        int good = first;
        int jump = 1;
        while (good + jump <= i1 && g.Edge(good + jump) <= x) {
            good += jump;
            jump *= 2;
        }
        int bad = std::min(good + jump, i1 + 1);
        while (bad - good > 1) {
            const int mid = good + (bad - good) / 2;
            if (g.Edge(mid) <= x)
                good = mid;
            else
                bad = mid;
        }
        const bool last = good == i1 && xEnd <= x;
        if (x == startX) {
            // Up from the zero line (coming back along it), through the
            // bins that begin here, out to the right.
            rows.clear();
            if (fill) {
                begin.push_back({x + 1, g.y0});
                rows.push_back(g.y0);
                if (g.Y(good) < g.y0) fills.push_back({x, g.Y(good), x + 1, g.y0});
            }
            for (int i = first; i <= good; ++i) rows.push_back(g.Y(i));
            AddColumnTurns(begin, x, rows);
            begin.push_back({x + 1, g.Y(good)});
        } else if (last) {
            // In from the left along the step into the column, through
            // the bins that begin here, down to the zero line and back
            // along it. A step of one pixel comes from the line before it,
            // which decides whether its end is painted too.
            const int row = g.Y(first);
            int j = first;
            while (j > g.i0 && g.Edge(j) == x - 1 && g.Y(j - 1) == row) --j;
            if (g.Edge(j) < x - 1) {
                end.push_back({x - 2, row});
            } else {
                if (j > g.i0)
                    end.push_back({x - 1, g.Y(j - 1)});
                else if (fill)
                    end.push_back({x - 1, g.y0});
                end.push_back({x - 1, row});
            }
            rows.clear();
            for (int i = first; i <= good; ++i) rows.push_back(g.Y(i));
            if (fill) rows.push_back(g.y0);
            AddColumnTurns(end, x, rows);
            if (fill) end.push_back({x - 1, g.y0});
        } else {
            const Extremes e = ExtremesOf(g.v.data(), first, good);
            int top = e.notANumber ? g.y0 : std::numeric_limits<int>::max();
            int bottom = e.notANumber ? g.y0 : std::numeric_limits<int>::min();
            if (e.low <= e.high) {
                top = std::min(top, g.RowOf(e.high));
                bottom = std::max(bottom, g.RowOf(e.low));
            }
            if (fill && bottom + 1 < g.y0) fills.push_back({x, bottom + 1, x + 1, g.y0});
            lines.push_back({x, top});
            lines.push_back({x, bottom + 1});
        }
        if (last) break;
        // The last of these bins reaches into the next column.
        first = good;
    }
    for (const CRect& rect : fills) dc.FillRect(rect, fillColor);
    if (!lines.empty()) dc.DrawSegments(lines.data(), static_cast<int>(lines.size() / 2));
    dc.Polyline(begin);
    dc.Polyline(end);
    if (fill) dc.DrawLine(xEnd, g.y0, startX, g.y0);
}

} // namespace

void CGraph::DrawColumnSteps(IDrawingContext& dc, const CRect& r, double xs, double ys)
{
    CPar* column = FirstColumn();
    if (!IsVector(column) || column->m_Values.empty() || !(column->m_Y > 0.0)) return;
    const ColumnGeometry g(*column, r, m_DataRect, xs, ys);
    // Bars below zero and signals have no area to fill.
    const bool signal =
        m_pResultVar && (m_pResultVar->m_Type == PAR_CONTINUOUS || m_pResultVar->m_Type == PAR_WAVEFORMS);
    const bool fill = m_FillUnder && !(m_DataRect.bottom < 0.0) && !signal;
    const int i1 = g.LastBin(std::floor((m_DataRect.right - g.origin) / g.step));
    const int startX = g.StartX();
    if (m_pBlock) m_pBlock->StoreGraphScale(m_GraphIndex, 0, g.origin, g.step, xs, g.i0, column);
    // On a device of pixels, a page with more bins than pixel columns (some
    // column then holds two or more) draws as the extent of each pixel
    // column. A page of a bin a column or fewer, and devices that keep
    // shapes, are given every step.
    if (m_ReducePixelColumns && dc.DrawsPixels() && g.i0 <= i1 && g.Edge(i1 + 1) > startX &&
        i1 - g.i0 + 1 > g.Edge(i1 + 1) - startX) {
        DrawColumnExtents(dc, g, i1, startX, fill, m_FillColor);
        return;
    }
    // Every step, at most kPolylineChunk points at a time. Each piece after
    // the first begins with the last line of the one before, so that where
    // they meet is a joint of a piece, drawn as the whole path draws it.
    // Filled, a shape that fits in one piece is one polygon; a longer one
    // is filled piece by piece with no outline, and its outline drawn over
    // the pieces as lines, so that the sides where the pieces meet do not
    // show.
    const bool onePolygon = fill && 2 * (static_cast<int64_t>(i1) - g.i0 + 1) + 2 <= kPolylineChunk;
    std::vector<CPoint> points;
    points.reserve(static_cast<size_t>(std::min(2 * g.n + 4, kPolylineChunk + 16)));
    if (fill) points.push_back({startX, g.y0});
    int x = startX;
    bool joined = false; // points begin with the last line of the piece before
    std::vector<CPoint> area;
    const auto fillPiece = [&] {
        area.assign(points.begin() + (joined ? 1 : 0), points.end());
        area.push_back({x, g.y0});
        if (area.front().y != g.y0) area.push_back({area.front().x, g.y0});
        const CPen pen = dc.SelectPen(CPen{PenStyle::Null, 0, 0});
        dc.Polygon(area);
        dc.SelectPen(pen);
    };
    for (int i = g.i0; i <= i1; ++i) {
        const int y = g.Y(i);
        const int left = x;
        points.push_back({x, y});
        x = g.Edge(i + 1);
        points.push_back({x, y});
        // Pieces end on a step of some width, where the path leaves a
        // pixel column: the next piece's fill then begins in the column
        // after the last the piece before painted.
        if (onePolygon || x == left || static_cast<int>(points.size()) < kPolylineChunk) continue;
        if (fill) fillPiece();
        dc.Polyline(points);
        points.assign({{left, y}, {x, y}});
        joined = true;
    }
    if (onePolygon) {
        points.push_back({x, g.y0});
        dc.Polygon(points);
        dc.DrawLine(x, g.y0, startX, g.y0);
    } else if (fill) {
        fillPiece();
        points.push_back({x, g.y0});
        points.push_back({startX, g.y0});
        dc.Polyline(points);
    } else {
        dc.Polyline(points);
    }
}

void CGraph::DrawColumnBars(IDrawingContext& dc, const CRect& r, double xs, double ys)
{
    CPar* column = FirstColumn();
    if (!IsVector(column) || column->m_Values.empty() || !(column->m_Y > 0.0)) return;
    const ColumnGeometry g(*column, r, m_DataRect, xs, ys);
    const int i1 = g.LastBin(std::floor((m_DataRect.right - g.origin) / g.step));
    if (m_pBlock) m_pBlock->StoreGraphScale(m_GraphIndex, 0, g.origin, g.step, xs, g.i0, column);
    int x = g.StartX();
    for (int i = g.i0; i <= i1; ++i) {
        const int left = x;
        x = g.Edge(i + 1);
        int top = g.Y(i);
        // An empty bin still shows as one pixel.
        if (top == g.y0) top = g.y0 - 1;
        dc.Rectangle({left, top, x, g.y0});
    }
}

void CGraph::DrawColumnLines(IDrawingContext& dc, const CRect& r, double xs, double ys)
{
    CPar* column = FirstColumn();
    if (!IsVector(column) || column->m_Values.empty() || !(column->m_Y > 0.0)) return;
    const ColumnGeometry g(*column, r, m_DataRect, xs, ys);
    if (m_pBlock) m_pBlock->StoreGraphScale(m_GraphIndex, 0, g.origin, g.step, xs, 0, column);
    std::vector<CPoint> ends;
    for (int i = 0; i < g.n; ++i) {
        const int x = g.Centre(i);
        if (x < r.left || x > r.right) continue;
        int top = g.Y(i);
        if (top == g.y0) top = g.y0 - 1;
        ends.push_back({x, g.y0});
        ends.push_back({x, top});
    }
    if (!ends.empty()) dc.DrawSegments(ends.data(), static_cast<int>(ends.size() / 2));
}

void CGraph::DrawColumnPolyline(IDrawingContext& dc, const CRect& r, double xs, double ys)
{
    CPar* column = FirstColumn();
    if (!IsVector(column) || column->m_Values.empty() || !(column->m_Y > 0.0)) return;
    const ColumnGeometry g(*column, r, m_DataRect, xs, ys);
    const int i1 = g.LastBin(std::ceil((m_DataRect.right - g.origin) / g.step));
    CClipToPlot clip(dc, r, m_MetafileMode != 0);
    if (m_pBlock) m_pBlock->StoreGraphScale(m_GraphIndex, 0, g.origin, g.step, xs, g.i0, column);
    CPolylineBuffer line(dc, m_ReducePixelColumns);
    for (int i = g.i0; i <= i1; ++i) {
        const double value = g.v[static_cast<size_t>(i)];
        if (std::isnan(value)) continue;
        line.Add({g.Centre(i), g.Y(i)});
    }
}
