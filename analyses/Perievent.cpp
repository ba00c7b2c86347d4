/*
 * Lays out the cells of a perievent analysis and does the counting and averaging around events.
 * VisitPerieventCells turns the reference and filter choices into a grid of columns by rows,
 * resolves the variable, reference and filter of a cell and passes it to the caller's callback.
 * For spike trains, CountAroundEvents gathers the selected timestamps and leaves the lags to the
 * counter. For continuous variables, AverageAroundEvents takes bin averages per event and uses
 * BinSpanOffsets and ForEachBinInside to keep just the bins that lie wholly inside the selection
 * and filter. AddPerieventEntries writes the summary entries of a finished histogram.
 */
#include "analyses/Perievent.h"

#include <algorithm>
#include <limits>

#include "analyses/AnalysisView.h"
#include "analyses/ParameterNames.h"
#include "analyses/ResultNames.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/AppServices.h"
#include "platform/Format.h"

using namespace ParamName;

namespace {

// kTableRow means the table's entries run down the rows, kTableCol that they run across the
// columns. The values are compared directly with the type parameters.
enum TableType { kFixed = 0, kTableRow = 1, kTableCol = 2 };

// The text of entry index of a table parameter; false when there is none.
bool EntryText(const CPar* table, int index, std::string& text)
{
    if (!table || index < 0 || index >= static_cast<int>(table->m_SubValues.size()) ||
        !table->m_SubValues[static_cast<size_t>(index)])
        return false;
    text = table->m_SubValues[static_cast<size_t>(index)]->GetText();
    return true;
}

const char* Where(int along)
{
    return along == kTableRow ? "row" : "column";
}

} // namespace

int VisitPerieventCells(CQelDoc& doc, const ParList& params, IAnalysisView* view, const char* prefix,
                        const std::function<void(const PerieventCell&)>& visit, std::string& error)
{
    const int refChoice = GetParameterInt(params, kRefType, 0);
    // Any value other than 0 or 1 counts as a column table, so an odd reference type is not an
    // error, unlike an odd filter type with a fixed reference.
    const int ref = refChoice == kFixed ? kFixed : refChoice == kTableRow ? kTableRow : kTableCol;
    int filter = GetParameterInt(params, kIntFilterType, 0);
    // Without a view the count is 0, which leaves the grid without cells in each layout below, so
    // view is not dereferenced and the result is 1.
    const int vars = view ? view->GetVarCount() : 0;
    if (ref == kFixed) {
        if (filter < kFixed || filter > kTableCol) {
            error = FormatString("%s: Invalid interval filter", prefix);
            return 0;
        }
    } else {
        // A filter table stays only across a reference table of one variable.
        const bool crossed = vars == 1 && ((ref == kTableRow && filter == kTableCol) ||
                                           (ref == kTableCol && filter == kTableRow));
        if (!crossed)
            filter = kFixed;
    }

    const CPar* refTable = ref != kFixed ? FindParameter(params, kReference) : nullptr;
    const CPar* filterTable = filter != kFixed ? FindParameter(params, kIntervalFilter) : nullptr;
    const int refCount = refTable ? static_cast<int>(refTable->m_SubValues.size()) : 0;
    const int filterCount = filterTable ? static_cast<int>(filterTable->m_SubValues.size()) : 0;
    const int fixedRef = ref == kFixed ? GetParameterInt(params, kReference, doc.GetDefaultReferenceIndex()) : 0;
    const int fixedFilter = filter == kFixed ? GetParameterInt(params, kIntervalFilter, 0) : 0;

    // Columns by rows, and which of them the window variable runs along.
    const bool crossed = ref != kFixed && filter != kFixed;
    // The starting values serve the case without tables: one column with a row per variable.
    int columns = 1;
    int rows = vars;
    bool varAlongColumns = false;
    if (crossed) {
        // A column table of 3 references crossed with a row table of 2 filters gives 3 columns by
        // 2 rows, 6 cells of the one variable.
        columns = ref == kTableCol ? refCount : filterCount;
        rows = ref == kTableRow ? refCount : filterCount;
    } else if (ref == kTableRow || filter == kTableRow) {
        columns = vars;
        rows = ref == kTableRow ? refCount : filterCount;
        varAlongColumns = true;
    } else if (ref == kTableCol || filter == kTableCol) {
        columns = ref == kTableCol ? refCount : filterCount;
        rows = vars;
    }
    // The texts of a failing filter entry follow the reference's kind.
    const char* filterPrefix = ref == kFixed ? prefix : "PEH";

    PerieventCell cell;
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            // With 2 variables and a row table of 3 references, cell i = 1, j = 2 pairs variable 1
            // with reference entry 2.
            const int varIndex = crossed ? 0 : varAlongColumns ? i : j;
            // The one cell object is reused, so a visitor must copy whatever it wants to keep
            // after returning.
            cell = PerieventCell();
            cell.m_Var = view->GetVarAt(varIndex);
            if (!cell.m_Var)
                continue;
            // A stopped calculation visits no more cells (each cell's
            // counts look at the flag as they go).
            if (CalculationStopped())
                return 0;

            std::string refText;
            if (ref == kFixed) {
                // Checked per cell, so a bad index goes unreported when there is no variable to
                // visit.
                if (fixedRef < 0 || fixedRef >= doc.GetReferenceVarCount()) {
                    error = FormatString("%s: Invalid reference event", prefix);
                    return 0;
                }
                cell.m_Reference = doc.GetReferenceVar(fixedRef);
            } else {
                const int entry = ref == kTableRow ? j : i;
                if (!EntryText(refTable, entry, refText)) {
                    error = "PEH: Invalid reference event";
                    return 0;
                }
                cell.m_Reference = doc.FindTimestampVariable(refText);
                if (!cell.m_Reference) {
                    error = FormatString("PEH: Invalid reference event %s in %s %d", refText.c_str(), Where(ref),
                                         entry);
                    return 0;
                }
            }

            std::string filterText;
            if (filter == kFixed) {
                cell.m_Filter = fixedFilter;
            } else {
                const int entry = filter == kTableRow ? j : i;
                if (!EntryText(filterTable, entry, filterText)) {
                    error = FormatString("%s: Invalid interval filter", filterPrefix);
                    return 0;
                }
                // Shifts a zero-based index to the numbering of m_Filter, where 0 means no filter.
                // An index of -1 would become that 0, so it has to be caught as an error here.
                cell.m_Filter = doc.GetIntervalVariableIndex(filterText) + 1;
                if (cell.m_Filter == 0) {
                    error = FormatString("%s: Invalid interval filter %s in %s %d", filterPrefix, filterText.c_str(),
                                         Where(filter), entry);
                    return 0;
                }
            }

            const char* var = cell.m_Var->m_Name.c_str();
            if (crossed)
                cell.m_Name = FormatString("%s\n%s_%s", var, cell.m_Reference->m_Name.c_str(), filterText.c_str());
            else if (ref != kFixed)
                cell.m_Name = FormatString("%s vs.\n%s", var, cell.m_Reference->m_Name.c_str());
            else if (filter != kFixed)
                cell.m_Name = FormatString("%s\n%s", var, filterText.c_str());
            else
                cell.m_Name = cell.m_Var->m_Name;
            // Cells are visited as they are resolved, so a later failure returns 0 after earlier
            // cells have already reached the visitor.
            visit(cell);
        }
    }
    return 1;
}

int64_t CountAroundEvents(const LagCounter& lags, const SelectedTicks& events, const CPar* reference,
                          const CPar* train, const CPar* filter, int32_t from, int32_t to, bool noSelfCount,
                          int pumpEvery, int32_t* counts)
{
    // On this return counts is left untouched, so the caller must have set it up beforehand.
    if (!train || !reference || train->m_Timestamps.empty() || reference->m_Timestamps.empty())
        return 0;
    const SelectedTicks selected(train, filter, from, to);
    const TickSpan neighbours = selected.Gather();
    // The self test compares pointers: another variable with identical timestamps is counted in
    // full.
    lags.Count(events, neighbours, noSelfCount && train == reference, pumpEvery, counts);
    return selected.m_Count;
}

void AddPerieventEntries(CPar* group, const CPar* vector, const BinGrid& grid, const CPar* reference,
                         const PerieventCounts& counts)
{
    AddNumber(group, "XMin", grid.m_Lo);
    // For example, 100 bins of 0.01 from -0.5 end at 0.5.
    AddNumber(group, "XMax", grid.m_Count * grid.m_Bin + grid.m_Lo);
    group->m_SubValues.push_back(new CPar("Reference", reference->m_Name.c_str()));
    AddNumber(group, ResultName::kNumRefEvents, counts.m_Events);
    AddNumber(group, "YMin", vector->GetVectorMin());
    AddNumber(group, "YMax", vector->GetVectorMax());
    AddNumber(group, "Spikes", counts.m_Spikes);
    AddNumber(group, "Filter Length", counts.m_Length);
    AddNumber(group, "Mean Freq.", counts.m_Frequency);
    AddHistogramStatistics(group, vector);
}

void BinSpanOffsets(CQelDoc& doc, const BinGrid& grid, bool waveEnds, std::vector<int64_t>& begin,
                    std::vector<int64_t>& end)
{
    const size_t n = static_cast<size_t>(grid.m_Count);
    begin.resize(n);
    end.resize(n);
    const int64_t oneBin = doc.SecondsToTicks(grid.m_Bin);
    for (size_t b = 0; b < n; ++b) {
        if (!grid.m_Fractional) {
            // Widened before multiplying so the product is formed in 64 bits; with 25 ticks per
            // bin, bin 3 spans 75 to 100.
            begin[b] = static_cast<int64_t>(b) * grid.m_BinT;
            end[b] = begin[b] + grid.m_BinT;
        } else {
            // Converting b * bin afresh, rather than adding up a converted width, keeps conversion
            // error from growing with b. Without waveEnds a bin ends exactly where the next
            // begins; with it, spans have equal length but neighbours may not meet exactly.
            begin[b] = doc.SecondsToTicks(static_cast<double>(b) * grid.m_Bin);
            end[b] = waveEnds ? begin[b] + oneBin : doc.SecondsToTicks(static_cast<double>(b + 1) * grid.m_Bin);
        }
    }
}

void ForEachBinInside(CQelDoc& doc, int64_t start, const std::vector<int64_t>& begin,
                      const std::vector<int64_t>& end, int filter, int32_t from, int32_t to,
                      const std::function<void(int, int32_t, int32_t)>& use)
{
    // Bins cut by the selection's edge are dropped whole: with from = 1000, start = 980 and
    // 25-tick bins, bin 0 (980 to 1005) is skipped and bin 1 can be used. Later bins may still
    // qualify, so the loop goes on.
    for (size_t b = 0; b < begin.size(); ++b) {
        const int64_t s = start + begin[b];
        const int64_t e = start + end[b];
        // Inside the selection both ends are ticks of the 32-bit range.
        if (s < from || e > to)
            continue;
        if (!doc.IsInIntervalFilter(static_cast<int32_t>(s), static_cast<int32_t>(e), filter))
            continue;
        use(static_cast<int>(b), static_cast<int32_t>(s), static_cast<int32_t>(e));
    }
}

void AverageAroundEvents(CQelDoc& doc, const CPar* var, const BinGrid& grid, const SelectedTicks& events,
                         int filter, int32_t from, int32_t to, int progressStep, ContinuousAverages& out)
{
    const size_t n = static_cast<size_t>(grid.m_Count);
    // Sums and counts are cleared here but m_Lo and m_Hi are not, so a reused out keeps widening
    // its old range.
    out.m_Sums.assign(n, 0.0);
    out.m_Counts.assign(n, 0);
    std::vector<int64_t> begin;
    std::vector<int64_t> end;
    BinSpanOffsets(doc, grid, false, begin, end);
    const CPar* filterVar = FilterVariableOf(doc, filter);
    const int total = static_cast<int>(events.m_Ticks.size());
    IAppServices& app = GetAppServices();
    std::vector<double> averages;
    std::vector<int> valid;
    // Once Esc stopped the calculation the events are only walked.
    bool stopped = false;
    events.ForEach([&](int z, int32_t r) {
        if (stopped || (stopped = CalculationStopped(n + 1)))
            return;
        // Summed in 64 bits because an event near the end of the tick range plus the window offset
        // may not fit in 32.
        const int64_t start = static_cast<int64_t>(r) + grid.m_LoT;
        // A window that starts outside the tick range has no bin inside the selection.
        if (start >= std::numeric_limits<int32_t>::min() && start <= std::numeric_limits<int32_t>::max()) {
            const int32_t from32 = static_cast<int32_t>(start);
            // The choice mirrors the one in BinSpanOffsets, so the averages and the spans tested
            // below describe the same bins.
            if (!grid.m_Fractional)
                var->GetContBinAveragesTicks(from32, grid.m_BinT, grid.m_Count, averages, filterVar, valid);
            else
                var->GetContBinAverages(from32, grid.m_Bin, grid.m_Count, averages, filterVar, valid);
            ForEachBinInside(doc, start, begin, end, filter, from, to, [&](int b, int32_t, int32_t) {
                const size_t i = static_cast<size_t>(b);
                out.m_Sums[i] += averages[i];
                out.m_Counts[i] += valid[i];
                // An empty bin has no value to widen the range with.
                if (valid[i]) {
                    // The range covers the averages of single events, not the final means: 2 and 4
                    // in one bin give a range of 2 to 4 and a mean of 3.
                    out.m_Lo = std::min(out.m_Lo, averages[i]);
                    out.m_Hi = std::max(out.m_Hi, averages[i]);
                }
            });
        }
        // A progressStep of 0 turns reporting off and also guards the modulo; the product is
        // 64-bit so many events cannot overflow it.
        if (progressStep > 0 && z % progressStep == 0 && total > 0)
            app.SetProgress(static_cast<int>(static_cast<int64_t>(z) * 100 / total));
    });
    // Turns sums into means in place. Bins with a count of 0 are not divided, so readers should
    // check m_Counts before using a value.
    for (size_t b = 0; b < n; ++b)
        if (out.m_Counts[b] >= 1)
            out.m_Sums[b] /= out.m_Counts[b];
}
