/*
 * Turns a run's reference and filter tables into cells and counts events in lag windows around
 * sorted events. The layout from ReadCellLayout decides how VisitTableCells nests its two loops,
 * and each resolved cell goes to the callback before the next is looked up, so an error can follow
 * cells already visited. CountEventWindow takes its index range from a WindowCursor that keeps its
 * place between calls, so a cursor belongs to one sorted tick array and one rising series of
 * windows.
 */
#include "analyses/CorrelogramSteps.h"
#include "platform/AppServices.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analyses/AnalysisView.h"
#include "analyses/ParameterNames.h"
#include "document/BinRule.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/Format.h"

using namespace ParamName;

namespace {

// The text of entry index of a table parameter; false when there is none.
bool TableEntry(const CPar* table, int index, std::string& text)
{
    // A null sub-value counts as missing, not as empty text, and text is left untouched when the
    // result is false.
    if (!table || index < 0 || index >= static_cast<int>(table->m_SubValues.size()) ||
        !table->m_SubValues[static_cast<size_t>(index)])
        return false;
    text = table->m_SubValues[static_cast<size_t>(index)]->GetText();
    return true;
}

int EntryCount(const ParList& params, ParameterName name)
{
    const CPar* table = FindParameter(params, name);
    return table ? static_cast<int>(table->m_SubValues.size()) : 0;
}

} // namespace

CellLayout ReadCellLayout(const ParList& params, int varCount, bool allowCrossed)
{
    // Every choice other than 0 and 1 is read as a column table.
    auto table = [](int choice) { return choice == 0 ? kCellFixed : choice == 1 ? kCellTableRow : kCellTableCol; };
    CellLayout layout;
    layout.m_Ref = table(GetParameterInt(params, kRefType, 0));
    layout.m_Filter = table(GetParameterInt(params, kIntFilterType, 0));
    if (layout.m_Ref != kCellFixed) {
        // Two tables can only cross along different directions. With one variable, references by
        // row and filters by column stay crossed; with three variables, or both by row, the filter
        // falls back to fixed.
        const bool crossed = allowCrossed && varCount == 1 && layout.m_Filter != kCellFixed &&
                             layout.m_Filter != layout.m_Ref;
        if (!crossed)
            layout.m_Filter = kCellFixed;
    }
    return layout;
}

int VisitTableCells(CQelDoc& doc, const ParList& params, IAnalysisView* view, const CellLayout& layout,
                    const CellErrorText& texts, const std::function<void(const TableCell&)>& visit,
                    std::string& error)
{
    const int vars = view ? view->GetVarCount() : 0;
    const int refs = EntryCount(params, kReference);
    const int filters = EntryCount(params, kIntervalFilter);
    const CPar* refTable = FindParameter(params, kReference);
    const CPar* filterTable = FindParameter(params, kIntervalFilter);
    const bool refFixed = layout.m_Ref == kCellFixed;
    const bool filterFixed = layout.m_Filter == kCellFixed;
    // The number is read only for a fixed parameter; a tabled one is resolved entry by entry in
    // the loops, and the 0 here goes unused.
    const int fixedRef = refFixed ? GetParameterInt(params, kReference, doc.GetDefaultReferenceIndex()) : 0;
    const int fixedFilter = filterFixed ? GetParameterInt(params, kIntervalFilter, 0) : 0;

    // What the outer and the inner loop run over.
    enum What { kOne, kVars, kRefs, kFilters };
    What outer = kOne;
    What inner = kVars;
    if (!refFixed && !filterFixed) {
        // With references along the rows, 2 filters and 3 references give filter 0 with references
        // 0, 1, 2, then filter 1 with the same three.
        outer = layout.m_Ref == kCellTableRow ? kFilters : kRefs;
        inner = layout.m_Ref == kCellTableRow ? kRefs : kFilters;
    } else if (!refFixed) {
        outer = layout.m_Ref == kCellTableRow ? kVars : kRefs;
        inner = layout.m_Ref == kCellTableRow ? kRefs : kVars;
    } else if (!filterFixed) {
        outer = layout.m_Filter == kCellTableRow ? kVars : kFilters;
        inner = layout.m_Filter == kCellTableRow ? kFilters : kVars;
    }
    auto count = [&](What w) { return w == kOne ? 1 : w == kVars ? vars : w == kRefs ? refs : filters; };

    const int outerCount = count(outer);
    const int innerCount = count(inner);
    TableCell cell;
    for (int o = 0; o < outerCount; ++o) {
        for (int i = 0; i < innerCount; ++i) {
            // A kind that neither loop runs over gets index 0. Crossed tables therefore take
            // variable 0, which is why ReadCellLayout crosses them only for a single variable.
            auto index = [&](What w) { return outer == w ? o : inner == w ? i : 0; };
            cell = TableCell();
            cell.m_VarIndex = index(kVars);
            cell.m_Var = view->GetVarAt(cell.m_VarIndex);
            // A variable the view does not deliver is passed over without an error.
            if (!cell.m_Var)
                continue;
            // Fills error and yields the 0 that the caller returns, which ends the whole walk and
            // not just this cell.
            auto fail = [&](CellFailure failure, const std::string& entry, int entryIndex) {
                error = texts(layout, failure, entry, entryIndex, cell.m_VarIndex);
                return 0;
            };

            std::string refText;
            if (refFixed) {
                if (fixedRef < 0 || fixedRef >= doc.GetReferenceVarCount())
                    return fail(CellFailure::FixedReference, std::string(), fixedRef);
                cell.m_Reference = doc.GetReferenceVar(fixedRef);
            } else {
                const int entry = index(kRefs);
                if (!TableEntry(refTable, entry, refText))
                    return fail(CellFailure::ReferenceMissing, std::string(), entry);
                cell.m_Reference = doc.FindTimestampVariable(refText);
                if (!cell.m_Reference)
                    return fail(CellFailure::ReferenceUnknown, refText, entry);
            }

            std::string filterText;
            if (filterFixed) {
                cell.m_Filter = fixedFilter;
            } else {
                const int entry = index(kFilters);
                if (!TableEntry(filterTable, entry, filterText))
                    return fail(CellFailure::FilterMissing, std::string(), entry);
                // Indices move up by one so that 0 stays free for "no filter": interval variable 0
                // becomes 1, and an unknown name, -1, becomes 0 and fails below.
                cell.m_Filter = doc.GetIntervalVariableIndex(filterText) + 1;
                if (cell.m_Filter == 0)
                    return fail(CellFailure::FilterUnknown, filterText, entry);
            }

            const char* var = cell.m_Var->m_Name.c_str();
            if (!refFixed && !filterFixed)
                cell.m_Name = FormatString("%s\n%s_%s", var, cell.m_Reference->m_Name.c_str(), filterText.c_str());
            else if (!refFixed)
                cell.m_Name = FormatString("%s vs.\n%s", var, cell.m_Reference->m_Name.c_str());
            else if (!filterFixed)
                cell.m_Name = FormatString("%s\n%s", var, filterText.c_str());
            else
                cell.m_Name = cell.m_Var->m_Name;
            // The cell is overwritten on the next pass, so a visitor that needs it later must copy
            // it.
            visit(cell);
        }
    }
    return 1;
}

// ---- Windows around sorted events ----

int WindowCursor::First(int64_t lower)
{
    // Short gaps are walked, long ones bisected.
    const int walk = std::min(m_Count, m_First + 32);
    while (m_First < walk && m_Ticks[m_First] < lower)
        ++m_First;
    // Reached only when 32 steps were not enough. The comparison is made in 64 bits, so lower may
    // lie outside the range of a tick.
    if (m_First == walk && m_First < m_Count && m_Ticks[m_First] < lower)
        m_First = static_cast<int>(std::lower_bound(m_Ticks + m_First, m_Ticks + m_Count, lower,
                                                    [](int32_t t, int64_t v) { return t < v; }) -
                                   m_Ticks);
    return m_First;
}

// Lower bounds must not fall between calls, since neither index moves back. An empty window gives
// two equal indices.
std::pair<int, int> WindowCursor::Next(int64_t lower, int64_t upper)
{
    First(lower);
    // A window can start beyond the end of the previous one. For ticks 10, 20, 30, window [5, 15)
    // leaves m_Last at 1; [25, 35) moves m_First to 2, and m_Last must follow before it walks on
    // to 3.
    m_Last = std::max(m_Last, m_First);
    while (m_Last < m_Count && m_Ticks[m_Last] < upper)
        ++m_Last;
    return {m_First, m_Last};
}

int BinsBeforeLagZero(const BinGrid& grid)
{
    if (grid.m_LoT >= 0)
        return 0;
    // The bin that holds lag 0 is not counted: a start of -25 ticks with bins of 10 gives 2.
    const double before = grid.m_Fractional ? std::floor(binrule::Quotient(-grid.m_Lo, grid.m_Bin))
                                            : static_cast<double>(-(grid.m_LoT / grid.m_BinT));
    // Limited while still a double, because converting a value too large for int is undefined.
    return static_cast<int>(std::clamp(before, 0.0, static_cast<double>(std::numeric_limits<int>::max())));
}

double ZeroLagBin(const BinGrid& grid)
{
    if (grid.m_LoT > 0 || grid.m_UpT < 0)
        return std::numeric_limits<double>::quiet_NaN();
    // For a start of -25 ticks and bins of 10, two bins lie before and the third, from -5 to 5,
    // holds lag 0.
    return BinsBeforeLagZero(grid) + 1.0;
}

double MeanOfFirst(const std::vector<double>& values, int before)
{
    if (before <= 0 || values.empty())
        return 0.0;
    // At least 1 after the check above, so the division has no zero case.
    const size_t k = std::min(values.size(), static_cast<size_t>(before));
    double sum = 0.0;
    for (size_t b = 0; b < k; ++b)
        sum += values[b];
    return sum / static_cast<double>(k);
}

// The entry comes from new and is not kept here, so the caller has to take it over; the vector is
// moved out of the argument.
CPar* MakeVectorEntry(const char* name, double number, std::vector<double>&& values, double origin, double step)
{
    auto* entry = new CPar(name, 0, origin, step, 0);
    entry->m_Values = std::move(values);
    entry->m_Value = number;
    return entry;
}

// Takes 64 bits so that a sum can be tested before it is narrowed to a tick.
bool FitsTicks(int64_t t)
{
    return t >= std::numeric_limits<int32_t>::min() && t <= std::numeric_limits<int32_t>::max();
}

// Events r must come in rising order for the shared cursor. Bins grow by weight, while the return
// value is the plain number of ticks counted.
int CountEventWindow(const LagCounter& lags, const BinGrid& grid, WindowCursor& cursor, const int32_t* t, int64_t r,
                     bool skipSelf, double weight, std::vector<double>& counts)
{
    const int64_t lower = r + grid.m_LoT;
    const auto [a, b] = cursor.Next(lower, r + grid.m_UpT);
    int counted = 0;
    // Once Esc stopped the calculation the windows are only walked.
    if (CalculationStopped(static_cast<std::uint64_t>(b > a ? b - a : 0) + 1))
        return 0;
    for (int k = a; k < b; ++k) {
        // Drops every tick equal to r, duplicates included.
        if (skipSelf && t[k] == r)
            continue;
        // BinOf gets the distance from the window's start, not the lag: with r = 1000 and a start
        // of -50, a tick at 970 has lag -30 and distance 20.
        counts[static_cast<size_t>(lags.BinOf(t[k] - lower))] += weight;
        ++counted;
    }
    return counted;
}

void EventBinAverages(const CPar* var, const BinGrid& grid, int64_t start, const CPar* filter,
                      std::vector<double>& out, std::vector<int>& valid)
{
    const size_t n = static_cast<size_t>(grid.m_Count);
    // Tested before the casts below, which would otherwise turn the start into a different tick;
    // valid is 0 throughout, so these zeros can be told from measured ones.
    if (!FitsTicks(start)) {
        out.assign(n, 0.0);
        valid.assign(n, 0);
        return;
    }
    if (grid.m_Fractional)
        var->GetContBinAverages(static_cast<int32_t>(start), grid.m_Bin, grid.m_Count, out, filter, valid);
    else
        var->GetContBinAveragesTicks(static_cast<int32_t>(start), grid.m_BinT, grid.m_Count, out, filter, valid);
    // Callers can index all n bins of both vectors, whatever size the call above left them.
    out.resize(n, 0.0);
    valid.resize(n, 0);
}
