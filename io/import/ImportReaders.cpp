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

#include <cstring>
#include <fstream>

namespace {

FileTypeAsker& Asker()
{
    static FileTypeAsker asker;
    return asker;
}

bool BeginsWith64BitSpike2Mark(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char mark[3] = {};
    return in.read(mark, sizeof mark) && std::memcmp(mark, "S64", sizeof mark) == 0;
}

} // namespace

void SetFileTypeAsker(FileTypeAsker asker) { Asker() = std::move(asker); }

int ImportWithTypeDialog(CQelDoc& doc, const std::string& path)
{
    // A 64-bit Spike2 file says what it is under any name: its reader knows
    // the mark and explains that only the 32-bit format is read.
    if (BeginsWith64BitSpike2Mark(path))
        return ImportSpike2(doc, path);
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
    RegisterDocReader(ReaderKind::WithTypeDialog, ImportWithTypeDialog);
    RegisterDocReader(ReaderKind::InstruTech, ImportInstruTech);
    using PathReader = int (*)(CQelDoc&, const std::string&);
    RegisterDocReader(ReaderKind::Plx, static_cast<PathReader>(ImportPlx));
    RegisterDocReader(ReaderKind::PlexonDdt, static_cast<PathReader>(ImportPlexonDdt));
    RegisterDocReader(ReaderKind::PlexonSpk, static_cast<PathReader>(ImportPlexonSpk));
    RegisterDocReader(ReaderKind::Abf, static_cast<PathReader>(ImportAbf));
    RegisterDocReader(ReaderKind::Neuralynx, ImportNeuralynx);
    RegisterDocReader(ReaderKind::Spike2, static_cast<PathReader>(ImportSpike2));
    RegisterDocReader(ReaderKind::Nev, static_cast<PathReader>(ImportNev));
    RegisterDocReader(ReaderKind::StrangerFile, static_cast<PathReader>(ReadStrangerFile));
    RegisterDocReader(ReaderKind::TextColumns, static_cast<PathReader>(ImportTextColumns));
    RegisterDocReader(ReaderKind::TimestampTextFile, static_cast<PathReader>(ImportTimestampTextFile));
    RegisterDocReader(ReaderKind::TextPairs, static_cast<PathReader>(ImportTextPairs));
    RegisterDocReader(ReaderKind::MergeFiles, [](CQelDoc& doc, const std::string&) { return MergeFiles(doc); });
    RegisterDocReader(ReaderKind::AlphaOmega, ImportAlphaOmega);
    RegisterDocReader(ReaderKind::AlphaOmegaSpk, static_cast<PathReader>(ImportAlphaOmegaSpk));
    RegisterDocReader(ReaderKind::AlphaOmegaIsi, static_cast<PathReader>(ImportAlphaOmegaIsi));
    RegisterDocReader(ReaderKind::AlphaOmegaNda, ImportAlphaOmegaNda);
    RegisterDocReader(ReaderKind::AlphaOmegaMat, ImportAlphaOmegaMat);
    RegisterDocReader(ReaderKind::FileList, ImportFileList);
    RegisterDocReader(ReaderKind::DatamaxDat, static_cast<PathReader>(ImportDatamaxDat));
    RegisterDocReader(ReaderKind::DatamaxPrm, ImportDatamaxPrm);
    RegisterDocReader(ReaderKind::Cortex, static_cast<PathReader>(ImportCortex));
    RegisterDocReader(ReaderKind::DataWaveCut, static_cast<PathReader>(ImportDataWaveCut));
    RegisterDocReader(ReaderKind::WorkBenchAct, static_cast<PathReader>(ImportWorkBenchAct));
    RegisterDocReader(ReaderKind::Mcs, static_cast<PathReader>(ImportMcs));

    RegisterDocReader(ReaderKind::PlexonClient, [](CQelDoc& doc, const std::string&) { return ConnectPlexonClient(doc); });
    RegisterDocReader(ReaderKind::NeuralynxOnline,
                      [](CQelDoc& doc, const std::string&) { return StartNeuralynxOnline(doc); });
}
