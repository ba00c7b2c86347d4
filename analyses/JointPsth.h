#pragma once
// Joint PSTH (analysis type 7): for each window variable (the top neuron)
// and one fixed bottom neuron, the matrix that counts, over the events of a
// reference, the pairs of a top spike in lag bin i and a bottom spike in lag
// bin k, with the two perievent histograms, the main diagonal band, the
// averages along every diagonal and three normalisations.
#include "analyses/ParameterList.h"

class CBlock;
class CQelDoc;
class IAnalysisView;

// The largest bin count of the matrix: n x n counts and n x n result values.
inline constexpr int kMaxJointBins = 8000;

// The checks of its parameters that refuse them before it runs, with the
// same reasons (AnalysisCheck).
int CheckJointPSTH(CQelDoc& doc, const ParList& params);
int CalcJointPSTH(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                  CBlock* block = nullptr);
