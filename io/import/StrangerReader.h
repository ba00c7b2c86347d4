#pragma once

// The Stranger .str reader (CQelDoc::ReadStrangerFile): neurons, events and
// interval variables. Offsets and counts are checked against the file before
// anything is allocated.

#include <string>

class CQelDoc;
class IQelByteSource;

int ReadStrangerFile(CQelDoc& doc, const std::string& path);
// The same from bytes already open; the path names them in messages.
int ReadStrangerFile(CQelDoc& doc, IQelByteSource& file, const std::string& path);
