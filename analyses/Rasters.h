#pragma once
// Rasters (analysis type 5) and perievent rasters (type 6). The graphs draw
// the tick marks from the variables themselves; these computations give each
// graph its variable, reference, range and counts, and for perievent rasters
// on request the histogram shown below the raster.
#include "analyses/ParameterList.h"

class CBlock;
class CQelDoc;
class IAnalysisView;

// The checks of their parameters that refuse them before they run, with the
// same reasons (AnalysisCheck).
int CheckRasters(CQelDoc& doc, const ParList& params);
int CheckPerieventRasters(CQelDoc& doc, const ParList& params);
int CalcRasters(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                CBlock* block = nullptr);
int CalcPerieventRasters(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                         CBlock* block = nullptr);
