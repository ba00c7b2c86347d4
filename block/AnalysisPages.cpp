/*
 * Describes the property pages of the analyses as data: which fields a page has, which parameter
 * each field edits, its fallback value and its limits, and which pages make up the sheet of each
 * analysis type. Small maker functions build a PageField, wrapper functions adjust a copy of it,
 * and MakePages and MakeSheets assemble the tables on first use. A sheet refers to its pages by
 * class name only, so a name in SheetPages must match one in MakePages exactly, or
 * FindAnalysisPage returns null for it. After construction the tables are read-only, and callers
 * get pointers into them.
 */
#include "block/AnalysisPages.h"

#include "analyses/ParameterNames.h"

using namespace ParamName;

namespace {

// ---- Field makers -----------------------------------------------------------

PageField Dbl(const char* label, ParameterName name, double fallback)
{
    // The control is not set here, so it stays at PageField's own default. IntEdit and Hidden
    // start from this field and change the kind or the control afterwards.
    PageField f;
    f.label = label;
    f.name = name;
    f.kind = ValueKind::D;
    f.number = fallback;
    return f;
}

// The caller passes the kind because integer edits come in two, N and R. The fallback travels as a
// double because PageField keeps numeric fallbacks in one member, number.
PageField IntEdit(const char* label, ParameterName name, ValueKind kind, double fallback)
{
    PageField f = Dbl(label, name, fallback);
    f.kind = kind;
    return f;
}

// A string parameter has its fallback in text; number is left at its default and carries no
// meaning for this kind.
PageField Str(const char* label, ParameterName name, const char* fallback)
{
    PageField f;
    f.label = label;
    f.name = name;
    f.kind = ValueKind::S;
    f.text = fallback;
    return f;
}

// Common base of the makers for controls that hold an integer. The choices are one string with a
// line per choice, which SplitChoiceLines takes apart, and the fallback counts those lines from 0.
// With "Lines\nPoints" a fallback of 0 therefore means Lines. Checks and line styles pass no
// choices, since their values do not come from the field's own text.
PageField Choice(PageControl control, const char* label, ParameterName name, int fallback, const char* choices)
{
    PageField f;
    f.control = control;
    f.label = label;
    f.name = name;
    f.kind = ValueKind::I;
    f.number = fallback;
    f.choices = choices;
    return f;
}

PageField Radio(const char* label, ParameterName name, int fallback, const char* choices)
{
    return Choice(PageControl::Radio, label, name, fallback, choices);
}

PageField Combo(const char* label, ParameterName name, int fallback, const char* choices)
{
    return Choice(PageControl::Combo, label, name, fallback, choices);
}

PageField Check(const char* label, ParameterName name, int fallback)
{
    return Choice(PageControl::Check, label, name, fallback, "");
}

PageField Line(const char* label, ParameterName name, int fallback)
{
    return Choice(PageControl::LineStyle, label, name, fallback, "");
}

PageField RegLine(const char* label, ParameterName name, int fallback)
{
    return Choice(PageControl::RegularityLine, label, name, fallback, "");
}

// Gives a parameter a fallback and a place in the page's field list without a visible control,
// which is why the label is empty.
PageField Hidden(ParameterName name, ValueKind kind, double fallback)
{
    PageField f = Dbl("", name, fallback);
    f.control = PageControl::Hidden;
    f.kind = kind;
    return f;
}

// The value only has a meaning together with FallbackKind::Value. The pages that use that kind
// leave it at 0, and the other kinds take the variable from the current state instead of from a
// number.
PageField Vars(const char* label, ParameterName name, VariableSource source, FallbackKind fallback, double value = 0)
{
    PageField f = Choice(PageControl::Variables, label, name, static_cast<int>(value), "");
    f.vars = source;
    f.fallback = fallback;
    return f;
}

// Sets no parameter name: a button only names what it opens, and the parameters involved are
// listed elsewhere in the page description.
PageField Button(const char* label, const char* dialog)
{
    PageField f;
    f.control = PageControl::Button;
    f.label = label;
    f.dialog = dialog;
    return f;
}

PageField Note(const char* text)
{
    PageField f;
    f.control = PageControl::Note;
    f.label = text;
    return f;
}

// The separate flag is needed because 0 is a legitimate limit, as in the burst intervals from 0 to
// 1000, so lo and hi alone could not tell an unlimited field from a limited one. Like the other
// wrappers it takes the field by value and returns the changed copy, so wrappers can be nested
// freely.
PageField Ranged(PageField f, double lo, double hi)
{
    f.ranged = true;
    f.lo = lo;
    f.hi = hi;
    return f;
}

PageField InGroup(PageField f, const char* group)
{
    f.group = group;
    return f;
}

// A cluster ties together fields that are apart in the list, for example a check box and the line
// style that belongs to it. The text must be spelled the same on each member.
PageField InCluster(PageField f, const char* cluster)
{
    f.cluster = cluster;
    return f;
}

// Overwrites the number given to the inner maker, which is why callers pass 0 there.
// Fallback(Bin(0), FallbackKind::OneTickAtLeast, 0.01) ends with number 0.01, and the 0 is lost.
PageField Fallback(PageField f, FallbackKind kind, double number)
{
    f.fallback = kind;
    f.number = number;
    return f;
}

// Ties the field to another parameter's value. The value is a choice number counted from 0, so
// (kSelectData, 1) refers to the second Data Selection line, the one with the time range.
PageField EnabledWhen(PageField f, ParameterName name, int value)
{
    f.enableWhen = name;
    f.enableValue = value;
    return f;
}

// ---- Shared pieces ----------------------------------------------------------

const char* const kUnits3 = "Counts per bin\nProbability\nSpikes per second";
// The order of the lines is part of the meaning: stored values and fallbacks are line numbers, so
// a line inserted in the middle would change what existing values select. The same holds for the
// other choice lists below.
const char* const kRefTypes = "Fixed Reference event for all graphs:\n"
                              "Multiple Reference events (one for each row of graphs)\n"
                              "Multiple Reference events (one for each column of graphs)";
const char* const kFilterTypes = "Single FIlter\nMultiple Filters (one for row of graphs)\n"
                                 "Multiple Filters (one for column of graphs)";
const char* const kJPScales = "Color Scale\nGray Scale (White Max)\nGrayScale  (Black Max)";
const char* const kMatrixScales = "Color\nGray (white max)\nGray (black max)";
// A fallback of 3 in this list is 50 Hz, counting from 0. The spectrogram list below starts with 1
// Hz and 2 Hz, so the same 3 means 10 Hz there.
const char* const kSpectrumFreqs = "5 Hz\n10 Hz\n20 Hz\n50 Hz\n100 Hz\n200 Hz\n500 Hz\n1000 Hz\n2000 Hz\n"
                                   "5000 Hz\n10000 Hz\n20000 Hz\n50000 Hz\n100000 Hz";
const char* const kSpectrumCounts = "32\n64\n128\n256\n512\n1024\n2048\n4096\n8192\n16384";
const char* const kSpectrogramFreqs = "1 Hz\n2 Hz\n5 Hz\n10 Hz\n20 Hz\n50 Hz\n100 Hz\n200 Hz\n500 Hz\n"
                                      "1000 Hz\n2000 Hz\n5000 Hz\n10000 Hz\n20000 Hz\n50000 Hz\n100000 Hz";
// Shared constants for the group titles, so that the From and To fields of a page carry exactly
// the same text and fall into one group.
const char* const kSpectrumRange = "Display only the frequencies within the following range";
const char* const kCoherenceRange = "Display only the frequencies in this range";
const char* const kSpectrogramCounts = "16\n32\n64\n128\n256\n512\n1024\n2048\n4096\n8192\n16384\n32768\n65536";
const char* const kNoSelfCountLabel = "Don't count ref. spikes if ref. is a target";

// These helpers fix label, parameter and kind, so pages that use them differ only in the fallback.
// Pages with parameters of their own, such as the PSTH versus time page with kXMinPsthSec, call
// Dbl directly.
PageField XMin(double fallback) { return Dbl("X Minimum (seconds):", kXMinSec, fallback); }
PageField XMax(double fallback) { return Dbl("X Maximum (seconds):", kXMaxSec, fallback); }
PageField Bin(double fallback) { return Dbl("Bin (seconds):", kBinSec, fallback); }
// Falls back to the current reference. Pages whose Radio group already carries the title
// "Reference Event(s)" pass an empty label.
PageField Reference(const char* label = "Reference:")
{
    return Vars(label, kReference, VariableSource::References, FallbackKind::CurrentReference);
}

std::vector<PageField> DataSelection()
{
    // From and To depend on the second Data Selection choice. To starts from the end time rather
    // than from a number, so an untouched range covers the data to its end. Wrapper order does not
    // matter here, because EnabledWhen and Fallback set different members.
    return {
        Vars("Interval filter:", kIntervalFilter, VariableSource::IntervalFilters, FallbackKind::Value),
        Radio("Data Selection", kSelectData, 0,
              "Use all the data in the analysis\nUse only the data from the following time range:"),
        EnabledWhen(Dbl("From (sec):", kSelectDataFromSec, 0), kSelectData, 1),
        EnabledWhen(Fallback(Dbl("To (sec):", kSelectDataToSec, 0), FallbackKind::EndTime, 0), kSelectData, 1),
    };
}

std::vector<PageField> FilterSelection()
{
    // Puts the filter type ahead of the DataSelection fields and the table button after them. The
    // fields are copied on each call, so a page that appends to the result, as the shift-predictor
    // page does, leaves the others unchanged.
    std::vector<PageField> fields{Combo("Filter type:", kIntFilterType, 0, kFilterTypes)};
    for (const PageField& f : DataSelection())
        fields.push_back(f);
    fields.push_back(Button("Filter Table...", "CFilterSelDlg"));
    return fields;
}

// Each entry holds class name, title, rule bits, fields and a last list of parameters. That last
// list is filled only on pages that have a button for a table dialog or an epoch table, and it
// names the parameters those edit. Entry order has no effect on the sheets, because pages are
// looked up by name; field order within an entry does matter.
std::vector<AnalysisPageDesc> MakePages()
{
    // Carried by every analysis-specific first page and by none of the shared pages above them, so
    // a new first page needs it as well.
    constexpr unsigned kFirst = kRuleStandardBoxes;
    std::vector<AnalysisPageDesc> pages;

    pages.push_back({"CPreProcPage1", "Data Selection", 0, DataSelection(), {}});
    pages.push_back({"CPrePage2", "Data Selection", kRuleFilterType, FilterSelection(), {kIntervalFilter}});
    {
        // Starts from the same fields as CPrePage2 and appends the predictor settings, so a change
        // to FilterSelection reaches both pages.
        std::vector<PageField> f = FilterSelection();
        f.push_back(Radio("Shift-Predictor", kShiftPredictor, 0,
                          "None\nShuffle N times, where N = \n"
                          "PST shift predictor (average over all  possible shuffles)"));
        f.push_back(IntEdit("N:", kShiftTimes, ValueKind::N, 5));
        f.push_back(Check("Subtract shift-predictor from the histogram", kSubtractPredictor, 1));
        // Line style 4 is Blue when LineStyleNames is counted from 0. The style has an effect only
        // if the predictor is not subtracted, and the check before it subtracts by default.
        f.push_back(Line("Predictor Line Style (if not subtracted)", kPredictorLineStyle, 4));
        f.push_back(Check("When normalizing bins, count how many times each bin was in the filter",
                          kCountBinsInFilter, 0));
        pages.push_back({"CShufPage1", "Data Selection and Shift-Predictor", kRuleFilterType | kRuleShiftPredictor,
                         f, {kIntervalFilter}});
    }
    {
        // Filled in by hand because no maker above produces this control or the kind F. One
        // parameter, kAddToResults, stands for all three choice lines, unlike a row of checks,
        // which would need a parameter each.
        PageField bins;
        bins.control = PageControl::BinFlags;
        bins.label = "Add Columns to the Results Matrix";
        bins.name = kAddToResults;
        bins.kind = ValueKind::F;
        bins.choices = "Start of bin\nMiddle of bin\nEnd of bin";
        // The width is a double because Gaussian filters accept fractional bins, and its range
        // starts at 0.1 to keep it above zero. The smoothing parameter is written here as kSmooth,
        // but two sheets name kSmoothHistogram in their smoothName; see MakeSheets.
        pages.push_back({"CPostProcPage",
                         "Post-Processing",
                         kRuleSmoothing,
                         {
                             Radio("Smoothing", kSmooth, 0,
                                   "Do not smooth\nSmooth with \"Boxcar\" filter\nSmooth with Gaussian filter"),
                             Ranged(Dbl("Filter width (bins):", kSmWidth, 3), 0.1, 10000),
                             Note("(For Gaussian filter, bin width can be non-integer. For example, 3.5, 4.1, etc.)"),
                             bins,
                             Note("See Matlab and Excel tabs for additional post-processing options"),
                         },
                         {}});
    }
    // The two strings fall back to "qel" and to an empty command, while the check starts at 0, so
    // by default nothing is sent.
    pages.push_back({"CMLPropPage",
                     "Matlab",
                     0,
                     {
                         Check("Send matrix of results to Matlab", kSendToMatlab, 0),
                         Str("Matrix name in Matlab:", kMatrixName, "qel"),
                         Str("Execute Matlab command:", kMatlabCommand, ""),
                     },
                     {}});
    // Shown by a page of its own, which offers the diagonals to the joint
    // analysis only.
    pages.push_back({"CExcelPage",
                     "Excel",
                     0,
                     {
                         Radio("Send to Excel", kSendToExcel, 0,
                               "Send Nothing\nSend All Numerical Results\nSend Summary of Numerical Results\n"
                               "Send Main Diagonal Values Only\nSend Correlation Diagonal Values Only"),
                         Str("Excel Sheet Name:", kSheetName, ""),
                         Str("Top-Left Cell:", kTopLeft, "A1"),
                     },
                     {}});
    // The graph pages list no fields. All that sets them apart is their rule bits: the raster
    // version has kRuleRasterGraph in addition to kRuleGraph.
    pages.push_back({"CGraphProp3", "Graph", kRuleGraph, {}, {}});
    pages.push_back({"CPeriRasterGraphDlg", "Graph", kRuleGraph | kRuleRasterGraph, {}, {}});

    // First pages, fields in the order they are read.
    pages.push_back({"CRateHistPage",
                     "Rate Histogram",
                     kFirst | kRuleXRangeType,
                     {
                         Radio("X Minimum and X Maximum type", kXMinXMaxType, 1,
                               "Auto (from the start to the end of the experimental session)\n"
                               "Fixed values defined below\n"
                               "Multiple pairs of XMin, XMax defined in the Table"),
                         XMin(0),
                         Fallback(XMax(0), FallbackKind::EndTime, 0),
                         Bin(1),
                         Radio("Histogram Units", kNormalization, 0, "Counts per bin\nSpikes per second"),
                         Button("Table...", "CRowParDlg"),
                     },
                     {kXMinSec}});
    // Uses kMinIntervalSec and kMaxIntervalSec, which are separate from the kPoincare parameters
    // of the Poincare plot even though the labels are the same. Editing one page therefore does
    // not affect the other analysis.
    pages.push_back({"CIIHPropPage",
                     "Interspike Int. Hist.",
                     kFirst,
                     {
                         Dbl("Min. interval (seconds):", kMinIntervalSec, 0),
                         Dbl("Max. interval (seconds):", kMaxIntervalSec, 0.5),
                         Bin(0.001),
                         Radio("Histogram Units", kNormalization, 0, kUnits3),
                     },
                     {}});
    // The line styles come last in the list and are brought back to their check boxes by the
    // cluster names "mean" and "confidence". The confidence range stops short of 0 and 100,
    // because a 100 percent limit would be unbounded for a distribution with an infinite tail.
    pages.push_back({"CAutoPage",
                     "Autocorrelogram",
                     kFirst,
                     {
                         XMin(-0.2),
                         XMax(0.2),
                         Bin(0.001),
                         Radio("Histogram Units", kNormalization, 0, kUnits3),
                         InCluster(Check("Draw expected mean firing rate", kDrawMeanFreq, 0), "mean"),
                         InCluster(Check("Draw confidence limits with confidence (%):", kDrawConfidenceLimits, 0),
                                   "confidence"),
                         InCluster(Ranged(Dbl("Confidence (%):", kConfidencePercent, 99), 0.00001, 99.999999),
                                   "confidence"),
                         InCluster(Line("Line Style:", kConfLineStyle, 0), "confidence"),
                         InCluster(Line("Line Style:", kMeanLineStyle, 1), "mean"),
                     },
                     {}});
    // Serves both the perievent histogram and the crosscorrelogram; their sheets differ in the
    // second page and in firstPageMode. The four Hidden fields have no control here but still
    // supply fallbacks: 2 for the peak width in bins, 0 for the background, and -0.05 and 0.05 for
    // the shoulders. kReference appears as a plain field and again in the last list, since the
    // button opens a dialog for several reference events.
    pages.push_back({"CPeriPage",
                     "Analysis",
                     kFirst | kRuleReferenceType,
                     {
                         Radio("Reference Event(s)", kRefType, 0, kRefTypes),
                         Reference(""),
                         XMin(-0.2),
                         XMax(0.2),
                         Bin(0.001),
                         Radio("Histogram Units", kNormalization, 0, kUnits3),
                         Check(kNoSelfCountLabel, kNoSelfcount, 1),
                         InCluster(Check("Draw confidence limits with confidence (%):", kDrawConfidenceLimits, 0),
                                   "confidence"),
                         InCluster(Ranged(Dbl("Confidence (%):", kConfidencePercent, 99), 0.00001, 99.999999),
                                   "confidence"),
                         InCluster(Check("Draw expected mean firing rate", kDrawMeanFreq, 0), "mean"),
                         Radio("Cumulative Sum", kDrawCusum, 0,
                               "None\nBased on all the histogram. Draw 99% confidence limits.\n"
                               "Based on the negative (prereference) part of the histogram. Draw 99% confidence "
                               "limits.\n"
                               "Based on all the histogram. No confidence limits.\n"
                               "Based on the negative (prereference) part of the histogram. No confidence limits."),
                         InCluster(Line("Line Style:", kConfLineStyle, 0), "confidence"),
                         InCluster(Line("Line Style:", kMeanLineStyle, 1), "mean"),
                         Hidden(kPeakWidthBins, ValueKind::I, 2),
                         Hidden(kBackground, ValueKind::I, 0),
                         Hidden(kLeftShoulderLessThan, ValueKind::D, -0.05),
                         Hidden(kRightShoulderMoreThan, ValueKind::D, 0.05),
                         Button("Ref. Events...", "CRefSelDlg"),
                         Button("Peak and Trough Analysis Options", "CHistPeakDlg"),
                     },
                     {kReference}});
    pages.push_back({"CRasterPage",
                     "Raster",
                     kFirst,
                     {XMin(0), XMax(100), Dbl("Raster tick size (% of graph height):", kVertSizePercent, 60)},
                     {}});
    // Offers the same units as the histogram pages through the same parameter, but in a Combo
    // instead of a Radio group. The sort variable kSortRef is separate from kReference, although
    // both start from the current reference. Three buttons open table dialogs, and the last list
    // names one parameter for each: references, markers and background intervals.
    pages.push_back({"CPERasPage",
                     "Perievent Raster",
                     kFirst | kRuleReferenceType,
                     {
                         Radio("Reference Event(s)", kRefType, 0, kRefTypes),
                         Reference(""),
                         XMin(-0.2),
                         XMax(0.2),
                         Combo("Sort type:", kSortTrials, 0,
                               "None\nSmall distances on top\nSmall distances on bottom"),
                         Vars("Sort the trials with respect to the distance between the reference event and:", kSortRef,
                              VariableSource::References, FallbackKind::CurrentReference),
                         Combo("Use event:", kSortEvent, 0,
                               "First after reference\nLast before reference\nClosest to reference"),
                         Check("Draw Perievent Histogram", kHistogram, 0),
                         Dbl("Histogram height (%):", kHistHeightPercent, 45),
                         Bin(0.001),
                         Combo("Units:", kNormalization, 0, kUnits3),
                         Check(kNoSelfCountLabel, kNoSelfcount, 1),
                         Button("Ref. Events...", "CRefSelDlg"),
                         Note("Velmora can draw additional events as markers."),
                         Button("Markers...", "CMarkersDlgGrid"),
                         Note("Velmora can use intervals to draw background."),
                         Button("Intervals...", "CPeriRasterBackgroundDlg"),
                     },
                     {kReference, kMarkers, kBackgroundIntervals}});
    {
        // The fallback is a multiple of another field rather than a fixed number of seconds: with
        // a bin of 0.01 the diagonal region is 3 * 0.01 = 0.03 seconds wide. The bin stands ahead
        // of this field in the list, so it comes first in reading order.
        PageField diag = Dbl("Main diagonal region width (seconds):", kDiag, 3);
        diag.fallback = FallbackKind::TimesField;
        diag.base = kBinSec;
        pages.push_back({"CJPPage",
                         "Joint PSTH",
                         kFirst,
                         {
                             XMin(-0.2),
                             XMax(0.2),
                             Fallback(Bin(0), FallbackKind::OneTickAtLeast, 0.01),
                             Reference(),
                             Vars("Bottom neuron:", kBottomNeuron, VariableSource::Timestamps,
                                  FallbackKind::CurrentTimestamp),
                             diag,
                             Combo("Normalization:", kNormalization, 2,
                                   "Raw JPSTH\nJPSTH - PSTHpred\n(JPSTH - PSTHpred)/SDpred"),
                             Combo("Matrix Scale:", kMatrixScale, 0, kJPScales),
                             Ranged(Dbl("Graph font size: (% of matrix height)", kFontSizePercentMatrix, 10), 2, 30),
                         },
                         {}});
    }
    pages.push_back({"CCumActPage",
                     "Analysis Parameters",
                     kFirst,
                     {XMin(0), XMax(100), Check("Draw tick marks at event times", kDrawTicks, 0)},
                     {}});
    pages.push_back({"CInstFreqPage",
                     "Instantaneous Frequency",
                     kFirst,
                     {XMin(0), XMax(100), Combo("Graph Style: ", kGraphStyle, 0, "Lines\nPoints")},
                     {}});
    pages.push_back({"CIVTPage", "Interspike Intervals vs. Time", kFirst, {XMin(0), XMax(100)}, {}});
    pages.push_back({"CPoinPage",
                     "Poincare Plot",
                     kFirst,
                     {Dbl("Min. interval (seconds):", kPoincareMinIntSec, 0),
                      Dbl("Max. interval (seconds):", kPoincareMaxIntSec, 0.5)},
                     {}});
    // This is the first and only page of the SynchronyVsTime sheet, although neither its class
    // name nor its title mentions synchrony.
    pages.push_back({"CDistPage",
                     "Distance to the nearest spike in reference",
                     kFirst,
                     {XMin(0), XMax(100), Reference(), Radio("Distance type:", kDistance, 0, "Linear\nInverted")},
                     {}});
    // Has two unit lines instead of three, so 0 and 1 are the only valid values of kNormalization
    // here, in keeping with kRuleNormalizationMax1. A stored 2 from a page with three lines would
    // have no match.
    pages.push_back({"CTrialPage",
                     "Trial bin counts",
                     kFirst | kRuleNormalizationMax1,
                     {
                         Reference("Reference Event:"),
                         XMin(-1),
                         XMax(1),
                         Bin(0.1),
                         Radio("Histogram Units", kNormalization, 0, "Counts per bin\nSpikes per second"),
                         Check(kNoSelfCountLabel, kNoSelfcount, 1),
                     },
                     {}});
    // The fallbacks select 50 Hz, 256 values and the log of the PSD. The displayed range starts as
    // 0 to 100000 Hz, and 100000 Hz is the highest frequency on offer, so by default nothing is
    // cut off.
    pages.push_back({"CSpecrPage2",
                     "Spectrum",
                     kFirst,
                     {
                         Combo("Maximum Frequency: ", kMaxFreqHz, 3, kSpectrumFreqs),
                         Combo("Number of Frequency Values:", kSpectrumNumberOfFrValues, 3, kSpectrumCounts),
                         Combo("Normalization:", kNormalization, 2,
                               "Raw PSD\nPercent of total PSD\nLog of PSD (dB)"),
                         InGroup(Dbl("From (Hz):", kShowFreqFrom, 0), kSpectrumRange),
                         InGroup(Dbl("To (Hz):", kShowFreqTo, 100000), kSpectrumRange),
                         Note("(PSD is Power Spectral Density)"),
                     },
                     {}});
    // At least two spikes are required because a burst is defined through the intervals between
    // its spikes. The bin of the rate histogram scales with the recording: a factor of 0.01 makes
    // it 10 seconds for an end time of 1000 seconds. Interval and surprise settings are both
    // listed whichever algorithm is chosen.
    pages.push_back({"CBurstPage",
                     "Burst Analysis",
                     kFirst,
                     {
                         Radio("Algorithm", kAlgorithm, 0, "Interval Specifications\nSurprise (probability) based"),
                         Ranged(Dbl("Max. interval to start burst (sec): ", kBurstMaxIntSec, 0.01), 0, 1000),
                         Ranged(IntEdit("Min. number of spikes in burst:", kMinNumSpikes, ValueKind::N, 4), 2,
                                1000),
                         InGroup(Dbl("Minimum Surprise:", kMinSurprise, 2), "Surprise Algorithm Parameters"),
                         InGroup(Ranged(Fallback(Dbl("Bin (sec):", kRateHistBin, 0), FallbackKind::EndTimeTimes,
                                                 0.01),
                                        0, 1000),
                                 "Burst Rate Histogram"),
                         Dbl("Max. interval to end burst (sec): ", kMaxEndInt, 0.01),
                         Dbl("Min. duration of burst (sec): ", kMinBurstDuration, 0.02),
                         Dbl("Min. interval between bursts (sec): ", kMinInterburstInt, 0.01),
                         Combo("Units:", kRateHistUnits, 0, "Bursts per Second\nBursts per Minute"),
                     },
                     {}});
    pages.push_back({"CPCAPage",
                     "PCA Parameters",
                     kFirst,
                     {Ranged(Bin(1), 0, 1000000), Str("Vector Prefix:", kVectorsPrefix, "pca1")},
                     {}});
    // The number of shifts follows from the other fallbacks: with a shift of 10 seconds the factor
    // is 1 / 10 = 0.1, so an end time of 600 seconds gives 60 shifts. If the fallback of the shift
    // changes, this factor has to change with it. The axis and bin parameters are specific to this
    // analysis.
    pages.push_back({"CPeriTimePage",
                     "PSTH vs. Time",
                     kFirst,
                     {
                         Vars("Reference Event:", kReference, VariableSource::References, FallbackKind::Value),
                         Dbl("X Minimum:", kXMinPsthSec, -0.2),
                         Dbl("X Maximum:", kXMaxPsthSec, 0.2),
                         Dbl("Bin:", kBinPsthSec, 0.01),
                         Dbl("Start:", kStartSec, 0),
                         Dbl("Duration:", kDurationSec, 100),
                         Dbl("Shift by:", kShiftSec, 10),
                         Fallback(IntEdit("Number of shifts:", kPsthVsTimeNumberOfShifts, ValueKind::N, 0),
                                  FallbackKind::EndTimeTimesRound, 0.1),
                         Radio("Histogram Units", kNormalization, 0, kUnits3),
                         Check(kNoSelfCountLabel, kNoSelfcount, 1),
                         Combo("Matrix Scale:", kMatrixScale, 0, kJPScales),
                     },
                     {}});
    pages.push_back({"CCorrContPage",
                     "Corr. with Continuous Var.",
                     kFirst | kRuleAutoBin,
                     {
                         Vars("Reference Variable:", kReference, VariableSource::Continuous, FallbackKind::Value),
                         XMin(-0.1),
                         XMax(0.1),
                         Radio("Bin Type", kBinType, 0, "Auto (bin equals to ref. var. A/D interval)\nUser defined"),
                         EnabledWhen(Bin(0.01), kBinType, 1),
                         Note("For each timestamped variable, a rate histogram is calculated and then the continuous "
                              "crosscorrelogram is calculated between the continuous variable and the rate "
                              "histogram."),
                     },
                     {}});
    // The two RegLine fields combine an on/off switch with a style, because their list starts with
    // "None". The CV falls back to 0 and is not drawn, while the ISI mean falls back to 1 and is.
    pages.push_back({"CRegPage",
                     "Regularity Analysis",
                     kFirst,
                     {
                         XMin(0),
                         XMax(0.05),
                         Fallback(Bin(0), FallbackKind::OneTickAtLeast, 0.0005),
                         Reference(),
                         RegLine("ISI Mean and its Line Style:", kIsiGraph, 1),
                         Combo("SD graph:", kSdGraph, 0, "None\nDefault"),
                         RegLine("CV and its Line Style:", kCvGraph, 0),
                         Dbl("CV Graph Maximum:", kCvGraphMax, 10),
                         Note("NOTE:   Standard Deviation of ISI is plotted using default graph line color and style"),
                     },
                     {}});
    // The limits use kXMin and its siblings without the Sec suffix, because they are positions and
    // not times. Each minimum and maximum pair falls back to 0 and 0. The counts on this page use
    // the kind R, where the other pages use N, so a new count copied from elsewhere needs the
    // right kind. The bad-position fields come last although they belong with the Fix settings.
    pages.push_back(
        {"CPlacePage",
         "Place Cell Analysis",
         kFirst,
         {
             Vars("X Position: ", kXPosition, VariableSource::ContinuousNames, FallbackKind::Value),
             Vars("Y Position: ", kYPosition, VariableSource::ContinuousNames, FallbackKind::Value),
             Combo("Fix Positions:", kFixPositions, 0, "None\nUse 4 neighbors\nIgnore bad"),
             Dbl("Fix Threshold: ", kFixThreshold, 16),
             Dbl("X Minimum:", kXMin, 0),
             Dbl("X Maximum:", kXMax, 0),
             Dbl("Y Minimum:", kYMin, 0),
             Dbl("Y Maximum:", kYMax, 0),
             Check("Draw Grid", kDrawGrid, 0),
             Ranged(IntEdit("Number of Bins (X Axis):", kNumberOfBinsX, ValueKind::R, 32), 4, 2048),
             Ranged(IntEdit("Number of Bins (Y Axis):", kNumberOfBinsY, ValueKind::R, 32), 4, 2048),
             Combo("Display:", kDisplay, 0,
                   "Path\nFiring Positions\nTime Spent\nNumber of Visits\nSpike Counts\nFiring Rates"),
             Combo("Smooth Colors:", kSmoothColors, 0, "None\nBicubic Spline"),
             Combo("Matrix Scale:", kMatrixScale, 0, kMatrixScales),
             Combo("Smooth Matrix:", kSmoothMatrix, 0, "None\nGaussian Filter"),
             Dbl("Smooth Radius (bins):", kSmoothRadius, 3),
             Dbl("Min. Time Spent in Bin (sec):", kMinTimeSpent, 0.25),
             IntEdit("Min. Number of Visits:", kMinVisits, ValueKind::R, 3),
             Check("Show bins with num. visits less than Min in black", kBinsWithNumVisBelowMin, 0),
             Check("Show bins with time spent less than Min in black", kBinsWithTimeSpentBelowMin, 0),
             Dbl("Bad X Position:", kFixBadX, 0),
             Dbl("Bad Y Position:", kFixBadY, 0),
         },
         {}});
    // The button's dialog is "Browse", not a dialog class, and it stands directly after the
    // stimulus file it serves. The text field with the empty label belongs to the check before it,
    // which asks for the 3D matrix to be saved. The time fallbacks give 0.2 / 0.02 = 10 time bins,
    // and the default slice at 0.1 lies in the middle of that range.
    pages.push_back({"CMCorPage",
                     "Reverse Correlation",
                     kFirst,
                     {
                         Reference("Stimulus Timestamps: "),
                         Ranged(IntEdit("Characters per image pixel:", kCharPerPixel, ValueKind::N, 1), 1, 5),
                         Ranged(IntEdit("Number of pixels in a row: ", kPixelsInRow, ValueKind::N, 16), 1, 1000000),
                         Ranged(IntEdit("Number of rows in one image:", kRowsInImage, ValueKind::N, 16), 2,
                                1000000),
                         Str("Stimulus Sequence File:", kStimSequenceFile, ""),
                         Button("Browse...", "Browse"),
                         Dbl("X Min (degrees):", kXMinDeg, 0),
                         Dbl("Y Min (degrees):", kYMinDeg, 0),
                         Dbl("X Max (degrees):", kXMaxDeg, 4),
                         Dbl("Y Max (degrees):", kYMaxDeg, 4),
                         Dbl("Time Min (seconds):", kTimeMinSec, 0),
                         Dbl("Time Max (seconds):", kTimeMaxSec, 0.2),
                         Dbl("Time Bin (seconds):", kTimeBinSec, 0.02),
                         Combo("Display:", kDisplay, 0, "X vs. Y\nX vs. Time\nY vs. Time"),
                         Dbl("Show Slice At:", kShowSliceAt, 0.1),
                         Dbl("Z Min:", kZMin, -0.1),
                         Dbl("Z Max:", kZMax, 0.1),
                         Combo("Smooth Colors:", kSmoothColors, 0, "None\nBicubic Spline"),
                         Combo("Matrix Scale:", kMatrixScale, 0, kMatrixScales),
                         Check("Save 3D Matrix in a CSV file:", kSave3DMatrix, 0),
                         Str("", kSaveFile, ""),
                     },
                     {}});
    {
        // Built by hand because the epoch table is a control of its own. It has no single value,
        // so kind and number keep their defaults; the epochs are the entries of the kEpochs
        // parameter, which is also in the page's last list.
        PageField epochs;
        epochs.control = PageControl::EpochTable;
        epochs.label = "Parameter Values";
        epochs.name = kEpochs;
        pages.push_back({"CEpochsPage",
                         "Analysis",
                         kFirst | kRuleReferenceType,
                         {
                             Radio("Reference Event(s)", kRefType, 0, kRefTypes),
                             Reference(""),
                             Check("Don't count ref. event spikes synchronous to ref. spikes if ref. event is a target",
                                   kNoSelfcount, 1),
                             Button("Reference Events...", "CRefSelDlg"),
                             epochs,
                         },
                         {kReference, kEpochs}});
    }
    // Shares the frequency parameters and lists with the spectrum page but has no normalization.
    // The reference may be a timestamped or a continuous variable, with timestamped ones first.
    pages.push_back({"CCoherencePage",
                     "Property Page",
                     kFirst,
                     {
                         Vars("Reference Variable: ", kReference, VariableSource::TimestampsThenContinuous,
                              FallbackKind::Value),
                         Combo("Maximum Frequency: ", kMaxFreqHz, 3, kSpectrumFreqs),
                         Combo("Number of Frequency Values:", kSpectrumNumberOfFrValues, 3, kSpectrumCounts),
                         InGroup(Dbl("From (Hz):", kShowFreqFrom, 0), kCoherenceRange),
                         InGroup(Dbl("To (Hz):", kShowFreqTo, 100000), kCoherenceRange),
                     },
                     {}});
    // Serves both the spectrogram and the perievent spectrogram, and therefore includes a
    // reference event. Normalization has only two lines, so the log of the PSD is 1 here but 2 on
    // the spectrum page. The shift must be greater than zero, or each window would start where the
    // last one did; the lower limit enforces that.
    pages.push_back({"CSpectrogramPage",
                     "Spectrogram",
                     kFirst | kRulePerieventReference,
                     {
                         Combo("Maximum Frequency: ", kMaxFreqHz, 3, kSpectrogramFreqs),
                         Combo("Number of Frequency Values:", kSpectrogramNumberOfFrValues, 3, kSpectrogramCounts),
                         Combo("Normalization:", kNormalization, 0, "Raw PSD\nLog of PSD (dB)"),
                         Dbl("Start of the First Window (sec):", kStartSec, 0),
                         Ranged(Dbl("Shift (sec):", kShiftSec, 0), 0.000001, 1000000),
                         IntEdit("Number of Shifts:", kSpectrogramNumberOfShifts, ValueKind::N, 0),
                         Ranged(Dbl("Show Frequency From:", kShowFreqFrom, 0), 0, 100000),
                         Ranged(Dbl("Show Frequency To:", kShowFreqTo, 0), 0, 100000),
                         Vars("Reference Event:", kReference, VariableSource::References, FallbackKind::Value),
                         Note("If at least one continuous variable is selected, Maximum Frequency parameter "
                              "specified in this dialog is ignored and Maximum Frequency = 0.5*Digitizing frequency "
                              "of the first selected continuous variable."),
                     },
                     {}});
    return pages;
}

// The pages of each type's sheet in tab order.
std::vector<const char*> SheetPages(AnalysisType type)
{
    // The page tail common to most histogram sheets: data selection, post-processing, Matlab,
    // Excel and graph, in tab order.
    const std::vector<const char*> histogram{"CPreProcPage1", "CPostProcPage", "CMLPropPage", "CExcelPage",
                                             "CGraphProp3"};
    // Takes rest by value, so the insertion changes a copy and the two const tails can be reused
    // by each case.
    auto with = [](const char* first, std::vector<const char*> rest) {
        rest.insert(rest.begin(), first);
        return rest;
    };
    // Shorter than the histogram tail: it has no data selection and no graph page. The PSTH versus
    // time sheet uses it too.
    const std::vector<const char*> spectrogram{"CPostProcPage", "CMLPropPage", "CExcelPage"};
    using T = AnalysisType;
    // There is no default case, so a compiler that warns about unhandled enumerators will point
    // out a new type that has no pages yet. At run time such a type would get an empty list from
    // the return at the end.
    switch (type) {
    case T::RateHistogram: return with("CRateHistPage", histogram);
    case T::IntervalHistogram: return with("CIIHPropPage", histogram);
    case T::Autocorrelogram: return with("CAutoPage", histogram);
    case T::PerieventHistogram:
        return {"CPeriPage", "CPrePage2", "CPostProcPage", "CMLPropPage", "CExcelPage", "CGraphProp3"};
    case T::Crosscorrelogram:
        // Differs from the perievent histogram only in CShufPage1, which adds the shift-predictor
        // to the filter fields.
        return {"CPeriPage", "CShufPage1", "CPostProcPage", "CMLPropPage", "CExcelPage", "CGraphProp3"};
    case T::Raster: return {"CRasterPage", "CPreProcPage1"};
    case T::PerieventRaster: return {"CPERasPage", "CPrePage2", "CPostProcPage", "CPeriRasterGraphDlg"};
    case T::JointPsth: return {"CJPPage", "CPreProcPage1", "CPostProcPage", "CMLPropPage", "CExcelPage"};
    case T::CumulativeGraph: return {"CCumActPage"};
    case T::InstantFrequency: return {"CInstFreqPage"};
    case T::IntervalsVsTime: return {"CIVTPage"};
    case T::PoincareMap: return {"CPoinPage", "CPreProcPage1"};
    case T::SynchronyVsTime: return {"CDistPage"};
    case T::TrialBinCounts: return {"CTrialPage", "CPreProcPage1", "CMLPropPage", "CExcelPage"};
    case T::PowerSpectra: return {"CSpecrPage2", "CPreProcPage1", "CPostProcPage", "CMLPropPage", "CExcelPage"};
    case T::Bursts: return {"CBurstPage", "CPreProcPage1", "CExcelPage", "CGraphProp3"};
    case T::PrincipalComponents: return {"CPCAPage", "CPreProcPage1", "CMLPropPage", "CExcelPage", "CGraphProp3"};
    case T::PsthVsTime: return with("CPeriTimePage", spectrogram);
    case T::CorrWithContinuous: return with("CCorrContPage", histogram);
    case T::Regularity: return {"CRegPage", "CPreProcPage1"};
    case T::PlaceCells: return {"CPlacePage", "CPreProcPage1", "CPostProcPage", "CMLPropPage", "CExcelPage"};
    case T::ReverseCorrelation: return {"CMCorPage", "CMLPropPage", "CExcelPage"};
    case T::EpochCounts:
        return {"CEpochsPage", "CPrePage2", "CPostProcPage", "CMLPropPage", "CExcelPage", "CGraphProp3"};
    case T::Coherence: return with("CCoherencePage", histogram);
    case T::Spectrogram:
    case T::PeriSpectrogram: return with("CSpectrogramPage", spectrogram);
    }
    return {};
}

// One sheet per type, named by its row (AnalysisTypes.cpp).
std::vector<AnalysisSheetDesc> MakeSheets()
{
    std::vector<AnalysisSheetDesc> s;
    // Sheets are added in type-number order, because GetAnalysisSheetDesc uses the number as an
    // index. Both dereferences assume that each number below kAnalysisTypeCount has a type and
    // each type has an info row.
    for (int number = 0; number < kAnalysisTypeCount; ++number) {
        const AnalysisType type = *AnalysisTypeFromNumber(number);
        s.push_back({type, GetAnalysisName(*GetAnalysisTypeInfo(type)), SheetPages(type)});
    }
    using T = AnalysisType;
    // Returns a reference into s, so it may be used only after the loop: a further push_back could
    // move the elements and leave the reference dangling.
    auto of = [&s](AnalysisType type) -> AnalysisSheetDesc& { return s[AnalysisTypeNumber(type)]; };
    // The crosscorrelogram shares its first page with the perievent histogram, and the perievent
    // spectrogram shares one with the spectrogram. The mode lets the shared page tell which
    // analysis it is shown for.
    of(T::Crosscorrelogram).firstPageMode = 1;
    of(T::PeriSpectrogram).firstPageMode = 1;
    // Both sheets include CPostProcPage, whose smoothing field is described as kSmooth. These two
    // analyses name kSmoothHistogram instead, so the page description alone does not tell which
    // parameter is used.
    of(T::PerieventRaster).smoothName = kSmoothHistogram;
    of(T::JointPsth).smoothName = kSmoothHistogram;
    of(T::Spectrogram).freqBins = of(T::PeriSpectrogram).freqBins = true;
    // Set for the joint PSTH alone, as the two diagonal choices on the Excel page apply to a
    // matrix with a main diagonal.
    of(T::JointPsth).excelDiagonals = true;
    of(T::PowerSpectra).refuseOutdatedSpectrum = true;
    return s;
}

} // namespace

const AnalysisPageDesc* FindAnalysisPage(const std::string& className)
{
    // Built on the first call and never changed afterwards, so the returned pointer stays valid
    // until the program ends and must not be deleted by the caller.
    static const std::vector<AnalysisPageDesc> pages = MakePages();
    // A linear, case-sensitive search that compares the text of the names. An unknown name gives
    // null, which the caller has to check for.
    for (const AnalysisPageDesc& page : pages)
        if (className == page.className)
            return &page;
    return nullptr;
}

const AnalysisSheetDesc* GetAnalysisSheetDesc(int type)
{
    static const std::vector<AnalysisSheetDesc> sheets = MakeSheets();
    // Rejects numbers without a type before the vector is indexed, since operator[] does no range
    // check.
    if (!AnalysisTypeFromNumber(type))
        return nullptr;
    return &sheets[static_cast<size_t>(type)];
}

const std::vector<std::string>& LineStyleNames()
{
    // The position in the list is what counts: from 0, entry 0 is Dashed, 1 is Dotted and 4 is
    // Blue. New styles belong at the end, or stored numbers would change their meaning.
    static const std::vector<std::string> names{"Dashed",    "Dotted",     "2X Thickness", "3X Thickness", "Blue",
                                                "Green",     "Red",        "Dark Blue",    "Dark Green",   "Dark Red",
                                                "Magenta",   "Cyan",       "Yellow"};
    return names;
}

const std::vector<std::string>& RegularityLineNames()
{
    // Replaces Dashed and Dotted by a single "None", so from entry 1 on each style sits one place
    // earlier than in LineStyleNames. Number 2 is "3X Thickness" here but "2X Thickness" there,
    // and the two lists must not be swapped.
    static const std::vector<std::string> names{"None",      "2X Thickness", "3X Thickness", "Blue",
                                                "Green",     "Red",          "Dark Blue",    "Dark Green",
                                                "Dark Red",  "Magenta",      "Cyan",         "Yellow"};
    return names;
}

// Splits at each line break and keeps empty lines, so the result has one element more than the
// text has breaks: "None\nDefault" gives two and "A\n" gives "A" and an empty line. A null or
// empty string gives no lines at all, not one empty line, which suits the controls that have no
// choices.
std::vector<std::string> SplitChoiceLines(const char* choices)
{
    std::vector<std::string> lines;
    if (!choices || !*choices)
        return lines;
    std::string line;
    for (const char* p = choices; *p; ++p) {
        if (*p == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += *p;
        }
    }
    // The last line has no break after it, so it is still waiting in line when the loop ends.
    lines.push_back(line);
    return lines;
}

// A const pointer at namespace scope has internal linkage in C++ unless an earlier declaration
// makes it extern, so other files can link to this text only with such a declaration in place.
const char* const kVersion1SpectrumMessage =
    "This is a version 1 template which is no longer supported.\nPlease create a new template with this "
    "analysis:\n -- run the Power Spectral Densities analysis\n -- use Templates | Save As New Template menu "
    "command to create a new template.";
