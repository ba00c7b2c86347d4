/*
 * Keeps the Variables sheet as a stored grid of cells, with a file summary on top, a filter line,
 * one row per displayed variable and the analysis buttons at the side. Initialize builds it once;
 * after that Update turns the document's hints into a refill or a rewrite of one column. Clicks,
 * the filter and edits act on the document's variables and write the result into the cells.
 * m_Variables is the list as of the last fill, so rows are turned into variables through
 * GetRowVariable, which checks that they still exist.
 */
#include "models/sheets/VariablesSheet.h"

#include <algorithm>

#include "analyses/AnalysisTypes.h"
#include "document/DocViews.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "models/sheets/VariableFilter.h"
#include "models/sheets/VariableNames.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/Helpers.h"

namespace {

constexpr COLORREF kNeuronColour = MakeColor(238, 238, 255);
constexpr COLORREF kEventColour = MakeColor(238, 255, 238);
constexpr COLORREF kMarkerColour = MakeColor(221, 255, 221);
constexpr COLORREF kIntervalColour = MakeColor(204, 255, 204);
constexpr COLORREF kWaveColour = MakeColor(204, 204, 255);
constexpr COLORREF kPopVectorColour = MakeColor(238, 238, 255);
constexpr COLORREF kPopVectorSummaryColour = MakeColor(221, 221, 255);
constexpr COLORREF kContinuousColour = MakeColor(238, 221, 255);
constexpr COLORREF kLabelMarker = 1;
constexpr COLORREF kWhiteMarker = 0;

// GetCellText returns a reference, so it needs an empty string that outlives the call.
const std::string kEmpty;

std::string TrimmedNumber(const char* format, double value)
{
    std::string text = FormatString(format, value);
    TrimTrailingZeros(text);
    return text;
}

std::string LeftTrimmed(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
        ++i;
    return text.substr(i);
}

// The colour of a variable's row and the text of its count column.
void DescribeVariable(const CPar* var, COLORREF& colour, std::string& count)
{
    switch (var->m_Type) {
    case PAR_INTERVALS:
        colour = kIntervalColour;
        count = FormatString("%dx2", static_cast<int>(var->m_Timestamps.size()));
        break;
    case PAR_WAVEFORMS:
        colour = kWaveColour;
        count = FormatString("%dx%d", static_cast<int>(var->m_Timestamps.size()), var->m_PointsPerWave);
        break;
    case PAR_CONTINUOUS:
        colour = kContinuousColour;
        count = FormatString("%d, %d", static_cast<int>(var->m_Timestamps.size()),
                             static_cast<int>(var->m_Samples.size()));
        break;
    case PAR_POPVECTOR:
        colour = kPopVectorColour;
        count = FormatString("%d weights", static_cast<int>(var->m_Values.size()));
        break;
    case PAR_TIMESTAMPS:
        // A nonzero field count is what makes a timestamp variable a marker here; 200 timestamps
        // with 3 fields read "200x3". With 0 fields m_IsNeuron decides between the neuron and
        // event colours.
        if (int fields = var->CheckMarkerFields()) {
            colour = kMarkerColour;
            count = FormatString("%dx%d", static_cast<int>(var->m_Timestamps.size()), fields);
        } else {
            colour = var->m_IsNeuron == 1 ? kNeuronColour : kEventColour;
            count = FormatString("%d", static_cast<int>(var->m_Timestamps.size()));
        }
        break;
    default:
        colour = kSheetWhite;
        count = FormatString("%d", static_cast<int>(var->m_Timestamps.size()));
        break;
    }
}

} // namespace

VarSheetUpdate VariablesSheetHintAction(int hint, bool editorScriptRunning)
{
    switch (hint) {
    case HINT_NONE:
        return VarSheetUpdate::RewriteChecks;
    case HINT_VARIABLES_DELETED:
    case HINT_VALUES_CHANGED:
    case HINT_VARIABLES_ADDED:
    case HINT_SELECTION_CHANGED:
        // While an editor script runs these hints are skipped, and the one sent when it is done
        // brings the table up to date in a single refill.
        return editorScriptRunning ? VarSheetUpdate::None : VarSheetUpdate::Refill;
    case HINT_EDITOR_SCRIPT_DONE:
        return VarSheetUpdate::Refill;
    case HINT_VARIABLE_RENAMED:
        return VarSheetUpdate::RewriteNames;
    case HINT_FILE_SAVED:
        return VarSheetUpdate::Retitle;
    default:
        return VarSheetUpdate::None;
    }
}

CVariablesSheet::CVariablesSheet(CQelDoc* doc) : CDataSheet(doc) {}

// Does no range check: the row and column must lie inside the grid that Resize last made.
SheetCell& CVariablesSheet::At(int row, int col)
{
    return m_Cells[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

void CVariablesSheet::Resize()
{
    // The extra row and column let cells be indexed from 1, with column 0 holding the row headers.
    // Cells that remain keep their contents, which is why a refill does not lose the buttons or
    // the typed filters.
    m_Cells.resize(static_cast<size_t>(m_nRows) + 1);
    for (auto& row : m_Cells)
        row.resize(static_cast<size_t>(m_nCols) + 1);
}

COLORREF CVariablesSheet::ColourOf(COLORREF colour) const
{
    if (colour == kLabelMarker)
        return m_LabelColor;
    if (colour == kWhiteMarker)
        return kSheetWhite;
    return colour;
}

void CVariablesSheet::ComputeSize()
{
    const int n = m_pDoc ? static_cast<int>(m_pDoc->m_DisplayVars.size()) : 0;
    m_nCols = kColumns;
    // Variable i stands i + 1 rows below the filter row, so 50 variables under filter row 9 end at
    // row 59 and the grid gets 62 rows, unless kMinRows is more.
    m_nRows = std::max(n + m_nFilterRow + 3, kMinRows);
    Resize();
}

void CVariablesSheet::Initialize()
{
    // The filter row must be set first, since the grid size and the variable rows depend on it.
    // The fill comes next because it allocates the cells that the other two steps write, and
    // m_bInitialized comes last because GetCell and Update do nothing without it.
    m_nFilterRow = 9;
    FillVariableTable();
    WriteAnalysisButtons();
    WriteFixedCells();
    m_bInitialized = 1;
}

bool CVariablesSheet::GetCell(int row, int col, SheetCell& cell) const
{
    if (!m_bInitialized || row < 1 || col < 1 || row > m_nRows || col > m_nCols)
        return false;
    cell = m_Cells[static_cast<size_t>(row)][static_cast<size_t>(col)];
    return true;
}

std::string CVariablesSheet::GetRowHeader(int row) const
{
    if (!m_bInitialized || row < 1 || row > m_nRows)
        return {};
    return m_Cells[static_cast<size_t>(row)][0].m_Text;
}

const std::string& CVariablesSheet::GetCellText(int row, int col) const
{
    // Row 0 and column 0 are allowed here, unlike in GetCell. The reference is good only until the
    // cell is rewritten or the grid is resized.
    if (row < 0 || col < 0 || row > m_nRows || col > m_nCols || static_cast<size_t>(row) >= m_Cells.size())
        return kEmpty;
    return m_Cells[static_cast<size_t>(row)][static_cast<size_t>(col)].m_Text;
}

void CVariablesSheet::SetCellText(int row, int col, const std::string& text)
{
    if (row < 0 || col < 0 || row > m_nRows || col > m_nCols || static_cast<size_t>(row) >= m_Cells.size())
        return;
    At(row, col).m_Text = text;
}

SheetCellKind CVariablesSheet::GetCellKind(int row, int col) const
{
    if (row < 1 || col < 1 || row > m_nRows || col > m_nCols || static_cast<size_t>(row) >= m_Cells.size())
        return SheetCellKind::Static;
    return m_Cells[static_cast<size_t>(row)][static_cast<size_t>(col)].m_Kind;
}

void CVariablesSheet::SetStaticCell(int row, int col, const std::string& text, COLORREF colour, int align)
{
    SheetCell& cell = At(row, col);
    // Starts from a fresh cell so that no kind, tip or bold from an earlier use survives; callers
    // set such extras afterwards.
    cell = SheetCell{};
    cell.m_Text = text;
    cell.m_Background = ColourOf(colour);
    cell.m_Align = align;
}

void CVariablesSheet::SetBoldLabelCell(int row, int col, const std::string& text, bool bold)
{
    SetStaticCell(row, col, text, kLabelMarker, kAlignCenter);
    // Must follow SetStaticCell, which resets the whole cell.
    At(row, col).m_Bold = bold;
}

void CVariablesSheet::SetEditCell(int row, int col, const std::string& text)
{
    SheetCell& cell = At(row, col);
    // The background goes back to the cell's default, so a caller that wants a colour sets it
    // after this call.
    cell = SheetCell{};
    cell.m_Kind = SheetCellKind::Edit;
    cell.m_Text = text;
    cell.m_Align = kAlignLeft;
}

void CVariablesSheet::SetButtonCell(int row, int col, const std::string& text, const std::string& tip)
{
    SheetCell& cell = At(row, col);
    cell = SheetCell{};
    cell.m_Kind = SheetCellKind::Button;
    cell.m_Text = text;
    cell.m_Align = kAlignCenter;
    cell.m_Tip = tip;
}

double CVariablesSheet::DurationSeconds() const
{
    // In 64 bits: the end minus the start of a 32-bit range may not fit 32.
    const double ticks = static_cast<double>(static_cast<int64_t>(m_pDoc->m_EndTick) - m_pDoc->m_StartTick);
    // With 40000 ticks per second, a range of 1200000 ticks lasts 30 seconds.
    return ticks / m_pDoc->m_TimestampFrequency;
}

void CVariablesSheet::FillSummaryLabels()
{
    struct Label {
        int m_Row, m_Col;
        const char* m_Text;
        COLORREF m_Colour;
    };
    const Label labels[] = {
        {2, 1, "Duration:", kLabelMarker},      {3, 1, "Frequency(Hz):", kLabelMarker},
        {4, 1, "Events:", kEventColour},        {5, 1, "Markers:", kMarkerColour},
        {6, 1, "Intervals:", kIntervalColour},  {2, 3, "File Size(MB):", kLabelMarker},
        {3, 3, "Neurons:", kNeuronColour},      {4, 3, "Pop. Vectors:", kPopVectorSummaryColour},
        {5, 3, "Waves:", kWaveColour},          {6, 3, "Cont. Vars.:", kContinuousColour},
    };
    for (const Label& l : labels) {
        SetStaticCell(l.m_Row, l.m_Col, l.m_Text, l.m_Colour, kAlignRight);
        // The value beside the label shares its background.
        At(l.m_Row, l.m_Col + 1).m_Background = ColourOf(l.m_Colour);
    }
}

// Rewrites the summary values and every variable row from the document, which must not be null.
// The filter line, the headings and the analysis columns are left alone.
void CVariablesSheet::FillVariableTable()
{
    ComputeSize();
    CQelDoc& doc = *m_pDoc;

    const double duration = DurationSeconds();
    std::string durationText;
    FormatSecondsHms(duration, durationText);
    // A size of 0 or less is shown as blank rather than as a number.
    const std::string sizeText = doc.m_FileSizeMB > 0 ? TrimmedNumber("%.3f", doc.m_FileSizeMB) : std::string();
    auto count = [](const ParList& list) { return FormatString("%d", static_cast<int>(list.size())); };
    const std::pair<std::pair<int, int>, std::string> values[] = {
        {{2, 2}, durationText},
        {{3, 2}, TrimmedNumber("%.4f", doc.m_TimestampFrequency)},
        {{4, 2}, count(doc.m_Events)},
        {{5, 2}, count(doc.m_Markers)},
        {{6, 2}, count(doc.m_Intervals)},
        {{2, 4}, sizeText},
        {{3, 4}, count(doc.m_Neurons)},
        {{4, 4}, count(doc.m_PopVectors)},
        {{5, 4}, count(doc.m_Waveforms)},
        {{6, 4}, count(doc.m_Continuous)},
    };
    for (const auto& [at, text] : values)
        SetStaticCell(at.first, at.second, text, kLabelMarker, kAlignRight);
    // Has to come after the values: SetStaticCell gave them the label background, and this call
    // recolours them to match their labels.
    FillSummaryLabels();

    // A copy of the list but not of the variables: the pointers may outlive what they point to
    // until the next fill.
    m_Variables = doc.m_DisplayVars;
    const size_t n = m_Variables.size();
    for (size_t i = 0; i < n; ++i) {
        CPar* var = m_Variables[i];
        const int r = GetVariableRow(static_cast<int>(i));
        COLORREF colour = kSheetWhite;
        std::string countText;
        DescribeVariable(var, colour, countText);

        SheetCell& header = At(r, 0);
        header = SheetCell{};
        header.m_Text = FormatString("%d", static_cast<int>(i) + 1);

        SheetCell& check = At(r, 1);
        check = SheetCell{};
        check.m_Kind = SheetCellKind::CheckBox;
        // Any nonzero m_Selected shows as checked.
        check.m_Text = var->m_Selected != 0 ? "1" : "0";
        check.m_Align = kAlignCenter;
        check.m_Background = colour;
        check.m_Tip = "Click checkbox to select or deselect variable";

        SetEditCell(r, 2, var->m_Name);
        At(r, 2).m_Background = colour;
        At(r, 2).m_Tip = "Click to edit variable name";

        SetStaticCell(r, 3, countText, colour, kAlignRight);
        // A recording of no length has no mean frequency.
        const std::string freqText =
            duration > 0 ? FormatString("%.3f", static_cast<double>(var->m_Timestamps.size()) / duration)
                         : std::string();
        SetStaticCell(r, 4, freqText, colour, kAlignRight);
    }
    // Blanks what a longer list left below the last variable. It stops at column 4 because the
    // analysis buttons in columns 6 and 7 can share these rows.
    for (int r = GetVariableRow(static_cast<int>(n)); r <= m_nRows; ++r) {
        At(r, 0) = SheetCell{};
        for (int c = 1; c <= 4; ++c)
            SetStaticCell(r, c, std::string(), kWhiteMarker, kAlignRight);
    }
}

void CVariablesSheet::WriteAnalysisButtons()
{
    SetBoldLabelCell(1, 6, "Available Analyses:", true);
    SetBoldLabelCell(1, 7, "Supported Data Types:", true);
    // One row per type with a button, in type order; a click starts the
    // type of its row's button.
    for (int button = 0; button < GetAnalysisButtonCount(); ++button) {
        const AnalysisButtonText& b = GetAnalysisTypeInfo(GetAnalysisTypeOfButton(button))->m_Button;
        // HandleCellClick undoes this sum to find the button, so both must use the same first row.
        // At does not check the row, so kMinRows has to leave room for the last button even in a
        // file without variables.
        const int row = kFirstAnalysisRow + button;
        SetButtonCell(row, 6, b.m_Text, b.m_Tip);
        SetStaticCell(row, 7, b.m_DataTypes, kLabelMarker, kAlignLeft);
        m_nLastAnalysisRow = row;
    }
}

void CVariablesSheet::WriteFixedCells()
{
    // The same expression tells HandleCellClick which row these buttons are in.
    const int buttonRow = m_nFilterRow - m_nNewButtonsOffset;
    const char* buttons[4][2] = {
        {"New Variables...", "Click to create new events"},
        {"New Intervals...", "Click to create new intervals"},
        {"New Vectors...", "Click to create new population vectors"},
        {"Positions...", "Click to set positions of neurons"},
    };
    for (int c = 0; c < 4; ++c)
        SetButtonCell(buttonRow, c + 1, buttons[c][0], buttons[c][1]);

    SetStaticCell(1, 1, "File Comment:", MakeColor(238, 238, 255), kAlignRight);
    SetEditCell(1, 2, m_pDoc->m_Comment);
    At(1, 2).m_Tip = "Click to edit file comment";

    SetBoldLabelCell(m_nFilterRow - 1, 2, "Variable", true);
    SetBoldLabelCell(m_nFilterRow - 1, 3, "T-stamps/Count", true);
    SetBoldLabelCell(m_nFilterRow - 1, 4, "Mean Freq.", true);

    SetButtonCell(m_nFilterRow, 1, "Filter",
                  "Click to select variables according to conditions to the right of 'Filter' button");
    const char* filters[3][2] = {
        {"*", "Click to edit variable name filter"},
        {"> 0", "Click to edit variable count filter"},
        {"> 0.", "Click to edit variable frequency filter"},
    };
    // Written only from Initialize, so what the user types here later survives refills. As they
    // stand, the filters pass any name of a variable that has timestamps.
    for (int c = 0; c < 3; ++c) {
        SetEditCell(m_nFilterRow, c + 2, filters[c][0]);
        At(m_nFilterRow, c + 2).m_Tip = filters[c][1];
    }
}

// Carries out the cell changes for a hint and returns the action, so that the caller can do the
// rest; Retitle, for one, touches no cell here.
VarSheetUpdate CVariablesSheet::Update(int hint, bool editorScriptRunning)
{
    if (!m_bInitialized)
        return VarSheetUpdate::None;
    VarSheetUpdate action = VariablesSheetHintAction(hint, editorScriptRunning);
    switch (action) {
    case VarSheetUpdate::Refill:
        FillVariableTable();
        break;
    case VarSheetUpdate::RewriteChecks:
        RewriteChecks();
        break;
    case VarSheetUpdate::RewriteNames:
        RewriteNames();
        break;
    default:
        break;
    }
    return action;
}

void CVariablesSheet::RewriteChecks()
{
    // Goes by the rows as last filled, not by the document's present list, and leaves rows alone
    // whose variable is gone.
    for (size_t i = 0; i < m_Variables.size(); ++i)
        if (CPar* var = GetRowVariable(GetVariableRow(static_cast<int>(i))))
            At(GetVariableRow(static_cast<int>(i)), 1).m_Text = var->m_Selected != 0 ? "1" : "0";
}

void CVariablesSheet::RewriteNames()
{
    for (size_t i = 0; i < m_Variables.size(); ++i)
        if (CPar* var = GetRowVariable(GetVariableRow(static_cast<int>(i))))
            At(GetVariableRow(static_cast<int>(i)), 2).m_Text = var->m_Name;
}

bool CVariablesSheet::IsVariableRow(int row) const
{
    // With filter row 9, row 10 is index 0. A filter row of 0 means there are no variable rows
    // yet.
    const int index = row - m_nFilterRow - 1;
    return m_nFilterRow > 0 && index >= 0 && index < static_cast<int>(m_Variables.size()) && row <= m_nRows;
}

// Null for a row that holds no variable or whose variable has left the document; callers skip such
// rows.
CPar* CVariablesSheet::GetRowVariable(int row) const
{
    if (!IsVariableRow(row))
        return nullptr;
    CPar* var = m_Variables[static_cast<size_t>(row - m_nFilterRow - 1)];
    // The table may be older than the document while an editor script runs.
    return m_pDoc->HasVariable(var) ? var : nullptr;
}

VarSheetClick CVariablesSheet::HandleCellClick(int row, int col)
{
    // Tested first, so a click in column 6 never reaches the button and filter rows below.
    if (col == 6) {
        if (row < kFirstAnalysisRow || row > m_nLastAnalysisRow)
            return VarSheetClick::NotHandled;
        GetAppServices().SelectAnalysis(m_pDoc, GetAnalysisTypeOfButton(row - kFirstAnalysisRow));
        return VarSheetClick::AnalysisStarted;
    }
    if (row == m_nFilterRow - m_nNewButtonsOffset) {
        switch (col) {
        case 1: m_pDoc->RunOperationsDialog(); break;
        case 2: m_pDoc->RunAddIntervalDialog(); break;
        case 3: m_pDoc->RunAddPopVectorDialog(); break;
        case 4: m_pDoc->RunPositionsDialog(); break;
        default: break;
        }
        // Every column of this row counts as handled, including those without a button.
        return VarSheetClick::Handled;
    }
    if (row == m_nFilterRow && col == 1) {
        RunFilter();
        return VarSheetClick::Handled;
    }
    return VarSheetClick::NotHandled;
}

void CVariablesSheet::RunFilter()
{
    // Reads the filters from the cells, so an edit must have been stored by ValidateCell before
    // this runs. A blank filter becomes "", which matches nothing and deselects every row.
    const std::string pattern = LeftTrimmed(GetCellText(m_nFilterRow, 2));
    const std::string countCondition = LeftTrimmed(GetCellText(m_nFilterRow, 3));
    const std::string freqCondition = LeftTrimmed(GetCellText(m_nFilterRow, 4));
    const double duration = DurationSeconds();
    for (size_t i = 0; i < m_Variables.size(); ++i) {
        const int row = GetVariableRow(static_cast<int>(i));
        CPar* var = GetRowVariable(row);
        if (!var)
            continue;
        const double count = static_cast<double>(var->m_Timestamps.size());
        // All three tests must pass. With the filters "*", "> 0" and "> 0.", a variable with 120
        // timestamps in 60 seconds gives 120 and 2 and is selected; one without timestamps fails
        // at the count. With a duration of 0, a positive count gives an infinite frequency.
        const bool match = MatchNamePattern(pattern, var->m_Name) && MatchCondition(countCondition, count)
                           && MatchCondition(freqCondition, count / duration);
        // Replaces the earlier selection instead of adding to it: a variable that does not match
        // is deselected.
        var->m_Selected = match ? 1 : 0;
        At(row, 1).m_Text = match ? "1" : "0";
    }
    // Row 0 and column 0 mean that the variables are already set, so the change is announced once
    // for all rows.
    ApplySelectionChange(0, 0);
}

// Makes a selection change take effect in the document. For a single checkbox the new state is
// read from the cell's text, which must be written before the call.
void CVariablesSheet::ApplySelectionChange(int row, int col)
{
    bool analysisViews = false;
    for (IDocView* view : m_pDoc->GetViews()) {
        DocViewKind kind = view->GetViewKind();
        analysisViews = analysisViews || kind == DocViewKind::Graph || kind == DocViewKind::Viewer1D;
    }
    // The callback is told whether a graph or 1D viewer is open and picks the scope; without a
    // callback the scope is 1.
    const int scope = m_SelectionScope ? m_SelectionScope(analysisViews) : 1;
    if (row != 0 || col != 0)
        if (CPar* var = GetRowVariable(row))
            var->m_Selected = GetCellText(row, col) == "0" ? 0 : 1;
    // Comes before the views are told, so they find the new list. For a scope other than 1 the
    // list is still rebuilt, but no view hears of it.
    m_pDoc->RebuildSelectedList();
    if (scope == 1)
        m_pDoc->UpdateAllViews(m_pSender, HINT_SELECTION_CHANGED);
}

void CVariablesSheet::SetRowsSelected(const std::vector<int>& rows, int flag)
{
    for (int row : rows)
        if (CPar* var = GetRowVariable(row)) {
            // Variable and checkbox text are set together, because no refill is asked for here.
            // Rows without a variable are skipped and a repeated row does no harm.
            var->m_Selected = flag;
            At(row, 1).m_Text = flag ? "1" : "0";
        }
    ApplySelectionChange(0, 0);
}

void CVariablesSheet::SetAllSelected(int flag)
{
    std::vector<int> rows;
    for (size_t i = 0; i < m_Variables.size(); ++i)
        rows.push_back(GetVariableRow(static_cast<int>(i)));
    SetRowsSelected(rows, flag);
}

bool CVariablesSheet::DeleteRows(const std::vector<int>& rows)
{
    if (GetAppServices().AskYesNo("Are you sure you want to delete variables corresponding to selected rows?")
        != kAnswerYes)
        return false;
    bool marked = false;
    for (int row : rows)
        if (CPar* var = GetRowVariable(row)) {
            // The mark that DeleteMarkedVariables acts on; it is set only after the user agreed,
            // so a "no" leaves the selection intact.
            var->m_Selected = -1;
            marked = true;
        }
    // Nothing to delete: the analysis windows stay open.
    if (!marked)
        return false;
    m_pDoc->DeleteMarkedVariables(nullptr);
    return true;
}

// Stores an edited cell and, for the comment and the names, changes the document too. False is
// returned only for a refused name, with the reason in message and nothing changed.
bool CVariablesSheet::ValidateCell(int row, int col, const std::string& text, std::string& message)
{
    message.clear();
    if (row == 1 && col == 2) {
        m_pDoc->m_Comment = text;
        m_pDoc->SetModified(1);
        SetCellText(row, col, text);
        return true;
    }
    if (col == 2 && IsVariableRow(row)) {
        CPar* var = GetRowVariable(row);
        // The variable went away during the edit: the text is dropped without a message.
        if (!var)
            return true;
        const auto& all = m_pDoc->m_AllVars;
        // The position in m_AllVars, which can differ from the row's place in the displayed list.
        const int index = static_cast<int>(std::find(all.begin(), all.end(), var) - all.begin());
        message = CheckVariableName(text, kMaxVariableNameLength, m_pDoc->IsNameUnused(index, text) != 0);
        if (!message.empty())
            return false;
        // The windows whose results carry the old name close; the others
        // stay and follow the new name.
        const std::string oldName = var->m_Name;
        // Called while the variable still has its old name, with the new one passed along.
        const std::vector<std::string> closed = m_pDoc->CloseWindowsShowing(var, text);
        var->m_Name = text;
        SetCellText(row, col, text);
        m_pDoc->BuildTimestampNameList();
        m_pDoc->TellGraphsOfRename();
        if (!closed.empty() && m_ShowStatus)
            m_ShowStatus(CQelDoc::RenameClosedWindowsText(closed, oldName, text));
        m_pDoc->SetModified(1);
        GetAppServices().RefreshVarSelBar();
        // Loops over a copy and asks HasView each time, so a view that closes along the way is
        // skipped, not used.
        std::vector<IDocView*> views = m_pDoc->GetViews();
        for (IDocView* view : views)
            if (m_pDoc->HasView(view) && view->GetViewKind() == DocViewKind::Viewer1D)
                if (auto* listView = dynamic_cast<IVarListView*>(view))
                    listView->OnVariableRenamed();
        return true;
    }
    // Other cells, such as the filters, are only stored; a filter takes effect when RunFilter next
    // reads it.
    SetCellText(row, col, text);
    return true;
}
