#pragma once
// Correlation of each window variable with a continuous reference (type
// 18): both binned over the selected stretches of the reference's data, the
// Pearson coefficient at every lag from one transform.
#include "analyses/ParameterList.h"

class CBlock;
class CQelDoc;
class IAnalysisView;

// The checks of its parameters that refuse them before it runs, with the
// same reasons (AnalysisCheck).
int CheckCorrWithCont(CQelDoc& doc, const ParList& params);
int CalcCorrWithCont(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                     CBlock* block = nullptr);
