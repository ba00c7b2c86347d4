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
