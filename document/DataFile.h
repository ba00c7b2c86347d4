#pragma once

// The program's own data file (.qel): a 544-byte file header, one 208-byte
// header per variable, then one data block per variable, all little-endian.
// The byte layout lives in DataFile.cpp only (field offsets, block sizes);
// the document (QelDocFiles.cpp) adds messages, progress and the safe save.
//
// Reading goes through one bounds-checked cursor (CQelFileCursor): every
// count, offset and length is checked against the file's size before
// anything is allocated, so a damaged file gives CDataFileError, never a
// crash, a huge allocation or a silently zero-filled array.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ContentHash.h"

class CPar;

// The kind of a variable as the data file numbers it.
enum VariableKind : int32_t {
    QELVAR_NEURON = 0,
    QELVAR_EVENT = 1,
    QELVAR_INTERVAL = 2,
    QELVAR_WAVEFORM = 3,
    QELVAR_POPVECTOR = 4,
    QELVAR_CONTINUOUS = 5,
    QELVAR_MARKER = 6,
};
constexpr int kQelKindCount = 7;

constexpr int64_t kQelFileHeaderSize = 544;
constexpr int64_t kQelVarHeaderSize = 208;
constexpr int32_t kQelVersionMin = 100;
constexpr int32_t kQelVersionBase = 101;      // channel and unit in the headers
constexpr int32_t kQelVersionBeta = 102;      // markers ignored, float samples
constexpr int32_t kQelVersionMarkers = 103;   // float samples
constexpr int32_t kQelVersionContinuous = 104;
constexpr int32_t kQelVersionOffsets = 105;   // millivolt offsets
constexpr int32_t kQelVersionMax = 105;
constexpr int kQelNameField = 64;       // variable and marker field names
constexpr int kQelCommentField = 256;

struct QelFileHeader {
    int32_t m_Version = kQelVersionBase;
    std::string m_Comment;
    double m_TimestampFrequency = 0.0;
    int32_t m_StartTick = 0;
    int32_t m_EndTick = 0;
    int32_t m_VarCount = 0;
};

struct QelVarHeader {
    int32_t m_Kind = 0;
    int32_t m_HeaderVersion = 100;
    std::string m_Name;
    int32_t m_DataOffset = 0;
    int32_t m_Count = 0;          // timestamps, intervals, waveforms, weights or fragments
    int32_t m_Channel = 0;
    int32_t m_Unit = 0;
    double m_X = 0.0;
    double m_Y = 0.0;
    double m_SamplingRate = 0.0;
    double m_ADFactor = 0.0;
    int32_t m_SampleCount = 0;    // waveform: per waveform; continuous: total
    int32_t m_FieldCount = 0;     // marker
    int32_t m_ValueLength = 0;    // marker: longest value + 1
    double m_MVOffset = 0.0;
};

// The encoded forms; Decode never reads past the given bytes.
void EncodeFileHeader(const QelFileHeader& header, uint8_t* out544);
void EncodeVarHeader(const QelVarHeader& header, uint8_t* out208);
bool HasQelMagic(const uint8_t* header544);
QelFileHeader DecodeFileHeader(const uint8_t* header544);
QelVarHeader DecodeVarHeader(const uint8_t* header208);

// Bytes of a variable's data block; -1 when the header's numbers are
// negative or the size does not fit in 63 bits.
int64_t QelBlockSize(const QelVarHeader& header, int32_t fileVersion);

// A failure to read or write a data file. A refusal is a complete message
// of its own; a damaged file is told with the file's name in front.
class CDataFileError : public std::runtime_error {
public:
    enum class Kind {
        Refused,     // the text is the whole message
        NotQelFile,  // the magic is wrong
        Damaged,     // the file contradicts itself or ends early
        Io,          // the system could not read or write
        Cancelled,   // the user stopped a save
    };
    CDataFileError(Kind kind, const std::string& text) : std::runtime_error(text), m_Kind(kind) {}
    Kind m_Kind;
};

// Where the reader takes its bytes from: a file or, for tests and the
// fuzzer, memory.
class IQelByteSource {
public:
    virtual ~IQelByteSource() = default;
    virtual int64_t Size() const = 0;
    // Reads up to n bytes at offset; returns the bytes read (fewer only at
    // the end or on an error).
    virtual int64_t ReadAt(int64_t offset, void* dst, int64_t n) = 0;
};

class CQelMemorySource : public IQelByteSource {
public:
    CQelMemorySource(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    int64_t Size() const override { return static_cast<int64_t>(m_Size); }
    int64_t ReadAt(int64_t offset, void* dst, int64_t n) override;

private:
    const uint8_t* m_Data;
    size_t m_Size;
};

// A file opened for reading; Open returns false when it cannot be opened.
// Only a regular file is opened, and a FIFO or device never holds the open
// (platform/RegularFile.h); NotRegular() then tells why it was refused.
class CQelFileSource : public IQelByteSource {
public:
    CQelFileSource() = default;
    ~CQelFileSource() override;
    CQelFileSource(const CQelFileSource&) = delete;
    CQelFileSource& operator=(const CQelFileSource&) = delete;
    bool Open(const std::string& path);
    int64_t Size() const override { return m_Size; }
    int64_t ReadAt(int64_t offset, void* dst, int64_t n) override;
    // The last Open refused a FIFO, socket, device or folder.
    bool NotRegular() const { return m_NotRegular; }

private:
    int m_Fd = -1;
    int64_t m_Size = 0;
    bool m_NotRegular = false;
};

// Everything a data file holds. The variables are owned here until the
// caller takes them (TakeAll).
struct QelFileContents {
    QelFileHeader m_Header;
    // By VariableKind, in file order.
    std::array<std::vector<std::unique_ptr<CPar>>, kQelKindCount> m_Vars;
};

class CDataFileReader {
public:
    // Called with the percent done before the data of a variable, whenever
    // the percent has changed.
    std::function<void(int)> m_OnProgress;
    // Shown once for a beta file (version 102) before its markers are skipped.
    std::function<void(const std::string&)> m_OnNotice;

    // Throws CDataFileError; on failure `out` holds nothing of the file.
    void Read(IQelByteSource& source, QelFileContents& out);
};

// Where the writer puts its bytes.
class IQelByteSink {
public:
    virtual ~IQelByteSink() = default;
    // Throws CDataFileError(Io) when the bytes cannot be written.
    virtual void Write(const void* data, int64_t n) = 0;
};

class CQelMemorySink : public IQelByteSink {
public:
    void Write(const void* data, int64_t n) override;
    std::vector<uint8_t> m_Bytes;
};

// Counts and checksums what a writer would write, and keeps none of it: a
// first pass that tells an in-place save its new contents before it writes
// any of them.
class CQelHashingSink : public IQelByteSink {
public:
    void Write(const void* data, int64_t n) override;
    int64_t Size() const { return m_Size; }
    uint64_t Checksum() const { return m_Hash.Value(); }

private:
    int64_t m_Size = 0;
    CContentHash m_Hash;
};

// What the writer saves: the time base, the comment and the seven lists by
// VariableKind (neurons, events, intervals, waveforms, population vectors,
// continuous, markers). The writer sets each marker's m_MaxLength.
struct QelWriteSource {
    std::string m_Comment;
    double m_TimestampFrequency = 0.0;
    int32_t m_StartTick = 0;
    int32_t m_EndTick = 0;
    std::array<const std::vector<CPar*>*, kQelKindCount> m_Lists{};
};

class CDataFileWriter {
public:
    // Lays out the file: version, headers and offsets. Throws
    // CDataFileError(Refused) when a variable breaks the layout's rules or
    // the data need offsets above 2^31 - 1.
    explicit CDataFileWriter(const QelWriteSource& source);

    int32_t GetVersion() const { return m_Header.m_Version; }
    // Exactly the bytes Write writes.
    int64_t GetFileSize() const { return m_FileSize; }
    const QelFileHeader& GetFileHeader() const { return m_Header; }
    const std::vector<QelVarHeader>& GetVarHeaders() const { return m_VarHeaders; }
    // Texts stored as UTF-8 because Windows-1252 has no form for them: "the
    // comment", "variable 'name'", "field 'name' of marker 'name'", each once.
    const std::vector<std::string>& GetUtf8Texts() const { return m_Utf8Texts; }

    // Called before each variable's data with (variables done, total) and
    // whether the caller may pump messages; returning false stops the write
    // (CDataFileError(Refused) "cancelled").
    std::function<bool(int, int, bool)> m_OnProgress;

    void Write(IQelByteSink& sink);

    // The version rules: 101; markers 103, or 104 with continuous
    // variables too; any millivolt offset 105.
    static int32_t ChooseVersion(const QelWriteSource& source);

    // The bytes the layout gives the variables as they are, also for a
    // document the writer refuses (too large, or a broken variable).
    static double EstimateSize(const QelWriteSource& source);

private:
    struct Entry {
        CPar* var;
        int32_t kind;
    };
    QelFileHeader m_Header;
    std::vector<QelVarHeader> m_VarHeaders;
    std::vector<Entry> m_Entries;
    std::vector<std::string> m_Utf8Texts;
    int64_t m_FileSize = 0;
};

// Writes a new file beside `path` and puts it in place of `path` only on
// Commit, after everything was written and flushed to the disk: a failed or
// cancelled save leaves the old file as it was. Without Commit the new file
// is removed. Open also removes the new files that killed saves left behind
// in the folder (of any file there whose saving process no longer runs), and
// the new file takes the owner, group and mode of the file it replaces.
//
// When no new file can be made beside it (a folder the user may not write
// to), an existing file that the user may write is written over in place.
// Before its first byte changes, a whole copy of it is on the disk, synced,
// in the user's private cache folder (CopyFolder()), with a note naming the
// file; without Commit the old bytes are written back from it. The copy goes
// only once the new contents are on the disk (and the note says so), so a
// save killed part-way leaves it for FindLeftSaveCopies. When no copy can be
// kept, Open refuses and Refusal() tells why.
class CQelSafeFileSink : public IQelByteSink {
public:
    explicit CQelSafeFileSink(const std::string& path);
    ~CQelSafeFileSink() override;
    CQelSafeFileSink(const CQelSafeFileSink&) = delete;
    CQelSafeFileSink& operator=(const CQelSafeFileSink&) = delete;

    // The size of the new contents, when known before Open: Open then
    // refuses a save the disk has no room for ("not enough disk space").
    void SetNewSize(int64_t bytes) { m_NewSize = bytes; }
    // False when neither a new file nor the file itself can be written.
    bool Open();
    // After a failed Open: the whole message when the save was refused for
    // want of room or of a place to keep the old bytes; empty otherwise.
    const std::string& Refusal() const { return m_Refusal; }
    // True when Open fell back to writing over the file itself.
    bool WritesInPlace() const { return m_InPlace; }
    void Write(const void* data, int64_t n) override;
    // In place, before the first Write: the size and checksum of all of the
    // new contents (a first pass of the writer over a CQelHashingSink). They
    // go into the note at once, so that a kill at any point after they are
    // written leaves a file that proves itself complete: the copy is then
    // not offered back over it, whatever part of the file the save changed.
    // Without them the record is made before the last write, and the last
    // bytes are held back until then. Nothing happens for a new file.
    void RecordNewContents(int64_t size, uint64_t checksum);
    // Throws CDataFileError(Io); the old file then stays (after Discard).
    void Commit();
    // Removes the new file, or writes the old bytes back over a file written
    // in place (also done by the destructor).
    void Discard();
    // After Discard of an in-place write: false when the old bytes could not
    // all be written back; KeptCopyPath() then names the copy on disk (it is
    // left there for the user).
    bool OldFileRestored() const { return m_Restored; }
    const std::string& KeptCopyPath() const { return m_CopyPath; }

    // The folder of the copies: $XDG_CACHE_HOME/Qel, else ~/.cache/Qel.
    static std::string CopyFolder();

    // The last steps of an in-place save: the record of the new contents in
    // the note, the last data write (the last bytes, held back until the
    // record is made), the file cut to the new size, the note's "saved"
    // mark, the copy removed.
    enum class CommitStep { NewContentsNote, LastWrite, Truncate, SavedMark, RemoveCopy };
    // Called before each of them (tests end the process there, as a kill
    // would).
    static void (*s_BeforeCommitStep)(CommitStep);

    // The room left to the user on a folder's file system, and which file
    // system it is.
    struct FolderSpace {
        uint64_t m_Available = 0;
        uint64_t m_Device = 0;
    };
    // statvfs and stat; tests put a fake in s_FreeSpaceQuery. False when the
    // folder cannot be asked: the save then goes on.
    static bool QueryFolderSpace(const std::string& folder, FolderSpace& space);
    static std::function<bool(const std::string&, FolderSpace&)> s_FreeSpaceQuery;

private:
    bool HasRoomInPlace(int64_t oldSize);
    bool KeepOldBytes(int64_t size);
    bool RestoreOldBytes();
    void DropOldBytes();
    void NoteSaveFinished();
    void NoteNewContents(int64_t size, uint64_t checksum, bool sync);
    void WriteNow(const uint8_t* p, int64_t n);
    void AppendToNote(const std::string& text, bool sync);
    static std::string NoSpaceMessage(const std::string& folder);
    std::string CopyRefusal(const std::string& copies, const std::string& reason) const;

    std::string m_Path;      // the final path (a link's target)
    std::string m_TempPath;
    int m_Fd = -1;
    int64_t m_NewSize = -1;
    bool m_InPlace = false;
    bool m_Committed = false;
    bool m_Restored = true;
    std::string m_Refusal;
    // In place: the old size, its copy (open while the save runs, so other
    // processes see that it is in use) and note, and how far the file has
    // been changed since.
    int64_t m_OldSize = 0;
    std::string m_CopyPath;
    std::string m_NotePath;
    int m_CopyFd = -1;
    int64_t m_Changed = 0;
    // In place: the checksum of the bytes handed to Write so far, and the
    // last of them, held back: the file must not hold all of the new
    // contents before the note records them, or a kill in between would
    // leave a complete file with its old copy offered back over it.
    CContentHash m_Written;
    std::vector<uint8_t> m_Held;
    // The note holds the record of the whole new contents already.
    bool m_ContentsNoted = false;
};

// A copy of a file's old contents that an in-place save kept and did not
// remove: the save was killed, or the old bytes could not be written back.
struct LeftSaveCopy {
    std::string m_CopyPath;
    std::string m_NotePath;   // empty for a copy without a note
    std::string m_TargetPath; // the file it belongs to; empty when not known
    int64_t m_Size = 0;
    int64_t m_Made = 0; // when the copy was written (ns since the epoch)
};
// The copies in CopyFolder() whose save no longer runs, oldest first: of
// every file, or of `target` alone. Copies that hold nothing the file lacks
// go instead of being listed: one cut short while it was made (the file was
// not touched yet), one whose note says the save's new contents reached the
// disk (it was killed before the copy went), one whose file holds exactly
// the new contents its note recorded before the last data write (the save
// was killed after that write), and one the file still equals byte for
// byte.
std::vector<LeftSaveCopy> FindLeftSaveCopies(const std::string& target = {});
// Writes the copy over its file (only a regular file, or where no file is:
// never waits on a FIFO) and then removes it; false with the reason
// otherwise (the copy then stays).
bool PutSaveCopyBack(const LeftSaveCopy& copy, std::string& error);
// Removes the copy and its note.
void RemoveSaveCopy(const LeftSaveCopy& copy);
// Whether two paths name one file (or would, for files that do not exist).
bool SameFilePath(const std::string& a, const std::string& b);

// The file's size in MB (10^6 bytes); false when it cannot be opened.
bool ProbeDataFile(const std::string& path, double& sizeMB);

// The "Save As" proposal: the title cut before its last '.', plus ".qel".
std::string MakeSaveAsName(const std::string& title);
// The path SaveToCurrentPath saves to: itself when it ends in ".qel" (any
// case), else its extension replaced by (or, without one, extended by) ".qel".
std::string MakeQelSavePath(const std::string& path);
// True when the last four characters, upper-cased, are ".QEL".
bool HasQelExtension(const std::string& path);
