#pragma once

// The Plexon .plx reader: spike trains and their waveforms, external
// events, continuous A/D channels and strobed words, read in one pass or,
// when the file is large for the free memory and samples are wanted, in two
// (count, then store into arrays of their final size).

#include <cstdint>
#include <string>
#include <vector>

class CQelDoc;
class IQelByteSource;
struct CPlexonImportOptions;

// The channel headers that follow the 7504-byte file header.
struct PlxDspHeader {
    std::string m_Name;
    int32_t m_Channel = 0;
    int32_t m_Gain = 0;
};
struct PlxEventHeader {
    std::string m_Name;
    int32_t m_Channel = 0;
};
struct PlxSlowHeader {
    std::string m_Name;
    int32_t m_Channel = 0;
    int32_t m_Frequency = 0;
    int32_t m_Gain = 0;
    int32_t m_PreampGain = 0;
};

// 1 for the spike block types 1, 2 and 3.
int IsPlexonSpikeType(int type);
// "a" for unit 1 ... "z" for unit 26, "i" for unit 0; any other unit a
// number ("_27"), so the name stays a valid one.
std::string PlexonUnitSuffix(int unit);
// The neuron's name ("sig%03d" or the DSP header's name, plus the unit's
// suffix) and the channel's gain (1 without a header or a positive gain).
void MakePlexonSpikeName(const std::vector<PlxDspHeader>& headers, int channel, int unit, std::string& name,
                         int& gain);
// "Event%03d" or the event header's name, plus "_%d" of a nonzero unit.
void MakePlexonEventName(const std::vector<PlxEventHeader>& headers, int channel, int unit, std::string& name);

// The reader (CQelDoc::ImportPlx): 1 when the document holds the file's data.
int ImportPlx(CQelDoc& doc, const std::string& path, const CPlexonImportOptions& options);
// The same from bytes already open; the path names them in messages.
int ImportPlx(CQelDoc& doc, IQelByteSource& file, const std::string& path, const CPlexonImportOptions& options);
