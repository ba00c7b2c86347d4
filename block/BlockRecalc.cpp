// Recalculation: new results from the document's dispatcher, and what the
// drawing and the result tables derive from them.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "analyses/AnalysisTypes.h"
#include "analyses/DocAnalyses.h"
#include "analyses/ParameterNames.h"
#include "analyses/ResultNames.h"
#include "block/Block.h"
#include "block/BlockHost.h"
#include "block/BlockView.h"
#include "block/PageBefore.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "graphics/Graph.h"
#include "graphics/YAxis.h"
#include "platform/AppServices.h"
#include "platform/Helpers.h"
#include "platform/Options.h"

namespace {

constexpr double kMaxDouble = std::numeric_limits<double>::max();

IDocView* DocViewOf(IBlockView* view)
{
    return view ? view->GetDocView() : nullptr;
}

int RowCount(const CPar* column)
{
    return column ? static_cast<int>(column->m_Values.size()) : 0;
}

const CPar* FirstSubValue(const CPar* par)
{
    return par && !par->m_SubValues.empty() ? par->m_SubValues.front() : nullptr;
}

} // namespace

void CBlock::ResizeGraphRecords(int n)
{
    n = std::max(n, 0);
    if (n == 0) {
        std::vector<CGraphRecord>().swap(m_GraphRecords);
        return;
    }
    const size_t wanted = static_cast<size_t>(n);
    if (wanted > m_GraphRecords.capacity()) {
        const size_t step = m_GraphRecordGrowth > 0
                                ? static_cast<size_t>(m_GraphRecordGrowth)
                                : std::clamp<size_t>(m_GraphRecords.size() / 8, 4, 1024);
        m_GraphRecords.reserve(std::max(wanted, m_GraphRecords.capacity() + step));
    }
    m_GraphRecords.resize(wanted);
}

int CBlock::GraphResultCount() const
{
    return std::max(0, static_cast<int>(m_Results.size()) - m_FirstGraph);
}

CPar* CBlock::GraphResult(int i) const
{
    const int k = m_FirstGraph + i;
    return i >= 0 && k < static_cast<int>(m_Results.size()) ? m_Results[static_cast<size_t>(k)] : nullptr;
}

void CBlock::DeleteResults()
{
    if (m_pModelGraph)
        m_pModelGraph->DetachResult();
    DeleteParameters(m_Results);
    if (m_pModelGraph)
        m_pModelGraph->ClearResult();
}

namespace {

// The analysis as the user knows it from the menus: "Crosscorrelograms".
std::string CalculationName(int type)
{
    const AnalysisTypeInfo* info = GetAnalysisTypeInfo(type);
    if (!info)
        return "the analysis";
    if (info->m_TreeName)
        return info->m_TreeName;
    std::string name = info->m_MenuText ? info->m_MenuText : GetAnalysisName(*info);
    while (!name.empty() && name.back() == '.')
        name.pop_back();
    return name;
}

} // namespace

int CBlock::Recalculate()
{
    CPageBefore before;
    return Recalculate(before, {});
}

int CBlock::Recalculate(CPageBefore& before)
{
    return Recalculate(before, {});
}

int CBlock::RecalculateChange(const CChangeStep& change)
{
    CPageBefore before;
    return Recalculate(before, change);
}

int CBlock::Recalculate(CPageBefore& before, const CChangeStep& change)
{
    // This computation is the one asked for. A message box it shows runs a
    // modal loop: a paint there must find nothing to recalculate, and a
    // request made meanwhile waits for the next drawing instead of
    // deleting the results being built.
    m_NeedsRecalc = 0;
    if (m_Recalculating) {
        m_NeedsRecalc = 1;
        return 0;
    }
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
    } running(m_Recalculating);
    // The snapshot taken for this change, where it is kept in memory,
    // gives way to the computation after the page before: a page let go
    // leaves its snapshot for Undo.
    std::unique_ptr<CYieldingRoom> snapshotRoom = SnapshotGivesWay(m_UndoFiles, 0);
    ResizeGraphRecords(0);
    if (m_pModelGraph)
        m_pModelGraph->DetachResult();
    // The page shown so far waits aside until the new one is whole: a
    // computation that is stopped or refused gives it back.
    if (!before.Holds())
        before.Take(*this, CPageBefore::Road::Results);
    else
        DeleteResults();
    if (m_pModelGraph)
        m_pModelGraph->ClearResult();
    m_JustRecalculated = 1;
    m_FirstGraph = 0;

    IBlockView* view = GetValidView();
    int ok = 0;
    std::optional<CCalculationScope> calculation(std::in_place, CalculationName(m_Type));
    // A change its own checks refused is refused with the reason they left
    // (or said already), without computing.
    if (m_pDoc && !change.refusedByChecks) {
        // A text left from an earlier run must not be shown for this one.
        m_pDoc->m_LastError.clear();
        const bool rangeFollowed = FollowAutoXRange();
        ok = CalculateAnalysis(*m_pDoc, m_Type, m_Params, m_Results, &m_FirstGraph, this, view);
        // The grid shows the range the computation took; told after the
        // computation, which starts with the news of its own changes.
        if (rangeFollowed)
            m_pDoc->m_ParametersChanged = 1;
    }
    // The computation looked at the stop flag a last time before it sent
    // what it changes outside its page: a whole one is whole, whatever a
    // later Esc (or a quit) sets.
    m_LastCalculationStopped = !ok && GetAppServices().GetCancelFlag() != 0;
    if (!ok) {
        // Nothing gives way any more.
        snapshotRoom.reset();
        // A refused or stopped computation changes nothing. Given back
        // first, the page is whole before a refusal's reason is said, and
        // its window shows it while the box is up.
        const bool held = before.Holds();
        const CPageBefore::GivenBack back = before.GiveBack(*this);
        ChangeEndFacts facts;
        facts.how = m_LastCalculationStopped ? ChangeEnding::Stopped
                    : change.refusedByChecks ? ChangeEnding::RefusedByChecks
                                             : ChangeEnding::Refused;
        facts.stepHoldsPage = ChangeStepHoldsPage(change.step);
        facts.page = !held                                          ? PageLeft::NoneHeld
                     : back == CPageBefore::GivenBack::AsItWas        ? PageLeft::AsItWas
                     : back == CPageBefore::GivenBack::WithoutResults ? PageLeft::LetGo
                                                                      : PageLeft::NotGivenBack;
        facts.moreThanParameters = change.moreThanParameters;
        ChangeEndDecision end = DecideChangeEnd(facts);
        if (end.page == PageFrom::Snapshot && !ReadPageFromSnapshot(m_UndoFiles.front())) {
            facts.snapshotReadable = false;
            end = DecideChangeEnd(facts);
        }
        if (end.page == PageFrom::Cleared)
            ClearPage(view);
        // A change that changed nothing leaves no undo step, and what was
        // said of its step is taken back.
        if (!end.keepStep && DropChangeStep(change.step) && !m_SnapshotNote.empty()) {
            if (view)
                view->TakeBackStatusText(m_SnapshotNote);
            m_SnapshotNote.clear();
        }
        const int ended = end.status;
        if (ended != 0)
            calculation->SetStopped(ended);
        // The computation has ended before its reason is said: the windows
        // under the box are painted, and the status no longer says that
        // it runs.
        calculation.reset();
        // A snapshot not kept for this change is said again once the
        // computation's status no longer covers it.
        if (const std::string note = std::exchange(m_SnapshotNote, {}); ended == 0 && !note.empty())
            SayStatus(note);
        if (!m_LastCalculationStopped && m_pDoc && !m_pDoc->m_LastError.empty()) {
            // What the block's set-up could not find is said in the same
            // box: one refusal, one box.
            std::string reason = m_pDoc->m_LastError;
            if (const std::string notes = TakeHeldNotes(); !notes.empty())
                reason += "\n\n" + notes;
            struct UnderBox {
                bool& flag;
                explicit UnderBox(bool& f) : flag(f) { flag = true; }
                ~UnderBox() { flag = false; }
                UnderBox(const UnderBox&) = delete;
                UnderBox& operator=(const UnderBox&) = delete;
            };
            std::optional<UnderBox> underBox;
            if (end.page != PageFrom::Cleared) {
                underBox.emplace(m_PageUnderBox);
                if (IBlockView* shown = GetValidView())
                    shown->RedrawPage();
            }
            ShowMessage("%s", reason.c_str());
        }
        return 0;
    }
    before.LetGo();
    UpdateColorScale();
    DeriveFromResults(true);
    m_JustRecalculated = 1;
    // What these results were computed with, for a later stopped run.
    KeepComputedParameters();
    if (m_SaveDefaultTemplate) {
        SaveDefaultTemplate();
        m_SaveDefaultTemplate = 0;
    }
    calculation.reset();
    if (const std::string note = std::exchange(m_SnapshotNote, {}); !note.empty())
        SayStatus(note);
    return 1;
}

void CBlock::ClearPage(IBlockView* view)
{
    DeleteResults();
    m_FirstGraph = 0;
    m_MaxResultRows = 0;
    m_NeedsRecalc = 0;
    if (m_pDoc)
        m_pDoc->UpdateAllViews(DocViewOf(view), HINT_ANALYSIS_RECALCULATED);
}

void CBlock::SayStatus(const std::string& text)
{
    if (IBlockView* view = GetValidView())
        view->SetStatusText(text);
}

void CBlock::KeepComputedParameters()
{
    DeleteParameters(m_ComputedParams);
    for (const CPar* p : m_Params)
        m_ComputedParams.push_back(p ? p->Clone() : nullptr);
    m_ComputedType = m_Type;
}

namespace {

// The text a string holds outside its own object.
size_t TextBytes(const std::string& text)
{
    static const size_t inPlace = std::string().capacity();
    return text.capacity() > inPlace ? text.capacity() + 1 : 0;
}

// Adds the bytes of `results` to `bytes`; stops once they pass `limit`.
void AddResultBytes(const CParList& results, size_t& bytes, size_t limit)
{
    for (const CPar* p : results) {
        if (bytes > limit)
            return;
        if (!p)
            continue;
        bytes += sizeof(CPar) + p->m_Values.capacity() * sizeof(double) +
                 (p->m_Timestamps.capacity() + p->m_Ends.capacity() + p->m_FragmentBuffer.capacity() +
                  p->m_TimestampBuffer.capacity() + p->m_EnvLevelStart.capacity() + p->m_EnvLevelCount.capacity()) *
                     sizeof(int32_t) +
                 (p->m_Samples.capacity() + p->m_SampleBuffer.capacity() + p->m_EnvMin.capacity() +
                  p->m_EnvMax.capacity() + p->m_Spare.capacity()) *
                     sizeof(int16_t) +
                 p->m_Strings.capacity() * sizeof(std::string) + p->m_SubValues.capacity() * sizeof(CPar*) +
                 TextBytes(p->m_Name) + TextBytes(p->m_DisplayText) + TextBytes(p->m_Text) + TextBytes(p->m_Choices);
        for (const std::string& text : p->m_Strings)
            bytes += TextBytes(text);
        if (!p->m_SubValues.empty())
            AddResultBytes(p->m_SubValues, bytes, limit);
    }
}

} // namespace

size_t CBlock::ResultBytes(const CParList& results)
{
    size_t bytes = 0;
    AddResultBytes(results, bytes, std::numeric_limits<size_t>::max());
    return bytes;
}

bool CBlock::ResultsLargerThan(const CParList& results, size_t limit)
{
    size_t bytes = 0;
    AddResultBytes(results, bytes, limit);
    return bytes > limit;
}

void CBlock::RefreshAfterRestore()
{
    DeriveFromResults(false);
    if (m_SaveDefaultTemplate) {
        SaveDefaultTemplate();
        m_SaveDefaultTemplate = 0;
    }
}

void CBlock::DeriveFromResults(bool withZ)
{
    m_GraphCount = GraphResultCount();
    ResizeGraphRecords(m_GraphCount);
    for (CGraphRecord& record : m_GraphRecords)
        record.data[0] = record.data[1] = nullptr;

    m_MaxResultRows = 0;
    if (!m_Results.empty()) {
        m_CommonYMin = kMaxDouble;
        m_CommonYMax = -kMaxDouble;
        if (withZ) {
            m_GlobalZMin = kMaxDouble;
            m_GlobalZMax = -kMaxDouble;
        }
        // The range of all graphs of one variable. Kept here rather than in
        // the document's variable, which the window does not own.
        std::unordered_map<const CPar*, std::pair<double, double>> variableRange;
        for (int i = 0; i < m_GraphCount; ++i) {
            const CPar* result = GraphResult(i);
            if (!result)
                continue;
            m_CommonYMin = std::min(m_CommonYMin, GetResultYMin(*result));
            m_CommonYMax = std::max(m_CommonYMax, GetResultYMax(*result));
            if (!result->m_pVar)
                continue;
            auto [it, added] = variableRange.try_emplace(result->m_pVar, kMaxDouble, -kMaxDouble);
            it->second.first = std::min(it->second.first, GetResultYMin(*result));
            it->second.second = std::max(it->second.second, GetResultYMax(*result));
        }
        for (auto& [var, range] : variableRange)
            if (range.first == range.second)
                range.second = range.first + 1.0;
        for (int i = 0; i < m_GraphCount; ++i) {
            CPar* result = GraphResult(i);
            if (!result || !result->m_pVar)
                continue;
            const auto& range = variableRange[result->m_pVar];
            SetResultNeuronRange(*result, range.first, range.second);
        }

        const std::optional<AnalysisType> type = Analysis();
        const bool rasterZ = type == AnalysisType::PerieventRaster;
        if (withZ && (rasterZ || type == AnalysisType::PlaceCells)) {
            for (int i = 0; i < m_GraphCount; ++i) {
                const CPar* result = GraphResult(i);
                const CPar* first = FirstSubValue(result);
                if (!first)
                    continue;
                const CPar* var = result->m_pVar;
                if (rasterZ && !(var && (var->m_Type == PAR_WAVEFORMS || var->m_Type == PAR_CONTINUOUS)))
                    continue;
                m_GlobalZMin = std::min(m_GlobalZMin, first->m_Low);
                m_GlobalZMax = std::max(m_GlobalZMax, first->m_High);
            }
        }
        if (withZ && m_GlobalZMin == kMaxDouble && m_GlobalZMax == -kMaxDouble) {
            m_GlobalZMin = 0.0;
            m_GlobalZMax = 1.0;
        }
        if (m_CommonYMin == kMaxDouble && m_CommonYMax == -kMaxDouble) {
            m_CommonYMin = 0.0;
            m_CommonYMax = 1.0;
        }

        if (m_pModelGraph) {
            if (m_CommonYMin < 0.0)
                m_pModelGraph->ClearZeroFixedMin();
            const bool zeroBased = (type == AnalysisType::PowerSpectra &&
                                    GetParameterInt(m_Params, ParamName::kNormalization, 2) != 2) ||
                                   type == AnalysisType::Coherence;
            if (zeroBased && m_pModelGraph->GetYAxis())
                m_pModelGraph->GetYAxis()->SetZeroFixedMin();
        }

        const ResultLayout shape = Describe().m_ResultLayout;
        const bool matrixRows = shape == ResultLayout::Matrix;
        for (const CPar* result : m_Results) {
            const CPar* first = FirstSubValue(result);
            m_MaxResultRows = std::max(m_MaxResultRows, RowCount(first));
            if (matrixRows)
                m_MaxResultRows = std::max(m_MaxResultRows, RowCount(FirstSubValue(first)));
        }
        if (shape == ResultLayout::Spectrogram) {
            for (int i = 0; i < m_GraphCount; ++i)
                m_MaxResultRows = std::max(m_MaxResultRows, RowCount(FirstSubValue(FirstSubValue(GraphResult(i)))));
        }
    }
    if (m_pDoc)
        m_pDoc->RefreshResultViews(DocViewOf(GetValidView()), HINT_ANALYSIS_RECALCULATED);
}

void CBlock::UpdateColorScale()
{
    if (!Describe().m_ColorScaleSettings || (m_ColorScaleMinType == 0 && m_ColorScaleMaxType == 0))
        return;
    const int graphs = GraphResultCount();
    if (graphs <= 0)
        return;
    double lo = kMaxDouble;
    double hi = -kMaxDouble;
    for (int i = 0; i < graphs; ++i) {
        const CPar* result = GraphResult(i);
        if (!result)
            continue;
        if (const CPar* mn = ::FindParameter(result->m_SubValues, ResultName::kColorScaleMin))
            lo = std::min(lo, mn->m_Value);
        if (const CPar* mx = ::FindParameter(result->m_SubValues, ResultName::kColorScaleMax))
            hi = std::max(hi, mx->m_Value);
    }
    for (int i = 0; i < graphs; ++i) {
        CPar* result = GraphResult(i);
        if (!result)
            continue;
        CPar* mn = ::FindParameter(result->m_SubValues, ResultName::kColorScaleMin);
        CPar* mx = ::FindParameter(result->m_SubValues, ResultName::kColorScaleMax);
        if (mn && m_ColorScaleMinType == 2)
            mn->m_Value = m_ColorScaleFixedMin;
        else if (mn && m_ColorScaleMinType == 1)
            mn->m_Value = lo;
        if (mx && m_ColorScaleMaxType == 2)
            mx->m_Value = m_ColorScaleFixedMax;
        else if (mx && m_ColorScaleMaxType == 1)
            mx->m_Value = hi;
        if (mn && mx && !(mx->m_Value > mn->m_Value))
            mx->m_Value = mn->m_Value + 1.0;
    }
}

int CBlock::EditColorScale()
{
    IBlockHost* host = GetBlockHost();
    if (!host)
        return 0;
    CColorScaleData data;
    data.minType = m_ColorScaleMinType;
    data.fixedMin = m_ColorScaleFixedMin;
    data.maxType = m_ColorScaleMaxType;
    data.fixedMax = m_ColorScaleFixedMax;
    if (!host->EditColorScale(data))
        return 0;
    SaveUndoSnapshot(0);
    m_ColorScaleMinType = data.minType;
    m_ColorScaleFixedMin = data.fixedMin;
    m_ColorScaleMaxType = data.maxType;
    m_ColorScaleFixedMax = data.fixedMax;
    if (GetCoreOptions().m_AlwaysSaveDefPars)
        SaveDefaultTemplate();
    m_NeedsRecalc = 1;
    return 1;
}

void CBlock::RaiseGraphMinimum(double value)
{
    if (!m_pModelGraph)
        return;
    m_SavedGraphMinimum = m_pModelGraph->m_Line.thickness;
    m_pModelGraph->m_Line.thickness = std::max(m_pModelGraph->m_Line.thickness, value);
    m_pModelGraph->UpdatePens();
}

void CBlock::RestoreGraphMinimum()
{
    if (std::isnan(m_SavedGraphMinimum))
        return;
    if (m_pModelGraph) {
        m_pModelGraph->m_Line.thickness = m_SavedGraphMinimum;
        m_pModelGraph->UpdatePens();
    }
    m_SavedGraphMinimum = std::numeric_limits<double>::quiet_NaN();
}
