#pragma once
// Principal components of the binned counts of a window's point variables
// (type 16): one result per variable, one population vector per component.
#include "analyses/ParameterList.h"

class CBlock;
class CQelDoc;
class IAnalysisView;

int CalcPCA(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
            CBlock* block = nullptr);
