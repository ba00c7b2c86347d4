// The document's side of the own data file: reading into the kind lists,
// saving (always to a new file put in place at the end), the size estimate,
// and the choice of reader when a file is opened.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "document/DataFile.h"
#include "document/DocReaders.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "document/SaveCopies.h"
#include "platform/AppServices.h"
#include "platform/FolderListing.h"
#include "platform/Helpers.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"
#include "platform/Reporting.h"

namespace {

constexpr uint32_t kReadProgressIntervalMs = 200;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The first n bytes of the file; false when it cannot be opened.
bool ReadFirstBytes(const std::string& path, int64_t n, std::string& bytes, int64_t& size)
{
    CQelFileSource file;
    if (!file.Open(path))
        return false;
    size = file.Size();
    bytes.assign(static_cast<size_t>(std::min(n, size)), '\0');
    bytes.resize(static_cast<size_t>(file.ReadAt(0, bytes.data(), static_cast<int64_t>(bytes.size()))));
    return true;
}

// A 64-bit Spike2 file (.smrx), told by the fixed bytes its header begins
// with. A text file whose first word happens to be "S64" (a channel of a
// pairs file) stays a text file, whatever bytes it holds further on.
bool IsSixtyFourBitSpike2File(const std::string& path)
{
    std::string head;
    int64_t size = 0;
    return ReadFirstBytes(path, sizeof kSpike2x64Mark, head, size) && HasSpike2x64Mark(head.data(), head.size());
}

} // namespace

// ---------------------------------------------------------------------------
// Reading

int CQelDoc::ReadDataFile(const std::string& path)
{
    ProgressThrottle progress("Reading File...", kReadProgressIntervalMs);
    CWaitCursor wait;

    CQelFileSource file;
    if (!file.Open(path)) {
        ShowMessage("Unable to open data file.");
        return 0;
    }
    QelFileContents contents;
    CDataFileReader reader;
    reader.m_OnProgress = [&progress](int percent) { progress.Update(percent); };
    // The file is read all the same: a notice is a note, not a failure.
    reader.m_OnNotice = [](const std::string& text) { ShowNote("%s", text.c_str()); };
    try {
        reader.Read(file, contents);
    } catch (const CDataFileError& e) {
        progress.End();
        switch (e.m_Kind) {
        case CDataFileError::Kind::NotQelFile:
            ShowMessage("%s is not a Velmora  data file.", path.c_str());
            break;
        case CDataFileError::Kind::Damaged:
        case CDataFileError::Kind::Io:
            CErrorReporting().ReportException(("Unable to load file " + path).c_str(), e);
            break;
        default:
            ShowMessage("%s", e.what());
            break;
        }
        return 0;
    } catch (const CCallerMessage&) {
        // A notice met during an automation call goes to the caller as is.
        progress.End();
        throw;
    } catch (const std::bad_alloc& e) {
        // Said as the readers of other files say it.
        progress.End();
        CErrorReporting().ReportException(("Unable to load file " + path).c_str(), e);
        return 0;
    } catch (const std::exception&) {
        progress.End();
        ShowMessage("Velmora encountered an exception while importing file %s.\n\n"
                    "It is recommended that you save your work and restart Velmora.",
                    path.c_str());
        return 0;
    }
    progress.End();

    m_Comment = contents.m_Header.m_Comment;
    m_TimestampFrequency = contents.m_Header.m_TimestampFrequency;
    m_StartTick = contents.m_Header.m_StartTick;
    m_EndTick = contents.m_Header.m_EndTick;
    ParList* lists[kQelKindCount] = {&m_Neurons,   &m_Events,     &m_Intervals, &m_Waveforms,
                                     &m_PopVectors, &m_Continuous, &m_Markers};
    for (int kind = 0; kind < kQelKindCount; ++kind) {
        for (std::unique_ptr<CPar>& var : contents.m_Vars[static_cast<size_t>(kind)])
            lists[kind]->push_back(var.release());
    }
    FinishImport();
    SetModifiedFlag(false);
    return 1;
}

// ---------------------------------------------------------------------------
// Saving

namespace {

QelWriteSource MakeWriteSource(CQelDoc& doc)
{
    QelWriteSource source;
    source.m_Comment = doc.m_Comment;
    source.m_TimestampFrequency = doc.m_TimestampFrequency;
    source.m_StartTick = doc.m_StartTick;
    source.m_EndTick = doc.m_EndTick;
    source.m_Lists = {&doc.m_Neurons,    &doc.m_Events,     &doc.m_Intervals, &doc.m_Waveforms,
                      &doc.m_PopVectors, &doc.m_Continuous, &doc.m_Markers};
    return source;
}

// A save failed: the old file stayed (a new file beside it was dropped, or
// its old bytes were put back after a write in place), or the user learns
// where its old bytes are.
void ReportSaveFailure(IAppServices& app, const CQelSafeFileSink& sink, const std::string& path,
                          const std::string& reason)
{
    if (sink.OldFileRestored())
        app.ShowMessage("Unable to save data file %s:\n\n%s.\n\nThe file was not changed.", path.c_str(),
                        reason.c_str());
    else if (!sink.KeptCopyPath().empty())
        app.ShowMessage("Unable to save data file %s:\n\n%s.\n\nIts old contents could not be written back; "
                        "a copy of them is in %s.",
                        path.c_str(), reason.c_str(), sink.KeptCopyPath().c_str());
    else
        app.ShowMessage("Unable to save data file %s:\n\n%s.\n\nIts old contents could not be written back; "
                        "the file may be incomplete.",
                        path.c_str(), reason.c_str());
}

} // namespace

int CQelDoc::OnSaveDocument(const std::string& path)
{
    IAppServices& app = GetAppServices();
    if (!HasQelExtension(path)) {
        app.ShowMessage("Velmora can only save files with extension 'qel'.\n"
                        "Otherwise you will not be able to open the file in Velmora later.\n"
                        "Please use File/Save As menu command to save the file\n"
                        "and provide a file name with extension 'qel'.");
        return 0;
    }
    std::unique_ptr<CDataFileWriter> writer;
    try {
        writer = std::make_unique<CDataFileWriter>(MakeWriteSource(*this));
    } catch (const CDataFileError& e) {
        app.ShowMessage("%s", e.what());
        return 0;
    }

    // The sink counts the room the save needs: all of a new file beside the
    // old one, or a copy of the old file and its growth when written in place.
    std::error_code ec;
    const bool hadFile = std::filesystem::exists(path, ec);
    CQelSafeFileSink sink(path);
    sink.SetNewSize(writer->GetFileSize());
    if (!sink.Open()) {
        if (!sink.Refusal().empty())
            app.ShowMessage("%s", sink.Refusal().c_str());
        else
            app.ShowMessage("Unable to open file %s.", path.c_str());
        return 0;
    }

    int saved = 0;
    {
        CWaitCursor wait;
        app.BeginProgress(0, 100, "Saving File...(Press ESC to Cancel)");
        app.SetCancelFlag(0);
        // Also in place: the old bytes go back on a cancel as on a failure.
        writer->m_OnProgress = [&app](int done, int total, bool pump) {
            if (pump && app.PumpMessages())
                return false;
            app.SetProgress(total > 0 ? done * 100 / total : 0);
            return true;
        };
        try {
            if (sink.WritesInPlace()) {
                // The file is written over: the note records all of what it
                // will hold before a byte of it changes.
                CQelHashingSink whole;
                auto onProgress = std::move(writer->m_OnProgress);
                writer->m_OnProgress = nullptr;
                writer->Write(whole);
                writer->m_OnProgress = std::move(onProgress);
                sink.RecordNewContents(whole.Size(), whole.Checksum());
            }
            writer->Write(sink);
            sink.Commit();
            saved = 1;
        } catch (const CDataFileError& e) {
            sink.Discard();
            if (e.m_Kind == CDataFileError::Kind::Cancelled && sink.OldFileRestored())
                app.ShowMessage("Saving was cancelled. The file %s was not changed.", path.c_str());
            else if (sink.WritesInPlace() || hadFile)
                ReportSaveFailure(app, sink, path, e.what());
            else
                CErrorReporting().ReportException("Unable to save data file", e);
        } catch (const std::exception&) {
            sink.Discard();
            if (sink.WritesInPlace())
                ReportSaveFailure(app, sink, path, "Velmora encountered an exception while saving file");
            else
                app.ShowMessage("Velmora encountered an exception while saving file.\n\n"
                                "It is recommended that you save your work and restart Velmora.");
        }
        sink.Discard();
        app.EndProgress();
    }
    if (!saved)
        return 0;
    const std::vector<std::string>& utf8Texts = writer->GetUtf8Texts();
    if (!utf8Texts.empty()) {
        std::string list;
        for (const std::string& text : utf8Texts)
            list += "\n    " + text;
        // The file was saved: this is worth knowing, not a failure of the save.
        app.ShowNote("These texts hold characters that have no Windows-1252 form and were saved as UTF-8; "
                     "older versions of Velmora will show other letters in them:%s",
                     list.c_str());
    }
    SetModified(0);
    SetPathName(path, true);
    UpdateAllViews(nullptr, 6);
    return 1;
}

int CQelDoc::SaveToCurrentPath()
{
    if (GetPathName().empty())
        return 0;
    return OnSaveDocument(MakeQelSavePath(GetPathName()));
}

int CQelDoc::SaveToPath(const std::string& path)
{
    return OnSaveDocument(path);
}

double CQelDoc::EstimateFileSize()
{
    return CDataFileWriter::EstimateSize(MakeWriteSource(*this));
}

// ---------------------------------------------------------------------------
// Opening: which reader fills the document

int CQelDoc::OnOpenDocument(const std::string& path, ReaderKind reader, const ImportOptions& options)
{
    IAppServices& app = GetAppServices();
    // The reader an import command chose, or None.
    const ReaderKind pending = reader;

    // The online clients: their pseudo path or their pending kind opens
    // them, and they read no file.
    for (const ReaderRow& row : kReaderRows) {
        if (row.m_ServerPath && (path.ends_with(row.m_ServerPath) || pending == row.m_Kind))
            return RunReader(row.m_Kind, std::string(), options);
    }
    // A FIFO, device or folder is refused before anything else looks at it.
    if (IsSpecialFile(path)) {
        ShowMessage("%s", NotRegularFileMessage("open", path).c_str());
        return 0;
    }
    // A save of this file that did not finish may have left its old
    // contents behind: the user may put them back before the file is read.
    OfferLeftSaveCopies(app, true, path);
    // A save into this folder that was killed (a Save As to this name or to
    // another) left its new file beside the target: those of ended
    // processes go now, as the next save into the folder would remove them.
    {
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        RemoveStaleSaveFiles(folder.empty() ? std::string(".") : folder.string());
    }
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        ShowMessage("Unable to read data from file: file '%s' does not exist.", path.c_str());
        return 0;
    }
    if (!ProbeDataFile(path, m_FileSizeMB)) {
        ShowMessage("Unable to open file %s.", path.c_str());
        return 0;
    }
    const std::string ext = UpperExtensionWithoutDot(path);
    // Whatever its name or the command that opens it, a 64-bit Spike2 file
    // gets the Spike2 reader's word on it, not another reader's refusal.
    if (IsSixtyFourBitSpike2File(path))
        return RunReader(ReaderKind::Spike2, path, options);

    if (pending != ReaderKind::None) {
        // A kind that a command parks names its reader. Any other code (a
        // kind no command parks, a number outside the kinds) leaves the
        // choice to the file's first bytes.
        const ReaderRow* row = FindReaderRow(pending);
        if (row && row->m_ParkedBy != ReaderCommand::None) {
            const bool other = row->m_OtherExtension && ext == row->m_OtherExtension;
            return RunReader(other ? row->m_OtherReader : pending, path, options);
        }
        std::string magic;
        int64_t size = 0;
        if (!ReadFirstBytes(path, 4, magic, size)) {
            ShowMessage("Unable to open data file.");
            return 0;
        }
        if (size <= 3) {
            ShowMessage("Data file is too short to identify file type.\n"
                        "Try to open file using specific Import menu command");
            return 0;
        }
        return magic == "QEL1" ? ReadDataFile(path) : ImportWithTypeDialog(path, options);
    }

    if (ext == "DAT") {
        std::string magic;
        int64_t size = 0;
        if (ReadFirstBytes(path, 4, magic, size) && size > 4 && magic == "ABF ")
            return ImportAbf(path, options);
    }
    for (const FileAssoc& assoc : app.FileAssociations()) {
        if (assoc.m_Extension == ext)
            return ImportFile(path, assoc.m_ImportFileType, options);
    }
    if (ext.size() == 1 && IsDigit(ext[0]))
        return ImportCortex(path, options);
    if (ext.size() >= 3 && IsDigit(ext[0]) && IsDigit(ext[1]) && IsDigit(ext[2])) {
        constexpr int64_t kDatamaxHeader = 1904;
        std::string header;
        int64_t size = 0;
        if (!ReadFirstBytes(path, kDatamaxHeader, header, size)) {
            app.ShowMessage("Unable to open file %s", path.c_str());
            return 0;
        }
        if (size > kDatamaxHeader && static_cast<int64_t>(header.size()) == kDatamaxHeader
            && header.compare(0, 7, "DATAMAX") != 0)
            return ImportWithTypeDialog(path, options);
        return ImportDatamaxDat(path, options);
    }
    return ImportWithTypeDialog(path, options);
}
