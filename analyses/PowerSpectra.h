#pragma once
// Power spectral densities (analysis type 14) of every variable of the graph
// window on one frequency grid: continuous signals from detrended,
// Hann-windowed blocks of samples, other variables from the counts of their
// timestamps in segments of bins.
#include "analyses/ParameterList.h"

class CBlock;
class CQelDoc;
class IAnalysisView;

// The checks of its parameters that refuse them before it runs, with the
// same reasons (AnalysisCheck).
int CheckPowerSpectra(CQelDoc& doc, const ParList& params);
int CalcPowerSpectra(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                     CBlock* block = nullptr);
