/*
 * Maps a menu command id to an analysis type number to decide whether the command is enabled or to
 * select that analysis for a document.
 */
#include "analyses/AnalysisCommands.h"

#include "analyses/AnalysisTypes.h"
#include "document/QelDoc.h"
#include "platform/AppServices.h"

namespace {

constexpr int kCorrWithContType = 18;

} // namespace

int IsAnalysisCommandEnabled(const CQelDoc& doc, int commandId)
{
    const int type = GetAnalysisTypeFromCommand(commandId);
    // Type 0 is valid; only a negative means no match.
    if (type < 0)
        return 0;
    if (type == kCorrWithContType)
        return doc.m_Continuous.empty() ? 0 : 1;
    return 1;
}

int OnSelectAnalysisCommand(CQelDoc* doc, int commandId)
{
    const int type = GetAnalysisTypeFromCommand(commandId);
    if (!doc || type < 0)
        return 0;
    GetAppServices().SelectAnalysis(doc, type);
    return 1;
}
