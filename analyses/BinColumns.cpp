#include "analyses/BinColumns.h"

#include <algorithm>

#include "document/Par.h"

namespace {

constexpr double kOffsets[3] = {0.0, 0.5, 1.0};

CPar* MakeColumn(const char* name, double first, double step, int count, double offset, double origin)
{
    count = std::max(count, 0);
    auto* column = new CPar(name, PAR_LIST);
    auto* values = new CPar(name, count, origin, step, 0);
    for (int i = 0; i < count; ++i)
        values->m_Values[static_cast<size_t>(i)] = first + (i + offset) * step;
    column->m_SubValues.push_back(values);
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
        results.push_back(MakeColumn(kNames[which], first, step, count, kOffsets[which], first));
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
        results.push_back(MakeColumn(kNames[which], first, step, count, kOffsets[which], 0.0));
        ++added;
    }
    if (firstGraph)
        *firstGraph += added;
    return added;
}
