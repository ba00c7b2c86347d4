// Any bytes given to the DATAMAX, CORTEX, Alpha Omega .MAP, Alpha Omega
// .SPK/.ISI or DataWave reader (chosen at build time by QEL_FUZZ_FORMAT): a
// refusal or a document whose variables hold together, never a crash. Where
// one target serves two readers, the first byte picks the reader.

#include <cstddef>
#include <cstdint>
#include <string>

#include "document/DataFile.h"
#include "document/QelDoc.h"
#include "document/ReaderKind.h"
#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzReaders.h"
#include "io/ReaderOptions.h"
#include "io/import/ImportReaders.h"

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
    ImportOptions options;
    if (kFormat == "datamax") {
        CQelMemorySource source(data, size);
        read = FuzzRead(ReaderKind::DatamaxDat, doc, source, options);
    } else if (kFormat == "cortex") {
        CQelMemorySource source(data, size);
        read = FuzzRead(ReaderKind::Cortex, doc, source, options);
    } else if (kFormat == "aomap") {
        CQelMemorySource source(data, size);
        options.m_AlphaOmega.m_CreateZeroFlagEvent = 1;
        read = FuzzRead(ReaderKind::AlphaOmega, doc, source, options);
    } else if (size > 0) {
        // The first byte picks the reader and its options.
        CQelMemorySource source(data + 1, size - 1);
        if (kFormat == "aospk") {
            options.m_AlphaOmega.m_ImpWaves = data[0] & 1;
            read = FuzzRead((data[0] & 2) ? ReaderKind::AlphaOmegaIsi : ReaderKind::AlphaOmegaSpk, doc, source,
                            options);
        } else {
            CDataWaveOptions& o = options.m_DataWave;
            o.m_Unsorted = data[0] & 1;
            o.m_EVSpike = (data[0] >> 2) & 1;
            o.m_NoWarning = (data[0] >> 3) & 1;
            read = FuzzRead((data[0] & 2) ? ReaderKind::WorkBenchAct : ReaderKind::DataWaveCut, doc, source, options);
        }
    }
    if (read)
        CheckDocument(doc);
    return 0;
}
