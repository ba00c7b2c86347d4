#include "io/import/ImportFileType.h"

const std::vector<std::string>& ImportFileTypeNames()
{
    static const std::vector<std::string> names = {
        "Velmora Data File",
        "Plexon .PLX File",
        "Plexon .DDT File",
        "Alpha Omega File",
        "Alpha Omega .ISI File",
        "Alpha Omega .NDA File",
        "Alpha Omega Matlab NDA File",
        "Alpha Omega .LSM File",
        "DataWave File",
        "Cyberkinetics .NEV File",
        "CED .SMR File",
        "MCS File",
        "Neuralynx .T File",
        "Neuralynx Tetrode File (.NTT)",
        "Neuralynx Stereotrode File (.NST)",
        "Neuralynx Single Electrode File (.NSE)",
        "Neuralynx Cont. Recording File (.NCS)",
        "Neuralynx Video Tracker File (.NVT)",
        "Neuralynx Event File (.NEV)",
        "RCE 12-bit File",
        "RCE 16-bit File",
        "Text File (matrix of timestamps)",
        "Text File (pairs <channel> <timestamp>)",
        "Instrutech .ITC File",
        "Plexon .SPK File",
        "Stranger .STR File",
        "Neuralynx Timestamp File (.NTS)",
        "Axon Instruments ABF File",
    };
    return names;
}
