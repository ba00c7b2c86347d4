#pragma once
// Regularity analysis (analysis type 19): the interspike intervals that
// start in each bin of time after the reference events, as the mean
// interval per bin, its standard deviation and, on request, the coefficient
// of variation.
#include "analyses/ParameterList.h"

class CBlock;
class CQelDoc;
class IAnalysisView;

int CalcRegularity(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                   CBlock* block = nullptr);
