#pragma once

// The analysis entry points behind the document's members of the same names
// (CQelDoc::CalculateAnalysis and the others of document/DocAnalyses.h).
// InstallDocAnalyses hands them to the document; the application, the
// tests and the benchmarks call it once before a document computes.

#include <string>
#include <vector>

class CBlock;
class CPar;
class CQelDoc;
class IAnalysisView;
using ParList = std::vector<CPar*>;

void InstallDocAnalyses();

// CalculateAnalysis.cpp: runs the analysis of a type; 0 with the document's
// m_LastError set and no results when it produced nothing.
int CalculateAnalysis(CQelDoc& doc, int type, ParList& params, ParList& results, int* firstGraph, CBlock* block,
                      IAnalysisView* view);

// DocParameters.cpp
void CreateDefaultParameters(CQelDoc& doc, int type, ParList& params);
int CheckParameterRange(CQelDoc& doc, const ParList& params, double* value, const char* name);

// PositionData.cpp
int PreparePositionData(CQelDoc& doc, const ParList& params, std::vector<int>& ticks, std::vector<float>& x,
                        std::vector<float>& y, int* step, std::string& error);
int GetPositionSampleTimes(CQelDoc& doc, const CPar* var, std::vector<int>& ticks, std::string& error);
void MarkPositionSamples(CQelDoc& doc, int from, int to, int filter, const std::vector<int>& ticks,
                         std::vector<int>& mask);
int GetPositionStep(CQelDoc& doc, const CPar* var);
void FixPositions(CQelDoc& doc, int mode, int step, float badX, float badY, float threshold,
                  const std::vector<int>& ticks, std::vector<float>& x, std::vector<float>& y);

// GraphMatrix.cpp: the analysis window's matrix of graphs.
int GetMatrixColumnCount(CQelDoc& doc, int type, const ParList& params, IAnalysisView* view);
int GetMatrixRowCount(CQelDoc& doc, int type, const ParList& params, IAnalysisView* view);
int GetMatrixColumnLabel(CQelDoc& doc, int type, const ParList& params, int index, std::string& label,
                         IAnalysisView* view);
int GetMatrixRowLabel(CQelDoc& doc, int type, const ParList& params, int index, std::string& label,
                      IAnalysisView* view);
