/*
 * Builds the interval variables that limit where an analysis counts. The filter and the selected
 * range are combined into one new variable that the caller owns, so the filter itself is left as
 * it was.
 */
#include "analyses/SelectionIntervals.h"

#include <algorithm>

#include "document/Par.h"
#include "document/QelDoc.h"
#include "document/VarOperations.h"

std::unique_ptr<CPar> OneIntervalVariable(CQelDoc& doc, const char* name, int32_t from, int32_t to)
{
    auto var = std::make_unique<CPar>(name, PAR_INTERVALS);
    var->m_Value = doc.GetTimestampFrequency();
    var->m_Timestamps.push_back(from);
    var->m_Ends.push_back(to);
    return var;
}

std::unique_ptr<CPar> SelectionIntervals(CQelDoc& doc, const CPar* filter, bool select, int32_t from, int32_t to)
{
    if (!filter && !select)
        return nullptr;
    if (!filter)
        return OneIntervalVariable(doc, "temp_filter", from, to);
    auto result = std::make_unique<CPar>("temp_filter", PAR_INTERVALS);
    result->m_Value = doc.GetTimestampFrequency();
    if (!select) {
        // Only whole pairs are copied: with 5 starts and 4 ends, n is 4 and the fifth start is
        // dropped.
        const size_t n = static_cast<size_t>(IntervalCountOf(filter));
        result->m_Timestamps.assign(filter->m_Timestamps.begin(), filter->m_Timestamps.begin() + n);
        result->m_Ends.assign(filter->m_Ends.begin(), filter->m_Ends.begin() + n);
        return result;
    }
    auto selection = OneIntervalVariable(doc, "sel_filter", from, to);
    // Both operands exist here: a missing filter returned earlier, and so did a filter without a
    // selection.
    VarIntAnd(const_cast<CPar*>(filter), selection.get(), result.get());
    return result;
}

int IntervalCountOf(const CPar* intervals)
{
    if (!intervals)
        return 0;
    return static_cast<int>(std::min(intervals->m_Timestamps.size(), intervals->m_Ends.size()));
}
