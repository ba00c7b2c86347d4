// Graphs of sampled data and of interval statistics: spike waveforms,
// continuous signals, the Poincare map and the regularity curves. Waveforms
// and fragments are found by search and drawing stops just past the view,
// so a long recording costs only what is visible.

#include "graphics/Graph.h"

#include "analyses/ParameterNames.h"
#include "analyses/ResultNames.h"
#include "analyses/SpikeTrainSteps.h"
#include "document/Par.h"
#include "document/ParData.h"
#include "graphics/GraphDrawUtil.h"
#include "graphics/PolylineBuffer.h"
#include "platform/RandomAndSearch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// ClampPixels (DRect.h) where the compiler can see it, for loops over
// every sample of a trace.
inline int FastClampPixels(double pixels)
{
    // The limit is far inside the range of int, so adding a plot coordinate to the result cannot
    // overflow.
    constexpr double kFar = 16777216.0;
    // NaN has to be caught before the cast, whose result would be undefined for it.
    if (!(pixels == pixels)) return 0;
    return static_cast<int>(std::clamp(pixels, -kFar, kFar));
}

// Sample rate and tick rate usable for placing samples.
bool HasClock(const CPar& var)
{
    // Both rates are used as divisors when samples are placed, so zero, negative, NaN and infinite
    // ones are refused.
    return var.m_Y > 0.0 && std::isfinite(var.m_Y) && var.m_Value > 0.0 && std::isfinite(var.m_Value);
}

} // namespace

void CGraph::DrawWaveforms(IDrawingContext& dc, const CRect& r, double xs, double ys)
{
    CPar* var = ColumnVariable();
    if (!m_pResult || !var) return;
    if (var->m_Type == PAR_CONTINUOUS) {
        DrawContinuousValues(dc, r, xs, ys);
        return;
    }
    if (var->m_Type != PAR_WAVEFORMS || !HasClock(*var) || var->m_PointsPerWave <= 0) return;
    const int points = var->m_PointsPerWave;
    // Waveforms without all their samples are left out.
    const int waves = static_cast<int>(
        std::min<size_t>(var->m_Timestamps.size(), var->m_Samples.size() / static_cast<size_t>(points)));
    if (waves == 0) return;
    const double rate = var->m_Y;
    // The time from first to last sample: 41 points at 40000 per second span 1 ms.
    const double duration = (points - 1) / rate;
    const double period = 1.0 / rate;
    const DRect& d = m_DataRect;
    int from = 0;
    int to = 0;
    SelectedRange(*var, from, to);
    // The search is widened by one waveform length, because a wave that starts before the view may
    // still reach into it. The selected range then narrows it.
    const int lo = std::max(var->SecondsToTicks(d.left - duration), from);
    const int hi = std::min(var->SecondsToTicks(d.right + duration), to);
    // Widened to 64 bits so that the difference of two extreme ticks cannot overflow.
    if (static_cast<long long>(hi) - lo < 1) return;
    // Waves in time order, each with its own samples (SourceOf).
    const OrderedTicks ordered(*var);
    const std::vector<int32_t>& ticks = ordered.Ticks();
    // These defaults pick the one waveform when the search below is short-circuited.
    int first = 0;
    int last = 1;
    // A lone waveform is drawn wherever it lies.
    if (waves > 1 && !FindTimestampRangeInVector(ticks, lo, TickSum(hi, 1), 0, first, last)) return;
    if (!ordered.IsCopy()) last = std::min(last, waves);

    CClipToPlot clip(dc, r, m_MetafileMode != 0);
    CDrawingStateGuard guard(dc);
    dc.SelectPen(m_LinePen);
    const CPlotMap map{r, d.left, d.bottom, xs, ys};
    for (int z = first; z < last; ++z) {
        // z counts in time order while the samples lie in stored order, so the tick is read with z
        // and the samples with w.
        const int w = ordered.SourceOf(z);
        if (w >= waves) continue;
        const int32_t tick = ticks[static_cast<size_t>(z)];
        const double t = var->TicksToSeconds(tick);
        // Cut at the samples at or just outside the view's edges.
        int p0 = 0;
        int p1 = points - 1;
        if (t < d.left - period) {
            // Rounding down keeps the last sample before the edge, so the segment that crosses the
            // edge is drawn. If the wave starts 3.5 periods before the view, p0 is 3, half a
            // period outside. A skip of all points means the wave has ended before the view.
            const double skip = std::floor((d.left - t) / period);
            if (skip >= points) continue;
            p0 = static_cast<int>(skip);
        }
        if (t + (points - 1) * period > d.right) {
            // The same at the right: with 10 points and the last one 3.5 periods past the edge, p1
            // becomes 6, half a period outside. A larger count than points - 1 means the wave
            // starts after the view.
            const double over = std::floor((t + (points - 1) * period - d.right) / period);
            if (over > points - 1) continue;
            p1 = points - 1 - static_cast<int>(over);
        }
        // A new buffer for each wave keeps one wave from being joined to the next.
        CPolylineBuffer line(dc, m_ReducePixelColumns);
        for (int i = p0; i <= p1; ++i) {
            // The offset is cut to whole ticks but computed from i afresh, so the rounding does
            // not add up along the wave.
            const long long at = tick + static_cast<long long>(i * var->m_Value / rate);
            line.Add({map.X(static_cast<double>(at) / var->m_Value), map.Y(var->GetWaveValue(w, i))});
        }
    }
}

void CGraph::DrawContinuousValues(IDrawingContext& dc, const CRect& r, double xs, double ys)
{
    CPar* var = ColumnVariable();
    if (!m_pResult || !var || var->m_Type != PAR_CONTINUOUS || !HasClock(*var)) return;
    const std::vector<int32_t>& stamps = var->m_Timestamps;
    const int fragments = static_cast<int>(stamps.size());
    if (fragments == 0 || var->m_Samples.empty()) return;
    const DRect& d = m_DataRect;
    int from = 0;
    int to = 0;
    SelectedRange(*var, from, to);
    const int lo = std::max(var->SecondsToTicks(d.left), from);
    const int hi = std::min(var->SecondsToTicks(d.right), to);
    if (static_cast<long long>(hi) - lo < 1) return;
    const double rate = var->m_Y;
    const double frequency = var->m_Value;
    const double ticksPerSample = frequency / rate;
    // Two samples of slack carry the line past the right edge before drawing stops.
    const double stop = hi + 2.0 * ticksPerSample;

    int f = 0;
    // One step back from the first fragment at or after lo, since the fragment before it may still
    // be running when the view begins.
    if (fragments > 1) f = std::max(0, FindFirstAtOrAfter(stamps.data(), fragments, lo, 0) - 1);
    int j = 0;
    const double t = var->TicksToSeconds(stamps[static_cast<size_t>(f)]);
    if (t < d.left - 1.0 / rate) {
        const double skip = std::floor((d.left - t) * rate);
        // A fragment that ends before the view is passed over.
        if (skip >= var->GetFragmentPointCount(f)) {
            // This may move f past the last fragment, in which case the loop below does not run.
            ++f;
        } else {
            j = static_cast<int>(skip);
        }
    }

    CClipToPlot clip(dc, r, m_MetafileMode != 0);
    CDrawingStateGuard guard(dc);
    dc.SelectPen(m_LinePen);
    const CPlotMap map{r, d.left, d.bottom, xs, ys};
    CPolylineBuffer line(dc, m_ReducePixelColumns);
    // A column at a time when every sample maps to a finite value and time
    // runs left to right: the same points, without a call per sample.
    const double a = var->m_ADFactor;
    const double offset = var->m_MVOffset;
    // The last test takes the largest magnitude a 16-bit sample can have, so one check covers the
    // whole trace. A positive xs and tick step mean x never decreases with the sample index, which
    // the searches below rely on.
    const bool columns = m_ReducePixelColumns && xs > 0.0 && std::isfinite(xs) && std::isfinite(ys) &&
                         ticksPerSample > 0.0 && std::isfinite(32768.0 * std::abs(a) + std::abs(offset));
    const pardata::FragmentBounds bounds(*var);
    std::vector<int> column;
    for (; f < fragments; ++f, j = 0) {
        const int count = var->GetFragmentPointCount(f);
        // Fragments with a single sample do not break the line, so a run of them is joined into
        // one curve.
        if (count > 1) line.Break();
        const double stamp = stamps[static_cast<size_t>(f)];
        if (columns && j < count) {
            const int64_t start = bounds.Start(f);
            // This can be negative when a fragment starts past the stored samples, hence the lower
            // limit of 0 below.
            const int64_t held = bounds.Samples() - start;
            // Samples past the data read as 0: those go one by one below.
            const int last = static_cast<int>(std::min<int64_t>(count, std::max<int64_t>(held, 0)));
            // The same formula as in the loop at the end, so both ways put a sample on the same
            // tick.
            auto tickAt = [&](int k) { return stamp + std::trunc(k * frequency / rate); };
            auto xAt = [&](int k) { return r.left + FastClampPixels((tickAt(k) / frequency - d.left) * xs); };
            // The first sample after the stop, found by halving.
            int end = last;
            bool stopped = false;
            // The last sample is known to lie past the stop, so the halving always has an answer.
            // The inner lo and hi are sample indices and hide the tick limits of the same names.
            if (j < last && tickAt(last - 1) > stop) {
                int lo = j;
                int hi = last - 1;
                while (lo < hi) {
                    const int mid = lo + (hi - lo) / 2;
                    if (tickAt(mid) > stop)
                        hi = mid;
                    else
                        lo = mid + 1;
                }
                end = lo;
                stopped = true;
            }
            const int16_t* raw = var->m_Samples.data() + start;
            while (j < end) {
                const int x = xAt(j);
                // The first sample of the next column: gallop, then halve.
                int step = 1;
                // inside stays in column x, and beyond is a sample outside it or the end. For a
                // column of 10 samples from j = 0 in a long run, the gallop tests 1, 3, 7 and 15,
                // then the halving tests 11, 9 and 10 and ends with beyond = 10.
                int inside = j;
                int beyond = end;
                while (inside + step < end) {
                    if (xAt(inside + step) != x) {
                        beyond = inside + step;
                        break;
                    }
                    inside += step;
                    step *= 2;
                }
                while (beyond - inside > 1) {
                    const int mid = inside + (beyond - inside) / 2;
                    if (xAt(mid) == x)
                        inside = mid;
                    else
                        beyond = mid;
                }
                const int n = beyond - j;
                column.resize(static_cast<size_t>(n));
                for (int k = 0; k < n; ++k)
                    column[static_cast<size_t>(k)] =
                        r.bottom - FastClampPixels((raw[j + k] * a + offset - d.bottom) * ys);
                line.AddColumn(x, column.data(), n);
                j = beyond;
            }
            // With the stop reached, the remaining fragments lie further right and need no visit.
            if (stopped) return;
        }
        // Draws the whole fragment when the column path is off, and otherwise what that path left
        // over, as j carries on from there.
        for (; j < count; ++j) {
            const double tick = stamp + std::trunc(j * frequency / rate);
            if (tick > stop) return;
            const double value = var->GetContValue(f, j);
            if (!std::isfinite(value)) continue;
            line.Add({map.X(tick / frequency), map.Y(value)});
        }
    }
}

// Plots each interval against the one before it: events at ticks 0, 10 and 30 give one point, 20
// across and 10 up.
void CGraph::DrawPoincareMap(IDrawingContext& dc, const CRect& r, double xs, double ys)
{
    CPar* var = ColumnVariable();
    if (!m_pResult || !var || !var->IsEventOrInterval() || !(var->m_Value > 0.0)) return;
    // Intervals between neighbours in time, whatever order a script left.
    const OrderedTicks ordered(*var);
    const std::vector<int32_t>& ts = ordered.Ticks();
    const int n = static_cast<int>(ts.size());
    // Two neighbouring intervals take three events.
    if (n < 3) return;
    const DRect& d = m_DataRect;
    const long long lo = var->SecondsToTicks(d.left);
    const long long hi = var->SecondsToTicks(d.right);
    int from = 0;
    int to = 0;
    SelectedRange(*var, from, to);
    std::vector<int> marks;
    MarkTimestamps(marks, var, ParamInt(ParamName::kIntervalFilter, 0), from, to);
    const int s = std::max(1, InchesToPixels(m_Line.thickness / 72.0));
    const int width = std::max(r.Width() - 1, 0);
    const int height = std::max(r.Height() - 1, 0);
    for (int i = 2; i < n; ++i) {
        if (ts[static_cast<size_t>(i)] < from) continue;
        // The ticks are sorted, so no later pair can begin inside the selection.
        if (ts[static_cast<size_t>(i - 1)] > to) break;
        // The marks follow the stored order of the events, so positions in time order go through
        // SourceOf().
        if (!marks[static_cast<size_t>(ordered.SourceOf(i))] || !marks[static_cast<size_t>(ordered.SourceOf(i - 1))])
            continue;
        // Subtracted in 64 bits, as two 32-bit ticks can be further apart than an int holds.
        const long long d1 = static_cast<long long>(ts[static_cast<size_t>(i)]) - ts[static_cast<size_t>(i - 1)];
        const long long d0 = static_cast<long long>(ts[static_cast<size_t>(i - 1)]) - ts[static_cast<size_t>(i - 2)];
        if (d1 < lo || d1 > hi || d0 < lo || d0 > hi) continue;
        // The later interval across, the earlier one up.
        const int x = r.left + std::clamp(ClampPixels((d1 / var->m_Value - d.left) * xs), 0, width);
        const int y = r.bottom - std::clamp(ClampPixels((d0 / var->m_Value - d.bottom) * ys), 0, height);
        dc.FillRect({x, y, x + s, y + s}, m_Line.color);
    }
}

void CGraph::DrawRegularityGraphs(IDrawingContext& dc, const CRect& r)
{
    const CPar* column = FirstColumn();
    if (!m_pResult || !column || column->m_Type != PAR_VECTOR || column->m_Values.empty()) return;
    const double origin = column->m_X;
    const double step = column->m_Y;
    if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(origin)) return;
    const DRect& d = m_DataRect;
    const CPlotMap map{r, d.left, d.bottom, r.Width() / (d.right - d.left), r.Height() / (d.top - d.bottom)};
    // An empty axis range divides by zero above and shows up here as an infinite scale.
    if (!std::isfinite(map.xs) || !std::isfinite(map.ys)) return;
    const int n = static_cast<int>(column->m_Values.size());
    int i0 = 0;
    // The limit is applied while the value is still a double, so a far-off view cannot overflow
    // the cast. A result of n leaves the loop in curve() with nothing to do.
    if (d.left > origin) i0 = static_cast<int>(std::min<double>(std::floor((d.left - origin) / step), n));
    const double lastSteps = std::ceil((d.right - origin) / step);
    // With origin 0, step 0.1 and a view of 0.25 .. 0.58, bins 2 to 6 are drawn; the centre of bin
    // 6 at 0.65 takes the line over the right edge. A view that ends before the origin gives -1,
    // hence no bins.
    const int i1 = std::isnan(lastSteps) || lastSteps < 0.0 ? -1 : static_cast<int>(std::min<double>(lastSteps, n - 1));

    CClipToPlot clip(dc, r, m_MetafileMode != 0);
    CDrawingStateGuard guard(dc);
    dc.SelectBrush(m_FillUnder ? CBrush{false, m_FillColor} : CBrush{true, 0});
    const int base = std::max(1, InchesToPixels(m_Line.thickness / 72.0));
    // Through the bin centres; y gives each value's pixel row.
    const auto curve = [&](const std::vector<double>& v, auto y) {
        CPolylineBuffer line(dc, m_ReducePixelColumns);
        for (int i = i0; i <= i1; ++i) {
            const double value = v[static_cast<size_t>(i)];
            if (std::isnan(value)) continue;
            line.Add({map.X(origin + (i + 0.5) * step), y(value)});
        }
    };
    const auto valueY = [&](double v) { return map.ClampedY(v); };
    // "ISI Graph" and "CV Graph" count from "None": style s is line style
    // s + 1 of the reference lines.
    const int isiStyle = ParamInt(ParamName::kIsiGraph, 1);
    if (isiStyle > 0) {
        // Style 1 thus draws at double width, and style 3 takes the first colour of the table.
        dc.SelectPen(StylePen(isiStyle + 1, base));
        curve(column->m_Values, valueY);
    }
    const CPar* sd = ResultValue(ResultName::kStdevIsi);
    // curve() indexes with limits computed from n, so a result of another length must not reach
    // it.
    if (sd && static_cast<int>(sd->m_Values.size()) == n && ParamInt(ParamName::kSdGraph, 1) == 1) {
        dc.SelectPen(m_LinePen);
        curve(sd->m_Values, valueY);
    }
    const CPar* cv = ResultValue(ResultName::kCv);
    const int cvStyle = ParamInt(ParamName::kCvGraph, 0);
    if (cv && static_cast<int>(cv->m_Values.size()) == n && cvStyle > 0) {
        double top = ParamDouble(ParamName::kCvGraphMax, 10.0);
        // An unusable maximum falls back to the default, which also keeps the division below
        // valid.
        if (!(top > 0.0) || !std::isfinite(top)) top = 10.0;
        dc.SelectPen(StylePen(cvStyle + 1, base));
        curve(cv->m_Values, [&](double c) {
            // This curve has its own scale, 0 .. top over the plot's height, independent of the
            // interval axis. With top = 10 and a height of 200, a value of 2.5 lies 50 pixels
            // above the bottom.
            return std::clamp(r.bottom - ClampPixels(c * r.Height() / top), r.top, r.bottom);
        });
    }
}
