#pragma once
// Splits pasted clipboard text into fields and lines, the one way every
// sheet reads it: a tab or a NUL ends a field; CR, LF or CR LF end a field
// and its line; a NUL right after a line end ends the text.

#include <functional>
#include <string_view>

// Calls onField for every field, empty ones included, with its line and its
// place in the line (both from 0). A line end after the last field makes no
// further field.
void SplitClipboardFields(std::string_view text,
                          const std::function<void(int line, int field, std::string_view value)>& onField);
