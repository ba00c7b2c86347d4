#pragma once
// The Variables sheet without any toolkit: the file summary, the analysis
// buttons, the filter line and one row per variable, written cell by cell as
// the grid shows them, and everything the user can do on them. The GUI's
// CFileSumView shows these cells and passes clicks, edits and keys here.

#include <functional>
#include <string>
#include <vector>

#include "models/sheets/DataSheet.h"

class CPar;
class IDocView;

// What the sheet does on a document update hint.
enum class VarSheetUpdate : int {
    None,
    Refill,        // the whole table from the document
    RewriteChecks, // column 1 from the selected flags
    RewriteNames,  // column 2 from the names
    Retitle,       // the title of the sheet and its frame
};
VarSheetUpdate VariablesSheetHintAction(int hint, bool editorScriptRunning);

// What a click on a cell did.
enum class VarSheetClick : int { NotHandled, Handled, AnalysisStarted };

// Longest variable name the sheet accepts.
inline constexpr int kMaxVariableNameLength = 63;

class CVariablesSheet : public CDataSheet {
public:
    explicit CVariablesSheet(CQelDoc* doc);

    // The set-up of the initial update: the table, the analysis buttons, the
    // labels and the filter line, then the initialised flag.
    void Initialize() override;
    void ComputeSize() override;
    bool GetCell(int row, int col, SheetCell& cell) const override;
    std::string GetRowHeader(int row) const override;
    // Applies a hint to the cells; the caller redraws as the result says.
    VarSheetUpdate Update(int hint, bool editorScriptRunning);

    void FillVariableTable();
    void FillSummaryLabels();
    // colour 1 is the label colour, 0 white, anything else that colour.
    void SetStaticCell(int row, int col, const std::string& text, COLORREF colour, int align);
    void SetBoldLabelCell(int row, int col, const std::string& text, bool bold);
    void SetEditCell(int row, int col, const std::string& text);
    void SetButtonCell(int row, int col, const std::string& text, const std::string& tip);
    // The value of a cell as the grid keeps it (a check box's "1" or "0").
    const std::string& GetCellText(int row, int col) const;
    void SetCellText(int row, int col, const std::string& text);
    SheetCellKind GetCellKind(int row, int col) const;

    // Row r >= m_nFilterRow + 1 shows m_Variables[r - m_nFilterRow - 1].
    bool IsVariableRow(int row) const;
    // The variable of a row while the document still has it, else null.
    CPar* GetRowVariable(int row) const;
    int GetVariableRow(int index) const { return m_nFilterRow + 1 + index; }

    // The user's actions.
    VarSheetClick HandleCellClick(int row, int col);
    // A check box was toggled (row, column) or many flags changed (0, 0).
    void ApplySelectionChange(int row, int col);
    void SetRowsSelected(const std::vector<int>& rows, int flag);
    void SetAllSelected(int flag);
    // Asks first; true when variables were deleted.
    bool DeleteRows(const std::vector<int>& rows);
    // The text typed into a cell: true keeps it (and applies it), false
    // refuses it with the message.
    bool ValidateCell(int row, int col, const std::string& text, std::string& message);
    void RunFilter();

    std::vector<CPar*> m_Variables;
    int m_nFilterRow = 0;
    int m_nNewButtonsOffset = 2;
    int m_nLastAnalysisRow = 0;
    int m_nSavedTopRow = 0;

    // The view that sends hint 8 (it is not told itself).
    IDocView* m_pSender = nullptr;
    // The scope of a selection change (1: all views) after the user may have
    // been asked; gets whether a graph window or 1D viewer is open. Without
    // it every change goes to all views.
    std::function<int(bool analysisViewsOpen)> m_SelectionScope;
    // The status bar's message (why a rename closed windows).
    std::function<void(const std::string& text)> m_ShowStatus;

    static constexpr int kColumns = 7;
    static constexpr int kMinRows = 46;
    // The row of the first "Available Analyses" button; one row per type
    // with a button, in type order (GetAnalysisTypeOfButton).
    static constexpr int kFirstAnalysisRow = 2;

private:
    SheetCell& At(int row, int col);
    void Resize();
    COLORREF ColourOf(COLORREF colour) const;
    void WriteAnalysisButtons();
    void WriteFixedCells();
    void RewriteChecks();
    void RewriteNames();
    double DurationSeconds() const;

    std::vector<std::vector<SheetCell>> m_Cells;
};
