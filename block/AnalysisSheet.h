#pragma once
// CAnalysisSheet: the Qt-free model of one "Analysis Properties" sheet. It
// reads every field of its pages from the parameter list by exact name (the
// fallback when absent), runs the pages' rules as the user changes fields,
// checks typed text, and after OK writes back only parameters that exist.
// Parameter objects edited as a whole (references, filters, ranges,
// markers, backgrounds, epochs) are edited as copies and copied back only on
// OK, so a cancelled sheet leaves the block as it was.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analyses/ParameterList.h"
#include "block/AnalysisPages.h"
#include "graphics/GraphicsHost.h"

class CGraph;
class CPar;
class CQelDoc;

struct SheetFieldValue {
    int i = 0;
    double d = 0.0;
    std::string s;
    int flags[3] = {0, 0, 0};
    bool enabled = true;
    bool visible = true;
};

class CAnalysisSheet {
public:
    struct Page {
        const AnalysisPageDesc* desc = nullptr;
        std::vector<SheetFieldValue> values; // one per field of desc
    };

    // graph may be null (then the graph pages show defaults and write
    // nothing). newWindowAllowed: the application's new-window permission.
    CAnalysisSheet(int type, const ParList& params, CQelDoc* doc, const CGraph* graph, bool alwaysSaveDefaults,
                   bool newWindowAllowed);
    ~CAnalysisSheet();
    CAnalysisSheet(const CAnalysisSheet&) = delete;
    CAnalysisSheet& operator=(const CAnalysisSheet&) = delete;

    // False for a type outside 0..25.
    bool IsValid() const { return m_Desc != nullptr; }
    // The refusal shown instead of the sheet ("" when the sheet may open).
    const std::string& Refusal() const { return m_Refusal; }

    int GetType() const { return m_Type; }
    const AnalysisSheetDesc* GetDesc() const { return m_Desc; }
    CQelDoc* GetDocument() const { return m_pDoc; }
    int PageCount() const { return static_cast<int>(m_Pages.size()); }
    Page& GetPage(int page) { return m_Pages[static_cast<size_t>(page)]; }
    const Page& GetPage(int page) const { return m_Pages[static_cast<size_t>(page)]; }
    std::vector<std::string> Captions() const;

    // The parameter name a field moves (the sheet's smoothing name on the
    // post-processing page); null for fields without one.
    ParameterName FieldName(int page, int field) const;
    const PageField& Field(int page, int field) const;
    SheetFieldValue& Value(int page, int field);
    // First field of the name on the page, -1 when none.
    int FindField(int page, ParameterName name) const;
    // First page of the class, -1 when none.
    int FindPage(const char* className) const;
    // The value of the first field of the name on any page; null when none.
    SheetFieldValue* FindValue(ParameterName name);

    // Entries a Radio, Combo, line-style or Variables field offers.
    std::vector<std::string> Choices(int page, int field) const;

    // The text an edit shows (15 significant digits for numbers).
    std::string Text(int page, int field) const;
    // Checks and stores the text of an edit; "" when accepted, else the
    // message to show (the value is kept then).
    std::string SetText(int page, int field, const std::string& text);
    // The message for the text without storing it.
    std::string CheckText(int page, int field, const std::string& text) const;

    // Runs the rules after the user changed a field (a choice, a check box).
    void OnFieldChanged(int page, int field);

    // The working copy of a parameter object; null when the list has none.
    CPar* GetObject(ParameterName name);

    // Writes the fields, the copied objects, the two boxes and the graph
    // fields back. Only parameters present in params change.
    void WriteBack(ParList& params, CGraph* graph, int& saveDefaultTemplate, int& showInNewWindow);

    // First-page check boxes.
    int m_SaveDefault = 0;
    int m_ShowInNewWindow = 0;
    bool m_SaveDefaultEnabled = true;
    bool m_NewWindowEnabled = true;
    // The graph page's fields; m_HasGraph when the sheet shows one.
    bool m_HasGraph = false;
    bool m_RasterGraph = false;
    CGraphPropData m_Graph;
    // The Excel page's diagonal choices (Joint PSTH only).
    bool m_ExcelDiagonals = false;

private:
    double EndTime() const;
    double OneTick() const;
    void ReadField(const ParList& params, Page& page, int field);
    void ApplyEnableWhen(int page);
    void ApplyRules(int page, ParameterName changed);
    void FilterTypeRule(int page, bool initial);
    void ShiftPredictorRule(int page, bool filterChanged, bool initial);
    void ReferenceTypeRule(int page);
    void XRangeTypeRule(int page);
    void AutoBinRule(int page);
    void SetEnabled(int page, ParameterName name, bool enabled);
    void SetButtonEnabled(int page, const char* dialog, bool enabled);

    int m_Type = 0;
    const AnalysisSheetDesc* m_Desc = nullptr;
    CQelDoc* m_pDoc = nullptr;
    std::string m_Refusal;
    std::vector<Page> m_Pages;
    std::map<std::string, CPar*> m_Objects; // owned copies
};

// Copies the value, type, choices and entries of from into to (entries are
// cloned); to keeps its name.
void CopyParameterObject(CPar& to, const CPar& from);
