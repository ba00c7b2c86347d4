#pragma once
// Synchrony versus time (analysis type 12): for every timestamp of each
// window variable, the distance to the nearest timestamp of a reference (or
// its inverse); a variable against itself takes its shorter neighbouring
// interval.
#include "analyses/ParameterList.h"

class CBlock;
class CQelDoc;
class IAnalysisView;

// The checks of its parameters that refuse them before it runs, with the
// same reasons (AnalysisCheck).
int CheckSynchronyVsTime(CQelDoc& doc, const ParList& params);
int CalcSynchronyVsTime(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                        CBlock* block = nullptr);
