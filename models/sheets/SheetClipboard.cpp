/*
 * Builds the text that Copy places on the clipboard and the message shown when a selection is too
 * large for it. The size check needs just the counts, so it can run before any cell text is made.
 */
#include "models/sheets/SheetClipboard.h"

std::string FormatClipboardText(int rows, int cols, const std::function<std::string(int row, int col)>& cellText)
{
    std::string text;
    for (int r = 0; r < rows; ++r) {
        if (r > 0)
            text += "\r\n";
        for (int c = 0; c < cols; ++c) {
            if (c > 0)
                text += '\t';
            text += cellText(r, c);
        }
    }
    return text;
}

namespace {

// 1234567 as "1,234,567".
std::string Grouped(std::int64_t n)
{
    std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: in 1234567 before the 2
        // and the 5.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return n < 0 ? "-" + out : out;
}

} // namespace

std::string ClipboardSizeRefusal(std::int64_t rows, std::int64_t cols, std::int64_t cells)
{
    if (cells < 0)
        cells = rows * cols;
    // The limit itself still passes, and an empty selection is no refusal.
    if (rows <= 0 || cols <= 0 || cells <= kMaxClipboardCells)
        return {};
    return "The selection is too big to copy: " + Grouped(rows) + (rows == 1 ? " row" : " rows") + " x " +
           Grouped(cols) + (cols == 1 ? " column" : " columns") + " (" + Grouped(cells) +
           (cells == rows * cols ? " cells" : " cells with text") + ").\nCopy takes at most " +
           Grouped(kMaxClipboardCells) + " cells.";
}
