#pragma once

// The Plexon .spk reader: tagged records in which acquisition chips report
// spike and event words against a coarse time counter, grouped in frames.
// A .spk file that does not begin with the version record belongs to Alpha
// Omega and goes to that reader.

#include <string>

class CQelDoc;
class IQelByteSource;

// The chip of an "INT" record's chip code; -1 outside 0 to 12.
int SpkChipIndex(int chipCode);
// The neuron slot of an "LNT" entry's channel code; -1 outside the slots.
int SpkNameSlot(int channelCode);

// The reader (CQelDoc::ImportPlexonSpk).
int ImportPlexonSpk(CQelDoc& doc, const std::string& path);
// The same from bytes already open; the path names them in messages and is
// what the Alpha Omega reader gets.
int ImportPlexonSpk(CQelDoc& doc, IQelByteSource& file, const std::string& path);
