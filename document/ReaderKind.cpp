#include "document/ReaderKind.h"

#include "platform/AppServices.h"

ReaderKind PendingReader(const IAppServices& app)
{
    return static_cast<ReaderKind>(app.GetPendingImportType());
}

void ParkReader(IAppServices& app, ReaderKind kind)
{
    app.SetPendingImportType(static_cast<int>(kind));
}

ReaderKind TakePendingReader(IAppServices& app)
{
    const ReaderKind kind = PendingReader(app);
    ParkReader(app, ReaderKind::None);
    return kind;
}

const std::array<FileTypeEntry, kFileTypeCount>& FileTypes()
{
    static const std::array<FileTypeEntry, kFileTypeCount> types = {{
        {"Velmora Data File", ReaderKind::OwnFormat},
        {"Plexon .PLX File", ReaderKind::Plx},
        {"Plexon .DDT File", ReaderKind::PlexonDdt},
        {"Alpha Omega File", ReaderKind::AlphaOmega},
        {"Alpha Omega .ISI File", ReaderKind::AlphaOmegaIsi},
        {"Alpha Omega .NDA File", ReaderKind::AlphaOmegaNda},
        {"Alpha Omega Matlab NDA File", ReaderKind::AlphaOmegaMat},
        {"Alpha Omega .LSM File", ReaderKind::FileList},
        {"DataWave File", ReaderKind::WorkBenchAct},
        {"Cyberkinetics .NEV File", ReaderKind::Nev},
        {"CED .SMR File", ReaderKind::Spike2},
        {"MCS File", ReaderKind::Mcs},
        {"Neuralynx .T File", ReaderKind::Neuralynx},
        {"Neuralynx Tetrode File (.NTT)", ReaderKind::Neuralynx},
        {"Neuralynx Stereotrode File (.NST)", ReaderKind::Neuralynx},
        {"Neuralynx Single Electrode File (.NSE)", ReaderKind::Neuralynx},
        {"Neuralynx Cont. Recording File (.NCS)", ReaderKind::Neuralynx},
        {"Neuralynx Video Tracker File (.NVT)", ReaderKind::Neuralynx},
        {"Neuralynx Event File (.NEV)", ReaderKind::Neuralynx},
        {"RCE 12-bit File", ReaderKind::DatamaxPrm},
        {"RCE 16-bit File", ReaderKind::DatamaxDat},
        {"Text File (matrix of timestamps)", ReaderKind::TimestampTextFile},
        {"Text File (pairs <channel> <timestamp>)", ReaderKind::TextPairs},
        {"Instrutech .ITC File", ReaderKind::InstruTech},
        {"Plexon .SPK File", ReaderKind::PlexonSpk},
        {"Stranger .STR File", ReaderKind::StrangerFile},
        {"Neuralynx Timestamp File (.NTS)", ReaderKind::Neuralynx},
        {"Axon Instruments ABF File", ReaderKind::Abf},
    }};
    return types;
}

ReaderKind ReaderOfFileType(int code)
{
    if (code < 0 || code >= kFileTypeCount)
        return ReaderKind::None;
    return FileTypes()[static_cast<size_t>(code)].m_Reader;
}
