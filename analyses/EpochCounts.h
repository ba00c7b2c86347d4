#pragma once
// Epoch counts (analysis type 22): for each cell of a table of variables,
// references and interval filters, how many of the variable's timestamps
// fall into each epoch, a window given in ticks relative to every reference
// event, summed over the events.
#include "analyses/ParameterList.h"

class CBlock;
class CQelDoc;
class IAnalysisView;

// The checks of its parameters that refuse them before it runs, with the
// same reasons (AnalysisCheck).
int CheckEpochCounts(CQelDoc& doc, const ParList& params);
int CalcEpochCounts(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                    CBlock* block = nullptr);
