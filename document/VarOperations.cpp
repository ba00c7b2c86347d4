#include "document/VarOperations.h"

#include "document/Par.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using Interval = std::pair<int32_t, int32_t>;

// The intervals of a variable, sorted, reversed ones dropped and the ones
// that share a tick merged; starts without an end are ignored.
std::vector<Interval> MergedIntervals(const CPar* var)
{
    std::vector<Interval> out;
    if (!var) return out;
    const size_t n = std::min(var->m_Timestamps.size(), var->m_Ends.size());
    out.reserve(n);
    bool sorted = true;
    for (size_t k = 0; k < n; ++k) {
        if (var->m_Ends[k] < var->m_Timestamps[k]) continue;
        if (!out.empty() && var->m_Timestamps[k] < out.back().first) sorted = false;
        out.emplace_back(var->m_Timestamps[k], var->m_Ends[k]);
    }
    if (!sorted) std::sort(out.begin(), out.end());
    size_t kept = 0;
    for (size_t k = 0; k < out.size(); ++k) {
        if (kept > 0 && out[k].first <= out[kept - 1].second) {
            out[kept - 1].second = std::max(out[kept - 1].second, out[k].second);
        } else {
            out[kept++] = out[k];
        }
    }
    out.resize(kept);
    return out;
}

} // namespace

int VarIntAnd(CPar* first, CPar* second, CPar* result)
{
    if (!result) return 1;
    result->m_Timestamps.clear();
    result->m_Ends.clear();
    const std::vector<Interval> a = MergedIntervals(first);
    const std::vector<Interval> b = MergedIntervals(second);
    // One walk over both sorted lists: every overlap of an interval of each
    // gives one piece, from the later start to the earlier end.
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const int32_t start = std::max(a[i].first, b[j].first);
        const int32_t end = std::min(a[i].second, b[j].second);
        if (start <= end) {
            result->m_Timestamps.push_back(start);
            result->m_Ends.push_back(end);
        }
        if (a[i].second < b[j].second)
            ++i;
        else
            ++j;
    }
    return 1;
}
