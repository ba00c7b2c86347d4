#pragma once
// What the "Analysis Properties" sheets show: one description per page
// (caption, fields, named rules) and one row per analysis type listing its
// pages in order. The sheet model (block/AnalysisSheet.h) reads and writes
// parameters from these tables and the Qt side builds every page from them,
// so a page is a table entry, not a class of its own.
#include <string>
#include <vector>

#include "analyses/AnalysisTypes.h"
#include "analyses/ParameterNames.h"

// How a field is shown.
enum class PageControl {
    Edit,           // number or text edit
    Radio,          // radio group; value = index of the checked button
    Combo,          // drop-down list of fixed entries; value = entry index
    Check,          // check box, 0 or 1
    LineStyle,      // the 13 line styles
    RegularityLine, // "None" and 11 line styles of the regularity page
    Variables,      // drop-down list of document variables
    BinFlags,       // three check boxes of bin positions
    Button,         // opens one of the page's dialogs
    Note,           // a line of text
    Hidden,         // held by the page, edited in one of its dialogs
    EpochTable,     // the grid of the "Epochs" object
};

// How a value moves between the parameter list and the field.
enum class ValueKind {
    None, // not a parameter
    I,    // integer (choice index or flag)
    D,    // double
    S,    // text
    N,    // double shown as an int truncated toward zero, stored as the int
    R,    // double shown as an int rounded half up, stored as the int
    F,    // the three bin-position flags
};

// Where the value comes from when the list has no such parameter.
enum class FallbackKind {
    Value,             // number (or text for S)
    EndTime,           // the document's end in seconds
    EndTimeTimes,      // end in seconds times number
    EndTimeTimesRound, // end in seconds times number, rounded half up
    OneTickAtLeast,    // one tick when longer than number, else number
    CurrentReference,  // the document's current reference index
    CurrentTimestamp,  // the document's current timestamp-variable index
    TimesField,        // number times the value already read of field `base`
};

enum class VariableSource {
    None,
    References,      // display names of the reference candidates
    Timestamps,      // display names of the timestamp variables
    IntervalFilters, // "None", then the interval variables
    Continuous,      // display names of the continuous variables
    ContinuousNames, // names of the continuous variables
    TimestampsThenContinuous,
};

struct PageField {
    PageControl control = PageControl::Edit;
    const char* label = "";   // control text; the group title of a radio group
    ParameterName name;       // parameter name
    ValueKind kind = ValueKind::None;
    FallbackKind fallback = FallbackKind::Value;
    double number = 0.0;      // fallback value or factor
    const char* text = "";    // fallback text of S fields
    ParameterName base;       // the field TimesField multiplies
    const char* choices = ""; // entries of Radio and Combo, "\n" between
    VariableSource vars = VariableSource::None;
    const char* dialog = nullptr; // class of the dialog a Button opens
    // Range check when the page is read back.
    bool ranged = false;
    double lo = 0.0;
    double hi = 0.0;
    // Enabled only while field `enableWhen` holds `enableValue`.
    ParameterName enableWhen;
    int enableValue = 1;
    // The titled group box the field sits in; the fields of one group are
    // shown together where its first field stands.
    const char* group = nullptr;
    // Fields that belong together without a title of their own (a check box,
    // its value and the style of the line it draws): framed together where
    // the first of them stands. Read in their own order, like any field.
    const char* cluster = nullptr;
    // Integer edits (I, N, R) refuse non-integers; D edits non-numbers.
    bool IsIntegerEdit() const { return kind == ValueKind::I || kind == ValueKind::N || kind == ValueKind::R; }
};

// Rules a page runs besides its fields' own.
enum PageRule : unsigned {
    kRuleStandardBoxes = 1u << 0,   // "Show analysis in a new window", "Save these parameter values as default"
    kRuleFilterType = 1u << 1,      // fixed-or-list "Interval filter" ("int 0")
    kRuleShiftPredictor = 1u << 2,  // shift predictor only with one filter other than "None"
    kRuleReferenceType = 1u << 3,   // fixed-or-list "Reference" ("ref 0")
    kRuleXRangeType = 1u << 4,      // "XMin/XMax type" of the rate histogram
    kRuleAutoBin = 1u << 5,         // bin from the continuous reference's sampling rate
    kRuleNormalizationMax1 = 1u << 6, // "Normalization" above 1 shown as 1
    kRulePerieventReference = 1u << 7, // reference list only in perievent mode
    kRuleGraph = 1u << 8,           // the model graph's five style fields
    kRuleRasterGraph = 1u << 9,     // ... and its raster fields
    kRuleSmoothing = 1u << 10,      // the smoothing parameter's name comes from the sheet
};

struct AnalysisPageDesc {
    const char* className = "";
    const char* caption = "";
    unsigned rules = 0;
    std::vector<PageField> fields;
    // Parameter objects the page edits as a whole (tables of references,
    // filters, ranges, markers, epochs).
    std::vector<ParameterName> objects;
};

struct AnalysisSheetDesc {
    AnalysisType type = AnalysisType::RateHistogram;
    const char* name = "";
    std::vector<const char*> pages; // class names in tab order
    int firstPageMode = 0;          // crosscorrelogram / perievent mode of the first page
    ParameterName smoothName = ParamName::kSmooth;
    bool freqBins = false;          // the frequency bin positions
    bool excelDiagonals = false;
    bool refuseOutdatedSpectrum = false;
};

inline constexpr int kAnalysisSheetCount = kAnalysisTypeCount;

// Null for a class without a description.
const AnalysisPageDesc* FindAnalysisPage(const std::string& className);
// Null outside 0..25.
const AnalysisSheetDesc* GetAnalysisSheetDesc(int type);

// The 13 entries of line-style lists and the 12 of the regularity page.
const std::vector<std::string>& LineStyleNames();
const std::vector<std::string>& RegularityLineNames();

// Lines of a "\n"-separated list.
std::vector<std::string> SplitChoiceLines(const char* choices);

// The message "This is a version 1 template ..." of outdated spectrum lists.
extern const char* const kVersion1SpectrumMessage;
