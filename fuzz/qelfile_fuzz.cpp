// Any bytes given to the .qel reader: an error or variables, never a crash.
// What reads must also write, and the written file must read back and write
// again to the same bytes.

#include <cstddef>
#include <cstdint>

#include "document/DataFile.h"
#include "document/Par.h"

namespace {

bool WriteBack(QelFileContents& contents, std::vector<uint8_t>& bytes)
{
    std::array<std::vector<CPar*>, kQelKindCount> lists;
    QelWriteSource source;
    source.m_Comment = contents.m_Header.m_Comment;
    source.m_TimestampFrequency = contents.m_Header.m_TimestampFrequency;
    source.m_StartTick = contents.m_Header.m_StartTick;
    source.m_EndTick = contents.m_Header.m_EndTick;
    for (size_t k = 0; k < lists.size(); ++k) {
        for (auto& var : contents.m_Vars[k])
            lists[k].push_back(var.get());
        source.m_Lists[k] = &lists[k];
    }
    try {
        CDataFileWriter writer(source);
        CQelMemorySink sink;
        writer.Write(sink);
        if (static_cast<int64_t>(sink.m_Bytes.size()) != writer.GetFileSize()
            || CDataFileWriter::EstimateSize(source) != static_cast<double>(writer.GetFileSize()))
            __builtin_trap();
        bytes = std::move(sink.m_Bytes);
        return true;
    } catch (const CDataFileError&) {
        return false;
    }
}

bool ReadBytes(const uint8_t* data, size_t size, QelFileContents& contents)
{
    CDataFileReader reader;
    CQelMemorySource source(data, size);
    try {
        reader.Read(source, contents);
        return true;
    } catch (const CDataFileError&) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QelFileContents first;
    if (!ReadBytes(data, size, first))
        return 0;
    std::vector<uint8_t> written;
    // Whatever the reader accepts, the writer must accept.
    if (!WriteBack(first, written))
        __builtin_trap();
    QelFileContents second;
    if (!ReadBytes(written.data(), written.size(), second))
        __builtin_trap();
    std::vector<uint8_t> again;
    if (!WriteBack(second, again) || again != written)
        __builtin_trap();
    return 0;
}
