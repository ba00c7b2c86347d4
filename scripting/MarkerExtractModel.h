#pragma once
// CMkExtrModel: the criteria grid of "Extract Events from Markers" without
// its widget. One column per marker field (criteria in the odd rows, AND/OR
// between them in the even rows) and one column between two fields (AND/OR
// in its first row). An extraction reads the cells into a marker query, the
// same one the script built-in MarkerExtract evaluates, so the recorded
// line replays to the same event.

#include <string>
#include <vector>

class CQelDoc;
struct CMarkerQuery;

class CMkExtrModel {
public:
    static constexpr int kCriterionRows = 32;
    static constexpr int kOperatorRows = 31;
    static constexpr int kGridRows = kCriterionRows + kOperatorRows;

    enum CellKind { CELL_CRITERION, CELL_CHOICE, CELL_SHADED };

    explicit CMkExtrModel(CQelDoc* doc = nullptr) : m_pDoc(doc) {}

    // Lays the grid out for the marker m_MarkerIndex; typed criteria go.
    void SetupForMarker();
    int FieldCount() const { return m_FieldCount; }
    // 2F - 1 columns for F fields.
    int ColumnCount() const { return m_FieldCount > 0 ? 2 * m_FieldCount - 1 : 0; }
    // Rows and columns count from 1 as the grid shows them.
    std::string ColumnTitle(int col) const;
    CellKind GetCellKind(int row, int col) const;
    const std::string& GetCell(int row, int col) const;
    void SetCell(int row, int col, const std::string& text);

    // Makes the event and adds it to the document: its number of
    // timestamps, or -1 after a message.
    int ExtractEvent();
    // Reads the cells into a query; false after the message naming the cell.
    bool ReadCriteria(CMarkerQuery& query) const;

    CQelDoc* m_pDoc;
    int m_MarkerIndex = -1;
    // The name asked for; after an extraction, the name the event got.
    std::string m_NewEventName = "NewEvent";
    // The line of the last extraction; empty after a failure.
    std::string m_ScriptLine;

private:
    int m_FieldCount = 0;
    std::vector<std::string> m_Fields;
    std::vector<std::string> m_Cells; // kGridRows x ColumnCount(), row by row
};
