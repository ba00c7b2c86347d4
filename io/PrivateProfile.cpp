/*
 * Reads and changes INI files as lists of lines. Lookups and writes both go through ReadLines and
 * FindKey, and a change replaces or inserts single lines, so comments, blank lines and other keys
 * survive a write; only line ends are made uniform. Nothing is cached: each Get call reads the
 * file again, and WritePrivateProfileText loads, sets and rewrites the whole file for one key.
 * With CPrivateProfileText a caller can Load once, Set many times and then take the Text.
 */
#include "io/PrivateProfile.h"

#include "platform/SafeFile.h"

#include "platform/Format.h"
#include "platform/Helpers.h"
#include "platform/RegularFile.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

bool SameNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Lines without their line ends; false when the file exists but cannot be read.
bool ReadLines(const std::string& path, std::vector<std::string>& lines, bool& exists)
{
    lines.clear();
    // A FIFO or device is no settings file, and reading one could wait for ever.
    if (IsSpecialFile(path)) {
        // Reported as existing and unreadable, so that a writer stops instead of taking the file
        // for a missing one.
        exists = true;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    exists = static_cast<bool>(in);
    // A missing file counts as success with no lines; any other failure to open is an error. errno
    // must be read before another call can change it.
    if (!in)
        return errno == ENOENT;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    // Reaching the end sets eof and fail as a matter of course; only bad means that reading broke
    // off.
    return !in.bad();
}

// "[name]" gives true and the name.
bool SectionName(const std::string& line, std::string& name)
{
    const std::string t = Trim(line);
    if (t.empty() || t.front() != '[')
        return false;
    // Without a closing bracket the rest of the line is the name: "[View" gives "View".
    const size_t close = t.find(']');
    name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

// "key=value" gives true, the key and the value.
bool KeyLine(const std::string& line, std::string& key, std::string& value)
{
    // The first '=' splits, so "a=b=c" gives key a and value "b=c".
    const size_t eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return !key.empty() && key.front() != ';';
}

// Index of the key's line in the section, or -1; sectionEnd is one past the
// section's last line with content (-1 when the section is missing).
int FindKey(const std::vector<std::string>& lines, const std::string& section, const std::string& key,
            int& sectionEnd, std::string* value)
{
    sectionEnd = -1;
    bool inside = false;
    int found = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string name;
        if (SectionName(lines[i], name)) {
            // Once the key is found, the next header ends the search. Until then, a later section
            // of the same name is searched too, and sectionEnd moves to it.
            if (inside && found >= 0)
                break;
            inside = SameNoCase(name, section);
            if (inside)
                sectionEnd = static_cast<int>(i) + 1;
            continue;
        }
        if (!inside)
            continue;
        // Blank lines do not move the end, so a new key lands above the gap before the next
        // section: "[A]", "x=1", "", "[B]" gives 2 for A.
        if (!Trim(lines[i]).empty())
            sectionEnd = static_cast<int>(i) + 1;
        std::string k;
        std::string v;
        if (found < 0 && KeyLine(lines[i], k, v) && SameNoCase(k, key)) {
            found = static_cast<int>(i);
            if (value)
                *value = v;
        }
    }
    return found;
}

} // namespace

std::string GetPrivateProfileText(const std::string& section, const std::string& key, const std::string& def,
                                  const std::string& path, size_t maxChars)
{
    std::vector<std::string> lines;
    bool exists = false;
    if (!ReadLines(path, lines, exists) || !exists)
        return def.substr(0, maxChars);
    int end = -1;
    std::string value;
    // A key with an empty value counts as found and gives empty text, not def.
    if (FindKey(lines, section, key, end, &value) < 0)
        return def.substr(0, maxChars);
    return value.substr(0, maxChars);
}

int GetPrivateProfileInteger(const std::string& section, const std::string& key, int def, const std::string& path)
{
    const std::string text = GetPrivateProfileText(section, key, std::string(), path, 255);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return def;
    long long v = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        v = v * 10 + (text[i] - '0');
        // Capped at every step, so a long run of digits cannot overflow v. The cap is one above
        // the largest int because -2147483648 is valid; the positive case is lowered below.
        if (v > 0x80000000LL)
            v = 0x80000000LL;
    }
    if (negative)
        v = -v;
    if (v > 0x7FFFFFFFLL)
        v = 0x7FFFFFFFLL;
    return static_cast<int>(v);
}

bool CPrivateProfileText::Load(const std::string& path)
{
    bool exists = false;
    return ReadLines(path, m_Lines, exists);
}

void CPrivateProfileText::Set(const std::string& section, const std::string& key, const std::string& value)
{
    const std::string entry = key + "=" + value;
    int end = -1;
    const int at = FindKey(m_Lines, section, key, end, nullptr);
    if (at >= 0) {
        // The new line takes the caller's spelling of the key, and the old line's spacing is lost.
        m_Lines[static_cast<size_t>(at)] = entry;
    } else if (end >= 0) {
        m_Lines.insert(m_Lines.begin() + end, entry);
    } else {
        m_Lines.push_back("[" + section + "]");
        m_Lines.push_back(entry);
    }
}

std::string CPrivateProfileText::Text() const
{
    std::string text;
    for (const std::string& line : m_Lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

bool WritePrivateProfileText(const std::string& section, const std::string& key, const std::string& value,
                             const std::string& path, std::string* error)
{
    CPrivateProfileText profile;
    // A folder, FIFO, socket or device holds no settings to keep: refused
    // for what it is, as every save refuses it.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (error)
            *error = SaveRefusedMessage(path, S_ISDIR(st.st_mode));
        return false;
    }
    // Going on after a failed read would replace the file with just the lines that were read.
    if (!profile.Load(path)) {
        if (error)
            *error = FormatString("Unable to read file %s: %s. The file was not changed.", path.c_str(),
                                  std::strerror(errno != 0 ? errno : EIO));
        return false;
    }
    profile.Set(section, key, value);
    // The whole file is written anew beside the old one, which it replaces
    // only once it is on the disk.
    return WriteFileSafely(path, profile.Text(), error);
}
