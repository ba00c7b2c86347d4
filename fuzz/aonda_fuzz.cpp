// Any bytes as one of the small Alpha Omega imports, picked by the first
// byte: an NDA text file, its MAT-file twin, or an .LSM list of data files
// (two small recordings lie beside it). A refusal or a document whose
// variables hold together, never a crash.

#include <cstddef>
#include <cstdint>
#include <string>

#include "document/QelDoc.h"
#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzFiles.h"
#include "io/ReaderOptions.h"
#include "io/import/ImportReaders.h"
#include "io/import/alphaomega/NdaReader.h"

namespace {

// The files a list may name: an NDA text file and a list that names
// itself (which the reader must skip).
void WriteListedFiles()
{
    WriteFuzzFile("first.txt", "\"TIME_UNITS = 0.001\"\n5 1 100 6 2 250\n40 3 10\n");
    WriteFuzzFile("second.txt", "\"TIME_UNITS = 0.0005\"\n\"Absolute time = 2\"\n7 1 30 7 1 30\n");
    WriteFuzzFile("self.lsm", "self.lsm\nfirst.txt\n");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        RegisterImportReaders();
        WriteListedFiles();
        return true;
    }();
    (void)ready;
    if (size == 0)
        return 0;
    CQelDoc doc;
    int read = 0;
    switch (data[0] % 3) {
    case 0:
        read = ImportAlphaOmegaNda(doc, WriteFuzzFile("fuzz.txt", data + 1, size - 1));
        break;
    case 1:
        read = ImportAlphaOmegaMat(doc, WriteFuzzFile("fuzz.mat", data + 1, size - 1));
        break;
    default:
        read = ImportFileList(doc, WriteFuzzFile("fuzz.lsm", data + 1, size - 1), ImportOptions());
        break;
    }
    if (read)
        CheckDocument(doc);
    return 0;
}
