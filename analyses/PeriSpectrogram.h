#pragma once
// Perievent spectrograms (analysis type 25): the spectrogram of each variable
// of the graph window in a window placed at every event of a reference,
// averaged over the events.
#include <cstdint>
#include <string>

#include "analyses/Spectrogram.h"

class ProgressThrottle;

class CPeriSpectrogram : public CSpectrogram {
public:
    explicit CPeriSpectrogram(CQelDoc* doc);

    // "Reference" first, then the spectrogram's parameters; 0 after a message.
    int ReadParameters(const ParList& params);
    // Adds the spectra of one event's series to the shift vectors of list.
    void AddShiftSpectra(int64_t m, const double* series, int64_t d, CPar* list, ProgressThrottle& progress, double a,
                         double b);
    int CalcPerieventSpectrograms(ParList& params, ParList& results, int* firstGraph, const ParList& vars);

private:
    CPar* m_Reference = nullptr;
};

// The checks of ReadParameters (AnalysisCheck).
int CheckPeriSpectrogramAnalysis(CQelDoc& doc, const ParList& params);
int CalcPeriSpectrogramAnalysis(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                                CBlock* block = nullptr);
