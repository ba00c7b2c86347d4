#pragma once

// DataWave record files. Both programs of the maker write one container: a
// 2050-byte file header, 2050-byte record descriptors that give each record
// type its body length, then records of a type byte, a probe or channel byte
// and the body. ImportDataWaveCut reads the records of Discovery (.CUT,
// .UFF); ImportWorkBenchAct those of the older Experimenter's WorkBench
// (.ACT, .CUT). Each hands the other's files over.

#include "io/import/ImportOptions.h"

#include <string>

class CQelDoc;
class IQelByteSource;

// The "DW" options, read from the option store when not given.
struct CDataWaveOptions {
    int m_Unsorted = kDwUnsorted.def;   // keep cluster 0 (Discovery) and Autocut unit 0 (WorkBench)
    int m_ImpPos = kDwImpPos.def;       // Discovery position records
    int m_ImpCont = kDwImpCont.def;     // continuously sampled channels
    int m_NoWarning = kDwNoWarning.def; // no warning about a record type without descriptor
    int m_EVSpike = kDwEVSpike.def;     // WorkBench event records become neurons
    int m_EV0 = kDwEV0.def;             // WorkBench event records of cluster 0
    OptionBindings Bindings()
    {
        return {BindOption(kDwUnsorted, m_Unsorted),   BindOption(kDwImpPos, m_ImpPos), BindOption(kDwImpCont, m_ImpCont),
                BindOption(kDwNoWarning, m_NoWarning), BindOption(kDwEVSpike, m_EVSpike), BindOption(kDwEV0, m_EV0)};
    }
};
int ImportDataWaveCut(CQelDoc& doc, const std::string& path, const CDataWaveOptions& options);
int ImportWorkBenchAct(CQelDoc& doc, const std::string& path, const CDataWaveOptions& options);
// The same from bytes already open; the path names them in messages. A file
// of the other program is read by the other reader from the same bytes.
int ImportDataWaveCut(CQelDoc& doc, IQelByteSource& file, const std::string& path, const CDataWaveOptions& options);
int ImportWorkBenchAct(CQelDoc& doc, IQelByteSource& file, const std::string& path, const CDataWaveOptions& options);
