#pragma once
// The 26 analysis types: their names in the "Function" choice list, the short
// names of their default templates, their menu texts and command ids.

#include <string>

inline constexpr int kAnalysisTypeCount = 26;

struct AnalysisTypeInfo {
    int m_Type;
    const char* m_FunctionName; // line of the "Function" list; null for type 25
    const char* m_ShortName;    // "Default/" + short name + ".qtp"
    const char* m_MenuText;     // null for type 25
    int m_CommandId;            // 0 for type 25
    int m_ContextCommandId;     // the graph window's context menu
};

// Null for a type outside 0..25.
const AnalysisTypeInfo* GetAnalysisTypeInfo(int type);
// Walks up to the empty name that follows type 25: "" outside 0..25.
const char* GetAnalysisShortName(int type);
// The 25 lines of the block's "Function" choice, types 0 to 24, "\n"-separated.
const std::string& GetAnalysisFunctionList();
// The type a "Select Analysis Type" command id selects (either menu), or -1.
int GetAnalysisTypeFromCommand(int commandId);

