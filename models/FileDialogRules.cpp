/*
 * Decides what the file dialogs need without touching a widget: filter texts, extension table
 * edits, the order of a file list and the What's New text. Extension codes tie the table functions
 * together: a row's code is a position in the list of type names, and extensions are matched in
 * upper case. The functions keep no state between calls, and several change the caller's list or
 * string in place.
 */
#include "models/FileDialogRules.h"

#include "platform/Format.h"
#include "platform/Helpers.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <fstream>

namespace {

// The empty part made by a closing "||" is kept, while nothing is added after the last bar:
// "A|*.a||" gives "A", "*.a" and "". ConvertFileFilter stops at that empty part.
std::vector<std::string> SplitBars(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t bar = text.find('|', start);
        if (bar == std::string::npos) {
            if (start < text.size())
                parts.push_back(text.substr(start));
            break;
        }
        parts.push_back(text.substr(start, bar - start));
        start = bar + 1;
    }
    return parts;
}

std::string QtPatterns(const std::string& patterns)
{
    std::string out;
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string::npos)
            end = patterns.size();
        std::string one = patterns.substr(start, end - start);
        // For a piece of blanks alone the search returns npos, so this erases the whole piece and
        // the empty check below skips it.
        one.erase(0, one.find_first_not_of(' '));
        one.erase(one.find_last_not_of(' ') + 1);
        if (one == "*.*")
            one = "*";
        if (!one.empty())
            out += (out.empty() ? "" : " ") + one;
        start = end + 1;
    }
    return out;
}

bool IsAsciiAlnum(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

} // namespace

std::string ConvertFileFilter(const std::string& filter)
{
    const std::vector<std::string> parts = SplitBars(filter);
    std::string out;
    for (size_t i = 0; i < parts.size(); i += 2) {
        if (parts[i].empty())
            break; // the "||" that ends the list
        std::string name = parts[i];
        // A last name without a pattern half gets "*", so an odd number of parts does not read
        // past the end.
        const std::string patterns = i + 1 < parts.size() ? QtPatterns(parts[i + 1]) : std::string("*");
        // Cuts the last bracketed tail whatever it holds, since the patterns are appended again
        // from the pair's second half: "All Files (*.*)" becomes "All Files", then "All Files
        // (*)".
        const size_t paren = name.rfind(" (");
        if (paren != std::string::npos && name.back() == ')')
            name = name.substr(0, paren);
        if (!out.empty())
            out += ";;";
        out += name + " (" + (patterns.empty() ? std::string("*") : patterns) + ")";
    }
    return out;
}

std::vector<FileAssoc> RestoredFileAssociations()
{
    // Extensions have to be in upper case here, because CheckNewExtension compares its upper-cased
    // input exactly.
    return {{"QEL", 0},  {"PLX", 1},  {"DDT", 2},  {"ACT", 8},  {"EDT", 8},  {"DAT", 8},  {"CUT", 8},
            {"UFF", 8},  {"SMR", 10}, {"MCD", 11}, {"NEV", 9},  {"T", 12},   {"SPK", 24}, {"MAP", 3},
            {"ISI", 4},  {"NDA", 5},  {"MAT", 6},  {"LSM", 7},  {"ITC", 23}, {"TXT", 22}, {"PRM", 19},
            {"NTT", 13}, {"NST", 14}, {"NSE", 15}, {"NCS", 16}, {"NVT", 17}};
}

std::string CheckNewExtension(std::string& extension, const std::vector<FileAssoc>& table)
{
    // The caller's string is changed even when the extension is then refused. A leading dot is not
    // trimmed, so ".txt" fails the letters and digits check.
    extension = Trim(UpperCase(extension), " \t\r\n");
    if (extension.empty())
        return "Unable to add empty extension.";
    if (!std::all_of(extension.begin(), extension.end(), IsAsciiAlnum))
        return "Extension can only contain letters and digits";
    for (const FileAssoc& entry : table)
        if (entry.m_Extension == extension)
            return FormatString("Extension '%s' is already registered.\n\nTo edit registered extension, use "
                                "extensions table in this dialog.\n\nTo add a new extension, please specify an "
                                "extension that is not registered.",
                                extension.c_str());
    return {};
}

void ApplyExtensionTypeTexts(std::vector<FileAssoc>& table, const std::vector<std::string>& typeTexts,
                             const std::vector<std::string>& typeNames)
{
    // Rows beyond the shorter of the two lists keep their codes.
    const size_t n = std::min(table.size(), typeTexts.size());
    for (size_t i = 0; i < n; ++i) {
        // The position found becomes the code, so typeNames must be in code order; of two equal
        // names the first wins.
        const auto it = std::find(typeNames.begin(), typeNames.end(), typeTexts[i]);
        if (it != typeNames.end())
            table[i].m_ImportFileType = static_cast<int>(it - typeNames.begin());
    }
}

// Inserts the files one by one instead of using a comparator, because entries without a time have
// no consistent order against the others. Each file with a time goes before the first placed file
// with a later one, else to the end. Times 5, unreadable, 3 for A, B, C give C, A, B. The strict
// comparison keeps ties in their order.
void SortFilesByTime(std::vector<std::string>& files, const FileTimeLookup& status)
{
    struct Placed {
        std::string path;
        bool known;
        int64_t time;
    };
    std::vector<Placed> placed;
    placed.reserve(files.size());
    for (std::string& path : files) {
        int64_t time = 0;
        // An empty status function is not called, which would throw; all files then count as
        // unreadable and keep their order.
        const bool known = status && status(path, time);
        auto at = placed.end();
        if (known)
            at = std::find_if(placed.begin(), placed.end(),
                              [time](const Placed& p) { return p.known && p.time > time; });
        placed.insert(at, Placed{std::move(path), known, time});
    }
    files.clear();
    for (Placed& p : placed)
        files.push_back(std::move(p.path));
}

void SortFilesByName(std::vector<std::string>& files)
{
    // Byte order: std::string compares chars as unsigned through char_traits.
    std::stable_sort(files.begin(), files.end());
}

bool MoveListEntry(std::vector<std::string>& files, int index, bool up)
{
    const int other = up ? index - 1 : index + 1;
    // Both positions are checked, so an empty list or a stale index also returns false.
    if (index < 0 || other < 0 || index >= static_cast<int>(files.size()) || other >= static_cast<int>(files.size()))
        return false;
    std::swap(files[static_cast<size_t>(index)], files[static_cast<size_t>(other)]);
    return true;
}

std::string ReadWhatsNewText(const std::string& path, bool& ok)
{
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    if (!ok)
        return {};
    std::string bytes(kMaxWhatsNewBytes, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer puts the stream in a failed state, which is expected; gcount
    // tells how many bytes arrived.
    bytes.resize(static_cast<size_t>(in.gcount()));
    // A cut inside a UTF-8 character would turn the whole text into 8-bit
    // decoding; drop the partial character instead.
    if (bytes.size() == kMaxWhatsNewBytes && !IsValidUtf8(bytes))
        for (size_t drop = 1; drop <= 3; ++drop)
            if (IsValidUtf8(std::string_view(bytes).substr(0, bytes.size() - drop))) {
                // A UTF-8 character has at most four bytes, so a cut leaves at most three of them.
                // If dropping three does not help, the text was not UTF-8 and goes to the decoder
                // whole.
                bytes.resize(bytes.size() - drop);
                break;
            }
    return DecodeLegacyText(std::move(bytes));
}
