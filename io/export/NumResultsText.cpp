#include "io/export/NumResultsText.h"

#include <cerrno>
#include <cstdio>

#include "io/office/ExcelExport.h"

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
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        result.m_Outcome = NumTextOutcome::OpenFailed;
        result.m_Error = errno;
        return result;
    }
    bool failed = false;
    int failError = 0;
    for (int i = table.m_FirstRow; i <= table.m_LastRow; ++i) {
        std::string line = FormatNumTextRow(table, i);
        if (i < table.m_LastRow)
            line += '\n';
        if (!line.empty() && std::fwrite(line.data(), 1, line.size(), file) != line.size()) {
            failed = true;
            failError = errno;
            break;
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
    // A full disk often shows only when the buffer is flushed.
    errno = 0;
    if (std::fflush(file) != 0 || std::ferror(file)) {
        failed = true;
        failError = failError ? failError : errno;
    }
    if (std::fclose(file) != 0 && !failed) {
        failed = true;
        failError = errno;
    }
    if (failed) {
        result.m_Outcome = NumTextOutcome::WriteFailed;
        result.m_Error = failError;
    }
    return result;
}
