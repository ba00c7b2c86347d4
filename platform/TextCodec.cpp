/*
 * Converts text between UTF-8 and single Windows-1252 bytes, in both directions. Reading goes
 * through DecodeLegacyText, which keeps valid UTF-8 and otherwise maps byte by byte. Writing goes
 * through EncodeLegacyText, which must foresee that test: it uses the 8-bit form only if the
 * reader would not mistake it for UTF-8. Both directions share the table kHigh1252, so a change to
 * an entry alters reading and writing together.
 */
#include "platform/TextCodec.h"

#include <algorithm>

bool IsValidUtf8(std::string_view text)
{
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        char32_t cp;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            // A continuation byte (0x80..0xBF) or a byte from 0xF8 up cannot start a character.
            return false;
        }
        // A character cut off by the end of the text is invalid; the test also keeps the reads of
        // text[i + k] inside the view.
        if (i + len > n)
            return false;
        for (size_t k = 1; k < len; ++k) {
            const unsigned char d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and then
            // 0x20AC, the euro sign.
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        i += len;
    }
    return true;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    // Replaced before the length is chosen, so the bytes appended always form valid UTF-8.
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

namespace {

// 0x80..0x9F of Windows-1252; 0 marks the five unassigned codes, kept as U+0080.. controls.
const char16_t kHigh1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool IsAscii(std::string_view text)
{
    for (const char ch : text)
        if (static_cast<unsigned char>(ch) >= 0x80)
            return false;
    return true;
}

// The Windows-1252 byte that decodes to the code point; -1 when none does.
int Windows1252Byte(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i) {
        // Compares with what the byte decodes to, not with its own value: U+0081 gives 0x81
        // because that code is unassigned, but U+0080 gives -1 because byte 0x80 decodes to
        // U+20AC.
        const char32_t decoded = kHigh1252[i] ? kHigh1252[i] : static_cast<char32_t>(0x80 + i);
        if (decoded == cp)
            return 0x80 + i;
    }
    return -1;
}

// The Windows-1252 bytes of valid UTF-8 text; false when a character has none.
bool Utf8ToWindows1252(std::string_view text, std::string& out)
{
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Relies on the caller having checked the text with IsValidUtf8: the length comes from the
        // first byte alone, and the continuation bytes are read without a bounds check.
        size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (size_t k = 1; k < len; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        const int byte = Windows1252Byte(cp);
        if (byte < 0)
            return false;
        out += static_cast<char>(byte);
        i += len;
    }
    return true;
}

// At most maxBytes bytes of UTF-8 text, never cutting a character in two.
size_t CutUtf8(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text.size();
    // text[n] is the first byte left out. While it continues a character, the cut would split that
    // character, so it moves back: for 61 C3 A9 and a limit of 2, text[2] is A9, n becomes 1, and
    // only the 61 is kept.
    size_t n = maxBytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

} // namespace

std::string Windows1252ToUtf8(std::string_view text)
{
    const char16_t* high = kHigh1252;
    std::string out;
    // Only an estimate: a byte can grow to two or three, and the string then grows by itself.
    out.reserve(text.size() + text.size() / 2);
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80)
            out += ch;
        else if (c < 0xA0)
            AppendUtf8(out, high[c - 0x80] ? high[c - 0x80] : c);
        else
            AppendUtf8(out, c);
    }
    return out;
}

std::string DecodeLegacyText(std::string text)
{
    // The whole text is judged at once: a single invalid byte sends all of it through
    // Windows-1252, including any parts that would be valid UTF-8 by themselves.
    if (IsValidUtf8(text))
        return text;
    return Windows1252ToUtf8(text);
}

std::vector<size_t> Utf8CharacterStarts(std::string_view text)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    return starts;
}

// Gives the same number as the size of Utf8CharacterStarts, without building the list; the two
// must keep the same test for a first byte.
size_t CountUtf8Characters(std::string_view text)
{
    size_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::string EncodeLegacyText(std::string_view text, size_t maxBytes, bool* storedAsUtf8)
{
    // Set first, so that the returns of plain and 8-bit text below need not touch it.
    if (storedAsUtf8)
        *storedAsUtf8 = false;
    // ASCII bytes are the same in both encodings, and invalid UTF-8 counts as 8-bit text, so
    // either may be cut at any byte.
    if (IsAscii(text) || !IsValidUtf8(text))
        return std::string(text.substr(0, std::min(maxBytes, text.size())));
    std::string bytes;
    if (Utf8ToWindows1252(text, bytes)) {
        // Cut before the test below, because only the bytes really stored matter to the reader.
        // For example, U+00C3 U+00A9 becomes C3 A9, which would be read back as the single letter
        // U+00E9, so that text is stored as UTF-8 instead.
        if (bytes.size() > maxBytes)
            bytes.resize(maxBytes);
        // 8-bit letters that happen to form UTF-8 would be read back as
        // other letters.
        if (IsAscii(bytes) || !IsValidUtf8(bytes))
            return bytes;
    }
    std::string utf8(text.substr(0, CutUtf8(text, maxBytes)));
    // The cut may have removed every character beyond ASCII; what is left reads the same either
    // way, and the flag stays false.
    if (storedAsUtf8)
        *storedAsUtf8 = !IsAscii(utf8);
    return utf8;
}

size_t EncodedLegacyLength(std::string_view text, bool* storedAsUtf8)
{
    if (IsAscii(text)) {
        if (storedAsUtf8)
            *storedAsUtf8 = false;
        return text.size();
    }
    // The text's own size never cuts anything, since a character takes at least as many bytes in
    // UTF-8 as its single Windows-1252 byte.
    return EncodeLegacyText(text, text.size(), storedAsUtf8).size();
}
