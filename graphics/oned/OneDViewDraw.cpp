// C1DViewModel::Draw: label column, time axis and one row per variable,
// limited to the columns of the update rectangle. Traces longer than a few
// samples per pixel come from the min/max envelope, one block per column, so
// a repaint costs the same at any scale.
#include "graphics/oned/OneDViewModel.h"
#include "analyses/SpikeTrainSteps.h"

#include "document/ParData.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "graphics/PolylineBuffer.h"
#include "platform/Helpers.h"
#include "platform/RandomAndSearch.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool IsTraceVar(const CPar& var) { return var.m_Type == PAR_WAVEFORMS || var.m_Type == PAR_CONTINUOUS; }

// Casting NaN or a value beyond int is undefined in C++, so NaN becomes 0 and the rest is limited
// before the fraction is dropped.
int TruncPixel(double v)
{
    if (!(v == v))
        return 0;
    return static_cast<int>(std::clamp(v, -16777216.0, 16777216.0));
}

// Window times are doubles and may lie outside the 32-bit tick range that the searches take, so
// they are held at its ends.
int SafeTick(double t)
{
    return static_cast<int>(std::clamp(t, static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}

// Pixels per millivolt of a trace row, and its smallest value.
double ValueScale(CPar& var, int usable, double& min)
{
    min = var.GetMinValue();
    double max = var.GetMaxValue();
    // A flat trace would divide by zero; a range of one puts it on the baseline. For -1..1 mV and
    // 84 usable pixels the scale is 42, so 0 mV lies 42 pixels above the baseline.
    if (max == min)
        max = min + 1;
    return usable / (max - min);
}

} // namespace

// What a row drawer needs: the vertical layout and colour, set anew for each row, and the columns
// and times to repaint, set once per DrawRows call.
struct C1DViewModel::RowSpan {
    int top = 0;
    int bottom = 0;
    int mid = 0;
    // Pixel row of the smallest value; larger values go up from here, so heights are subtracted.
    int baseline = 0;
    int usable = 0;
    COLORREF color = 0;
    // Columns count from the plot's left edge; c0 is drawn and c1 is the first one left out.
    int c0 = 0;
    int c1 = 0;
    // The same span in ticks, kept as doubles so that a far scroll position can't overflow.
    double tFrom = 0;
    double tTo = 0;
};

void C1DViewModel::Draw(IDrawingContext& dc, bool withCrosshair)
{
    // Preparation must come before the state test and before the plot rectangle is used.
    if (m_NeedsPreparing)
        PrepareView(0);
    if (m_State != 2)
        return;
    // Read before the clip is narrowed, so it is still the area that the caller asked to repaint.
    const CRect update = dc.GetClipBox();
    dc.SaveState();
    const CFont oldFont = dc.SelectFont(m_NameFont);
    const CPen oldPen = dc.SelectPen(CPen{PenStyle::Solid, 1, 0});
    const CBrush oldBrush = dc.SelectBrush(CBrush{true, 0});
    dc.SetTextColor(0);
    dc.SetBkOpaque(false);
    dc.IntersectClipRect(CRect{0, m_PlotRect.top, m_PlotRect.right, m_PlotRect.bottom});

    // A repaint that starts right of the label column can skip all names and scales.
    if (update.left < m_LabelWidth)
        DrawLabels(dc);
    DrawTimeAxis(dc);
    DrawRows(dc, update);

    dc.SelectFont(oldFont);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
    dc.RestoreState();

    // Drawn after RestoreState because its lines run from the window's edges, outside the clip set
    // for the plot. It is left out while an animation runs.
    if (withCrosshair && !m_Pars.m_AnimationRunning && m_Crosshair.x >= 0 && m_PlotRect.Contains(m_Crosshair)) {
        const CRect client = m_Host ? m_Host->GetClientRect() : dc.GetDeviceRect();
        const CPen keep = dc.SelectPen(CPen{PenStyle::Solid, 1, kCrosshairColor});
        if (m_Pars.m_VertCrosshair)
            dc.DrawLine(m_Crosshair.x, 0, m_Crosshair.x, client.bottom);
        if (m_Pars.m_HorCrosshair)
            dc.DrawLine(0, m_Crosshair.y, client.right, m_Crosshair.y);
        dc.SelectPen(keep);
    }
}

void C1DViewModel::DrawLabels(IDrawingContext& dc)
{
    const int x = m_PlotRect.left - 6;
    dc.SetTextAlign(TA_RIGHT | TA_TOP);
    dc.TextOut(x, m_PlotRect.top, "Time");
    dc.TextOut(x, m_PlotRect.top + 15, "(sec)");
    dc.SaveState();
    // Rows scrolled partly under the time band must not write over the "Time" caption, so the clip
    // starts below the band.
    dc.IntersectClipRect(CRect{0, m_PlotRect.top + m_TimeBand, m_PlotRect.right, m_PlotRect.bottom});
    // Stops at the shorter of the two lists, so that no row is read without a position or a
    // variable.
    const int n = std::min<int>(GetShownCount(), static_cast<int>(m_RowTops.size()));
    for (int i = 0; i < n; ++i) {
        if (!IsRowVisible(i))
            continue;
        CPar& var = *m_Shown[static_cast<size_t>(i)];
        const int top = RowTop(i);
        const int bottom = RowBottom(i);
        const int mid = top + (bottom - top) / 2;
        dc.SelectFont(m_NameFont);
        dc.TextOut(x, mid - 7, var.m_Name);
        if (!IsTraceVar(var))
            continue;
        dc.SelectFont(m_ValueFont);
        // The bracket spans the 8-pixel margins that DrawRows leaves above and below a trace, so
        // its ends mark the largest and smallest value.
        const CPoint bracket[4] = {{x, top + 8}, {x + 3, top + 8}, {x + 3, bottom - 8}, {x, bottom - 8}};
        dc.Polyline(bracket, 4);
        double max = 0, min = 0, magnitude = 1;
        TraceScale(var, max, min, magnitude);
        dc.TextOut(x - 1, top + 8 - 6, FormatNumberByMagnitude(max, magnitude));
        dc.TextOut(x - 1, bottom - 8 - 6, FormatNumberByMagnitude(min, magnitude));
    }
    dc.SelectFont(m_NameFont);
    dc.RestoreState();
}

void C1DViewModel::DrawTimeAxis(IDrawingContext& dc)
{
    dc.SaveState();
    dc.IntersectClipRect(m_PlotRect);
    dc.SetTextAlign(TA_CENTER | TA_TOP);
    const int y0 = m_PlotRect.top + 2;
    const int width = PlotWidth();
    const double f = m_Doc->m_TimestampFrequency;
    // Ticks left of column -20 are skipped, so start at the first one in view.
    const int64_t firstK = std::max<int64_t>(0, (static_cast<int64_t>(m_HScroll.m_Pos) - 20) / 10);
    for (int64_t k = firstK;; ++k) {
        const int64_t column = -static_cast<int64_t>(m_HScroll.m_Pos) + 10 * k;
        if (column > width + 20)
            break;
        if (column < -20)
            continue;
        // The axis ends with the recording; past its end the band stays empty.
        const int64_t t = m_Doc->m_StartTick + 10 * k * m_TicksPerPixel;
        if (t > m_Doc->m_EndTick && m_Doc->m_EndTick > m_Doc->m_StartTick && k > 0)
            break;
        const int x = m_PlotRect.left + static_cast<int>(column);
        // Every fifth mark is longer and every tenth gets a label, so labels are 100 pixels apart.
        dc.DrawLine(x, y0, x, y0 + (k % 5 == 0 ? 9 : 6));
        if (k % 10 != 0)
            continue;
        std::string label = "0";
        if (t != 0) {
            // The magnitude passed is the time between two marks, so the number's precision
            // follows the scale. The label is the tick itself in seconds, not the distance from
            // the recording's start.
            label = f > 0 ? FormatNumberByMagnitude(t / f, m_TicksPerPixel * 10.0 / f) : FormatNumberByMagnitude(0, 1);
            TrimTrailingZeros(label);
        }
        // A label whose tick is in view shows whole: at the plot's edges it
        // moves inward instead of being cut. The time band is drawn whole
        // after every sideways scroll, so moved labels never leave copies.
        if (column < 0 || column > width)
            continue;
        const int half = dc.GetTextExtent(label).cx / 2;
        // The inner max keeps the upper limit from falling below the lower one, which std::clamp
        // requires, when a label is wider than the plot. With the plot at 100, x at 105 and a
        // 40-pixel label, left moves from 85 to 100 and the text is centred at 120.
        const int left = std::clamp(x - half, m_PlotRect.left, std::max(m_PlotRect.left, m_PlotRect.right - 2 * half));
        dc.TextOut(left + half, y0 + 13, label);
    }
    dc.RestoreState();
}

void C1DViewModel::DrawRows(IDrawingContext& dc, const CRect& update)
{
    // One extra pixel on each side, cut to the plot. If nothing remains, the repaint touched only
    // labels or the space outside, and no row is visited.
    CRect area = update.Inflated(1, 1);
    area.left = std::max(area.left, m_PlotRect.left);
    area.top = std::max(area.top, m_PlotRect.top);
    area.right = std::min(area.right, m_PlotRect.right);
    area.bottom = std::min(area.bottom, m_PlotRect.bottom);
    if (area.IsEmpty())
        return;
    RowSpan span;
    // One column more on each side redraws what touches the edge of the update. For a plot at 100
    // and an update from 150 to 160, c0 is 49 and c1 is 61.
    span.c0 = std::max(update.left - m_PlotRect.left - 1, 0);
    span.c1 = std::min(update.right - m_PlotRect.left + 1, PlotWidth());
    if (span.c1 <= span.c0)
        return;
    // Column plus scroll position gives pixels since the start. From tick 0, with position 1000,
    // c0 49 and 40 ticks per pixel, tFrom is 41960.
    span.tFrom = m_Doc->m_StartTick + (static_cast<double>(m_HScroll.m_Pos) + span.c0) * m_TicksPerPixel;
    span.tTo = m_Doc->m_StartTick + (static_cast<double>(m_HScroll.m_Pos) + span.c1) * m_TicksPerPixel;
    dc.SaveState();
    dc.IntersectClipRect(CRect{m_PlotRect.left, m_PlotRect.top + m_TimeBand, m_PlotRect.right, m_PlotRect.bottom});
    const int n = std::min<int>(GetShownCount(), static_cast<int>(m_RowTops.size()));
    for (int i = 0; i < n; ++i) {
        if (!IsRowVisible(i))
            continue;
        CPar& var = *m_Shown[static_cast<size_t>(i)];
        span.top = RowTop(i);
        span.bottom = RowBottom(i);
        span.mid = span.top + (span.bottom - span.top) / 2;
        span.baseline = span.bottom - 8;
        // The row height less the 8 pixels at the top and the 8 that set the baseline above the
        // bottom.
        span.usable = m_TraceRowHeight - 16;
        span.color = DeviceColor(kTraceColors[m_TraceColorIndex[static_cast<size_t>(i)] % 6]);
        // Row drawers leave their own pens selected, and DrawIntervals draws with whatever pen it
        // finds, so each row starts with the black one.
        dc.SelectPen(CPen{PenStyle::Solid, 1, 0});
        switch (var.m_Type) {
        case PAR_WAVEFORMS:
        case PAR_CONTINUOUS: {
            // The envelope serves only when a pixel covers at least one of its blocks and there is
            // at least a block's worth of samples. A continuous variable of an online document is
            // drawn from its samples instead.
            const bool envelope = !var.m_EnvLevelCount.empty() && m_TicksPerPixel >= m_EnvelopeBlock &&
                                  static_cast<int64_t>(var.m_Samples.size()) >= m_EnvelopeBlock &&
                                  (var.m_Type == PAR_WAVEFORMS || !m_Doc->m_PlexonOnline);
            if (envelope)
                DrawEnvelope(dc, var, span);
            else if (var.m_Type == PAR_WAVEFORMS)
                DrawWaveSamples(dc, var, span);
            else
                DrawContSamples(dc, var, span);
            break;
        }
        case PAR_INTERVALS:
            DrawIntervals(dc, var, span, true);
            break;
        case PAR_TIMESTAMPS:
            DrawTimestamps(dc, var, span);
            break;
        default:
            break;
        }
    }
    dc.RestoreState();
}

// Draws one filled block per column from the smallest to the largest value, in raw units so that
// envelope values need no conversion. Neighbouring blocks are stretched to meet, which makes them
// look like a connected trace.
void C1DViewModel::DrawEnvelope(IDrawingContext& dc, CPar& var, const RowSpan& row)
{
    const int level = EnvelopeLevel(m_TicksPerPixel, m_EnvelopeBlock);
    const double rawMin = var.MVToRaw(var.GetMinValue());
    double rawMax = var.MVToRaw(var.GetMaxValue());
    if (rawMax == rawMin)
        rawMax = rawMin + 1;
    const double scale = row.usable / (rawMax - rawMin);
    bool previous = false;
    int prevTop = -10;
    int prevBottom = 0;
    // Block number of column 0; each column is one block of the chosen level, so scrolling by a
    // pixel moves on by one block.
    const int64_t first = m_Doc->m_StartTick / m_TicksPerPixel + m_HScroll.m_Pos;
    for (int c = row.c0; c < row.c1; ++c) {
        const int64_t block = first + c;
        // The start values are crossed on purpose: if no data replaces them, largest stays below
        // smallest and the column is left as a gap.
        short smallest = 32000, largest = -32000;
        if (block >= 0 && block <= std::numeric_limits<int>::max())
            var.GetEnvelopeMinMax(level, static_cast<int>(block), smallest, largest);
        if (largest < smallest) {
            // After a gap the next block must not be stretched towards the one before it.
            previous = false;
            continue;
        }
        int top = TruncPixel(row.baseline - (largest - rawMin) * scale);
        int bottom = TruncPixel(row.baseline - (smallest - rawMin) * scale);
        // A flat column would have no height, so it gets one pixel.
        if (bottom == top)
            bottom = top + 1;
        if (previous) {
            // Pixel rows grow downwards. If the last block was 40..50 and this one is 20..30, its
            // bottom moves to 41 so that the two overlap by a row; a block lying lower has its top
            // raised in the same way.
            if (bottom < prevTop)
                bottom = prevTop + 1;
            if (top > prevBottom)
                top = prevBottom - 1;
        }
        dc.FillRect(CRect{m_PlotRect.left + c, top, m_PlotRect.left + c + 1, bottom}, row.color);
        previous = true;
        prevTop = top;
        prevBottom = bottom;
    }
}

// Draws each wave as its own polyline, starting from the last one that begins before the repainted
// span.
void C1DViewModel::DrawWaveSamples(IDrawingContext& dc, CPar& var, const RowSpan& row)
{
    const int waves = static_cast<int>(var.m_Timestamps.size());
    if (waves == 0 || var.m_PointsPerWave <= 0 || !(var.m_Y > 0))
        return;
    double min = 0;
    const double scale = ValueScale(var, row.usable, min);
    const double f = m_Doc->m_TimestampFrequency;
    const int width = PlotWidth();
    const int64_t windowStart = WindowStartTick();
    dc.SelectPen(CPen{PenStyle::Solid, 1, row.color});
    CPolylineBuffer line(dc, true);
    // Waves in time order, each with its own samples (SourceOf).
    const OrderedTicks ordered(var);
    const std::vector<int32_t>& ticks = ordered.Ticks();
    // The search gives the first wave at or after the span; the one before it may still reach into
    // it, hence the step back.
    const int from = std::max(0, FindFirstAtOrAfter(ticks.data(), waves, SafeTick(row.tFrom), 0) - 1);
    // Never more points than the variable has samples in all, even if the stated wave length is
    // larger.
    const int points = static_cast<int>(std::min<int64_t>(var.m_PointsPerWave, static_cast<int64_t>(var.m_Samples.size())));
    for (int z = from; z < waves; ++z) {
        const int w = ordered.SourceOf(z);
        // The trace starts this many ticks ahead of the wave's timestamp.
        const int64_t firstTick = static_cast<int64_t>(ticks[static_cast<size_t>(z)]) - m_Doc->m_PointsBeforeThreshold;
        for (int k = 0; k < points; ++k) {
            // Sample number to ticks: with 40000 ticks and 20000 samples per second, sample 3 lies
            // 6 ticks after the first.
            const int64_t t = firstTick + static_cast<int64_t>(k * f / var.m_Y);
            const int64_t column = (t - windowStart) / m_TicksPerPixel;
            if (t < row.tFrom - 10 || column < -100)
                continue;
            if (t > row.tTo + 10 || column > width + 2)
                return; // the rest of the row lies right of the window
            const int y = TruncPixel(row.baseline - (var.GetWaveValue(w, k) - min) * scale);
            line.Add(CPoint{m_PlotRect.left + static_cast<int>(column), y});
        }
        // Without the break a line would join the end of this wave to the start of the next.
        line.Break();
    }
}

// Draws a continuous variable fragment by fragment. It first finds the fragment and sample where
// the window begins, so that the cost doesn't grow with the data to the left, then adds points
// until one lies past the right edge. Fragments of several samples are separate lines; those of a
// single sample are joined to each other.
void C1DViewModel::DrawContSamples(IDrawingContext& dc, CPar& var, const RowSpan& row)
{
    const pardata::FragmentBounds bounds(var);
    const int fragments = static_cast<int>(std::min<int64_t>(bounds.Fragments(), std::numeric_limits<int>::max()));
    if (fragments == 0 || !(var.m_Y > 0))
        return;
    const double f = m_Doc->m_TimestampFrequency;
    if (!(f > 0))
        return;
    double min = 0;
    const double scale = ValueScale(var, row.usable, min);
    const double interval = 1.0 / var.m_Y;    // seconds per sample
    const double ticksPerSample = f / var.m_Y;
    const int width = PlotWidth();
    const int64_t windowStart = WindowStartTick();
    const std::vector<int32_t>& starts = var.m_Timestamps;

    int fr = std::max(0, FindFirstAtOrAfter(starts.data(), fragments, SafeTick(row.tFrom), 0) - 1);
    int64_t k0 = 0;
    auto startTime = [&](int g) { return starts[static_cast<size_t>(g)] / f; };
    // The fragment found by stepping back may end before the window does begin; then the next one
    // is the first to show.
    if (bounds.Count(fr) > 1 && startTime(fr) + (bounds.Count(fr) - 1) * interval < windowStart / f) {
        if (++fr >= fragments)
            return;
    }
    const double tF = (row.tFrom - 10) / f;
    // Jumps straight to the sample just before the span instead of walking there. At 1000 samples
    // per second, a fragment starting at 0 s and a tF of 2 s give a k0 of about 2000.
    if (bounds.Count(fr) > 1 && tF - interval > startTime(fr)) {
        const double k = std::floor((tF - startTime(fr)) / interval);
        // The limit keeps the cast within 64 bits for any large quotient.
        if (k > 0)
            k0 = static_cast<int64_t>(std::min(k, 9e18));
        if (k0 > bounds.Count(fr) - 1) {
            if (++fr >= fragments)
                return;
            // The span starts after this fragment's last sample, so drawing begins with the next
            // fragment's first one.
            k0 = 0;
        }
    }
    dc.SelectPen(CPen{PenStyle::Solid, 1, row.color});
    CPolylineBuffer line(dc, true);
    // A hundred columns of slack on each side keep points just outside the window, so segments
    // that cross its edge are drawn.
    const double leftLimit = row.tFrom - 100.0 * m_TicksPerPixel;
    const double rightLimit = row.tTo + 4 * ticksPerSample + 100.0 * m_TicksPerPixel;
    bool open = false; // a polyline has its first point
    // k0 applies to the first fragment only and is reset for each later one.
    for (int g = fr; g < fragments; ++g, k0 = 0) {
        const int64_t count = bounds.Count(g);
        const bool several = count > 1;
        // A fragment of one sample neither breaks nor restarts the line, so a run of them forms
        // one trace.
        if (several) {
            line.Break();
            open = false;
        }
        const int64_t start = starts[static_cast<size_t>(g)];
        const int64_t firstSample = bounds.Start(g);
        for (int64_t k = k0; k < count; ++k) {
            const int64_t t = start + static_cast<int64_t>(k * ticksPerSample);
            const int64_t column = (t - windowStart) / m_TicksPerPixel;
            // Single samples skip these limits: one far to the left may be the start of a segment
            // that reaches into the window.
            if (several) {
                if (t < leftLimit || column < -100)
                    continue;
                if (t > rightLimit || column > width + 100)
                    return;
            }
            const double mv = var.RawToMV(var.m_Samples[static_cast<size_t>(firstSample + k)]);
            const CPoint p{m_PlotRect.left + TruncPixel(static_cast<double>(column)), TruncPixel(row.baseline - (mv - min) * scale)};
            // A line is not begun by a point beyond the right edge, since nothing of it would
            // show.
            if (!open) {
                if (column < width + 20) {
                    line.Add(p);
                    open = true;
                }
                continue;
            }
            line.Add(p);
            // Tested after the point is added, so the last segment still runs to the window's
            // edge.
            if (column > width + 20)
                return;
        }
    }
}

// Draws each interval as a line at mid-height, with a short bar at each end that is in view if
// bars is set. It uses the current pen, which the caller must select.
void C1DViewModel::DrawIntervals(IDrawingContext& dc, CPar& var, const RowSpan& row, bool bars)
{
    const int count = static_cast<int>(std::min(var.m_Timestamps.size(), var.m_Ends.size()));
    if (count == 0)
        return;
    const int width = PlotWidth();
    // Steps back one, as the interval before the first start in the span may still be open there.
    const int from = std::max(0, FindFirstAtOrAfter(var.m_Timestamps.data(), count, SafeTick(row.tFrom), 0) - 1);
    for (int i = from; i < count; ++i) {
        int64_t x1 = ColumnOf(var.m_Timestamps[static_cast<size_t>(i)]);
        if (x1 > width + 2)
            break;
        if (x1 >= 0) {
            if (bars)
                dc.DrawLine(m_PlotRect.left + static_cast<int>(x1), row.mid - 3, m_PlotRect.left + static_cast<int>(x1), row.mid + 4);
        } else {
            // An interval begun left of the plot is cut to its edge and gets no start bar: columns
            // -30 to 50 give a line from 0 to 50 with a bar at 50 only.
            x1 = 0;
        }
        int64_t x2 = ColumnOf(var.m_Ends[static_cast<size_t>(i)]);
        if (x2 < 0)
            continue;
        if (x2 < width + 1) {
            if (bars)
                dc.DrawLine(m_PlotRect.left + static_cast<int>(x2), row.mid - 3, m_PlotRect.left + static_cast<int>(x2), row.mid + 4);
        } else {
            // Cut just past the right edge, so the line runs out of view without an end bar.
            x2 = width + 1;
        }
        dc.DrawLine(m_PlotRect.left + static_cast<int>(x1), row.mid, m_PlotRect.left + static_cast<int>(x2), row.mid);
    }
}

// Draws a tick per timestamp or, where many share a column, one tick whose colour shows how many.
// Variables with marker fields, under the conditions tested below, are coloured by their first
// field's value instead.
void C1DViewModel::DrawTimestamps(IDrawingContext& dc, CPar& var, const RowSpan& row)
{
    // In time order, each field value beside its own timestamp (SourceOf).
    const OrderedTicks ordered(var);
    const std::vector<int32_t>& ts = ordered.Ticks();
    const int n = static_cast<int>(ts.size());
    if (n == 0)
        return;
    int first = 0, last = 0;
    FindTimestampRange(ts.data(), n, SafeTick(row.tFrom), SafeTick(row.tTo), 0, first, last);
    const int x0 = m_PlotRect.left;
    if (var.CheckMarkerFields() && m_Doc->m_ReadFromMapFile && var.m_ExtraFlag) {
        const CPar* field = var.m_SubValues.front();
        for (int i = first; i < last; ++i) {
            const int64_t column = ColumnOf(ts[static_cast<size_t>(i)]);
            if (column > kCountedColumns)
                break;
            // The ticks are sorted but the field's strings are not, so SourceOf leads back to the
            // string that belongs to this timestamp.
            const std::string& value = field->m_Strings[static_cast<size_t>(ordered.SourceOf(i))];
            if (column < 0 || value.empty())
                continue;
            dc.SelectPen(CPen{PenStyle::Solid, 1, value == "0" ? MakeColor(0, 0, 255) : MakeColor(255, 0, 0)});
            dc.DrawLine(x0 + static_cast<int>(column), row.mid - 5, x0 + static_cast<int>(column), row.mid + 5);
        }
    } else {
        const int columns = std::min(PlotWidth(), kCountedColumns + 1);
        // The counters are a member buffer, cleared for each variable. Three timestamps in column
        // 40 make its count 3 and cost one line, not three.
        m_Counts.assign(static_cast<size_t>(std::max(columns, 0)), 0);
        for (int i = first; i < last; ++i) {
            const int64_t column = ColumnOf(ts[static_cast<size_t>(i)]);
            if (column > kCountedColumns)
                break;
            if (column >= 0 && column < columns)
                ++m_Counts[static_cast<size_t>(column)];
        }
        // Matches the black pen selected next; from here a new pen is selected only when the
        // colour changes.
        COLORREF current = 0;
        dc.SelectPen(CPen{PenStyle::Solid, 1, 0});
        const int c1 = std::min(row.c1, columns);
        for (int c = row.c0; c < c1; ++c) {
            const int count = m_Counts[static_cast<size_t>(c)];
            if (count <= 0)
                continue;
            // A single timestamp is black; counts above 15 share the colour of 15.
            const COLORREF color = count == 1 ? 0 : DeviceColor(TimestampCountColor(std::min(count, 15)));
            if (color != current) {
                dc.SelectPen(CPen{PenStyle::Solid, 1, color});
                current = color;
            }
            dc.DrawLine(x0 + c, row.mid - 5, x0 + c, row.mid + 5);
        }
    }
    // Bursts found by the burst analysis lie over their neuron's ticks.
    CPar* bursts = m_Doc->FindVariable(var.m_Name + "_bursts");
    // Found by name alone: for "unit1" it is the interval variable "unit1_bursts". It uses the
    // same row and is drawn without end bars.
    if (bursts && bursts->m_Type == PAR_INTERVALS && !bursts->m_Timestamps.empty() && !bursts->m_Ends.empty()) {
        dc.SelectPen(CPen{PenStyle::Solid, 1, kBurstColor});
        DrawIntervals(dc, *bursts, row, false);
    }
}
