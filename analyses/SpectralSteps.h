#pragma once
// Steps that the power spectra and the coherence share: the frequency grid
// set by the maximum frequency and the number of values, the shown
// sub-range and its frequency columns, the intervals that filter continuous
// samples, the binning of a train into one segment's counts and the layout
// of one result.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analyses/ParameterList.h"
#include "analyses/SpikeTrainSteps.h"

class CPar;
class CQelDoc;

struct SpectralSettings {
    double m_MaxF = 100.0;    // Hz
    int m_G = 256;            // frequency values
    int m_H = 512;            // bins of a segment
    double m_S = 0.005;       // bin, seconds
    int32_t m_L = 0;          // ticks per bin
    bool m_Fractional = false;
    int64_t m_T = 0;          // segment, ticks
    double m_Df = 1.0;        // Hz
    int64_t m_Segments = 0;   // N
    int m_Normalization = 2;
    int m_SelectData = 0;
    int32_t m_From = 0;       // ticks, both included
    int32_t m_To = 0;
    int m_Filter = 0;         // 0 or a valid interval filter number
    SmoothingKernel m_Kernel;
    bool m_SubRange = false;  // the shown part is first..last
    int m_First = 0;
    int m_Last = 0;
};

// "Max. Freq. (Hz)" and "Number of fr. values" read and the time range and
// smoothing checked, with their messages on the screen (0 then). A number of
// values outside the table is refused too.
int ReadSpectralSettings(CQelDoc& doc, const ParList& params, SpectralSettings& s);
// The grid: bin, ticks per bin (the caller refuses fewer than one), segment
// length, frequency step, segment count and the shown range. Only valid once
// m_L is at least 1.
void MakeSpectralGrid(CQelDoc& doc, const ParList& params, SpectralSettings& s);
// The leading frequency columns of the whole spectrum or the shown range.
void AddSpectralColumns(const ParList& params, ParList& results, int* firstGraph, const SpectralSettings& s);

// The intervals that filter continuous samples: the filter cut to the
// selection, the filter alone, the selection alone or none (null). Owns
// what it made.
class ContinuousFilter {
public:
    ContinuousFilter(CQelDoc& doc, const SpectralSettings& s);
    ContinuousFilter(const ContinuousFilter&) = delete;
    ContinuousFilter& operator=(const ContinuousFilter&) = delete;
    const CPar* Get() const { return m_Intervals; }

private:
    std::unique_ptr<CPar> m_Temp;
    const CPar* m_Intervals = nullptr;
};

// Counts a sorted train into the bins of consecutive segments (start ticks
// increasing): a timestamp t with S <= t < S + T adds 1 to y[b + 1] of the
// segment from S.
class SegmentBinner {
public:
    SegmentBinner(const int32_t* ticks, int count, const SpectralSettings& s, double frequency);
    // Fills y[1..H] (cleared first); returns the number counted.
    int Fill(int64_t start, float* y);

private:
    const int32_t* m_Ticks;
    int m_Count;
    int m_Next = 0;
    const SpectralSettings& m_S;
    double m_Frequency;
};

// The variable's result: a list named as it holding the spectrum (origin 0,
// step df) smoothed, cut to the shown range, and the numbers "XMin", "XMax",
// "YMin", "YMax", "Spikes", "Filter Length" and "Mean Freq.". With
// floatValues the smoothed values are kept in single precision.
CPar* MakeSpectralResult(CQelDoc& doc, CPar* var, std::vector<double>&& values, const SpectralSettings& s,
                         double spikes, bool floatValues);

// The filter's result when the user cancelled: no results, an empty last
// error, progress ended.
void CancelSpectralRun(CQelDoc& doc, ParList& results, int* firstGraph);
