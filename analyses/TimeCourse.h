#pragma once
// The analyses whose graphs draw a variable's own timestamps point by point:
// cumulative activity (type 8), instantaneous frequency (9), interspike
// intervals versus time (10) and Poincare maps (11). Each result hands the
// graph a reference to its variable with the axis ranges and a few counts.
#include "analyses/ParameterList.h"

class CBlock;
class CQelDoc;
class IAnalysisView;

// The checks of their parameters that refuse them before they run, with the
// same reasons (AnalysisCheck).
int CheckCumulativeActivity(CQelDoc& doc, const ParList& params);
int CheckInstFrequency(CQelDoc& doc, const ParList& params);
int CheckISIvsTime(CQelDoc& doc, const ParList& params);
int CheckPoincareMaps(CQelDoc& doc, const ParList& params);
int CalcCumulativeActivity(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                           CBlock* block = nullptr);
int CalcInstFrequency(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                      CBlock* block = nullptr);
int CalcISIvsTime(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                  CBlock* block = nullptr);
int CalcPoincareMaps(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                     CBlock* block = nullptr);
