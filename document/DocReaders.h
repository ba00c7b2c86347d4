#pragma once

// Entry points of the readers of foreign files, the online clients and the
// merge of files. The document offers each as a member (CQelDoc::ImportPlx
// ...); the code that implements one registers it here, so the document does
// not depend on the readers. A reader appends its variables to the document,
// ends with CQelDoc::FinishImport and returns 1, or reports its failure
// itself and returns 0.

#include <functional>
#include <string>

class CQelDoc;

enum class DocReader {
    StrangerFile,
    DataWaveCut,
    WorkBenchAct,
    PlexonSpk,
    PlexonDdt,
    Plx,
    TimestampTextFile,
    TextPairs,
    Nev,
    Spike2,
    Mcs,
    DatamaxDat,
    TextColumns,
    Cortex,
    Neuralynx,
    InstruTech,
    AlphaOmega,
    Abf,
    WithTypeDialog,   // asks the user for the file type, then ImportFile
    PlexonClient,     // online: the path is ignored
    NeuralynxOnline,  // online: the path is ignored
    MergeFiles,       // the command line's merge list: the path is ignored
    AlphaOmegaIsi,
    AlphaOmegaNda,
    AlphaOmegaMat,
    FileList,         // an Alpha Omega .LSM list of files
    AlphaOmegaSpk,    // an .spk file that is not Plexon's
    DatamaxPrm,
    Count
};

using DocReaderFn = std::function<int(CQelDoc& doc, const std::string& path)>;
// The reader of an ImportFileType code (1 to 27; 0 is the own format).
using DocFileTypeReaderFn = std::function<int(CQelDoc& doc, const std::string& path, int fileType)>;

// An empty function removes the registration.
void RegisterDocReader(DocReader reader, DocReaderFn fn);
void RegisterFileTypeReader(DocFileTypeReaderFn fn);

// State of an online connection (client library handles, sample buffers)
// that the online clients keep in their document. The document deletes it
// when it is destroyed; its destructor closes the connection and releases
// the libraries.
class IDocOnlineState {
public:
    virtual ~IDocOnlineState() = default;
    // One fetch of the records that arrived since the last one.
    virtual void Fetch(CQelDoc& doc) {}
    // Empties the data and moves the time origin; notify tells the views.
    virtual void ResetData(CQelDoc& doc, bool notify) {}
};
