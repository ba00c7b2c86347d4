#pragma once

// Data files of the CORTEX behavioural-experiment system: trials of a fixed
// header, event times, event codes, eye samples and a skipped block, laid end
// to end on one time axis with one second between trials.

#include <string>

class CQelDoc;
class IQelByteSource;

int ImportCortex(CQelDoc& doc, const std::string& path);
// The same from bytes already open; the path names them in messages.
int ImportCortex(CQelDoc& doc, IQelByteSource& file, const std::string& path);
