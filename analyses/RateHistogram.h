#pragma once
// Rate histograms (analysis type 0): timestamps per bin over time for each
// variable of the graph window; population vectors as the weighted sum of
// their neurons, continuous variables as the mean signal per bin.
#include "analyses/ParameterList.h"

class CBlock;
class CQelDoc;
class IAnalysisView;

// The checks of its parameters that refuse them before it runs, with the
// same reasons (AnalysisCheck).
int CheckRateHistograms(CQelDoc& doc, const ParList& params);
int CalcRateHistograms(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                       CBlock* block = nullptr);
