#pragma once

// The Plexon .spk reader: tagged records in which acquisition chips report
// spike and event words against a coarse time counter, grouped in frames.
// A .spk file that does not begin with the version record belongs to Alpha
// Omega and goes to that reader.

#include <string>

class CQelDoc;
class IQelByteSource;
struct ImportOptions;

// The chip of an "INT" record's chip code; -1 outside 0 to 12.
int SpkChipIndex(int chipCode);
// The neuron slot of an "LNT" entry's channel code; -1 outside the slots.
int SpkNameSlot(int channelCode);

// The reader (CQelDoc::ImportPlexonSpk). A file that is not Plexon's goes to
// the Alpha Omega reader with the options.
int ImportPlexonSpk(CQelDoc& doc, const std::string& path, const ImportOptions& options);
// The same from bytes already open; the path names them in messages and is
// what the Alpha Omega reader gets.
int ImportPlexonSpk(CQelDoc& doc, IQelByteSource& file, const std::string& path, const ImportOptions& options);
