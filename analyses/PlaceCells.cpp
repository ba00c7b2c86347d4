/*
 * Builds maps of an arena, divided into a grid of cells, from an animal's track and the spikes of
 * each variable. The track comes from PreparePositionData, and WalkPositions turns it once into
 * time and visits per cell, which the maps of the different variables then share. Spikes are
 * placed by interpolating between the two track samples around them, and the display mode decides
 * whether time, visits, counts or rates fill the map. Cells are stored row by row, with x running
 * fastest, and the same index is used for the occupancy, the smoothing and the output columns. The
 * settings must be accepted first, because cell lookup divides by the cell sizes they produce.
 */
#include "analyses/PlaceCells.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "analyses/AnalysisView.h"
#include "analyses/DataSelection.h"
#include "analyses/DocAnalyses.h"
#include "analyses/ParameterGroups.h"
#include "analyses/ParameterNames.h"
#include "analyses/SpikeTrainSteps.h"
#include "document/IntervalFilters.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/Helpers.h"
#include "platform/RandomAndSearch.h"

using namespace ParamName;

namespace {

// Number of points at which a move between two cells is sampled, each standing for an equal share
// of the time.
constexpr int kSegmentSteps = 30;

// ReadPlaceSettings sets m_DX and m_DY from the limits and bin numbers; whoever changes one of
// those must recompute them.
struct Arena {
    double m_XMin = 0.0, m_XMax = 256.0, m_YMin = 0.0, m_YMax = 256.0;
    int m_NX = 16, m_NY = 16;
    double m_DX = 16.0, m_DY = 16.0;

    // The cell of a position, -1 outside the grid (NaN included).
    int CellOf(double x, double y) const
    {
        const double ix = std::trunc((x - m_XMin) / m_DX);
        const double iy = std::trunc((y - m_YMin) / m_DY);
        // The range is tested on doubles, before the casts, because converting NaN or a huge value
        // to int is undefined. NaN fails every comparison, so the negated form catches it. The
        // upper limit is outside: with the default arena x = 256 gives 16, which is not below
        // m_NX.
        if (!(ix >= 0.0 && ix < m_NX && iy >= 0.0 && iy < m_NY))
            return -1;
        // With the default arena, x = 40 and y = 20 give column 2 and row 1, so cell 2 + 1 * 16 =
        // 18.
        return static_cast<int>(ix) + static_cast<int>(iy) * m_NX;
    }
    size_t Cells() const { return static_cast<size_t>(m_NX) * static_cast<size_t>(m_NY); }
};

// Seconds spent and visits per cell, both indexed by the result of CellOf.
struct Occupancy {
    std::vector<double> m_Time;
    std::vector<int32_t> m_Visits;
};

// Credits the time between successive usable samples to the cells passed on the way. After an
// unusable sample the walk starts afresh, so no time is credited across the break.
Occupancy WalkPositions(const Arena& arena, const std::vector<int>& t, const std::vector<float>& x,
                        const std::vector<float>& y, const CPar* filter, double frequency)
{
    Occupancy o;
    o.m_Time.assign(arena.Cells(), 0.0);
    o.m_Visits.assign(arena.Cells(), 0);
    const size_t n = t.size();
    bool restart = true;
    double px = 0.0, py = 0.0;
    int previousCell = -1;
    for (size_t i = 1; i < n; ++i) {
        const int cell = arena.CellOf(x[i], y[i]);
        // The filter test covers the gap after sample i; the gap before it was tested when sample
        // i - 1 was accepted. The last sample has no following gap and needs only a valid cell.
        const bool usable = cell >= 0 && (!filter || i + 1 >= n || IsRangeInOneInterval(filter, t[i + 1], t[i]) == 1);
        if (!usable) {
            restart = true;
            continue;
        }
        // The first usable sample after a break only sets the starting point, as there is no
        // accepted sample before it to measure time from.
        if (restart) {
            px = x[i];
            py = y[i];
            previousCell = cell;
            restart = false;
            continue;
        }
        // Ticks become seconds: a gap of 400 ticks at 10000 ticks per second is 0.04 s. The
        // subtraction is done in 64 bits so that it cannot overflow.
        const double dt = static_cast<double>(static_cast<int64_t>(t[i]) - t[i - 1]) / frequency;
        if (cell == previousCell) {
            o.m_Time[static_cast<size_t>(cell)] += dt;
            // Each further sample in the same cell adds a visit, so this number grows with the
            // length of a stay and not only with entries.
            o.m_Visits[static_cast<size_t>(cell)] += 1;
        } else {
            // Starting at -1 makes the first point inside the grid count as a visit.
            int lastInside = -1;
            for (int step = 0; step < kSegmentSteps; ++step) {
                // Points run from the old position up to, but not including, the new one. If 12 of
                // the 30 fall in one cell and 18 in the next, these get 0.4 and 0.6 of dt and one
                // visit each.
                const double sx = px + (x[i] - px) * step / kSegmentSteps;
                const double sy = py + (y[i] - py) * step / kSegmentSteps;
                const int c = arena.CellOf(sx, sy);
                if (c < 0)
                    continue;
                o.m_Time[static_cast<size_t>(c)] += dt / kSegmentSteps;
                if (c != lastInside)
                    o.m_Visits[static_cast<size_t>(c)] += 1;
                lastInside = c;
            }
        }
        px = x[i];
        py = y[i];
        previousCell = cell;
    }
    return o;
}

// Square table of weights around its element (m_H, m_H). A default-made kernel is empty and is
// used when smoothing is off.
struct Kernel {
    int m_K = 0;
    int m_H = 0;
    std::vector<double> m_W; // K x K, w(i, j) at i * K + j
};

// The radius acts as the full width at half height, since the weight falls to 0.5 at half the
// radius. For radius 3, c = 9 / 2.77 = 3.25, the size is trunc(9.74) = 9, m_H is 4, and a distance
// of 1.5 weighs exp(-2.25 / 3.25) = 0.5.
Kernel GaussKernel(double radius, int nX)
{
    Kernel k;
    const double c = radius * radius / (4.0 * std::log(2.0));
    const double size = std::trunc(3.0 * c);
    // The comparison is false for NaN, so the cast sees only valid numbers. The column count caps
    // the size, which bounds the work for a large radius.
    k.m_K = size >= 0.0 ? static_cast<int>(std::min<double>(nX, size)) : 0;
    k.m_H = k.m_K / 2;
    k.m_W.resize(static_cast<size_t>(k.m_K) * static_cast<size_t>(k.m_K));
    for (int i = 0; i < k.m_K; ++i)
        for (int j = 0; j < k.m_K; ++j) {
            const double di = k.m_H - i;
            const double dj = k.m_H - j;
            k.m_W[static_cast<size_t>(i * k.m_K + j)] = std::exp(-(di * di + dj * dj) / c);
        }
    return k;
}

// Replaces each cell by the weighted mean of its neighbourhood. Dividing by the weights that fall
// inside the grid keeps borders from being pulled down: a map that is 5 everywhere stays 5 in its
// corners.
std::vector<double> Smooth(const std::vector<double>& map, const Arena& arena, const Kernel& k)
{
    std::vector<double> out(map.size(), 0.0);
    // Work of one row, used to report progress towards a stop check: 16 columns and a 9 x 9 kernel
    // make 1296 steps.
    const std::uint64_t rowWork = static_cast<std::uint64_t>(arena.m_NX) * static_cast<std::uint64_t>(k.m_K) *
                                  static_cast<std::uint64_t>(k.m_K);
    for (int iy = 0; iy < arena.m_NY; ++iy) {
        // A stopped calculation drops the map: no need to finish it.
        if (CalculationStopped(rowWork + 1))
            break;
        for (int ix = 0; ix < arena.m_NX; ++ix) {
            double s = 0.0;
            double w = 0.0;
            for (int i = 0; i < k.m_K; ++i) {
                const int bx = ix + i - k.m_H;
                if (bx < 0 || bx >= arena.m_NX)
                    continue;
                for (int j = 0; j < k.m_K; ++j) {
                    const int by = iy + j - k.m_H;
                    if (by < 0 || by >= arena.m_NY)
                        continue;
                    const double weight = k.m_W[static_cast<size_t>(i * k.m_K + j)];
                    s += weight * map[static_cast<size_t>(bx + by * arena.m_NX)];
                    // Only neighbours inside the grid get here, so w differs between the border
                    // and the middle.
                    w += weight;
                }
            }
            out[static_cast<size_t>(ix + iy * arena.m_NX)] = w != 0.0 ? s / w : 0.0;
        }
    }
    return out;
}

} // namespace

namespace {

// The selection and the arena, each refused with its reason.
int ReadPlaceSettings(CQelDoc& doc, const ParList& params, int32_t& fromTick, int32_t& toTick, Arena& arena)
{
    if (!ReadDataSelection(doc, params, fromTick, toTick))
        return 0;
    if (toTick < fromTick) {
        ShowMessage("Invalid 'Select Data From' and 'Select Data To' values.\n'Select Data To' should be larger "
                    "than 'Select Data From'.");
        return 0;
    }
    const double nx = GetParameterDouble(params, kNumberOfBinsX, 16.0);
    const double ny = GetParameterDouble(params, kNumberOfBinsY, 16.0);
    arena.m_NX = RoundToNearest(nx);
    arena.m_NY = RoundToNearest(ny);
    // NaN is looked for in the original doubles, because the rounded integers can no longer show
    // it.
    if (arena.m_NX < 1 || arena.m_NY < 1 || std::isnan(nx) || std::isnan(ny)) {
        ShowMessage("Invalid 'Number of Bins' parameter. Number of bins should be positive.");
        return 0;
    }
    // Multiplied in 64 bits, as two large bin numbers could overflow an int and slip past the
    // limit.
    if (static_cast<int64_t>(arena.m_NX) * arena.m_NY > kMaxHistogramBins) {
        ShowMessage("%s", TooManyBinsText().c_str());
        return 0;
    }
    arena.m_XMin = GetParameterDouble(params, kXMin, 0.0);
    arena.m_XMax = GetParameterDouble(params, kXMax, 256.0);
    arena.m_YMin = GetParameterDouble(params, kYMin, 0.0);
    arena.m_YMax = GetParameterDouble(params, kYMax, 256.0);
    // Written as a negation so that a NaN limit is refused too.
    if (!(arena.m_XMax > arena.m_XMin)) {
        ShowMessage("X Max should be more than X Min");
        return 0;
    }
    if (!(arena.m_YMax > arena.m_YMin)) {
        ShowMessage("Y Max should be more than Y Min");
        return 0;
    }
    // The checks above keep both sizes positive, which CellOf relies on: (256 - 0) / 16 = 16.
    arena.m_DX = (arena.m_XMax - arena.m_XMin) / arena.m_NX;
    arena.m_DY = (arena.m_YMax - arena.m_YMin) / arena.m_NY;
    return 1;
}

} // namespace

int CheckPlaceCell(CQelDoc& doc, const ParList& params)
{
    int32_t fromTick = 0;
    int32_t toTick = 0;
    Arena arena;
    return ReadPlaceSettings(doc, params, fromTick, toTick, arena);
}

int CalcPlaceCell(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view, CBlock* block)
{
    if (!view)
        return 0;
    *firstGraph = 0;
    int32_t fromTick = 0;
    int32_t toTick = 0;
    Arena arena;
    if (!ReadPlaceSettings(doc, params, fromTick, toTick, arena))
        return 0;
    const int filterNumber = GetParameterInt(params, kIntervalFilter, 0);
    // 2 maps time, 3 visits, 4 spike counts and 5 rates. Other values leave the map at zero.
    const int display = GetParameterInt(params, kDisplay, 0);
    const double minTime = GetParameterDouble(params, kMinTimeSpent, 0.25);
    const int minVisits = RoundToNearest(GetParameterDouble(params, kMinVisits, 3.0));

    std::vector<int> t;
    std::vector<float> px;
    std::vector<float> py;
    int step = 0;
    std::string error;
    if (!PreparePositionData(doc, params, t, px, py, &step, error)) {
        ShowMessage("%s", error.c_str());
        return 0;
    }
    // The spike placement below reads t[0], so an empty track must end here.
    if (t.empty()) {
        ShowMessage("Filtered position variables have no data points.");
        return 0;
    }
    const int n = static_cast<int>(t.size());
    const CPar* filter = FilterVariableOf(doc, filterNumber);
    // The occupancy depends on the track and filter, not on a variable, so one walk serves the
    // whole loop.
    const Occupancy occupancy = WalkPositions(arena, t, px, py, filter, doc.GetTimestampFrequency());
    const bool smooth = GetParameterInt(params, kSmoothMatrix, 0) != 0;
    const Kernel kernel = smooth ? GaussKernel(GetParameterDouble(params, kSmoothRadius, 3.0), arena.m_NX) : Kernel();
    const double filterLength = doc.FilterTimeInRange(filterNumber, doc.m_StartTick, doc.m_EndTick, -1, -1);

    double overall = 0.0;
    std::vector<int> marks;
    for (int v = 0; v < view->GetVarCount(); ++v) {
        CPar* var = view->GetVarAt(v);
        if (!var)
            continue;
        if (CalculationStopped(var->m_Timestamps.size() + static_cast<std::uint64_t>(arena.Cells())))
            return 0;
        std::vector<double> map(arena.Cells(), 0.0);
        double spikes = 0.0;
        const bool points = var->IsEventOrInterval();
        if (points && display >= 2) {
            doc.MarkSelectedTimestamps(marks, var, filterNumber, fromTick, toTick);
            // Counts every selected timestamp, including those that later find no place on the
            // map.
            spikes = static_cast<double>(std::count(marks.begin(), marks.end(), 1));
            if (display == 4 || display == 5) {
                // Spikes are visited in ascending order, so each search can start where the last
                // one ended.
                int hint = 0;
                const OrderedTicks ordered(var->m_Timestamps);
                const std::vector<int32_t>& ts = ordered.Ticks();
                for (size_t z = 0; z < ts.size(); ++z) {
                    // The marks follow the variable's own order, while z runs over the sorted
                    // ticks, hence the way back through SourceOf.
                    if (marks[static_cast<size_t>(ordered.SourceOf(static_cast<int>(z)))] != 1)
                        continue;
                    const int s = ts[z];
                    if (s < t[0])
                        continue;
                    const int k = FindFirstAtOrAfterInVector(t, s, hint);
                    // No sample at or after this spike means none for the later ones either, so
                    // the loop can end.
                    if (k == n)
                        break;
                    // A spike exactly on the first sample has no earlier sample to interpolate
                    // from.
                    if (k == 0)
                        continue;
                    hint = k;
                    const int64_t d = static_cast<int64_t>(t[static_cast<size_t>(k)]) - t[static_cast<size_t>(k - 1)];
                    // Both samples must lie in one filter interval, or the spike would be placed
                    // on a path across excluded time. Two samples at the same tick would divide by
                    // zero.
                    if (d <= 0 || (filter && IsRangeInOneInterval(filter, t[static_cast<size_t>(k)],
                                                                  t[static_cast<size_t>(k - 1)]) != 1))
                        continue;
                    // Fraction of the way between the samples: ticks 100 and 140 and a spike at
                    // 130 give 0.75, so x going from 10 to 20 puts the spike at 17.5.
                    const double f = static_cast<double>(static_cast<int64_t>(s) - t[static_cast<size_t>(k - 1)]) /
                                     static_cast<double>(d);
                    if (!(f >= 0.0 && f <= 1.0))
                        continue;
                    const size_t a = static_cast<size_t>(k - 1);
                    const double sx = px[a] + (static_cast<double>(px[a + 1]) - px[a]) * f;
                    const double sy = py[a] + (static_cast<double>(py[a + 1]) - py[a]) * f;
                    if (const int cell = arena.CellOf(sx, sy); cell >= 0)
                        map[static_cast<size_t>(cell)] += 1.0;
                }
            }
            if (display == 2)
                map = occupancy.m_Time;
            else if (display == 3)
                map.assign(occupancy.m_Visits.begin(), occupancy.m_Visits.end());
            else if (display == 5)
                for (size_t c = 0; c < map.size(); ++c) {
                    const double time = occupancy.m_Time[c];
                    const int visits = occupancy.m_Visits[c];
                    // Cells seen too briefly or too seldom show 0 instead of an unreliable rate.
                    // Otherwise 6 spikes in 1.5 s give 4 per second, and the test on time avoids a
                    // division by zero when the minimum is 0.
                    if (time < minTime || visits < minVisits)
                        map[c] = 0.0;
                    else if (time > 0.0)
                        map[c] /= time;
                }
            // Rates are smoothed after the division, so cells zeroed just above take part as
            // zeros.
            if (smooth && display >= 2 && display <= 5)
                map = Smooth(map, arena, kernel);
        }

        auto* group = new CPar(var->m_Name.c_str(), PAR_LIST);
        group->m_pVar = var;
        group->m_Low = arena.m_YMin;
        group->m_High = arena.m_YMax;
        auto* matrix = new CPar(var->m_Name.c_str(), PAR_LIST);
        double largest = 0.0;
        // The matrix is handed over as one sub-value per x bin, holding the y bins in order, so
        // the row-wise map is turned around here.
        for (int ix = 0; ix < arena.m_NX; ++ix) {
            auto* column = new CPar(FormatString("%s\nbin%03d", var->m_Name.c_str(), ix + 1).c_str(), arena.m_NY,
                                    0.0, 1.0, 0);
            for (int iy = 0; iy < arena.m_NY; ++iy) {
                const size_t c = static_cast<size_t>(ix + iy * arena.m_NX);
                column->m_Values[static_cast<size_t>(iy)] = map[c];
                largest = std::max(largest, map[c]);
                // For rates the timestamps of a column carry flags, one per y bin: 1 for too few
                // visits, 2 for too little time, 3 for both and 0 for neither.
                if (display == 5)
                    column->m_Timestamps.push_back((occupancy.m_Visits[c] < minVisits ? 1 : 0) +
                                                   (occupancy.m_Time[c] < minTime ? 2 : 0));
            }
            matrix->m_SubValues.push_back(column);
        }
        matrix->m_Extra2 = 0.0;
        matrix->m_Extra3 = largest;
        overall = std::max(overall, largest);
        group->m_SubValues.push_back(matrix);
        AddNumber(group, "XMin", arena.m_XMin);
        AddNumber(group, "XMax", arena.m_XMax);
        AddNumber(group, "Spikes", spikes);
        AddNumber(group, "Filter Length", filterLength);
        AddNumber(group, "Position ISI Mode", doc.TicksToSeconds(step));
        results.push_back(group);
    }
    // The first group carries the largest value over all maps, while each matrix keeps its own in
    // the same field.
    if (!results.empty())
        results.front()->m_Extra3 = overall;

    SendResultsToMatlabIfAsked(params, results, 2, 0);
    PostResultsToExcelIfAsked(params, results, block);
    return 1;
}
