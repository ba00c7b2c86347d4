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

// The bytes to store for a text in an 8-bit field of at most maxBytes bytes:
// its Windows-1252 form when every character has one and DecodeLegacyText
// reads that form back as the same text; otherwise the UTF-8 bytes (cut
// between characters) and storedAsUtf8 is set. Text that is not valid UTF-8
// is taken for 8-bit bytes already and stored as it is.
std::string EncodeLegacyText(std::string_view text, size_t maxBytes, bool* storedAsUtf8 = nullptr);
// The number of bytes EncodeLegacyText stores for the text without a limit.
size_t EncodedLegacyLength(std::string_view text, bool* storedAsUtf8 = nullptr);
