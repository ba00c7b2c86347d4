#include "analyses/Dispatch.h"

#include <array>
#include <string>

#include "platform/Format.h"

// A computation joins by its own file and the m_Compute column of its type's
// row in AnalysisTypes.cpp; the row cannot be left out (static_assert there).

namespace {

// The lines the dispatcher calls: the rows' functions until a test or an
// experiment puts another on a line.
std::array<AnalysisCompute, kAnalysisTypeCount>& ComputeLines()
{
    static std::array<AnalysisCompute, kAnalysisTypeCount> lines = [] {
        std::array<AnalysisCompute, kAnalysisTypeCount> rows{};
        for (int type = 0; type < kAnalysisTypeCount; ++type)
            rows[type] = GetAnalysisTypeInfo(type)->m_Compute;
        return rows;
    }();
    return lines;
}

} // namespace

AnalysisCompute GetAnalysisCompute(int type)
{
    if (type < 0 || type >= kAnalysisTypeCount)
        return nullptr;
    return ComputeLines()[type];
}

AnalysisCheck GetAnalysisCheck(int type)
{
    const AnalysisTypeInfo* info = GetAnalysisTypeInfo(type);
    if (!info || ComputeLines()[type] != info->m_Compute)
        return nullptr;
    return info->m_CheckParameters;
}

AnalysisCompute SetAnalysisCompute(int type, AnalysisCompute compute)
{
    if (type < 0 || type >= kAnalysisTypeCount)
        return nullptr;
    AnalysisCompute previous = ComputeLines()[type];
    ComputeLines()[type] = compute;
    return previous;
}

std::string AnalysisNotAvailableText(int type)
{
    const AnalysisTypeInfo* info = GetAnalysisTypeInfo(type);
    if (!info)
        return kNotImplementedError;
    return FormatString("The analysis \"%s\" is not available.", GetAnalysisName(*info));
}
