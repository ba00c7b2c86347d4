#pragma once
// Perievent histograms (analysis type 3): each cell of the reference and
// filter matrix aligns a variable on the events of a reference and gives the
// counts (timestamps, weighted for population vectors) or the mean signal
// (continuous and waveform variables) at each lag, with the expected level,
// its confidence limits and the peak and trough statistics.
#include "analyses/ParameterList.h"

class CBlock;
class CQelDoc;
class IAnalysisView;

// The checks of its parameters that refuse them before it runs, with the
// same reasons (AnalysisCheck).
int CheckPerieventHistograms(CQelDoc& doc, const ParList& params);
int CalcPerieventHistograms(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                            CBlock* block = nullptr);
