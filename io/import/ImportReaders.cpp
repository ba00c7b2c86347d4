#include "io/import/ImportReaders.h"

#include "document/QelDoc.h"
#include "io/ReaderOptions.h"
#include "io/import/AbfReader.h"
#include "io/import/ImportFileType.h"
#include "io/import/StrangerReader.h"
#include "io/import/TextImport.h"
#include "io/import/alphaomega/MapReader.h"
#include "io/import/alphaomega/NdaReader.h"
#include "io/import/alphaomega/SpkIsiReader.h"
#include "io/import/cortex/CortexReader.h"
#include "io/import/datamax/DatamaxReader.h"
#include "io/import/datawave/DataWaveReader.h"
#include "io/import/mcs/McsImport.h"
#include "io/import/neuralynx/NeuralynxReader.h"
#include "io/import/nev/NevReader.h"
#include "io/import/plexon/DdtReader.h"
#include "io/import/plexon/PlxReader.h"
#include "io/import/plexon/SpkReader.h"
#include "io/import/spike2/Spike2Reader.h"
#include "io/merge/MergeFiles.h"
#include "io/online/NeuralynxOnline.h"
#include "io/online/PlexonOnline.h"
#include "platform/AppServices.h"

#include <utility>

namespace {

FileTypeAsker& Asker()
{
    static FileTypeAsker asker;
    return asker;
}

} // namespace

void SetFileTypeAsker(FileTypeAsker asker) { Asker() = std::move(asker); }

int ImportWithTypeDialog(CQelDoc& doc, const std::string& path, const ImportOptions& options)
{
    // Nobody is there to choose a type: a script or another program gets the
    // reason at once instead of a dialog that would hold it.
    if (GetAppServices().IsUnattended()) {
        GetAppServices().ShowMessage("Velmora cannot tell the type of the file %s from its extension; open it from "
                                     "the File menu to choose a type.",
                                     path.c_str());
        return 0;
    }
    if (!Asker()) {
        GetAppServices().ShowMessage("Velmora unable to determine the type of the file:\n%s", path.c_str());
        return 0;
    }
    const int type = Asker()(path);
    if (type < 0 || type >= kImportFileTypeCount)
        return 0;
    ParkReader(GetAppServices(), ReaderKind::None);
    return doc.ImportFile(path, type, options);
}

int ImportInstruTech(CQelDoc&, const std::string&)
{
    GetAppServices().ShowMessage("Import of Instrutech files is not supported in this version of Velmora.\n"
                                 "Please contact Velmora technical support support@velmora.example");
    return 0;
}

namespace {

using Options = const ImportOptions&;
using ReaderFn = int (*)(CQelDoc&, const std::string&, const ImportOptions&);

// A reader that needs none of the options.
template <int (*Read)(CQelDoc&, const std::string&)>
int PathOnly(CQelDoc& doc, const std::string& path, const ImportOptions&)
{
    return Read(doc, path);
}

struct ReaderFunction {
    ReaderKind m_Kind;
    ReaderFn m_Read;
};

// One function for each kind whose row says io/ registers it (checked below).
constexpr ReaderFunction kReaderFunctions[] = {
    {ReaderKind::StrangerFile, PathOnly<ReadStrangerFile>},
    {ReaderKind::DataWaveCut,
     [](CQelDoc& doc, const std::string& path, Options o) { return ImportDataWaveCut(doc, path, o.m_DataWave); }},
    {ReaderKind::WorkBenchAct,
     [](CQelDoc& doc, const std::string& path, Options o) { return ImportWorkBenchAct(doc, path, o.m_DataWave); }},
    {ReaderKind::PlexonSpk, ImportPlexonSpk},
    {ReaderKind::Plx, [](CQelDoc& doc, const std::string& path, Options o) { return ImportPlx(doc, path, o.m_Plexon); }},
    {ReaderKind::PlexonClient, [](CQelDoc& doc, const std::string&, Options o) { return ConnectPlexonClient(doc, o); }},
    {ReaderKind::TimestampTextFile, ImportTimestampTextFile},
    {ReaderKind::TextPairs, ImportTextPairs},
    {ReaderKind::Nev, [](CQelDoc& doc, const std::string& path, Options o) { return ImportNev(doc, path, o.m_Nev); }},
    {ReaderKind::Spike2,
     [](CQelDoc& doc, const std::string& path, Options o) { return ImportSpike2(doc, path, o.m_Spike2); }},
    {ReaderKind::Mcs, [](CQelDoc& doc, const std::string& path, Options o) { return ImportMcs(doc, path, o.m_Mcs); }},
    {ReaderKind::DatamaxDat, PathOnly<ImportDatamaxDat>},
    {ReaderKind::TextColumns, ImportTextColumns},
    {ReaderKind::Cortex, PathOnly<ImportCortex>},
    {ReaderKind::Neuralynx, ImportNeuralynx},
    {ReaderKind::InstruTech, PathOnly<ImportInstruTech>},
    {ReaderKind::AlphaOmega,
     [](CQelDoc& doc, const std::string& path, Options o) { return ImportAlphaOmega(doc, path, o.m_AlphaOmega); }},
    {ReaderKind::Abf, PathOnly<ImportAbf>},
    {ReaderKind::NeuralynxOnline,
     [](CQelDoc& doc, const std::string&, Options o) { return StartNeuralynxOnline(doc, o); }},
    {ReaderKind::PlexonDdt, PathOnly<ImportPlexonDdt>},
    {ReaderKind::WithTypeDialog, ImportWithTypeDialog},
    {ReaderKind::MergeFiles, [](CQelDoc& doc, const std::string&, Options o) { return MergeFiles(doc, o); }},
    {ReaderKind::AlphaOmegaIsi,
     [](CQelDoc& doc, const std::string& path, Options o) { return ImportAlphaOmegaIsi(doc, path, o.m_AlphaOmega); }},
    {ReaderKind::AlphaOmegaNda, PathOnly<ImportAlphaOmegaNda>},
    {ReaderKind::AlphaOmegaMat, PathOnly<ImportAlphaOmegaMat>},
    {ReaderKind::FileList, ImportFileList},
    {ReaderKind::AlphaOmegaSpk,
     [](CQelDoc& doc, const std::string& path, Options o) { return ImportAlphaOmegaSpk(doc, path, o.m_AlphaOmega); }},
    {ReaderKind::DatamaxPrm, PathOnly<ImportDatamaxPrm>},
};
static_assert(CoversReaderKinds(
                  kReaderFunctions, [](const ReaderFunction& f) { return f.m_Kind; },
                  [](const ReaderRow& row) { return row.m_Registered; }),
              "one function for each kind that io/ registers (ReaderRow::m_Registered), and for no other");

} // namespace

void RegisterImportReaders()
{
    for (const ReaderFunction& f : kReaderFunctions)
        RegisterDocReader(f.m_Kind, f.m_Read);
}
