#pragma once
// The names of the result entries that code outside the computation that
// writes them reads by name (the block, the graphs, the results matrix).
// Results are searched by exact text like parameters: writers and readers
// use these constants. Result entries are parameter lists of their own, read
// by the same functions, so their names are ParameterNames too.
#include "analyses/ParameterNames.h"

namespace ResultName {

// The block's "<NumRef>" token and its colour scales
inline constexpr ParameterName kNumRefEvents{"NumRefEvents"};
inline constexpr ParameterName kColorScaleMin{"ColorScaleMin"};
inline constexpr ParameterName kColorScaleMax{"ColorScaleMax"};

// Confidence limits and reference lines of the histograms and correlograms
inline constexpr ParameterName kConfLow{"Conf. Low"};
inline constexpr ParameterName kConfHigh{"Conf. High"};
inline constexpr ParameterName kMean{"Mean"};
inline constexpr ParameterName kVariableMean{"Variable Mean"};
inline constexpr ParameterName kNormFactor{"Norm. Factor"};
inline constexpr ParameterName kMeanBeforeRef{"Mean Before Ref."};
inline constexpr ParameterName kBinsBeforeRef{"Bins Before Ref."};

// The regularity analysis's vectors
inline constexpr ParameterName kStdevIsi{"Stdev ISI"};
inline constexpr ParameterName kCv{"CV"};

// Principal components
inline constexpr ParameterName kEigenvalue{"Eigenvalue"};
inline constexpr ParameterName kPercentVariance{"% Variance"};
inline constexpr ParameterName kCumulPercentVar{"Cumul. % Var."};

} // namespace ResultName
