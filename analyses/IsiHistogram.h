#pragma once
// Interspike interval histograms (analysis type 1): the intervals between
// consecutive timestamps of each variable, counted over an interval range,
// with the statistics of the intervals and of the histogram.
#include <cstdint>
#include <vector>

#include "analyses/ParameterList.h"

class CBlock;
class CQelDoc;
class IAnalysisView;
struct BinGrid;

// The checks of its parameters that refuse them before it runs, with the
// same reasons (AnalysisCheck).
int CheckIsiHistograms(CQelDoc& doc, const ParList& params);
int CalcIsiHistograms(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                      CBlock* block = nullptr);

// The pairs of consecutive ticks that make the intervals of one variable:
// both inside one filter interval [start, end], the first in fromTick..toTick.
struct IsiPairs {
    const std::vector<int32_t>& m_Ticks;
    const std::vector<int32_t>& m_Starts;
    const std::vector<int32_t>& m_Ends;
    int32_t m_From;
    int32_t m_To;
};

// What the intervals of one variable gave.
struct IsiCounts {
    // Intervals below this many ticks are counted value by value; the few
    // longer ones are binned and summed as they come.
    static constexpr int32_t kShortTicks = 1 << 16;

    std::vector<int32_t> m_Counts; // raw counts per bin
    std::vector<int64_t> m_Short;  // count of each interval value below kShortTicks, up to the largest
    int64_t m_ShortCount = 0;      // intervals counted in m_Short
    int64_t m_Count = 0;           // intervals that passed the time range
    int64_t m_Sum = 0;             // their sum, ticks
    int64_t m_ShiftedSum = 0;      // of (interval - m_Shift)
    double m_ShiftedSumSq = 0.0;   // of (interval - m_Shift)^2
    int32_t m_Shift = 0;           // near the mean, for the variance
    int32_t m_Min = 0;
    int32_t m_Max = 0;
    int32_t m_LongMin = 0;         // smallest interval of kShortTicks or more
};

// Counts the intervals into the grid (interval - minTick) and sums them.
void CountIntervals(const IsiPairs& pairs, int32_t minTick, const BinGrid& grid, IsiCounts& out);
// The interval at position k of the sorted intervals (k < out.m_Count). Short
// intervals are read off the value counts; for long ones the intervals are
// walked again instead of being kept, counted by their high bits first.
int32_t SelectInterval(const IsiPairs& pairs, const IsiCounts& counts, int64_t k);
