#pragma once
// Burst detection (type 15): the maximum-interval rules or the Poisson
// surprise rule over each counting range, the bursts kept in the document as
// "<name>_bursts" interval variables, and a histogram of burst starts with
// the burst statistics per variable.
#include <cstdint>
#include <vector>

#include "analyses/ParameterList.h"

class CBlock;
class CQelDoc;
class IAnalysisView;

// The checks of its parameters that refuse them before it runs, with the
// same reasons (AnalysisCheck).
int CheckBursts(CQelDoc& doc, const ParList& params);
int CalcBursts(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
               CBlock* block = nullptr);

// A burst as the positions of its first and last spike.
struct BurstSpan {
    int m_First = 0;
    int m_Last = 0;
};

// The kernels, for ticks t[first, last) of one range. pumpEvery > 0 pumps
// messages at every position that is a multiple of it (nothing cancels).
// Maximum-interval rules: a burst opens at an interval <= maxInt and closes
// at the first interval > maxEnd.
void DetectMaxIntervalBursts(const int32_t* t, int first, int last, int64_t maxInt, int64_t maxEnd, int pumpEvery,
                             std::vector<BurstSpan>& bursts);
// Poisson surprise rule: seeds of three spikes whose two intervals are
// <= maxInt, extended and trimmed to the largest surprise at the mean rate
// (spikes per second); kept above minSurprise with four spikes or more.
void DetectSurpriseBursts(const int32_t* t, int first, int last, int64_t maxInt, double rate, double frequency,
                          double minSurprise, int pumpEvery, std::vector<BurstSpan>& bursts);
// Joins bursts less than minInterburst apart, then drops those with fewer
// than minSpikes spikes or shorter than minDuration ticks.
void MergeAndFilterBursts(const int32_t* t, int64_t minInterburst, int minSpikes, int64_t minDuration,
                          std::vector<BurstSpan>& bursts);
