#pragma once
// The names of the analysis parameters that code outside a computation reads
// or writes by name. Lists are searched by exact text, so a misspelt name
// would silently give the default: callers use these constants instead.

namespace ParamName {

inline constexpr char kFunction[] = "Function";

// Ranges and bins
inline constexpr char kXMinXMaxType[] = "XMin/XMax type";
inline constexpr char kXMinSec[] = "XMin (sec)";
inline constexpr char kXMaxSec[] = "XMax (sec)";
inline constexpr char kBinSec[] = "Bin (sec)";
inline constexpr char kMinIntervalSec[] = "Min interval (sec)";
inline constexpr char kMaxIntervalSec[] = "Max interval (sec)";
inline constexpr char kMinIntSec[] = "Min int. (sec)";
inline constexpr char kMaxIntSec[] = "Max int. (sec)";
inline constexpr char kXMinPsthSec[] = "XMinPSTH (sec)";
inline constexpr char kXMaxPsthSec[] = "XMaxPSTH (sec)";
inline constexpr char kBinPsthSec[] = "BinPSTH (sec)";
inline constexpr char kStartSec[] = "Start (sec)";
inline constexpr char kShiftSec[] = "Shift (sec)";
inline constexpr char kNumberOfShifts[] = "Number of Shifts";
inline constexpr char kSelectData[] = "Select Data";
inline constexpr char kSelectDataFromSec[] = "Select Data From (sec)";
inline constexpr char kSelectDataToSec[] = "Select Data To (sec)";
inline constexpr char kNumColumns[] = "Num. Columns";

// References, filters and variables
inline constexpr char kReference[] = "Reference";
inline constexpr char kRefType[] = "Ref. type";
inline constexpr char kIntervalFilter[] = "Interval filter";
inline constexpr char kIntFilterType[] = "Int. filter type";
inline constexpr char kShiftPredictor[] = "Shift-predictor";
inline constexpr char kSubtractPredictor[] = "Subtract predictor";
inline constexpr char kBottomNeuron[] = "Bottom Neuron";
inline constexpr char kSortRef[] = "Sort ref.";
inline constexpr char kSortTrials[] = "Sort trials";
inline constexpr char kSortEvent[] = "Sort event";
inline constexpr char kXPosition[] = "X Position";
inline constexpr char kYPosition[] = "Y Position";
inline constexpr char kBackgroundIntervals[] = "Background Intervals";
inline constexpr char kMaxEndInt[] = "Max End Int.";
inline constexpr char kEpochs[] = "Epochs";

// What a computation gives
inline constexpr char kNormalization[] = "Normalization";
inline constexpr char kHistogram[] = "Histogram";
inline constexpr char kDistance[] = "Distance";
inline constexpr char kDisplay[] = "Display";
inline constexpr char kRateHistUnits[] = "Rate Hist. Units";
inline constexpr char kCvGraph[] = "CV Graph";
inline constexpr char kCvGraphMax[] = "CV Graph Max";
inline constexpr char kSdGraph[] = "SD Graph";
inline constexpr char kIsiGraph[] = "ISI Graph";
inline constexpr char kSmWidth[] = "Sm. width";
inline constexpr char kXMin[] = "X Min";
inline constexpr char kXMax[] = "X Max";
inline constexpr char kYMin[] = "Y Min";
inline constexpr char kYMax[] = "Y Max";
inline constexpr char kZMin[] = "Z Min";
inline constexpr char kZMax[] = "Z Max";
inline constexpr char kBinsWithNumVisBelowMin[] = "Bins with Num.Vis.<Min";
inline constexpr char kBinsWithTimeSpentBelowMin[] = "Bins w/Time Spent<Min";

// Drawing
inline constexpr char kDrawCusum[] = "Draw Cusum";
inline constexpr char kHistHeightPercent[] = "Hist. height(%)";
inline constexpr char kVertSizePercent[] = "Vert. size (%)";
inline constexpr char kMatrixScale[] = "Matrix Scale";
inline constexpr char kFontSizePercentMatrix[] = "Font size (% matrix)";
inline constexpr char kSmoothColors[] = "Smooth Colors";
inline constexpr char kGraphStyle[] = "Graph Style";
inline constexpr char kMarkers[] = "Markers";
inline constexpr char kDrawTicks[] = "Draw Ticks";
inline constexpr char kDrawGrid[] = "Draw Grid";
inline constexpr char kDrawMeanFreq[] = "Draw mean freq.";
inline constexpr char kDrawConfidenceLimits[] = "Draw confidence limits";
inline constexpr char kMeanLineStyle[] = "Mean line style";
inline constexpr char kConfLineStyle[] = "Conf. line style";
inline constexpr char kPredictorLineStyle[] = "Predictor line style";

// Sending results
inline constexpr char kSendToMatlab[] = "Send to Matlab";
inline constexpr char kMatrixName[] = "Matrix Name";
inline constexpr char kMatlabCommand[] = "Matlab command";
inline constexpr char kSendToExcel[] = "Send to Excel";
inline constexpr char kSheetName[] = "Sheet Name";
inline constexpr char kTopLeft[] = "TopLeft";

} // namespace ParamName
