#pragma once

// Neuralynx recordings (CQelDoc::ImportNeuralynx): a folder of files, one per
// electrode, continuous channel, event stream or video tracker, read into one
// document from any one of its files. Timestamps are microseconds; the
// "LynxRes" resolution turns them into ticks.

#include "io/import/ImportOptions.h"

#include <functional>
#include <string>
#include <vector>

class CQelDoc;
struct ImportOptions;

// The "Lynx" options as the readers take them (ImportOptions::m_Neuralynx).
struct CNeuralynxOptions {
    int m_LynxHeader = kLynxHeader.def;           // files begin with a 16384-byte text header
    int m_LynxUseTT = kLynxUseTT.def;             // spikes from the raw spike files, not MClust ".t"
    int m_LynxImpZero = kLynxImpZero.def;         // import unit 0
    int m_ImpAdc = kLynxImpAdc.def;               // read continuous files
    int m_LynxImportWaves = kLynxImportWaves.def; // waveforms of spike files
    int m_LynxRes = kLynxRes.def;                 // index into {1, 10, 20, 50, 100, 200, 500} us per tick
    int m_LynxUseFirst2TimestampsToAdjContFreq = kLynxUseFirst2TimestampsToAdjContFreq.def;
    int m_LynxUseFileNameForMarker = kLynxUseFileNameForMarker.def;
    int m_LynxUseMinTSAsBeg = kLynxUseMinTSAsBeg.def;
    OptionBindings Bindings()
    {
        return {BindOption(kLynxHeader, m_LynxHeader),
                BindOption(kLynxUseTT, m_LynxUseTT),
                BindOption(kLynxImpZero, m_LynxImpZero),
                BindOption(kLynxImpAdc, m_ImpAdc),
                BindOption(kLynxImportWaves, m_LynxImportWaves),
                BindOption(kLynxRes, m_LynxRes),
                BindOption(kLynxUseFirst2TimestampsToAdjContFreq, m_LynxUseFirst2TimestampsToAdjContFreq),
                BindOption(kLynxUseFileNameForMarker, m_LynxUseFileNameForMarker),
                BindOption(kLynxUseMinTSAsBeg, m_LynxUseMinTSAsBeg)};
    }
};

// Microseconds per tick of a "LynxRes" index (1 outside 0 to 6).
int NeuralynxResolution(int index);

// Header values: the first number after the key ("-SamplingFrequency"), and
// the list of numbers after it up to the end of its line ("-ADBitVolts").
bool ReadNeuralynxHeaderValue(const std::string& header, const std::string& key, double& value);
int ReadNeuralynxHeaderList(const std::string& header, const std::string& key, std::vector<double>& values);
// True when the header's "-InputInverted" says "True" for the channel (0 for
// the first of an electrode): the acquisition inverted the input, and the
// samples are negated so that the values show the signal's own polarity. A
// line of one value holds for every channel.
bool ReadNeuralynxInputInverted(const std::string& header, int channel);

// The full paths of the folder's files whose names end with the extension
// (any case), sorted by name.
void ListFilesWithExtension(const std::string& folder, const std::string& extension,
                            std::vector<std::string>& paths);

// A "LynxUseTT" switched after asking is reported in the options' m_Changes.
int ImportNeuralynx(CQelDoc& doc, const std::string& path, const ImportOptions& options);
