#pragma once
// The compute functions of the analysis types, looked up by type.
// CalculateAnalysis (CalculateAnalysis.cpp) runs them.
#include <string>

#include "analyses/ParameterList.h"

class CBlock;
class CQelDoc;
class IAnalysisView;

// The shared contract: read the parameters by name, take the variables from
// the view, append one result list per graph after *firstGraph leading bin
// columns, return 1; or return 0 after storing the document's m_LastError
// (or showing a message) and leaving no results behind. Results sent to
// Excel name the block (null outside an analysis window).
using AnalysisCompute = int (*)(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph,
                                IAnalysisView* view, CBlock* block);

// Null for a type outside 0..25 and for a type whose computation is not in
// this build.
AnalysisCompute GetAnalysisCompute(int type);
// Puts another function on the type's line (tests, experiments); returns the
// one it replaced. Nothing for a type outside 0..25.
AnalysisCompute SetAnalysisCompute(int type, AnalysisCompute compute);

// The last error of a type outside 0..25.
inline constexpr const char* kNotImplementedError = "Function is not implemented yet";
// The last error of a type whose computation is not in this build.
std::string AnalysisNotAvailableText(int type);
