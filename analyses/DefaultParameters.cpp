/*
 * Builds the list of parameters that an analysis starts with. AddDefaultParameters looks up the
 * type and calls its function through m_AddDefaults; that function appends rows in display order,
 * using small helpers for single rows and shared groups for blocks that several analyses have in
 * common. Rows are new CPar objects handed over to the list, and nothing here deletes them. Values
 * that depend on the recording, such as bins, durations and variable choices, are taken from the
 * document data at the time of the call.
 */
#include "analyses/DefaultParameters.h"

#include <algorithm>
#include <cmath>

#include "analyses/AnalysisTypes.h"
#include "analyses/ParameterGroups.h"
#include "analyses/ParameterNames.h"
#include "document/DocData.h"
#include "document/Par.h"
#include "platform/Format.h"

using namespace ParamName;

namespace {

// The helpers take a ParameterName, so every name of a default list is a
// constant of ParameterNames.h: a name written as text does not compile.
// Captions, choices, texts and the title are the entries' values.
void Number(ParList& list, ParameterName name, double value) { list.push_back(new CPar(name, value)); }

// The cast to short keeps this call distinct from the int that Choice passes with otherwise
// similar arguments; without it a flag would be built the same way as a choice.
void Flag(ParList& list, ParameterName name, int value, const char* caption = nullptr)
{
    list.push_back(new CPar(name, static_cast<short>(value), caption));
}

// The choices are one string split by line breaks, and index counts from 0: index 1 in
// "Lines\nPoints" is Points. Inserting an entry before others shifts the meaning of their indexes.
void Choice(ParList& list, ParameterName name, int index, const std::string& choices)
{
    list.push_back(new CPar(name, index, choices.c_str()));
}

void Text(ParList& list, ParameterName name, const char* text) { list.push_back(new CPar(name, text)); }

void List(ParList& list, ParameterName name) { list.push_back(new CPar(name, PAR_LIST)); }

// The index and the list come from the same source and belong together; an index from another list
// would select the wrong variable.
void ReferenceChoice(ParList& list, ParameterName name, IDocData& data)
{
    Choice(list, name, data.GetDefaultReferenceIndex(), data.GetReferenceVarList());
}

// Starts at the first entry. The caller passes the list in, so functions with several such rows
// share one string.
void ContinuousChoice(ParList& list, ParameterName name, const std::string& continuousList)
{
    Choice(list, name, 0, continuousList);
}

// Marks such as <RefName> and <BinMS> are stored as plain text; they are not replaced here.
void Title(ParList& list, const char* title) { Text(list, kTitle, title); }

// Select Data, Interval filter, Smooth, Add to Results, Matlab, Excel.
void AddAllGroups(ParList& list, IDocData& data)
{
    // Fits analyses that want all six groups in this order. Those that leave one out, or place
    // rows between them, call the groups one by one.
    AddSelectDataParameters(list, data);
    AddIntervalFilterParameter(list, data);
    AddSmoothParameters(list);
    AddAddToResultsParameter(list);
    AddMatlabParameters(list);
    AddExcelParameters(list);
}

// Both lines start switched off. The level is in percent, so 99.0 and not 0.99, and the two style
// indexes differ so that limits and mean can be told apart once drawn.
void AddConfidenceRows(ParList& list)
{
    Flag(list, kDrawConfidenceLimits, 0);
    Number(list, kConfidencePercent, 99.0);
    Choice(list, kConfLineStyle, 0, kLineStyleChoices);
    Flag(list, kDrawMeanFreq, 0);
    Choice(list, kMeanLineStyle, 1, kLineStyleChoices);
}

void AddPeakRows(ParList& list)
{
    Choice(list, kBackground, 0, "Bins outside peak\nShoulders");
    // Index 2 stands for a width of 5 bins, because the list runs 1, 3, 5 and so on.
    Choice(list, kPeakWidthBins, 2, PeakWidthChoices());
    // The shoulders begin 0.05 s on either side of lag zero, inside the -0.2 to 0.2 s window that
    // AddPeriHead sets.
    Number(list, kLeftShoulderLessThan, -0.05);
    Number(list, kRightShoulderMoreThan, 0.05);
}

// The first rows of the perievent histograms and crosscorrelograms.
void AddPeriHead(ParList& list, IDocData& data)
{
    Choice(list, kRefType, 0, kTableTypeChoices);
    ReferenceChoice(list, kReference, data);
    Number(list, kXMinSec, -0.2);
    Number(list, kXMaxSec, 0.2);
    // With ticks no longer than 1 ms the window of 0.4 s gives 400 bins; coarser ticks give fewer.
    Number(list, kBinSec, DefaultBin(data, 0.001));
    Choice(list, kNormalization, 0, kNormalizationChoices);
    Flag(list, kNoSelfcount, 1);
}

// Used by coherence and spectrum. The spectrograms build their own frequency and count lists in
// AddSpectrogramRows, so a change here does not reach them.
void AddMaxFrequencyRows(ParList& list)
{
    Choice(list, kMaxFreqHz, 3, kMaxFrequencyChoices);
    Choice(list, kSpectrumNumberOfFrValues, 3, kFrequencyCountChoices);
    Number(list, kShowFreqFrom, 0.0);
    Number(list, kShowFreqTo, 100000.0);
}

} // namespace

// Types 16 to 23.

void AddPCAParameters(ParList& list, IDocData& data, const std::string&)
{
    // A whole second unless the tick is longer, much coarser than the millisecond bins of the
    // correlograms.
    Number(list, kBinSec, DefaultBin(data, 1.0));
    Text(list, kVectorsPrefix, "pca1");
    AddSelectDataParameters(list, data);
    AddIntervalFilterParameter(list, data);
    AddMatlabParameters(list);
    AddExcelParameters(list);
    Title(list, "Principal Component Analysis");
}

// Window length, shift and number of shifts follow the recording, each with an upper bound. A
// recording ending at 600 s has a tenth of 60, giving 60 s, 10 s and 20 shifts; one ending at 50 s
// has a tenth of 5, giving 5 s, 5 s and 5 shifts.
void AddPeriTimeParameters(ParList& list, IDocData& data, const std::string&)
{
    const double tenth = data.GetEndTime() * 0.1;
    ReferenceChoice(list, kReference, data);
    Number(list, kXMinPsthSec, -0.2);
    Number(list, kXMaxPsthSec, 0.2);
    Number(list, kBinPsthSec, DefaultBin(data, 0.01));
    Number(list, kStartSec, 0.0);
    Number(list, kDurationSec, std::min(tenth, 100.0));
    Number(list, kShiftSec, std::min(tenth, 10.0));
    // Rounded down because this is a number of shifts held in a double.
    Number(list, kPsthVsTimeNumberOfShifts, std::min(std::floor(tenth), 20.0));
    Choice(list, kNormalization, 0, kNormalizationChoices);
    Flag(list, kNoSelfcount, 1);
    AddSmoothParameters(list);
    AddMatlabParameters(list);
    AddExcelParameters(list);
    Choice(list, kMatrixScale, 0, kMatrixScaleChoices);
    Title(list, "PSTH versus Time, reference = <RefName>, bin = <BinMS> ms");
}

void AddCorrContParameters(ParList& list, IDocData& data, const std::string& continuousList)
{
    // The reference here is a continuous variable, so the choices come from the caller's list and
    // not from the document's reference list.
    ContinuousChoice(list, kReference, continuousList);
    Number(list, kXMinSec, -0.1);
    Number(list, kXMaxSec, 0.1);
    // Starts at Auto; the bin in the next row is still listed so that it has a value when User
    // Defined is picked.
    Choice(list, kBinType, 0, "Auto\nUser Defined");
    Number(list, kBinSec, DefaultBin(data, 0.002));
    AddAllGroups(list, data);
    Title(list, "Correlations, reference = <RefName>");
}

// The window starts at the reference and not before it: 0 to 0.05 s in bins of 0.0002 s makes 250
// bins when the tick is no longer than that.
void AddRegularityParameters(ParList& list, IDocData& data, const std::string&)
{
    ReferenceChoice(list, kReference, data);
    Number(list, kXMinSec, 0.0);
    Number(list, kXMaxSec, 0.05);
    Number(list, kBinSec, DefaultBin(data, 0.0002));
    AddSelectDataParameters(list, data);
    AddIntervalFilterParameter(list, data);
    Choice(list, kIsiGraph, 0, kGraphStyleChoices);
    // The only one of the three graphs that starts at index 1, which is Default in its own list of
    // choices.
    Choice(list, kSdGraph, 1, "None\nDefault");
    Choice(list, kCvGraph, 0, kGraphStyleChoices);
    Number(list, kCvGraphMax, 1.0);
    AddAddToResultsParameter(list);
    Title(list, "Regularity Analysis, reference = <RefName>, bin = <BinMS> ms");
}

void AddPlaceCellParameters(ParList& list, IDocData& data, const std::string& continuousList)
{
    // Both positions start at the first continuous variable, so X and Y are the same until one of
    // them is changed.
    ContinuousChoice(list, kXPosition, continuousList);
    ContinuousChoice(list, kYPosition, continuousList);
    Choice(list, kFixPositions, 0, "None\nUse 4 Neighbors\nIgnore bad");
    Number(list, kFixThreshold, 16.0);
    Number(list, kFixBadX, 0.0);
    Number(list, kFixBadY, 0.0);
    // The ranges and bin counts fit together: 256 units over 16 bins make square bins of 16 units.
    Number(list, kXMin, 0.0);
    Number(list, kXMax, 256.0);
    Number(list, kYMin, 0.0);
    Number(list, kYMax, 256.0);
    Number(list, kNumberOfBinsX, 16.0);
    Number(list, kNumberOfBinsY, 16.0);
    // Index 4 is Spike Counts; the list starts with Path at 0.
    Choice(list, kDisplay, 4,
           "Path\nFiring Positions\nTime Spent\nNumber of Visits\nSpike Counts\nFiring Rates");
    Number(list, kMinTimeSpent, 0.25);
    Number(list, kMinVisits, 3.0);
    AddSelectDataParameters(list, data);
    AddIntervalFilterParameter(list, data);
    Flag(list, kDrawGrid, 1);
    Choice(list, kSmoothMatrix, 0, "None\nGauss");
    Number(list, kSmoothRadius, 3.0);
    Choice(list, kSmoothColors, 0, "None\nBicubic Spline");
    Choice(list, kMatrixScale, 0, kMatrixScaleChoices);
    // A flag can carry a caption, which becomes the text of the check box here because the name
    // alone states the condition and not the effect.
    Flag(list, kBinsWithNumVisBelowMin, 0, "Show in black");
    Flag(list, kBinsWithTimeSpentBelowMin, 0, "Show in black");
    AddMatlabParameters(list);
    AddExcelParameters(list);
    Title(list, "Place Cell Analysis: <PlaceDisplay>");
}

void AddReverseCorrelationParameters(ParList& list, IDocData& data, const std::string&)
{
    ReferenceChoice(list, kReference, data);
    Text(list, kStimSequenceFile, "");
    Number(list, kCharPerPixel, 1.0);
    Number(list, kPixelsInRow, 16.0);
    Number(list, kRowsInImage, 16.0);
    Number(list, kXMinDeg, 0.0);
    Number(list, kXMaxDeg, 4.0);
    Number(list, kYMinDeg, 0.0);
    Number(list, kYMaxDeg, 4.0);
    // From -0.5 to 0 s in steps of 0.1 s makes 5 time bins, all before the reference; the slice
    // shown at -0.2 s lies inside that range.
    Number(list, kTimeMinSec, -0.5);
    Number(list, kTimeMaxSec, 0.0);
    Number(list, kTimeBinSec, 0.1);
    Choice(list, kDisplay, 0, "X vs. Y\nX vs. Time\nY vs. Time");
    Number(list, kShowSliceAt, -0.2);
    Number(list, kZMin, 0.0);
    Number(list, kZMax, 1.0);
    Choice(list, kSmoothColors, 0, "None\nBicubic Spline");
    Choice(list, kMatrixScale, 0, kMatrixScaleChoices);
    AddMatlabParameters(list);
    AddExcelParameters(list);
    Flag(list, kSave3DMatrix, 0);
    Text(list, kSaveFile, "");
    Title(list, "Reverse Correlation: <RevCorDisplay>");
}

void AddEpochParameters(ParList& list, IDocData& data, const std::string&)
{
    Choice(list, kRefType, 0, kTableTypeChoices);
    ReferenceChoice(list, kReference, data);
    Flag(list, kNoSelfcount, 1);
    List(list, kEpochs);
    AddSelectDataParameters(list, data);
    Choice(list, kIntFilterType, 0, kTableTypeChoices);
    AddIntervalFilterParameter(list, data);
    // Epochs have edges only: no middle column.
    Flag(list, kAddToResults, 0, "Bin left");
    // Shares its name with the row before and differs only in the caption, so a search by name
    // alone cannot tell the two apart.
    Flag(list, kAddToResults, 0, "Bin right");
    AddMatlabParameters(list);
    AddExcelParameters(list);
    Title(list, "Epoch Counts, reference = <RefName>");
}

void AddCoherenceParameters(ParList& list, IDocData& data, const std::string& continuousList)
{
    // Timestamp variables come first and continuous ones follow in a single index range. Nothing
    // is put between the two strings, so the line break at the join has to be part of one of them.
    Choice(list, kReference, 0, data.GetTimestampVarList() + continuousList);
    AddMaxFrequencyRows(list);
    AddAllGroups(list, data);
    Title(list, "Coherence Analysis, reference = <RefName>");
}

namespace {

// Types 24 and 25 share every row after the perievent spectrogram's reference.
void AddSpectrogramRows(ParList& list, IDocData& data, const char* title)
{
    std::string frequencies;
    // The choices are made from the same array that holds the frequencies, so a choice index is
    // also an index into the array. Reordering the array changes what a stored index means.
    for (double f : kSpectrogramMaxFrequencies) {
        // The separator goes in front of every entry but the first, so the list has no empty
        // choice at either end.
        if (!frequencies.empty())
            frequencies += '\n';
        frequencies += FormatString("%.0f Hz", f);
    }
    std::string counts;
    for (int n : kSpectrogramFrequencyCounts) {
        if (!counts.empty())
            counts += '\n';
        counts += FormatString("%d", n);
    }
    // Index 3 is the fourth entry in both lists, so each array needs at least four values.
    Choice(list, kMaxFreqHz, 3, frequencies);
    Choice(list, kSpectrogramNumberOfFrValues, 3, counts);
    Choice(list, kNormalization, 0, "Raw PSD\nLog of PSD (dB)");
    Number(list, kStartSec, 0.0);
    // A tenth of the recording, at most 10 s: an end time of 60 s gives 6 s, and 300 s gives 10 s.
    Number(list, kShiftSec, std::min(0.1 * data.GetEndTime(), 10.0));
    Number(list, kSpectrogramNumberOfShifts, 10.0);
    Number(list, kShowFreqFrom, 0.0);
    Number(list, kShowFreqTo, 100000.0);
    AddSmoothParameters(list);
    // Three rows with one name, told apart by their captions and their order: left, middle, right.
    for (const char* caption : {"Freq. bin left", "Freq. bin middle", "Freq. bin right"})
        Flag(list, kAddToResults, 0, caption);
    AddMatlabParameters(list);
    AddExcelParameters(list);
    Title(list, title);
}

} // namespace

// Lists the odd widths 1 to 51, 26 in all, so index i means a width of 2 * i + 1. An odd width has
// a middle bin with equally many on either side. The text is built at the first call, and the
// returned reference stays valid until the program ends.
const std::string& PeakWidthChoices()
{
    static const std::string choices = [] {
        std::string text;
        for (int width = 1; width <= 51; width += 2) {
            if (width > 1)
                text += '\n';
            text += std::to_string(width);
        }
        return text;
    }();
    return choices;
}

// The larger of the tick and the wanted bin, so a default bin is never shorter than a tick. With a
// wanted 0.001 s, a tick of 0.00005 s gives 0.001 and a tick of 0.002 s gives 0.002.
double DefaultBin(IDocData& data, double floor)
{
    const double tick = data.GetTickDuration();
    return tick > floor ? tick : floor;
}

// Aims at 400 bins over the recording, since 0.0025 is 1/400: a span of 400 s gives 1 s. Going
// through ticks and back makes the bin a whole number of ticks.
double DefaultRateBin(IDocData& data)
{
    const double span = data.GetEndTime() - data.GetStartTime();
    // A bin of no ticks cannot be computed; a recording this short gets one tick.
    const int ticks = std::max(1, static_cast<int>(data.SecondsToTicks(span * 0.0025)));
    return data.TicksToSeconds(ticks);
}

void AddRateParameters(ParList& list, IDocData& data, const std::string&)
{
    // The range rows hold the whole recording, which gives User Defined a sensible starting point
    // when the choice leaves Auto.
    Choice(list, kXMinXMaxType, 0, "Auto\nUser Defined\nTable(row)");
    Number(list, kXMinSec, data.GetStartTime());
    Number(list, kXMaxSec, data.GetEndTime());
    Number(list, kBinSec, DefaultRateBin(data));
    Choice(list, kNormalization, 0, "Counts/Bin\nSpikes/Sec");
    AddAllGroups(list, data);
    Title(list, "Rate Histograms, bin = <Bin> s");
}

void AddIIHParameters(ParList& list, IDocData& data, const std::string&)
{
    // Intervals cannot be negative, so the range starts at 0; 0.5 s in bins of 1 ms makes 500
    // bins.
    Number(list, kMinIntervalSec, 0.0);
    Number(list, kMaxIntervalSec, 0.5);
    Number(list, kBinSec, DefaultBin(data, 0.001));
    Choice(list, kNormalization, 0, kNormalizationChoices);
    AddAllGroups(list, data);
    Title(list, "Interspike Interval Histograms, bin = <BinMS> ms");
}

// A train is compared with itself, so there is no reference row. The groups are called singly
// because the confidence rows stand between smoothing and the result columns.
void AddAutoParameters(ParList& list, IDocData& data, const std::string&)
{
    Number(list, kXMinSec, -0.2);
    Number(list, kXMaxSec, 0.2);
    Number(list, kBinSec, DefaultBin(data, 0.001));
    Choice(list, kNormalization, 0, kNormalizationChoices);
    AddSelectDataParameters(list, data);
    AddIntervalFilterParameter(list, data);
    AddSmoothParameters(list);
    AddConfidenceRows(list);
    AddAddToResultsParameter(list);
    AddMatlabParameters(list);
    AddExcelParameters(list);
    Title(list, "Autocorrelograms, bin = <BinMS> ms");
}

void AddPeriParameters(ParList& list, IDocData& data, const std::string&)
{
    AddPeriHead(list, data);
    AddSelectDataParameters(list, data);
    // Says whether the filter in the next group is one fixed choice or comes from a table, in the
    // same way as the reference type in AddPeriHead.
    Choice(list, kIntFilterType, 0, kTableTypeChoices);
    AddIntervalFilterParameter(list, data);
    AddSmoothParameters(list);
    AddConfidenceRows(list);
    Choice(list, kDrawCusum, 0, kCusumChoices);
    AddAddToResultsParameter(list);
    AddPeakRows(list);
    AddMatlabParameters(list);
    AddExcelParameters(list);
    Title(list, "Perievent Histograms, reference = <RefName>, bin = <BinMS> ms");
}

// The perievent rows in the same order, with the filter coverage flag and the predictor rows
// added.
void AddCrossParameters(ParList& list, IDocData& data, const std::string&)
{
    AddPeriHead(list, data);
    AddSelectDataParameters(list, data);
    Choice(list, kIntFilterType, 0, kTableTypeChoices);
    AddIntervalFilterParameter(list, data);
    Flag(list, kCountBinsInFilter, 0);
    AddSmoothParameters(list);
    // The order must match CrossPredictorKind, because the index read from this row goes to
    // CrossPredictor::SetUp as the kind.
    Choice(list, kShiftPredictor, 0, "None\nShift n times\nPST predictor");
    // The 5 shifts, and the subtraction flag below, equal the fallback values in
    // ReadCrossSettings; keep both places in step so that a list without these rows behaves like a
    // new one.
    Number(list, kShiftTimes, 5.0);
    Flag(list, kSubtractPredictor, 1);
    Choice(list, kPredictorLineStyle, 4, kLineStyleChoices);
    AddConfidenceRows(list);
    Choice(list, kDrawCusum, 0, kCusumChoices);
    AddAddToResultsParameter(list);
    AddPeakRows(list);
    AddMatlabParameters(list);
    AddExcelParameters(list);
    Title(list, "Crosscorrelograms, reference = <RefName>, bin = <BinMS> ms");
}

void AddRasterParameters(ParList& list, IDocData& data, const std::string&)
{
    Number(list, kXMinSec, 0.0);
    Number(list, kXMaxSec, 100.0);
    AddSelectDataParameters(list, data);
    AddIntervalFilterParameter(list, data);
    Number(list, kVertSizePercent, 60.0);
    Title(list, "Rasters");
}

// Two reference choices appear: the first aligns the trials, the second is the event to sort them
// by. They start at the same default, and sorting starts at None.
void AddPeriRasterParameters(ParList& list, IDocData& data, const std::string&)
{
    Choice(list, kRefType, 0, kTableTypeChoices);
    ReferenceChoice(list, kReference, data);
    Number(list, kXMinSec, -0.2);
    Number(list, kXMaxSec, 0.2);
    List(list, kMarkers);
    List(list, kBackgroundIntervals);
    Choice(list, kSortTrials, 0, "None\nAscending\nDescending");
    Choice(list, kSortEvent, 0, "First after reference\nLast before reference\nClosest to reference");
    ReferenceChoice(list, kSortRef, data);
    // The histogram starts hidden, but its height, bin, normalisation and smoothing rows are
    // listed all the same, ready for when it is shown.
    Choice(list, kHistogram, 0, "None\nBelow");
    Number(list, kHistHeightPercent, 45.0);
    Number(list, kBinSec, DefaultBin(data, 0.001));
    Choice(list, kNormalization, 0, kNormalizationChoices);
    Flag(list, kNoSelfcount, 1);
    AddSelectDataParameters(list, data);
    Choice(list, kIntFilterType, 0, kTableTypeChoices);
    AddIntervalFilterParameter(list, data);
    Choice(list, kSmoothHistogram, 0, kSmoothChoices);
    Number(list, kSmWidth, 3.0);
    Title(list, "Perievent Rasters, reference = <RefName>, bin = <BinMS> ms");
}

void AddJPSTHParameters(ParList& list, IDocData& data, const std::string&)
{
    Number(list, kXMinSec, -0.2);
    Number(list, kXMaxSec, 0.2);
    Number(list, kBinSec, DefaultBin(data, 0.01));
    ReferenceChoice(list, kReference, data);
    // Index and list are both the timestamp pair of calls; the reference index of the row above
    // belongs to a different list.
    Choice(list, kBottomNeuron, data.GetDefaultTimestampVarIndex(), data.GetTimestampVarList());
    Number(list, kDiag, 0.01);
    // Starts at the third choice, the difference divided by SDpred, not at the raw matrix.
    Choice(list, kNormalization, 2, "Raw JPSTH\nJPSTH-PSTHpred\n(JPSTH-PSTHpred)/SDpred");
    AddSelectDataParameters(list, data);
    AddIntervalFilterParameter(list, data);
    Choice(list, kSmoothHistogram, 0, kSmoothChoices);
    Number(list, kSmWidth, 3.0);
    AddMatlabParameters(list);
    // Written out instead of calling AddExcelParameters because this analysis has its own choices
    // of what to send, such as the diagonals.
    Choice(list, kSendToExcel, 0, "None\nResults\nSummary\nMain Diagonals\nCorrelation Diagonals");
    Text(list, kSheetName, "Qel");
    Text(list, kTopLeft, "A1");
    Choice(list, kMatrixScale, 0, kMatrixScaleChoices);
    Number(list, kFontSizePercentMatrix, 10.0);
    Title(list, "Joint PSTH, reference = <RefName>, bin = <BinMS> ms");
}

// The document is not needed, so its parameter has no name, but the signature must stay the same
// as the others because all of them are called through m_AddDefaults.
void AddCumGraphParameters(ParList& list, IDocData&, const std::string&)
{
    Number(list, kXMinSec, 0.0);
    Number(list, kXMaxSec, 100.0);
    Flag(list, kDrawTicks, 0);
    Title(list, "Cumulative Activity Displays");
}

void AddInstFreqParameters(ParList& list, IDocData&, const std::string&)
{
    Number(list, kXMinSec, 0.0);
    Number(list, kXMaxSec, 100.0);
    Choice(list, kGraphStyle, 0, "Lines\nPoints");
    Title(list, "Instantaneous Firing Frequencies");
}

void AddIntVsTimeParameters(ParList& list, IDocData&, const std::string&)
{
    Number(list, kXMinSec, 0.0);
    Number(list, kXMaxSec, 100.0);
    Title(list, "Interspike Intervals vs Time");
}

void AddPoincareParameters(ParList& list, IDocData& data, const std::string&)
{
    // Both axes show intervals, so one minimum and one maximum serve for the pair.
    Number(list, kPoincareMinIntSec, 0.0);
    Number(list, kPoincareMaxIntSec, 0.5);
    AddSelectDataParameters(list, data);
    AddIntervalFilterParameter(list, data);
    Title(list, "Poincare Plots (i-th ISI vs i+1-th ISI)");
}

void AddDistVsTimeParameters(ParList& list, IDocData& data, const std::string&)
{
    Number(list, kXMinSec, 0.0);
    Number(list, kXMaxSec, 100.0);
    ReferenceChoice(list, kReference, data);
    Choice(list, kDistance, 0, "Linear\nInverted");
    Title(list, "Distance to the Nearest Spike, reference = <RefName>");
}

void AddTrialCountsParameters(ParList& list, IDocData& data, const std::string&)
{
    ReferenceChoice(list, kReference, data);
    Number(list, kXMinSec, -1.0);
    Number(list, kXMaxSec, 1.0);
    // The window of 2 s gives 20 bins per trial, unless the tick is longer than 0.1 s.
    Number(list, kBinSec, DefaultBin(data, 0.1));
    Choice(list, kNormalization, 0, "Counts/Bin\nSpikes/Sec");
    Flag(list, kNoSelfcount, 1);
    AddSelectDataParameters(list, data);
    AddIntervalFilterParameter(list, data);
    AddMatlabParameters(list);
    AddExcelParameters(list);
    Title(list, "Trial Bin Counts, reference = <RefName>, bin = <BinMS> ms");
}

void AddSpectrumParameters(ParList& list, IDocData& data, const std::string&)
{
    AddMaxFrequencyRows(list);
    // Index 2 is the log scale here, whereas the spectrograms start at the raw density and have
    // only two choices.
    Choice(list, kNormalization, 2, "Raw PSD\n% of total PSD\nLog of PSD(dB)");
    AddAllGroups(list, data);
    Title(list, "Power Spectral Densities");
}

void AddBurstParameters(ParList& list, IDocData& data, const std::string&)
{
    // The rows for both algorithms are always present, whichever one is picked.
    Choice(list, kAlgorithm, 0, "Max Interval\nSurprise");
    Number(list, kBurstMaxIntSec, 0.01);
    Number(list, kMaxEndInt, 0.01);
    Number(list, kMinInterburstInt, 0.01);
    Number(list, kMinBurstDuration, 0.02);
    Number(list, kMinNumSpikes, 4.0);
    Number(list, kMinSurprise, 2.0);
    // One hundredth of the end time: a recording ending at 600 s gets 6 s bins, 100 of them from
    // time 0.
    Number(list, kRateHistBin, data.GetEndTime() * 0.01);
    Choice(list, kRateHistUnits, 0, "Bursts/Second\nBursts/Minute");
    AddSelectDataParameters(list, data);
    AddIntervalFilterParameter(list, data);
    AddExcelParameters(list);
    Title(list, "<DefYLabel>");
}

void AddSpectrogramParameters(ParList& list, IDocData& data, const std::string&)
{
    AddSpectrogramRows(list, data, "Spectrogram Analysis");
}

// The reference goes in first, so that the shared rows follow it in the same order as in the plain
// spectrogram.
void AddPeriSpectrogramParameters(ParList& list, IDocData& data, const std::string&)
{
    ReferenceChoice(list, kReference, data);
    AddSpectrogramRows(list, data, "Perievent Spectrogram Analysis");
}

// Appends to the list without clearing it, so pass an empty one to get just the defaults. A type
// with no entry in the table leaves the list as it was and reports nothing.
void AddDefaultParameters(int type, ParList& list, IDocData& data, const std::string& continuousList)
{
    if (const AnalysisTypeInfo* info = GetAnalysisTypeInfo(type))
        info->m_AddDefaults(list, data, continuousList);
}
