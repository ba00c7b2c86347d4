/*
 * Fills a table with pointers to the analysis functions and hands it to the document side, which
 * can then reach them through the table.
 */
#include "analyses/DocAnalyses.h"

#include "document/DocAnalyses.h"

void InstallDocAnalyses()
{
    // Static because only its address is passed on below: the table has to outlive this call.
    static constexpr DocAnalysisTable table = {
        .m_CalculateAnalysis = CalculateAnalysis,
        .m_CreateDefaultParameters = CreateDefaultParameters,
        .m_PreparePositionData = PreparePositionData,
        .m_GetPositionSampleTimes = GetPositionSampleTimes,
        .m_MarkPositionSamples = MarkPositionSamples,
        .m_GetPositionStep = GetPositionStep,
        .m_FixPositions = FixPositions,
        .m_CheckParameterRange = CheckParameterRange,
        .m_GetMatrixColumnCount = GetMatrixColumnCount,
        .m_GetMatrixRowCount = GetMatrixRowCount,
        .m_GetMatrixColumnLabel = GetMatrixColumnLabel,
        .m_GetMatrixRowLabel = GetMatrixRowLabel,
    };
    SetDocAnalysisTable(&table);
}
