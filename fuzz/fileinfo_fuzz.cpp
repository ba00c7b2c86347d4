// Any bytes given to the File Info readers of .qel, .plx and .ddt headers:
// some cells or none, every cell inside the grid, never a crash.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "document/DataFile.h"
#include "io/FileInfo.h"

namespace {

void Check(const FileInfo& info)
{
    for (const FileInfoCell& cell : info.m_Cells)
        if (cell.m_Row < 6 || cell.m_Row >= kFileInfoRowLimit || cell.m_Column < 1 || cell.m_Column + cell.m_Span > 21 ||
            cell.m_Row > info.m_LastRow)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CQelMemorySource source(data, size);
    FileInfo info;
    for (const char* path : {"a.qel", "a.PLX", "a.ddt"}) {
        ReadFileInfo(path, source, info);
        Check(info);
    }
    return 0;
}
