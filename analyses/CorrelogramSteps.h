#pragma once
// What the crosscorrelograms and their family share: the table of cells of
// references and interval filters that the crosscorrelograms and the epoch
// counts walk, a cursor over the neighbours of sorted event windows, the
// bins before lag 0, and result entries that carry a vector beside their
// number.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "analyses/ParameterList.h"
#include "analyses/SpikeTrainSteps.h"

class CPar;
class CQelDoc;
class IAnalysisView;

// ---- Cells of reference and filter tables ----

enum CellTableType { kCellFixed = 0, kCellTableRow = 1, kCellTableCol = 2 };

struct TableCell {
    CPar* m_Var = nullptr;
    CPar* m_Reference = nullptr;
    int m_Filter = 0; // 0 none, k the k-th interval variable
    int m_VarIndex = 0;
    std::string m_Name;
};

enum class CellFailure {
    FixedReference,   // "Reference" outside the reference candidates
    ReferenceMissing, // no "Reference" list or too few entries
    ReferenceUnknown, // the entry names no timestamp variable
    FilterMissing,    // no "Interval filter" list or too few entries
    FilterUnknown,    // the entry names no interval variable
};

// The layout of one run after the table rules.
struct CellLayout {
    int m_Ref = kCellFixed;
    int m_Filter = kCellFixed;
};

// The error text of a failing cell: the layout, what failed, the entry's text
// and its index (or the variable's, as the analysis words it).
using CellErrorText = std::function<std::string(const CellLayout&, CellFailure, const std::string& entry,
                                                int entryIndex, int varIndex)>;

// The table rules of "Ref. type" and "Int. filter type": crossed tables (a
// reference table across a filter table) only when allowCrossed and the
// window has exactly one variable; any other filter table beside a
// reference table counts as fixed.
CellLayout ReadCellLayout(const ParList& params, int varCount, bool allowCrossed);

// Visits the cells outer loop first: variables x filters, filters x
// variables, variables x references, references x variables, filters x
// references or references x filters, as the layout's tables run along the
// rows (the variables' or the references' loop outside) or the columns.
// Names: the variable's; "%s\n%s" with a filter entry; "%s vs.\n%s" with a
// reference entry; "%s\n%s_%s" crossed. Returns 0 with the text in error at
// the first cell that cannot be resolved.
int VisitTableCells(CQelDoc& doc, const ParList& params, IAnalysisView* view, const CellLayout& layout,
                    const CellErrorText& texts, const std::function<void(const TableCell&)>& visit,
                    std::string& error);

// ---- Windows around sorted events ----

// The neighbours [first, last) of windows [lower, upper) whose ends never
// decrease from one call to the next: two pointers that only move forward.
class WindowCursor {
public:
    WindowCursor(const int32_t* ticks, int count) : m_Ticks(ticks), m_Count(count) {}
    std::pair<int, int> Next(int64_t lower, int64_t upper);
    // The first neighbour at or after lower, for a walk of one's own.
    int First(int64_t lower);

private:
    const int32_t* m_Ticks;
    int m_Count;
    int m_First = 0;
    int m_Last = 0;
};

// Bins lying wholly before lag 0, never below 0: the truncated quotient of
// -xmin by the bin in ticks, or floor(-XMin / Bin) for fractional bins.
int BinsBeforeLagZero(const BinGrid& grid);
// The 1-based bin holding lag 0; NaN when the window lies on one side of it.
double ZeroLagBin(const BinGrid& grid);
// Mean of the first min(n, before) values; 0 when before <= 0.
double MeanOfFirst(const std::vector<double>& values, int before);

// ---- Result entries ----

// A vector entry (origin, step) that also carries a number in m_Value.
CPar* MakeVectorEntry(const char* name, double number, std::vector<double>&& values, double origin, double step);

// True when t is a tick of the 32-bit range.
bool FitsTicks(int64_t t);


// ---- One event's window ----

// Adds 1 to the bin of every tick of t in the event's lag window (the
// cursor's ticks), skipping a tick at the event itself with skipSelf.
// Returns the number counted.
int CountEventWindow(const LagCounter& lags, const BinGrid& grid, WindowCursor& cursor, const int32_t* t, int64_t r,
                     bool skipSelf, double weight, std::vector<double>& counts);

// Mean millivolts of a continuous variable in the n bins of the lag window
// from start (in whole ticks, or in seconds for fractional bins); bins of a
// window that starts outside the tick range stay 0.
void EventBinAverages(const CPar* var, const BinGrid& grid, int64_t start, const CPar* filter,
                      std::vector<double>& out, std::vector<int>& valid);
