#pragma once
// The 26 analysis types: their names in the "Function" choice list, the short
// names of their default templates, their menu texts and command ids.

#include <optional>
#include <string>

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

struct AnalysisTypeInfo {
    int m_Type;
    const char* m_FunctionName; // line of the "Function" list; null for type 25
    const char* m_ShortName;    // "Default/" + short name + ".qtp"
    const char* m_MenuText;     // null for type 25
    int m_CommandId;            // 0 for type 25
    int m_ContextCommandId;     // the graph window's context menu
    const char* m_DefaultsName; // "Save Current Parameters As Defaults for <name> Analysis"
};

// Null for a type outside 0..25.
const AnalysisTypeInfo* GetAnalysisTypeInfo(int type);
const AnalysisTypeInfo* GetAnalysisTypeInfo(AnalysisType type);
// Walks up to the empty name that follows type 25: "" outside 0..25.
const char* GetAnalysisShortName(int type);
// The 25 lines of the block's "Function" choice, types 0 to 24, "\n"-separated.
const std::string& GetAnalysisFunctionList();
// The type a "Select Analysis Type" command id selects (either menu), or -1.
int GetAnalysisTypeFromCommand(int commandId);

