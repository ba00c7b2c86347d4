#pragma once

// Cyberkinetics NEV files (CQelDoc::ImportNev): read through a Neuroshare
// library when the options ask for one, else by our own reader of the two
// packet layouts (file-specification major version 1, and every later one).
// Neural packets become neurons, digital packets events and the "Digital"
// marker, periodic-sampling packets continuous variables.

#include "io/import/ImportOptions.h"

#include <string>

class CQelDoc;
class IQelByteSource;

// The "NEV" options (and "DataImport"/"ZeroUnits"); read from the option
// store when not given.
struct CNevOptions {
    int m_UseNeuroshare = kNevUseNeuroshare.def;
    std::string m_NeuroshareLibrary = kNevNeuroshareDllPath.def;
    int m_ImpSegmentEntities = kNevImpSegmentEntities.def;
    int m_ImpContEntities = kNevImpContEntities.def;
    int m_ImportNeuronalEntities = kNevImportNeuronalEntities.def;
    int m_CreateNeuronsForSegments = kNevCreateNeuronsForSegments.def;
    int m_ImpUnsorted = kNevImpUnsorted.def;               // later layout: neurons of unit 0
    int m_ImpAdc = kNevImpAdc.def;                         // later layout: periodic samples
    int m_CreateEventsForID0 = kNevCreateEventsForID0.def; // later layout: descriptive event names
    int m_ZeroUnits = kZeroUnits.def;                      // first layout: neurons of unit 0
    OptionBindings Bindings()
    {
        return {BindOption(kNevUseNeuroshare, m_UseNeuroshare),
                BindOption(kNevNeuroshareDllPath, m_NeuroshareLibrary),
                BindOption(kNevImpSegmentEntities, m_ImpSegmentEntities),
                BindOption(kNevImpContEntities, m_ImpContEntities),
                BindOption(kNevImportNeuronalEntities, m_ImportNeuronalEntities),
                BindOption(kNevCreateNeuronsForSegments, m_CreateNeuronsForSegments),
                BindOption(kNevImpUnsorted, m_ImpUnsorted),
                BindOption(kNevImpAdc, m_ImpAdc),
                BindOption(kNevCreateEventsForID0, m_CreateEventsForID0),
                BindOption(kZeroUnits, m_ZeroUnits)};
    }
};
int ImportNev(CQelDoc& doc, const std::string& path, const CNevOptions& options);
// Our own reader over bytes already open; the path names them in messages.
int ReadNevPackets(CQelDoc& doc, IQelByteSource& file, const std::string& path, const CNevOptions& options);
