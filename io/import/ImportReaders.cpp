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

void RegisterImportReaders()
{
    // Readers that need none of the options.
    using PathReader = int (*)(CQelDoc&, const std::string&);
    auto plain = [](PathReader read) {
        return [read](CQelDoc& doc, const std::string& path, const ImportOptions&) { return read(doc, path); };
    };
    using Options = const ImportOptions&;
    RegisterDocReader(ReaderKind::WithTypeDialog, ImportWithTypeDialog);
    RegisterDocReader(ReaderKind::InstruTech, plain(ImportInstruTech));
    RegisterDocReader(ReaderKind::Plx, [](CQelDoc& doc, const std::string& path, Options o) {
        return ImportPlx(doc, path, o.m_Plexon);
    });
    RegisterDocReader(ReaderKind::PlexonDdt, plain(static_cast<PathReader>(ImportPlexonDdt)));
    RegisterDocReader(ReaderKind::PlexonSpk, [](CQelDoc& doc, const std::string& path, Options o) {
        return ImportPlexonSpk(doc, path, o);
    });
    RegisterDocReader(ReaderKind::Abf, plain(static_cast<PathReader>(ImportAbf)));
    RegisterDocReader(ReaderKind::Neuralynx, ImportNeuralynx);
    RegisterDocReader(ReaderKind::Spike2, [](CQelDoc& doc, const std::string& path, Options o) {
        return ImportSpike2(doc, path, o.m_Spike2);
    });
    RegisterDocReader(ReaderKind::Nev,
                      [](CQelDoc& doc, const std::string& path, Options o) { return ImportNev(doc, path, o.m_Nev); });
    RegisterDocReader(ReaderKind::StrangerFile, plain(static_cast<PathReader>(ReadStrangerFile)));
    RegisterDocReader(ReaderKind::TextColumns, [](CQelDoc& doc, const std::string& path, Options o) {
        return ImportTextColumns(doc, path, o);
    });
    RegisterDocReader(ReaderKind::TimestampTextFile, [](CQelDoc& doc, const std::string& path, Options o) {
        return ImportTimestampTextFile(doc, path, o);
    });
    RegisterDocReader(ReaderKind::TextPairs, [](CQelDoc& doc, const std::string& path, Options o) {
        return ImportTextPairs(doc, path, o);
    });
    RegisterDocReader(ReaderKind::MergeFiles,
                      [](CQelDoc& doc, const std::string&, Options o) { return MergeFiles(doc, o); });
    RegisterDocReader(ReaderKind::AlphaOmega, [](CQelDoc& doc, const std::string& path, Options o) {
        return ImportAlphaOmega(doc, path, o.m_AlphaOmega);
    });
    RegisterDocReader(ReaderKind::AlphaOmegaSpk, [](CQelDoc& doc, const std::string& path, Options o) {
        return ImportAlphaOmegaSpk(doc, path, o.m_AlphaOmega);
    });
    RegisterDocReader(ReaderKind::AlphaOmegaIsi, [](CQelDoc& doc, const std::string& path, Options o) {
        return ImportAlphaOmegaIsi(doc, path, o.m_AlphaOmega);
    });
    RegisterDocReader(ReaderKind::AlphaOmegaNda, plain(ImportAlphaOmegaNda));
    RegisterDocReader(ReaderKind::AlphaOmegaMat, plain(ImportAlphaOmegaMat));
    RegisterDocReader(ReaderKind::FileList, ImportFileList);
    RegisterDocReader(ReaderKind::DatamaxDat, plain(static_cast<PathReader>(ImportDatamaxDat)));
    RegisterDocReader(ReaderKind::DatamaxPrm, plain(ImportDatamaxPrm));
    RegisterDocReader(ReaderKind::Cortex, plain(static_cast<PathReader>(ImportCortex)));
    RegisterDocReader(ReaderKind::DataWaveCut, [](CQelDoc& doc, const std::string& path, Options o) {
        return ImportDataWaveCut(doc, path, o.m_DataWave);
    });
    RegisterDocReader(ReaderKind::WorkBenchAct, [](CQelDoc& doc, const std::string& path, Options o) {
        return ImportWorkBenchAct(doc, path, o.m_DataWave);
    });
    RegisterDocReader(ReaderKind::Mcs,
                      [](CQelDoc& doc, const std::string& path, Options o) { return ImportMcs(doc, path, o.m_Mcs); });

    RegisterDocReader(ReaderKind::PlexonClient,
                      [](CQelDoc& doc, const std::string&, Options o) { return ConnectPlexonClient(doc, o); });
    RegisterDocReader(ReaderKind::NeuralynxOnline,
                      [](CQelDoc& doc, const std::string&, Options o) { return StartNeuralynxOnline(doc, o); });
}
