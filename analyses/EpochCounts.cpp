/*
 * Counts how many spikes of a variable fall into each epoch, a time window relative to a reference
 * event, summed over the reference events. One function reads the data selection and the epochs
 * for both the check and the computation, so the two refuse the same settings. The computation
 * puts the optional columns of epoch bounds first, then visits the table cells, each giving a
 * group with one count per epoch. A failed visit or a stop discards the results gathered so far.
 */
#include "analyses/EpochCounts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "analyses/AnalysisView.h"
#include "analyses/CorrelogramSteps.h"
#include "analyses/ParameterGroups.h"
#include "analyses/ParameterNames.h"
#include "analyses/ResultNames.h"
#include "analyses/SpikeTrainSteps.h"
#include "analyses/DataSelection.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/AppServices.h"
#include "platform/Format.h"

namespace {

// A half-open window in ticks relative to the reference event: a lag equal to m_Start is inside,
// one equal to m_End is not. With 64 bits, adding a 32-bit event tick cannot overflow.
struct Epoch {
    int64_t m_Start = 0;
    int64_t m_End = 0;
};

// The wording, spacing included, depends on whether the reference and the filter are fixed or come
// from the table's rows or columns.
std::string EpochCellError(const CellLayout& layout, CellFailure failure, const std::string& entry, int entryIndex,
                           int)
{
    const int ref = layout.m_Ref;
    const int filter = layout.m_Filter;
    const char* e = entry.c_str();
    switch (failure) {
    case CellFailure::FixedReference:
        return "Epoch Counts: Invalid reference event";
    case CellFailure::ReferenceMissing:
        if (ref == kCellTableRow)
            return "Epoch Counts: Invalid reference event";
        return filter == kCellTableRow ? "Epoch Counts:  Invalid reference event" : "Epoch Counts: Invalid reference";
    case CellFailure::ReferenceUnknown:
        if (ref == kCellTableRow)
            return FormatString("Epoch Counts: Invalid reference event %s in row %d", e, entryIndex);
        return FormatString(filter == kCellTableRow ? "Epoch Counts:  Invalid reference event %s in column %d"
                                                    : "Epoch Counts: Invalid reference event %s in column %d",
                            e, entryIndex);
    case CellFailure::FilterMissing:
        if (ref == kCellTableCol || (ref == kCellFixed && filter == kCellTableRow))
            return "Epoch Counts:  Invalid interval filter";
        return "Epoch Counts: Invalid interval filter";
    case CellFailure::FilterUnknown:
        if (ref == kCellTableCol)
            return FormatString("Epoch Counts:  Invalid interval filter %s in row %d", e, entryIndex);
        if (filter == kCellTableRow)
            return FormatString("Epoch Counts: Invalid interval filter %s in row %d", e, entryIndex);
        return FormatString("Epoch Counts: Invalid interval filter %s in column %d", e, entryIndex);
    }
    return std::string();
}

// An epoch bound as the template stores it: ticks, truncated to 32 bits.
bool EpochBound(double value, int64_t& ticks)
{
    // A NaN fails here too. The upper limit is exclusive, so 2147483647.9 passes and truncates to
    // 2147483647, which still fits.
    if (!(value >= -2147483648.0 && value < 2147483648.0))
        return false;
    ticks = static_cast<int64_t>(std::trunc(value));
    return true;
}

// Pushes one column of epoch bounds in seconds and moves firstGraph past it, so the columns must
// go in before the first graph group.
void AddEpochColumn(CQelDoc& doc, ParList& results, int* firstGraph, const char* name,
                    const std::vector<Epoch>& epochs, bool left)
{
    auto* vector = new CPar(name, static_cast<int>(epochs.size()), 0.0, 1.0, 0);
    // The cast loses nothing, since EpochBound accepted only bounds that fit 32 bits.
    for (size_t e = 0; e < epochs.size(); ++e)
        vector->m_Values[e] = doc.TicksToSeconds(static_cast<int32_t>(left ? epochs[e].m_Start : epochs[e].m_End));
    auto* column = new CPar(name, PAR_LIST);
    column->m_SubValues.push_back(vector);
    results.push_back(column);
    ++*firstGraph;
}

} // namespace

namespace {

// The selection and the epochs, each refused with its reason.
int ReadEpochSettings(CQelDoc& doc, const ParList& params, int32_t& from, int32_t& to, std::vector<Epoch>& epochs)
{
    if (!ReadDataSelection(doc, params, from, to))
        return 0;
    const CPar* list = FindParameter(params, ParamName::kEpochs);
    if (!list || list->m_SubValues.empty()) {
        doc.m_LastError = "Epoch Counts: no epochs specified.";
        return 0;
    }
    for (const CPar* sub : list->m_SubValues) {
        Epoch e;
        // The bounds are compared after truncation: an epoch from 10.2 to 10.9 ticks becomes 10 to
        // 10 and is refused as empty. One bad epoch refuses the whole list.
        if (!sub || !EpochBound(sub->m_Low, e.m_Start) || !EpochBound(sub->m_High, e.m_End) || e.m_End <= e.m_Start) {
            doc.m_LastError = "Epoch Counts: incorrect epochs parameter.";
            return 0;
        }
        epochs.push_back(e);
    }
    return 1;
}

} // namespace

int CheckEpochCounts(CQelDoc& doc, const ParList& params)
{
    int32_t from = 0;
    int32_t to = 0;
    std::vector<Epoch> epochs;
    return ReadEpochSettings(doc, params, from, to, epochs);
}

int CalcEpochCounts(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                    CBlock* block)
{
    if (!view)
        return 0;
    *firstGraph = 0;
    int32_t from = 0;
    int32_t to = 0;
    std::vector<Epoch> epochs;
    if (!ReadEpochSettings(doc, params, from, to, epochs))
        return 0;
    // The list is not empty here, as ReadEpochSettings refuses that. Epochs may come in any order,
    // so the span around them needs the minimum and the maximum: -100..0 and 50..200 give
    // -100..200.
    int64_t firstStart = epochs.front().m_Start;
    int64_t lastEnd = epochs.front().m_End;
    for (const Epoch& e : epochs) {
        firstStart = std::min(firstStart, e.m_Start);
        lastEnd = std::max(lastEnd, e.m_End);
    }
    if (GetAddToResultsFlag(params, 0, 0) == 1)
        AddEpochColumn(doc, results, firstGraph, "Epoch left", epochs, true);
    if (GetAddToResultsFlag(params, 2, 0) == 1)
        AddEpochColumn(doc, results, firstGraph, "Epoch right", epochs, false);

    const size_t n = epochs.size();
    const CellLayout layout = ReadCellLayout(params, view->GetVarCount(), true);
    // One buffer for all the cells, zeroed at the start of each and copied into its vector.
    std::vector<double> counts(n);
    // Each event's spikes are tried against every epoch: the stop flag is
    // looked at event by event, weighted by that work.
    bool stopped = false;
    auto count = [&](const TableCell& cell) {
        CPar* x = cell.m_Var;
        CPar* ref = cell.m_Reference;
        if (stopped || !x->IsEventOrInterval())
            return;
        doc.WaitIfOnline();
        std::fill(counts.begin(), counts.end(), 0.0);
        double nRef = 0.0;
        // When either side has no timestamps the counts stay zero, but the group is still added
        // below.
        if (!x->m_Timestamps.empty() && !ref->m_Timestamps.empty()) {
            const CPar* filterVar = FilterVariableOf(doc, cell.m_Filter);
            // Events and spikes go through the same filter and selection, so a spike outside the
            // selection is not counted even where an epoch reaches over it.
            const SelectedTicks events(ref, filterVar, from, to);
            const SelectedTicks selected(x, filterVar, from, to);
            nRef = static_cast<double>(events.m_Count);
            const TickSpan ticks = selected.Gather();
            const int32_t* t = ticks.Data();
            WindowCursor cursor(t, ticks.Count());
            events.ForEach([&](int, int32_t r) {
                if (stopped)
                    return;
                // The scan stops at the end of the last epoch.
                const auto [a, b] = cursor.Next(r + firstStart, r + lastEnd);
                // The cursor's range covers the outer span only, so each spike is tested against
                // each epoch. Epochs may overlap: with an event at 1000 and epochs 0..50 and
                // 20..100, a spike at 1030 adds to both, one at 1050 only to the second.
                for (int k = a; k < b; ++k) {
                    // The difference of two 32-bit ticks can need more than 32 bits.
                    const int64_t lag = static_cast<int64_t>(t[k]) - r;
                    for (size_t e = 0; e < n; ++e)
                        if (lag >= epochs[e].m_Start && lag < epochs[e].m_End)
                            counts[e] += 1.0;
                }
                // The 1 lets an event with no spikes in the span still count as work; 20 spikes
                // and 3 epochs give 61.
                stopped = CalculationStopped(static_cast<std::uint64_t>(b - a) * n + 1);
            });
        }
        // The counts are incomplete after a stop, so no group is built from them.
        if (stopped)
            return;
        auto* vector = new CPar(x->m_Name.c_str(), 0, 0.5, 1.0, 0);
        vector->m_Values = counts;
        auto* group = new CPar(cell.m_Name.c_str(), PAR_LIST);
        group->m_pVar = x;
        group->m_pRefVar = ref;
        group->m_SubValues.push_back(vector);
        // Taken once the vector has its values; the minimum and maximum also serve as YMin and
        // YMax below.
        group->m_Low = vector->GetVectorMin();
        group->m_High = vector->GetVectorMax();
        group->m_Extra1 = vector->GetVectorMean();
        AddNumber(group, "XMin", 0.5);
        // Bins one unit wide from 0.5 put each epoch's number at its bin's centre: three epochs
        // run from 0.5 to 3.5.
        AddNumber(group, "XMax", static_cast<double>(n) + 0.5);
        group->m_SubValues.push_back(new CPar("Reference", ref->m_Name.c_str()));
        AddNumber(group, ResultName::kNumRefEvents, nRef);
        AddNumber(group, "YMin", group->m_Low);
        AddNumber(group, "YMax", group->m_High);
        AddNumber(group, "Filter Length",
                  doc.FilterTimeInRange(cell.m_Filter, doc.GetStartTick(), doc.GetEndTick(), from, to));
        results.push_back(group);
    };
    std::string error;
    if (!VisitTableCells(doc, params, view, layout, EpochCellError, count, error)) {
        // The epoch columns, and groups of cells visited before the failure, may already be in the
        // results, so they are discarded as well.
        doc.m_LastError = error;
        DiscardResults(results, firstGraph);
        return 0;
    }
    if (stopped) {
        DiscardResults(results, firstGraph);
        return 0;
    }
    DeliverResults(params, results, block);
    return 1;
}
