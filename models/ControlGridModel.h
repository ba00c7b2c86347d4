#pragma once
// The parameter grid without its widgets: the value cells of the current
// element's parameter copies, the rules by which some rows follow others,
// and reading the cells back and applying them to the element. The Qt table
// (app/ControlGrid) shows these cells and passes the user's actions here.
//
// Rows are numbered from 1 as the grid shows them: row r holds parameter
// r - 1. Colours are entries of the application's colour list.

#include "analyses/ParameterList.h"
#include "graphics/GridViewerElement.h"
#include "models/ChoicePicks.h"
#include "models/GridCells.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CElement;
class CPar;
class CVariablesByName;
class IDocData;

// What the grid needs of the view that shows its element.
class IGridView {
public:
    virtual ~IGridView() = default;
    virtual IDocData* GetGridDocument() = 0; // may be null
    virtual bool IsGraphView() const = 0;
    virtual void InvalidateView() = 0;
    virtual void ShowNumericalResults() = 0;
    virtual void CutSelectedElement() = 0;
};

// What the grid needs of an analysis block beyond its element protocol.
class IGridBlock {
public:
    virtual ~IGridBlock() = default;
    virtual IDocData* GetBlockDocument() = 0;
    virtual IGridView* GetBlockView() = 0;
    // Fills the list of a new block of the type (a stored number, not a line
    // of the "Function" choice), as a new analysis window of
    // that type would start (default template, axis titles, the document's
    // variables and ranges); the block itself stays as it is.
    virtual void FillFunctionParameters(int type, IDocData* doc, int useDefAxisLabels, ParList& list) = 0;
    // Becomes (or is replaced by) a block of the list's function; returns the
    // element that shows it from now on.
    virtual CElement* ChangeFunction(ParList& list) = 0;
    // Applies the grid's list of the block's own function, of which the
    // user changed the entries `changed` marks (one a row): a change of
    // more than the parameters is told by those, not by comparing the
    // grid's copy of the rest with the block's.
    virtual void ApplyEditedParameterList(ParList& list, const std::vector<bool>& changed) = 0;
    // The user stopped the block's last computation: it went back to the
    // parameters of the results it shows.
    virtual bool LastCalculationStopped() const { return false; }
    // The block's computation runs (it pumps the events): parameters
    // written now would change what it computes with, and a stop would
    // give the old ones back.
    virtual bool IsComputing() const { return false; }
};

// The dialogs that edit a list parameter from its button.
enum class GridListDialog { None, RowParameter, ReferenceList, FilterList, Markers, PeriRasterBackground, Epochs };
const char* GridListDialogCaption(GridListDialog dialog);

// What the grid needs of the application.
class IControlGridHost {
public:
    virtual ~IControlGridHost() = default;
    virtual int IsValidView(IGridView* view) = 0;
    virtual const std::vector<std::uint32_t>& ColorTable() = 0;
    virtual int UseDefAxisLabels() = 0;
    // Views do not reload the grid while a dialog started here is open.
    virtual void SetGridDialogOpen(int open) = 0;
    // Runs the dialog on the list parameter (a copy of the grid's); 1 after OK.
    virtual int RunListDialog(GridListDialog dialog, CPar& list, IDocData* doc, IGridView* blockView) = 0;
    // Runs `apply` once the computation that runs has returned; false
    // where nothing can wait for it.
    virtual bool ApplyAfterComputation(std::function<void()> /*apply*/) { return false; }
    // A word to the user in the status bar.
    virtual void SayStatus(const std::string& /*text*/) {}
};

// What ApplyParameters did: nothing (no element, a number that does not
// convert), applied, or kept the rows of the press to apply them once the
// block's computation returns.
enum : int { kGridNotApplied = 0, kGridApplied = 1, kGridApplyWaits = 2 };

struct GridCellCheck {
    bool m_Accepted = true;
    std::string m_Warning; // shown while the cell stays in edit mode
};

class CControlGridModel {
public:
    // AnalysisType() of an element that is no analysis block: a number no
    // type takes, now or after types are added, so DescribeAnalysis of it
    // asks for nothing.
    static constexpr int kNoAnalysis = -1;
    static constexpr int kEmptyRows = 60;

    explicit CControlGridModel(IControlGridHost& host);
    ~CControlGridModel();
    CControlGridModel(const CControlGridModel&) = delete;
    CControlGridModel& operator=(const CControlGridModel&) = delete;

    // Shows an element (null: an empty grid). reload = 1 takes fresh copies
    // of its parameters; 0 shows the copies already held.
    void LoadParameters(CElement* element, IGridView* view, int reload);
    // Writes the copies into the element: kGridApplied, or kGridNotApplied
    // without an element or when a number does not convert (the element
    // then keeps every old value). A block whose computation runs gets the
    // element and rows of this call after it (kGridApplyWaits); the rows
    // stay the user's until then.
    int ApplyParameters();
    // Every value cell into the copies; 0 after a refused number.
    int ReadGridValues();
    void OnViewClosed(IGridView* view);

    // The user's actions on the value cells.
    void OnChoiceChanged(int row);
    // A line picked in a list that showed `shownChoices`, whose lines named
    // `shownVariables` (the cell's when the list was filled). Where the
    // cell's list has changed since, the pick goes where FollowChoiceLine
    // says; where it goes nowhere, nothing is picked and the status says
    // so. False when nothing was picked.
    bool PickChoice(int row, int line, const std::string& shownChoices,
                    const std::vector<std::int32_t>& shownVariables);
    GridCellCheck ValidateCell(int row, const std::string& text);
    void ToggleCheck(int row);
    void OnButton(int row);
    // Column 1 "View Num. Res.", column 2 "Apply (F5)".
    void OnHeaderClick(int column);
    // Delete in the names column cuts a graph element out of its view.
    void OnDeleteInNames();
    // The text an editor leaves in a cell, without any further effect.
    void SetCellText(int row, const std::string& text);

    // The shown element's values changed (a computation moved its range):
    // the rows whose values it changed show them, except `editingRow` (0:
    // none) and every row the user changed since the grid read the element,
    // which keep what the user gave them until applied. The rows refreshed
    // go to `changed`. False, and nothing changed, when the element's rows
    // are no longer the grid's (another type, other names): only a reload
    // shows them.
    bool RefreshChangedValues(int editingRow, std::vector<int>& changed);
    // The user's rows of the element shown, kept when another element is
    // shown and given back when it is shown again (LoadParameters with
    // reload = 1 of the same element and view); they are the user's until
    // applied. ForgetKeptRows drops those of a view that closes.
    bool HasKeptRows(const CElement* element, const IGridView* view) const;
    void ForgetKeptRows(const IGridView* view);
    // A row the user changed (or a rule changed after the user's choice)
    // since the grid read the element or last applied.
    bool IsRowChanged(int row) const;
    bool HasChangedRows() const;

    int GetParamInt(const std::string& name) const;
    int GetParamInt(ParameterName name) const { return GetParamInt(std::string(name.Text())); }
    int FindParam(const std::string& name) const;

    int RowCount() const { return static_cast<int>(m_Rows.size()); }
    // Row 1 .. RowCount().
    const GridRow& Row(int row) const { return m_Rows.at(static_cast<size_t>(row - 1)); }
    const std::string& HeaderText(int column) const { return m_Header[column == 1 ? 0 : 1]; }
    const std::string& HeaderTip(int column) const { return m_HeaderTip[column == 1 ? 0 : 1]; }
    CElement* Element() const { return m_Element; }
    IGridView* View() const { return m_View; }
    // The shown block's stored type number (not the line of its "Function"
    // choice), or kNoAnalysis.
    int AnalysisType() const { return m_AnalysisType; }
    int IsAnalysisMode() const { return m_AnalysisMode; }
    int IsFunctionChanged() const { return m_FunctionChanged; }
    const ParList& Parameters() const { return m_Params; }
    IControlGridHost& Host() const { return m_Host; }

    // Told after every change of the cells; true when rows came or went.
    std::function<void(bool rowsChanged)> m_OnChanged;

private:
    CPar* ParamAt(int row) const;
    GridValueCell& Cell(int row) { return m_Rows.at(static_cast<size_t>(row - 1)).m_Value; }
    int RowOf(const std::string& name) const; // 1-based, 0 when absent
    int RowOf(ParameterName name) const { return RowOf(std::string(name.Text())); }
    void ShowParameterRow(int row);
    void SetEnabled(int row, bool enabled);
    void ShowChoice(int row, CPar& p, const std::string& choices);
    void ShowTableButton(int row);
    IDocData* Document() const;
    IGridView* ValidView();
    void Changed(bool rowsChanged = false);
    void ApplyOutsideAnalysisMode();

    // Dependent rows.
    void FunctionRule(int type); // a stored type number
    void PlacementRule(int row, bool isUnits, bool isX);
    void XMinXMaxRule(int rangeType);
    void ReferenceRule(int refType, bool crosscorrelogram);
    void IntervalFilterRule(int filterType);
    void CrossFilterRule(int value);
    void ShiftPredictorRows(bool enabled);
    void SelectDataRule(int value);

    void RememberShownValues();
    void BindLineVariables(int row);
    // A pick of the user's row follows its variable into `fresh`'s lists
    // (a load of the element as it is now, by FollowChoiceLine); false when
    // it goes nowhere: the row is then the element's again.
    bool FollowPick(int row, const CControlGridModel& fresh);
    // The element's rows as a load shows them now; with `functionParams`,
    // those of a new Function chosen.
    std::unique_ptr<CControlGridModel> FreshLoad(CElement* element, IGridView* view, const ParList* functionParams);
    // Every changed pick follows its variable into the document's lists
    // now; those that cannot are dropped with a word.
    void FollowPicks();
    void SayDropped(const std::string& parameter, const std::string& shown);

    struct Press;
    int ApplyPress(Press& press, ParList& params, bool atOnce);
    void FollowPressPicks(Press& press);

    void KeepUserRows();
    bool TakeKeptRows(CElement* element, IGridView* view);
    CKeptRows m_Kept;

    // The document's variables by name while a load binds its lists.
    int m_Loading = 0;
    std::unique_ptr<CVariablesByName> m_LoadNames;

    IControlGridHost& m_Host;
    int m_FunctionChanged = 0;
    // The rows and parameter copies as read from the element (or applied
    // to it), against which the user's changes are told.
    std::vector<GridRow> m_ShownRows;
    ParList m_ShownParams;
    CElement* m_Element = nullptr;
    IGridView* m_View = nullptr;
    ParList m_Params;
    int m_AnalysisType = kNoAnalysis;
    int m_AnalysisMode = 0;
    std::vector<GridRow> m_Rows;
    std::string m_Header[2];
    std::string m_HeaderTip[2];
};
