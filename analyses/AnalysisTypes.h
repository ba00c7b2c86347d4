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
class CQelDoc;
class IAnalysisView;
class IDocData;

inline constexpr int kAnalysisTypeCount = 26;

// The analysis types in their stored order: a .qel file, a template and the
// "Function" choice keep the number, the code names the type.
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

// The number a file and the "Function" choice store for the type.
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

// Appends the type's default list up to and including its "Title"
// (DefaultParameters.h). continuousList: one display name and "\n" per
// continuous variable of the document.
using AddDefaultParametersFunction = void (*)(ParList& list, IDocData& data, const std::string& continuousList);

// A button of the variables sheet's "Available Analyses" column.
struct AnalysisButtonText {
    const char* m_Text = nullptr; // null: no button
    const char* m_Tip = nullptr;
    const char* m_DataTypes = nullptr; // "Supported Data Types:"
};

struct AnalysisTypeInfo {
    AnalysisType m_Type;
    const char* m_FunctionName = nullptr; // line of the "Function" list; null for type 25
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
    AddDefaultParametersFunction m_AddDefaults = nullptr;
};

// Null for a type outside 0..25.
const AnalysisTypeInfo* GetAnalysisTypeInfo(int type);
const AnalysisTypeInfo* GetAnalysisTypeInfo(AnalysisType type);
// The "Function" line, or the short name of a type without one (type 25).
const char* GetAnalysisName(const AnalysisTypeInfo& info);
// Walks up to the empty name that follows type 25: "" outside 0..25.
const char* GetAnalysisShortName(int type);
// The 25 lines of the block's "Function" choice, types 0 to 24, "\n"-separated.
const std::string& GetAnalysisFunctionList();
// The type a "Select Analysis Type" command id selects (either menu), or -1.
int GetAnalysisTypeFromCommand(int commandId);

