// Any bytes given to the Stranger reader, the ABF reader, the three text readers
// or any other reader of fuzz/FuzzReaders.h whose format needs nothing of its
// own (chosen at build time by QEL_FUZZ_FORMAT): a refusal or a document,
// never a crash. A Stranger file that reads must write and read back the same.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "document/DataFile.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "document/ReaderKind.h"
#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzReaders.h"
#include "io/ReaderOptions.h"
#include "io/export/StrangerWriter.h"
#include "io/import/ImportReaders.h"

namespace {

#define QEL_STRINGIFY2(x) #x
#define QEL_STRINGIFY(x) QEL_STRINGIFY2(x)
const std::string kFormat = QEL_STRINGIFY(QEL_FUZZ_FORMAT);

// The ticks of every variable by kind, in name-independent order: names
// are cut to 32 bytes in the file and may sort differently when read back.
// "AllFile" is left out; the import makes it again from the end tick. So
// are negative ticks: the import drops them, but a negative start tick in
// the header reaches the "StartStop" event it adds afterwards.
std::string Summary(const CQelDoc& doc)
{
    std::string s = std::to_string(doc.m_StartTick) + "|";
    for (const ParList* list : {&doc.m_Neurons, &doc.m_Events, &doc.m_Intervals}) {
        std::vector<std::string> vars;
        for (const CPar* var : *list) {
            if (list == &doc.m_Intervals && var->m_Name == "AllFile")
                continue;
            std::string v;
            for (int32_t t : var->m_Timestamps)
                if (t >= 0)
                    v += std::to_string(t) + ",";
            v += "/";
            for (int32_t t : var->m_Ends)
                v += std::to_string(t) + ",";
            vars.push_back(v);
        }
        std::sort(vars.begin(), vars.end());
        for (const std::string& v : vars)
            s += v + ";";
        s += "|";
    }
    return s;
}

void FuzzStranger(const uint8_t* data, size_t size)
{
    CQelMemorySource source(data, size);
    CQelDoc doc;
    if (!FuzzRead(ReaderKind::StrangerFile, doc, source, ImportOptions()) ||
        !(doc.m_TimestampFrequency <= 1000000.0))
        return;
    // A header with negative or reversed times gives a "StartStop" event the
    // next import drops or moves: such files are read, not compared.
    int32_t start = 0;
    int32_t end = 0;
    std::memcpy(&start, data + 136, sizeof start);
    std::memcpy(&end, data + 140, sizeof end);
    if (start < 0 || end <= start)
        return;
    CQelMemorySink written;
    WriteStrangerFile(doc, written);
    CQelMemorySource again(written.m_Bytes.data(), written.m_Bytes.size());
    CQelDoc back;
    if (!FuzzRead(ReaderKind::StrangerFile, back, again, ImportOptions()) || Summary(back) != Summary(doc)) {
        __builtin_trap();
    }
}

void FuzzText(const uint8_t* data, size_t size)
{
    // The same bytes through each reader, numbers as seconds and as ticks.
    for (int inTicks : {0, 1}) {
        ImportOptions options;
        options.m_Text.m_InTicks = inTicks;
        for (const FuzzedReader& reader : kFuzzedReaders) {
            if (std::string(reader.m_Format) != "text")
                continue;
            CQelMemorySource source(data, size);
            CQelDoc doc;
            FuzzRead(reader.m_Kind, doc, source, options);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        RegisterImportReaders();
        return true;
    }();
    (void)registered;
    if (kFormat == "str") {
        FuzzStranger(data, size);
    } else if (kFormat == "abf") {
        CQelMemorySource source(data, size);
        CQelDoc doc;
        FuzzRead(ReaderKind::Abf, doc, source, ImportOptions());
    } else if (kFormat == "text") {
        FuzzText(data, size);
    } else {
        // Each reader of the format, with the default options.
        bool any = false;
        for (const FuzzedReader& reader : kFuzzedReaders) {
            if (kFormat != reader.m_Format)
                continue;
            any = true;
            CQelMemorySource source(data, size);
            CQelDoc doc;
            if (FuzzRead(reader.m_Kind, doc, source, ImportOptions()))
                CheckDocument(doc);
        }
        if (!any) {
            std::fprintf(stderr, "format %s: no row in kFuzzedReaders (fuzz/FuzzReaders.h)\n", kFormat.c_str());
            std::abort();
        }
    }
    return 0;
}
