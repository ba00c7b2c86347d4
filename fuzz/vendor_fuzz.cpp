// Any bytes given to the DATAMAX, CORTEX, Alpha Omega .MAP, Alpha Omega
// .SPK/.ISI or DataWave reader (chosen at build time by QEL_FUZZ_FORMAT): a
// refusal or a document whose variables hold together, never a crash. Where
// one target serves two readers, the first byte picks the reader.

#include <cstddef>
#include <cstdint>
#include <string>

#include "document/DataFile.h"
#include "document/QelDoc.h"
#include "fuzz/FuzzChecks.h"
#include "io/import/ImportReaders.h"
#include "io/import/alphaomega/MapReader.h"
#include "io/import/alphaomega/SpkIsiReader.h"
#include "io/import/cortex/CortexReader.h"
#include "io/import/datamax/DatamaxReader.h"
#include "io/import/datawave/DataWaveReader.h"

namespace {

#define QEL_STRINGIFY2(x) #x
#define QEL_STRINGIFY(x) QEL_STRINGIFY2(x)
const std::string kFormat = QEL_STRINGIFY(QEL_FUZZ_FORMAT);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        RegisterImportReaders();
        return true;
    }();
    (void)registered;
    CQelDoc doc;
    int read = 0;
    if (kFormat == "datamax") {
        CQelMemorySource source(data, size);
        read = ImportDatamaxDat(doc, source, "fuzz.001");
    } else if (kFormat == "cortex") {
        CQelMemorySource source(data, size);
        read = ImportCortex(doc, source, "fuzz.1");
    } else if (kFormat == "aomap") {
        CQelMemorySource source(data, size);
        CAlphaOmegaOptions o;
        o.m_CreateZeroFlagEvent = 1;
        read = ImportAlphaOmegaMap(doc, source, "fuzz.map", o);
    } else if (size > 0) {
        // The first byte picks the reader and its options.
        CQelMemorySource source(data + 1, size - 1);
        if (kFormat == "aospk") {
            CAlphaOmegaOptions o;
            o.m_ImpWaves = data[0] & 1;
            read = (data[0] & 2) ? ImportAlphaOmegaIsi(doc, source, "fuzz.isi", o)
                                 : ImportAlphaOmegaSpk(doc, source, "fuzz.spk", o);
        } else {
            CDataWaveOptions o;
            o.m_Unsorted = data[0] & 1;
            o.m_EVSpike = (data[0] >> 2) & 1;
            o.m_NoWarning = (data[0] >> 3) & 1;
            read = (data[0] & 2) ? ImportWorkBenchAct(doc, source, "fuzz.act", o)
                                 : ImportDataWaveCut(doc, source, "fuzz.cut", o);
        }
    }
    if (read)
        CheckDocument(doc);
    return 0;
}
