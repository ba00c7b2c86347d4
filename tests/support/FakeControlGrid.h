/*
 * Lets the parameter grid run without windows: the block supplies and takes back parameter lists,
 * the view counts requests, and the host answers dialogs and settings. A list runs from the block
 * through the grid, perhaps through a dialog of the host, and back into the block by an apply
 * call. List order matters on that path, as the function choice must come first and the block's
 * own entries last. Tests steer the answers through public fields and read the counters
 * afterwards.
 */
#pragma once
// Fakes for the parameter grid: an analysis block, a view and the
// application services the grid needs.
#include "analyses/AnalysisTypes.h"
#include "analyses/DocAnalyses.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "graphics/ColorTables.h"
#include "graphics/Parent.h"
#include "models/ControlGridModel.h"
#include "platform/Options.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

// The block's own entries behind "Block Parameters".
inline void AppendFakeBlockEntries(ParList& list)
{
    list.push_back(new CPar("Draw Mode", 0, "All\nAxes Only\nNothing"));
    list.push_back(new CPar("Num. Columns", 0, "Auto\n1\n2\n3\n4\n5\n6\n7\n8"));
    list.push_back(new CPar("Draw Grid", short(0), nullptr));
    for (const char* margin : {"Left margin", "Top margin", "Right margin", "Bottom margin"})
        list.push_back(new CPar(margin, 0.1));
    list.push_back(new CPar("W/H ratio", 1.0));
    list.push_back(new CPar("Border thickness", 0.5));
    list.push_back(new CPar("Border color", 0x0000FF));
    for (const char* side : {"Border left", "Border right", "Border top", "Border bottom"})
        list.push_back(new CPar(side, short(1), nullptr));
    list.push_back(new CPar("Fill area", short(1), nullptr));
    list.push_back(new CPar("Area color", 0xFFFFFF));
}

class FakeGridView : public IGridView {
public:
    explicit FakeGridView(IDocData* doc = nullptr, bool graph = true) : m_Doc(doc), m_Graph(graph) {}
    IDocData* GetGridDocument() override { return m_Doc; }
    bool IsGraphView() const override { return m_Graph; }
    void InvalidateView() override { ++m_Invalidated; }
    void ShowNumericalResults() override { ++m_NumResults; }
    void CutSelectedElement() override { ++m_Cuts; }

    IDocData* m_Doc;
    bool m_Graph;
    int m_Invalidated = 0;
    int m_NumResults = 0;
    int m_Cuts = 0;
};

// An analysis block reduced to its parameter list: "Function", the type's
// parameters, then the block's entries.
class FakeGridBlock : public CParent, public IGridBlock {
public:
    FakeGridBlock(int type, CQelDoc* doc, IGridView* view) : m_Type(type), m_Doc(doc), m_View(view)
    {
        // The document is dereferenced here, so the block cannot be built with a null one.
        CreateDefaultParameters(*doc, type, m_Params);
    }
    ~FakeGridBlock() override { DeleteParameters(m_Params); }

    // The list receives clones, so edits to it reach m_Params only when ApplyParameterList copies
    // them back.
    void FillParameterList(CParList& list) override
    {
        list.push_back(NewAnalysisFunctionChoice(m_Type));
        for (const CPar* p : m_Params)
            list.push_back(p->Clone());
        AppendFakeBlockEntries(list);
    }
    // Needs a list that is not empty, with the function choice in front, since front() is read
    // unchecked. The list must not be m_Params itself, whose entries are deleted before the copy
    // begins.
    void ApplyParameterList(CParList& list) override
    {
        ++m_Applied;
        m_Type = GetAnalysisFunctionChoiceNumber(*list.front());
        DeleteParameters(m_Params);
        for (size_t i = 1; i < list.size(); ++i) {
            m_Params.push_back(list[i]->Clone());
            // The entry named "Block Parameters" is copied as well and ends the loop. From
            // Function, A, Block Parameters, Draw Mode, only A and Block Parameters reach
            // m_Params. Without such an entry, everything after the first one is copied.
            if (list[i]->m_Name == "Block Parameters")
                break;
        }
    }
    void ApplyEditedParameterList(ParList& list, const std::vector<bool>& changed) override
    {
        // The flags are only recorded; the whole list is applied, whichever rows changed.
        m_ChangedRows = changed;
        ApplyParameterList(list);
    }
    IDocData* GetBlockDocument() override { return m_Doc; }
    IGridView* GetBlockView() override { return m_View; }
    // Builds the list for a type the block need not have yet, leaving m_Type and m_Params as they
    // are. The cast below is unchecked, so doc must really be a CQelDoc.
    void FillFunctionParameters(int type, IDocData* doc, int useDefAxisLabels, ParList& list) override
    {
        ++m_FunctionFills;
        m_UseDefAxisLabels = useDefAxisLabels;
        list.push_back(NewAnalysisFunctionChoice(type));
        ParList params;
        CreateDefaultParameters(*static_cast<CQelDoc*>(doc), type, params);
        // The pointers themselves pass to the list, without cloning, so params must not be run
        // through DeleteParameters here.
        list.insert(list.end(), params.begin(), params.end());
        AppendFakeBlockEntries(list);
    }
    CElement* ChangeFunction(ParList& list) override
    {
        ++m_FunctionChanges;
        ApplyParameterList(list);
        // The list is applied to this block even when a replacement is set and returned. The
        // replacement stays the test's to delete.
        return m_Replacement ? m_Replacement : this;
    }
    double Param(const char* name) const { return GetParameterDouble(m_Params, ParameterName::FromText(name), -1); }

    int m_Type;
    CQelDoc* m_Doc;
    IGridView* m_View;
    ParList m_Params;
    int m_Applied = 0;
    std::vector<bool> m_ChangedRows; // of the last apply of the grid
    int m_FunctionFills = 0;
    int m_FunctionChanges = 0;
    int m_UseDefAxisLabels = -1;
    CElement* m_Replacement = nullptr;

protected:
    int KindCode() const override { return KIND_BLOCK; }
};

class FakeGridHost : public IControlGridHost {
public:
    struct Dialog {
        GridListDialog dialog;
        std::string parameter;
        bool gridDialogOpen;
    };
    // A view counts as valid only while the test keeps it in m_Valid; erasing it there imitates a
    // closed window.
    int IsValidView(IGridView* view) override { return view && m_Valid.count(view) ? 1 : 0; }
    const std::vector<std::uint32_t>& ColorTable() override { return GetCoreOptions().m_ColorTable; }
    int UseDefAxisLabels() override { return 1; }
    void SetGridDialogOpen(int open) override { m_DialogOpen = open; }
    int RunListDialog(GridListDialog dialog, CPar& list, IDocData*, IGridView*) override
    {
        // Recorded before any edit, with the open flag as it stands at this moment, so a test can
        // check that SetGridDialogOpen came first. A zero answer leaves the list untouched.
        m_Dialogs.push_back({dialog, list.m_Name, m_DialogOpen != 0});
        if (m_DialogAnswer && m_EditList)
            m_EditList(list);
        return m_DialogAnswer;
    }

    std::set<IGridView*> m_Valid;
    int m_DialogOpen = 0;
    int m_DialogAnswer = 1;
    // What the dialog's OK does to the list, when set.
    std::function<void(CPar&)> m_EditList;
    std::vector<Dialog> m_Dialogs;
};
