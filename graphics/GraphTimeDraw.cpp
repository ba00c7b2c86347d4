// Graphs drawn straight from a variable's timestamps: the raster, the
// cumulative count and the three plots against time. Each starts at the
// first timestamp of the visible range and stops at its end, reading the
// train in time order (OrderedTicks) whatever order a script left it in.

#include "graphics/Graph.h"

#include "analyses/ParameterNames.h"
#include "analyses/SpikeTrainSteps.h"
#include "document/Par.h"
#include "graphics/GraphDrawUtil.h"
#include "graphics/PolylineBuffer.h"
#include "platform/RandomAndSearch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Every plot here calls this before using the variable. It also covers a null variable, and
// m_Value must be above zero because the interval plots divide by it.
bool HasTimestamps(const CPar* var)
{
    return var && var->IsEventOrInterval() && !var->m_Timestamps.empty() && var->m_Value > 0.0;
}

// The first of the ticks in time order at or after xMin seconds.
int FirstInView(const std::vector<int32_t>& ts, const CPar& var, double xMin)
{
    return FindFirstAtOrAfter(ts.data(), static_cast<int>(ts.size()), var.SecondsToTicks(xMin), 0);
}

} // namespace

// Continuous values and waveforms are handed on before the timestamp test, which would turn them
// away. For the rest, the ticks are collected as point pairs and drawn in one call.
void CGraph::DrawTimestampRaster(IDrawingContext& dc, const CRect& r, double xs, double ys)
{
    CPar* var = ColumnVariable();
    if (!m_pResult || !var) return;
    if (!var->IsEventOrInterval()) {
        if (var->m_Type == PAR_CONTINUOUS) DrawContinuousValues(dc, r, xs, ys);
        if (var->m_Type == PAR_WAVEFORMS) DrawWaveforms(dc, r, xs, ys);
        return;
    }
    if (!HasTimestamps(var)) return;
    const int filter = ParamInt(ParamName::kIntervalFilter, 0);
    int from = 0;
    int to = 0;
    SelectedRange(*var, from, to);

    const double p = ParamDouble(ParamName::kVertSizePercent, 60.0);
    const int hgt = r.Height();
    // The tick height is a percentage of the rectangle, centred in it: with a height of 100 and 60
    // percent, ticks run from r.top + 20 to r.top + 80. At a tiny percentage, bottom is still held
    // one pixel below top.
    const int l = ClampPixels(hgt * p * 0.01);
    const int top = r.top + hgt / 2 - l / 2;
    const int bottom = std::max(r.top + hgt / 2 + l / 2, top + 1);

    const OrderedTicks ordered(*var);
    const std::vector<int32_t>& ts = ordered.Ticks();
    const int n = static_cast<int>(ts.size());
    const int t1 = var->SecondsToTicks(m_DataRect.right);
    std::vector<int> marks;
    // The marks follow the variable's own timestamp order, not the sorted one, so the loop looks
    // them up through SourceOf(i).
    MarkTimestamps(marks, var, filter, from, to);
    const int last = r.Width() - 1;
    std::vector<CPoint> ends;
    for (int i = FirstInView(ts, *var, m_DataRect.left); i < n; ++i) {
        const int t = ts[static_cast<size_t>(i)];
        // Time order lets the loop stop at the first timestamp at or past the right edge. Below,
        // one before the selection is only skipped, since later ones may fall inside it, while one
        // past the selection ends the loop.
        if (t >= t1) break;
        if (!marks[static_cast<size_t>(ordered.SourceOf(i))] || t < from) continue;
        if (t > to) break;
        // The last usable column is the width less one. For an empty rectangle that would be -1,
        // and std::clamp needs an upper bound no lower than the lower one, hence the inner max.
        const int x = std::clamp(ClampPixels((var->TicksToSeconds(t) - m_DataRect.left) * xs), 0, std::max(last, 0));
        // Spikes in one pixel column draw one tick: the same line again
        // would set the same pixels.
        if (!ends.empty() && ends.back().x == r.left + x) continue;
        // Two points make one segment, which is why the count passed to DrawSegments is half the
        // vector's size.
        ends.push_back({r.left + x, top});
        ends.push_back({r.left + x, bottom});
    }
    const CPen oldPen = dc.SelectPen(m_LinePen);
    if (!ends.empty()) dc.DrawSegments(ends.data(), static_cast<int>(ends.size() / 2));
    dc.SelectPen(oldPen);
}

// A staircase that rises by one at each visible timestamp. Timestamps before the visible range are
// not counted.
void CGraph::DrawCumulative(IDrawingContext& dc, const CRect& r, double xs, double ys)
{
    CPar* var = ColumnVariable();
    if (!m_pResult || !HasTimestamps(var)) return;
    const OrderedTicks ordered(*var);
    const std::vector<int32_t>& ts = ordered.Ticks();
    const int n = static_cast<int>(ts.size());
    const int t1 = var->SecondsToTicks(m_DataRect.right);
    const int i0 = FirstInView(ts, *var, m_DataRect.left);
    // One less than the first visible index, so that timestamp counts as 1: with i0 = 5 the base
    // is 4, and i = 5 gives 5 - 4 = 1.
    long long base = i0 - 1;
    const int tick = std::max((r.bottom - r.top) / 30, 4);
    const CPlotMap map{r, m_DataRect.left, m_DataRect.bottom, xs, ys};

    const CPen oldPen = dc.SelectPen(m_LinePen);
    {
        // The inner block ends the buffer's life while the line pen is still selected and before
        // the ticks are drawn.
        CPolylineBuffer line(dc, m_ReducePixelColumns);
        line.Add({r.left, r.bottom});
        int y = r.bottom;
        for (int i = i0; i < n; ++i) {
            if (ts[static_cast<size_t>(i)] >= t1) break;
            const int x = map.X(var->TicksToSeconds(ts[static_cast<size_t>(i)]));
            // The flat run at the old level comes first; the point added at the end of the pass
            // makes the vertical step at the same x.
            line.Add({x, y});
            // Past the top the staircase starts again from the bottom.
            if (y < r.top - 1) {
                // The current timestamp becomes number 1 of the new staircase: at i = 40 the base
                // turns 39. The break keeps the fall back to the bottom from being drawn as a
                // line.
                base = i - 1;
                line.Break();
                line.Add({x, r.bottom});
            }
            // Counts up to the axis minimum stay on the baseline: with a minimum of 10, the third
            // timestamp gives 3 - 10, raised to 0. There is no limit at the top, because the
            // restart test needs to see y above the rectangle.
            const double c = std::max(static_cast<double>(i - base) - m_DataRect.bottom, 0.0);
            y = r.bottom - ClampPixels(c * ys);
            line.Add({x, y});
        }
        // Carries the last level to the right edge; with no timestamp in view this leaves a flat
        // baseline.
        line.Add({r.right, y});
    }
    if (ParamInt(ParamName::kDrawTicks, 0) != 0) {
        std::vector<CPoint> ends;
        for (int i = i0; i < n && ts[static_cast<size_t>(i)] <= t1; ++i) {
            const int x = map.X(var->TicksToSeconds(ts[static_cast<size_t>(i)]));
            if (x < r.left || x >= r.right) continue;
            ends.push_back({x, r.bottom});
            ends.push_back({x, r.bottom - tick});
        }
        if (!ends.empty()) dc.DrawSegments(ends.data(), static_cast<int>(ends.size() / 2));
    }
    dc.SelectPen(oldPen);
}

// Plots the reciprocal of the interval between neighbouring timestamps at the x of the later one.
void CGraph::DrawInstantFrequency(IDrawingContext& dc, const CRect& r, double xs, double ys)
{
    CPar* var = ColumnVariable();
    if (!m_pResult || !HasTimestamps(var)) return;
    const OrderedTicks ordered(*var);
    const std::vector<int32_t>& ts = ordered.Ticks();
    const int n = static_cast<int>(ts.size());
    const int t1 = var->SecondsToTicks(m_DataRect.right);
    const int i0 = FirstInView(ts, *var, m_DataRect.left);
    if (i0 >= n) return;
    const int points = ParamInt(ParamName::kGraphStyle, 0);
    // Side of the point squares, from a thickness in points, at least one pixel. The squares start
    // at x - s / 2 and add the whole s, so an odd side keeps its size: s = 3 covers x - 1 up to x
    // + 2.
    const int s = std::max(1, InchesToPixels(m_Line.thickness / 72.0));
    const CPlotMap map{r, m_DataRect.left, m_DataRect.bottom, xs, ys};

    const CPen oldPen = dc.SelectPen(m_LinePen);
    std::vector<CPoint> ends;
    {
        CPolylineBuffer line(dc, m_ReducePixelColumns);
        // Starts at the second visible timestamp, so an interval reaching back before the visible
        // range is not plotted.
        for (int i = i0 + 1; i < n && ts[static_cast<size_t>(i)] < t1; ++i) {
            const int x = map.X(var->TicksToSeconds(ts[static_cast<size_t>(i)]));
            // Widened to 64 bits because the difference of two 32-bit ticks can overflow. With
            // m_Value at 40000, timestamps 400 ticks apart give g = 0.01 and a frequency of 100.
            const double g =
                static_cast<double>(int64_t{ts[static_cast<size_t>(i)]} - ts[static_cast<size_t>(i - 1)]) /
                var->m_Value;
            // Equal timestamps have no finite frequency and are left out.
            if (!(g > 0.0)) continue;
            const double f = 1.0 / g - m_DataRect.bottom;
            if (!(f > 0.0)) continue;
            // Frequencies above the range are held at the top edge rather than dropped; those at
            // or below the axis minimum were skipped just above.
            const int y = std::max(r.top, r.bottom - ClampPixels(f * ys));
            // The point style takes precedence over m_GraphStyle. Squares are painted at once,
            // while vertical lines wait in ends and polyline points go to the buffer.
            if (points == 1)
                dc.FillRect({x - s / 2, y - s / 2, x - s / 2 + s, y - s / 2 + s}, m_Line.color);
            else if (m_GraphStyle == GRAPH_VERTICAL_LINES)
                ends.insert(ends.end(), {{x, r.bottom}, {x, y}});
            else if (m_GraphStyle == GRAPH_POLYLINE)
                line.Add({x, y});
        }
    }
    if (!ends.empty()) dc.DrawSegments(ends.data(), static_cast<int>(ends.size() / 2));
    dc.SelectPen(oldPen);
}

// Draws squares only, whatever the graph style. FillRect is given its colour directly, so no pen
// is selected.
void CGraph::DrawIntervalsVsTime(IDrawingContext& dc, const CRect& r, double xs, double ys)
{
    CPar* var = ColumnVariable();
    if (!m_pResult || !HasTimestamps(var)) return;
    const OrderedTicks ordered(*var);
    const std::vector<int32_t>& ts = ordered.Ticks();
    const int n = static_cast<int>(ts.size());
    const int t1 = var->SecondsToTicks(m_DataRect.right);
    const int i0 = FirstInView(ts, *var, m_DataRect.left);
    const int s = std::max(1, InchesToPixels(m_Line.thickness / 72.0));
    const CPlotMap map{r, m_DataRect.left, m_DataRect.bottom, xs, ys};
    for (int i = i0 + 1; i < n && ts[static_cast<size_t>(i)] < t1; ++i) {
        const int x = map.X(var->TicksToSeconds(ts[static_cast<size_t>(i)]));
        const double g =
            static_cast<double>(int64_t{ts[static_cast<size_t>(i)]} - ts[static_cast<size_t>(i - 1)]) / var->m_Value;
        const int y = map.Y(g);
        // An interval outside the vertical range is dropped here, whereas the frequency plot holds
        // high values at the top. A zero interval is a valid point if the axis reaches 0.
        if (y < r.top || y > r.bottom) continue;
        dc.FillRect({x - s / 2, y - s / 2, x - s / 2 + s, y - s / 2 + s}, m_Line.color);
    }
}

// The values come from the result's first column and the times from the column variable; they
// belong together by index.
void CGraph::DrawValuesVsTime(IDrawingContext& dc, const CRect& r, double xs, double ys)
{
    if (!m_pResult || m_pResult->m_SubValues.size() < 5) return;
    const CPar* column = FirstColumn();
    CPar* var = ColumnVariable();
    if (!column || !HasTimestamps(var) || column->m_Values.empty()) return;
    // A value stays beside its own timestamp.
    const OrderedTicks ordered(*var);
    const std::vector<int32_t>& ts = ordered.Ticks();
    const std::vector<double>& v = column->m_Values;
    // Values and timestamps pair up only as far as both go: in a sorted
    // copy a timestamp past the values may stand anywhere.
    const int n = static_cast<int>(ordered.IsCopy() ? ts.size() : std::min(ts.size(), v.size()));
    const int t1 = var->SecondsToTicks(m_DataRect.right);
    const CPlotMap map{r, m_DataRect.left, m_DataRect.bottom, xs, ys};

    const CPen oldPen = dc.SelectPen(m_LinePen);
    std::vector<CPoint> ends;
    {
        CPolylineBuffer line(dc, m_ReducePixelColumns);
        for (int i = FirstInView(ts, *var, m_DataRect.left); i < n && ts[static_cast<size_t>(i)] < t1; ++i) {
            // Leads from the sorted position back to the value's index: timestamps 30, 10, 20 sort
            // to 10, 20, 30, so i = 0 has source 1 and takes v[1].
            const size_t source = static_cast<size_t>(ordered.SourceOf(i));
            // Skips instead of stopping, since in a sorted copy a later timestamp may still have a
            // value.
            if (source >= v.size()) continue;
            const double value = v[source];
            // A missing value adds no point and no break, so a polyline runs on to the next value.
            if (std::isnan(value)) continue;
            const int x = map.X(var->TicksToSeconds(ts[static_cast<size_t>(i)]));
            const double h = (value - m_DataRect.bottom) * ys;
            if (m_GraphStyle == GRAPH_VERTICAL_LINES) {
                // Only values above the axis minimum get a vertical line, cut off at the top edge;
                // the polyline below also takes lower values, through ClampedY.
                if (h > 0.0) ends.insert(ends.end(), {{x, r.bottom}, {x, std::max(r.top, r.bottom - ClampPixels(h))}});
            } else if (m_GraphStyle == GRAPH_POLYLINE) {
                line.Add({x, map.ClampedY(value)});
            }
        }
    }
    if (!ends.empty()) dc.DrawSegments(ends.data(), static_cast<int>(ends.size() / 2));
    dc.SelectPen(oldPen);
}
