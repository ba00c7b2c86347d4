#pragma once

// The analysis entry points that the document offers as members
// (CQelDoc::CalculateAnalysis, the default parameters, the matrix of graphs,
// the position samples of the place-cell analysis). Their code lives with
// the analyses, above the document: the analyses install this table
// (InstallDocAnalyses, analyses/DocAnalyses.h) and the members forward to
// it, as the readers are registered with document/DocReaders.h. Without the
// table a member refuses with kAnalysesMissingText and changes nothing.

#include <string>
#include <vector>

class CBlock;
class CPar;
class CQelDoc;
class IAnalysisView;
using ParList = std::vector<CPar*>;

struct DocAnalysisTable {
    int (*m_CalculateAnalysis)(CQelDoc& doc, int type, ParList& params, ParList& results, int* firstGraph,
                               CBlock* block, IAnalysisView* view);
    void (*m_CreateDefaultParameters)(CQelDoc& doc, int type, ParList& params);
    int (*m_PreparePositionData)(CQelDoc& doc, const ParList& params, std::vector<int>& ticks,
                                 std::vector<float>& x, std::vector<float>& y, int* step, std::string& error);
    int (*m_GetPositionSampleTimes)(CQelDoc& doc, const CPar* var, std::vector<int>& ticks, std::string& error);
    void (*m_MarkPositionSamples)(CQelDoc& doc, int from, int to, int filter, const std::vector<int>& ticks,
                                  std::vector<int>& mask);
    int (*m_GetPositionStep)(CQelDoc& doc, const CPar* var);
    void (*m_FixPositions)(CQelDoc& doc, int mode, int step, float badX, float badY, float threshold,
                           const std::vector<int>& ticks, std::vector<float>& x, std::vector<float>& y);
    int (*m_CheckParameterRange)(CQelDoc& doc, const ParList& params, double* value, const char* name);
    int (*m_GetMatrixColumnCount)(CQelDoc& doc, int type, const ParList& params, IAnalysisView* view);
    int (*m_GetMatrixRowCount)(CQelDoc& doc, int type, const ParList& params, IAnalysisView* view);
    int (*m_GetMatrixColumnLabel)(CQelDoc& doc, int type, const ParList& params, int index, std::string& label,
                                  IAnalysisView* view);
    int (*m_GetMatrixRowLabel)(CQelDoc& doc, int type, const ParList& params, int index, std::string& label,
                               IAnalysisView* view);
};

// The table lives as long as the program (a static of the analyses); null
// removes it. Every entry must be set.
void SetDocAnalysisTable(const DocAnalysisTable* table);
const DocAnalysisTable* GetDocAnalysisTable();

inline constexpr const char* kAnalysesMissingText = "Unable to calculate: the analyses are not part of this program.";
