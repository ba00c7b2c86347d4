#pragma once

// The analysis entry points of a document: the computation of a type, its
// default parameters, the analysis window's matrix of graphs and the position
// samples of the place-cell analysis. The block, the scripts, the views and
// the application stand above the analyses and call these directly.

#include <string>
#include <vector>

#include "analyses/ParameterNames.h"

class CBlock;
class CPar;
class CQelDoc;
class IAnalysisView;
using ParList = std::vector<CPar*>;

// CalculateAnalysis.cpp: runs the computation of the type for the block over
// the view's variables; 0 with the document's m_LastError set (or a message
// shown) and no results when it produced nothing. The block is where results
// sent to Excel come from; null outside an analysis window.
int CalculateAnalysis(CQelDoc& doc, int type, ParList& params, ParList& results, int* firstGraph, CBlock* block,
                      IAnalysisView* view);
// The checks CalculateAnalysis makes before the computation's first ask for
// memory (the type, the variables it takes, the type's own checks of its
// parameters), alone: 0 where they refuse, with the document's m_LastError
// set or after their own message, as the computation would refuse; 1 where
// the computation would go on. A change checked so is refused before it
// takes anything (an undo snapshot of the page it would replace).
int CheckAnalysis(CQelDoc& doc, int type, const ParList& params, IAnalysisView* view);

// DocParameters.cpp
// Empties the list and fills it with the type's defaults.
void CreateDefaultParameters(CQelDoc& doc, int type, ParList& params);
// Reads a time parameter (seconds); 0 after a message when it is missing or
// does not fit a 32-bit tick count.
int CheckParameterRange(CQelDoc& doc, const ParList& params, double* value, ParameterName name);

// PositionData.cpp
// Position samples of the place-cell analysis and its graphs: the ticks of
// the "X Position" variable's samples in the data selection and the interval
// filter, each paired with the "Y Position" sample taken within 5 ms of it,
// optionally cleaned; step gets the ticks between samples. 0 with the reason
// in error, the outputs untouched.
int PreparePositionData(CQelDoc& doc, const ParList& params, std::vector<int>& ticks, std::vector<float>& x,
                        std::vector<float>& y, int* step, std::string& error);
// Appends the tick of every sample of a continuous variable.
int GetPositionSampleTimes(CQelDoc& doc, const CPar* var, std::vector<int>& ticks, std::string& error);
// One entry per tick: 0 inside from..to and the filter, else -1.
void MarkPositionSamples(CQelDoc& doc, int from, int to, int filter, const std::vector<int>& ticks,
                         std::vector<int>& mask);
int GetPositionStep(CQelDoc& doc, const CPar* var);
// "Use 4 Neighbors" (mode 1): a sample far from the mean of its close
// neighbours takes that mean.
void FixPositions(CQelDoc& doc, int mode, int step, float badX, float badY, float threshold,
                  const std::vector<int>& ticks, std::vector<float>& x, std::vector<float>& y);

// GraphMatrix.cpp: the analysis window's matrix of graphs.
int GetMatrixColumnCount(CQelDoc& doc, int type, const ParList& params, IAnalysisView* view);
int GetMatrixRowCount(CQelDoc& doc, int type, const ParList& params, IAnalysisView* view);
int GetMatrixColumnLabel(CQelDoc& doc, int type, const ParList& params, int index, std::string& label,
                         IAnalysisView* view);
// 0 when the row has no label.
int GetMatrixRowLabel(CQelDoc& doc, int type, const ParList& params, int index, std::string& label,
                      IAnalysisView* view);
