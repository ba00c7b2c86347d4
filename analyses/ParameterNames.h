#pragma once
// The names of the analysis parameters. Lists are searched by exact text, so
// a misspelt name would silently give the default: the default lists, the
// pages of the "Analysis Properties" sheets and every reader by name use
// these constants, each name written once. The functions that look a name up
// (ParameterList.h) take a ParameterName, which neither a string literal nor
// a char pointer converts to, so a literal or a misspelt constant fails to
// compile.
#include <string>

// A parameter or result-entry name: the text it is stored and searched by.
// Only the name lists define one from a literal (this file, ResultNames.h,
// the 1D viewer's OneDParName); text that arrives at run time (a script's
// name, a stored list's, the block's by-name access) comes in through
// FromText. tools/check_parameter_names.py refuses the constructor elsewhere
// and FromText of text known when compiling. A name reads as its text where
// text is wanted (an entry's constructor, a message).
class ParameterName {
public:
    // No name: finds nothing.
    constexpr ParameterName() = default;
    // Defines a constant of a name list; the text must be known when compiling.
    consteval explicit ParameterName(const char* text) : m_Text(text) {}
    // The one door for a name held as text at run time. The text must outlive
    // the name.
    static ParameterName FromText(const char* text)
    {
        ParameterName name;
        name.m_Text = text;
        return name;
    }

    constexpr const char* Text() const { return m_Text; }
    constexpr operator const char*() const { return m_Text; }
    // An entry's name against this one, as a list search compares them.
    friend bool operator==(const std::string& text, ParameterName name) { return name.m_Text && text == name.m_Text; }

private:
    const char* m_Text = nullptr;
};

namespace ParamName {

inline constexpr ParameterName kFunction{"Function"};

// The two entries every default list ends with: the title of the window and
// the block's own settings.
inline constexpr ParameterName kTitle{"Title"};
inline constexpr ParameterName kBlockParameters{"Block Parameters"};

// Ranges and bins
inline constexpr ParameterName kXMinXMaxType{"XMin/XMax type"};
inline constexpr ParameterName kXMinSec{"XMin (sec)"};
inline constexpr ParameterName kXMaxSec{"XMax (sec)"};
inline constexpr ParameterName kBinSec{"Bin (sec)"};
inline constexpr ParameterName kBinType{"Bin Type"};
inline constexpr ParameterName kMinIntervalSec{"Min interval (sec)"};
inline constexpr ParameterName kMaxIntervalSec{"Max interval (sec)"};
inline constexpr ParameterName kXMinPsthSec{"XMinPSTH (sec)"};
inline constexpr ParameterName kXMaxPsthSec{"XMaxPSTH (sec)"};
inline constexpr ParameterName kBinPsthSec{"BinPSTH (sec)"};
inline constexpr ParameterName kStartSec{"Start (sec)"};
inline constexpr ParameterName kDurationSec{"Duration (sec)"};
inline constexpr ParameterName kShiftSec{"Shift (sec)"};
inline constexpr ParameterName kSelectData{"Select Data"};
inline constexpr ParameterName kSelectDataFromSec{"Select Data From (sec)"};
inline constexpr ParameterName kSelectDataToSec{"Select Data To (sec)"};
inline constexpr ParameterName kNumColumns{"Num. Columns"};

// Names that differ from another analysis's only in case: the constant says
// whose it is.
inline constexpr ParameterName kPoincareMinIntSec{"Min int. (sec)"};
inline constexpr ParameterName kPoincareMaxIntSec{"Max int. (sec)"};
inline constexpr ParameterName kBurstMaxIntSec{"Max Int. (sec)"};
inline constexpr ParameterName kPsthVsTimeNumberOfShifts{"Number of shifts"};
inline constexpr ParameterName kSpectrogramNumberOfShifts{"Number of Shifts"};
inline constexpr ParameterName kSpectrumNumberOfFrValues{"Number of fr. values"};
inline constexpr ParameterName kSpectrogramNumberOfFrValues{"Number of Fr. Values"};

// References, filters and variables
inline constexpr ParameterName kReference{"Reference"};
inline constexpr ParameterName kRefType{"Ref. type"};
inline constexpr ParameterName kIntervalFilter{"Interval filter"};
inline constexpr ParameterName kIntFilterType{"Int. filter type"};
inline constexpr ParameterName kNoSelfcount{"No selfcount"};
inline constexpr ParameterName kCountBinsInFilter{"Count bins in filter"};
inline constexpr ParameterName kShiftPredictor{"Shift-predictor"};
inline constexpr ParameterName kShiftTimes{"Shift times"};
inline constexpr ParameterName kSubtractPredictor{"Subtract predictor"};
inline constexpr ParameterName kBottomNeuron{"Bottom Neuron"};
inline constexpr ParameterName kSortRef{"Sort ref."};
inline constexpr ParameterName kSortTrials{"Sort trials"};
inline constexpr ParameterName kSortEvent{"Sort event"};
inline constexpr ParameterName kXPosition{"X Position"};
inline constexpr ParameterName kYPosition{"Y Position"};
inline constexpr ParameterName kBackgroundIntervals{"Background Intervals"};
inline constexpr ParameterName kEpochs{"Epochs"};

// Smoothing; the perievent raster and the joint PSTH name theirs
// "Smooth histogram".
inline constexpr ParameterName kSmooth{"Smooth"};
inline constexpr ParameterName kSmoothHistogram{"Smooth histogram"};
inline constexpr ParameterName kSmWidth{"Sm. width"};

// Confidence limits and the peak and trough analysis
inline constexpr ParameterName kConfidencePercent{"Confidence (%)"};
inline constexpr ParameterName kBackground{"Background"};
inline constexpr ParameterName kPeakWidthBins{"Peak width (bins)"};
inline constexpr ParameterName kLeftShoulderLessThan{"Left shoulder (less than)"};
inline constexpr ParameterName kRightShoulderMoreThan{"Right shoulder (more than)"};

// What a computation gives
inline constexpr ParameterName kNormalization{"Normalization"};
inline constexpr ParameterName kHistogram{"Histogram"};
inline constexpr ParameterName kDistance{"Distance"};
inline constexpr ParameterName kDisplay{"Display"};
inline constexpr ParameterName kCvGraph{"CV Graph"};
inline constexpr ParameterName kCvGraphMax{"CV Graph Max"};
inline constexpr ParameterName kSdGraph{"SD Graph"};
inline constexpr ParameterName kIsiGraph{"ISI Graph"};
inline constexpr ParameterName kXMin{"X Min"};
inline constexpr ParameterName kXMax{"X Max"};
inline constexpr ParameterName kYMin{"Y Min"};
inline constexpr ParameterName kYMax{"Y Max"};
inline constexpr ParameterName kZMin{"Z Min"};
inline constexpr ParameterName kZMax{"Z Max"};
inline constexpr ParameterName kBinsWithNumVisBelowMin{"Bins with Num.Vis.<Min"};
inline constexpr ParameterName kBinsWithTimeSpentBelowMin{"Bins w/Time Spent<Min"};

// The joint PSTH and the principal components
inline constexpr ParameterName kDiag{"Diag"};
inline constexpr ParameterName kVectorsPrefix{"Vectors Prefix"};

// Spectra, coherence and spectrograms
inline constexpr ParameterName kMaxFreqHz{"Max. Freq. (Hz)"};
inline constexpr ParameterName kShowFreqFrom{"Show Freq. From"};
inline constexpr ParameterName kShowFreqTo{"Show Freq. To"};

// Bursts
inline constexpr ParameterName kAlgorithm{"Algorithm"};
inline constexpr ParameterName kMaxEndInt{"Max End Int."};
inline constexpr ParameterName kMinInterburstInt{"Min Interburst Int."};
inline constexpr ParameterName kMinBurstDuration{"Min Burst Duration"};
inline constexpr ParameterName kMinNumSpikes{"Min Num. Spikes"};
inline constexpr ParameterName kMinSurprise{"Min Surprise"};
inline constexpr ParameterName kRateHistBin{"Rate Hist. Bin."};
inline constexpr ParameterName kRateHistUnits{"Rate Hist. Units"};

// Place cells
inline constexpr ParameterName kFixPositions{"Fix Positions"};
inline constexpr ParameterName kFixThreshold{"Fix Threshold"};
inline constexpr ParameterName kFixBadX{"Fix Bad X"};
inline constexpr ParameterName kFixBadY{"Fix Bad Y"};
inline constexpr ParameterName kNumberOfBinsX{"Number of Bins (X)"};
inline constexpr ParameterName kNumberOfBinsY{"Number of Bins (Y)"};
inline constexpr ParameterName kMinTimeSpent{"Min. Time Spent"};
inline constexpr ParameterName kMinVisits{"Min. Visits"};
inline constexpr ParameterName kSmoothMatrix{"Smooth Matrix"};
inline constexpr ParameterName kSmoothRadius{"Smooth Radius"};

// Reverse correlation
inline constexpr ParameterName kStimSequenceFile{"Stim. Sequence File"};
inline constexpr ParameterName kCharPerPixel{"Char. per Pixel"};
inline constexpr ParameterName kPixelsInRow{"Pixels in Row"};
inline constexpr ParameterName kRowsInImage{"Rows in Image"};
inline constexpr ParameterName kXMinDeg{"X Min (deg)"};
inline constexpr ParameterName kXMaxDeg{"X Max (deg)"};
inline constexpr ParameterName kYMinDeg{"Y Min (deg)"};
inline constexpr ParameterName kYMaxDeg{"Y Max (deg)"};
inline constexpr ParameterName kTimeMinSec{"Time Min (sec)"};
inline constexpr ParameterName kTimeMaxSec{"Time Max (sec)"};
inline constexpr ParameterName kTimeBinSec{"Time Bin (sec)"};
inline constexpr ParameterName kShowSliceAt{"Show Slice At"};
inline constexpr ParameterName kSave3DMatrix{"Save 3D Matrix"};
inline constexpr ParameterName kSaveFile{"Save File"};

// Drawing
inline constexpr ParameterName kDrawCusum{"Draw Cusum"};
inline constexpr ParameterName kHistHeightPercent{"Hist. height(%)"};
inline constexpr ParameterName kVertSizePercent{"Vert. size (%)"};
inline constexpr ParameterName kMatrixScale{"Matrix Scale"};
inline constexpr ParameterName kFontSizePercentMatrix{"Font size (% matrix)"};
inline constexpr ParameterName kSmoothColors{"Smooth Colors"};
inline constexpr ParameterName kGraphStyle{"Graph Style"};
inline constexpr ParameterName kMarkers{"Markers"};
inline constexpr ParameterName kDrawTicks{"Draw Ticks"};
inline constexpr ParameterName kDrawGrid{"Draw Grid"};
inline constexpr ParameterName kDrawMeanFreq{"Draw mean freq."};
inline constexpr ParameterName kDrawConfidenceLimits{"Draw confidence limits"};
inline constexpr ParameterName kMeanLineStyle{"Mean line style"};
inline constexpr ParameterName kConfLineStyle{"Conf. line style"};
inline constexpr ParameterName kPredictorLineStyle{"Predictor line style"};

// Sending results. The three "Add to Results" flags share one name and are
// told apart by their captions (ParameterList.h).
inline constexpr ParameterName kAddToResults{"Add to Results"};
inline constexpr ParameterName kSendToMatlab{"Send to Matlab"};
inline constexpr ParameterName kMatrixName{"Matrix Name"};
inline constexpr ParameterName kMatlabCommand{"Matlab command"};
inline constexpr ParameterName kSendToExcel{"Send to Excel"};
inline constexpr ParameterName kSheetName{"Sheet Name"};
inline constexpr ParameterName kTopLeft{"TopLeft"};

// The name older templates gave "Draw confidence limits"; a loaded template
// is renamed.
inline constexpr ParameterName kDraw99PercentConf{"Draw 99% conf."};

// The entries of the tables that a list parameter holds ("Reference",
// "Interval filter", the rate histogram's ranges, "Markers", "Background
// Intervals", "Epochs"). They are read by position; the names are stored.
inline constexpr ParameterName kEntryRef{"ref"};
inline constexpr ParameterName kEntryRef0{"ref 0"};
inline constexpr ParameterName kEntryInt{"int"};
inline constexpr ParameterName kEntryInt0{"int 0"};
inline constexpr ParameterName kEntryXMinXMax0{"xmin/xmax 0"};
inline constexpr ParameterName kEntryRowpar{"rowpar"};
inline constexpr ParameterName kEntryMarker{"marker"};
inline constexpr ParameterName kEntryBackgroundInterval{"background interval"};
inline constexpr ParameterName kEntryEpoch{"epoch"};

} // namespace ParamName
