#pragma once

// RC Electronics recordings: 16-bit DATAMAX files (a 1904-byte header, one
// header per board, sweeps of interleaved samples from 64 KB on) and 12-bit
// recordings (a 1024-byte .prm parameter file beside a .dat file of frames).
// Every channel becomes one continuous variable with one fragment at tick 0.

#include <functional>
#include <string>

class CQelDoc;
class IQelByteSource;

int ImportDatamaxDat(CQelDoc& doc, const std::string& path);
// The 16-bit layout from bytes already open; the path names them in messages.
int ImportDatamaxDat(CQelDoc& doc, IQelByteSource& file, const std::string& path);
int ImportDatamaxPrm(CQelDoc& doc, const std::string& path);

// Asks for the sampling interval in microseconds when a .prm file has none
// ("RCE File Sampling Interval", proposing 100); false when the user
// cancels. The GUI installs its dialog; without one such files are refused.
using RceIntervalAsker = std::function<bool(int proposed, double& microseconds)>;
void SetRceIntervalAsker(RceIntervalAsker asker);
