/*
 * Writes variables as tab-separated columns, row by row, through a buffer into a byte sink.
 * SaveAsTextFile picks the sink: pipes and character devices are written directly, other paths
 * through a sink that is committed at the end. WriteTextExport then lists the columns once, finds
 * the longest, and lets WriteHeader and WriteCell fill each row. Failures inside it arrive as
 * exceptions, which lead to a discard, a message and a result of 0.
 */
#include "io/export/TextExport.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <vector>

#include "document/DataFile.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/AppServices.h"
#include "platform/Reporting.h"
#include "platform/SafeFile.h"

#include <sys/stat.h>

namespace {

enum class ColumnKind { Timestamps, Intervals, PopVector, Continuous };

// m_Rows is the variable's own length; rows beyond it are written as blanks up to the length of
// the longest column.
struct ExportColumn {
    CPar* m_Var;
    ColumnKind m_Kind;
    size_t m_Rows;
};

// Text collected in a buffer and handed to the sink in large pieces.
class CTextOut {
public:
    // The extra 256 bytes leave room for the piece that crosses the flush limit, so the buffer
    // seldom has to grow.
    explicit CTextOut(IQelByteSink& sink) : m_Sink(sink) { m_Buffer.reserve(kFlushBytes + 256); }
    void Put(std::string_view text)
    {
        m_Buffer.append(text);
        if (m_Buffer.size() >= kFlushBytes)
            Flush();
    }
    // Does not test the size. Single characters wait for the next string Put or for Flush.
    void Put(char c) { m_Buffer.push_back(c); }
    // "%.Nf" in the C locale, without going through printf.
    void Fixed(double value, int precision)
    {
        // Large enough for any finite double at the precisions used here: a sign, 309 digits, the
        // point and 6 decimals make 317 characters.
        char text[400];
        const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, precision);
        Put(std::string_view(text, static_cast<size_t>(r.ptr - text)));
    }
    void Flush()
    {
        m_Sink.Write(m_Buffer.data(), static_cast<int64_t>(m_Buffer.size()));
        m_Buffer.clear();
    }

private:
    static constexpr size_t kFlushBytes = size_t{1} << 20;
    IQelByteSink& m_Sink;
    std::string m_Buffer;
};

// A pipe or a character device (/dev/stdout) is written as it is, as every
// text export writes it (CSafeFile): it holds no file to keep, a slow reader
// is waited for, and one that stops taking the text ends the export.
class CDirectTextSink : public IQelByteSink {
public:
    explicit CDirectTextSink(CSafeFile& file) : m_File(file) {}
    void Write(const void* data, int64_t n) override
    {
        // CSafeFile reports a failure by its return value; it becomes an exception here so that
        // WriteTextExport handles both kinds of sink in the same way.
        if (n > 0 && !m_File.Write(data, static_cast<size_t>(n)))
            throw CDataFileError(CDataFileError::Kind::Io, m_File.Error());
    }

private:
    CSafeFile& m_File;
};

bool IsPipeOrDevice(const std::string& path)
{
    // stat follows links, so /dev/stdout is judged by what it leads to: redirected to a regular
    // file, it is not a pipe or device. A path that does not exist gives false and is later
    // created as a file.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode));
}

std::vector<ExportColumn> ExportColumns(CQelDoc& doc, const CTextExportKinds& kinds)
{
    std::vector<ExportColumn> columns;
    auto add = [&](const ParList& list, ColumnKind kind) {
        for (CPar* v : list) {
            size_t rows = v->m_Timestamps.size();
            // An interval needs both ends, so a start without an end gets no row.
            if (kind == ColumnKind::Intervals)
                rows = std::min(v->m_Timestamps.size(), v->m_Ends.size());
            else if (kind == ColumnKind::PopVector)
                rows = v->m_Values.size();
            else if (kind == ColumnKind::Continuous)
                rows = v->m_Samples.size();
            columns.push_back({v, kind, rows});
        }
    };
    // The column order is fixed by this sequence, whatever the order in which the kinds were
    // chosen.
    if (kinds.m_Neurons)
        add(doc.m_Neurons, ColumnKind::Timestamps);
    if (kinds.m_Events)
        add(doc.m_Events, ColumnKind::Timestamps);
    if (kinds.m_Intervals)
        add(doc.m_Intervals, ColumnKind::Intervals);
    if (kinds.m_PopVectors)
        add(doc.m_PopVectors, ColumnKind::PopVector);
    if (kinds.m_Continuous)
        add(doc.m_Continuous, ColumnKind::Continuous);
    return columns;
}

void WriteHeader(CTextOut& out, const ExportColumn& c)
{
    const std::string& name = c.m_Var->m_Name;
    // Must produce as many tabs as WriteCell does for the same kind, or the names would no longer
    // stand above their values.
    switch (c.m_Kind) {
    case ColumnKind::Intervals:
        out.Put(name);
        out.Put("_start\t");
        out.Put(name);
        out.Put("_end");
        break;
    case ColumnKind::Continuous:
        out.Put(name);
        out.Put("_ts\t");
        out.Put(name);
        out.Put("_val");
        break;
    default:
        out.Put(name);
        break;
    }
}

void WriteCell(CTextOut& out, CQelDoc& doc, const ExportColumn& c, size_t i)
{
    const CPar& v = *c.m_Var;
    const bool pair = c.m_Kind == ColumnKind::Intervals || c.m_Kind == ColumnKind::Continuous;
    // A column that has run out still writes a space, and a pair also its inner tab, so later
    // columns stay in place.
    if (i >= c.m_Rows) {
        out.Put(pair ? " \t " : " ");
        return;
    }
    switch (c.m_Kind) {
    case ColumnKind::Timestamps:
        out.Fixed(doc.TicksToSeconds(v.m_Timestamps[i]), 6);
        break;
    case ColumnKind::Intervals:
        out.Fixed(doc.TicksToSeconds(v.m_Timestamps[i]), 6);
        out.Put('\t');
        out.Fixed(doc.TicksToSeconds(v.m_Ends[i]), 6);
        break;
    case ColumnKind::PopVector:
        out.Fixed(v.m_Values[i], 6);
        break;
    case ColumnKind::Continuous:
        out.Fixed(v.GetContPointTime(static_cast<int>(i)), 6);
        out.Put('\t');
        out.Fixed(v.RawToMV(v.m_Samples[i]), 5);
        break;
    }
}

} // namespace

CTextExportKinds& TextExportKinds()
{
    // One object for the whole run. The SaveAsTextFile overload without kinds reads it, so a
    // change made through the reference applies to later exports as well.
    static CTextExportKinds kinds;
    return kinds;
}

namespace {

// The text of the document's variables into sink; commit puts it in place.
// inPlace is the file sink when sink writes a file (which may be written
// over itself), nullptr for a pipe or a device. 1 when all was written; 0
// after saying why.
template <typename Commit, typename Discard>
int WriteTextExport(CQelDoc& doc, const std::string& path, const CTextExportKinds& kinds, IQelByteSink& sink,
                    CQelSafeFileSink* inPlace, Commit commit, Discard discard)
{
    IAppServices& app = GetAppServices();
    try {
        // The cursor and the progress display end with the try block, so both are gone before a
        // message is shown.
        CWaitCursor wait;
        ProgressThrottle progress("Saving File...(Press ESC to Cancel)", 200);
        const std::vector<ExportColumn> columns = ExportColumns(doc, kinds);
        size_t rows = 0;
        for (const ExportColumn& c : columns)
            rows = std::max(rows, c.m_Rows);
        auto write = [&](IQelByteSink& to, bool showProgress) {
            // Rows run from -1 to rows - 1. With 3 rows, line ends follow rows -1, 0 and 1 but not
            // row 2; with no rows only the header is written.
            CTextOut out(to);
            // Row -1 is the header; no line end after the last row.
            for (int64_t row = -1; row < static_cast<int64_t>(rows); ++row) {
                for (size_t k = 0; k < columns.size(); ++k) {
                    if (row < 0)
                        WriteHeader(out, columns[k]);
                    else
                        WriteCell(out, doc, columns[k], static_cast<size_t>(row));
                    if (k + 1 < columns.size())
                        out.Put('\t');
                }
                const bool last = row + 1 == static_cast<int64_t>(rows) || (row < 0 && rows == 0);
                if (!last && !columns.empty())
                    out.Put('\n');
                // Reached only for data rows, so rows is above zero in the division. Row 200 of
                // 1000 reports 20 percent.
                if (showProgress && row >= 0 && row % 200 == 0)
                    progress.Update(static_cast<int>(row * 100 / static_cast<int64_t>(rows)));
            }
            // CTextOut has no destructor that flushes, so without this call the text still in the
            // buffer would be lost.
            out.Flush();
        };
        if (inPlace && inPlace->WritesInPlace()) {
            // Over the file itself: its new contents are recorded first.
            CQelHashingSink whole;
            // This pass only feeds the checksum and shows no progress, so the percentage runs from
            // 0 to 100 once.
            write(whole, false);
            inPlace->RecordNewContents(whole.Size(), whole.Checksum());
        }
        write(sink, true);
        // Stays inside the try block: a commit that throws is discarded and reported like a failed
        // write.
        commit();
    } catch (const std::exception& e) {
        discard();
        app.ShowMessage("Unable to write file %s\n%s", path.c_str(), e.what());
        return 0;
    }
    return 1;
}

} // namespace

int SaveAsTextFile(CQelDoc& doc, const std::string& path, const CTextExportKinds& kinds)
{
    IAppServices& app = GetAppServices();
    if (IsPipeOrDevice(path)) {
        CSafeFile file(path);
        if (!file.Open()) {
            app.ShowMessage("%s", file.Error().c_str());
            return 0;
        }
        CDirectTextSink sink(file);
        // A null inPlace skips the hashing pass, so a pipe or device gets its text in a single
        // pass.
        return WriteTextExport(
            doc, path, kinds, sink, nullptr,
            [&file] {
                if (!file.Commit())
                    throw CDataFileError(CDataFileError::Kind::Io, file.Error());
            },
            [&file] { file.Discard(); });
    }
    CQelSafeFileSink sink(path);
    if (!sink.Open()) {
        // The reason, as every save says it (a FIFO, a folder, a read-only file).
        if (!sink.Refusal().empty())
            app.ShowMessage("%s", sink.Refusal().c_str());
        else
            app.ShowMessage("Unable to open file %s", path.c_str());
        return 0;
    }
    // The sink is passed twice on purpose: once as the target of the text, once as the file sink
    // that can tell whether it writes in place.
    return WriteTextExport(doc, path, kinds, sink, &sink, [&sink] { sink.Commit(); }, [&sink] { sink.Discard(); });
}
