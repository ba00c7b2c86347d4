#pragma once
// Steps that the spike-train analyses share: the smoothing kernel and pass,
// the bin grid over a time or interval range, the result group and the
// delivery to Matlab and Excel (the selection range is ReadDataSelection of
// DataSelection.h, the leading bin columns AddBinColumns of BinColumns.h).
// The counting kernels at the end work on sorted tick arrays and are what the
// histograms spend their time in.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "analyses/ParameterList.h"

class CPar;
class CQelDoc;

// ---- Smoothing ----

struct SmoothingKernel {
    int m_Type = 0;                // 0 none, 1 boxcar, 2 Gauss
    std::vector<double> m_Weights; // empty: no smoothing
    bool Exists() const { return !m_Weights.empty(); }
};

// "Smooth" and "Sm. width": a width outside 3..100000 shows its message and
// gives 0, whatever "Smooth" is.
int ReadSmoothing(const ParList& params, SmoothingKernel& kernel);
// The kernel cut at both ends of the values and renormalised there.
void ApplySmoothing(const SmoothingKernel& kernel, std::vector<double>& values);

// ---- Bin grid ----

// Bins closed on the left, open on the right, in whole ticks when the bin is
// a whole number of ticks (relative difference at most 0.00001) and in
// seconds otherwise.
struct BinGrid {
    double m_Lo = 0.0;       // seconds, left edge of bin 0
    double m_Bin = 1.0;      // seconds
    double m_Frequency = 1.0;
    int32_t m_LoT = 0;
    int32_t m_BinT = 1;
    int64_t m_UpT = 0;       // upper tick, excluded
    int m_Count = 0;
    bool m_Fractional = false;

    // The bin of a tick offset from m_LoT, 0 <= offset < m_UpT - m_LoT.
    int IndexOf(int64_t offset) const
    {
        if (!m_Fractional)
            return static_cast<int>(offset / m_BinT);
        double i = static_cast<double>(offset) / m_Frequency / m_Bin;
        if (!(i >= 0.0))
            return 0;
        if (i >= m_Count)
            return m_Count - 1;
        return static_cast<int>(i);
    }
};

enum class BinGridStatus { Ok, BadBin, BadRange, TooLong, TooManyBins };

// The largest bin count a histogram may have: beyond it the memory, not the
// data, would decide the result.
inline constexpr int64_t kMaxHistogramBins = 50000000;

// Grid over [lo, hi) seconds with bin b.
BinGridStatus MakeBinGrid(CQelDoc& doc, double lo, double hi, double bin, BinGrid& grid);
// "Invalid Bin\nBin should be >= %.6f" with the tick duration.
std::string InvalidBinText(CQelDoc& doc);
// The text for TooManyBins.
std::string TooManyBinsText();
inline constexpr const char* kRangeTooLongText =
    "Invalid XMin, XMax:\n(XMax - XMin) in time ticks exceeds 32-bit integer limit.";
// The last-error text for a grid status; empty for Ok. The caller gives its
// own text for a bad range, and for a range too long when it differs.
std::string BinGridErrorText(CQelDoc& doc, BinGridStatus status, const std::string& badRange,
                             const char* tooLong = kRangeTooLongText);

// ---- Result layout ----

// A list named name for var holding a vector of the same name (origin lo,
// step bin); m_Low, m_High and m_Extra1 are the vector's min, max and mean.
CPar* MakeHistogramGroup(const std::string& name, CPar* var, std::vector<double>&& values, double lo, double bin);
void AddNumber(CPar* group, const char* name, double value);
// Deletes every result and empties the list; the counter goes back to 0.
void DiscardResults(ParList& results, int* firstGraph);
// Matlab (mode 0) and Excel, as the parameter list asks.
void DeliverResults(CQelDoc& doc, const ParList& params, ParList& results);

// ---- Variables ----

// The interval variable of filter number k (1-based), null for no filter.
CPar* FilterVariableOf(CQelDoc& doc, int filter);
// Timestamps an analysis may count: neurons, events, markers and interval
// starts; withSingleSamples adds waveforms and continuous variables that hold
// one point per wave.
const std::vector<int32_t>* UsableTimestamps(const CPar* var, bool withSingleSamples);

// ---- Counting kernels ----

using IndexRuns = std::vector<std::pair<int, int>>;

// The positions [first, last) of the sorted ticks t with lo <= t < hi that
// lie inside an interval of filter (both ends included); all of them when
// filter is null, none when it has no intervals. Runs are disjoint, in order.
void AdmittedRuns(const std::vector<int32_t>& ticks, const CPar* filter, int64_t lo, int64_t hi, IndexRuns& runs);

// Adds the sorted ticks[first, last), all inside the grid, to counts.
void CountIntoGrid(const int32_t* ticks, int first, int last, const BinGrid& grid, int32_t* counts);
