#pragma once
// Coherence (analysis type 23): the magnitude-squared coherence of every
// variable of the graph window with one reference, over the frequency grid
// of the power spectra. Trains enter as counts per bin, continuous signals
// as their mean per bin.
#include "analyses/ParameterList.h"

class CBlock;
class CQelDoc;
class IAnalysisView;

// The checks of its parameters that refuse them before it runs, with the
// same reasons (AnalysisCheck).
int CheckCoherence(CQelDoc& doc, const ParList& params);
int CalcCoherence(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                  CBlock* block = nullptr);
