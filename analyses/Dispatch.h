#pragma once
// The compute functions of the analysis types, looked up by type: each is a
// column of its type's row (AnalysisTypes.cpp), with the contract written at
// AnalysisCompute. CalculateAnalysis (CalculateAnalysis.cpp) runs them.
#include <string>

#include "analyses/AnalysisTypes.h"

// Null for a type outside 0..25 and for a type whose line was emptied by
// SetAnalysisCompute.
AnalysisCompute GetAnalysisCompute(int type);
// Puts another function on the type's line (tests, experiments); returns the
// one it replaced. Nothing for a type outside 0..25.
AnalysisCompute SetAnalysisCompute(int type, AnalysisCompute compute);

// The check of the type's parameters (its row's m_CheckParameters) while its
// line holds the row's own computation; null for another function put on
// the line, which is the whole analysis, and outside 0..25.
AnalysisCheck GetAnalysisCheck(int type);

// The last error of a type outside 0..25.
inline constexpr const char* kNotImplementedError = "Function is not implemented yet";
// The last error of a type whose computation is not in this build.
std::string AnalysisNotAvailableText(int type);
