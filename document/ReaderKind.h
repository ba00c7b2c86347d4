#pragma once

// The readers of data files, named once. The values 1 to 19 are the codes
// that the Import Data and Online commands leave pending on the application
// before a path is opened; the application's open takes them (and sets the
// pending code back to 0) and names the reader to CQelDoc::OnOpenDocument,
// so these numbers are stored as they are.
// The readers that no command parks follow them.
//
// The file-type codes of the extension table, the "File Type Unknown" dialog
// and CQelDoc::ImportFile are a table over the same kinds (FileTypes below):
// several codes may share a reader, as the Neuralynx file types do.

#include <array>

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

// The pending import type kept by the application (None when no command is
// pending). A value outside the kinds above stays as it is, so the open
// operation treats it as any other unknown pending code.
ReaderKind PendingReader(const IAppServices& app);
void ParkReader(IAppServices& app, ReaderKind kind);
// The pending kind, which goes back to None: a failed open must not leave
// the type of an import command behind to steer the next File > Open.
ReaderKind TakePendingReader(IAppServices& app);

// One file-type code: the text of the type dialog and the reader. The code
// is the index in FileTypes().
struct FileTypeEntry {
    const char* m_Name;
    ReaderKind m_Reader;
};
constexpr int kFileTypeCount = 28;
const std::array<FileTypeEntry, kFileTypeCount>& FileTypes();
// The reader of a file-type code; None for a code outside the table.
ReaderKind ReaderOfFileType(int code);
