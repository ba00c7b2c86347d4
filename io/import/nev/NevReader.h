#pragma once

// Cyberkinetics NEV files (CQelDoc::ImportNev): read through a Neuroshare
// library when the options ask for one, else by our own reader of the two
// packet layouts (file-specification major version 1, and every later one).
// Neural packets become neurons, digital packets events and the "Digital"
// marker, periodic-sampling packets continuous variables.

#include <string>

class CQelDoc;
class IQelByteSource;

// The "NEV" options (and "DataImport"/"ZeroUnits"); read from the option
// store when not given.
struct CNevOptions {
    int m_UseNeuroshare = 0;
    std::string m_NeuroshareLibrary;
    int m_ImpSegmentEntities = 1;
    int m_ImpContEntities = 1;
    int m_ImportNeuronalEntities = 1;
    int m_CreateNeuronsForSegments = 1;
    int m_ImpUnsorted = 1;        // later layout: neurons of unit 0
    int m_ImpAdc = 1;             // later layout: periodic samples
    int m_CreateEventsForID0 = 1; // later layout: descriptive event names
    int m_ZeroUnits = 1;          // first layout: neurons of unit 0
};
CNevOptions NevOptionsFromProfile();

int ImportNev(CQelDoc& doc, const std::string& path);
int ImportNev(CQelDoc& doc, const std::string& path, const CNevOptions& options);
// Our own reader over bytes already open; the path names them in messages.
int ReadNevPackets(CQelDoc& doc, IQelByteSource& file, const std::string& path, const CNevOptions& options);
