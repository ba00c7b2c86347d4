/*
 * Brings Alpha Omega triples from text or MAT files, and lists of data files, into a document.
 * CLineReader feeds lines to the text import and to the list import. Both triple imports first
 * give the document its tick frequency, then pass triples to one CTripleClock, which adds the
 * interval to a clock shared by all variables and stamps the variable that the triple names.
 * Finish hands the variables over to the document, so it comes last and runs once. The list import
 * gathers the names of files it can open and ends in MergeFiles.
 */
#include "io/import/alphaomega/NdaReader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "document/DataFile.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/import/ImportHelpers.h"
#include "io/matlab/MatFile.h"
#include "io/merge/MergeFiles.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/Helpers.h"

namespace {

// Counts the bytes before the line feed, so a carriage return that is stripped later still uses
// one of them.
constexpr size_t kMaxLine = 16384;
constexpr size_t kMaxToken = 127;
// Timestamps are stored as int32_t, so this is the last tick a variable can hold.
constexpr int64_t kMaxTick = std::numeric_limits<int32_t>::max();


// Lines of a text file, each without its line end and the file without a
// UTF-8 byte-order mark; a line longer than the limit stops the reading.
class CLineReader {
public:
    bool Open(const std::string& path) { return m_File.Open(path); }
    // 1 with a line, 0 at the end, -1 for a line above the limit.
    int Next(std::string& line)
    {
        line.clear();
        for (;;) {
            // The buffer is used up: the next block is read from m_Offset, and a line may run
            // across any number of blocks.
            if (m_Pos == m_Len) {
                m_Len = m_File.ReadAt(m_Offset, m_Buffer, sizeof(m_Buffer));
                m_Offset += m_Len;
                m_Pos = 0;
                if (m_Len <= 0) {
                    // Keeps m_Pos equal to m_Len, so a further call tries to read again instead of
                    // handing out old buffer bytes.
                    m_Len = 0;
                    // A last line without a line feed still counts: "a\nb" gives two lines, and
                    // "a\nb\n" gives two as well, not a third empty one.
                    if (line.empty() && !m_Partial)
                        return 0;
                    m_Partial = false;
                    break;
                }
            }
            const char c = m_Buffer[m_Pos++];
            if (c == '\n') {
                m_Partial = false;
                break;
            }
            m_Partial = true;
            if (line.size() == kMaxLine)
                return -1;
            line += c;
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The mark can only stand at the start of the file, so the test has to come before the
        // counter moves on.
        if (m_Number == 0 && line.starts_with("\xEF\xBB\xBF"))
            line.erase(0, 3);
        ++m_Number;
        return 1;
    }
    // The line in work: after a result of -1 it is the line that failed, since the counter has not
    // moved. After a line was delivered it is already the following one, so callers subtract 1 to
    // name the line they hold.
    int Number() const { return m_Number + 1; }

private:
    CQelFileSource m_File;
    char m_Buffer[65536];
    int64_t m_Offset = 0;
    int64_t m_Len = 0;
    int64_t m_Pos = 0;
    int m_Number = 0;
    // True while bytes of a line have been taken without its line feed.
    bool m_Partial = false;
};

// The number at the start of the text, as the C library reads it (blanks,
// then a sign and digits); 0 when there is none.
double LeadingDouble(const std::string& text, size_t from)
{
    while (from < text.size() && std::isspace(static_cast<unsigned char>(text[from])))
        ++from;
    // std::from_chars takes a minus sign but no plus sign, so the plus is stepped over here.
    if (from < text.size() && text[from] == '+')
        ++from;
    double v = 0.0;
    const auto r = std::from_chars(text.data() + from, text.data() + text.size(), v);
    // A value outside the range of double also gives 0. Text after the number is ignored: " 0.0001
    // s" gives 0.0001.
    return r.ec == std::errc() ? v : 0.0;
}

// A decimal integer at the start of the text; false when there is none.
bool LeadingInt(const std::string& text, size_t from, int64_t& out)
{
    while (from < text.size() && std::isspace(static_cast<unsigned char>(text[from])))
        ++from;
    bool negative = false;
    if (from < text.size() && (text[from] == '+' || text[from] == '-'))
        negative = text[from++] == '-';
    int64_t v = 0;
    size_t digits = 0;
    while (from < text.size() && std::isdigit(static_cast<unsigned char>(text[from]))) {
        // Capping at 2^40 keeps long digit strings from overflowing, while the result stays far
        // outside 32 bits, where the range checks of the callers still catch it.
        v = std::min<int64_t>(v * 10 + (text[from++] - '0'), int64_t{1} << 40);
        ++digits;
    }
    // Without digits the output variable keeps the value it had.
    if (digits == 0)
        return false;
    out = negative ? -v : v;
    return true;
}

// Moves a value outside 32 bits to the nearest limit: 3000000000 becomes 2147483647.
int32_t ClampToInt(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), kMaxTick));
}

// The running clock and the variables of the triples, shared by the NDA and
// MAT readers.
class CTripleClock {
public:
    explicit CTripleClock(CQelDoc& doc) : m_Doc(doc) {}

    // May be called at any point; timestamps added before it stay as they are and later intervals
    // count from the new value.
    void SetClock(int64_t value)
    {
        m_Clock = value;
        m_ClockSet = true;
    }
    // False when the document has no time base yet.
    bool Add(const std::string& name, int64_t interval)
    {
        if (m_Doc.m_TimestampFrequency <= 0.0)
            return false;
        // A new name gives a null entry, which is filled below through the reference. The map only
        // finds variables; m_Vars owns them and keeps the order of their first appearance.
        CPar*& var = m_ByName[name];
        if (!var) {
            m_Vars.push_back(std::make_unique<CPar>(name.c_str(), m_Doc.m_TimestampFrequency, 0));
            var = m_Vars.back().get();
            if (!m_ClockSet)
                SetClock(0);
        }
        // One clock serves all variables. From 100, an interval of 5 for one variable and 7 for
        // another give ticks 105 and 112.
        m_Clock += interval;
        // The clock keeps its value even when the time is left out, so later triples hold their
        // distance to it.
        if (m_Clock < 0 || m_Clock > kMaxTick) {
            AddProblemLine(m_Problems, FormatString("Time %lld of variable %s does not fit in 32 bits and is left out\r\n",
                                                    static_cast<long long>(m_Clock), name.c_str()));
            return true;
        }
        var->m_Timestamps.push_back(static_cast<int32_t>(m_Clock));
        return true;
    }
    // Hands the variables to the document and finishes the import.
    void Finish()
    {
        // Looks at the first and last timestamp of each variable to find the document's range.
        int64_t first = kMaxTick;
        int64_t last = -1;
        for (auto& v : m_Vars) {
            if (!v->m_Timestamps.empty()) {
                first = std::min<int64_t>(first, v->m_Timestamps.front());
                last = std::max<int64_t>(last, v->m_Timestamps.back());
            }
            // The document's lists hold plain pointers, so ownership ends here. Names that start
            // with "nr" become neurons and the others events.
            CPar* var = v.release();
            (var->m_Name.compare(0, 2, "nr") == 0 ? m_Doc.m_Neurons : m_Doc.m_Events).push_back(var);
        }
        m_Vars.clear();
        // Without a single timestamp the document's range is left untouched. Otherwise the end
        // lies one tick past the last timestamp, unless that would leave 32 bits.
        if (last >= 0) {
            m_Doc.m_StartTick = static_cast<int32_t>(first);
            m_Doc.m_EndTick = static_cast<int32_t>(std::min<int64_t>(last + 1, kMaxTick));
        }
        if (!m_Problems.empty())
            CQelDoc::ShowDataReport(m_Problems);
        m_Doc.FinishImport();
    }
    // Public because the readers add their own lines, which then appear in the same report as
    // those of the clock.
    std::string m_Problems;

private:
    CQelDoc& m_Doc;
    int64_t m_Clock = 0;
    bool m_ClockSet = false;
    std::vector<std::unique_ptr<CPar>> m_Vars;
    std::map<std::string, CPar*> m_ByName;
};

bool IsTokenSeparator(char c) { return c == ' ' || c == ',' || c == '\t'; }

// Lines that start with a quotation mark are header lines and may set the time unit, a channel
// name or the clock. Other lines hold triples. Returns 1 after a finished import and 0 after a
// failure.
int ReadNda(CQelDoc& doc, const std::string& path)
{
    CLineReader lines;
    if (!lines.Open(path))
        return 0;
    CImportProgress progress;
    // Clears any earlier frequency, so that CTripleClock::Add refuses triples until TIME_UNITS has
    // been read.
    doc.m_TimestampFrequency = 0.0;
    CTripleClock clock(doc);
    double timeUnit = 0.0;
    std::map<std::string, std::string> channelNames;
    int64_t g = 0;
    int64_t interval = 0;
    std::string line;
    const char* const kNoUnits = "Did not find 'TIME_UNITS' in NDA file.";
    for (;;) {
        const int r = lines.Next(line);
        if (r == 0)
            break;
        // The import goes on with the lines before this one.
        if (r < 0) {
            GetAppServices().ShowWarning("Line %d is too long.", lines.Number());
            break;
        }
        if (!line.empty() && line[0] == '"') {
            // The upper-case copy serves the keyword search only; channel names come from the line
            // as written.
            const std::string upper = UpperCase(line);
            size_t at = upper.find("TIME_UNITS");
            // The first usable unit counts. Once it is set, a further TIME_UNITS line no longer
            // changes the frequency.
            if (at != std::string::npos && timeUnit == 0.0) {
                const size_t eq = upper.find('=', at);
                if (eq != std::string::npos) {
                    timeUnit = LeadingDouble(upper, eq + 1);
                    // The unit is the length of one tick in seconds: 0.0001 gives 10000 ticks per
                    // second.
                    if (timeUnit > 0.0)
                        doc.m_TimestampFrequency = 1.0 / timeUnit;
                }
            } else if (upper.compare(1, 3, "MAP") == 0) {
                // The name is filed under the code's text as written, so a triple finds it only
                // with the same spelling: "021" and "21" are different keys.
                std::vector<std::string> pieces;
                SplitText(line, "\" ", pieces);
                if (pieces.size() == 3)
                    channelNames[pieces[1]] = pieces[2];
            } else if ((at = upper.find("STARTDATA")) != std::string::npos ||
                       (at = upper.find("ABSOLUTE TIME")) != std::string::npos) {
                const size_t eq = upper.find('=', at);
                int64_t value = 0;
                if (eq != std::string::npos && LeadingInt(upper, eq + 1, value))
                    clock.SetClock(ClampToInt(value));
            }
            continue;
        }
        std::vector<std::string> tokens;
        size_t i = 0;
        bool tooLong = false;
        while (i < line.size() && !tooLong) {
            while (i < line.size() && IsTokenSeparator(line[i]))
                ++i;
            const size_t start = i;
            while (i < line.size() && !IsTokenSeparator(line[i]))
                ++i;
            if (i > start)
                tokens.push_back(line.substr(start, i - start));
            // A single overlong word drops the whole line, because leaving out just the word would
            // shift the triples behind it.
            tooLong = i - start > kMaxToken;
        }
        if (tooLong) {
            AddProblemLine(clock.m_Problems, FormatString("Line %d holds a word longer than %d characters and is "
                                                          "left out\r\n",
                                                          lines.Number() - 1, static_cast<int>(kMaxToken)));
            continue;
        }
        // One or two words left over at the end of a line are ignored: seven words make two
        // triples.
        for (size_t t = 0; t + 3 <= tokens.size(); t += 3) {
            const std::string& code = tokens[t];
            const int64_t f = std::strtoll(code.c_str(), nullptr, 16);
            LeadingInt(code, 0, g);
            LeadingInt(tokens[t + 2], 0, interval);
            // A code that is zero, negative or not hexadecimal is skipped together with its
            // interval, so the clock stands still.
            if (f <= 0)
                continue;
            std::string name;
            // The larger of the hexadecimal and decimal readings decides. Code 20 reads as 32 and
            // 20 and stays a neuron; code 21 reads as 33 and becomes an event.
            if (std::max(f, g) <= 32) {
                name = "nr_" + code + "_" + tokens[t + 1];
            } else {
                const auto it = channelNames.find(code);
                name = "ev_" + (it != channelNames.end() ? it->second : code) + "_" + tokens[t + 1];
            }
            // Triples ahead of a usable TIME_UNITS end the import. The document has received no
            // variables yet, as they move over in Finish.
            if (!clock.Add(name, interval)) {
                GetAppServices().ShowMessage("%s", kNoUnits);
                return 0;
            }
        }
    }
    if (doc.m_TimestampFrequency <= 0.0) {
        GetAppServices().ShowMessage("%s", kNoUnits);
        return 0;
    }
    clock.Finish();
    return 1;
}

// A MAT value truncated toward zero; false when it is no 32-bit integer.
bool TruncatedInt(double v, int64_t& out)
{
    // NaN needs the isfinite test, since it would pass both comparisons. The limits allow for the
    // truncation: 2147483647.9 is accepted and becomes 2147483647.
    if (!std::isfinite(v) || v <= -2147483649.0 || v >= 2147483648.0)
        return false;
    out = static_cast<int64_t>(std::trunc(v));
    return true;
}

// Works on three columns stored one after the other: with n rows, row k has its code at k, its
// sub-code at n + k and its interval at 2n + k.
int ReadMat(CQelDoc& doc, const std::string& path)
{
    double timeUnit = 0.0;
    double absolute = 0.0;
    std::vector<double> data;
    int count = 0;
    if (!ReadMatFile(path, timeUnit, absolute, data, count))
        return 0;
    if (timeUnit == 0.0 || count == 0)
        return 0;
    // Written as a negation so that NaN is refused as well.
    if (!(timeUnit > 0.0)) {
        ShowMessage("Unable to import file %s:\n\nTIME_UNITS must be above 0.", path.c_str());
        return 0;
    }
    doc.m_TimestampFrequency = 1.0 / timeUnit;
    CTripleClock clock(doc);
    int64_t start = 0;
    if (!TruncatedInt(absolute, start))
        AddProblemLine(clock.m_Problems, "Absolute_time does not fit in 32 bits; the clock starts at 0\r\n");
    clock.SetClock(start);
    const size_t n = static_cast<size_t>(count);
    // When the data are too short for three full columns, no row is read.
    for (size_t row = 0; row < n && 3 * n <= data.size(); ++row) {
        int64_t code = 0;
        int64_t sub = 0;
        int64_t interval = 0;
        if (!TruncatedInt(data[row], code) || !TruncatedInt(data[n + row], sub) ||
            !TruncatedInt(data[2 * n + row], interval)) {
            AddProblemLine(clock.m_Problems, FormatString("Row %d of Data holds a value that is no 32-bit integer and "
                                                          "is left out\r\n",
                                                          static_cast<int>(row + 1)));
            continue;
        }
        if (code <= 0)
            continue;
        // The code is a number here, so 32 is compared directly, without the two readings that the
        // text format needs.
        const char* format = code <= 32 ? "nr_%lld_%lld" : "ev_%lld_%lld";
        // The result needs no test: the frequency was set above, and a missing one is the only
        // reason for false.
        clock.Add(FormatString(format, static_cast<long long>(code), static_cast<long long>(sub)), interval);
    }
    clock.Finish();
    return 1;
}

// Tests by opening; the file closes again when the local object goes.
bool CanRead(const std::string& path)
{
    CQelFileSource file;
    return !path.empty() && file.Open(path);
}

} // namespace

// The four parts joined in order give the path back. "C:\data\a.b.nex" splits into "C:", "\data\",
// "a.b" and ".nex".
CListPathParts SplitListPath(const std::string& path)
{
    CListPathParts parts;
    std::string rest = path;
    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        parts.m_Drive = rest.substr(0, 2);
        rest.erase(0, 2);
    }
    // The folder comes off before the dot is searched, so the dot in "run.1/file" is not taken for
    // an extension.
    const size_t slash = rest.find_last_of("/\\");
    if (slash != std::string::npos) {
        parts.m_Folder = rest.substr(0, slash + 1);
        rest.erase(0, slash + 1);
    }
    const size_t dot = rest.find_last_of('.');
    if (dot != std::string::npos) {
        parts.m_Extension = rest.substr(dot);
        rest.erase(dot);
    }
    parts.m_Name = rest;
    return parts;
}

int ImportAlphaOmegaNda(CQelDoc& doc, const std::string& path)
{
    try {
        return ReadNda(doc, path);
    } catch (const std::exception& e) {
        return ReportImportException(e, "Unable to load file", path);
    }
}

int ImportAlphaOmegaMat(CQelDoc& doc, const std::string& path)
{
    try {
        return ReadMat(doc, path);
    } catch (const std::exception& e) {
        return ReportImportException(e, "Unable to load file", path);
    }
}

// Reads the whole list before touching the shared merge list, so a list that cannot be read leaves
// that one unchanged.
int ImportFileList(CQelDoc& doc, const std::string& path, const ImportOptions& options)
{
    CLineReader reader;
    if (!reader.Open(path)) {
        GetAppServices().ShowMessage("Unable to open file %s", path.c_str());
        return 0;
    }
    std::vector<std::string> lines;
    try {
        std::string line;
        for (int r; (r = reader.Next(line)) != 0;) {
            // Unlike in the text import, an overlong line refuses the list as a whole.
            if (r < 0) {
                GetAppServices().ShowMessage("Line %d is too long.", reader.Number());
                return 0;
            }
            lines.push_back(line);
        }
    } catch (const CCallerMessage&) {
        // This handler has to stand before the general one, so that the message reaches the caller
        // instead of being replaced by the text below.
        throw;
    } catch (const std::exception&) {
        ShowMessage("Velmora encountered an exception while importing file %s.\n\n"
                    "It is recommended that you save your work and restart Velmora.",
                    path.c_str());
        return 0;
    }
    const CListPathParts list = SplitListPath(path);
    // The names go to MergeFiles through this application-wide list, since its arguments carry
    // none. Clearing it removes what an earlier merge left.
    std::vector<std::string>& merge = GetAppServices().MergeFileList();
    merge.clear();
    for (const std::string& line : lines) {
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        const CListPathParts entry = SplitListPath(line);
        // A list that named a list would merge itself forever.
        if (UpperCase(entry.m_Extension) == ".LSM")
            continue;
        const std::string beside = list.m_Drive + list.m_Folder + entry.m_Name + entry.m_Extension;
        if (CanRead(beside)) {
            merge.push_back(beside);
            continue;
        }
        const std::string asWritten = entry.m_Folder.empty() ? list.m_Drive + list.m_Folder + line : line;
        if (CanRead(asWritten))
            merge.push_back(asWritten);
    }
    // Entries that cannot be opened drop out silently; only when none is left does the user get a
    // message.
    if (merge.empty()) {
        ShowMessage("Unable to find any of the files listed in %s.", path.c_str());
        return 0;
    }
    return MergeFiles(doc, options);
}
