#include "io/export/NumResultsText.h"

#include <cerrno>
#include <cstdio>

#include "io/office/ExcelExport.h"
#include "platform/SafeFile.h"

std::string FormatNumTextRow(const NumTextTable& table, int row)
{
    std::string line;
    std::string cell;
    for (int c = table.m_FirstColumn; c <= table.m_LastColumn; ++c) {
        if (c > table.m_FirstColumn)
            line += '\t';
        cell.clear();
        if (table.m_Cell && !table.m_Cell(row, c, cell))
            cell.clear();
        ReplaceNewlinesWithUnderscores(cell);
        line += cell;
    }
    return line;
}

NumTextResult WriteNumTextFile(const std::string& path, const NumTextTable& table,
                               const std::function<bool(int row, int percent)>& afterRow)
{
    NumTextResult result;
    // A new file beside the old one takes its place once all rows are on the
    // disk: a failed or killed export leaves the old file whole.
    CSafeFile file(path);
    if (!file.Open()) {
        result.m_Outcome = NumTextOutcome::OpenFailed;
        result.m_Error = file.ErrorNumber();
        result.m_Message = file.Error();
        return result;
    }
    bool failed = false;
    std::string block;
    for (int i = table.m_FirstRow; i <= table.m_LastRow; ++i) {
        block += FormatNumTextRow(table, i);
        if (i < table.m_LastRow)
            block += '\n';
        if (block.size() >= (1u << 16)) {
            if (!file.Write(block.data(), block.size())) {
                failed = true;
                break;
            }
            block.clear();
        }
        ++result.m_RowsWritten;
        if (afterRow && i % 100 == 0) {
            const int percent = table.m_LastRow > 0 ? i * 100 / table.m_LastRow : 100;
            if (afterRow(i, percent)) {
                result.m_Outcome = NumTextOutcome::Cancelled;
                break;
            }
        }
    }
    // A cancel keeps the rows written so far, in place of the old file.
    failed = failed || !file.Write(block.data(), block.size()) || !file.Commit();
    if (failed) {
        result.m_Outcome = NumTextOutcome::WriteFailed;
        result.m_Error = file.ErrorNumber();
        result.m_Message = file.Error();
    }
    return result;
}
