#pragma once
// Text read from files of the Windows program: UTF-8 when it is valid UTF-8,
// otherwise 8-bit Windows-1252.
#include <string>
#include <string_view>
#include <vector>

bool IsValidUtf8(std::string_view text);
std::string Windows1252ToUtf8(std::string_view text);
// Returns the text as it is when it is valid UTF-8, else decoded from Windows-1252.
std::string DecodeLegacyText(std::string text);
// Appends one code point as UTF-8 (invalid code points become U+FFFD).
void AppendUtf8(std::string& out, char32_t cp);
// Byte offsets at which the UTF-8 characters of the text start.
std::vector<size_t> Utf8CharacterStarts(std::string_view text);
// Number of UTF-8 characters (bytes that do not continue a character).
size_t CountUtf8Characters(std::string_view text);
