#pragma once
// Perievent histograms versus time (analysis type 17): a time window is
// moved through the recording in steps, and for each position the
// perievent histogram (or the perievent average of a continuous signal) of
// the reference events inside it is made; the result of a variable is the
// stack of these histograms with one value range.
#include "analyses/ParameterList.h"

class CBlock;
class CQelDoc;
class IAnalysisView;

// The checks of its parameters that refuse them before it runs, with the
// same reasons (AnalysisCheck).
int CheckPSTHvsTime(CQelDoc& doc, const ParList& params);
int CalcPSTHvsTime(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                   CBlock* block = nullptr);
