/*
 * Answers whether ticks lie inside the intervals of a variable by one binary search in the sorted
 * starts or ends, followed by a check of the one or two intervals that can match. The result is
 * right only while the intervals stay sorted and disjoint.
 */
#include "document/IntervalFilters.h"

#include <algorithm>

#include "document/Par.h"
#include "platform/RandomAndSearch.h"

namespace {

int IntervalCount(const CPar* var)
{
    return static_cast<int>(std::min(var->m_Timestamps.size(), var->m_Ends.size()));
}

// Intervals are sorted and disjoint, so only the interval before the first
// start at or after t, or that one, can hold t.
template <typename Holds>
int EitherNeighbourHolds(const CPar* var, int t, Holds holds)
{
    // With intervals 10..20 and 30..40, t = 20 gives k = 1 and interval 0 holds it; t = 30 also
    // gives k = 1, and interval 1 itself holds it.
    const int n = IntervalCount(var);
    const int k = FindFirstAtOrAfter(var->m_Timestamps.data(), n, t, 0);
    for (int i : {k - 1, k})
        if (i >= 0 && i < n && holds(var->m_Timestamps[i], var->m_Ends[i]))
            return 1;
    return 0;
}

} // namespace

int IsInIntervals(int t, const CPar* var)
{
    if (!var)
        return 1;
    if (IntervalCount(var) == 0)
        return 0;
    return EitherNeighbourHolds(var, t, [t](int s, int e) { return s <= t && t <= e; });
}

int IsRangeInIntervals(int from, int to, const CPar* var)
{
    if (!var)
        return 1;
    if (IntervalCount(var) == 0)
        return 0;
    return EitherNeighbourHolds(var, from, [from, to](int s, int e) { return s <= from && to <= e; });
}

int FindIntervalIndex(const CPar* var, int t)
{
    if (!var)
        return -1;
    const int n = IntervalCount(var);
    if (n == 0)
        return -1;
    const int k = FindFirstAtOrAfter(var->m_Ends.data(), n, t, 0);
    if (k < n && var->m_Timestamps[k] <= t)
        return k;
    return -1;
}

int IsRangeInOneInterval(const CPar* var, int a, int b)
{
    const int k = FindIntervalIndex(var, a);
    if (k < 0)
        return 0;
    return var->m_Timestamps[k] <= b && b <= var->m_Ends[k] ? 1 : 0;
}
