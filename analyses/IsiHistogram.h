#pragma once
// Interspike interval histograms (analysis type 1): the intervals between
// consecutive timestamps of each variable, counted over an interval range,
// with the statistics of the intervals and of the histogram.
#include <cstdint>
#include <vector>

#include "analyses/ParameterList.h"

class CQelDoc;
class IAnalysisView;
struct BinGrid;

int CalcIsiHistograms(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view);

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
    std::vector<int32_t> m_Counts; // raw counts per bin
    int64_t m_Count = 0;           // intervals that passed the time range
    int64_t m_Sum = 0;             // their sum, ticks
    int64_t m_ShiftedSum = 0;      // of (interval - m_Shift)
    double m_ShiftedSumSq = 0.0;   // of (interval - m_Shift)^2
    int32_t m_Shift = 0;           // the first interval
    int32_t m_Second = 0;          // the second interval
    int32_t m_Min = 0;
    int32_t m_Max = 0;
};

// Counts the intervals into the grid (interval - minTick) and sums them.
void CountIntervals(const IsiPairs& pairs, int32_t minTick, const BinGrid& grid, IsiCounts& out);
// The interval at position k of the sorted intervals (k < out.m_Count). The
// intervals are walked again instead of being kept: a narrow range of values
// is counted value by value, a wide one by its high bits first.
int32_t SelectInterval(const IsiPairs& pairs, const IsiCounts& counts, int64_t k);
