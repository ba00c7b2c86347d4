#pragma once
// Crosscorrelograms (analysis type 4): for each pair of a window variable
// and a reference, the histogram of the variable's timestamps at each lag
// from the reference's events, with its normalisation, smoothing, predictor,
// expected level, confidence limits and peak and trough statistics. The
// pairs come from the window's variables against one reference, or from a
// table of references or of interval filters.
#include "analyses/ParameterList.h"

class CBlock;
class CQelDoc;
class IAnalysisView;

// The checks of its parameters that refuse them before it runs, with the
// same reasons (AnalysisCheck).
int CheckCrosscorrelograms(CQelDoc& doc, const ParList& params);
int CalcCrosscorrelograms(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                          CBlock* block = nullptr);
