// Every analysis type's default list, entry by entry.
#include "analyses/DefaultParameters.h"

#include <cmath>
#include <string>
#include <vector>

#include "analyses/AnalysisTypes.h"
#include "analyses/DocAnalyses.h"
#include "analyses/ParameterList.h"
#include "tests/analyses/AnalysisDocFixture.h"

namespace {

// Compares the parameter lists that CreateDefaultParameters builds with lists written out by hand,
// position by position. An Entry holds the expected fields of one CPar; small builders make
// entries, operator+ joins groups of them, and Expected picks the whole list for an analysis type.
// ExpectList then checks a built list against it, reading the fields that count for the entry's
// kind. The last two tests look up entries by name instead, for values that depend on the tick,
// the recording length or the document's lists. Built lists hold raw pointers, so tests free them
// with DeleteParameters.
struct Entry {
    int kind;
    std::string name;
    double number = 0.0;
    // State of a flag, or the zero-based index of the current line of a choice; the other kinds
    // leave it 0.
    int value = 0;
    std::string text;    // text, or the current line of a choice
    std::string choices; // lines of a choice, caption of a flag
};
using Entries = std::vector<Entry>;

// Walks the newline-separated lines and returns the one at index. An index that no line has, -1
// included, gives "none", and so does an empty string, for which the loop body does not run.
std::string LineOf(const std::string& choices, int index)
{
    size_t begin = 0;
    for (int i = 0; begin < choices.size(); ++i) {
        // With "None\nBoxcar\nGauss" and index 1 the first pass finds the break at 4 and moves
        // begin to 5; the second finds it at 11 and returns characters 5 to 10, "Boxcar".
        size_t end = choices.find('\n', begin);
        // The last line may lack a newline. Its end is then the end of the string, and begin moves
        // past the size, which stops the loop.
        if (end == std::string::npos)
            end = choices.size();
        if (i == index)
            return choices.substr(begin, end - begin);
        // A list that ends in a newline leaves begin equal to the size here, so no empty extra
        // line is counted: "None\n" has one line, and index 1 gives "none".
        begin = end + 1;
    }
    return "none";
}

Entry Num(const char* name, double v) { return {PAR_NUMBER, name, v, 0, "", ""}; }
// The caption goes into the choices field because ExpectList compares that field with m_Choices; a
// flag written without a caption must therefore have empty m_Choices.
Entry Flag(const char* name, int v, const char* caption = "") { return {PAR_FLAG, name, 0.0, v, "", caption}; }
Entry Choice(const char* name, int index, const std::string& choices)
{
    // The expected text is taken from the same string and index as the choice, so a case gives the
    // index alone and the shown line follows from it.
    return {PAR_CHOICE, name, 0.0, index, LineOf(choices, index), choices};
}
Entry Text(const char* name, const char* text) { return {PAR_TEXT, name, 0.0, 0, text, ""}; }
Entry List(const char* name) { return {PAR_LIST, name, 0.0, 0, "", ""}; }

// The left operand is taken by value, so a chain such as kSelect + kFilter grows a copy and the
// shared constants keep their contents for the next case.
Entries operator+(Entries a, const Entries& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::string kLineStyles = "Dashed\nDotted\n2X Thickness\n3X Thickness\nBlue\nGreen\nRed\nDark Blue\n"
                                "Dark Green\nDark Red\nMagenta\nCyan\nYellow";
// Unlike the line styles, this list opens with None and has no Dashed or Dotted, so one index
// means different lines: 3 is Blue here and 3X Thickness in kLineStyles.
const std::string kGraphStyles = "None\n2X Thickness\n3X Thickness\nBlue\nGreen\nRed\nDark Blue\nDark Green\n"
                                 "Dark Red\nMagenta\nCyan\nYellow";
const std::string kTables = "Fixed\nTable (row)\nTable (col)";
const std::string kNorms = "Counts/Bin\nProbability\nSpikes/Sec";
const std::string kCusum =
    "None\nUse all histogram\nUse preref. as base\nUse all hist.(no conf.)\nUse preref.(no conf.)";
// Odd widths from 1 to 51, so line i reads 2 * i + 1; the index 2 used in kPeak is a width of 5
// bins.
const std::string kPeaks = "1\n3\n5\n7\n9\n11\n13\n15\n17\n19\n21\n23\n25\n27\n29\n31\n33\n35\n37\n39\n41\n43\n"
                           "45\n47\n49\n51";
const std::string kScales = "Color\nGray (white max)\nGray (black max)";
const std::string kMaxFreqs = "5 Hz\n10 Hz\n20 Hz\n50 Hz\n100 Hz\n200 Hz\n500 Hz\n1000 Hz\n2000 Hz\n5000 Hz\n"
                              "10000 Hz\n20000 Hz\n50000 Hz\n100000 Hz";
const std::string kFreqCounts = "32\n64\n128\n256\n512\n1024\n2048\n4096\n8192\n16384";
// The lists of variables and filters end in a newline, while the fixed choices above do not. The
// comparison is exact, so that newline is part of the expected value.
const std::string kRefs = "Event1 [12]\nNeuron02a [300]\n";
const std::string kTsVars = "Neuron01a [100]\nNeuron02a [300]\n";
const std::string kConts = "AD01 [2,4000]\nAD02 [1,100]\n";
const std::string kFilters = "None\nAllFile [1x2]\nTrials [10x2]\n";
// Length in seconds of the recording passed to MakeDoc, and also the expected end of the selected
// range. Some numbers in Expected depend on it, so changing it means working those out again.
constexpr double kEnd = 400.0;

const Entries kSelect = {Choice("Select Data", 0, "All\nFrom Time Range"), Num("Select Data From (sec)", 0.0),
                         Num("Select Data To (sec)", kEnd)};
const Entries kFilter = {Choice("Interval filter", 0, kFilters)};
const Entries kSmooth = {Choice("Smooth", 0, "None\nBoxcar\nGauss"), Num("Sm. width", 3.0)};
// These flags share one name and differ in their captions, so a lookup by name could not tell them
// apart; the check by position and caption can.
const Entries kAddRes = {Flag("Add to Results", 0, "Bin left"), Flag("Add to Results", 0, "Bin middle"),
                         Flag("Add to Results", 0, "Bin right")};
const Entries kMatlab = {Flag("Send to Matlab", 0), Text("Matrix Name", "qel"), Text("Matlab command", "")};
const Entries kExcel = {Choice("Send to Excel", 0, "None\nResults\nSummary"), Text("Sheet Name", "Qel"),
                        Text("TopLeft", "A1")};
// Constants at namespace level are initialised in the order they are written in a source file.
// This sum must stay below the groups it joins, or it would read vectors that are not built yet.
const Entries kAllGroups = kSelect + kFilter + kSmooth + kAddRes + kMatlab + kExcel;
// Confidence limits start with style 0, Dashed, and the mean line with style 1, Dotted, so the two
// lines differ by default.
const Entries kConfidence = {Flag("Draw confidence limits", 0), Num("Confidence (%)", 99.0),
                             Choice("Conf. line style", 0, kLineStyles), Flag("Draw mean freq.", 0),
                             Choice("Mean line style", 1, kLineStyles)};
const Entries kPeak = {Choice("Background", 0, "Bins outside peak\nShoulders"),
                       Choice("Peak width (bins)", 2, kPeaks), Num("Left shoulder (less than)", -0.05),
                       Num("Right shoulder (more than)", 0.05)};
// Shared start of types 3 and 4. Reference 1 is the second line of kRefs, Neuron02a [300].
const Entries kPeriHead = {Choice("Ref. type", 0, kTables), Choice("Reference", 1, kRefs),
                           Num("XMin (sec)", -0.2),          Num("XMax (sec)", 0.2),
                           Num("Bin (sec)", 0.001),          Choice("Normalization", 0, kNorms),
                           Flag("No selfcount", 1)};

// Closes the list of each type from 0 to 25. Placeholders such as <Bin> are compared literally:
// the list must hold the template, not a title with the value filled in.
Entries Title(const char* title) { return {Text("Title", title), Text("Block Parameters", "Block Parameters")}; }

// Rows shared by types 24 and 25. The title is left to the callers because it differs, and type 25
// also puts a Reference in front. There is no data selection or interval filter among these rows.
Entries SpectrogramRows()
{
    // Index 3 is 10 Hz in this list, which starts at 1 Hz, but 50 Hz in kMaxFreqs, which starts at
    // 5 Hz. The count at index 3 is likewise 128 here and 256 in kFreqCounts, so the constants
    // cannot stand in for these strings.
    return Entries{Choice("Max. Freq. (Hz)", 3,
                          "1 Hz\n2 Hz\n5 Hz\n10 Hz\n20 Hz\n50 Hz\n100 Hz\n200 Hz\n500 Hz\n1000 Hz\n2000 Hz\n"
                          "5000 Hz\n10000 Hz\n20000 Hz\n50000 Hz\n100000 Hz"),
                   Choice("Number of Fr. Values", 3,
                          "16\n32\n64\n128\n256\n512\n1024\n2048\n4096\n8192\n16384\n32768\n65536"),
                   Choice("Normalization", 0, "Raw PSD\nLog of PSD (dB)"),
                   Num("Start (sec)", 0.0),
                   Num("Shift (sec)", 10.0),
                   Num("Number of Shifts", 10.0),
                   Num("Show Freq. From", 0.0),
                   Num("Show Freq. To", 100000.0)} +
           kSmooth +
           Entries{Flag("Add to Results", 0, "Freq. bin left"), Flag("Add to Results", 0, "Freq. bin middle"),
                   Flag("Add to Results", 0, "Freq. bin right")} +
           kMatlab + kExcel;
}

// The lists of a recording of 400 s at 40000 ticks per second.
Entries Expected(int type)
{
    // A type without a case falls through to the default and yields one entry, which the size
    // check in EveryTypeInOrder turns into a failure.
    switch (type) {
    // The bin follows the recording: 0.25 % of 400 s is 1 s. The normalization has two lines of
    // its own, without the Probability line of kNorms.
    case 0:
        return Entries{Choice("XMin/XMax type", 0, "Auto\nUser Defined\nTable(row)"), Num("XMin (sec)", 0.0),
                       Num("XMax (sec)", kEnd), Num("Bin (sec)", 1.0),
                       Choice("Normalization", 0, "Counts/Bin\nSpikes/Sec")} +
               kAllGroups + Title("Rate Histograms, bin = <Bin> s");
    case 1:
        return Entries{Num("Min interval (sec)", 0.0), Num("Max interval (sec)", 0.5), Num("Bin (sec)", 0.001),
                       Choice("Normalization", 0, kNorms)} +
               kAllGroups + Title("Interspike Interval Histograms, bin = <BinMS> ms");
    // kAllGroups does not fit, because the confidence rows stand between smoothing and the Add to
    // Results flags. The bin is the 0.001 s floor, as one tick of 1/40000 s is shorter.
    case 2:
        return Entries{Num("XMin (sec)", -0.2), Num("XMax (sec)", 0.2), Num("Bin (sec)", 0.001),
                       Choice("Normalization", 0, kNorms)} +
               kSelect + kFilter + kSmooth + kConfidence + kAddRes + kMatlab + kExcel +
               Title("Autocorrelograms, bin = <BinMS> ms");
    // The filter has a type row directly in front of it, as the reference has in kPeriHead, so
    // either can be fixed or taken from a table.
    case 3:
        return kPeriHead + kSelect + Entries{Choice("Int. filter type", 0, kTables)} + kFilter + kSmooth +
               kConfidence + Entries{Choice("Draw Cusum", 0, kCusum)} + kAddRes + kPeak + kMatlab + kExcel +
               Title("Perievent Histograms, reference = <RefName>, bin = <BinMS> ms");
    // Differs from type 3 by two insertions: the Count bins in filter flag before smoothing and
    // the predictor rows after it. Predictor style 4 is Blue, counted from zero in kLineStyles.
    case 4:
        return kPeriHead + kSelect + Entries{Choice("Int. filter type", 0, kTables)} + kFilter +
               Entries{Flag("Count bins in filter", 0)} + kSmooth +
               Entries{Choice("Shift-predictor", 0, "None\nShift n times\nPST predictor"),
                       Num("Shift times", 5.0), Flag("Subtract predictor", 1),
                       Choice("Predictor line style", 4, kLineStyles)} +
               kConfidence + Entries{Choice("Draw Cusum", 0, kCusum)} + kAddRes + kPeak + kMatlab + kExcel +
               Title("Crosscorrelograms, reference = <RefName>, bin = <BinMS> ms");
    // XMax is 100 s although the selected range runs to the full 400 s, so the two ends must not
    // share a constant.
    case 5:
        return Entries{Num("XMin (sec)", 0.0), Num("XMax (sec)", 100.0)} + kSelect + kFilter +
               Entries{Num("Vert. size (%)", 60.0)} + Title("Rasters");
    // The smoothing choice is named Smooth histogram here, so kSmooth, whose first entry is named
    // Smooth, cannot be used. Sort ref. offers the same lines as Reference and starts on the same
    // one.
    case 6:
        return Entries{Choice("Ref. type", 0, kTables),
                       Choice("Reference", 1, kRefs),
                       Num("XMin (sec)", -0.2),
                       Num("XMax (sec)", 0.2),
                       List("Markers"),
                       List("Background Intervals"),
                       Choice("Sort trials", 0, "None\nAscending\nDescending"),
                       Choice("Sort event", 0,
                              "First after reference\nLast before reference\nClosest to reference"),
                       Choice("Sort ref.", 1, kRefs),
                       Choice("Histogram", 0, "None\nBelow"),
                       Num("Hist. height(%)", 45.0),
                       Num("Bin (sec)", 0.001),
                       Choice("Normalization", 0, kNorms),
                       Flag("No selfcount", 1)} +
               kSelect + Entries{Choice("Int. filter type", 0, kTables)} + kFilter +
               Entries{Choice("Smooth histogram", 0, "None\nBoxcar\nGauss"), Num("Sm. width", 3.0)} +
               Title("Perievent Rasters, reference = <RefName>, bin = <BinMS> ms");
    // Reference counts in kRefs and Bottom Neuron in kTsVars, so they start on Neuron02a and
    // Neuron01a. The Excel choice has two more lines for the diagonals, which is why kExcel is
    // replaced by entries of its own.
    case 7:
        return Entries{Num("XMin (sec)", -0.2),
                       Num("XMax (sec)", 0.2),
                       Num("Bin (sec)", 0.01),
                       Choice("Reference", 1, kRefs),
                       Choice("Bottom Neuron", 0, kTsVars),
                       Num("Diag", 0.01),
                       Choice("Normalization", 2, "Raw JPSTH\nJPSTH-PSTHpred\n(JPSTH-PSTHpred)/SDpred")} +
               kSelect + kFilter +
               Entries{Choice("Smooth histogram", 0, "None\nBoxcar\nGauss"), Num("Sm. width", 3.0)} + kMatlab +
               Entries{Choice("Send to Excel", 0, "None\nResults\nSummary\nMain Diagonals\nCorrelation Diagonals"),
                       Text("Sheet Name", "Qel"), Text("TopLeft", "A1"), Choice("Matrix Scale", 0, kScales),
                       Num("Font size (% matrix)", 10.0)} +
               Title("Joint PSTH, reference = <RefName>, bin = <BinMS> ms");
    // Types 8, 9, 10 and 12 have neither a data selection nor an interval filter, unlike types 5
    // and 11; adding those groups would break the size check.
    case 8:
        return Entries{Num("XMin (sec)", 0.0), Num("XMax (sec)", 100.0), Flag("Draw Ticks", 0)} +
               Title("Cumulative Activity Displays");
    case 9:
        return Entries{Num("XMin (sec)", 0.0), Num("XMax (sec)", 100.0),
                       Choice("Graph Style", 0, "Lines\nPoints")} +
               Title("Instantaneous Firing Frequencies");
    case 10:
        return Entries{Num("XMin (sec)", 0.0), Num("XMax (sec)", 100.0)} + Title("Interspike Intervals vs Time");
    case 11:
        return Entries{Num("Min int. (sec)", 0.0), Num("Max int. (sec)", 0.5)} + kSelect + kFilter +
               Title("Poincare Plots (i-th ISI vs i+1-th ISI)");
    case 12:
        return Entries{Num("XMin (sec)", 0.0), Num("XMax (sec)", 100.0), Choice("Reference", 1, kRefs),
                       Choice("Distance", 0, "Linear\nInverted")} +
               Title("Distance to the Nearest Spike, reference = <RefName>");
    case 13:
        return Entries{Choice("Reference", 1, kRefs), Num("XMin (sec)", -1.0), Num("XMax (sec)", 1.0),
                       Num("Bin (sec)", 0.1), Choice("Normalization", 0, "Counts/Bin\nSpikes/Sec"),
                       Flag("No selfcount", 1)} +
               kSelect + kFilter + kMatlab + kExcel +
               Title("Trial Bin Counts, reference = <RefName>, bin = <BinMS> ms");
    // Normalization 2 is "Log of PSD(dB)", without the space that the spectrogram rows have before
    // the bracket. Strings are compared character by character, so the two spellings must stay
    // apart.
    case 14:
        return Entries{Choice("Max. Freq. (Hz)", 3, kMaxFreqs), Choice("Number of fr. values", 3, kFreqCounts),
                       Num("Show Freq. From", 0.0), Num("Show Freq. To", 100000.0),
                       Choice("Normalization", 2, "Raw PSD\n% of total PSD\nLog of PSD(dB)")} +
               kAllGroups + Title("Power Spectral Densities");
    // Rate Hist. Bin. is a hundredth of the recording, 4 s of 400 s; the 55 s case further down
    // expects 0.55 s by the same ratio.
    case 15:
        return Entries{Choice("Algorithm", 0, "Max Interval\nSurprise"),
                       Num("Max Int. (sec)", 0.01),
                       Num("Max End Int.", 0.01),
                       Num("Min Interburst Int.", 0.01),
                       Num("Min Burst Duration", 0.02),
                       Num("Min Num. Spikes", 4.0),
                       Num("Min Surprise", 2.0),
                       Num("Rate Hist. Bin.", 4.0),
                       Choice("Rate Hist. Units", 0, "Bursts/Second\nBursts/Minute")} +
               kSelect + kFilter + kExcel + Title("<DefYLabel>");
    case 16:
        return Entries{Num("Bin (sec)", 1.0), Text("Vectors Prefix", "pca1")} + kSelect + kFilter + kMatlab +
               kExcel + Title("Principal Component Analysis");
    // The duration is a tenth of the recording, 40 s of 400 s, while the shift is 10 s. The 55 s
    // and 3000 s cases further down show how these values move with the length.
    case 17:
        return Entries{Choice("Reference", 1, kRefs),
                       Num("XMinPSTH (sec)", -0.2),
                       Num("XMaxPSTH (sec)", 0.2),
                       Num("BinPSTH (sec)", 0.01),
                       Num("Start (sec)", 0.0),
                       Num("Duration (sec)", 40.0),
                       Num("Shift (sec)", 10.0),
                       Num("Number of shifts", 20.0),
                       Choice("Normalization", 0, kNorms),
                       Flag("No selfcount", 1)} +
               kSmooth + kMatlab + kExcel + Entries{Choice("Matrix Scale", 0, kScales)} +
               Title("PSTH versus Time, reference = <RefName>, bin = <BinMS> ms");
    // The reference comes from the continuous variables alone, so it starts at index 0, AD01,
    // instead of the index 1 used with kRefs.
    case 18:
        return Entries{Choice("Reference", 0, kConts), Num("XMin (sec)", -0.1), Num("XMax (sec)", 0.1),
                       Choice("Bin Type", 0, "Auto\nUser Defined"), Num("Bin (sec)", 0.002)} +
               kAllGroups + Title("Correlations, reference = <RefName>");
    // SD Graph is the one curve that starts switched on, through its line Default; ISI and CV take
    // kGraphStyles, where index 0 is None.
    case 19:
        return Entries{Choice("Reference", 1, kRefs), Num("XMin (sec)", 0.0), Num("XMax (sec)", 0.05),
                       Num("Bin (sec)", 0.0002)} +
               kSelect + kFilter +
               Entries{Choice("ISI Graph", 0, kGraphStyles), Choice("SD Graph", 1, "None\nDefault"),
                       Choice("CV Graph", 0, kGraphStyles), Num("CV Graph Max", 1.0)} +
               kAddRes + Title("Regularity Analysis, reference = <RefName>, bin = <BinMS> ms");
    // Both positions start on the first continuous variable, AD01. Display 4 counts from zero and
    // so means Spike Counts, not the fourth line, Number of Visits.
    case 20:
        return Entries{Choice("X Position", 0, kConts),
                       Choice("Y Position", 0, kConts),
                       Choice("Fix Positions", 0, "None\nUse 4 Neighbors\nIgnore bad"),
                       Num("Fix Threshold", 16.0),
                       Num("Fix Bad X", 0.0),
                       Num("Fix Bad Y", 0.0),
                       Num("X Min", 0.0),
                       Num("X Max", 256.0),
                       Num("Y Min", 0.0),
                       Num("Y Max", 256.0),
                       Num("Number of Bins (X)", 16.0),
                       Num("Number of Bins (Y)", 16.0),
                       Choice("Display", 4,
                              "Path\nFiring Positions\nTime Spent\nNumber of Visits\nSpike Counts\nFiring Rates"),
                       Num("Min. Time Spent", 0.25),
                       Num("Min. Visits", 3.0)} +
               kSelect + kFilter +
               Entries{Flag("Draw Grid", 1), Choice("Smooth Matrix", 0, "None\nGauss"), Num("Smooth Radius", 3.0),
                       Choice("Smooth Colors", 0, "None\nBicubic Spline"), Choice("Matrix Scale", 0, kScales),
                       Flag("Bins with Num.Vis.<Min", 0, "Show in black"),
                       Flag("Bins w/Time Spent<Min", 0, "Show in black")} +
               kMatlab + kExcel + Title("Place Cell Analysis: <PlaceDisplay>");
    // The window lies before the reference, from -0.5 to 0 s, and the 0.1 s bin divides it into
    // five; the slice at -0.2 s falls inside it.
    case 21:
        return Entries{Choice("Reference", 1, kRefs),
                       Text("Stim. Sequence File", ""),
                       Num("Char. per Pixel", 1.0),
                       Num("Pixels in Row", 16.0),
                       Num("Rows in Image", 16.0),
                       Num("X Min (deg)", 0.0),
                       Num("X Max (deg)", 4.0),
                       Num("Y Min (deg)", 0.0),
                       Num("Y Max (deg)", 4.0),
                       Num("Time Min (sec)", -0.5),
                       Num("Time Max (sec)", 0.0),
                       Num("Time Bin (sec)", 0.1),
                       Choice("Display", 0, "X vs. Y\nX vs. Time\nY vs. Time"),
                       Num("Show Slice At", -0.2),
                       Num("Z Min", 0.0),
                       Num("Z Max", 1.0),
                       Choice("Smooth Colors", 0, "None\nBicubic Spline"),
                       Choice("Matrix Scale", 0, kScales)} +
               kMatlab + kExcel + Entries{Flag("Save 3D Matrix", 0), Text("Save File", "")} +
               Title("Reverse Correlation: <RevCorDisplay>");
    // Bin middle is not among the result flags here, so kAddRes would add an entry and shift
    // everything after it.
    case 22:
        return Entries{Choice("Ref. type", 0, kTables), Choice("Reference", 1, kRefs), Flag("No selfcount", 1),
                       List("Epochs")} +
               kSelect + Entries{Choice("Int. filter type", 0, kTables)} + kFilter +
               Entries{Flag("Add to Results", 0, "Bin left"), Flag("Add to Results", 0, "Bin right")} + kMatlab +
               kExcel + Title("Epoch Counts, reference = <RefName>");
    // The two strings join into one choice because kTsVars ends in a newline; without it Neuron02a
    // and AD01 would run together on one line. Index 0 is Neuron01a [100].
    case 23:
        return Entries{Choice("Reference", 0, kTsVars + kConts), Choice("Max. Freq. (Hz)", 3, kMaxFreqs),
                       Choice("Number of fr. values", 3, kFreqCounts), Num("Show Freq. From", 0.0),
                       Num("Show Freq. To", 100000.0)} +
               kAllGroups + Title("Coherence Analysis, reference = <RefName>");
    case 24: return SpectrogramRows() + Title("Spectrogram Analysis");
    case 25:
        return Entries{Choice("Reference", 1, kRefs)} + SpectrogramRows() + Title("Perievent Spectrogram Analysis");
    // Type numbers outside the range get this single entry and no title.
    default: return {Text("Block Parameters", "Block Parameters")};
    }
}

// A fatal check leaves this helper but not the test that called it, so the caller still frees its
// list and goes on.
void ExpectList(const ParList& list, const Entries& expected, int type)
{
    // Equal sizes keep expected[i] within bounds in the loop below.
    ASSERT_EQ(list.size(), expected.size()) << "type " << type;
    for (size_t i = 0; i < list.size(); ++i) {
        const CPar* par = list[i];
        const Entry& e = expected[i];
        SCOPED_TRACE("type " + std::to_string(type) + " entry " + std::to_string(i) + " " + e.name);
        ASSERT_NE(par, nullptr);
        EXPECT_EQ(par->m_Name, e.name);
        // The switch picks fields by the expected kind, so a wrong kind ends the comparison here
        // instead of adding failures about fields that do not belong to it.
        ASSERT_EQ(par->m_Type, e.kind);
        switch (e.kind) {
        // The tolerance absorbs rounding in values computed from the tick or the length, yet is
        // far smaller than one tick, 0.000025 s at 40000 per second.
        case PAR_NUMBER: EXPECT_NEAR(par->m_Value, e.number, 1e-12); break;
        case PAR_FLAG:
            EXPECT_EQ(par->m_IntValue, e.value);
            EXPECT_EQ(par->m_Choices, e.choices);
            break;
        case PAR_CHOICE:
            EXPECT_EQ(par->m_IntValue, e.value);
            EXPECT_EQ(par->m_Choices, e.choices);
            EXPECT_EQ(par->m_Text, e.text);
            break;
        case PAR_TEXT: EXPECT_EQ(par->m_Text, e.text); break;
        case PAR_LIST: EXPECT_TRUE(par->m_SubValues.empty()); break;
        default: ADD_FAILURE() << "unexpected kind";
        }
    }
}

class DefaultParametersTest : public AnalysisDocTest {};

} // namespace

TEST_F(DefaultParametersTest, EveryTypeInOrder)
{
    auto doc = MakeDoc(40000.0, kEnd);
    // Runs one step past both ends: -1 and kAnalysisTypeCount must give the single entry of the
    // default case.
    for (int type = -1; type <= kAnalysisTypeCount; ++type) {
        if (type >= 0 && type < kAnalysisTypeCount) {
            // Without this check, a new type missing from both the code and Expected could match
            // on the lone default entry. A failure ends the test before a list is built, so
            // nothing is left to free.
            ASSERT_GT(Expected(type).size(), 1u) << "type " << type << ": add its default list to Expected()";
        }
        ParList list;
        CreateDefaultParameters(*doc, type, list);
        ExpectList(list, Expected(type), type);
        DeleteParameters(list);
    }
}

TEST_F(DefaultParametersTest, OldEntriesAreDeletedFirst)
{
    auto doc = MakeDoc(40000.0, kEnd);
    // The list starts with an old entry and a null pointer, so the function has to get past a gap
    // while it clears the list.
    ParList list{new CPar("Old", 1.0), nullptr};
    CreateDefaultParameters(*doc, 10, list);
    ExpectList(list, Expected(10), 10);
    // The second call receives the four entries of type 10 as old content; a size of 1 shows that
    // they were replaced and not appended to.
    CreateDefaultParameters(*doc, kAnalysisTypeCount, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->m_Name, "Block Parameters");
    DeleteParameters(list);
}

TEST_F(DefaultParametersTest, BinsFollowTheTickAndTheRecording)
{
    // For the 1 s recording, 0.25 % is 0.0025 s or 2.5 ticks, which becomes 3 ticks, 0.003 s. At
    // 40 ticks per second one tick is 0.025 s, longer than the 0.01 s type 7 otherwise gets. The
    // type 17 rows fit a tenth of the length with upper limits: 55 s gives 5.5 s for duration and
    // shift, 3000 s gives 100 s and 10 s.
    const struct {
        double frequency, end;
        int type;
        const char* name;
        double expected;
    } cases[] = {
        {500.0, 400.0, 2, "Bin (sec)", 0.002},       // one tick is above the floor
        {40000.0, 400.0, 2, "Bin (sec)", 0.001},     // the floor
        {40.0, 400.0, 7, "Bin (sec)", 0.025},        //
        {40000.0, 400.0, 0, "Bin (sec)", 1.0},       // 0.25 % of the recording
        {1000.0, 1.0, 0, "Bin (sec)", 0.003},        // 2.5 ticks round up
        {1000.0, 0.0, 0, "Bin (sec)", 0.001},        // never below one tick
        {1000.0, 3000.0, 17, "Duration (sec)", 100.0},
        {1000.0, 3000.0, 17, "Shift (sec)", 10.0},
        {1000.0, 3000.0, 17, "Number of shifts", 20.0},
        {1000.0, 55.0, 17, "Duration (sec)", 5.5},
        {1000.0, 55.0, 17, "Shift (sec)", 5.5},
        {1000.0, 55.0, 17, "Number of shifts", 5.0},
        {1000.0, 55.0, 24, "Shift (sec)", 5.5},
        {1000.0, 55.0, 15, "Rate Hist. Bin.", 0.55},
        {1000.0, 1200.0, 5, "Select Data To (sec)", 1200.0},
    };
    for (const auto& c : cases) {
        auto doc = MakeDoc(c.frequency, c.end);
        ParList list;
        CreateDefaultParameters(*doc, c.type, list);
        // NAN is the fallback for a name that is not found. No distance to it is within the
        // tolerance, so a renamed parameter fails here and cannot match by chance.
        EXPECT_NEAR(GetParameterDouble(list, ParameterName::FromText(c.name), NAN), c.expected, 1e-12)
            << c.frequency << " Hz, " << c.end << " s, type " << c.type << " " << c.name;
        DeleteParameters(list);
    }
}

TEST_F(DefaultParametersTest, DocumentWithoutReferencesOrFilters)
{
    auto doc = MakeDoc(1000.0, 10.0);
    doc->m_ReferenceVarList.clear();
    // With an empty list there is no line to point at. The entry must keep -1 and show "none", not
    // move to index 0.
    doc->m_DefaultReferenceIndex = -1;
    // The filter list still has its None line, so unlike the reference it keeps a valid index 0
    // and a real text.
    doc->m_IntervalFilterList = "None\n";
    ParList list;
    // Type 3 has both a Reference and an Interval filter entry, so one list covers both
    // situations.
    CreateDefaultParameters(*doc, 3, list);
    const CPar* ref = FindParameter(list, ParameterName::FromText("Reference"));
    // Fatal, because the checks after it read through the pointer.
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->m_IntValue, -1);
    EXPECT_EQ(ref->m_Choices, "");
    EXPECT_EQ(ref->m_Text, "none");
    const CPar* filter = FindParameter(list, ParameterName::FromText("Interval filter"));
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->m_Choices, "None\n");
    EXPECT_EQ(filter->m_IntValue, 0);
    EXPECT_EQ(filter->m_Text, "None");
    DeleteParameters(list);
}
