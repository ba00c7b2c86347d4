// Perievent rasters: one row per trial (a selected reference event), showing
// what a variable did in the window around it: a tick per spike, or a strip
// of coloured bins for a continuous variable. Rows may be sorted by the
// time to another event; marker events and background intervals can be
// laid over them. Every train is read in time order (OrderedTicks), whatever
// order a script left it in; its marks follow each timestamp.

#include "graphics/Graph.h"

#include "analyses/ParameterNames.h"
#include "platform/Helpers.h"
#include "analyses/ParameterList.h"
#include "analyses/SpikeTrainSteps.h"
#include "platform/RandomAndSearch.h"
#include "document/BinRule.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "document/VarOperations.h"
#include "graphics/ColorTables.h"
#include "graphics/GraphDrawUtil.h"
#include "graphics/MarkerPolygon.h"
#include "graphics/MarkerShapes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

// More bins than this in one continuous row are not drawn.
constexpr long long kMaxRasterBins = 1 << 20;

// Trials without a sort event go last (ascending) or first (descending).
constexpr long long kNoSortEvent = std::numeric_limits<long long>::max();

int Count(const std::vector<int32_t>& v)
{
    return static_cast<int>(v.size());
}

} // namespace

// Trials and geometry, worked out once by PrepareRasterRows and then read by the spike, continuous
// and marker drawing, so that all layers agree on which trial sits in which row.
struct CGraph::RasterRows {
    CPar* var = nullptr;
    CPar* ref = nullptr;
    int filter = 0;
    int from = 0; // selected range, ticks of the data variable
    int to = 0;
    // Offsets from the trial's own tick, so t0 is negative when the window starts before the
    // event. Spikes and markers use the window as half open: a tick at trial + t0 is in, one at
    // trial + t1 is out.
    int t0 = 0;   // window around each trial, ticks
    int t1 = 0;
    int x0 = 0;   // pixel of t0
    std::vector<int32_t> trials; // reference ticks, one per row, top down
    int h = 1;    // row height
    // Exact row height, kept beside the whole-pixel h because RowTop needs the fraction. With 100
    // rows in 250 pixels h is 2 and H is 2.5, so row 99 starts at 247; stepping by h would put it
    // at 198 and leave the bottom empty.
    double H = 1.0;
    int top = 0;

    int Rows() const { return static_cast<int>(trials.size()); }
    int RowTop(int k) const { return top + ClampPixels(k * H); }
};

// Marks the reference events that pass the filter, collects them in time order, sorts them if
// asked, cuts the list to the row limit and derives the row heights. On false nothing may be drawn
// from rows, which can be partly filled. tickVar supplies the clock for the window: the spike
// variable for events, the reference for continuous data.
bool CGraph::PrepareRasterRows(RasterRows& rows, CPar* var, CPar* ref, const CRect& r, double xs,
                               const CPar& tickVar)
{
    // m_Value is the number of ticks per second and a divisor later on. The negated comparisons
    // reject NaN along with zero and negative rates.
    if (!var || !ref || ref->m_Timestamps.empty() || !(tickVar.m_Value > 0.0) || !(var->m_Value > 0.0)) return false;
    rows.var = var;
    rows.ref = ref;
    rows.filter = ParamInt(ParamName::kIntFilterType, 0) > 0 ? m_pResult->m_ExtraInt : ParamInt(ParamName::kIntervalFilter, 0);
    const DRect& d = m_DataRect;
    rows.t0 = tickVar.SecondsToTicks(d.left);
    rows.t1 = tickVar.SecondsToTicks(d.right);
    // The window start was converted to a whole tick, so its pixel is computed from that tick and
    // may lie slightly off the plot's left edge. Tick and marker positions are measured from here.
    rows.x0 = r.left + ClampPixels((tickVar.TicksToSeconds(rows.t0) - d.left) * xs);
    SelectedRange(*var, rows.from, rows.to);

    std::vector<int> marks;
    if (MarkTimestamps(marks, ref, rows.filter, rows.from, rows.to) <= 0) return false;
    std::vector<std::pair<long long, int32_t>> trials;
    const OrderedTicks refOrder(*ref);
    const std::vector<int32_t>& refTicks = refOrder.Ticks();
    // The marks are indexed by the order in which the variable stores its timestamps, while
    // refTicks is in time order. SourceOf translates between the two; indexing marks with z
    // directly would pick the wrong trials whenever the orders differ.
    for (size_t z = 0; z < refTicks.size(); ++z)
        if (marks[static_cast<size_t>(refOrder.SourceOf(static_cast<int>(z)))]) trials.emplace_back(0, refTicks[z]);

    const int sortTrials = ParamInt(ParamName::kSortTrials, 0);
    const int sortEvent = ParamInt(ParamName::kSortEvent, 0);
    CPar* sortVar = sortTrials > 0 && m_pDoc ? m_pDoc->GetReferenceVar(ParamInt(ParamName::kSortRef, -1)) : nullptr;
    if (sortVar) {
        const OrderedTicks sortOrder(*sortVar);
        const std::vector<int32_t>& s = sortOrder.Ticks();
        const int n = Count(s);
        // The key is the distance to a sort event. For a trial at 1000 with sort events at 980 and
        // 1040 it is 20 for the last one before, -20 for the nearest and 40 for the next. The
        // nearest keeps its sign, so trials whose event came earlier sort first.
        for (auto& [key, t] : trials) {
            // Without sort events the keys all stay 0, and the stable sort leaves the trials in
            // time order.
            if (n == 0) break;
            // An event at exactly the trial's tick is found here, so it counts as following the
            // trial and has distance 0, while j - 1 is strictly earlier.
            const int j = FindFirstAtOrAfter(s.data(), n, t, 0);
            if (sortEvent == 1) {
                // The last sort event before the trial; none sorts as none after.
                key = j > 0 ? static_cast<long long>(t) - s[static_cast<size_t>(j - 1)] : kNoSortEvent;
            } else if (sortEvent == 2) {
                key = static_cast<long long>(s[static_cast<size_t>(FindNearestTimestamp(s.data(), n, t))]) - t;
            } else {
                key = j < n ? static_cast<long long>(s[static_cast<size_t>(j)]) - t : kNoSortEvent;
            }
            // Negating the keys gives descending order with the same comparison, so ties still
            // keep their time order. Keys without an event become the smallest value instead.
            if (sortTrials == 2) key = key == kNoSortEvent ? std::numeric_limits<long long>::min() : -key;
        }
        std::stable_sort(trials.begin(), trials.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    size_t count = trials.size();
    // The limit applies after sorting, so the rows kept are the first in sort order and not the
    // earliest in time. A negative limit counts as 0 and makes the method return false.
    if (m_RasterLimitRows && static_cast<long long>(count) > m_RasterMaxRows)
        count = static_cast<size_t>(std::max(m_RasterMaxRows, 0));
    if (count == 0) return false;
    rows.trials.resize(count);
    for (size_t k = 0; k < count; ++k) rows.trials[k] = trials[k].second;
    const int height = r.Height();
    // With more trials than pixels the division gives 0, hence the minimum of 1. For 1000 trials
    // in 600 pixels rows are 1 pixel high and start 0.6 apart, so neighbours share pixels.
    rows.h = std::max(1, height / static_cast<int>(count));
    rows.H = static_cast<double>(height) / static_cast<double>(count);
    rows.top = r.top;
    return true;
}

// Draws one symbol per marker event in each row's window. An entry of the marker list holds the
// variable's name as text, the shape as its integer, and the outline and fill colours in m_X and
// m_Y. The caller passes as span the height on which symbols are centred, measured from the row
// top.
void CGraph::DrawRasterMarkers(IDrawingContext& dc, const RasterRows& rows, const CRect& r, double xs, int span)
{
    const CPar* markers = m_pParams ? FindParameter(*m_pParams, ParamName::kMarkers) : nullptr;
    if (!markers || markers->m_SubValues.empty() || !m_pDoc) return;
    // The size is given in points, 72 to the inch.
    const int size = InchesToPixels(markers->GetDouble() / 72.0);
    const int half = size / 2;
    const bool colored = markers->m_X == kMarkersWithColors;
    const int width = r.Width();
    std::vector<int> marks;
    for (const CPar* entry : markers->m_SubValues) {
        if (!entry) continue;
        std::string name = entry->GetText();
        CutNameAtBlank(name);
        CPar* var = m_pDoc->FindTimestampOrIntervalVariable(name);
        if (!var || var->m_Timestamps.empty() || !(var->m_Value > 0.0)) continue;
        CDrawingStateGuard guard(dc);
        if (colored) {
            dc.SelectBrush({false, static_cast<COLORREF>(ClampPixels(entry->m_Y))});
            dc.SelectPen({PenStyle::Solid, 0, static_cast<COLORREF>(ClampPixels(entry->m_X))});
        }
        // Marker events pass the same filter and selected range as the trials. The marks vector is
        // refilled for each variable, so it must not be used across entries.
        MarkTimestamps(marks, var, rows.filter, rows.from, rows.to);
        const OrderedTicks order(*var);
        const std::vector<int32_t>& ts = order.Ticks();
        const int n = Count(ts);
        for (int k = 0; k < rows.Rows(); ++k) {
            const long long t = rows.trials[static_cast<size_t>(k)];
            const int rowTop = rows.RowTop(k);
            const int y = (rowTop + rowTop + span) / 2;
            // Computed in 64 bits, because the sum of a late trial and the window end can exceed
            // the 32-bit tick range.
            const long long end = t + rows.t1;
            for (int i = FindFirstAtOrAfter(ts.data(), n, TickSum(t, rows.t0), 0); i < n; ++i) {
                const int32_t tick = ts[static_cast<size_t>(i)];
                if (tick >= end) break;
                // The ticks ascend, so one before the selected range is merely skipped, while one
                // past its end finishes the row.
                if (tick < rows.from || !marks[static_cast<size_t>(order.SourceOf(i))]) continue;
                if (tick > rows.to) break;
                // Offset from the window start in seconds, then pixels. With the trial at 5000, t0
                // = -1000, a marker at 4500, 1000 ticks per second and 200 pixels per second, it
                // is 0.5 s or 100 pixels.
                const int x = ClampPixels(static_cast<double>(tick - t - rows.t0) / var->m_Value * xs);
                // Markers outside the plot are dropped, whereas spike ticks are pulled to its
                // edge.
                if (x < 0 || x >= width) continue;
                const int left = rows.x0 + x - half;
                const int right = rows.x0 + x + half;
                if (colored)
                    DrawMarkerPolygon(dc, entry->GetInt(), left, y - half, right, y + half);
                else
                    DrawMarkerShape(dc, entry->GetInt(), {left, y - half, right, y + half});
            }
        }
    }
}

// Draws the background intervals, the spike ticks and then the markers, in that order so that
// later layers stay visible. Variables that are not events or intervals go to
// DrawContinuousRaster. The return value is the number of rows, 0 if there are none.
int CGraph::DrawPerieventRaster(IDrawingContext& dc, const CRect& r, double xs, double ys)
{
    if (!m_pResult) return 0;
    CPar* var = ColumnVariable();
    CPar* ref = m_pResult->m_pRefVar;
    if (!var || !ref || ref->m_Timestamps.empty()) return 0;
    if (!var->IsEventOrInterval()) return DrawContinuousRaster(dc, r, xs, ys);
    RasterRows rows;
    if (!PrepareRasterRows(rows, var, ref, r, xs, *var)) return 0;

    CDrawingStateGuard guard(dc);
    dc.SelectPen(m_RasterPen);
    dc.SelectBrush({false, m_FillColor});
    // Ticks take 80 percent of the row, which leaves a gap between rows: 8 of 10 pixels. A row of
    // 1 pixel would give 0, hence the minimum.
    int tick = std::max(1, rows.h * 80 / 100);
    // A custom height is in points and not limited by the row, so tall ticks reach up into the
    // rows above.
    if (m_RasterCustomTick) tick = std::max(1, InchesToPixels(m_RasterTickHeight / 72.0));
    // Ticks stand on the bottom of their row.
    const auto span = [&](int k, int& top, int& bottom) {
        const int rowTop = rows.RowTop(k);
        // With a row of 10 and a tick of 8 the mark runs from 2 to 10 below the row top. A tick of
        // 1 is drawn as a single pixel at the row top instead.
        top = tick > 1 ? rowTop + rows.h - tick : rowTop;
        bottom = tick > 1 ? rowTop + rows.h : rowTop + 1;
    };

    // Background first, so that the ticks lie on top.
    const CPar* background = m_pParams ? FindParameter(*m_pParams, ParamName::kBackgroundIntervals) : nullptr;
    if (background && !background->m_SubValues.empty() && m_pDoc) {
        // Work variables reused for every row and entry: window holds the one interval of the
        // current trial, nearby the candidates, and common their overlap.
        CPar window("window", PAR_INTERVALS);
        CPar nearby("nearby", PAR_INTERVALS);
        CPar common("common", PAR_INTERVALS);
        for (int k = 0; k < rows.Rows(); ++k) {
            const long long t = rows.trials[static_cast<size_t>(k)];
            const int32_t a = TickSum(t, rows.t0);
            const int32_t b = TickSum(t, rows.t1);
            window.m_Timestamps.assign(1, a);
            window.m_Ends.assign(1, b);
            int top = 0;
            int bottom = 0;
            span(k, top, bottom);
            for (const CPar* entry : background->m_SubValues) {
                CPar* intervals = entry ? m_pDoc->FindVariable(entry->GetText()) : nullptr;
                if (!intervals || intervals->m_Type != PAR_INTERVALS) continue;
                // Only the intervals that can meet the window take part.
                const std::vector<int32_t>& starts = intervals->m_Timestamps;
                const std::vector<int32_t>& ends = intervals->m_Ends;
                const size_t n = std::min(starts.size(), ends.size());
                // Finds the first interval that ends at or after the window start; the next line
                // finds the first that starts after the window end. Both searches need ascending
                // starts and ends. For a window 100 to 200 and intervals 10-50, 80-120, 150-160
                // and 300-400 they give 1 and 3, so the middle two are kept.
                const size_t lo = static_cast<size_t>(std::lower_bound(ends.begin(), ends.begin() + static_cast<long>(n), a) - ends.begin());
                const size_t hi = static_cast<size_t>(std::upper_bound(starts.begin(), starts.begin() + static_cast<long>(n), b) - starts.begin());
                if (lo >= hi) continue;
                nearby.m_Timestamps.assign(starts.begin() + static_cast<long>(lo), starts.begin() + static_cast<long>(hi));
                nearby.m_Ends.assign(ends.begin() + static_cast<long>(lo), ends.begin() + static_cast<long>(hi));
                VarIntAnd(&nearby, &window, &common);
                for (size_t i = 0; i < common.m_Timestamps.size(); ++i) {
                    const int xStart =
                        rows.x0 + ClampPixels(DocTicksToSeconds(common.m_Timestamps[i] - t - rows.t0) * xs);
                    const int xEnd = rows.x0 + ClampPixels(DocTicksToSeconds(common.m_Ends[i] - t - rows.t0) * xs);
                    // An overlap shorter than a pixel is still drawn one pixel wide.
                    dc.FillRect({xStart, top, xStart + std::max(1, xEnd - xStart), top + std::max(1, bottom - top)},
                                static_cast<COLORREF>(entry->GetInt()));
                }
            }
        }
    }

    std::vector<int> marks;
    // Marked once for all rows. A spike lying in the windows of several trials is drawn in each of
    // those rows.
    MarkTimestamps(marks, var, rows.filter, rows.from, rows.to);
    const OrderedTicks order(*var);
    const std::vector<int32_t>& ts = order.Ticks();
    const int n = Count(ts);
    const int last = std::max(r.Width() - 1, 0);
    // Two points per spike, top and bottom, gathered over all rows and drawn in one call. This is
    // why the count passed to DrawSegments is half the size.
    std::vector<CPoint> segments;
    for (int k = 0; k < rows.Rows(); ++k) {
        const long long t = rows.trials[static_cast<size_t>(k)];
        int top = 0;
        int bottom = 0;
        span(k, top, bottom);
        const long long end = t + rows.t1;
        // The search starts afresh for each row, because sorted trials need not be in time order
        // and a running index could not be carried over.
        for (int i = FindFirstAtOrAfter(ts.data(), n, TickSum(t, rows.t0), 0); i < n; ++i) {
            const int32_t tick = ts[static_cast<size_t>(i)];
            if (tick >= end) break;
            if (!marks[static_cast<size_t>(order.SourceOf(i))]) continue;
            const double seconds = static_cast<double>(tick - t - rows.t0) / var->m_Value;
            // Rounding can put a spike at the window's end on the pixel just past the plot; the
            // clamp keeps it in the last column.
            const int x = rows.x0 + std::clamp(ClampPixels(seconds * xs), 0, last);
            segments.push_back({x, top});
            segments.push_back({x, bottom});
        }
    }
    if (!segments.empty()) dc.DrawSegments(segments.data(), static_cast<int>(segments.size() / 2));
    DrawRasterMarkers(dc, rows, r, xs, tick > 1 ? tick : rows.h);
    return rows.Rows();
}

int CGraph::DrawContinuousRaster(IDrawingContext& dc, const CRect& r, double xs, double /*ys*/)
{
    CPar* var = ColumnVariable();
    CPar* ref = m_pResult ? m_pResult->m_pRefVar : nullptr;
    if (!var || var->m_Type != PAR_CONTINUOUS || !ref) return 0;
    RasterRows rows;
    // The reference variable supplies the tick clock here, so the window, the bin width and the
    // trial ticks share one unit.
    if (!PrepareRasterRows(rows, var, ref, r, xs, *ref)) return 0;
    const double bin = ParamDouble(ParamName::kBinSec, 0.001);
    // An unusable bin width draws neither cells nor markers, but the row count is still returned.
    if (!(bin > 0.0) || !std::isfinite(bin)) return rows.Rows();

    CDrawingStateGuard guard(dc);
    dc.SelectPen(m_LinePen);
    dc.SelectBrush({false, m_FillColor});
    const int q = std::max(1, rows.h / 2);
    const int binTicks = std::max(1, ref->SecondsToTicks(bin));
    // Bins that are a whole number of ticks are averaged in ticks, others in seconds. At 1000
    // ticks per second a bin of 0.002 s is exactly 2 ticks, while 0.0015 s cannot be matched and
    // would drift along the row if it were rounded.
    const bool inSeconds = std::fabs(ref->TicksToSeconds(binTicks) - bin) / bin > 1e-5;
    const long long window = static_cast<long long>(rows.t1) - rows.t0;
    // In the whole-tick case the integer division drops an incomplete last bin: a window of 1050
    // ticks with bins of 100 gives 10.
    const double binCount = inSeconds ? binrule::TickBinCount(std::min<long long>(window, INT32_MAX), ref->m_Value, bin)
                                      : static_cast<double>(window / binTicks);
    // rows.filter counts intervals from 1, while GetInterval takes an index from 0.
    const CPar* filter = m_pDoc ? m_pDoc->GetInterval(rows.filter - 1) : nullptr;
    double min = m_pResult->m_Extra4;
    double max = m_pResult->m_Extra5;
    // Equal limits would make the colour formula below divide by zero.
    if (max == min) max = min + 1.0;
    int red[256] = {};
    int green[256] = {};
    int blue[256] = {};
    FillPaletteArrays(256, PALETTE_BLUE_TO_RED, red, green, blue);

    // The count is tested as a double before the cast to int. Outside these limits the cells are
    // left out, but the markers are still drawn.
    if (binCount >= 1.0 && binCount <= kMaxRasterBins) {
        const int bins = static_cast<int>(binCount);
        const int width = r.Width();
        // Rounded up and widened by a pixel so that no gaps show between cells whose starts are
        // rounded down. The next cell paints over the excess: 500 pixels and 300 bins give a width
        // of 3 with steps of 1 or 2.
        const int cellWidth = static_cast<int>(std::ceil(static_cast<double>(width) / bins)) + 1;
        std::vector<double> averages;
        std::vector<int> valid;
        for (int k = 0; k < rows.Rows(); ++k) {
            const int start = TickSum(rows.trials[static_cast<size_t>(k)], rows.t0);
            if (inSeconds)
                var->GetContBinAverages(start, bin, bins, averages, filter, valid);
            else
                var->GetContBinAveragesTicks(start, binTicks, bins, averages, filter, valid);
            const int rowTop = rows.RowTop(k);
            const int y = q > 1 ? rowTop : rowTop + 1 - rows.h;
            for (int i = 0; i < bins && i < static_cast<int>(averages.size()); ++i) {
                // Bins without a valid average keep this value and are painted black.
                COLORREF color = 0;
                if (i < static_cast<int>(valid.size()) && valid[static_cast<size_t>(i)] == 1) {
                    // Maps min to 0 and max to 255; averages outside the limits are clamped to the
                    // end colours. With limits 0 and 1 an average of 0.2 takes entry 51.
                    const double level = (averages[static_cast<size_t>(i)] - min) * 255.0 / (max - min);
                    const int c = std::clamp(ClampPixels(level), 0, 255);
                    color = MakeColor(red[c], green[c], blue[c]);
                }
                // The product needs 64 bits: with bins near the limit of 1048576 and a plot 2048
                // pixels wide it reaches the end of the int range.
                const int x = r.left + static_cast<int>(static_cast<long long>(i) * width / bins);
                // The extra pixel of height covers the gap left when the exact row height has a
                // fraction; the row below, painted later, covers any overlap.
                dc.FillRect({x, y, x + cellWidth, y + rows.h + 1}, color);
            }
        }
    }
    DrawRasterMarkers(dc, rows, r, xs, q > 1 ? q : rows.h);
    return rows.Rows();
}
