#pragma once
// The names of the analysis parameters. Lists are searched by exact text, so
// a misspelt name would silently give the default: the default lists, the
// pages of the "Analysis Properties" sheets and every reader by name use
// these constants, each name written once.

namespace ParamName {

inline constexpr char kFunction[] = "Function";

// The two entries every default list ends with: the title of the window and
// the block's own settings.
inline constexpr char kTitle[] = "Title";
inline constexpr char kBlockParameters[] = "Block Parameters";

// Ranges and bins
inline constexpr char kXMinXMaxType[] = "XMin/XMax type";
inline constexpr char kXMinSec[] = "XMin (sec)";
inline constexpr char kXMaxSec[] = "XMax (sec)";
inline constexpr char kBinSec[] = "Bin (sec)";
inline constexpr char kBinType[] = "Bin Type";
inline constexpr char kMinIntervalSec[] = "Min interval (sec)";
inline constexpr char kMaxIntervalSec[] = "Max interval (sec)";
inline constexpr char kXMinPsthSec[] = "XMinPSTH (sec)";
inline constexpr char kXMaxPsthSec[] = "XMaxPSTH (sec)";
inline constexpr char kBinPsthSec[] = "BinPSTH (sec)";
inline constexpr char kStartSec[] = "Start (sec)";
inline constexpr char kDurationSec[] = "Duration (sec)";
inline constexpr char kShiftSec[] = "Shift (sec)";
inline constexpr char kSelectData[] = "Select Data";
inline constexpr char kSelectDataFromSec[] = "Select Data From (sec)";
inline constexpr char kSelectDataToSec[] = "Select Data To (sec)";
inline constexpr char kNumColumns[] = "Num. Columns";

// Names that differ from another analysis's only in case: the constant says
// whose it is.
inline constexpr char kPoincareMinIntSec[] = "Min int. (sec)";
inline constexpr char kPoincareMaxIntSec[] = "Max int. (sec)";
inline constexpr char kBurstMaxIntSec[] = "Max Int. (sec)";
inline constexpr char kPsthVsTimeNumberOfShifts[] = "Number of shifts";
inline constexpr char kSpectrogramNumberOfShifts[] = "Number of Shifts";
inline constexpr char kSpectrumNumberOfFrValues[] = "Number of fr. values";
inline constexpr char kSpectrogramNumberOfFrValues[] = "Number of Fr. Values";

// References, filters and variables
inline constexpr char kReference[] = "Reference";
inline constexpr char kRefType[] = "Ref. type";
inline constexpr char kIntervalFilter[] = "Interval filter";
inline constexpr char kIntFilterType[] = "Int. filter type";
inline constexpr char kNoSelfcount[] = "No selfcount";
inline constexpr char kCountBinsInFilter[] = "Count bins in filter";
inline constexpr char kShiftPredictor[] = "Shift-predictor";
inline constexpr char kShiftTimes[] = "Shift times";
inline constexpr char kSubtractPredictor[] = "Subtract predictor";
inline constexpr char kBottomNeuron[] = "Bottom Neuron";
inline constexpr char kSortRef[] = "Sort ref.";
inline constexpr char kSortTrials[] = "Sort trials";
inline constexpr char kSortEvent[] = "Sort event";
inline constexpr char kXPosition[] = "X Position";
inline constexpr char kYPosition[] = "Y Position";
inline constexpr char kBackgroundIntervals[] = "Background Intervals";
inline constexpr char kEpochs[] = "Epochs";

// Smoothing; the perievent raster and the joint PSTH name theirs
// "Smooth histogram".
inline constexpr char kSmooth[] = "Smooth";
inline constexpr char kSmoothHistogram[] = "Smooth histogram";
inline constexpr char kSmWidth[] = "Sm. width";

// Confidence limits and the peak and trough analysis
inline constexpr char kConfidencePercent[] = "Confidence (%)";
inline constexpr char kBackground[] = "Background";
inline constexpr char kPeakWidthBins[] = "Peak width (bins)";
inline constexpr char kLeftShoulderLessThan[] = "Left shoulder (less than)";
inline constexpr char kRightShoulderMoreThan[] = "Right shoulder (more than)";

// What a computation gives
inline constexpr char kNormalization[] = "Normalization";
inline constexpr char kHistogram[] = "Histogram";
inline constexpr char kDistance[] = "Distance";
inline constexpr char kDisplay[] = "Display";
inline constexpr char kCvGraph[] = "CV Graph";
inline constexpr char kCvGraphMax[] = "CV Graph Max";
inline constexpr char kSdGraph[] = "SD Graph";
inline constexpr char kIsiGraph[] = "ISI Graph";
inline constexpr char kXMin[] = "X Min";
inline constexpr char kXMax[] = "X Max";
inline constexpr char kYMin[] = "Y Min";
inline constexpr char kYMax[] = "Y Max";
inline constexpr char kZMin[] = "Z Min";
inline constexpr char kZMax[] = "Z Max";
inline constexpr char kBinsWithNumVisBelowMin[] = "Bins with Num.Vis.<Min";
inline constexpr char kBinsWithTimeSpentBelowMin[] = "Bins w/Time Spent<Min";

// The joint PSTH and the principal components
inline constexpr char kDiag[] = "Diag";
inline constexpr char kVectorsPrefix[] = "Vectors Prefix";

// Spectra, coherence and spectrograms
inline constexpr char kMaxFreqHz[] = "Max. Freq. (Hz)";
inline constexpr char kShowFreqFrom[] = "Show Freq. From";
inline constexpr char kShowFreqTo[] = "Show Freq. To";

// Bursts
inline constexpr char kAlgorithm[] = "Algorithm";
inline constexpr char kMaxEndInt[] = "Max End Int.";
inline constexpr char kMinInterburstInt[] = "Min Interburst Int.";
inline constexpr char kMinBurstDuration[] = "Min Burst Duration";
inline constexpr char kMinNumSpikes[] = "Min Num. Spikes";
inline constexpr char kMinSurprise[] = "Min Surprise";
inline constexpr char kRateHistBin[] = "Rate Hist. Bin.";
inline constexpr char kRateHistUnits[] = "Rate Hist. Units";

// Place cells
inline constexpr char kFixPositions[] = "Fix Positions";
inline constexpr char kFixThreshold[] = "Fix Threshold";
inline constexpr char kFixBadX[] = "Fix Bad X";
inline constexpr char kFixBadY[] = "Fix Bad Y";
inline constexpr char kNumberOfBinsX[] = "Number of Bins (X)";
inline constexpr char kNumberOfBinsY[] = "Number of Bins (Y)";
inline constexpr char kMinTimeSpent[] = "Min. Time Spent";
inline constexpr char kMinVisits[] = "Min. Visits";
inline constexpr char kSmoothMatrix[] = "Smooth Matrix";
inline constexpr char kSmoothRadius[] = "Smooth Radius";

// Reverse correlation
inline constexpr char kStimSequenceFile[] = "Stim. Sequence File";
inline constexpr char kCharPerPixel[] = "Char. per Pixel";
inline constexpr char kPixelsInRow[] = "Pixels in Row";
inline constexpr char kRowsInImage[] = "Rows in Image";
inline constexpr char kXMinDeg[] = "X Min (deg)";
inline constexpr char kXMaxDeg[] = "X Max (deg)";
inline constexpr char kYMinDeg[] = "Y Min (deg)";
inline constexpr char kYMaxDeg[] = "Y Max (deg)";
inline constexpr char kTimeMinSec[] = "Time Min (sec)";
inline constexpr char kTimeMaxSec[] = "Time Max (sec)";
inline constexpr char kTimeBinSec[] = "Time Bin (sec)";
inline constexpr char kShowSliceAt[] = "Show Slice At";
inline constexpr char kSave3DMatrix[] = "Save 3D Matrix";
inline constexpr char kSaveFile[] = "Save File";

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

// Sending results. The three "Add to Results" flags share one name and are
// told apart by their captions (ParameterList.h).
inline constexpr char kAddToResults[] = "Add to Results";
inline constexpr char kSendToMatlab[] = "Send to Matlab";
inline constexpr char kMatrixName[] = "Matrix Name";
inline constexpr char kMatlabCommand[] = "Matlab command";
inline constexpr char kSendToExcel[] = "Send to Excel";
inline constexpr char kSheetName[] = "Sheet Name";
inline constexpr char kTopLeft[] = "TopLeft";

// The name older templates gave "Draw confidence limits"; a loaded template
// is renamed.
inline constexpr char kDraw99PercentConf[] = "Draw 99% conf.";

// The entries of the tables that a list parameter holds ("Reference",
// "Interval filter", the rate histogram's ranges, "Markers", "Background
// Intervals", "Epochs"). They are read by position; the names are stored.
inline constexpr char kEntryRef[] = "ref";
inline constexpr char kEntryRef0[] = "ref 0";
inline constexpr char kEntryInt[] = "int";
inline constexpr char kEntryInt0[] = "int 0";
inline constexpr char kEntryXMinXMax0[] = "xmin/xmax 0";
inline constexpr char kEntryRowpar[] = "rowpar";
inline constexpr char kEntryMarker[] = "marker";
inline constexpr char kEntryBackgroundInterval[] = "background interval";
inline constexpr char kEntryEpoch[] = "epoch";

} // namespace ParamName
