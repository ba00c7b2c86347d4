#pragma once
// The 26 analysis types and one row of each type's own facts: its names (the
// "Function" choice, the default template, the menus, the analyses tree, the
// variables sheet), its command ids, its help page, its computation and its
// default parameters. The rows are in AnalysisTypes.cpp; what the windows
// draw of a type is its row in AnalysisDescriptors.cpp.

#include <optional>
#include <string>

#include "analyses/ParameterList.h"

class CBlock;
class CPar;
class CQelDoc;
class IAnalysisView;
class IDocData;

inline constexpr int kAnalysisTypeCount = 26;

// The analysis types in their stored order: a .qel file and a template keep
// the number, the code names the type.
enum class AnalysisType : int {
    RateHistogram,       // 0
    IntervalHistogram,   // 1
    Autocorrelogram,     // 2
    PerieventHistogram,  // 3
    Crosscorrelogram,    // 4
    Raster,              // 5
    PerieventRaster,     // 6
    JointPsth,           // 7
    CumulativeGraph,     // 8
    InstantFrequency,    // 9
    IntervalsVsTime,     // 10
    PoincareMap,         // 11
    SynchronyVsTime,     // 12
    TrialBinCounts,      // 13
    PowerSpectra,        // 14
    Bursts,              // 15
    PrincipalComponents, // 16
    PsthVsTime,          // 17
    CorrWithContinuous,  // 18
    Regularity,          // 19
    PlaceCells,          // 20
    ReverseCorrelation,  // 21
    EpochCounts,         // 22
    Coherence,           // 23
    Spectrogram,         // 24
    PeriSpectrogram,     // 25
};

// The number a file and a template store for the type (CBlock::m_Type).
constexpr int AnalysisTypeNumber(AnalysisType type)
{
    return static_cast<int>(type);
}

// The one way from a stored number to a type: none outside 0..25. A block
// keeps such a number as it was read, and the dispatcher refuses it.
constexpr std::optional<AnalysisType> AnalysisTypeFromNumber(int number)
{
    if (number < 0 || number >= kAnalysisTypeCount)
        return std::nullopt;
    return static_cast<AnalysisType>(number);
}

// The shared contract of a computation: read the parameters by name, take
// the variables from the view, append one result list per graph after
// *firstGraph leading bin columns, return 1; or return 0 after storing the
// document's m_LastError (or showing a message) and leaving no results
// behind. Results sent to Excel name the block (null outside an analysis
// window).
using AnalysisCompute = int (*)(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph,
                                IAnalysisView* view, CBlock* block);

// The checks of a computation's own parameters (a bin, a range, a width, a
// reference's line), which need no memory: 0 after the message or with the
// document's m_LastError set, as the computation refuses them. The
// dispatcher runs them before the computation's first ask for memory, so an
// invalid parameter is refused with its own reason in any room, and a page
// kept aside for a stop never gives way to a computation that would be
// refused anyway. The computation still makes the same checks itself.
using AnalysisCheck = int (*)(CQelDoc& doc, const ParList& params);

// Appends the type's default list up to and including its "Title"
// (DefaultParameters.h). continuousList: one display name and "\n" per
// continuous variable of the document.
using AddDefaultParametersFunction = void (*)(ParList& list, IDocData& data, const std::string& continuousList);

// A button of the variables sheet's "Available Analyses" column.
struct AnalysisButtonText {
    const char* m_Text = nullptr; // null: no button and no row
    const char* m_Tip = nullptr;
    const char* m_DataTypes = nullptr; // "Supported Data Types:"
};

struct AnalysisTypeInfo {
    AnalysisType m_Type;
    // Its line of the block's "Function" choice; null: chosen only by its
    // number (a template), shown in the grid by its short name (type 25).
    const char* m_FunctionName = nullptr;
    const char* m_ShortName = "";         // "Default/" + short name + ".qtp", "analysis-" + short name + ".html"
    const char* m_MenuText = nullptr;     // null for type 25
    int m_CommandId = 0;                  // 0 for type 25
    int m_ContextCommandId = 0;           // the graph window's context menu
    const char* m_DefaultsName = "";      // "Save Current Parameters As Defaults for <name> Analysis"
    const char* m_TreeName = nullptr;     // the main window's analyses tree; null: not in the tree
    AnalysisButtonText m_Button = {};
    // The resource number of the parameter page whose help context opens
    // the type's help page; 0 where F1 on the page finds the type through
    // its sheet instead (the cumulative graph, the spectrograms' shared page).
    int m_HelpPage = 0;
    AnalysisCompute m_Compute = nullptr;
    AnalysisCheck m_CheckParameters = nullptr;
    AddDefaultParametersFunction m_AddDefaults = nullptr;
};

// Null for a type outside 0..25.
const AnalysisTypeInfo* GetAnalysisTypeInfo(int type);
const AnalysisTypeInfo* GetAnalysisTypeInfo(AnalysisType type);
// The "Function" line, or the short name of a type without one (type 25).
const char* GetAnalysisName(const AnalysisTypeInfo& info);
// Walks up to the empty name that follows type 25: "" outside 0..25.
const char* GetAnalysisShortName(int type);

// The block's "Function" choice lists the types that have a line
// (m_FunctionName), in type order, "\n"-separated; a line's index is its
// place in that list, not a type number (line 24 is type 24 only because
// types 0 to 24 all have one).
const std::string& GetAnalysisFunctionList();
// The number of lines (25: types 0 to 24).
int GetAnalysisFunctionLineCount();
// The line of a type, or -1 for a type without one and outside the types.
int GetAnalysisFunctionLine(int type);
// The type of a line, or -1 outside the lines.
int GetAnalysisTypeOfFunctionLine(int line);
// The block's "Function" entry for its stored number: the lines above with
// the type's own chosen; a type without a line adds its short name as one
// more line and chooses that; a number that names no type stays the index,
// which chooses no line.
CPar* NewAnalysisFunctionChoice(int number);
// The stored number of the line an entry made so has chosen (a number that
// names no type comes back as it went in).
int GetAnalysisFunctionChoiceNumber(const CPar& function);

// The variables sheet's "Available Analyses" buttons: the types that have
// one (m_Button.m_Text), in type order, one row each.
int GetAnalysisButtonCount();
// The type of button n (0 on the sheet's first analysis row), or -1.
int GetAnalysisTypeOfButton(int button);
// The type a "Select Analysis Type" command id selects (either menu), or -1.
int GetAnalysisTypeFromCommand(int commandId);

