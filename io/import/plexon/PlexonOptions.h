#pragma once

// The options of the "Plexon" section that the Plexon readers and the
// strobed-word decoding read. The application keeps them with its other
// options and hands the current values over through a source function;
// without one the defaults apply.

#include <functional>
#include <string>

struct CPlexonImportOptions {
    int m_Unsorted = 1;               // "Unsorted": import unit 0
    int m_ImpSlow = 1;                // "ImpSlow": continuous channels
    int m_ImpWf = 1;                  // "ImpWf": waveforms
    int m_ImpADBig = 1;               // "ImpADBig": keep A/D data of a file too big for memory
    int m_PlxExtractPositionData = 1; // decode strobed words, build position variables
    int m_PLX_GenerateBitFields = 0;  // keep the bit-field columns of the markers
    int m_SE_Create = 0;              // one event per distinct strobed word
    std::string m_SE_Prefix = "SE";
    int m_SE_Length = 5;              // digits of a word in names and fields
    int m_SE_Format = 0;              // 0 decimal, 1 hexadecimal, 2 octal
    int m_Plx_PreamplifierGain = 1000;
    int m_Plx_PreamplifierGain_NIDAQ = 1000;
    double m_Plx_Position_Latency = 0.075; // seconds
};

CPlexonImportOptions GetPlexonImportOptions();
// The application's current values; an empty function restores the defaults.
void SetPlexonImportOptionsSource(std::function<CPlexonImportOptions()> source);

// The printf format of a strobed word: "%0", the length and "d", "x" or "o"
// for formats 0, 1 and 2 ("d" for any other). The length is kept to at most
// kMaxStrobedDigits, since it comes from the user's settings file.
constexpr int kMaxStrobedDigits = 32;
std::string MakeStrobedFieldFormat(int format, int length);
// A word (low 16 bits) written with that format.
std::string FormatStrobedWord(int word, int format, int length);
