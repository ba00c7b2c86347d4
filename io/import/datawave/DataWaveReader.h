#pragma once

// DataWave record files. Both programs of the maker write one container: a
// 2050-byte file header, 2050-byte record descriptors that give each record
// type its body length, then records of a type byte, a probe or channel byte
// and the body. ImportDataWaveCut reads the records of Discovery (.CUT,
// .UFF); ImportWorkBenchAct those of the older Experimenter's WorkBench
// (.ACT, .CUT). Each hands the other's files over.

#include <string>

class CQelDoc;
class IQelByteSource;

// The "DW" options, read from the option store when not given.
struct CDataWaveOptions {
    int m_Unsorted = 1;  // keep cluster 0 (Discovery) and Autocut unit 0 (WorkBench)
    int m_ImpPos = 1;    // Discovery position records
    int m_ImpCont = 1;   // continuously sampled channels
    int m_NoWarning = 1; // no warning about a record type without descriptor
    int m_EVSpike = 1;   // WorkBench event records become neurons
    int m_EV0 = 1;       // WorkBench event records of cluster 0
};
CDataWaveOptions DataWaveOptionsFromProfile();

int ImportDataWaveCut(CQelDoc& doc, const std::string& path);
int ImportWorkBenchAct(CQelDoc& doc, const std::string& path);
// The same from bytes already open; the path names them in messages. A file
// of the other program is read by the other reader from the same bytes.
int ImportDataWaveCut(CQelDoc& doc, IQelByteSource& file, const std::string& path, const CDataWaveOptions& options);
int ImportWorkBenchAct(CQelDoc& doc, IQelByteSource& file, const std::string& path, const CDataWaveOptions& options);
