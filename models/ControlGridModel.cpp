/*
 * Fills a grid of parameter rows from an element, holds the user's edits and writes them back.
 * m_Params has the copies being edited and m_Rows their cells; m_ShownParams and m_ShownRows have
 * what was last loaded or applied, so a difference between the pairs marks a row as the user's.
 * Loading builds the rows, runs the rules for dependent rows, then records the shown values.
 * Applying first moves picks into the current lists, then reads the cells into the copies and
 * hands these to the element, at once or after a running computation.
 */
#include "models/ControlGridModel.h"

#include "models/VariablesByName.h"

#include "analyses/AnalysisDescriptors.h"
#include "analyses/AnalysisTypes.h"
#include "analyses/ParameterNames.h"
#include "platform/Helpers.h"
#include "document/DocData.h"
#include "document/Par.h"
#include "graphics/ColorTables.h"
#include "graphics/Element.h"
#include "graphics/Parent.h"
#include "graphics/Text.h"
#include "graphics/oned/OneDPars.h"
#include "platform/Format.h"
#include "platform/ObjectIds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace {

const char* const kTableButton = "Table ...";

static_assert(!AnalysisTypeFromNumber(CControlGridModel::kNoAnalysis), "\"no analysis\" must name no type");

// Text without leading digits gives 0, so an empty choice cell reads as its first line.
int TextToInt(const std::string& text) { return static_cast<int>(std::strtol(text.c_str(), nullptr, 10)); }

std::string IntText(int value) { return FormatString("%d", value); }

// A choice keeps its text in step with its index.
void SetChoiceValue(CPar& p, int value)
{
    p.m_IntValue = value;
    // Flags are set through here as well; for them only the index is touched.
    if (p.m_Type == PAR_CHOICE)
        p.SelectChoice(value);
}

// The double value of an integer parameter tells how its integer is edited: 0 as a colour, 1 as a
// line style, 2 as an arrow.
int SubKind(const CPar& p) { return static_cast<int>(p.GetDouble()); }

// NaN equals NaN here; under a plain == a value of NaN would differ from its own clone, and its
// row would always count as changed.
bool SameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool SameNumbers(const std::vector<double>& a, const std::vector<double>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameNumber);
}

// The same value, sub-values and all (what a list's table edits: an epoch
// keeps its start and end in the two bounds).
bool SameValue(const CPar& a, const CPar& b)
{
    if (a.m_Type != b.m_Type || a.m_Name != b.m_Name || a.m_Text != b.m_Text || a.m_IntValue != b.m_IntValue ||
        !SameNumber(a.m_Value, b.m_Value) || !SameNumber(a.m_Low, b.m_Low) || !SameNumber(a.m_High, b.m_High) ||
        a.m_Choices != b.m_Choices || !SameNumbers(a.m_Values, b.m_Values) || a.m_Strings != b.m_Strings ||
        a.m_Timestamps != b.m_Timestamps || a.m_Ends != b.m_Ends || a.m_SubValues.size() != b.m_SubValues.size())
        return false;
    for (size_t i = 0; i < a.m_SubValues.size(); ++i) {
        const CPar* x = a.m_SubValues[i];
        const CPar* y = b.m_SubValues[i];
        // A null sub-value equals only another null; the comparison goes deeper only when both are
        // there.
        if (!x || !y ? x != y : !SameValue(*x, *y))
            return false;
    }
    return true;
}

// `number`: the cell edits a number, whose texts are the same where their
// values are ("0.010" and "0.01").
bool SameCell(const GridValueCell& a, const GridValueCell& b, bool number = false)
{
    // Both texts must parse for the values to be compared. If either does not, the text alone
    // decides, and the cell counts as different.
    double x = 0.0;
    double y = 0.0;
    const bool sameText = a.m_Text == b.m_Text || (number && a.m_Kind == GridCellKind::Edit &&
                                                   ParseDoubleStrict(a.m_Text, x) && ParseDoubleStrict(b.m_Text, y) &&
                                                   x == y);
    // Line ids are left out, so a new binding alone does not make a row the user's.
    // RefreshChangedValues compares the ids itself where they matter.
    return a.m_Kind == b.m_Kind && sameText && a.m_Choices == b.m_Choices && a.m_Enabled == b.m_Enabled &&
           a.m_TextColor == b.m_TextColor;
}

} // namespace

const char* GridListDialogCaption(GridListDialog dialog)
{
    switch (dialog) {
    case GridListDialog::RowParameter:
        return "Row Parameter";
    case GridListDialog::ReferenceList:
        return "Reference Events List";
    case GridListDialog::FilterList:
        return "Select Interval Filters";
    case GridListDialog::Markers:
        return "Additional Events in Perievent Raster";
    case GridListDialog::PeriRasterBackground:
        return "Perievent Raster Background";
    case GridListDialog::Epochs:
        return "Edit Epochs";
    case GridListDialog::None:
        break;
    }
    return "";
}

// The element and rows of one apply, kept for the end of the block's
// computation: what the user applied is what the grid held at the press.
struct CControlGridModel::Press {
    CElement* m_Element = nullptr;
    // Set only for a press that waits. ApplyPress checks it before using m_Element, which may be
    // gone by then.
    std::int32_t m_ElementId = 0;
    IGridView* m_View = nullptr;
    int m_AnalysisMode = 0;
    int m_FunctionChanged = 0;
    // Clones owned by a press that waits. For an immediate apply this stays empty and ApplyPress
    // is given the grid's own list.
    ParList m_Params;
    std::vector<GridRow> m_Rows;
    // Entry 0 belongs to row 1.
    std::vector<bool> m_Changed; // the user's rows at the press
    ~Press() { DeleteParameters(m_Params); }
};

CControlGridModel::CControlGridModel(IControlGridHost& host) : m_Host(host)
{
    // The blank rows have no parameter behind them, so ParamAt gives null there and code that
    // walks the rows has to test for it.
    m_Rows.resize(kEmptyRows);
}

CControlGridModel::~CControlGridModel()
{
    DeleteParameters(m_Params);
    DeleteParameters(m_ShownParams);
}

// Rows count from 1 and the list from 0: row 3 is m_Params[2]. Row 0 and the blank rows of an
// empty grid give null.
CPar* CControlGridModel::ParamAt(int row) const
{
    if (row < 1 || row > static_cast<int>(m_Params.size()))
        return nullptr;
    return m_Params[static_cast<size_t>(row - 1)];
}

// A missing name gives 0, a row that ParamAt and SetEnabled both refuse. The rules rely on this
// when they call SetEnabled(RowOf(name), ...) without testing the row first.
int CControlGridModel::RowOf(const std::string& name) const
{
    const int i = FindParam(name);
    return i < 0 ? 0 : i + 1;
}

int CControlGridModel::FindParam(const std::string& name) const
{
    for (size_t i = 0; i < m_Params.size(); ++i)
        if (m_Params[i] && m_Params[i]->m_Name == name)
            return static_cast<int>(i);
    return -1;
}

// A missing parameter gives -1, which no line of a choice has. PlacementRule clamps it to 0 for
// the alignment.
int CControlGridModel::GetParamInt(const std::string& name) const
{
    const int i = FindParam(name);
    return i < 0 ? -1 : m_Params[static_cast<size_t>(i)]->GetInt();
}

IDocData* CControlGridModel::Document() const
{
    // The block's own document goes before the view's, which serves for other elements and for a
    // block that gives none.
    if (auto* block = dynamic_cast<IGridBlock*>(m_Element))
        if (IDocData* doc = block->GetBlockDocument())
            return doc;
    return m_View ? m_View->GetGridDocument() : nullptr;
}

IGridView* CControlGridModel::ValidView()
{
    // A view the host no longer knows is forgotten here, so that later calls find null rather than
    // a stale pointer.
    if (m_View && !m_Host.IsValidView(m_View))
        m_View = nullptr;
    return m_View;
}

void CControlGridModel::Changed(bool rowsChanged)
{
    if (m_OnChanged)
        m_OnChanged(rowsChanged);
}

void CControlGridModel::ApplyOutsideAnalysisMode()
{
    // Blocks and viewers in animation mode wait for Apply; other elements take each edit as it is
    // made.
    if (!m_AnalysisMode)
        ApplyParameters();
}

void CControlGridModel::SetCellText(int row, const std::string& text)
{
    if (row >= 1 && row <= RowCount())
        Cell(row).m_Text = text;
}

void CControlGridModel::SetEnabled(int row, bool enabled)
{
    if (row < 1 || row > RowCount())
        return;
    Cell(row).m_Enabled = enabled;
    Cell(row).m_TextColor = enabled ? GRID_TEXT_BLACK : GRID_TEXT_GREY;
}

void CControlGridModel::ShowChoice(int row, CPar& p, const std::string& choices)
{
    GridValueCell& cell = Cell(row);
    // A rule of the load shows the list the load showed already (the
    // Reference row): its lines are bound.
    const bool bound = m_Loading && cell.m_Kind == GridCellKind::Choice && cell.m_Choices == choices &&
                       !cell.m_LineVariables.empty();
    cell.m_Kind = GridCellKind::Choice;
    cell.m_Text = FormatString("%ld", static_cast<long>(p.GetInt()));
    cell.m_Choices = choices;
    // Binding reads the kind and the lines just set in the cell, so it has to come last.
    if (!bound)
        BindLineVariables(row);
}

void CControlGridModel::BindLineVariables(int row)
{
    GridValueCell& cell = Cell(row);
    // Cleared before the tests, so that a row which is no longer a choice, or whose parameter
    // names no variables, is left unbound and is passed over when picks are followed.
    cell.m_LineVariables.clear();
    const CPar* p = ParamAt(row);
    IDocData* doc = p && cell.m_Kind == GridCellKind::Choice && NamesAVariable(p->m_Name) ? Document() : nullptr;
    if (!doc)
        return;
    // One index of the names for the whole load; a rule run outside a load
    // makes its own.
    std::unique_ptr<CVariablesByName> own;
    const CVariablesByName* names = m_LoadNames.get();
    // The shared index serves only the document it was made from; another document gets an index
    // of its own.
    if (!names || &names->Document() != doc) {
        own = std::make_unique<CVariablesByName>(*doc);
        names = own.get();
        // Moving the unique_ptr hands over ownership but leaves the index where it is, so `names`
        // stays valid.
        if (m_Loading)
            m_LoadNames = std::move(own);
    }
    cell.m_LineVariables = BindChoiceLines(p->m_Name, cell.m_Choices, *names);
}

void CControlGridModel::SayDropped(const std::string& parameter, const std::string& shown)
{
    m_Host.SayStatus(DroppedPickText(parameter, shown));
}

// Moves both sides of the comparison into the new lists: the shown copies take the element's
// present pick, the edited ones the user's pick at its new line. When that pick is dropped the two
// sides are equal, and the row is no longer the user's unless a new Function is pending.
bool CControlGridModel::FollowPick(int row, const CControlGridModel& fresh)
{
    const size_t i = static_cast<size_t>(row - 1);
    // Asked before the shown copies are replaced; afterwards the row would be judged against the
    // fresh values instead of those the user saw.
    const bool usersRow = IsRowChanged(row);
    delete m_ShownParams[i];
    m_ShownParams[i] = fresh.m_Params[i]->Clone();
    m_ShownRows[i] = fresh.m_Rows[i];
    return FollowRow(m_Rows[i], m_Params[i], usersRow, fresh.m_Rows[i], *fresh.m_Params[i]);
}

std::unique_ptr<CControlGridModel> CControlGridModel::FreshLoad(CElement* element, IGridView* view,
                                                                const ParList* functionParams)
{
    // A throwaway model of the same host, loaded with reload 0 so that it shows the list filled
    // here. That way the rows of a Function not yet applied can be rebuilt from functionParams
    // although the element still has its old type.
    auto fresh = std::make_unique<CControlGridModel>(m_Host);
    if (functionParams) {
        for (const CPar* p : *functionParams)
            fresh->m_Params.push_back(p ? p->Clone() : nullptr);
    } else {
        element->FillParameterList(fresh->m_Params);
    }
    fresh->LoadParameters(element, view, 0);
    return fresh;
}

namespace {

bool Comparable(const GridRow& row, const CPar* param, const GridRow& freshRow, const CPar* freshParam)
{
    // Equal position is not enough. The parameter must have the same name, and the fresh row must
    // still be a choice; one that now shows a table button has no lines to follow.
    return FollowsVariable(row) && param && freshParam && param->m_Name == freshParam->m_Name &&
           freshRow.m_Value.m_Kind == GridCellKind::Choice;
}

} // namespace

void CControlGridModel::FollowPicks()
{
    // The loop reads the edited and the shown lists with one index, so each pair must be of equal
    // size.
    if (!m_Element || std::none_of(m_Rows.begin(), m_Rows.end(), FollowsVariable) ||
        m_ShownParams.size() != m_Params.size() || m_ShownRows.size() != m_Rows.size())
        return;
    // The lists as the document has them now: the element's own, or those
    // of the new Function chosen.
    const std::unique_ptr<CControlGridModel> fresh =
        FreshLoad(m_Element, m_View, m_FunctionChanged ? &m_Params : nullptr);
    // Rows are matched by place. If the element has another number of rows by now, no row can be
    // matched and all stay as they are.
    if (fresh->m_Params.size() != m_Params.size() || fresh->m_Rows.size() != m_Rows.size())
        return;
    for (int row = 1; row <= RowCount(); ++row) {
        const size_t i = static_cast<size_t>(row - 1);
        if (!Comparable(m_Rows[i], m_Params[i], fresh->m_Rows[i], fresh->m_Params[i]))
            continue;
        // The text and the name are copied before FollowPick, which overwrites the row and may
        // delete the parameter they come from.
        const std::string shown = PickOfCell(m_Rows[i].m_Value).Shown();
        const std::string name = m_Params[i]->m_Name;
        if (!FollowPick(row, *fresh))
            SayDropped(name, shown);
    }
    Changed();
}

void CControlGridModel::FollowPressPicks(Press& press)
{
    // The same walk as in FollowPicks, but over the copies of a press that waited; the grid's own
    // rows are not touched. Whether a row is the user's comes from the flags taken at the press,
    // since IsRowChanged would answer for what the grid holds now.
    if (std::none_of(press.m_Rows.begin(), press.m_Rows.end(), FollowsVariable))
        return;
    const std::unique_ptr<CControlGridModel> fresh =
        FreshLoad(press.m_Element, press.m_View, press.m_FunctionChanged ? &press.m_Params : nullptr);
    if (fresh->m_Params.size() != press.m_Params.size() || fresh->m_Rows.size() != press.m_Rows.size())
        return;
    for (size_t i = 0; i < press.m_Rows.size(); ++i) {
        GridRow& row = press.m_Rows[i];
        if (!Comparable(row, press.m_Params[i], fresh->m_Rows[i], fresh->m_Params[i]))
            continue;
        const std::string shown = PickOfCell(row.m_Value).Shown();
        const std::string name = press.m_Params[i]->m_Name;
        if (!FollowRow(row, press.m_Params[i], press.m_Changed[i], fresh->m_Rows[i], *fresh->m_Params[i]))
            SayDropped(name, shown);
    }
}

void CControlGridModel::ShowTableButton(int row)
{
    GridValueCell& cell = Cell(row);
    cell.m_Kind = GridCellKind::ListButton;
    cell.m_Text = kTableButton;
    // The cell may have been a choice before; its old lines and ids must not stay behind the
    // button.
    cell.m_Choices.clear();
    cell.m_LineVariables.clear();
    cell.m_TextColor = GRID_TEXT_BLACK;
}

// ---- Loading

void CControlGridModel::KeepUserRows()
{
    auto kept = std::make_unique<KeptRows>();
    kept->m_Element = m_Element;
    kept->m_ElementId = ElementId(m_Element);
    kept->m_View = m_View;
    kept->m_FunctionChanged = m_FunctionChanged;
    // The parameter lists hold raw pointers that must be deleted once, so they are swapped out and
    // leave the grid's lists empty. The rows are plain values and are copied; LoadParameters
    // assigns new ones right after.
    std::swap(kept->m_Params, m_Params);
    std::swap(kept->m_ShownParams, m_ShownParams);
    kept->m_Rows = m_Rows;
    kept->m_ShownRows = m_ShownRows;
    m_Kept.Keep(std::move(kept));
}

bool CControlGridModel::TakeKeptRows(CElement* element, IGridView* view)
{
    // Puts the kept rows in place of those just loaded, then lets RefreshChangedValues update the
    // rows the user left alone and move the picks into the present lists. The result is false both
    // when nothing was kept and when the kept rows no longer fit the element.
    std::unique_ptr<KeptRows> kept = m_Kept.Take(element, view);
    if (!kept)
        return false;
    // The rows as loaded now stand by, should the element's rows no longer
    // be those the user changed.
    KeptRows loaded;
    loaded.m_FunctionChanged = m_FunctionChanged;
    std::swap(loaded.m_Params, m_Params);
    std::swap(loaded.m_ShownParams, m_ShownParams);
    loaded.m_Rows = std::move(m_Rows);
    loaded.m_ShownRows = std::move(m_ShownRows);
    const int analysisType = m_AnalysisType;

    // The grid's lists are empty after the swaps above, so the kept set is left with nothing to
    // delete.
    std::swap(m_Params, kept->m_Params);
    std::swap(m_ShownParams, kept->m_ShownParams);
    m_Rows = kept->m_Rows;
    m_ShownRows = kept->m_ShownRows;
    m_FunctionChanged = kept->m_FunctionChanged;
    // With a pending Function the rows belong to the type chosen there, not to the element's. The
    // rules and dialogs go by m_AnalysisType, so it has to match the rows; otherwise the type
    // found by the load stands.
    if (m_FunctionChanged && !m_Params.empty() && m_Params.front() && m_Params.front()->m_Name == ParamName::kFunction)
        m_AnalysisType = GetAnalysisFunctionChoiceNumber(*m_Params.front());
    std::vector<int> changed;
    // Row 0 does not exist, so no row is spared as the one being edited.
    if (RefreshChangedValues(0, changed))
        return true;
    // The element changed its rows meanwhile (another type): it is shown as
    // it is, and the user is told the changes were not kept.
    std::swap(m_Params, loaded.m_Params);
    // Swapping back leaves the rejected copies in `loaded`, whose destructor deletes them.
    std::swap(m_ShownParams, loaded.m_ShownParams);
    m_Rows = std::move(loaded.m_Rows);
    m_ShownRows = std::move(loaded.m_ShownRows);
    m_FunctionChanged = loaded.m_FunctionChanged;
    m_AnalysisType = analysisType;
    m_Host.SayStatus("The changes not applied in the Parameters pane were dropped: the window's parameters changed "
                     "meanwhile.");
    return false;
}

bool CControlGridModel::HasKeptRows(const CElement* element, const IGridView* view) const
{
    return m_Kept.Has(element, view);
}

void CControlGridModel::ForgetKeptRows(const IGridView* view)
{
    m_Kept.Forget(view);
}

// With reload 0 the rows are built from what m_Params already holds, as FunctionRule and FreshLoad
// need. Otherwise the list is read from the element, a pending Function is given up, and rows kept
// for the element come back at the end. A null element leaves a grid of blank rows.
void CControlGridModel::LoadParameters(CElement* element, IGridView* view, int reload)
{
    // The names are read once a load, and not kept past it: a rename
    // afterwards would find the variable under its old name.
    struct Loading {
        CControlGridModel& grid;
        // Counted rather than flagged, so that the names would outlive a load begun inside
        // another.
        explicit Loading(CControlGridModel& g) : grid(g) { ++grid.m_Loading; }
        ~Loading()
        {
            if (--grid.m_Loading == 0)
                grid.m_LoadNames.reset();
        }
    } loading(*this);
    // The user's rows of the element shown wait for it to be shown again.
    if (reload && m_Element && (element != m_Element || view != m_View) && HasChangedRows())
        KeepUserRows();
    // Replaced only now, because the test above compares with the element shown before and
    // KeepUserRows stores that element and its view.
    m_Element = element;
    m_View = view;
    m_AnalysisMode = 0;
    if (element && element->GetKind() == KIND_BLOCK) {
        m_AnalysisMode = 1;
    } else if (element && element->GetKind() == KIND_CUBE) {
        auto* cube = dynamic_cast<IGridViewerElement*>(element);
        m_AnalysisMode = cube && cube->IsAnimationMode() ? 1 : 0;
    }
    if (reload) {
        DeleteParameters(m_Params);
        // A new analysis type chosen for the element before is abandoned.
        m_FunctionChanged = 0;
    }

    m_Rows.assign(kEmptyRows, GridRow());
    if (element) {
        if (reload)
            element->FillParameterList(m_Params);
        if (!m_Params.empty())
            m_Rows.assign(m_Params.size(), GridRow());
        // Row 1 sets the type again if it is the Function row, and the look of row 3 depends on
        // that type, so the rows must be shown in ascending order.
        m_AnalysisType = kNoAnalysis;
        for (int row = 1; row <= static_cast<int>(m_Params.size()); ++row)
            ShowParameterRow(row);

        if (element->GetKind() == KIND_BLOCK && RowOf(ParamName::kSelectData))
            SelectDataRule(GetParamInt(ParamName::kSelectData));
        if (m_AnalysisMode) {
            using namespace ParamName;
            const AnalysisDescriptor& d = DescribeAnalysis(m_AnalysisType);
            const bool crosscorrelogram = d.m_RefFilterRows == RefFilterRows::Crosscorrelogram;
            if (d.m_RangeTypeChoice)
                XMinXMaxRule(GetParameterInt(m_Params, kXMinXMaxType, 1));
            // The rules go from the general to the dependent. ReferenceRule may force the filter
            // type, so the filter row is settled by its own type only when the reference is a
            // choice (type 0), and the filter's value is looked at only when the filter is a
            // choice too.
            if (d.m_RefFilterRows != RefFilterRows::None) {
                ReferenceRule(GetParameterInt(m_Params, kRefType, 0), crosscorrelogram);
                if (GetParameterInt(m_Params, kRefType, 0) == 0) {
                    IntervalFilterRule(GetParameterInt(m_Params, kIntFilterType, 0));
                    if (crosscorrelogram && GetParameterInt(m_Params, kIntFilterType, 0) == 0)
                        CrossFilterRule(GetParameterInt(m_Params, kIntervalFilter, 0));
                }
            }
        }

        const int kind = element->GetKind();
        const bool apply = kind == KIND_BLOCK || kind == KIND_CUBE;
        m_Header[0] = kind == KIND_BLOCK ? "View Num. Res." : "";
        m_HeaderTip[0] = kind == KIND_BLOCK ? "Click to view numerical results" : "";
        m_Header[1] = apply ? "Apply (F5)" : "";
        m_HeaderTip[1] = apply ? "Click to apply parameter changes" : "";
    }
    // Recorded after the rules have run, so that what they set or grey out does not count as a
    // change by the user.
    RememberShownValues();
    // Comes after the shown values are recorded, because a kept set brings its own shown values
    // along and replaces both sides.
    if (reload && element)
        TakeKeptRows(element, view);
    Changed(true);
}

void CControlGridModel::RememberShownValues()
{
    m_ShownRows = m_Rows;
    DeleteParameters(m_ShownParams);
    // Clones, not shared pointers: the edited copies change in place, and the shown ones must keep
    // the old values to compare with.
    for (const CPar* p : m_Params)
        m_ShownParams.push_back(p ? p->Clone() : nullptr);
}

bool CControlGridModel::IsRowChanged(int row) const
{
    // While a new Function is pending the element holds none of these rows, so each one counts as
    // the user's.
    if (m_FunctionChanged)
        return true;
    if (row < 1 || row > RowCount() || row > static_cast<int>(m_ShownRows.size()))
        return false;
    const size_t i = static_cast<size_t>(row - 1);
    const CPar* now = i < m_Params.size() ? m_Params[i] : nullptr;
    const CPar* shown = i < m_ShownParams.size() ? m_ShownParams[i] : nullptr;
    // A number is changed by its value: the value typed against the one
    // the row showed.
    if (!SameCell(m_Rows[i].m_Value, m_ShownRows[i].m_Value, now && now->m_Type == PAR_NUMBER))
        return true;
    // A table is edited in its dialog, behind an unchanged button; other
    // copies follow their cells.
    if (!now || !shown)
        return now != shown;
    // One side being a list is enough: a parameter that a rule turned from a choice into a table
    // then differs by its type.
    if (now->m_Type == PAR_LIST || shown->m_Type == PAR_LIST)
        return !SameValue(*now, *shown);
    return false;
}

bool CControlGridModel::HasChangedRows() const
{
    for (int row = 1; row <= RowCount(); ++row)
        if (IsRowChanged(row))
            return true;
    return false;
}

bool CControlGridModel::RefreshChangedValues(int editingRow, std::vector<int>& changed)
{
    // Brings the element's present values into the rows the user has not changed and lists in
    // `changed` the rows whose cell is different afterwards. False means that the rows no longer
    // correspond to the element's; the tests for this come before the loop, so no row has been
    // altered by then.
    changed.clear();
    if (!m_Element)
        return false;
    // The user chose another type: the rows are that type's until applied.
    if (m_FunctionChanged)
        return true;
    // The element's values shown as a load would show them.
    CControlGridModel fresh(m_Host);
    m_Element->FillParameterList(fresh.m_Params);
    if (fresh.m_Params.size() != m_Params.size() || m_ShownParams.size() != m_Params.size() ||
        m_ShownRows.size() != m_Rows.size())
        return false;
    // Two analysis types can have the same number of rows, so the names are compared place by
    // place as well.
    for (size_t i = 0; i < m_Params.size(); ++i)
        if (!fresh.m_Params[i] || !m_ShownParams[i] || fresh.m_Params[i]->m_Name != m_ShownParams[i]->m_Name)
            return false;
    // Loaded with reload 0 from the list just filled. The same rules run as for the shown rows, so
    // a cell differs only where the element's values or the document's lists do.
    fresh.LoadParameters(m_Element, m_View, 0);
    if (fresh.m_Rows.size() != m_Rows.size())
        return false;
    for (int row = 1; row <= RowCount(); ++row) {
        const size_t i = static_cast<size_t>(row - 1);
        // The row being edited keeps its shown values too, so a later refresh still finds what the
        // element changed in it.
        if (row == editingRow)
            continue;
        if (IsRowChanged(row)) {
            // The user's pick goes with its variable into the new lists.
            const GridValueCell& cell = m_Rows[i].m_Value;
            // A changed row that is not a bound pick, such as a typed number, is left exactly as
            // the user has it.
            if (m_FunctionChanged || cell.m_Kind != GridCellKind::Choice || cell.m_LineVariables.empty() ||
                fresh.m_Rows[i].m_Value.m_Kind != GridCellKind::Choice)
                continue;
            // A copy, because FollowPick overwrites the row that `cell` refers to.
            const GridValueCell before = cell;
            const std::string shown = PickOfCell(cell).Shown();
            if (!FollowPick(row, fresh))
                SayDropped(m_Params[i]->m_Name, shown);
            // The ids are compared apart from the cell, since SameCell passes over them: a pick
            // can keep its line and text and still name another variable.
            if (!SameCell(before, m_Rows[i].m_Value) || before.m_LineVariables != m_Rows[i].m_Value.m_LineVariables)
                changed.push_back(row);
            continue;
        }
        // A variable written anew under the same name and count is another
        // variable: its line names it from now on.
        const bool sameCell = SameCell(fresh.m_Rows[i].m_Value, m_ShownRows[i].m_Value) &&
                              fresh.m_Rows[i].m_Value.m_LineVariables == m_ShownRows[i].m_Value.m_LineVariables;
        const bool sameValue = SameValue(*fresh.m_Params[i], *m_ShownParams[i]);
        if (sameCell && sameValue)
            continue;
        m_Rows[i] = fresh.m_Rows[i];
        m_ShownRows[i] = fresh.m_Rows[i];
        // The swap gives the fresh copy to the grid and the old one to `fresh`, whose destructor
        // deletes it.
        std::swap(m_Params[i], fresh.m_Params[i]);
        delete m_ShownParams[i];
        m_ShownParams[i] = m_Params[i]->Clone();
        // A table edited elsewhere changes its value behind the same button. It is taken over
        // above but not reported, as its cell looks as before.
        if (!sameCell)
            changed.push_back(row);
    }
    return true;
}

void CControlGridModel::ShowParameterRow(int row)
{
    // Chooses the kind of cell from the parameter's type. For a list or an integer the text that
    // ends up in the cell is a caption or a number, which ReadGridValues has to interpret by the
    // same rules.
    CPar& p = *m_Params[static_cast<size_t>(row - 1)];
    GridRow& r = m_Rows[static_cast<size_t>(row - 1)];
    r.m_HasParameter = true;
    if (row == 1)
        m_AnalysisType = p.m_Name == ParamName::kFunction ? GetAnalysisFunctionChoiceNumber(p) : kNoAnalysis;
    r.m_Name = p.m_Name;
    GridValueCell& cell = r.m_Value;

    // In these types row 3 is the lower end of the range, and its look follows the range type: 0
    // is static, 1 is edited, 2 is a table button. XMinXMaxRule settles rows 3 and 4 together
    // afterwards.
    if (DescribeAnalysis(m_AnalysisType).m_RangeTypeChoice && row == 3) {
        const int t = GetParameterInt(m_Params, ParamName::kXMinXMaxType, 1);
        if (t == 2) {
            ShowTableButton(row);
        } else {
            cell.m_Kind = t == 0 ? GridCellKind::Static : GridCellKind::Edit;
            cell.m_Text = p.GetValueText();
        }
        return;
    }
    // This entry is a dividing line without a value; ReadGridValues skips it by its Separator
    // kind.
    if (p.m_Name == ParamName::kBlockParameters) {
        r.m_Name.clear();
        cell.m_Kind = GridCellKind::Separator;
        return;
    }
    switch (p.m_Type) {
    case PAR_FLAG:
        cell.m_Kind = GridCellKind::Flag;
        cell.m_Choices = p.GetChoiceList();
        cell.m_Text = p.GetValueText();
        break;
    case PAR_CHOICE:
        // The "Function" choice of a type without a line (perievent
        // spectrograms) ends with its own name (NewAnalysisFunctionChoice).
        ShowChoice(row, p, p.GetChoiceList());
        break;
    case PAR_LIST: {
        // For a list the choice text is the caption of its button. "Not Available" gives a static
        // cell instead, and an empty text the caption "Table...".
        const std::string& text = p.GetChoiceList();
        if (text == "Not Available") {
            cell.m_Kind = GridCellKind::Static;
        } else {
            cell.m_Kind = GridCellKind::ListButton;
            cell.m_Text = text.empty() ? "Table..." : text;
        }
        break;
    }
    case PAR_INTEGER: {
        const int sub = SubKind(p);
        // The cell holds a line of the host's colour table, not the colour itself; ReadGridValues
        // turns the line back into a colour.
        if (sub == 0) {
            cell.m_Kind = GridCellKind::Colour;
            cell.m_Text = IntText(FindNearestAppColor(static_cast<uint32_t>(p.GetInt()), m_Host.ColorTable()));
        } else if (sub == 1 || sub == 2) {
            cell.m_Kind = sub == 1 ? GridCellKind::LineStyle : GridCellKind::Arrow;
            cell.m_Text = IntText(p.GetInt());
        }
        break;
    }
    default:
        cell.m_Kind = GridCellKind::Edit;
        cell.m_Text = p.GetValueText();
        break;
    }
}

// ---- Reading back and applying

int CControlGridModel::ReadGridValues()
{
    // Writes the cells into the parameter copies from the top. It stops with 0 at the first number
    // that does not convert, with the rows above already written and those below not read; 1 means
    // that every row was gone through.
    const std::vector<std::uint32_t>& colors = m_Host.ColorTable();
    for (int row = 1; row <= static_cast<int>(m_Params.size()) && row <= RowCount(); ++row) {
        CPar& p = *ParamAt(row);
        const GridValueCell& cell = Cell(row);
        if (cell.m_Kind == GridCellKind::Separator)
            continue;
        const std::string& text = cell.m_Text;
        switch (p.m_Type) {
        case PAR_TEXT:
            p.SetValueFromText(text, nullptr);
            break;
        case PAR_NUMBER:
            if (!p.SetValueFromText(text, nullptr)) {
                ShowMessage("Unable to convert the value of parameter '%s' to number.\nPlease enter a number.",
                            p.m_Name.c_str());
                return 0;
            }
            break;
        case PAR_FLAG:
        case PAR_CHOICE:
            SetChoiceValue(p, TextToInt(text));
            break;
        case PAR_INTEGER: {
            const int sub = SubKind(p);
            if (sub == 0) {
                const int index = TextToInt(text);
                // A line outside the table leaves the colour as it was.
                if (index >= 0 && index < static_cast<int>(colors.size()))
                    p.m_IntValue = colors[static_cast<size_t>(index)];
            } else if (sub == 1 || sub == 2) {
                p.m_IntValue = TextToInt(text);
            }
            break;
        }
        // Tables are edited in place by their dialogs, so there is nothing to read from the
        // button's cell.
        default:
            break;
        }
    }
    return 1;
}

int CControlGridModel::ApplyParameters()
{
    if (!m_Element)
        return kGridNotApplied;
    // Has to come before the cells are read: a choice cell is only a line number, and after a
    // variable was added or deleted the same number could stand for another variable.
    FollowPicks();
    if (!ReadGridValues())
        return kGridNotApplied;
    CElement* element = m_Element;
    // Written into a block that computes, the values would be given back by
    // a stop of that computation, while the grid took them as applied. The
    // rows of this press wait for its end; what the grid shows by then
    // (another window's rows, later edits) is not this apply.
    if (auto* block = dynamic_cast<IGridBlock*>(element); block && element->GetKind() == KIND_BLOCK &&
                                                            block->IsComputing()) {
        // Shared, so that the callback keeps the press alive after this call has returned.
        auto press = std::make_shared<Press>();
        press->m_Element = element;
        press->m_ElementId = ElementId(element);
        press->m_View = m_View;
        press->m_AnalysisMode = m_AnalysisMode;
        press->m_FunctionChanged = m_FunctionChanged;
        // Cloned, because the grid may load another element and delete its own copies before the
        // callback runs.
        for (const CPar* p : m_Params)
            press->m_Params.push_back(p ? p->Clone() : nullptr);
        press->m_Rows = m_Rows;
        for (int row = 1; row <= RowCount(); ++row)
            press->m_Changed.push_back(IsRowChanged(row));
        // If the host does not take the callback, control falls through and the values are applied
        // at once.
        if (m_Host.ApplyAfterComputation([this, press] { ApplyPress(*press, press->m_Params, false); }))
            return kGridApplyWaits;
    }
    // The id, the parameters and the rows stay unset: with atOnce true, ApplyPress does not read
    // them and works on the grid's own list.
    Press now;
    now.m_Element = element;
    now.m_View = m_View;
    now.m_AnalysisMode = m_AnalysisMode;
    now.m_FunctionChanged = m_FunctionChanged;
    for (int row = 1; row <= RowCount(); ++row)
        now.m_Changed.push_back(IsRowChanged(row));
    return ApplyPress(now, m_Params, true);
}

int CControlGridModel::ApplyPress(Press& press, ParList& params, bool atOnce)
{
    // `params` is either the press's own list or the grid's m_Params. In the second case a
    // LoadParameters call below deletes what it holds, which is why each such call is followed by
    // a return without reading it again.
    CElement* element = press.m_Element;
    // A press that waited: its element may have gone with its window.
    if (!atOnce) {
        // A press without a view is not refused for that; only a view that was there and is no
        // longer valid ends it.
        if (!ElementAlive(press.m_ElementId, element) || (press.m_View && !m_Host.IsValidView(press.m_View)))
            return kGridNotApplied;
        // Variables renamed, added or deleted while it waited: each pick
        // still names the variable it named at the press.
        FollowPressPicks(press);
    }
    // The computation pumps the events: another window brought forward
    // meanwhile (a title bar pressed) shows its own values in the grid. The
    // page computed is still drawn in the window it belongs to, and the grid
    // reads the element back only while it still shows it.
    IGridView* shownIn = press.m_View;
    // A function rather than a stored answer, since each call into the block can change what the
    // grid shows.
    const auto stillShown = [&] { return m_Element == element && m_View == shownIn; };
    // The view the element was shown in goes first, and the block's view is the fallback. Both are
    // checked with the host at the time of drawing, because either may have closed during the
    // computation.
    const auto redraw = [&](IGridView* blockView) {
        if (shownIn && m_Host.IsValidView(shownIn) && shownIn->IsGraphView())
            shownIn->InvalidateView();
        else if (blockView && m_Host.IsValidView(blockView))
            blockView->InvalidateView();
    };
    try {
        auto* block = dynamic_cast<IGridBlock*>(element);
        if (block && element->GetKind() == KIND_BLOCK && press.m_FunctionChanged) {
            // Cleared before the change runs: if another element were loaded meanwhile, a flag
            // still set would have all these rows kept as unapplied ones.
            if (stillShown())
                m_FunctionChanged = 0;
            // Read before the change, after which the block may no longer exist.
            IGridView* blockView = block->GetBlockView();
            CElement* replaced = block->ChangeFunction(params);
            // Another pointer means that a new block took the place of the old, and the grid moves
            // over to it. The same pointer goes on to the common end below.
            if (replaced != element) {
                // The old block may be gone: nothing more is read from it.
                if (stillShown())
                    LoadParameters(replaced, m_View, 1);
                redraw(blockView);
                return kGridApplied;
            }
        } else if (block && element->GetKind() == KIND_BLOCK) {
            block->ApplyEditedParameterList(params, press.m_Changed);
            // A stopped computation left the block as it was: the grid
            // shows what it holds, not the values that were not used.
            if (block->LastCalculationStopped()) {
                if (stillShown())
                    LoadParameters(element, m_View, 1);
                redraw(block->GetBlockView());
                return kGridApplied;
            }
        } else {
            element->ApplyParameterList(params);
        }
    } catch (const std::exception& e) {
        // Leaves before the shown values are recorded, so the rows edited since the last load
        // still count as the user's.
        ShowMessage("%s", e.what());
        return kGridNotApplied;
    }
    // The element holds what the grid showed at the press: those rows are
    // no longer the user's; rows changed since still are.
    if (stillShown()) {
        if (atOnce) {
            RememberShownValues();
        } else if (press.m_Rows.size() == m_Rows.size() && press.m_Params.size() == m_Params.size()) {
            // The rows as pressed become the shown ones, not the rows as they are now. If "5" was
            // applied and the user has typed "7" since, "7" still differs and stays the user's.
            // The sizes must agree because rows are compared by index.
            m_ShownRows = press.m_Rows;
            DeleteParameters(m_ShownParams);
            for (const CPar* p : press.m_Params)
                m_ShownParams.push_back(p ? p->Clone() : nullptr);
        }
    }

    if (element->GetKind() == KIND_TEXT && element->m_Name == "Title") {
        CParent* parent = element->GetParent();
        // The parent block keeps a title template of its own, which has to be given the edited
        // text as well.
        if (auto* text = dynamic_cast<CText*>(element); text && parent && parent->GetKind() == KIND_BLOCK)
            parent->UpdateTitleTemplate(text->m_Text);
    }
    IGridView* blockView = nullptr;
    if (press.m_AnalysisMode && element->GetKind() == KIND_BLOCK)
        if (auto* block = dynamic_cast<IGridBlock*>(element))
            blockView = block->GetBlockView();
    redraw(blockView);
    return kGridApplied;
}

void CControlGridModel::OnViewClosed(IGridView* view)
{
    // The order matters: this load first sets aside the unapplied rows of the element shown, and
    // ForgetKeptRows then drops them with the others of the view. The other way round a set would
    // remain for a view that is closed.
    if (view && view == m_View)
        LoadParameters(nullptr, nullptr, 1);
    ForgetKeptRows(view);
}

// ---- The user's actions

bool CControlGridModel::PickChoice(int row, int line, const std::string& shownChoices,
                                   const std::vector<std::int32_t>& shownVariables)
{
    // `shownChoices` and `shownVariables` are the list as the user saw it, which may differ from
    // the cell's by now. False means that the cell was left alone: a row or line out of range, a
    // pick that goes nowhere, or one the cell already holds.
    if (row < 1 || row > RowCount() || line < 0 || !ParamAt(row))
        return false;
    const GridValueCell& cell = Cell(row);
    int to = line;
    if (shownChoices != cell.m_Choices || shownVariables != cell.m_LineVariables) {
        // The list changed while it was open: the line the user saw names a
        // variable, and the pick is that variable (or one written anew under
        // its name), wherever it is now.
        const std::string seen = ChoicePick{shownChoices, shownVariables, line}.Shown();
        to = FollowChoiceLine(shownChoices, shownVariables, line, cell.m_Choices, cell.m_LineVariables);
        if (to < 0) {
            SayDropped(ParamAt(row)->m_Name, seen);
            return false;
        }
    }
    // The same choice reaches the grid at the close-up and at the end of the edit.
    if (cell.m_Text == std::to_string(to))
        return false;
    // The text is set first, since OnChoiceChanged takes the picked line from the cell.
    SetCellText(row, std::to_string(to));
    OnChoiceChanged(row);
    return true;
}

void CControlGridModel::OnChoiceChanged(int row)
{
    CPar* p = ParamAt(row);
    if (!p)
        return;
    // All cells are read, not only this one, because the rules look at other rows too: the
    // placement rule needs both the units and the alignment.
    ReadGridValues();
    const int k = TextToInt(Cell(row).m_Text);
    // Set again because the read above stops at a number that does not convert; a choice further
    // down would otherwise keep its old index.
    SetChoiceValue(*p, k);
    // A copy, because a rule may delete the parameter: FunctionRule fills the whole list anew.
    const std::string name = p->m_Name;

    if (name == ParamName::kFunction) {
        // k is a line of the choice; the new block is made of its type.
        FunctionRule(GetAnalysisFunctionChoiceNumber(*p));
        Changed(true);
        return;
    }
    if (m_Element && m_Element->GetKind() == KIND_1DPARS) {
        auto* viewer = dynamic_cast<IGridViewerElement*>(m_Element);
        if (viewer && name == OneDParName::kOnMouseClickAddTo)
            viewer->SetClickTarget(k);
        if (ReadGridValues()) {
            // The flag is up only around this apply; ApplyParameters does not raise it.
            if (viewer)
                viewer->SetChoiceFlag(1);
            m_Element->ApplyParameterList(m_Params);
            if (viewer)
                viewer->SetChoiceFlag(0);
        }
        Changed();
        return;
    }
    if (p->m_Type == PAR_INTEGER && (SubKind(*p) >= 0 && SubKind(*p) <= 2)) {
        // SetChoiceValue above has put the table line into m_IntValue; for a colour the table's
        // entry belongs there.
        if (SubKind(*p) == 0) {
            const std::vector<std::uint32_t>& colors = m_Host.ColorTable();
            if (k >= 0 && k < static_cast<int>(colors.size()))
                p->m_IntValue = colors[static_cast<size_t>(k)];
        }
        Cell(row).m_Text = IntText(k);
        Changed();
        ApplyOutsideAnalysisMode();
        return;
    }

    // Row 2 holds the range type in some analysis types and the reference type in others, so the
    // descriptor has to decide which rule it gets.
    const RefFilterRows rows = DescribeAnalysis(m_AnalysisType).m_RefFilterRows;
    // Rows known by name are tested before row 2. PlacementRule applies by itself, the other rules
    // only change rows, and a row without a rule reaches the apply at the end of the chain.
    if (name == "X Units" || name == "X Corresp. to")
        PlacementRule(row, name == "X Units", true);
    else if (name == "Y Units" || name == "Y Corresp. to")
        PlacementRule(row, name == "Y Units", false);
    else if (name == ParamName::kIntFilterType)
        IntervalFilterRule(k);
    else if (name == ParamName::kIntervalFilter && rows == RefFilterRows::Crosscorrelogram)
        CrossFilterRule(k);
    else if (name == ParamName::kSelectData)
        SelectDataRule(k);
    else if (row == 2 && DescribeAnalysis(m_AnalysisType).m_RangeTypeChoice)
        XMinXMaxRule(k);
    else if (row == 2 && rows != RefFilterRows::None)
        ReferenceRule(k, rows == RefFilterRows::Crosscorrelogram);
    else
        ApplyOutsideAnalysisMode();
    Changed();
}

GridCellCheck CControlGridModel::ValidateCell(int row, const std::string& text)
{
    // Takes a typed text into the parameter copy and the cell, or refuses it with a message, in
    // which case the cell keeps its earlier text.
    GridCellCheck check;
    CPar* p = ParamAt(row);
    if (!p) {
        SetCellText(row, text);
        return check;
    }
    const bool viewer = m_Element && m_Element->GetKind() == KIND_1DPARS;
    // These two are accepted but not applied here; they go to the element with the next apply.
    const bool waitsForViewer =
        viewer && (p->m_Name == OneDParName::kAnimationTimerMs || p->m_Name == OneDParName::kAnimationShiftPix);
    if (p->m_Type == PAR_TEXT) {
        p->SetValueFromText(text, nullptr);
        Cell(row).m_Text = text;
        ApplyOutsideAnalysisMode();
        return check;
    }
    if (p->m_Type == PAR_NUMBER) {
        double value = 0;
        // Both limits are inclusive: a timer of 10 passes and 9.9 does not. A text that does not
        // parse skips them and is left to SetValueFromText below.
        if (viewer && ParseDoubleStrict(text, value)) {
            if (p->m_Name == OneDParName::kAnimationTimerMs && value < 10)
                return {false, "Timers with less than 10 ms ticks are not supported"};
            if (p->m_Name == OneDParName::kAnimationShiftPix && value < 1)
                return {false, "Animation shift should be 1 or more pixels"};
        }
        if (!p->SetValueFromText(text, nullptr))
            return {false, "Please enter number"};
        Cell(row).m_Text = text;
        if (!waitsForViewer)
            ApplyOutsideAnalysisMode();
        return check;
    }
    // For the remaining types only the cell takes the text; the copy follows at the next
    // ReadGridValues.
    Cell(row).m_Text = text;
    return check;
}

void CControlGridModel::ToggleCheck(int row)
{
    if (row < 1 || row > RowCount() || Cell(row).m_Kind != GridCellKind::Flag || !Cell(row).m_Enabled)
        return;
    // Any text but "1" becomes "1", an empty one included. The parameter copy is not touched here;
    // it follows when the cells are read at the apply.
    Cell(row).m_Text = Cell(row).m_Text == "1" ? "0" : "1";
    Changed();
    ApplyOutsideAnalysisMode();
}

void CControlGridModel::OnButton(int row)
{
    CPar* p = ParamAt(row);
    if (!p || p->m_Type != PAR_LIST || !m_Element)
        return;
    // The destructor lowers the flag on every way out, the early returns and exceptions below
    // included.
    struct DialogOpen {
        IControlGridHost& host;
        explicit DialogOpen(IControlGridHost& h) : host(h) { host.SetGridDialogOpen(1); }
        ~DialogOpen() { host.SetGridDialogOpen(0); }
    } open(m_Host);

    const int kind = m_Element->GetKind();
    if (kind == KIND_1DPARS) {
        auto* viewer = dynamic_cast<IGridViewerElement*>(m_Element);
        // The values typed so far apply first; the viewer keeps the part of
        // the recording it shows (a zoom at the end must not start over at
        // 0 s). Stop applies nothing.
        if (row != 9) {
            if (viewer)
                viewer->SetKeepViewFlag(1);
            ApplyParameters();
            if (viewer)
                viewer->SetKeepViewFlag(0);
        }
        // Commands count from 0 and rows from 1, so the button in row 9 sends command 8.
        if (viewer)
            viewer->OnParameterCommand(row - 1);
        Changed();
        return;
    }
    if (kind == KIND_CUBE) {
        if (auto* cube = dynamic_cast<IGridViewerElement*>(m_Element))
            cube->OnParameterCommand(row - 1);
        for (int r = 1; r <= RowCount(); ++r)
            if (ParamAt(r) && ParamAt(r)->m_Name == "Command")
                m_Rows[static_cast<size_t>(r - 1)].m_NameBackground = GRID_NAME_BACKGROUND;
        Changed();
        return;
    }

    // The block's type, as its "Function" row gave it. (The class's
    // AnalysisType() hides the enum's name here.)
    using Type = ::AnalysisType;
    const AnalysisDescriptor& d = DescribeAnalysis(m_AnalysisType);
    const std::optional<Type> type = AnalysisTypeFromNumber(m_AnalysisType);
    const bool refFilter = d.m_RefFilterRows != RefFilterRows::None;
    const std::string& name = p->m_Name;
    GridListDialog dialog = GridListDialog::None;
    CPar* list = p;
    if (d.m_RangeTypeChoice) {
        // Both range buttons edit the table held by XMin.
        dialog = GridListDialog::RowParameter;
        if (CPar* xmin = ParamAt(3); xmin && xmin->m_Type == PAR_LIST)
            list = xmin;
    } else if (refFilter && name == ParamName::kReference) {
        dialog = GridListDialog::ReferenceList;
    } else if (refFilter && name == ParamName::kIntervalFilter) {
        dialog = GridListDialog::FilterList;
    } else if (type == Type::PerieventRaster && name == ParamName::kMarkers) {
        dialog = GridListDialog::Markers;
    } else if (type == Type::PerieventRaster && name == ParamName::kBackgroundIntervals) {
        dialog = GridListDialog::PeriRasterBackground;
    } else if (type == Type::EpochCounts && name == ParamName::kEpochs) {
        dialog = GridListDialog::Epochs;
    }
    if (dialog == GridListDialog::None)
        return;
    auto* block = dynamic_cast<IGridBlock*>(m_Element);
    IDocData* doc = block ? block->GetBlockDocument() : nullptr;
    IGridView* blockView = block ? block->GetBlockView() : nullptr;
    // The dialog edits the list in place, so no cell shows the change; IsRowChanged finds it by
    // comparing values with the shown copy.
    const int ok = m_Host.RunListDialog(dialog, *list, doc, blockView);
    // Accepted markers are applied at once; the results of the other dialogs wait for Apply.
    if (ok && dialog == GridListDialog::Markers)
        ApplyParameters();
    Changed();
}

void CControlGridModel::OnHeaderClick(int column)
{
    // Columns count from 1 and the header texts from 0, so column 2 is m_Header[1], the Apply
    // column.
    if (column == 2) {
        ApplyParameters();
        return;
    }
    if (column == 1 && m_Element && m_Element->GetKind() == KIND_BLOCK)
        if (IGridView* view = ValidView(); view && view->IsGraphView())
            view->ShowNumericalResults();
}

void CControlGridModel::OnDeleteInNames()
{
    if (!m_Element || m_Element->GetKind() == KIND_BLOCK)
        return;
    IGridView* view = ValidView();
    if (!view || !view->IsGraphView())
        return;
    // Remembered for the comparison below: if the grid has moved on to another element during the
    // cut, that one stays.
    CElement* cut = m_Element;
    view->CutSelectedElement();
    // The cut element is gone; the grid must not keep it.
    if (m_Element == cut)
        LoadParameters(nullptr, nullptr, 1);
}

// ---- Dependent rows

void CControlGridModel::FunctionRule(int type)
{
    // Replaces the rows by those of the chosen type without touching the block, which changes only
    // when ApplyPress calls ChangeFunction.
    m_AnalysisType = type;
    IGridView* view = ValidView();
    IDocData* doc = view ? view->GetGridDocument() : nullptr;
    auto* block = dynamic_cast<IGridBlock*>(m_Element);
    if (!view || !doc || !block)
        return;
    DeleteParameters(m_Params);
    block->FillFunctionParameters(type, doc, m_Host.UseDefAxisLabels(), m_Params);
    // Reload 0, because the list was just filled for the new type; a reload would read the element
    // and bring back its old rows.
    LoadParameters(m_Element, m_View, 0);
    // Makes every row count as the user's, so a refresh leaves them alone, and sends the next
    // apply through ChangeFunction.
    m_FunctionChanged = 1;
}

void CControlGridModel::PlacementRule(int row, bool isUnits, bool isX)
{
    // Restates position and size in the chosen units from the element's rectangle, taken as
    // inches. The rectangle is only read here; the new numbers reach the element through the apply
    // at the end.
    const std::string unitsName = isX ? "X Units" : "Y Units";
    const std::string alignName = isX ? "X Corresp. to" : "Y Corresp. to";
    Cell(row).m_Text = IntText(ParamAt(row)->GetInt());
    // A changed alignment needs the units row to convert with; without one nothing is restated.
    if (!isUnits && FindParam(unitsName) < 0)
        return;
    const int units = GetParamInt(unitsName);
    // Without an alignment row the -1 becomes 0, the left or top edge.
    const int align = std::max(0, GetParamInt(alignName));
    CElement* element = m_Element;
    CParent* parent = element ? element->GetParent() : nullptr;
    if (!parent)
        return;
    const DRect& r = element->m_Rect;
    const double low = isX ? r.left : r.top;
    const double high = isX ? r.right : r.bottom;
    // With edges at 2 and 6, alignment 0 gives 2, alignment 1 gives 2 + 4 * 0.5 = 4, and alignment
    // 2 gives 6.
    const double at = align == 1 ? low + (high - low) * 0.5 : align == 2 ? high : low;
    auto toUnits = [&](double inches) {
        return isX ? parent->InchesToUnitsX(units, inches) : parent->InchesToUnitsY(units, inches);
    };
    const bool line = element->GetKind() == KIND_LINE;
    const double position = toUnits(at);
    // A line has an end point, converted as it is. A size is the distance between the two
    // converted edges: converting the width itself would go wrong in units whose zero lies
    // elsewhere, and the absolute value keeps it positive where the units run the other way.
    const double second = line ? toUnits(high) : std::fabs(toUnits(high) - toUnits(low));
    const char* positionName = line ? (isX ? "X (start)" : "Y (start)") : (isX ? "X" : "Y");
    const char* sizeName = line ? (isX ? "X (end)" : "Y (end)") : (isX ? "Width" : "Height");
    if (const int pr = RowOf(positionName)) {
        ParamAt(pr)->SetNumber(position);
        Cell(pr).m_Text = ParamAt(pr)->GetValueText();
    }
    if (const int sr = RowOf(sizeName)) {
        ParamAt(sr)->SetNumber(second);
        Cell(sr).m_Text = ParamAt(sr)->GetValueText();
    }
    ApplyOutsideAnalysisMode();
}

void CControlGridModel::XMinXMaxRule(int rangeType)
{
    // Works on rows 3 and 4 by number, so it may be called only for types whose descriptor has the
    // range choice, as both callers check.
    CPar* xmin = ParamAt(3);
    CPar* xmax = ParamAt(4);
    if (!xmin || !xmax)
        return;
    IDocData* doc = Document();
    if (rangeType == 0 || rangeType == 1) {
        xmin->m_Type = PAR_NUMBER;
        xmax->m_Type = PAR_NUMBER;
        // Type 0 overwrites both ends with the document's start and end, while type 1 leaves what
        // is there. Going from 0 to 1 therefore starts from the whole recording.
        if (rangeType == 0 && doc) {
            xmin->SetNumber(doc->GetStartTime());
            xmax->SetNumber(doc->GetEndTime());
        }
        for (int row : {3, 4}) {
            GridValueCell& cell = Cell(row);
            cell.m_Kind = rangeType == 0 ? GridCellKind::Static : GridCellKind::Edit;
            cell.m_TextColor = rangeType == 0 ? GRID_TEXT_GREY : GRID_TEXT_BLACK;
            cell.m_Enabled = true;
            cell.m_Text = ParamAt(row)->GetValueText();
        }
        // Undoes the greying that a range table brings, for a user who goes back from type 2.
        for (int row = 5; row <= static_cast<int>(m_Params.size()); ++row)
            if (ParamAt(row)->m_Name == ParamName::kAddToResults)
                SetEnabled(row, true);
        SetEnabled(RowOf(ParamName::kNumColumns), true);
        return;
    }
    if (rangeType != 2)
        return;
    // The type changes with the cell: OnButton answers only for lists, and ReadGridValues would
    // otherwise try to read the button's caption as a number.
    xmin->m_Type = PAR_LIST;
    xmax->m_Type = PAR_LIST;
    // A new table starts with one entry rather than none. Only XMin gets it, since both buttons
    // edit XMin's table.
    if (xmin->m_SubValues.empty())
        xmin->m_SubValues.push_back(new CPar(ParamName::kEntryXMinXMax0, "0 100"));
    ShowTableButton(3);
    ShowTableButton(4);
    for (int row = 5; row <= static_cast<int>(m_Params.size()); ++row) {
        CPar& p = *ParamAt(row);
        // Set to 0 as well as disabled, because ReadGridValues reads disabled rows like the others
        // and the old choice would still be applied.
        if (p.m_Name == ParamName::kAddToResults || p.m_Name == ParamName::kNumColumns) {
            SetEnabled(row, false);
            SetChoiceValue(p, 0);
            Cell(row).m_Text = p.m_Type == PAR_CHOICE ? FormatString("%ld", 0L) : p.GetValueText();
        }
    }
}

void CControlGridModel::ReferenceRule(int refType, bool crosscorrelogram)
{
    IDocData* doc = Document();
    // Row 3 is a table for a reference type above 0 and a choice of one variable otherwise, and
    // the copy's type is switched along with the cell.
    if (CPar* ref = ParamAt(3)) {
        if (refType > 0) {
            ref->m_Type = PAR_LIST;
            // Only an empty table is given the document's default reference, so entries made
            // earlier survive a switch to the choice and back.
            if (ref->m_SubValues.empty() && doc) {
                const int index = doc->GetDefaultReferenceIndex();
                if (CPar* var = index >= 0 ? doc->GetReferenceVar(index) : nullptr)
                    ref->m_SubValues.push_back(new CPar(ParamName::kEntryRef0, var->m_Name.c_str()));
            }
            ShowTableButton(3);
        } else {
            ref->m_Type = PAR_CHOICE;
            if (doc)
                ref->m_Choices = doc->GetReferenceVarList();
            ShowChoice(3, *ref, ref->m_Choices);
            SetEnabled(RowOf(ParamName::kNumColumns), true);
        }
    }
    const int filterRow = RowOf(ParamName::kIntFilterType);
    // Here a table of references goes only with filter type 0. IntervalFilterRule has to run as
    // well, or the filter row would go on showing a table under a type that says choice.
    if (crosscorrelogram && refType > 0) {
        if (filterRow) {
            SetChoiceValue(*ParamAt(filterRow), 0);
            IntervalFilterRule(0);
            Cell(filterRow).m_Text = "0"; // "Fixed"
            SetEnabled(filterRow, false);
        }
        return;
    }
    // Reached by the other combinations, so a filter type greyed earlier becomes available again.
    // Without such a row the call does nothing.
    SetEnabled(filterRow, true);
}

void CControlGridModel::ShiftPredictorRows(bool enabled)
{
    const int row = RowOf(ParamName::kShiftPredictor);
    if (!row)
        return;
    // The choice is reset and not only greyed, as disabled rows are still read and applied.
    // Enabling the rows again does not bring the old choice back.
    if (!enabled) {
        SetChoiceValue(*ParamAt(row), 0);
        Cell(row).m_Text = "0"; // "None"
    }
    // The two rows below the shift predictor depend on it and must follow it directly in the list:
    // with it in row 8, rows 8, 9 and 10 change together.
    for (int r = row; r < row + 3 && r <= RowCount(); ++r)
        SetEnabled(r, enabled);
}

void CControlGridModel::IntervalFilterRule(int filterType)
{
    IDocData* doc = Document();
    const int row = RowOf(ParamName::kIntervalFilter);
    if (!doc || !row)
        return;
    CPar& filter = *ParamAt(row);
    // With a table of filters the shift predictor is switched off. A table still empty gets the
    // document's first interval variable, if there is one.
    if (filterType > 0) {
        filter.m_Type = PAR_LIST;
        if (filter.m_SubValues.empty() && doc->GetIntervalCount() > 0)
            if (CPar* first = doc->GetInterval(0))
                filter.m_SubValues.push_back(new CPar(ParamName::kEntryInt0, first->m_Name.c_str()));
        ShowTableButton(row);
        ShiftPredictorRows(false);
        return;
    }
    // The type and the list are set in the copy before ShowChoice, so that the cell and the copy
    // describe the same lines.
    filter.m_Type = PAR_CHOICE;
    filter.m_Choices = doc->GetIntervalFilterList();
    ShowChoice(row, filter, filter.m_Choices);
    SetEnabled(RowOf(ParamName::kNumColumns), true);
    ShiftPredictorRows(filter.GetInt() >= 1);
}

void CControlGridModel::CrossFilterRule(int value)
{
    const int row = RowOf(ParamName::kIntervalFilter);
    if (!row)
        return;
    // Handles a pick in the filter row itself. The list has not changed, so the cell keeps its
    // lines and their ids, and only the index and the shift predictor follow.
    SetChoiceValue(*ParamAt(row), value);
    Cell(row).m_Text = FormatString("%ld", static_cast<long>(value));
    ShiftPredictorRows(value >= 1);
}

void CControlGridModel::SelectDataRule(int value)
{
    const int row = RowOf(ParamName::kSelectData);
    if (!row)
        return;
    Cell(row).m_Text = IntText(value);
    SetChoiceValue(*ParamAt(row), value);
    const int from = RowOf(ParamName::kSelectDataFromSec);
    const int to = RowOf(ParamName::kSelectDataToSec);
    // The two limits are greyed or enabled as a pair: 0 greys both and any other value enables
    // them. Their numbers stay, so they are there again when the limits are switched back on.
    if (from && to) {
        SetEnabled(from, value != 0);
        SetEnabled(to, value != 0);
    }
}
