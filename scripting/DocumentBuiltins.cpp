// Built-ins that open, make, merge, close and save documents and read or set
// a document's path, texts and time base. Documents are reached through the
// host by handle; saving and the time base are the document's own.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/export/TextExport.h"
#include "io/merge/MergeFiles.h"
#include "platform/Helpers.h"
#include "scripting/Builtins.h"
#include "scripting/NParser.h"

using namespace builtin;

namespace {


// The one document argument of a reading built-in; null after the text.
CQelDoc* OneDocument(CNParser* parser, CPar* args, const char* name, const std::string& typeText,
                     std::string* error)
{
    // The count is settled first because Values(args)[0] below needs an element to read. typeText
    // comes from the caller, since the wording of the type message differs between built-ins.
    if (ArgCount(args) != 1) {
        Fail(error, std::string(name) + ": incorrect number of parameters.\n" + name + " requires 1 parameter");
        return nullptr;
    }
    CPar* value = Values(args)[0];
    if (!IsNumber(value)) {
        Fail(error, typeText);
        return nullptr;
    }
    // The handle is looked up anew on each call and no pointer is kept between calls. Null from
    // this helper means the error is already set, so callers just return 0.
    CQelDoc* doc = Document(parser, value);
    if (!doc)
        Fail(error, DocumentNotValid(name));
    return doc;
}

std::string NumberExpected(const char* name)
{
    return std::string(name) + ": incorrect first parameter type.\nNumber is expected";
}

// SaveDocumentAs and SaveAsTextFile: (doc, path), the path checked first.
CQelDoc* DocumentAndPath(CNParser* parser, CPar* args, const char* name, std::string* path, std::string* error)
{
    if (ArgCount(args) != 2) {
        Fail(error, std::string(name) + ": incorrect number of parameters.\n" + name + " requires 2 parameters");
        return nullptr;
    }
    std::vector<CPar*> v = Values(args);
    if (!IsText(v[1])) {
        Fail(error, std::string(name) + ": incorrect second parameter type.\n");
        return nullptr;
    }
    if (!IsNumber(v[0])) {
        Fail(error, std::string(name) + ": incorrect first parameter type.\n");
        return nullptr;
    }
    // A handle that names no valid document sets the error but does not leave at once: path is
    // filled anyway, so callers must go by the returned pointer and not by whether path has text.
    CQelDoc* doc = Document(parser, v[0]);
    if (!doc)
        Fail(error, DocumentNotValid(name));
    *path = v[1]->m_Text;
    return doc;
}

// Writing elsewhere leaves the document where it was.
template <typename Write>
int WriteKeepingPath(CQelDoc& doc, Write write)
{
    // Path and title are copied by value because write may change both on the document. The
    // restore runs whether or not write succeeded, and the result of write is handed back
    // untouched.
    const std::string path = doc.GetPathName();
    const std::string title = doc.GetTitle();
    const int written = write();
    if (doc.GetPathName() != path)
        doc.SetPathName(path, false);
    // The title is compared after the path is back, so a title that SetPathName altered on the way
    // is put back as well. Swapping the two steps would lose that.
    if (doc.GetTitle() != title)
        doc.SetTitle(title);
    return written;
}

// The longest list of merged file names the handler takes.
constexpr size_t kMaxMergeText = 16383;

} // namespace

int BuiltinOpenDocument(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    if (ArgCount(args) != 1)
        return Fail(error, "OpenDocument: incorrect number of parameters.\nOpenDocument requires 1 string parameter");
    CPar* path = Values(args)[0];
    if (!IsText(path))
        return Fail(error, "OpenDocument: incorrect parameter type.\nOpenDocument requires the string parameter");
    const uint32_t doc = parser->GetHost().OpenDocument(path->m_Text);
    if (!doc)
        return Fail(error, "OpenDocument: failed to open document.");
    return Number(result, doc);
}

int BuiltinNewDocument(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    if (ArgCount(args) != 1)
        return Fail(error, "NewDocument: incorrect number of parameters.\nNewDocument requires 1 numeric parameter");
    CPar* freq = Values(args)[0];
    if (!IsNumber(freq))
        return Fail(error, "NewDocument: incorrect parameter type.\nNewDocument requires the numeric parameter");
    // Written as a negated test so that NaN is refused too: NaN > 0.0 is false, just as it is for
    // 0 and -1, while a test for <= 0.0 would let NaN through.
    if (!(freq->m_Value > 0.0))
        return Fail(error, "NewDocument: incorrect parameter value.\nPositive value is expected.");
    const uint32_t doc = parser->GetHost().NewDocument(freq->m_Value);
    if (!doc)
        return Fail(error, "NewDocument: failed to create document.");
    return Number(result, doc);
}

// Takes one text with the file names joined by '+' and a numeric gap, and returns the handle the
// host gives for the merged document. A name that itself contains '+' cannot be passed, since each
// '+' splits the text.
int BuiltinMergeFiles(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    if (ArgCount(args) != 2)
        return Fail(error, "MergeFiles: incorrect number of parameters.\nMergeFiles requires 2 parameters.");
    std::vector<CPar*> v = Values(args);
    if (!IsText(v[0]))
        return Fail(error, "MergeFiles: incorrect first parameter type.\nMergeFiles requires string parameter.");
    if (!IsNumber(v[1]))
        return Fail(error, "MergeFiles: incorrect second parameter type.\nMergeFiles requires numeric parameter.");
    const std::string& text = v[0]->m_Text;
    if (text.size() > kMaxMergeText)
        return Fail(error, "MergeFiles: the list of files is too long.");
    std::vector<std::string> files;
    size_t from = 0;
    // The bound is <= so that the piece after the last '+' is visited even when it is empty. For
    // "a+ b+" from goes 0, 2, 5 and then 6; the pieces are "a", " b" and "", and after trimming
    // and dropping the empty one files holds "a" and "b".
    while (from <= text.size()) {
        size_t plus = text.find('+', from);
        if (plus == std::string::npos)
            plus = text.size();
        std::string piece = Trim(std::string_view(text).substr(from, plus - from));
        if (!piece.empty())
            files.push_back(std::move(piece));
        from = plus + 1;
    }
    const uint32_t doc = parser->GetHost().MergeFiles(files, v[1]->m_Value);
    // This test has to come before the general one below, or the names would be lost. The left-out
    // list is looked at just when no handle came back; with paths a and b in it the text ends in
    // "files a, b.", with a alone in "file a.".
    if (!doc && !GetMergeLeftOut().empty()) {
        std::string left;
        for (const std::string& path : GetMergeLeftOut())
            left += (left.empty() ? "" : ", ") + path;
        return Fail(error, "MergeFiles: unable to merge file" + std::string(GetMergeLeftOut().size() > 1 ? "s " : " ") +
                               left + ".");
    }
    if (!doc)
        return Fail(error, "MergeFiles: failed to merge files.");
    return Number(result, doc);
}

int BuiltinCloseDocument(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    // OneDocument serves purely as a check here. Its pointer is dropped and the handle itself goes
    // to the host, so nothing in this function holds the document once it is closed.
    if (!OneDocument(parser, args, "CloseDocument",
                     "CloseDocument: incorrect parameter type.\nCloseDocument requires numerical parameter", error))
        return 0;
    parser->GetHost().CloseDocument(DocumentHandle(Values(args)[0]));
    return Number(result, 0.0);
}

int BuiltinGetActiveDocument(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    if (ArgCount(args) != 0)
        return Fail(error,
                    "GetActiveDocument: incorrect number of parameters.\nPGetActiveDocument requires no parameters.");
    // The host's answer is passed on as it is, so a 0 reaches the script as a normal result and
    // not as an error, unlike in BuiltinOpenDocument.
    return Number(result, parser->GetHost().GetActiveDocument());
}

int BuiltinSaveDocument(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    CQelDoc* doc = OneDocument(parser, args, "SaveDocument", "SaveDocument: incorrect parameter type.\n", error);
    if (!doc)
        return 0;
    // The document shows its own messages; the script is not told.
    WriteKeepingPath(*doc, [doc] { return doc->SaveToCurrentPath(); });
    return Number(result, 0.0);
}

int BuiltinSaveDocumentAs(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    std::string path;
    CQelDoc* doc = DocumentAndPath(parser, args, "SaveDocumentAs", &path, error);
    if (!doc)
        return 0;
    // The lambda borrows path by reference, which works because WriteKeepingPath calls it before
    // returning. A failed write is not an error of the call: the script gets the number 0, and 1
    // when the write succeeded.
    const int written = WriteKeepingPath(*doc, [doc, &path] { return doc->SaveToPath(path); });
    return Number(result, written ? 1.0 : 0.0);
}

int BuiltinSaveAsTextFile(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    std::string path;
    CQelDoc* doc = DocumentAndPath(parser, args, "SaveAsTextFile", &path, error);
    if (!doc)
        return 0;
    const int written = WriteKeepingPath(*doc, [doc, &path] { return SaveAsTextFile(*doc, path); });
    return Number(result, written ? 1.0 : 0.0);
}

int BuiltinGetDocPath(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    CQelDoc* doc = OneDocument(parser, args, "GetDocPath", NumberExpected("GetDocPath"), error);
    return doc ? Text(result, doc->GetPathName()) : 0;
}

int BuiltinGetDocTitle(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    CQelDoc* doc = OneDocument(parser, args, "GetDocTitle", NumberExpected("GetDocTitle"), error);
    return doc ? Text(result, doc->GetTitle()) : 0;
}

int BuiltinGetDocComment(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    CQelDoc* doc = OneDocument(parser, args, "GetComment",
                               "GetComment: incorrect parameter type.\nGetComment requires the numeric parameter", error);
    return doc ? Text(result, doc->m_Comment) : 0;
}

int BuiltinGetTimestampFrequency(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    CQelDoc* doc = OneDocument(parser, args, "GetTSFreq", NumberExpected("GetTSFreq"), error);
    return doc ? Number(result, doc->m_TimestampFrequency) : 0;
}

int BuiltinGetDocEndTime(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    CQelDoc* doc = OneDocument(parser, args, "GetEnd", NumberExpected("GetEnd"), error);
    // The end is stored in ticks and divided by the ticks per second: 90000 at a frequency of
    // 40000 gives 2.25 seconds. The division relies on a frequency above zero, which NewDocument
    // and SetDocTimestampFrequency demand of the values they take.
    return doc ? Number(result, doc->m_EndTick / doc->m_TimestampFrequency) : 0;
}

int BuiltinSetDocTimestampFrequency(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    const char* name = "SetDocTimestampFrequency";
    if (ArgCount(args) != 2)
        return ReportArgCountError(name, 2, ArgCount(args), error);
    std::vector<CPar*> v = Values(args);
    for (int i = 0; i < 2; ++i)
        if (!IsNumber(v[static_cast<size_t>(i)]))
            return ReportArgTypeError(name, i + 1, "Numeric", error);
    // The value is checked before the handle, so a bad frequency is reported even when the
    // document is not valid either. NaN fails this test as well.
    if (!(v[1]->m_Value > 0.0))
        return Fail(error, "Invalid frequency: positive value is expected");
    CQelDoc* doc = Document(parser, v[0]);
    if (!doc)
        return Fail(error, DocumentNotValid(name));
    // Setting the frequency the document already has does nothing, so it is not marked modified.
    if (doc->m_TimestampFrequency != v[1]->m_Value) {
        doc->SetTimestampFrequency(v[1]->m_Value);
        doc->SetModified(1);
    }
    return Number(result, 0.0);
}

int BuiltinSetDocEndTime(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    if (ArgCount(args) != 2)
        return Fail(error, "SetDocEndTime: incorrect number of parameters.\nSetDocEndTime requires 2 parameters");
    std::vector<CPar*> v = Values(args);
    if (!IsNumber(v[0]) || !IsNumber(v[1]))
        return Fail(error, "SetDocEndTime: incorrect first parameter type(s).\nNumbers are expected");
    CQelDoc* doc = Document(parser, v[0]);
    if (!doc)
        return Fail(error, DocumentNotValid("SetDocEndTime"));
    // A time that is no time of the document leaves the end where it is.
    int32_t tick = 0;
    if (!TimeToTick(v[1]->m_Value, doc->m_TimestampFrequency, tick))
        return Fail(error, "SetDocEndTime: incorrect second parameter value.\n" +
                               TimeOutOfRangeText(v[1]->m_Value, doc->m_TimestampFrequency));
    // The comparison is made in ticks, not seconds: a time that differs from the current end but
    // converts to the same tick does not mark the document modified.
    if (doc->m_EndTick != tick) {
        doc->m_EndTick = tick;
        doc->SetModified(1);
    }
    return Number(result, 0.0);
}

int BuiltinRoundToTS(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    if (ArgCount(args) != 2)
        return Fail(error, "RoundToTS: incorrect number of parameters.\nRoundToTS requires 2 parameters");
    std::vector<CPar*> v = Values(args);
    if (!IsNumber(v[0]) || !IsNumber(v[1]))
        return Fail(error, "RoundToTS: incorrect parameter type.\nRoundToTS requires numeric parameters");
    CQelDoc* doc = Document(parser, v[0]);
    if (!doc)
        return Fail(error, DocumentNotValid("RoundToTS"));
    const double f = doc->m_TimestampFrequency;
    // Scales to ticks, rounds and scales back: at a frequency of 1000, 0.1236 becomes 123.6, then
    // 124, then 0.124. The document lends just its frequency and is not changed.
    return Number(result, RoundHalfUp(v[1]->m_Value * f) / f);
}
