#include "io/import/ImportReaders.h"

#include "document/QelDoc.h"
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

namespace {

FileTypeAsker& Asker()
{
    static FileTypeAsker asker;
    return asker;
}

} // namespace

void SetFileTypeAsker(FileTypeAsker asker) { Asker() = std::move(asker); }

int ImportFileOfType(CQelDoc& doc, const std::string& path, int fileType)
{
    switch (fileType) {
    case IMPORT_QEL: return doc.ReadDataFile(path);
    case IMPORT_PLX: return doc.ImportPlx(path);
    case IMPORT_DDT: return doc.ImportPlexonDdt(path);
    case IMPORT_ALPHA_OMEGA: return doc.ImportAlphaOmega(path);
    case IMPORT_ALPHA_OMEGA_ISI: return doc.RunReader(DocReader::AlphaOmegaIsi, path);
    case IMPORT_ALPHA_OMEGA_NDA: return doc.RunReader(DocReader::AlphaOmegaNda, path);
    case IMPORT_ALPHA_OMEGA_MAT: return doc.RunReader(DocReader::AlphaOmegaMat, path);
    case IMPORT_ALPHA_OMEGA_LSM: return doc.RunReader(DocReader::FileList, path);
    case IMPORT_DATAWAVE: return doc.ImportWorkBenchAct(path);
    case IMPORT_NEV: return doc.ImportNev(path);
    case IMPORT_SMR: return doc.ImportSpike2(path);
    case IMPORT_MCS: return doc.ImportMcs(path);
    case IMPORT_NEURALYNX_T:
    case IMPORT_NEURALYNX_NTT:
    case IMPORT_NEURALYNX_NST:
    case IMPORT_NEURALYNX_NSE:
    case IMPORT_NEURALYNX_NCS:
    case IMPORT_NEURALYNX_NVT:
    case IMPORT_NEURALYNX_NEV:
    case IMPORT_NEURALYNX_NTS: return doc.ImportNeuralynx(path);
    case IMPORT_RCE_12BIT: return doc.RunReader(DocReader::DatamaxPrm, path);
    case IMPORT_RCE_16BIT: return doc.ImportDatamaxDat(path);
    case IMPORT_TEXT_MATRIX: return doc.ImportTimestampTextFile(path);
    case IMPORT_TEXT_PAIRS: return doc.ImportTextPairs(path);
    case IMPORT_INSTRUTECH: return doc.ImportInstruTech(path);
    case IMPORT_SPK: return doc.ImportPlexonSpk(path);
    case IMPORT_STRANGER: return doc.ReadStrangerFile(path);
    case IMPORT_ABF: return doc.ImportAbf(path);
    default: return 0;
    }
}

int ImportWithTypeDialog(CQelDoc& doc, const std::string& path)
{
    if (!Asker()) {
        GetAppServices().ShowMessage("Velmora unable to determine the type of the file:\n%s", path.c_str());
        return 0;
    }
    const int type = Asker()(path);
    if (type < 0 || type >= kImportFileTypeCount)
        return 0;
    GetAppServices().SetPendingImportType(PENDING_NONE);
    return doc.ImportFile(path, type);
}

int ImportInstruTech(CQelDoc&, const std::string&)
{
    GetAppServices().ShowMessage("Import of Instrutech files is not supported in this version of Velmora.\n"
                                 "Please contact Velmora technical support support@velmora.example");
    return 0;
}

void RegisterImportReaders()
{
    RegisterFileTypeReader(ImportFileOfType);
    RegisterDocReader(DocReader::WithTypeDialog, ImportWithTypeDialog);
    RegisterDocReader(DocReader::InstruTech, ImportInstruTech);
    using PathReader = int (*)(CQelDoc&, const std::string&);
    RegisterDocReader(DocReader::Plx, static_cast<PathReader>(ImportPlx));
    RegisterDocReader(DocReader::PlexonDdt, static_cast<PathReader>(ImportPlexonDdt));
    RegisterDocReader(DocReader::PlexonSpk, static_cast<PathReader>(ImportPlexonSpk));
    RegisterDocReader(DocReader::Abf, static_cast<PathReader>(ImportAbf));
    RegisterDocReader(DocReader::Neuralynx, ImportNeuralynx);
    RegisterDocReader(DocReader::Spike2, static_cast<PathReader>(ImportSpike2));
    RegisterDocReader(DocReader::Nev, static_cast<PathReader>(ImportNev));
    RegisterDocReader(DocReader::StrangerFile, static_cast<PathReader>(ReadStrangerFile));
    RegisterDocReader(DocReader::TextColumns, static_cast<PathReader>(ImportTextColumns));
    RegisterDocReader(DocReader::TimestampTextFile, static_cast<PathReader>(ImportTimestampTextFile));
    RegisterDocReader(DocReader::TextPairs, static_cast<PathReader>(ImportTextPairs));
    RegisterDocReader(DocReader::MergeFiles, [](CQelDoc& doc, const std::string&) { return MergeFiles(doc); });
    RegisterDocReader(DocReader::AlphaOmega, ImportAlphaOmega);
    RegisterDocReader(DocReader::AlphaOmegaSpk, static_cast<PathReader>(ImportAlphaOmegaSpk));
    RegisterDocReader(DocReader::AlphaOmegaIsi, static_cast<PathReader>(ImportAlphaOmegaIsi));
    RegisterDocReader(DocReader::AlphaOmegaNda, ImportAlphaOmegaNda);
    RegisterDocReader(DocReader::AlphaOmegaMat, ImportAlphaOmegaMat);
    RegisterDocReader(DocReader::FileList, ImportFileList);
    RegisterDocReader(DocReader::DatamaxDat, static_cast<PathReader>(ImportDatamaxDat));
    RegisterDocReader(DocReader::DatamaxPrm, ImportDatamaxPrm);
    RegisterDocReader(DocReader::Cortex, static_cast<PathReader>(ImportCortex));
    RegisterDocReader(DocReader::DataWaveCut, static_cast<PathReader>(ImportDataWaveCut));
    RegisterDocReader(DocReader::WorkBenchAct, static_cast<PathReader>(ImportWorkBenchAct));
    RegisterDocReader(DocReader::Mcs, static_cast<PathReader>(ImportMcs));

    RegisterDocReader(DocReader::PlexonClient, [](CQelDoc& doc, const std::string&) { return ConnectPlexonClient(doc); });
    RegisterDocReader(DocReader::NeuralynxOnline,
                      [](CQelDoc& doc, const std::string&) { return StartNeuralynxOnline(doc); });
}
