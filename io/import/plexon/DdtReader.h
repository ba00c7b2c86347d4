#pragma once

// The Plexon .ddt reader: a 432-byte header, then interleaved 16-bit samples
// of every channel, read into one continuous variable per channel.

#include <string>

class CQelDoc;
class IQelByteSource;

// The reader (CQelDoc::ImportPlexonDdt): 1 when the document holds the file's data.
int ImportPlexonDdt(CQelDoc& doc, const std::string& path);
// The same from bytes already open; the path names them in messages.
int ImportPlexonDdt(CQelDoc& doc, IQelByteSource& file, const std::string& path);
