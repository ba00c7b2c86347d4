#pragma once
// Text read from files of the Windows program: UTF-8 when it is valid UTF-8,
// otherwise 8-bit Windows-1252.
#include <string>
#include <string_view>

bool IsValidUtf8(std::string_view text);
std::string Windows1252ToUtf8(std::string_view text);
// Returns the text as it is when it is valid UTF-8, else decoded from Windows-1252.
std::string DecodeLegacyText(std::string text);
// Appends one code point as UTF-8 (invalid code points become U+FFFD).
void AppendUtf8(std::string& out, char32_t cp);
