#pragma once
// Trial bin counts (analysis type 13): for every reference event (a trial)
// and every lag bin around it, the count of the variable's timestamps (the
// mean signal of a continuous variable, the weighted counts of a population
// vector's members), as a matrix of bins by trials with each bin's mean and
// standard deviation over the trials.
#include "analyses/ParameterList.h"

class CBlock;
class CQelDoc;
class IAnalysisView;

// The checks of its parameters that refuse them before it runs, with the
// same reasons (AnalysisCheck).
int CheckTrialBinCounts(CQelDoc& doc, const ParList& params);
int CalcTrialBinCounts(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                       CBlock* block = nullptr);
