#pragma once
// What the analysis window, its graphs, the 3D view and the parameter grid
// know of each analysis type: one row per type, so that a set of types is a
// column here instead of a list of numbers in each place that asks.

#include "analyses/AnalysisTypes.h"
#include "analyses/ParameterNames.h"

// How the X range commands (zoom in, zoom out, shift) move the range.
enum class XRangeKind {
    None,   // no range of its own: the commands only recalculate
    MinMax, // a minimum and a maximum parameter, perhaps with a bin
    Shifts, // the spectrogram: "Start (sec)" and "Number of Shifts"
};

enum class XRangeBin {
    None,
    Rescaled, // follows the range when bins are recalculated
    SizeOnly, // only refuses a zoom in below two bins
};

struct XRangeRule {
    XRangeKind m_Kind = XRangeKind::None;
    ParameterName m_Min{};
    ParameterName m_Max{};
    double m_MinDefault = 0.0;
    double m_MaxDefault = 0.0;
    bool m_MaxDefaultIsEnd = false; // the end of the recording instead of m_MaxDefault
    ParameterName m_Bin{};
    XRangeBin m_BinKind = XRangeBin::None;
    double m_BinOnDecrease = 0.0;
    double m_BinOnIncrease = 0.0;
    double m_BinForSizeTest = 0.0;
    bool m_KeepZeroMinimum = false; // on zoom in
    bool m_FloorAtZero = false;     // on zoom out
    // A shift reads missing ends as 0 and 100 instead of the defaults above.
    bool m_ShiftDefaults = false;
};

// The columns of the numerical results.
enum class ResultLayout {
    Plain,          // one column per result
    Matrix,         // every column of every result's matrix
    ShiftPredictor, // three columns a graph when "Shift-predictor" is on, else plain
    Regularity,     // two or three columns a graph ("CV Graph")
    Spectrogram,    // every shift vector of every graph
};

// What a graph of the type draws in its plot rectangle.
enum class GraphDrawing {
    None,
    ColumnOrWaveforms,        // the rate histogram: its column, or the waveforms of a reference
    Column,                   // a histogram or curve of the first column
    ColumnWithReferenceLines, // the autocorrelogram
    CusumSplit,               // the histogram, below a cumulative sum when asked
    TimestampRaster,
    PerieventComposition,     // rasters under a histogram
    JointPsth,
    Cumulative,
    InstantFrequency, // the three event plots keep to lines (no bars)
    IntervalsVsTime,
    ValuesVsTime,
    PoincareMap,
    ColorMatrix,
    PsthMatrix, // a colour matrix whose trials run top down
    RegularityGraphs,
    PlaceCellMap,
    ReverseCorrelationMap,
    SpectrogramMatrix, // a colour matrix always in its own range
};

// What the 3D view makes of the results.
enum class SceneShape {
    None,
    Stack,  // the graphs' columns side by side
    Matrix, // one result's matrix
};

// The reference and interval-filter rows of the perievent analyses, which can
// hold a table of references or filters instead of one choice.
enum class RefFilterRows {
    None,
    Perievent,        // a reference table forbids nothing else
    Crosscorrelogram, // a reference table fixes the filter type; a filter table drops the shift predictor
};

enum class XTitleRule {
    Time,    // "Time" and the axis' unit
    Text,    // m_XTitle
    TextAndUnit, // m_XTitle and the axis' unit
    Display, // the reverse correlation's "Display" names the axis
};

enum class YTitleRule {
    Text,            // m_YTitle
    RateHistogram,   // the histogram units without the probability line
    Histogram,       // the histogram units; m_YTitle names the unit of signals
    IntervalUnits,   // the histogram units by "Normalization"
    PerieventRaster, // the units when "Histogram" is on
    Distance,        // by "Distance"
    Spectrum,        // by "Normalization"
    BurstRate,       // by "Rate Hist. Units"
    Regularity,      // "CV" for the CV graph alone
    Display,         // by the reverse correlation's "Display"
};

// The style the block gives its graph with the default axis titles.
enum class NewGraphStyle {
    FilledHistogram,
    Histogram, // without fill
    Polyline,
    VerticalLines,
    FilledBars,
    WhiteFilledBars, // the epoch counts
    Unchanged,       // the graph keeps its own (its results draw otherwise)
};

// How "Bin (sec)" and the range follow the document the block is laid on.
enum class DocumentBinRule {
    None,
    AtLeastOneTick, // the bin raised to one tick (0.001 s when missing)
    RateHistogram,  // ... (0.25 % of the recording when missing), the range by "XMin/XMax type"
};

struct AnalysisDescriptor {
    AnalysisType m_Type; // in the row for no type, a number outside 0..25
    XRangeRule m_XRange = {};
    ResultLayout m_ResultLayout = ResultLayout::Plain;
    // The block's "Color Scale Properties" rewrite the results'
    // "ColorScaleMin"/"ColorScaleMax" (local, global or fixed). This differs
    // from m_YAxisColorBar on purpose: the joint PSTH draws its matrix with
    // hidden axes and takes the range from its result, which the settings
    // fix; the reverse correlation shows the bar of its own result's range,
    // which no setting changes.
    bool m_ColorScaleSettings = false;
    // The Y axis draws the colour bar of a colour map (and its width is
    // measured so) instead of plain numbers.
    bool m_YAxisColorBar = false;
    bool m_HideXAxis = false;
    bool m_HideYAxis = false;
    GraphDrawing m_Drawing = GraphDrawing::None;
    SceneShape m_Scene = SceneShape::None;
    // The graph window offers "View ... in 3D" for the type.
    bool m_Offers3DView = true;
    RefFilterRows m_RefFilterRows = RefFilterRows::None;
    // "XMin/XMax type" chooses the whole recording, a fixed range or a table
    // of ranges (the rate histogram).
    bool m_RangeTypeChoice = false;
    XTitleRule m_XTitleRule = XTitleRule::Time;
    const char* m_XTitle = nullptr;
    YTitleRule m_YTitleRule = YTitleRule::Text;
    const char* m_YTitle = " ";
    NewGraphStyle m_GraphStyle = NewGraphStyle::FilledHistogram;
    DocumentBinRule m_DocumentBin = DocumentBinRule::None;
    // The graph window's command that opens the 3D view.
    const char* m_View3DText = "View Histograms in 3D";
};

const AnalysisDescriptor& DescribeAnalysis(AnalysisType type);
// The row of a stored number; outside 0..25 a row that asks for nothing (no
// range, plain results, no drawing), as such a block has no results.
const AnalysisDescriptor& DescribeAnalysis(int number);
