// Any bytes as two data files merged into one document. The first byte picks
// each file's format (.qel, .map, .plx or .abf) and the merge options; the
// next two give the length of the first file. Never a crash; what was merged
// holds together, and the merge list is used up.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "document/QelDoc.h"
#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzFiles.h"
#include "io/ReaderOptions.h"
#include "io/import/ImportReaders.h"
#include "io/merge/MergeFiles.h"
#include "platform/AppServices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        RegisterImportReaders();
        return true;
    }();
    (void)registered;
    if (size < 3)
        return 0;
    static const char* const kExtensions[] = {".qel", ".map", ".plx", ".abf"};
    const uint8_t pick = data[0];
    const size_t firstSize = std::min<size_t>(size - 3, size_t{data[1]} | size_t{data[2]} << 8);
    const uint8_t* first = data + 3;
    const std::string a = WriteFuzzFile(std::string("a") + kExtensions[pick & 3], first, firstSize);
    const std::string b =
        WriteFuzzFile(std::string("b") + kExtensions[(pick >> 2) & 3], first + firstSize, size - 3 - firstSize);

    ImportOptions options;
    options.m_Merge.m_NoShift = (pick >> 4) & 1;
    options.m_Merge.m_MapSameTime = (pick >> 5) & 1;
    options.m_Merge.m_Gap = (pick >> 6) * 0.5;
    GetAppServices().MergeFileList() = {a, b};
    CQelDoc doc;
    if (MergeFiles(doc, options))
        CheckDocument(doc);
    if (!GetAppServices().MergeFileList().empty())
        __builtin_trap(); // the list is used up whatever happens
    return 0;
}
