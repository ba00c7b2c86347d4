#pragma once
// What the perievent histograms and rasters share: the matrix of cells (a
// window variable, a reference whose timestamps are the events and an
// interval filter per cell, from the "Ref. type" and "Int. filter type"
// tables), the counting of a train around the events and the continuous
// bin averages around them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analyses/ParameterList.h"
#include "analyses/SpikeTrainSteps.h"

class CPar;
class CQelDoc;
class IAnalysisView;

struct PerieventCell {
    CPar* m_Var = nullptr;
    CPar* m_Reference = nullptr;
    int m_Filter = 0; // 0 none, k the k-th interval variable
    std::string m_Name;
};

// Visits the cells column by column, the rows of a column in order. prefix
// ("PEH" or "Perievent Raster") starts the texts of a fixed reference; the
// reference tables have the "PEH" texts in both analyses. Returns 0 with
// the text in error at the first cell that cannot be resolved, and also
// before any cell for an "Int. filter type" outside 0..2 with a fixed
// reference, which no list offers; 0 with error empty once the user
// stopped the calculation.
int VisitPerieventCells(CQelDoc& doc, const ParList& params, IAnalysisView* view, const char* prefix,
                        const std::function<void(const PerieventCell&)>& visit, std::string& error);

// Counts the selected timestamps of train around the reference's events
// (lags in the counter's window; with noSelfCount a train that is the
// reference itself skips its timestamp at the event). Returns how many
// timestamps of train are selected; counts nothing and returns 0 when train
// or the reference has no timestamps.
int64_t CountAroundEvents(const LagCounter& lags, const SelectedTicks& events, const CPar* reference,
                          const CPar* train, const CPar* filter, int32_t from, int32_t to, bool noSelfCount,
                          int pumpEvery, int32_t* counts);

// The entries a perievent histogram starts with: "XMin", "XMax" (the grid's
// end), "Reference" (a text), "NumRefEvents", "YMin", "YMax", "Spikes",
// "Filter Length", "Mean Freq." and the histogram's statistics.
struct PerieventCounts {
    double m_Events = 0.0;
    double m_Spikes = 0.0;
    double m_Length = 0.0;    // seconds
    double m_Frequency = 0.0;
};
void AddPerieventEntries(CPar* group, const CPar* vector, const BinGrid& grid, const CPar* reference,
                         const PerieventCounts& counts);

// Offsets from a window's start of each bin's span [begin, end): whole bins
// of bT ticks, or for fractional bins the ticks of b * bin and (b + 1) * bin
// (waveEnds: begin plus the ticks of one bin).
void BinSpanOffsets(CQelDoc& doc, const BinGrid& grid, bool waveEnds, std::vector<int64_t>& begin,
                    std::vector<int64_t>& end);

// Calls use(b, s, e) for the bins of the window from r + loT whose span
// [s, e) lies inside the selection and the filter.
void ForEachBinInside(CQelDoc& doc, int64_t start, const std::vector<int64_t>& begin,
                      const std::vector<int64_t>& end, int filter, int32_t from, int32_t to,
                      const std::function<void(int, int32_t, int32_t)>& use);

// Bin averages of a continuous variable around the events: per event the
// averages of the bins from r + loT, each bin taken only when its span lies
// inside the selection and the filter.
struct ContinuousAverages {
    std::vector<double> m_Sums;
    std::vector<int> m_Counts;
    double m_Lo = 1e100; // smallest and largest valid average taken
    double m_Hi = -1e100;
};
// progressStep: SetProgress at each event whose position is a multiple of it.
void AverageAroundEvents(CQelDoc& doc, const CPar* var, const BinGrid& grid, const SelectedTicks& events,
                         int filter, int32_t from, int32_t to, int progressStep, ContinuousAverages& out);
