// Any bytes given to the Spike2, NEV or Neuralynx reader (chosen at build
// time by QEL_FUZZ_FORMAT): a refusal or a document whose variables hold
// together, never a crash. The Neuralynx reader reads a folder, so its
// bytes go to a file of a private folder, removed at exit; the first byte
// picks the kind.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "document/DataFile.h"
#include "document/QelDoc.h"
#include "document/ReaderKind.h"
#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzReaders.h"
#include "io/ReaderOptions.h"
#include "io/import/ImportReaders.h"
#include "io/import/neuralynx/NeuralynxReader.h"

namespace {

#define QEL_STRINGIFY2(x) #x
#define QEL_STRINGIFY(x) QEL_STRINGIFY2(x)
const std::string kFormat = QEL_STRINGIFY(QEL_FUZZ_FORMAT);

int ReadNeuralynx(CQelDoc& doc, const uint8_t* data, size_t size)
{
    static const char* const kExtensions[] = {".ncs", ".nse", ".nst", ".ntt", ".nev", ".nts", ".nvt", ".t"};
    // A folder inside the process's private one, which goes at exit.
    static const std::filesystem::path folder = std::filesystem::path(FuzzFolder()) / "lynx";
    if (size == 0)
        return 0;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / (std::string("rec") + kExtensions[data[0] % 8]);
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    // Big-endian .t files are read only when the options ask for them; bit
    // 16 counts the ticks from the earliest timestamp.
    ImportOptions options;
    options.m_Neuralynx.m_LynxUseTT = data[0] % 8 == 7 ? 0 : 1;
    options.m_Neuralynx.m_LynxImportWaves = (data[0] & 8) != 0 ? 1 : 0;
    options.m_Neuralynx.m_LynxUseMinTSAsBeg = (data[0] & 16) != 0 ? 1 : 0;
    return ImportNeuralynx(doc, file.string(), options);
}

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
    CQelMemorySource source(data, size);
    if (kFormat == "smr") {
        read = FuzzRead(ReaderKind::Spike2, doc, source, ImportOptions());
    } else if (kFormat == "nev") {
        read = FuzzRead(ReaderKind::Nev, doc, source, ImportOptions());
    } else {
        read = ReadNeuralynx(doc, data, size);
    }
    if (read)
        CheckDocument(doc);
    return 0;
}
