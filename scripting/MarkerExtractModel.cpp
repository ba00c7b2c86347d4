/*
 * Turns the criteria typed in the grid into a marker query, runs it over the timestamps of the
 * chosen marker, and adds the matches to the document as a new event, with a script line that
 * repeats the extraction. SetupForMarker has to run after m_MarkerIndex changes, because it copies
 * the field names and sizes the cells that the other methods index. ExtractEvent then calls
 * ReadCriteria, tests each timestamp with MatchesMarkerQuery and builds m_ScriptLine. A bad
 * criterion ends it before the document is touched.
 */
#include "scripting/MarkerExtractModel.h"

#include "document/DocApp.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/Format.h"
#include "platform/Helpers.h"
#include "scripting/MarkerQuery.h"

#include <memory>
#include <utility>

namespace {

// GetCell returns a reference to this string and ExtractEvent stores its address, so it has to
// outlive both calls.
const std::string kEmpty;

// The row is the grid row, not the number of the criterion: an error in a column's second
// criterion is reported as row 3, since row 2 holds the connector.
std::string CellMessage(const std::string& field, int row, const std::string& problem)
{
    return FormatString("Invalid selection criterion:\ncolumn '%s',row %d\n", field.c_str(), row) + problem;
}

} // namespace

// An index outside the marker list leaves no fields and no columns. A null field still gets a
// column, with an empty name, so that columns stay in step with the marker's m_SubValues.
void CMkExtrModel::SetupForMarker()
{
    m_Fields.clear();
    if (m_pDoc && m_MarkerIndex >= 0 && m_MarkerIndex < static_cast<int>(m_pDoc->m_Markers.size()))
        for (const CPar* field : m_pDoc->m_Markers[static_cast<size_t>(m_MarkerIndex)]->m_SubValues)
            m_Fields.push_back(field ? field->m_Name : std::string());
    // ColumnCount() is computed from this value, so it is set before the cells are sized: two
    // fields give 3 columns and 63 * 3 = 189 cells.
    m_FieldCount = static_cast<int>(m_Fields.size());
    const int cols = ColumnCount();
    m_Cells.assign(static_cast<size_t>(kGridRows) * static_cast<size_t>(cols), std::string());
    // Choice cells start as AND because ReadCriteria takes anything else, even an empty cell, as
    // OR.
    for (int col = 1; col <= cols; ++col)
        for (int row = 1; row <= kGridRows; ++row)
            if (GetCellKind(row, col) == CELL_CHOICE)
                SetCell(row, col, "AND");
}

std::string CMkExtrModel::ColumnTitle(int col) const
{
    if (col < 1 || col > ColumnCount())
        return std::string();
    if (col % 2 == 0)
        return "And/Or\nbetween fields";
    // Integer division maps the odd columns 1, 3, 5 to the fields 0, 1, 2.
    return m_Fields[static_cast<size_t>(col / 2)] + "\nSelection";
}

CMkExtrModel::CellKind CMkExtrModel::GetCellKind(int row, int col) const
{
    if (col % 2 == 1)
        return row % 2 == 1 ? CELL_CRITERION : CELL_CHOICE;
    return row == 1 ? CELL_CHOICE : CELL_SHADED;
}

const std::string& CMkExtrModel::GetCell(int row, int col) const
{
    if (row < 1 || row > kGridRows || col < 1 || col > ColumnCount())
        return kEmpty;
    // With 3 columns, row 2, column 1 is at index (2 - 1) * 3 + 0 = 3.
    return m_Cells[static_cast<size_t>(row - 1) * static_cast<size_t>(ColumnCount()) + static_cast<size_t>(col - 1)];
}

void CMkExtrModel::SetCell(int row, int col, const std::string& text)
{
    if (row < 1 || row > kGridRows || col < 1 || col > ColumnCount())
        return;
    m_Cells[static_cast<size_t>(row - 1) * static_cast<size_t>(ColumnCount()) + static_cast<size_t>(col - 1)] = text;
}

// Adds one group per field even when its column is empty, because groups and fields are paired by
// position. After a failure the query stays partly filled.
bool CMkExtrModel::ReadCriteria(CMarkerQuery& query) const
{
    query = CMarkerQuery();
    for (int f = 0; f < m_FieldCount; ++f) {
        const int col = 2 * f + 1;
        const std::string& name = m_Fields[static_cast<size_t>(f)];
        // Entry f joins field f to field f + 1, so the last field adds none.
        if (f + 1 < m_FieldCount)
            query.m_Or.push_back(GetCell(1, col + 1) != "AND");
        CMarkerFieldGroup group;
        bool ended = false; // criteria below an empty criterion row do not count
        for (int row = 1; row <= kGridRows; ++row) {
            const std::string& cell = GetCell(row, col);
            // Without a gap so far, row / 2 criteria are stored by this even row, and the last
            // m_Or entry belongs to the one just above.
            if (row % 2 == 0) {
                // The join between the criteria above and below this row.
                if (!ended && group.m_Or.size() == static_cast<size_t>(row / 2))
                    group.m_Or.back() = cell != "AND";
                continue;
            }
            if (cell.empty()) {
                // Cells further down are still parsed, so a malformed one there stops the
                // extraction although a valid one would be dropped.
                ended = true;
                continue;
            }
            size_t at = cell.find_first_not_of(' ');
            // A cell of spaces alone is not empty; it gets the operator '\0' and is refused below.
            const char op = at == std::string::npos ? '\0' : cell[at];
            if (op != '=' && op != '>' && op != '<') {
                DocShowMessage(CellMessage(name, row, "the first symbol should be '='  '>'  or  '<'"));
                return false;
            }
            CMarkerCriterion criterion;
            criterion.m_Operator = op;
            // Spaces around the operator are skipped: " > 5" gives '>' and the number 5, "= 'abc'"
            // gives '=' and the text abc.
            at = cell.find_first_not_of(' ', at + 1);
            if (at != std::string::npos && cell[at] == '\'') {
                const size_t close = cell.find('\'', at + 1);
                if (close == std::string::npos) {
                    DocShowMessage(CellMessage(name, row, "no closing single quote"));
                    return false;
                }
                criterion.m_Text = true;
                criterion.m_Value = cell.substr(at + 1, close - at - 1);
            } else {
                criterion.m_Value = at == std::string::npos ? std::string() : cell.substr(at);
                if (!ParseDoubleStrict(criterion.m_Value, criterion.m_Number)) {
                    DocShowMessage(CellMessage(name, row,
                                               FormatString("unable to convert '%s' to number\nuse single quotes if "
                                                            "you need to compare strings",
                                                            criterion.m_Value.c_str())));
                    return false;
                }
            }
            // The value goes into a recorded script line between double
            // quotes, with commas between the criteria.
            if (criterion.m_Value.find_first_of("\",\r\n") != std::string::npos) {
                DocShowMessage(CellMessage(name, row, "the value may not hold double quotes, commas or line breaks"));
                return false;
            }
            if (!ended) {
                group.m_Criteria.push_back(std::move(criterion));
                group.m_Or.push_back(false);
            }
        }
        query.m_Groups.push_back(std::move(group));
    }
    return true;
}

int CMkExtrModel::ExtractEvent()
{
    m_ScriptLine.clear();
    if (!m_pDoc || m_MarkerIndex < 0 || m_MarkerIndex >= static_cast<int>(m_pDoc->m_Markers.size()))
        return -1;
    const CPar* marker = m_pDoc->m_Markers[static_cast<size_t>(m_MarkerIndex)];
    CMarkerQuery query;
    if (!ReadCriteria(query))
        return -1;

    auto event = std::make_unique<CPar>(m_NewEventName.c_str(), m_pDoc->m_TimestampFrequency, 0);
    std::vector<const std::string*> fields(marker->m_SubValues.size());
    for (size_t i = 0; i < marker->m_Timestamps.size(); ++i) {
        // The pointers are refilled for each timestamp; a null field, or one with too few strings,
        // counts as empty text.
        for (size_t j = 0; j < fields.size(); ++j) {
            const CPar* field = marker->m_SubValues[j];
            fields[j] = field && i < field->m_Strings.size() ? &field->m_Strings[i] : &kEmpty;
        }
        if (MatchesMarkerQuery(query, fields))
            event->m_Timestamps.push_back(marker->m_Timestamps[i]);
    }
    event->m_Name = m_pDoc->MakeUniqueName(m_NewEventName);
    // release() empties the unique_ptr, so this pointer is kept for reading the final name and the
    // count after AddVariables.
    CPar* added = event.get();
    ParList list{event.release()};
    m_pDoc->AddVariables(list, 1);
    // The name the document gave it, which the line must use to replay.
    m_NewEventName = added->m_Name;

    // Criteria >5 in the first field and ='a' in the second, joined by AND, are written as
    // >5,EOF,AND,=$a,EOF,END.
    std::string line =
        FormatString("doc.%s = MarkerExtract(doc, \"%s\", \"", m_NewEventName.c_str(), marker->m_Name.c_str());
    for (size_t f = 0; f < query.m_Groups.size(); ++f) {
        const CMarkerFieldGroup& group = query.m_Groups[f];
        for (size_t k = 0; k < group.m_Criteria.size(); ++k) {
            const CMarkerCriterion& c = group.m_Criteria[k];
            line += c.m_Operator;
            if (c.m_Text)
                line += '$';
            line += c.m_Value + ",";
            if (k + 1 < group.m_Criteria.size())
                line += group.m_Or[k] ? "OR," : "AND,";
        }
        // An empty group writes its EOF too, otherwise the criteria of later fields would move to
        // the wrong field on replay.
        line += "EOF,";
        if (f + 1 < query.m_Groups.size())
            line += query.m_Or[f] ? "OR," : "AND,";
    }
    line += "END\")";
    m_ScriptLine = std::move(line);
    return static_cast<int>(added->m_Timestamps.size());
}
