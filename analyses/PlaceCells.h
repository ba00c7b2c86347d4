#pragma once
// Place-cell maps (type 20): occupancy of an arena grid from the position
// samples, and per variable the spike counts or firing rates by place.
#include "analyses/ParameterList.h"

class CBlock;
class CQelDoc;
class IAnalysisView;

// The checks of its parameters that refuse them before it runs, with the
// same reasons (AnalysisCheck).
int CheckPlaceCell(CQelDoc& doc, const ParList& params);
int CalcPlaceCell(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                  CBlock* block = nullptr);
