// The document's analysis dispatcher.
#include <algorithm>
#include <exception>
#include <new>
#include <string>

#include "analyses/AnalysisEffects.h"
#include "analyses/AnalysisTypes.h"
#include "analyses/DocAnalyses.h"
#include "analyses/Dispatch.h"
#include "analyses/TimestampedVariables.h"
#include "document/QelDoc.h"
#include "platform/AppServices.h"
#include "platform/Helpers.h"
#include "platform/MemoryStatus.h"

namespace {

void DiscardResults(ParList& results, int* firstGraph)
{
    DeleteParameters(results);
    *firstGraph = 0;
}

// What the document's dispatcher refuses before the computation asks for
// any memory: a type it has no computation for, variables the type does
// not take, and the type's own checks of its parameters. 0 with the
// document's m_LastError set (or after the check's own message).
int CheckBeforeComputing(CQelDoc& doc, int type, const ParList& params, const CAnalysisVariables* variables)
{
    if (static_cast<unsigned>(type) >= static_cast<unsigned>(kAnalysisTypeCount)) {
        doc.m_LastError = kNotImplementedError;
        return 0;
    }
    if (!GetAnalysisCompute(type)) {
        doc.m_LastError = AnalysisNotAvailableText(type);
        return 0;
    }
    if (variables) {
        if (const std::string refusal = variables->Refusal(); !refusal.empty()) {
            doc.m_LastError = refusal;
            return 0;
        }
    }
    const AnalysisCheck check = GetAnalysisCheck(type);
    return !check || check(doc, params) ? 1 : 0;
}

} // namespace

int CheckAnalysis(CQelDoc& doc, int type, const ParList& params, IAnalysisView* view)
{
    try {
        if (static_cast<unsigned>(type) >= static_cast<unsigned>(kAnalysisTypeCount))
            return CheckBeforeComputing(doc, type, params, nullptr);
        const CAnalysisVariables variables(type, view);
        return CheckBeforeComputing(doc, type, params, &variables);
    } catch (const std::exception& e) {
        const bool memory = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
        doc.m_LastError = std::string("The analysis stopped: ") + (memory ? "Not enough memory." : e.what());
        return 0;
    }
}

int CalculateAnalysis(CQelDoc& doc, int type, ParList& params, ParList& results, int* firstGraph, CBlock* block,
                      IAnalysisView* view)
{
    doc.m_ParametersChanged = 0;
    if (static_cast<unsigned>(type) >= static_cast<unsigned>(kAnalysisTypeCount) || !GetAnalysisCompute(type))
        return CheckBeforeComputing(doc, type, params, nullptr);
    const AnalysisCompute compute = GetAnalysisCompute(type);
    int unusedCounter = 0;
    if (!firstGraph)
        firstGraph = &unusedCounter;
    // An analysis of spike trains says so of a signal instead of drawing an
    // empty graph for it.
    CAnalysisVariables variables(type, view);
    if (const std::string refusal = variables.Refusal(); !refusal.empty()) {
        doc.m_LastError = refusal;
        return 0;
    }

    int ok = 0;
    // What the computation changes outside its page waits for its end.
    CAnalysisEffects effects;
    try {
        // A wrong parameter is refused before the watch asks for room, which
        // may let the page before go for the room it makes.
        if (CheckBeforeComputing(doc, type, params, nullptr)) {
            // A result of many small pieces (a vector per bin column or per
            // shift) asks for room as it grows, not only its big arrays.
            const CRoomWatch watch;
            ok = compute(doc, params, results, firstGraph, variables.Computed(), block);
        }
    } catch (const std::exception& e) {
        // Out of memory or bad data deep in a computation: the block shows
        // the text instead of the program going down.
        GetAppServices().EndProgress();
        // A refused allocation says what the readers say of it.
        const bool memory = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
        doc.m_LastError = std::string("The analysis stopped: ") + (memory ? "Not enough memory." : e.what());
        ok = 0;
    }
    // Nothing selected: nothing drawn, and the reason said.
    if (results.empty() && doc.m_LastError.empty())
        if (const std::string nothing = variables.NothingSelected(); !nothing.empty()) {
            doc.m_LastError = nothing;
            ok = 0;
        }
    // The block never keeps a partial result list, and never counts more
    // leading columns than there are results. A stopped computation keeps
    // none either, and changes nothing outside its page. This is the last
    // look at the stop flag: what is committed below belongs to a whole
    // computation, and the block counts it whole (it returns 1).
    if (!ok || (GetAppServices().IsCalculating() && GetAppServices().GetCancelFlag())) {
        effects.Discard();
        DiscardResults(results, firstGraph);
        return 0;
    }
    effects.Commit();
    *firstGraph = std::clamp(*firstGraph, 0, static_cast<int>(results.size()));
    if (const std::string note = variables.LeftOutNote(); !note.empty()) {
        IAnalysisView* window = view ? view->Window() : nullptr;
        if (!window || window->FirstTimeNoted(note))
            ShowNote("%s", note.c_str());
    }
    return 1;
}
