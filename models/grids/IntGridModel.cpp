/*
 * Holds up to kRows intervals twice: as the texts the user sees and as ticks in m_pIntervals.
 * Initialize creates both, and typing, pasting and clearing then go through StoreCell or
 * ClearCell, which change the two together. ReadIntervals builds its result from the texts alone,
 * stops at the first row it cannot use, and hands m_pIntervals to the caller. After that the
 * pointer is null, and edits change only the texts until Initialize or ReadIntervals makes a new
 * object.
 */
#include "models/grids/IntGridModel.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "document/DocApp.h"
#include "document/Par.h"
#include "platform/Helpers.h"

namespace {

// Shows at most five decimals. ReadIntervals parses this text again, so the shown digits are what
// an unedited epoch is read from.
std::string SecondsText(double seconds)
{
    std::string text = FormatString("%.5f", seconds);
    TrimTrailingZeros(text);
    return text;
}

} // namespace

CIntGridModel::~CIntGridModel() { delete m_pIntervals; }

std::vector<int> CIntGridModel::ColumnWidths(int clientWidth) const
{
    // The two time columns share what is left evenly: a client width of 480 gives (480 - 80) / 2 -
    // 1 = 199 each. The floor of 20 keeps them visible in a very narrow window.
    const int w = std::max((clientWidth - 80) / 2 - 1, 20);
    return {60, w, w};
}

void CIntGridModel::Initialize(int epochMode)
{
    m_bEpochMode = epochMode;
    // SetGridSize keeps existing cells, so without this the texts of an earlier use would stay in
    // the grid.
    m_Cells.clear();
    SetGridSize(kRows, 2);
    m_ColumnHeaders = {epochMode ? "Epoch" : "Interval", "Start (seconds)", "End (seconds)"};
    SetColumnStyle(1, SheetCellKind::Edit, kAlignRight, kSheetWhite);
    SetColumnStyle(2, SheetCellKind::Edit, kAlignRight, kSheetWhite);
    // A second Initialize without a ReadIntervals between them still owns the previous object.
    delete m_pIntervals;
    m_pIntervals = new CPar("temp", PAR_INTERVALS);
    // The frequency is copied here, so m_dTimestampFrequency has to be set before Initialize is
    // called.
    m_pIntervals->m_Value = m_dTimestampFrequency;
    // INT_MIN marks a cell without a value, the same mark ClearCell writes.
    m_pIntervals->m_Timestamps.assign(kRows, INT_MIN);
    m_pIntervals->m_Ends.assign(kRows, INT_MIN);
    if (epochMode) {
        // With no epoch list the grid stays empty, and epochs beyond kRows are not shown. A null
        // entry leaves its row blank, and ReadIntervals stops at such a row.
        for (size_t i = 0; m_pEpochs && i < m_pEpochs->m_SubValues.size() && i < kRows; ++i) {
            const CPar* epoch = m_pEpochs->m_SubValues[i];
            if (!epoch)
                continue;
            const int row = static_cast<int>(i) + 1;
            SetText(row, 1, SecondsText(m_pIntervals->TicksToSeconds(RoundToNearest(epoch->m_Low))));
            SetText(row, 2, SecondsText(m_pIntervals->TicksToSeconds(RoundToNearest(epoch->m_High))));
            m_pIntervals->m_Timestamps[i] = RoundToNearest(epoch->m_Low);
            m_pIntervals->m_Ends[i] = RoundToNearest(epoch->m_High);
        }
    } else {
        // A new interval variable starts with one row, 0 to 10 seconds, entered both as ticks and
        // as text.
        m_pIntervals->m_Timestamps[0] = 0;
        m_pIntervals->m_Ends[0] = m_pIntervals->SecondsToTicks(10.0);
        SetText(1, 1, "0.");
        SetText(1, 2, "10.");
    }
    m_nCurrentRow = 1;
    m_nCurrentCol = 1;
}

bool CIntGridModel::ValidateCell(int row, int col, const std::string& text, std::string& message)
{
    double seconds = 0.0;
    // Refused text returns before StoreCell, so the cell keeps its former text and ticks.
    if (!CheckGridNumber(text, seconds, message))
        return false;
    StoreCell(row, col, text, seconds);
    return true;
}

void CIntGridModel::StoreCell(int row, int col, const std::string& text, double seconds)
{
    // The ticks are skipped when there is no interval object or the row lies beyond its arrays;
    // the text is still set.
    if (m_pIntervals && (col == 1 || col == 2) && row >= 1 &&
        static_cast<size_t>(row) <= m_pIntervals->m_Timestamps.size()) {
        auto& ticks = col == 1 ? m_pIntervals->m_Timestamps : m_pIntervals->m_Ends;
        ticks[static_cast<size_t>(row - 1)] = m_pIntervals->SecondsToTicks(seconds);
    }
    SetText(row, col, text);
}

void CIntGridModel::ClearCell(int row, int col)
{
    if (m_pIntervals && (col == 1 || col == 2) && row >= 1 &&
        static_cast<size_t>(row) <= m_pIntervals->m_Timestamps.size()) {
        auto& ticks = col == 1 ? m_pIntervals->m_Timestamps : m_pIntervals->m_Ends;
        ticks[static_cast<size_t>(row - 1)] = INT_MIN;
    }
    SetText(row, col, std::string());
}

namespace {

// The lines of pasted text (CR, LF or CR LF between them, blank lines at the
// end dropped), each split into its words at tabs and spaces.
std::vector<std::vector<std::string>> PastedRows(const std::string& text, std::vector<std::string>& lines)
{
    std::vector<std::vector<std::string>> rows;
    size_t start = 0;
    // The test is <= so that a final line break yields one last empty line. "1 2\r\n3 4\r\n" has
    // starts at 0, 5 and 10, which makes three rows, and the blank third is dropped at the end.
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // Cuts the line at an embedded NUL, so what follows it is not taken as part of a number.
        if (const size_t nul = line.find('\0'); nul != std::string::npos)
            line.resize(nul);
        std::vector<std::string> words;
        size_t i = 0;
        while (i < line.size()) {
            const size_t w = line.find_first_not_of(" \t", i);
            if (w == std::string::npos)
                break;
            // find_first_of gives npos for the last word of a line, and min turns that into the
            // line's end.
            const size_t e = std::min(line.find_first_of(" \t", w), line.size());
            words.push_back(line.substr(w, e - w));
            i = e;
        }
        rows.push_back(std::move(words));
        lines.push_back(std::move(line));
        if (end >= text.size())
            break;
        // CR LF counts as one break and is stepped over by 2; otherwise every such pair would add
        // a blank row.
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    // Both vectors shrink together, so lines[r] stays the source text of rows[r]. Blank lines in
    // the middle remain and make PasteText refuse the paste.
    while (!rows.empty() && rows.back().empty()) {
        rows.pop_back();
        lines.pop_back();
    }
    return rows;
}

// A row of pasted text as a message quotes it: at most 40 characters.
std::string Quoted(std::string line)
{
    for (char& c : line)
        if (c == '\t')
            c = ' ';
    // 37 bytes and three dots make the limit of 40.
    if (line.size() > 40)
        line = line.substr(0, 37) + "...";
    return "\"" + line + "\"";
}

} // namespace

bool CIntGridModel::PasteText(const std::string& text, int row, int col)
{
    std::vector<std::string> lines;
    const std::vector<std::vector<std::string>> rows = PastedRows(text, lines);
    if (rows.empty() || row < 1 || row > m_nRows)
        return false;
    // Rows of one number go to the current column; all others are a start
    // and an end.
    const bool single = rows.front().size() == 1 && (col == 1 || col == 2);
    // The first row decides the shape for the whole paste. One word in it with the cursor in
    // column 2 fills column 2 only; otherwise pairs are expected and go to columns 1 and 2,
    // whichever column is current.
    const int width = single ? 1 : 2;
    const int first = single ? col : 1;
    // A flat table in which row r, column c sits at r * width + c, so the third pair is at 4 and
    // 5. All rows are parsed into it before a cell is touched, which is what lets a bad row leave
    // the grid unchanged.
    std::vector<double> values(rows.size() * static_cast<size_t>(width));
    for (size_t r = 0; r < rows.size(); ++r) {
        bool good = rows[r].size() == static_cast<size_t>(width);
        for (int c = 0; good && c < width; ++c) {
            double& value = values[r * static_cast<size_t>(width) + static_cast<size_t>(c)];
            good = ParseDoubleStrict(rows[r][static_cast<size_t>(c)], value) && std::isfinite(value);
        }
        if (!good) {
            DocShowMessage(FormatString(single ? "Row %d of the pasted text is not one number of seconds: %s.\nNothing was pasted."
                                               : "Row %d of the pasted text is not two numbers (a start and an end in "
                                                 "seconds): %s.\nNothing was pasted.",
                                        static_cast<int>(r) + 1, Quoted(lines[r]).c_str()));
            return false;
        }
    }
    // The current row counts as free room: from row 998 of 1000 there is room for 3.
    const int room = m_nRows - row + 1;
    if (static_cast<int>(rows.size()) > room) {
        const char* what = m_bEpochMode ? "epochs" : "intervals";
        std::string message = FormatString("The pasted text has %d rows, but from row %d the grid has room for %d "
                                           "(it holds %d %s).\nNothing was pasted.",
                                           static_cast<int>(rows.size()), row, room, m_nRows, what);
        if (!m_bEpochMode)
            message += "\nTo paste more intervals, use Edit > Paste on the Intervals sheet of the Data window.";
        DocShowMessage(message);
        return false;
    }
    for (size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < width; ++c)
            StoreCell(row + static_cast<int>(r), first + c, rows[r][static_cast<size_t>(c)],
                      values[r * static_cast<size_t>(width) + static_cast<size_t>(c)]);
    return true;
}

std::string SavedRowsText(int saved, bool epochMode)
{
    const char* what = epochMode ? "epoch" : "interval";
    // One and zero need their own wording; the general form adds a plural s.
    if (saved == 1)
        return FormatString("Only the first %s is saved.", what);
    if (saved == 0)
        return FormatString("No %ss are saved.", what);
    return FormatString("Only the first %d %ss are saved.", saved, what);
}

std::string EmptyRowMessage(int row, bool startEmpty, bool endEmpty, bool textBelow, int saved, bool epochMode)
{
    // A half-filled row always gives a message. A wholly empty row gives one only when text
    // follows below it, because otherwise it is just the normal end of the table.
    if (startEmpty != endEmpty)
        return FormatString("Cell %d,%d is empty.\n", row, startEmpty ? 1 : 2) + SavedRowsText(saved, epochMode);
    if (startEmpty && textBelow)
        return FormatString("Row %d is empty, so the rows below it are not read.\n", row) +
               SavedRowsText(saved, epochMode);
    return std::string();
}

CPar* CIntGridModel::ReadIntervals()
{
    // Happens when the previous object was already handed over, or Initialize was never called.
    if (!m_pIntervals) {
        m_pIntervals = new CPar("temp", PAR_INTERVALS);
        m_pIntervals->m_Value = m_dTimestampFrequency;
    }
    std::vector<int32_t> starts;
    std::vector<int32_t> ends;
    for (int row = 1; row <= m_nRows; ++row) {
        const std::string& start = Text(row, 1);
        const std::string& end = Text(row, 2);
        // The first incomplete row ends the reading, but the rows before it are kept. The scan
        // below it only decides whether a message is due.
        if (start.empty() || end.empty()) {
            bool textBelow = false;
            for (int below = row + 1; below <= m_nRows && !textBelow; ++below)
                textBelow = !Text(below, 1).empty() || !Text(below, 2).empty();
            const std::string message = EmptyRowMessage(row, start.empty(), end.empty(), textBelow,
                                                        static_cast<int>(starts.size()), m_bEpochMode != 0);
            if (!message.empty())
                DocShowMessage(message);
            break;
        }
        double values[2] = {0.0, 0.0};
        const std::string* texts[2] = {&start, &end};
        bool read = true;
        for (int c = 0; c < 2 && read; ++c)
            if (!ParseDoubleStrict(*texts[c], values[c]) || !std::isfinite(values[c])) {
                DocShowMessage(FormatString("Unable to convert %s to number (cell %d,%d).\n", texts[c]->c_str(), row, c + 1) +
                               SavedRowsText(static_cast<int>(starts.size()), m_bEpochMode != 0));
                read = false;
            }
        if (!read)
            break;
        // Both ends are added only after both cells parsed, so starts and ends keep equal lengths.
        starts.push_back(m_pIntervals->SecondsToTicks(values[0]));
        ends.push_back(m_pIntervals->SecondsToTicks(values[1]));
    }
    // Only intervals are checked for order; epochs may overlap or run backwards. Rows 0 to 10 and
    // 5 to 20 fail at k = 1 because 5 < 10, and one row is kept. A row starting exactly at 10
    // passes, as does one of zero length.
    if (!m_bEpochMode) {
        for (size_t k = 0; k < starts.size(); ++k) {
            std::string message;
            if (ends[k] < starts[k])
                message = FormatString("The interval in row %d ends before it starts.\n", static_cast<int>(k) + 1) +
                          SavedRowsText(static_cast<int>(k), false);
            else if (k > 0 && starts[k] < ends[k - 1])
                message = "Overlapped intervals are not supported.\n" + SavedRowsText(static_cast<int>(k), false);
            if (!message.empty()) {
                DocShowMessage(message);
                starts.resize(k);
                ends.resize(k);
                break;
            }
        }
    }
    // Replaces the arrays padded to kRows, so the result holds just the rows read.
    m_pIntervals->m_Timestamps = std::move(starts);
    m_pIntervals->m_Ends = std::move(ends);
    CPar* result = m_pIntervals;
    m_pIntervals = nullptr;
    return result;
}
