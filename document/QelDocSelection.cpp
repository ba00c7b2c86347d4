// Interval filters and data selection as the document answers them.

#include <algorithm>
#include <limits>

#include "document/IntervalFilters.h"
#include "document/Par.h"
#include "document/ParData.h"
#include "document/QelDoc.h"
#include "platform/Helpers.h"
#include "platform/RandomAndSearch.h"

// Filter numbers count from 1 and are positions in m_Intervals: with three interval variables, 3
// gives index 2, while 0, 4 or a negative number gives null. Whatever reorders or shortens the
// list changes which variable a stored number means.
CPar* CQelDoc::FilterVariable(int filter)
{
    if (filter < 1 || filter > static_cast<int>(m_Intervals.size()))
        return nullptr;
    return m_Intervals[static_cast<size_t>(filter - 1)];
}

using pardata::IntervalCount;

int CQelDoc::IsInIntervalFilter(int32_t fromTick, int32_t toTick, int filter)
{
    // No filter (0, or a number beyond the list) holds everything.
    CPar* var = FilterVariable(filter);
    return var ? IsRangeInIntervals(fromTick, toTick, var) : 1;
}

namespace {

// The marks of MarkSelectedTimestamps over ticks in time order.
int MarkSortedTicks(const std::vector<int32_t>& ts, std::vector<int>& marks, CPar* filterVar, int32_t fromTick,
                    int32_t toTick)
{
    const int n = static_cast<int>(ts.size());
    // A reused vector starts over: no mark of an earlier call survives.
    marks.assign(ts.size(), 0);
    if (n == 0)
        return 0;
    // Only the pair -1, -1 switches the range off. With a single -1 both bounds apply as they
    // stand, and both are inclusive: -1 to 500 keeps ticks up to and including 500.
    const bool noRange = fromTick == -1 && toTick == -1;
    auto inRange = [&](int32_t t) { return noRange || (fromTick <= t && t <= toTick); };

    if (filterVar) {
        int intervals = IntervalCount(filterVar);
        int hint = 0;
        for (int k = 0; k < intervals; ++k) {
            int32_t s = filterVar->m_Timestamps[k];
            int32_t e = filterVar->m_Ends[k];
            int first = 0;
            int last = 0;
            // The end of an interval belongs to it, so the search gets e + 1 as its upper bound:
            // 100 to 200 is asked for as 100 to 201. At the largest int32_t that sum would
            // overflow; no tick can lie beyond such an end, so the matches run to the end of the
            // array.
            if (e == std::numeric_limits<int32_t>::max()) {
                first = FindFirstAtOrAfter(ts.data(), n, s, hint);
                last = n;
            } else if (!FindTimestampRange(ts.data(), n, s, e + 1, hint, first, last)) {
                continue;
            }
            // Marks are set, not added up, so a tick that two intervals share still counts once in
            // the result.
            for (int i = first; i < last; ++i)
                if (inRange(ts[i]))
                    marks[i] = 1;
            hint = last;
        }
    } else {
        for (int i = 0; i < n; ++i)
            if (inRange(ts[i]))
                marks[i] = 1;
    }
    return static_cast<int>(std::count(marks.begin(), marks.end(), 1));
}

} // namespace

// Returns how many timestamps are marked. A null variable returns 0 and leaves marks as the caller
// passed it, old contents included.
int CQelDoc::MarkSelectedTimestamps(std::vector<int>& marks, CPar* var, int filter, int32_t fromTick,
                                    int32_t toTick)
{
    if (!var)
        return 0;
    const std::vector<int32_t>& ts = var->m_Timestamps;
    CPar* filterVar = FilterVariable(filter);
    if (std::is_sorted(ts.begin(), ts.end()))
        return MarkSortedTicks(ts, marks, filterVar, fromTick, toTick);
    // A train a script left out of order is marked in time order; each
    // mark goes back to its own timestamp.
    std::vector<int> order(ts.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(),
                     [&ts](int a, int b) { return ts[static_cast<size_t>(a)] < ts[static_cast<size_t>(b)]; });
    std::vector<int32_t> sorted(ts.size());
    for (size_t i = 0; i < order.size(); ++i)
        sorted[i] = ts[static_cast<size_t>(order[i])];
    std::vector<int> sortedMarks;
    const int count = MarkSortedTicks(sorted, sortedMarks, filterVar, fromTick, toTick);
    marks.assign(ts.size(), 0);
    // For ticks 30, 10, 20 the order is 1, 2, 0. A range of 15 to 30 marks the sorted ticks 0, 1,
    // 1, which go back as 1, 0, 1.
    for (size_t i = 0; i < order.size(); ++i)
        marks[static_cast<size_t>(order[i])] = sortedMarks[i];
    return count;
}

double CQelDoc::FilterTimeInRange(int filter, int32_t fromTick, int32_t toTick, int32_t selectFrom,
                                  int32_t selectTo)
{
    if (fromTick >= toTick)
        return 0.0;
    // Held in 64 bits so that the differences below cannot overflow.
    int64_t from = fromTick;
    int64_t to = std::min(toTick, m_EndTick);
    int64_t selTo = std::min(selectTo, m_EndTick);
    if (!(selectFrom == -1 && selTo == -1)) {
        if (selectFrom >= selTo)
            return 0.0;
        from = std::max<int64_t>(from, selectFrom);
        to = std::min(to, selTo);
    }
    // A range that starts after the recording's end holds no time, even
    // where a filter interval reaches past the end.
    if (from >= to)
        return 0.0;
    auto seconds = [this](int64_t ticks) { return static_cast<double>(ticks) / m_TimestampFrequency; };
    double unfiltered = std::max(0.0, seconds(to - from));
    CPar* var = FilterVariable(filter);
    // A filter variable without intervals counts as no filter here: the whole clipped range is
    // returned.
    if (!var || IntervalCount(var) == 0)
        return unfiltered;
    double sum = 0.0;
    for (int k = 0; k < IntervalCount(var); ++k) {
        int64_t s = var->m_Timestamps[k];
        int64_t e = var->m_Ends[k];
        // Needs intervals in time order without overlaps, since the loop stops at the first late
        // start and shared time would add twice. For 100 to 200, intervals 50 to 120 and 180 to
        // 300 add 20 ticks each.
        if (e <= from)
            continue;
        if (s >= to)
            break;
        sum += seconds(std::min(e, to) - std::max(s, from));
    }
    return sum;
}

double CQelDoc::GetIntervalFilterCoverage(int32_t fromTick, int32_t toTick, int filter)
{
    if (filter == 0 || fromTick >= toTick)
        return 0.0;
    CPar* var = FilterVariable(filter);
    if (!var || IntervalCount(var) == 0)
        return 0.0;
    double covered = 0.0;
    for (int k = 0; k < IntervalCount(var); ++k) {
        int32_t s = var->m_Timestamps[k];
        int32_t e = var->m_Ends[k];
        // toTick itself is outside the range, so an interval from 100 to 199 covers 100 to 200
        // completely.
        if (s <= fromTick && toTick - 1 <= e)
            return 1.0;
        if (e < fromTick)
            continue;
        if (s > toTick - 1)
            break;
        covered += RangeOverlapLength(fromTick, toTick, s, e);
    }
    // A fraction from 0 to 1. The early return for fromTick >= toTick keeps the divisor positive,
    // and the cast comes before the subtraction so that a wide range cannot overflow.
    return std::min(1.0, covered / (static_cast<double>(toTick) - fromTick));
}
