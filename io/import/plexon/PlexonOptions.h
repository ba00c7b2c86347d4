#pragma once

// The options of the "Plexon" section that the Plexon readers, the
// strobed-word decoding and the online client read (ImportOptions::m_Plexon).

#include "io/import/ImportOptions.h"

#include <string>

struct CPlexonImportOptions {
    int m_Unsorted = kPlxUnsorted.def;                             // import unit 0
    int m_ImpSlow = kPlxImpSlow.def;                               // continuous channels
    int m_ImpWf = kPlxImpWf.def;                                   // waveforms
    int m_ImpADBig = kPlxImpADBig.def;                             // keep A/D data of a file too big for memory
    int m_PlxExtractPositionData = kPlxExtractPositionData.def;    // decode strobed words, build position variables
    int m_PLX_GenerateBitFields = kPlxGenerateBitFields.def;       // keep the bit-field columns of the markers
    int m_SE_Create = kPlxSECreate.def;                            // one event per distinct strobed word
    std::string m_SE_Prefix = kPlxSEPrefix.def;
    int m_SE_Length = kPlxSELength.def;                            // digits of a word in names and fields
    int m_SE_Format = kPlxSEFormat.def;                            // 0 decimal, 1 hexadecimal, 2 octal
    int m_Plx_PreamplifierGain = kPlxPreamplifierGain.def;
    int m_Plx_PreamplifierGain_NIDAQ = kPlxPreamplifierGainNidaq.def;
    double m_Plx_Position_Latency = kPlxPositionLatency.def;       // seconds
    OptionBindings Bindings()
    {
        return {BindOption(kPlxUnsorted, m_Unsorted),
                BindOption(kPlxImpSlow, m_ImpSlow),
                BindOption(kPlxImpWf, m_ImpWf),
                BindOption(kPlxImpADBig, m_ImpADBig),
                BindOption(kPlxExtractPositionData, m_PlxExtractPositionData),
                BindOption(kPlxGenerateBitFields, m_PLX_GenerateBitFields),
                BindOption(kPlxSECreate, m_SE_Create),
                BindOption(kPlxSEPrefix, m_SE_Prefix),
                BindOption(kPlxSELength, m_SE_Length),
                BindOption(kPlxSEFormat, m_SE_Format),
                BindOption(kPlxPreamplifierGain, m_Plx_PreamplifierGain),
                BindOption(kPlxPreamplifierGainNidaq, m_Plx_PreamplifierGain_NIDAQ),
                BindOption(kPlxPositionLatency, m_Plx_Position_Latency)};
    }
};

// The printf format of a strobed word: "%0", the length and "d", "x" or "o"
// for formats 0, 1 and 2 ("d" for any other). The length is kept to at most
// kMaxStrobedDigits, since it comes from the user's settings file.
constexpr int kMaxStrobedDigits = 32;
std::string MakeStrobedFieldFormat(int format, int length);
// A word (low 16 bits) written with that format.
std::string FormatStrobedWord(int word, int format, int length);
