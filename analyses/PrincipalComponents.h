#pragma once
// Principal components of the binned counts of a window's point variables
// (type 16): one result per variable, one population vector per component.
#include "analyses/ParameterList.h"

class CBlock;
class CQelDoc;
class IAnalysisView;

// The checks of its parameters that refuse them before it runs, with the
// same reasons (AnalysisCheck).
int CheckPCA(CQelDoc& doc, const ParList& params);
int CalcPCA(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
            CBlock* block = nullptr);
