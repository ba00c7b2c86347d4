#pragma once

// The readers of data files, named once. The values 1 to 19 are the codes
// that the Import Data and Online commands leave pending on the application
// before a path is opened; the application's open takes them (and sets the
// pending code back to 0) and names the reader to CQelDoc::OnOpenDocument,
// so these numbers are stored as they are.
// The readers that no command parked when they were numbered follow them, and
// a newer kind, parked or not, comes last, before Count: no value moves. The
// place says nothing of the command: whether one parks a kind is its row's
// m_ParkedBy, which the open asks.
//
// What the program knows of a kind is its row in kReaderRows below; the
// tables above this floor (io/'s registrations, app/'s import commands) are
// held to the rows at compile time (CoversReaderKinds).
//
// The file-type codes of the extension table, the "File Type Unknown" dialog
// and CQelDoc::ImportFile (FileTypeCode, platform/FileTypeCodes.h, which
// also holds the default extensions File > Open starts with) are a table
// over the same kinds (kFileTypes below): several codes may share a reader,
// as the Neuralynx file types do. Each code has a default extension unless
// its row says it has none (checked below).

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/FileTypeCodes.h"

class IAppServices;

enum class ReaderKind : int {
    None = 0,           // nothing pending: the extension decides
    StrangerFile = 1,
    DataWaveCut = 2,
    WorkBenchAct = 3,
    PlexonSpk = 4,
    Plx = 5,            // the Plexon PLX command also reads .ddt paths (PlexonDdt)
    PlexonClient = 6,   // online: the path is ignored
    TimestampTextFile = 7,
    TextPairs = 8,
    Nev = 9,
    Spike2 = 10,
    Mcs = 11,
    DatamaxDat = 12,
    TextColumns = 13,
    Cortex = 14,
    Neuralynx = 15,
    InstruTech = 16,
    AlphaOmega = 17,
    Abf = 18,
    NeuralynxOnline = 19, // online: the path is ignored
    // Readers that no command parks.
    OwnFormat,          // CQelDoc::ReadDataFile, the document's own reader
    PlexonDdt,
    WithTypeDialog,     // asks the user for the file type, then ImportFile
    MergeFiles,         // the command line's merge list: the path is ignored
    AlphaOmegaIsi,
    AlphaOmegaNda,
    AlphaOmegaMat,
    FileList,           // an Alpha Omega .LSM list of files
    AlphaOmegaSpk,      // an .spk file that is not Plexon's
    DatamaxPrm,
    Count
};

// The command that leaves a kind pending before the open.
enum class ReaderCommand : unsigned char {
    None,       // none: an extension, a file-type code or another reader chooses it
    ImportMenu, // an Import Data command with its own file dialog (app/ImportCommands.cpp)
    TextImport, // one of the two text import commands
    Online,     // an Online command: the path is ignored
};

// One reader kind.
struct ReaderRow {
    ReaderKind m_Kind = ReaderKind::None;
    ReaderCommand m_ParkedBy = ReaderCommand::None;
    // io/ registers its function (RegisterImportReaders); the own format is
    // read by the document itself.
    bool m_Registered = true;
    // It has a file-type code (a row of kFileTypes).
    bool m_FileType = false;
    // Online: the pseudo path that opens it whatever is pending.
    const char* m_ServerPath = nullptr;
    // A parked kind whose command also reads another kind's files: a path
    // with this extension (upper case, no dot) goes to m_OtherReader.
    const char* m_OtherExtension = nullptr;
    ReaderKind m_OtherReader = ReaderKind::None;
};

// In the order of the kinds' numbers (checked below).
inline constexpr ReaderRow kReaderRows[] = {
    {.m_Kind = ReaderKind::None, .m_Registered = false},
    {.m_Kind = ReaderKind::StrangerFile, .m_ParkedBy = ReaderCommand::ImportMenu, .m_FileType = true},
    {.m_Kind = ReaderKind::DataWaveCut, .m_ParkedBy = ReaderCommand::ImportMenu},
    {.m_Kind = ReaderKind::WorkBenchAct, .m_ParkedBy = ReaderCommand::ImportMenu, .m_FileType = true},
    {.m_Kind = ReaderKind::PlexonSpk, .m_ParkedBy = ReaderCommand::ImportMenu, .m_FileType = true},
    {.m_Kind = ReaderKind::Plx,
     .m_ParkedBy = ReaderCommand::ImportMenu,
     .m_FileType = true,
     .m_OtherExtension = "DDT",
     .m_OtherReader = ReaderKind::PlexonDdt},
    {.m_Kind = ReaderKind::PlexonClient, .m_ParkedBy = ReaderCommand::Online, .m_ServerPath = "Plexon Server"},
    {.m_Kind = ReaderKind::TimestampTextFile, .m_ParkedBy = ReaderCommand::TextImport, .m_FileType = true},
    {.m_Kind = ReaderKind::TextPairs, .m_ParkedBy = ReaderCommand::TextImport, .m_FileType = true},
    {.m_Kind = ReaderKind::Nev, .m_ParkedBy = ReaderCommand::ImportMenu, .m_FileType = true},
    {.m_Kind = ReaderKind::Spike2, .m_ParkedBy = ReaderCommand::ImportMenu, .m_FileType = true},
    {.m_Kind = ReaderKind::Mcs, .m_ParkedBy = ReaderCommand::ImportMenu, .m_FileType = true},
    {.m_Kind = ReaderKind::DatamaxDat, .m_ParkedBy = ReaderCommand::ImportMenu, .m_FileType = true},
    {.m_Kind = ReaderKind::TextColumns, .m_ParkedBy = ReaderCommand::TextImport},
    {.m_Kind = ReaderKind::Cortex, .m_ParkedBy = ReaderCommand::ImportMenu},
    {.m_Kind = ReaderKind::Neuralynx, .m_ParkedBy = ReaderCommand::ImportMenu, .m_FileType = true},
    {.m_Kind = ReaderKind::InstruTech, .m_ParkedBy = ReaderCommand::ImportMenu, .m_FileType = true},
    {.m_Kind = ReaderKind::AlphaOmega, .m_ParkedBy = ReaderCommand::ImportMenu, .m_FileType = true},
    {.m_Kind = ReaderKind::Abf, .m_ParkedBy = ReaderCommand::ImportMenu, .m_FileType = true},
    {.m_Kind = ReaderKind::NeuralynxOnline, .m_ParkedBy = ReaderCommand::Online, .m_ServerPath = "Neuralynx Server"},
    {.m_Kind = ReaderKind::OwnFormat, .m_Registered = false, .m_FileType = true},
    {.m_Kind = ReaderKind::PlexonDdt, .m_FileType = true},
    {.m_Kind = ReaderKind::WithTypeDialog},
    {.m_Kind = ReaderKind::MergeFiles},
    {.m_Kind = ReaderKind::AlphaOmegaIsi, .m_FileType = true},
    {.m_Kind = ReaderKind::AlphaOmegaNda, .m_FileType = true},
    {.m_Kind = ReaderKind::AlphaOmegaMat, .m_FileType = true},
    {.m_Kind = ReaderKind::FileList, .m_FileType = true},
    {.m_Kind = ReaderKind::AlphaOmegaSpk},
    {.m_Kind = ReaderKind::DatamaxPrm, .m_FileType = true},
};

// The row of a kind; null for a value outside the kinds (a pending code is
// stored as a number).
constexpr const ReaderRow* FindReaderRow(ReaderKind kind)
{
    const int k = static_cast<int>(kind);
    if (k < 0 || k >= static_cast<int>(ReaderKind::Count))
        return nullptr;
    return &kReaderRows[k];
}

// Whether a table of a floor above names each kind whose row `wanted`
// accepts exactly once, and no other kind.
template <class Table, class KindOf, class Wanted>
constexpr bool CoversReaderKinds(const Table& table, KindOf kindOf, Wanted wanted)
{
    for (const auto& entry : table) {
        if (!FindReaderRow(kindOf(entry)))
            return false;
    }
    for (const ReaderRow& row : kReaderRows) {
        int listed = 0;
        for (const auto& entry : table)
            listed += kindOf(entry) == row.m_Kind ? 1 : 0;
        if (listed != (wanted(row) ? 1 : 0))
            return false;
    }
    return true;
}

// The pending import type kept by the application (None when no command is
// pending). A value outside the kinds above stays as it is, so the open
// operation treats it as any other unknown pending code.
ReaderKind PendingReader(const IAppServices& app);
void ParkReader(IAppServices& app, ReaderKind kind);
// The pending kind, which goes back to None: a failed open must not leave
// the type of an import command behind to steer the next File > Open.
ReaderKind TakePendingReader(IAppServices& app);

// One file-type code: the text of the type dialog and the reader. The code
// is the index in kFileTypes.
struct FileTypeEntry {
    FileTypeCode m_Code = FileTypeCode::OwnFormat;
    const char* m_Name = nullptr;
    ReaderKind m_Reader = ReaderKind::None;
    // No default extension opens it (kDefaultExtensions): its files have an
    // extension that another code's files have, so they are opened through
    // the "File Type Unknown" dialog or an extension the user adds.
    bool m_NoDefaultExtension = false;
};
constexpr int kFileTypeCount = static_cast<int>(FileTypeCode::Count);
// One row per code of FileTypeCode, in the order of the codes (checked below).
inline constexpr std::array<FileTypeEntry, kFileTypeCount> kFileTypes = {{
    {.m_Code = FileTypeCode::OwnFormat, .m_Name = "Velmora Data File", .m_Reader = ReaderKind::OwnFormat},
    {.m_Code = FileTypeCode::PlexonPlx, .m_Name = "Plexon .PLX File", .m_Reader = ReaderKind::Plx},
    {.m_Code = FileTypeCode::PlexonDdt, .m_Name = "Plexon .DDT File", .m_Reader = ReaderKind::PlexonDdt},
    {.m_Code = FileTypeCode::AlphaOmega, .m_Name = "Alpha Omega File", .m_Reader = ReaderKind::AlphaOmega},
    {.m_Code = FileTypeCode::AlphaOmegaIsi, .m_Name = "Alpha Omega .ISI File", .m_Reader = ReaderKind::AlphaOmegaIsi},
    {.m_Code = FileTypeCode::AlphaOmegaNda, .m_Name = "Alpha Omega .NDA File", .m_Reader = ReaderKind::AlphaOmegaNda},
    {.m_Code = FileTypeCode::AlphaOmegaMat,
     .m_Name = "Alpha Omega Matlab NDA File",
     .m_Reader = ReaderKind::AlphaOmegaMat},
    {.m_Code = FileTypeCode::AlphaOmegaLsm, .m_Name = "Alpha Omega .LSM File", .m_Reader = ReaderKind::FileList},
    {.m_Code = FileTypeCode::DataWave, .m_Name = "DataWave File", .m_Reader = ReaderKind::WorkBenchAct},
    {.m_Code = FileTypeCode::CyberkineticsNev, .m_Name = "Cyberkinetics .NEV File", .m_Reader = ReaderKind::Nev},
    {.m_Code = FileTypeCode::CedSmr, .m_Name = "CED .SMR File", .m_Reader = ReaderKind::Spike2},
    {.m_Code = FileTypeCode::Mcs, .m_Name = "MCS File", .m_Reader = ReaderKind::Mcs},
    {.m_Code = FileTypeCode::NeuralynxT, .m_Name = "Neuralynx .T File", .m_Reader = ReaderKind::Neuralynx},
    {.m_Code = FileTypeCode::NeuralynxNtt,
     .m_Name = "Neuralynx Tetrode File (.NTT)",
     .m_Reader = ReaderKind::Neuralynx},
    {.m_Code = FileTypeCode::NeuralynxNst,
     .m_Name = "Neuralynx Stereotrode File (.NST)",
     .m_Reader = ReaderKind::Neuralynx},
    {.m_Code = FileTypeCode::NeuralynxNse,
     .m_Name = "Neuralynx Single Electrode File (.NSE)",
     .m_Reader = ReaderKind::Neuralynx},
    {.m_Code = FileTypeCode::NeuralynxNcs,
     .m_Name = "Neuralynx Cont. Recording File (.NCS)",
     .m_Reader = ReaderKind::Neuralynx},
    {.m_Code = FileTypeCode::NeuralynxNvt,
     .m_Name = "Neuralynx Video Tracker File (.NVT)",
     .m_Reader = ReaderKind::Neuralynx},
    {.m_Code = FileTypeCode::NeuralynxNev,
     .m_Name = "Neuralynx Event File (.NEV)",
     .m_Reader = ReaderKind::Neuralynx,
     .m_NoDefaultExtension = true}, // .NEV is Cyberkinetics'
    {.m_Code = FileTypeCode::Rce12Bit, .m_Name = "RCE 12-bit File", .m_Reader = ReaderKind::DatamaxPrm},
    {.m_Code = FileTypeCode::Rce16Bit,
     .m_Name = "RCE 16-bit File",
     .m_Reader = ReaderKind::DatamaxDat,
     .m_NoDefaultExtension = true}, // .DAT is DataWave's
    {.m_Code = FileTypeCode::TextMatrix,
     .m_Name = "Text File (matrix of timestamps)",
     .m_Reader = ReaderKind::TimestampTextFile,
     .m_NoDefaultExtension = true}, // .TXT is the pairs'
    {.m_Code = FileTypeCode::TextPairs,
     .m_Name = "Text File (pairs <channel> <timestamp>)",
     .m_Reader = ReaderKind::TextPairs},
    {.m_Code = FileTypeCode::InstrutechItc, .m_Name = "Instrutech .ITC File", .m_Reader = ReaderKind::InstruTech},
    {.m_Code = FileTypeCode::PlexonSpk, .m_Name = "Plexon .SPK File", .m_Reader = ReaderKind::PlexonSpk},
    {.m_Code = FileTypeCode::StrangerStr, .m_Name = "Stranger .STR File", .m_Reader = ReaderKind::StrangerFile},
    {.m_Code = FileTypeCode::NeuralynxNts,
     .m_Name = "Neuralynx Timestamp File (.NTS)",
     .m_Reader = ReaderKind::Neuralynx},
    {.m_Code = FileTypeCode::AxonAbf, .m_Name = "Axon Instruments ABF File", .m_Reader = ReaderKind::Abf},
}};
const std::array<FileTypeEntry, kFileTypeCount>& FileTypes();
// The reader of a file-type code; None for a code outside the table.
ReaderKind ReaderOfFileType(int code);

namespace reader_rows_detail {

constexpr bool RowsInKindOrder()
{
    if (std::size(kReaderRows) != static_cast<std::size_t>(ReaderKind::Count))
        return false;
    for (std::size_t k = 0; k < std::size(kReaderRows); ++k) {
        if (kReaderRows[k].m_Kind != static_cast<ReaderKind>(k))
            return false;
    }
    return true;
}

// An online kind is the one with a pseudo path; an other extension has its
// reader.
constexpr bool RowsAgree()
{
    for (const ReaderRow& row : kReaderRows) {
        if ((row.m_ParkedBy == ReaderCommand::Online) != (row.m_ServerPath != nullptr))
            return false;
        if ((row.m_OtherExtension != nullptr) != (row.m_OtherReader != ReaderKind::None))
            return false;
    }
    return true;
}

// Every code names a text and a reader, and the readers with a file type
// are exactly the kinds listed here.
constexpr bool FileTypesComplete()
{
    for (const FileTypeEntry& type : kFileTypes) {
        if (!type.m_Name || std::string_view(type.m_Name).empty())
            return false;
    }
    for (const ReaderRow& row : kReaderRows) {
        bool listed = false;
        for (const FileTypeEntry& type : kFileTypes)
            listed = listed || type.m_Reader == row.m_Kind;
        if (listed != row.m_FileType)
            return false;
    }
    return true;
}

// One row per code, in the order of the codes.
constexpr bool FileTypesInCodeOrder()
{
    for (std::size_t code = 0; code < kFileTypes.size(); ++code) {
        if (kFileTypes[code].m_Code != static_cast<FileTypeCode>(code))
            return false;
    }
    return true;
}

// A code has a default extension unless its row says it has none.
constexpr bool FileTypesHaveExtensions()
{
    for (const FileTypeEntry& type : kFileTypes) {
        bool listed = false;
        for (const ExtensionRow& row : kDefaultExtensions)
            listed = listed || row.m_Code == type.m_Code;
        if (listed == type.m_NoDefaultExtension)
            return false;
    }
    return true;
}

} // namespace reader_rows_detail

static_assert(reader_rows_detail::RowsInKindOrder(), "one row of kReaderRows per ReaderKind, in the order of their numbers");
static_assert(reader_rows_detail::RowsAgree(), "an online kind has a server path; an other extension has its reader");
static_assert(reader_rows_detail::FileTypesComplete(),
              "every file-type code has a text and a reader, and m_FileType says which readers have one");
static_assert(reader_rows_detail::FileTypesInCodeOrder(),
              "one row of kFileTypes per FileTypeCode (platform/FileTypeCodes.h), in the order of the codes");
static_assert(reader_rows_detail::FileTypesHaveExtensions(),
              "every file-type code has its default extension in kDefaultExtensions (platform/FileTypeCodes.h), "
              "unless its row of kFileTypes says m_NoDefaultExtension");
