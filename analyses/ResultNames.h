#pragma once
// The names of the result entries that code outside the computation that
// writes them reads by name (the block, the graphs, the results matrix).
// Results are searched by exact text like parameters: writers and readers
// use these constants.

namespace ResultName {

// The block's "<NumRef>" token and its colour scales
inline constexpr char kNumRefEvents[] = "NumRefEvents";
inline constexpr char kColorScaleMin[] = "ColorScaleMin";
inline constexpr char kColorScaleMax[] = "ColorScaleMax";

// Confidence limits and reference lines of the histograms and correlograms
inline constexpr char kConfLow[] = "Conf. Low";
inline constexpr char kConfHigh[] = "Conf. High";
inline constexpr char kMean[] = "Mean";
inline constexpr char kVariableMean[] = "Variable Mean";
inline constexpr char kNormFactor[] = "Norm. Factor";
inline constexpr char kMeanBeforeRef[] = "Mean Before Ref.";
inline constexpr char kBinsBeforeRef[] = "Bins Before Ref.";

// The regularity analysis's vectors
inline constexpr char kStdevIsi[] = "Stdev ISI";
inline constexpr char kCv[] = "CV";

// Principal components
inline constexpr char kEigenvalue[] = "Eigenvalue";
inline constexpr char kPercentVariance[] = "% Variance";
inline constexpr char kCumulPercentVar[] = "Cumul. % Var.";

} // namespace ResultName
