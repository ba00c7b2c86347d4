#pragma once
// Autocorrelograms (analysis type 2): for each variable, how many of its
// other timestamps lie at each lag from each of its timestamps, with the
// expected count of a train of the same mean rate and its confidence limits.
#include "analyses/ParameterList.h"

class CBlock;
class CQelDoc;
class IAnalysisView;

// The checks of its parameters that refuse them before it runs, with the
// same reasons (AnalysisCheck).
int CheckAutocorrelograms(CQelDoc& doc, const ParList& params);
int CalcAutocorrelograms(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                         CBlock* block = nullptr);
