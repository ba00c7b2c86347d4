/*
 * Writes bin edges and centres as result lists of their own. Both public functions walk left,
 * middle, right, ask their flag reader about each and let one helper fill the column; they differ
 * in flags, names and vector origin. Columns are appended, so they lead the results only when
 * called before a graph is pushed.
 */
#include "analyses/BinColumns.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "document/Par.h"
#include "platform/MemoryStatus.h"
#include "platform/AppServices.h"

namespace {

// With first 0 and step 0.01, bin 3 gives 0.03, 0.035 and 0.04.
constexpr double kOffsets[3] = {0.0, 0.5, 1.0};

CPar* MakeColumn(const char* name, double first, double step, int count, double offset, double origin)
{
    // A negative count would turn into a huge size in the reserve below.
    count = std::max(count, 0);
    auto* column = new CPar(name, PAR_LIST);
    auto* values = new CPar(name, 0, origin, step, 0);
    column->m_SubValues.push_back(values);
    // Written a stretch at a time between looks at the stop flag: a column
    // of tens of millions of bins is seconds of first touches of its
    // memory.
    std::vector<double>& v = values->m_Values;
    // Reserving first fixes the block the advice applies to; the appends stay within it and never
    // reallocate.
    v.reserve(static_cast<size_t>(count));
    AdviseHugePages(v.data(), static_cast<int64_t>(v.capacity() * sizeof(double)));
    const bool whole = ForEachStretch(static_cast<std::uint64_t>(count), [&](std::uint64_t begin, std::uint64_t end) {
        for (int i = static_cast<int>(begin); i < static_cast<int>(end); ++i)
            v.push_back(first + (i + offset) * step);
    });
    if (!whole) {
        delete column;
        return nullptr;
    }
    return column;
}

} // namespace

int AddBinColumns(const ParList& params, ParList& results, int* firstGraph, double first, double step, int count)
{
    static const char* const kNames[3] = {"Bin left", "Bin middle", "Bin right"};
    int added = 0;
    for (int which = 0; which < 3; ++which) {
        if (GetAddToResultsFlag(params, which, 0) != 1)
            continue;
        CPar* made = MakeColumn(kNames[which], first, step, count, kOffsets[which], first);
        // Null means stopped: the later columns are not tried, and added still matches what was
        // pushed.
        if (!made)
            break;
        results.push_back(made);
        ++added;
    }
    if (firstGraph)
        *firstGraph += added;
    return added;
}

int AddFrequencyBinColumns(const ParList& params, ParList& results, int* firstGraph, double first, double step,
                           int count)
{
    static const char* const kNames[3] = {"Frequency bin left", "Frequency bin middle", "Frequency bin right"};
    int added = 0;
    for (int which = 0; which < 3; ++which) {
        if (GetAddFreqToResultsFlag(params, which, 0) != 1)
            continue;
        // The origin stays 0 even when the values begin at another first.
        CPar* made = MakeColumn(kNames[which], first, step, count, kOffsets[which], 0.0);
        if (!made)
            break;
        results.push_back(made);
        ++added;
    }
    if (firstGraph)
        *firstGraph += added;
    return added;
}
