#pragma once
// The one text form in which every sheet copies cells to the clipboard.

#include <functional>
#include <string>

// A tab between the cells of a row, "\r\n" between rows and nothing after the
// last row; cellText takes a row and a column counted from 0.
std::string FormatClipboardText(int rows, int cols, const std::function<std::string(int row, int col)>& cellText);
