// Any bytes given to a Plexon reader (.plx, .spk or .ddt, chosen at build
// time by QEL_FUZZ_FORMAT): a refusal or a document whose variables hold
// together, never a crash. A .plx file is read once in one pass and once
// in two, and both must give the same document.

#include <cstddef>
#include <cstdint>
#include <string>

#include "document/DataFile.h"
#include "fuzz/FuzzChecks.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "document/ReaderKind.h"
#include "fuzz/FuzzReaders.h"
#include "io/ReaderOptions.h"
#include "io/import/ImportReaders.h"
#include "platform/MemoryStatus.h"

namespace {

#define QEL_STRINGIFY2(x) #x
#define QEL_STRINGIFY(x) QEL_STRINGIFY2(x)
const std::string kFormat = QEL_STRINGIFY(QEL_FUZZ_FORMAT);

// Counts of everything the reader produced, for comparing two reads.
std::string Summary(const CQelDoc& doc)
{
    std::string s;
    for (const ParList* list : {&doc.m_Neurons, &doc.m_Events, &doc.m_Waveforms, &doc.m_Continuous,
                                &doc.m_Markers, &doc.m_Intervals}) {
        for (const CPar* var : *list)
            s += var->m_Name + ":" + std::to_string(var->m_Timestamps.size()) + ":" +
                 std::to_string(var->m_Samples.size()) + ";";
        s += "|";
    }
    return s;
}

int Read(CQelDoc& doc, const uint8_t* data, size_t size)
{
    CQelMemorySource source(data, size);
    const ReaderKind kind = kFormat == "plx"   ? ReaderKind::Plx
                            : kFormat == "spk" ? ReaderKind::PlexonSpk
                                               : ReaderKind::PlexonDdt;
    return FuzzRead(kind, doc, source, ImportOptions());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        RegisterImportReaders();
        return true;
    }();
    (void)registered;
    // Plenty of memory: one pass.
    SetMemoryStatusSource([] { return MemoryStatus{64000, 32000}; });
    CQelDoc first;
    const int read = Read(first, data, size);
    if (read)
        CheckDocument(first);
    if (kFormat != "plx")
        return 0;
    // Memory below zero makes any small file large: two passes.
    SetMemoryStatusSource([] { return MemoryStatus{64000, -3}; });
    CQelDoc second;
    const int again = Read(second, data, size);
    if (again)
        CheckDocument(second);
    if (read != again || (read && Summary(first) != Summary(second)))
        __builtin_trap();
    return 0;
}
