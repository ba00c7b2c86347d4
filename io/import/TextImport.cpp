/*
 * Turns plain text into document variables in three ways: columns of numbers become continuous
 * variables, while tables and name/timestamp pairs become neurons. Each reader has a path overload
 * that opens the file and a byte source overload that does the work. They share one course: check
 * the input, start the document, parse it chunk by chunk with progress and cancelling, then set
 * the end tick, hand the variables over and finish the import. Parsed data stay in local owners
 * until the whole text is accepted, so an error message or a cancel adds no variable to the
 * document.
 */
#include "io/import/TextImport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "document/DataFile.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/BinaryReader.h"
#include "io/GrowingArray.h"
#include "io/ReaderOptions.h"
#include "io/TextChunks.h"
#include "io/import/ImportHelpers.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/Helpers.h"
#include "platform/MemoryStatus.h"

namespace {

// Counted in characters, not bytes, so a name in UTF-8 may take more than 63 bytes.
constexpr size_t kMaxNameChars = 63;
// A pairs file naming more variables than this is no recording.
constexpr size_t kMaxPairNames = 1000000;
// What a variable of a pairs file costs while the file is read (the
// variable, its name, its entry here and its first chunk of ticks) and then
// in the document's upkeep at the end of the import (its lists and choice
// texts): half a million one-timestamp variables took some 1.2 GB. Objects
// under the size that asks, and a file of times alone (every other one a
// name) makes one per line pair: the reading counts them at the memory gate
// as each name appears, and the upkeep's share is asked for before it runs.
constexpr int64_t kPairVariableBytes = 1024;
constexpr int64_t kPairUpkeepBytes = 1536;

using VarPtr = std::unique_ptr<CPar>;

// Runs of separators count as one, so "1, 2" gives two words, and an empty field between two
// commas vanishes instead of holding its column's place.
bool IsColumnSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n'; }
// One flag per byte value, filled by the constexpr constructor, so testing a character is a single
// array lookup.
struct BlankTable {
    bool m_Blank[256] = {};
    constexpr BlankTable()
    {
        for (unsigned char c : {' ', '\t', '\r', '\n', '\v', '\f'})
            m_Blank[c] = true;
    }
};
constexpr BlankTable kBlanks;
// Plain char may be signed; without the cast a byte of 0x80 or above could index before the table.
bool IsBlank(char c) { return kBlanks.m_Blank[static_cast<unsigned char>(c)]; }

// Splits [b, e) into the words between separators.
template <class IsSeparator>
void SplitWords(const char* b, const char* e, IsSeparator isSeparator, std::vector<std::string_view>& words)
{
    // The words are views into the caller's text and hold only as long as that buffer does.
    // Clearing keeps the vector's capacity for the next line.
    words.clear();
    while (b < e) {
        while (b < e && isSeparator(*b))
            ++b;
        const char* w = b;
        while (b < e && !isSeparator(*b))
            ++b;
        // After trailing separators both pointers stand at the end, and no empty word is added.
        if (b > w)
            words.emplace_back(w, static_cast<size_t>(b - w));
    }
}

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx; a two-byte
// letter counts once.
size_t CharCount(const std::string& text)
{
    size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

// Names keep at most 63 characters; a longer one is cut after a message.
std::string CutLongName(const std::string& name)
{
    if (CharCount(name) <= kMaxNameChars)
        return name;
    GetAppServices().ShowWarning(
        "Variable name '%s' exceeds 63 characters. The name will be truncated to 63 characters", name.c_str());
    // The walk stops at the first byte of the 64th character, so the cut never splits a multi-byte
    // one. For 70 ASCII letters it stops at index 63 and keeps 63 bytes.
    size_t i = 0;
    for (size_t n = 0; i < name.size(); ++i) {
        if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80 && n++ == kMaxNameChars)
            break;
    }
    return name.substr(0, i);
}

// The document as every text reader starts it.
void BeginTextDocument(CQelDoc& doc, const std::string& path, double frequency)
{
    doc.m_Comment = "Data from text file " + path;
    doc.m_TimestampFrequency = frequency;
    doc.m_StartTick = 0;
    // Only a starting value; each reader sets the real end tick once it knows its data.
    doc.m_EndTick = 0;
}

// The frequency of a timestamp reader: the dialog's, once, when it was
// given, which becomes the application's default frequency (reported, the
// caller keeps it); else the default frequency.
double TimestampReaderFrequency(const ImportOptions& options)
{
    const CTextImportOptions& o = options.m_Text;
    if (o.m_FrequencyGiven && !options.m_Changes.m_DialogFrequencyTaken) {
        // A dialog frequency that is zero, negative or not finite is ignored, yet it still uses up
        // the one shot, as the flag below is set either way.
        if (o.m_DialogFrequency > 0.0 && std::isfinite(o.m_DialogFrequency))
            options.m_Changes.m_DefaultFrequency = o.m_DialogFrequency;
        options.m_Changes.m_DialogFrequencyTaken = 1;
    }
    return options.DefaultFrequency();
}

// A number of a timestamp reader as a tick: ticks truncated, or seconds
// rounded; false when the tick does not fit 32 bits.
bool NumberToTick(CQelDoc& doc, double value, bool inTicks, int32_t& tick)
{
    const double lo = std::numeric_limits<int32_t>::min();
    const double hi = std::numeric_limits<int32_t>::max();
    if (inTicks) {
        const double t = std::trunc(value);
        // Written as a negated range test so that NaN, which fails every comparison, is refused
        // too. Truncation goes toward zero: 12.9 becomes 12 and -0.5 becomes 0.
        if (!(t >= lo && t <= hi))
            return false;
        tick = static_cast<int32_t>(t);
        return true;
    }
    // As the document's SecondsToTicks rounds, halves up, inline: a big file
    // holds millions of numbers.
    const double x = value * doc.m_TimestampFrequency;
    // The bounds are those of the rounded result: 2147483647.4 still rounds to the largest tick,
    // while 2147483647.5 would round past it. NaN fails here as well.
    if (!(x >= lo - 0.5 && x < hi + 0.5))
        return false;
    // Comparing the fraction with one half sends halves upward for negative values too: 2.5 gives
    // 3, and -2.5 has floor -3 and fraction 0.5, which gives -2.
    const double f = std::floor(x);
    const double r = x - f >= 0.5 ? f + 1.0 : f;
    tick = static_cast<int32_t>(std::clamp(r, lo, hi));
    return true;
}

// The end lies one past the last tick. The sum is made in 64 bits and capped, so a last tick of
// 2147483647 yields itself instead of wrapping.
int32_t EndTickAfter(int64_t lastTick) { return static_cast<int32_t>(std::min<int64_t>(lastTick + 1, INT32_MAX)); }

// The type of the reader parameter picks the byte source overload when a caller passes the name of
// an overloaded import function, so the path overloads do not call themselves. The source stays
// open for the length of the reader's call.
int OpenAndRun(CQelDoc& doc, const std::string& path, const ImportOptions& options,
               int (*reader)(CQelDoc&, IQelByteSource&, const std::string&, const ImportOptions&))
{
    CQelFileSource file;
    if (!file.Open(path)) {
        GetAppServices().ShowMessage("Unable to open file %s", path.c_str());
        return 0;
    }
    return reader(doc, file, path, options);
}

// One column of a columns file, kept as doubles until the file ends.
struct TextColumn {
    std::string m_Name;
    std::vector<double> m_Values;
};

// The 16-bit samples of a column and the factor back to its values: whole
// numbers of a modest range stay as they are, anything else is scaled so the
// largest magnitude becomes 32767.
void ColumnToSamples(const std::vector<double>& values, std::vector<int16_t>& samples, double& factor)
{
    double lo = 0.0;
    double hi = 0.0;
    double fraction = 0.0;
    if (!values.empty()) {
        lo = hi = values.front();
        for (double v : values) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            // The distance from the floor lies between 0 and 1 for negative values too: -1.25
            // gives 0.75.
            fraction = std::max(fraction, v - std::floor(v));
        }
    }
    const double m = std::max(std::fabs(lo), std::fabs(hi));
    double scale = 1.0;
    // An all-zero or empty column keeps scale 1, which also avoids dividing by zero. Whole numbers
    // with a peak above 1 and below 32767 are stored unchanged. Values 0.5 and -2 have peak 2, so
    // the scale is 16383.5 and the samples are 8191 and -32767.
    if (!(m == 0.0 || (m > 1.0 && m < 32767.0 && fraction < 1e-8)))
        scale = 32767.0 / m;
    samples.resize(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        // The clamp catches a product that rounding pushes past the limit; the cast below then
        // drops the fraction, as in 8191.75 to 8191.
        const double s = std::clamp(values[i] * scale, -32767.0, 32767.0);
        samples[i] = static_cast<int16_t>(s);
    }
    factor = 1.0 / scale;
}

} // namespace

// ---------------------------------------------------------------------------
// Columns of numbers

int ImportTextColumns(CQelDoc& doc, const std::string& path, const ImportOptions& options)
{
    return OpenAndRun(doc, path, options, ImportTextColumns);
}

// Values are gathered as doubles first because the scale of a column depends on its largest
// magnitude, known only after the last line. The first line fixes the number of columns, and later
// lines append to them.
int ImportTextColumns(CQelDoc& doc, IQelByteSource& file, const std::string& path, const ImportOptions& options)
{
    IAppServices& app = GetAppServices();
    const int64_t size = file.Size();
    if (size == 0) {
        app.ShowMessage("File %s has zero length", path.c_str());
        return 0;
    }
    const CTextImportOptions& o = options.m_Text;
    const double start = o.m_ContTextStart;
    const double step = o.m_ContTextStep;
    // The negated test refuses NaN along with zero and negative steps. The step is a divisor
    // below.
    if (!(step > 0.0) || !std::isfinite(step)) {
        app.ShowMessage("Unable to import data: time distance between data points should be positive");
        return 0;
    }
    if (!(start >= 0.0) || !std::isfinite(start)) {
        app.ShowMessage("Unable to import data: start time should be non-negative");
        return 0;
    }
    const bool namesFirst = o.m_FirstLineHoldsNames != 0;
    // The frequency is at least one tick per data point: with a default of 1000 and a step of
    // 0.0001 seconds it becomes 10000.
    BeginTextDocument(doc, path, std::max(options.DefaultFrequency(), 1.0 / step));

    std::vector<TextColumn> columns;
    int64_t lines = 0;
    try {
        CImportProgress progress;
        CTextChunks chunks(file, CTextChunks::kLineEnd);
        std::vector<std::string_view> words;
        const char* b = nullptr;
        const char* e = nullptr;
        int64_t charsRead = 0;
        while (chunks.Next(b, e)) {
            while (b < e) {
                const char* lineEnd = std::find(b, e, '\n');
                const char* textEnd = lineEnd;
                // Removes the carriage return of a Windows line end, so that it does not count
                // toward the line's length.
                if (textEnd > b && textEnd[-1] == '\r')
                    --textEnd;
                const std::string_view line(b, static_cast<size_t>(textEnd - b));
                // The last line may lack a line feed; then the chunk's end closes it. The view
                // taken above still points at the line after this step.
                b = lineEnd < e ? lineEnd + 1 : e;
                ++lines;
                charsRead += static_cast<int64_t>(line.size());
                if (line.size() >= kTextColumnsLineLimit) {
                    app.ShowMessage("A line in file exceeds the line length limit (128,000 characters)");
                    return 0;
                }
                SplitWords(line.data(), line.data() + line.size(), IsColumnSeparator, words);
                if (lines == 1) {
                    for (std::string_view w : words) {
                        // Tested before the column is added, so exactly 1024 columns are accepted.
                        if (columns.size() == kTextImportMaxColumns) {
                            app.ShowMessage("The number of columns in the file exceeds the limit (1024 columns)");
                            return 0;
                        }
                        TextColumn c;
                        if (namesFirst) {
                            c.m_Name = CutLongName(std::string(w));
                        } else {
                            // Columns without given names are numbered from 1, as Cont_01 and
                            // Cont_02, and the word itself is the column's first value.
                            c.m_Name = FormatString("Cont_%02d", static_cast<int>(columns.size()) + 1);
                            double v = 0.0;
                            if (!ParseDoubleWord(w.data(), w.data() + w.size(), v)) {
                                app.ShowMessage("Unable to convert string to number on line %d (%s)", 1,
                                                std::string(w).c_str());
                                return 0;
                            }
                            c.m_Values.push_back(v);
                        }
                        columns.push_back(std::move(c));
                    }
                } else {
                    for (size_t k = 0; k < words.size(); ++k) {
                        double v = 0.0;
                        if (!ParseDoubleWord(words[k].data(), words[k].data() + words[k].size(), v)) {
                            app.ShowMessage("Unable to convert string to number on line %lld (%s)",
                                            static_cast<long long>(lines), std::string(words[k]).c_str());
                            return 0;
                        }
                        // Words beyond the known columns must still parse as numbers, but their
                        // values are dropped.
                        if (k < columns.size())
                            columns[k].m_Values.push_back(v);
                    }
                    // A blank line passes without a question, though it has been counted in the
                    // number of lines. For a line whose word count differs from the number of
                    // columns, any answer but yes ends the import.
                    if (!words.empty() && words.size() != columns.size()) {
                        const std::string question =
                            FormatString("Too few numbers on the line %lld (%s).\nDo you want Velmora to ignore this "
                                         "error?",
                                         static_cast<long long>(lines), std::string(line).c_str());
                        if (app.AskYesNo(question) != kAnswerYes)
                            return 0;
                    }
                }
                // The characters counted leave out line ends, so the figure cannot pass 100. The
                // file size is not zero here, having been checked at the top.
                if (!progress.Update(static_cast<int>(charsRead * 100 / size)))
                    return 0;
            }
        }
        if (lines == 0) {
            app.ShowMessage("Unexpected end of file while reading file");
            return 0;
        }
    } catch (const std::exception& ex) {
        return ReportImportException(ex, "Unable to load file", path);
    }

    for (const TextColumn& c : columns) {
        // The number of samples is stored below as a 32-bit value, so a longer column has to be
        // refused before the cast.
        if (c.m_Values.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
            app.ShowMessage("Unable to import data: column %s holds more values than Velmora can keep (2147483647).",
                            c.m_Name.c_str());
            return 0;
        }
    }
    // The line count includes a line of names and blank lines. With start 0, step 0.001, 1000
    // lines and a frequency of 1000, the time is 1.001 seconds, which rounds to tick 1001 and
    // gives an end tick of 1002.
    const double endTime = start + static_cast<double>(lines + 1) * step;
    // Clamping comes before the cast because converting a double too large for the integer type is
    // undefined. The upper bound leaves room for the one that EndTickAfter adds.
    doc.m_EndTick = EndTickAfter(static_cast<int64_t>(
        std::clamp(endTime * doc.m_TimestampFrequency + 0.5, 0.0, static_cast<double>(INT32_MAX) - 1.0)));
    std::vector<VarPtr> vars;
    for (TextColumn& c : columns) {
        auto var = std::make_unique<CPar>(c.m_Name.c_str(), PAR_CONTINUOUS);
        var->m_Value = doc.m_TimestampFrequency;
        var->SetSamplingRate(1.0 / step);
        // The column is one unbroken run of samples: a single timestamp for its start, and below
        // it the pair of 0 and the sample count.
        var->m_Timestamps = {doc.SecondsToTicks(start)};
        ColumnToSamples(c.m_Values, var->m_Samples, var->m_ADFactor);
        // Swapping with an empty vector frees the doubles at once, where clear would keep their
        // memory. Each column is thus released before the next is converted.
        std::vector<double>().swap(c.m_Values);
        var->m_Ends = {0, static_cast<int32_t>(var->m_Samples.size())};
        // Called once the samples and their factor are both in place.
        var->UpdateSampleStats();
        vars.push_back(std::move(var));
    }
    for (VarPtr& v : vars)
        doc.m_Continuous.push_back(v.release());
    doc.FinishImport();
    return 1;
}

// ---------------------------------------------------------------------------
// A table of timestamps, names in the first row

int ImportTimestampTextFile(CQelDoc& doc, const std::string& path, const ImportOptions& options)
{
    return OpenAndRun(doc, path, options, ImportTimestampTextFile);
}

// Fields are separated by tabs alone, so names may contain spaces and an empty cell keeps its
// place. Each column collects its own timestamps, and columns may differ in length.
int ImportTimestampTextFile(CQelDoc& doc, IQelByteSource& file, const std::string& path, const ImportOptions& options)
{
    IAppServices& app = GetAppServices();
    if (file.Size() == 0) {
        app.ShowMessage("File %s has zero length", path.c_str());
        return 0;
    }
    BeginTextDocument(doc, path, TimestampReaderFrequency(options));
    const bool inTicks = options.m_Text.m_InTicks != 0;
    const int64_t size = file.Size();
    std::vector<VarPtr> columns;
    // Starts below every non-negative tick, so it stays at -1 when the table holds no numbers or
    // only negative times.
    int64_t lastTick = -1;
    try {
        CImportProgress progress;
        CTextChunks chunks(file, CTextChunks::kLineEnd);
        const char* b = nullptr;
        const char* e = nullptr;
        int64_t row = 0;
        std::string field;
        while (chunks.Next(b, e)) {
            while (b < e) {
                const char* lineEnd = std::find(b, e, '\n');
                // The row ends at its first carriage return or line feed.
                const char* rowEnd = std::find(b, lineEnd, '\r');
                const char* p = b;
                b = lineEnd < e ? lineEnd + 1 : e;
                // The test includes the row's end, so a field after the last tab counts even when
                // empty: a name row of "a", tab, "b", tab has three fields. After the last field
                // the pointer is one past the row's end, which stops the loop.
                for (int k = 0; p <= rowEnd; ++k) {
                    const char* tab = std::find(p, rowEnd, '\t');
                    const std::string_view raw(p, static_cast<size_t>(tab - p));
                    p = tab + 1;
                    if (row == 0) {
                        if (k >= kTextImportMaxColumns) {
                            app.ShowMessage("The number of columns exceeds maximum of 1024 (row %d of the file).", 0);
                            return 0;
                        }
                        // An empty name field still makes a column, which keeps field positions
                        // and column positions in step.
                        const std::string name = doc.MakeUniqueName(CutLongName(std::string(raw)));
                        columns.push_back(std::make_unique<CPar>(name.c_str(), doc.m_TimestampFrequency, 0));
                        continue;
                    }
                    size_t f0 = 0;
                    size_t f1 = raw.size();
                    while (f0 < f1 && IsBlank(raw[f0]))
                        ++f0;
                    while (f1 > f0 && IsBlank(raw[f1 - 1]))
                        --f1;
                    // An empty cell adds nothing to its column, and the fields after it keep their
                    // own positions.
                    if (f0 == f1)
                        continue;
                    double v = 0.0;
                    if (!ParseDoubleWord(raw.data() + f0, raw.data() + f1, v)) {
                        field.assign(raw.substr(f0, f1 - f0));
                        app.ShowMessage("Unable to convert %s to number.\nRow %lld, Column %d.", field.c_str(),
                                        static_cast<long long>(row), k);
                        return 0;
                    }
                    // Blank cells have been skipped by now, so only a number beyond column 1024
                    // stops the import. The test must precede the resize below, which follows the
                    // field's position.
                    if (k >= kTextImportMaxColumns) {
                        app.ShowMessage("The number of columns exceeds maximum of 1024 (row %lld of the file).",
                                        static_cast<long long>(row));
                        return 0;
                    }
                    int32_t tick = 0;
                    if (!NumberToTick(doc, v, inTicks, tick)) {
                        field.assign(raw.substr(f0, f1 - f0));
                        app.ShowMessage("Unable to convert %s to a timestamp: the time is outside the range of "
                                        "32-bit time ticks.\nRow %lld, Column %d.",
                                        field.c_str(), static_cast<long long>(row), k);
                        return 0;
                    }
                    lastTick = std::max<int64_t>(lastTick, tick);
                    // A number beyond the named columns widens the table. Positions in between
                    // hold null pointers until they receive a number of their own.
                    if (static_cast<size_t>(k) >= columns.size())
                        columns.resize(static_cast<size_t>(k) + 1);
                    VarPtr& var = columns[static_cast<size_t>(k)];
                    // Unnamed columns are made at their first number and named from their position
                    // counted from 1: position 4 asks for nr_005.
                    if (!var) {
                        const std::string name = doc.MakeUniqueName(FormatString("nr_%03d", k + 1));
                        var = std::make_unique<CPar>(name.c_str(), doc.m_TimestampFrequency, 0);
                    }
                    var->m_Timestamps.push_back(tick);
                }
                ++row;
                // Progress is shown every 100 rows, which also means a cancel takes effect only
                // then.
                if (row % 100 == 0 && size > 0 && !progress.Update(static_cast<int>(chunks.Consumed() * 100 / size)))
                    return 0;
            }
        }
    } catch (const std::exception& ex) {
        return ReportImportException(ex, "Unable to load file", path);
    }
    // A last tick of 500 gives an end of 501. With no tick above zero the end is 1, so it still
    // lies past the start tick of 0.
    doc.m_EndTick = EndTickAfter(std::max<int64_t>(lastTick, 0));
    if (lastTick < 0)
        doc.m_EndTick = 1;
    for (VarPtr& v : columns) {
        // Positions that were only skipped over have no variable and are left out.
        if (v)
            doc.m_Neurons.push_back(v.release());
    }
    doc.FinishImport();
    return 1;
}

// ---------------------------------------------------------------------------
// Pairs of a name and a timestamp

namespace {

// The variables of a pairs file by name, in an open-addressing hash table of
// their positions; the last one asked for is tried first. Their timestamps
// grow in chunks and move to the variables at the end.
class PairNames {
public:
    // The name here is the full word from the file, while the variable may carry a shortened one.
    // Two long names that differ only after their 63rd character therefore stay separate
    // variables.
    struct Entry {
        std::string m_Name;
        VarPtr m_Var;
        CGrowingArray<int32_t> m_Ticks;
    };

    Entry* Find(std::string_view name)
    {
        // Files often repeat a name over many pairs in a row; this test then saves the hashing.
        if (m_Last && m_Last->m_Name == name)
            return m_Last;
        // Probes slot after slot, wrapping at the end, until the name or a free slot turns up. It
        // must end, because Add keeps at least half of the slots free.
        for (size_t i = Hash(name) & m_Mask;; i = (i + 1) & m_Mask) {
            const int32_t k = m_Slots[i];
            if (k < 0)
                return nullptr;
            if (m_Entries[static_cast<size_t>(k)]->m_Name == name)
                return m_Last = m_Entries[static_cast<size_t>(k)].get();
        }
    }
    // Does not look for an existing entry, so the caller must have asked Find first; a name added
    // twice would leave the second entry out of reach.
    Entry* Add(std::string_view name, VarPtr var)
    {
        auto entry = std::make_unique<Entry>();
        entry->m_Name.assign(name);
        entry->m_Var = std::move(var);
        m_Entries.push_back(std::move(entry));
        // The table doubles when more than half full: the 33rd entry makes 66 exceed 64 and gives
        // 128 slots. Rehash places every entry, the new one included, so Place is called only on
        // the other branch.
        if (m_Entries.size() * 2 > m_Slots.size())
            Rehash(m_Slots.size() * 2);
        else
            Place(m_Entries.size() - 1);
        return m_Last = m_Entries.back().get();
    }
    std::vector<std::unique_ptr<Entry>>& Entries() { return m_Entries; }

private:
    static size_t Hash(std::string_view s)
    {
        uint64_t h = 1469598103934665603ull;
        for (unsigned char c : s)
            h = (h ^ c) * 1099511628211ull;
        // The table uses only the low bits of the hash, so the high ones are folded down into
        // them.
        return static_cast<size_t>(h ^ (h >> 29));
    }
    void Place(size_t k)
    {
        size_t i = Hash(m_Entries[k]->m_Name) & m_Mask;
        // Names need no comparison here, since the entries differ; the first free slot will do.
        while (m_Slots[i] >= 0)
            i = (i + 1) & m_Mask;
        m_Slots[i] = static_cast<int32_t>(k);
    }
    void Rehash(size_t slots)
    {
        m_Slots.assign(slots, -1);
        // The mask works as a remainder only for a power of two, which holds because the table
        // starts at 64 slots and only doubles.
        m_Mask = slots - 1;
        for (size_t k = 0; k < m_Entries.size(); ++k)
            Place(k);
    }

    // Entries are held by pointer, so the addresses given out by Find and Add stay valid when the
    // vector grows.
    std::vector<std::unique_ptr<Entry>> m_Entries;
    std::vector<int32_t> m_Slots = std::vector<int32_t>(64, -1);
    size_t m_Mask = 63;
    Entry* m_Last = nullptr;
};

} // namespace

int ImportTextPairs(CQelDoc& doc, const std::string& path, const ImportOptions& options)
{
    return OpenAndRun(doc, path, options, ImportTextPairs);
}

// Line ends count as blanks, so a pair may be split over lines. Words alternate between name and
// timestamp through the whole file, and a variable gathers the ticks of every pair that repeats
// its name.
int ImportTextPairs(CQelDoc& doc, IQelByteSource& file, const std::string& path, const ImportOptions& options)
{
    IAppServices& app = GetAppServices();
    if (file.Size() == 0) {
        app.ShowMessage("File %s has zero length", path.c_str());
        return 0;
    }
    BeginTextDocument(doc, path, TimestampReaderFrequency(options));
    const bool inTicks = options.m_Text.m_InTicks != 0;
    const double frequency = doc.m_TimestampFrequency;
    const int64_t size = file.Size();
    PairNames names;
    int64_t lastTick = -1;
    try {
        CImportProgress progress("Reading File...(Press ESC to Cancel)");
        CTextChunks chunks(file, CTextChunks::kBlank);
        const char* b = nullptr;
        const char* e = nullptr;
        int64_t words = 0;
        // Declared outside the chunk loop, like the word count, because a name may end one chunk
        // and its timestamp begin the next.
        PairNames::Entry* current = nullptr;
        while (chunks.Next(b, e)) {
            while (b < e) {
                while (b < e && IsBlank(*b))
                    ++b;
                const char* w = b;
                while (b < e && !IsBlank(*b))
                    ++b;
                // Only blanks were left in the chunk, so there is no word to count.
                if (b == w)
                    break;
                const std::string_view word(w, static_cast<size_t>(b - w));
                // Even counts are names and odd ones timestamps. A file that ends on a name leaves
                // that last pair without a tick.
                if ((words & 1) == 0) {
                    current = names.Find(word);
                    if (!current) {
                        if (names.Entries().size() >= kMaxPairNames) {
                            app.ShowMessage("Unable to import data: the file names more than %d variables "
                                            "(pair number %lld).",
                                            static_cast<int>(kMaxPairNames), static_cast<long long>(words / 2 + 1));
                            return 0;
                        }
                        TakeRoomInPieces(kPairVariableBytes);
                        const std::string name = CutLongName(std::string(word));
                        // The table is keyed by the word as read, so the next pair with the same
                        // long name finds this entry without a second warning.
                        current = names.Add(word, std::make_unique<CPar>(name.c_str(), frequency, 0));
                    }
                } else {
                    double v = 0.0;
                    int32_t tick = 0;
                    if (!ParseDoubleWord(word.data(), word.data() + word.size(), v)) {
                        // Pairs are numbered from 1: with five words already handled, the sixth
                        // belongs to pair 5 / 2 + 1 = 3.
                        app.ShowMessage("Unable to convert string '%s' to number.\nPair number %lld.",
                                        std::string(word).c_str(), static_cast<long long>(words / 2 + 1));
                        return 0;
                    }
                    if (!NumberToTick(doc, v, inTicks, tick)) {
                        app.ShowMessage("Unable to convert string '%s' to a timestamp: the time is outside the range "
                                        "of 32-bit time ticks.\nPair number %lld.",
                                        std::string(word).c_str(), static_cast<long long>(words / 2 + 1));
                        return 0;
                    }
                    current->m_Ticks.Append(tick);
                    lastTick = std::max<int64_t>(lastTick, tick);
                }
                ++words;
                if (words % 1000 == 0 && size > 0 &&
                    !progress.Update(static_cast<int>(chunks.Consumed() * 100 / size)))
                    return 0;
            }
        }
        // Stands inside the try so that an exception raised here is reported like a failed read,
        // before any variable reaches the document.
        AskForRoom(static_cast<int64_t>(names.Entries().size()) * kPairUpkeepBytes);
    } catch (const std::exception& ex) {
        return ReportImportException(ex, "Unable to load file", path);
    }
    // When no tick was above -1 the end becomes 1, past the start tick of 0.
    doc.m_EndTick = lastTick < 0 ? 1 : EndTickAfter(lastTick);
    // A file of times alone, one a line, reads as pairs whose names are
    // times: each pair a variable of one timestamp. The file is read as
    // the pairs it holds, and the note says what that made of it.
    const size_t made = names.Entries().size();
    bool timesAlone = made >= 2;
    // Runs before the ticks are moved out below, since it needs their counts. It stops at the
    // first entry with two or more ticks or a name that is not a number.
    for (size_t i = 0; timesAlone && i < made; ++i) {
        const PairNames::Entry& entry = *names.Entries()[i];
        double v = 0.0;
        timesAlone = entry.m_Ticks.Size() <= 1
                     && ParseDoubleWord(entry.m_Name.data(), entry.m_Name.data() + entry.m_Name.size(), v);
    }
    for (auto& entry : names.Entries()) {
        // The ticks join their variable before ownership passes on. Neurons appear in the order in
        // which their names first occur in the file.
        entry->m_Ticks.MoveTo(entry->m_Var->m_Timestamps);
        doc.m_Neurons.push_back(entry->m_Var.release());
    }
    doc.FinishImport();
    if (timesAlone)
        app.ShowNote("The text file %s was read as pairs <name> <timestamp>, and every name in it is a number: "
                     "it gave %zu variables of one timestamp each, every other number the name of one.\n\n"
                     "A file that holds times alone is read as a table of timestamps (File > Import Data > "
                     "Text File, Multicolumn Table of Timestamps) once its first line names the variable.",
                     path.c_str(), made);
    return 1;
}
