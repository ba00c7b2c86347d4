#pragma once

// The Stranger .str writer (File > Export Data > As a Stranger File...):
// neurons, events and interval variables but "AllFile". The file keeps the
// tick in whole microseconds, so a frequency whose tick is not whole is read
// back slightly off; the save says so, and refuses frequencies above 1 MHz.

#include <string>

class CQelDoc;
class IQelByteSink;

// The tick duration the file holds: 10^6 / frequency rounded half up.
int StrangerTickMicroseconds(double frequency);

// Writes the document to the path (a new file renamed over an old one, so a
// failed save leaves the old file). Messages are shown here; 1 on success.
int ExportStrangerFile(CQelDoc& doc, const std::string& path);
// The bytes of the file; throws CDataFileError when the sink fails.
void WriteStrangerFile(CQelDoc& doc, IQelByteSink& sink);
