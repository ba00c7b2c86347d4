/*
 * Writes strobed words as zero-padded text, through a printf format or directly, with the same
 * base and width rules in both.
 */
#include "io/import/plexon/PlexonOptions.h"

#include <algorithm>
#include <charconv>

std::string MakeStrobedFieldFormat(int format, int length)
{
    const char* base = format == 1 ? "x" : format == 2 ? "o" : "d";
    return "%0" + std::to_string(std::clamp(length, 0, kMaxStrobedDigits)) + base;
}

std::string FormatStrobedWord(int word, int format, int length)
{
    const int base = format == 1 ? 16 : format == 2 ? 8 : 10;
    char digits[24];
    // Masking makes negative words unsigned: -1 gives 65535, or ffff in hexadecimal. Padding never
    // cuts a longer number.
    const auto end = std::to_chars(digits, digits + sizeof digits, word & 0xFFFF, base).ptr;
    const size_t n = static_cast<size_t>(end - digits);
    const size_t width = static_cast<size_t>(std::clamp(length, 0, kMaxStrobedDigits));
    std::string text(width > n ? width - n : 0, '0');
    text.append(digits, n);
    return text;
}
