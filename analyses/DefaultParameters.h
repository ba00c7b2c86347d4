#pragma once
// The default parameter list of every analysis type: the type's own entries,
// the shared groups where the type has them and its "Title". The document's
// CreateDefaultParameters empties a list, calls AddDefaultParameters and
// closes the list with "Block Parameters".
#include <string>

#include "analyses/ParameterList.h"

class IDocData;

// Shared choice lists.
inline constexpr const char* kLineStyleChoices =
    "Dashed\nDotted\n2X Thickness\n3X Thickness\nBlue\nGreen\nRed\nDark Blue\nDark Green\nDark Red\nMagenta\n"
    "Cyan\nYellow";
inline constexpr const char* kGraphStyleChoices =
    "None\n2X Thickness\n3X Thickness\nBlue\nGreen\nRed\nDark Blue\nDark Green\nDark Red\nMagenta\nCyan\nYellow";
inline constexpr const char* kTableTypeChoices = "Fixed\nTable (row)\nTable (col)";
inline constexpr const char* kNormalizationChoices = "Counts/Bin\nProbability\nSpikes/Sec";
inline constexpr const char* kCusumChoices =
    "None\nUse all histogram\nUse preref. as base\nUse all hist.(no conf.)\nUse preref.(no conf.)";
inline constexpr const char* kMatrixScaleChoices = "Color\nGray (white max)\nGray (black max)";
inline constexpr const char* kMaxFrequencyChoices =
    "5 Hz\n10 Hz\n20 Hz\n50 Hz\n100 Hz\n200 Hz\n500 Hz\n1000 Hz\n2000 Hz\n5000 Hz\n10000 Hz\n20000 Hz\n"
    "50000 Hz\n100000 Hz";
inline constexpr const char* kFrequencyCountChoices = "32\n64\n128\n256\n512\n1024\n2048\n4096\n8192\n16384";
// The 26 odd numbers 1 to 51.
const std::string& PeakWidthChoices();

// The spectrograms' "Max. Freq. (Hz)" (Hz) and "Number of Fr. Values" tables.
inline constexpr int kSpectrogramMaxFrequencyCount = 16;
inline constexpr double kSpectrogramMaxFrequencies[kSpectrogramMaxFrequencyCount] = {
    1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000};
inline constexpr int kSpectrogramFrequencyCountCount = 13;
inline constexpr int kSpectrogramFrequencyCounts[kSpectrogramFrequencyCountCount] = {
    16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65536};

// One tick, but never less than the type's floor (seconds).
double DefaultBin(IDocData& data, double floor);
// The rate histograms' bin: 0.25 % of the recording in whole ticks, at least one.
double DefaultRateBin(IDocData& data);

// The default lists of the types, each the m_AddDefaults column of its
// type's row (AnalysisTypes.cpp): the type's entries up to and including its
// "Title". continuousList: one display name and "\n" per continuous variable
// of the document.
void AddRateParameters(ParList& list, IDocData& data, const std::string& continuousList);
void AddIIHParameters(ParList& list, IDocData& data, const std::string& continuousList);
void AddAutoParameters(ParList& list, IDocData& data, const std::string& continuousList);
void AddPeriParameters(ParList& list, IDocData& data, const std::string& continuousList);
void AddCrossParameters(ParList& list, IDocData& data, const std::string& continuousList);
void AddRasterParameters(ParList& list, IDocData& data, const std::string& continuousList);
void AddPeriRasterParameters(ParList& list, IDocData& data, const std::string& continuousList);
void AddJPSTHParameters(ParList& list, IDocData& data, const std::string& continuousList);
void AddCumGraphParameters(ParList& list, IDocData& data, const std::string& continuousList);
void AddInstFreqParameters(ParList& list, IDocData& data, const std::string& continuousList);
void AddIntVsTimeParameters(ParList& list, IDocData& data, const std::string& continuousList);
void AddPoincareParameters(ParList& list, IDocData& data, const std::string& continuousList);
void AddDistVsTimeParameters(ParList& list, IDocData& data, const std::string& continuousList);
void AddTrialCountsParameters(ParList& list, IDocData& data, const std::string& continuousList);
void AddSpectrumParameters(ParList& list, IDocData& data, const std::string& continuousList);
void AddBurstParameters(ParList& list, IDocData& data, const std::string& continuousList);
void AddPCAParameters(ParList& list, IDocData& data, const std::string& continuousList);
void AddPeriTimeParameters(ParList& list, IDocData& data, const std::string& continuousList);
void AddCorrContParameters(ParList& list, IDocData& data, const std::string& continuousList);
void AddRegularityParameters(ParList& list, IDocData& data, const std::string& continuousList);
void AddPlaceCellParameters(ParList& list, IDocData& data, const std::string& continuousList);
void AddReverseCorrelationParameters(ParList& list, IDocData& data, const std::string& continuousList);
void AddEpochParameters(ParList& list, IDocData& data, const std::string& continuousList);
void AddCoherenceParameters(ParList& list, IDocData& data, const std::string& continuousList);
void AddSpectrogramParameters(ParList& list, IDocData& data, const std::string& continuousList);
void AddPeriSpectrogramParameters(ParList& list, IDocData& data, const std::string& continuousList);

// The list of the type by its row; nothing for a type outside 0..25.
void AddDefaultParameters(int type, ParList& list, IDocData& data, const std::string& continuousList);
