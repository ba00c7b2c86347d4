#pragma once
// The one text form in which every sheet copies cells to the clipboard.

#include <cstdint>
#include <functional>
#include <string>

// A tab between the cells of a row, "\r\n" between rows and nothing after the
// last row; cellText takes a row and a column counted from 0.
std::string FormatClipboardText(int rows, int cols, const std::function<std::string(int row, int col)>& cellText);

// Copy puts at most this many cells on the clipboard: a column of a whole
// page of the Continuous sheet (ten million values) still goes, and the text
// stays below about 170 MB (times of six decimals), twice that while the
// clipboard takes it.
inline constexpr std::int64_t kMaxClipboardCells = 12'000'000;

// The refusal of a copy of that many rows and columns, "" when it fits.
// cells: those of them that can hold text (the empty filler of a sheet
// costs nothing); all of them when negative.
std::string ClipboardSizeRefusal(std::int64_t rows, std::int64_t cols, std::int64_t cells = -1);
