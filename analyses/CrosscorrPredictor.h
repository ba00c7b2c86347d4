#pragma once
// The predictors of a crosscorrelogram: what the pair would give if the
// variable followed the reference only through the trials' common time
// course. The shift predictor moves each trial's reference events into
// other trials; the PST predictor correlates the two peristimulus
// histograms summed over the trials. The trials are the intervals of the
// interval filter.
#include <cstdint>
#include <utility>
#include <vector>

#include "analyses/ParameterList.h"
#include "analyses/SpikeTrainSteps.h"

class CPar;
class CQelDoc;

enum CrossPredictorKind { kNoPredictor = 0, kShiftPredictor = 1, kPstPredictor = 2 };

class CrossPredictor {
public:
    // kind: "Shift-predictor" after the table rules. Returns 0 after a
    // message on the screen (fewer than 3 trials, or trials too long for
    // the PST histograms); 1 otherwise, with or without a predictor.
    int SetUp(CQelDoc& doc, int kind, double shiftTimes, int filter, bool selected, int32_t from, int32_t to,
              const BinGrid& grid);
    int Kind() const { return m_Kind; }
    bool Active() const { return m_Kind != kNoPredictor; }
    int Shifts() const { return m_Shifts; }
    int Trials() const { return static_cast<int>(m_Trials.size()); }
    int PsthLength() const { return m_PsthLength; }
    int ZeroLag() const { return m_ZeroLag; }

    // The predictor of a pair in raw counts, n values: reference events
    // against the variable's selected ticks (marked, inside from..to).
    void Compute(const LagCounter& lags, const CPar* reference, const CPar* variable, const TickSpan& selected,
                 int32_t from, int32_t to, std::vector<double>& y) const;

private:
    void ShiftPredictor(const LagCounter& lags, const CPar* reference, const TickSpan& selected, int32_t from,
                        int32_t to, std::vector<double>& y) const;
    void PstPredictor(const CPar* reference, const CPar* variable, std::vector<double>& y) const;
    void TrialHistogram(const std::vector<int32_t>& ticks, std::vector<double>& psth) const;
    int64_t PsthBin(int64_t offset) const;

    CQelDoc* m_Doc = nullptr;
    int m_Kind = kNoPredictor;
    BinGrid m_Grid;
    std::vector<std::pair<int32_t, int32_t>> m_Trials; // start, end (included)
    int m_Shifts = 0;
    int m_PsthLength = 0;
    int64_t m_PsthSpan = 0; // ticks of the PST histogram
    int m_ZeroLag = 0;
};
