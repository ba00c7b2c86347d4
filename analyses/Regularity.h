#pragma once
// Regularity analysis (analysis type 19): the interspike intervals that
// start in each bin of time after the reference events, as the mean
// interval per bin, its standard deviation and, on request, the coefficient
// of variation.
#include "analyses/ParameterList.h"

class CBlock;
class CQelDoc;
class IAnalysisView;

// The checks of its parameters that refuse them before it runs, with the
// same reasons (AnalysisCheck).
int CheckRegularity(CQelDoc& doc, const ParList& params);
int CalcRegularity(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                   CBlock* block = nullptr);
