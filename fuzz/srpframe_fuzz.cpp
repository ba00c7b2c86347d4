// Any bytes as the stream of the editor link, fed in pieces of changing size:
// frames within the limit or a broken stream, never a crash or an overread.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "scripting/EditorLink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CSrpFrameReader reader;
    size_t position = 0;
    size_t piece = 1;
    while (position < size) {
        const size_t count = piece < size - position ? piece : size - position;
        reader.Append(reinterpret_cast<const char*>(data) + position, count);
        position += count;
        piece = piece * 3 % 17 + 1;
        SrpFrame frame;
        CSrpFrameReader::Result result;
        while ((result = reader.Next(frame)) == CSrpFrameReader::kFrame) {
            if (frame.m_Data.size() > kSrpMaxFrameData)
                std::abort();
            // Every frame goes through what both ends do with it.
            const bool qel = SrpAcceptedByQel(frame);
            const bool editor = SrpAcceptedByEditor(frame);
            if ((qel || editor) && frame.m_Code != SRP_STOP && frame.m_Code != SRP_CLOSE &&
                frame.m_Code != SRP_RUN_DONE && frame.m_Code != SRP_NEW_FILE && frame.m_Code != SRP_RUN_ACTIVE &&
                frame.m_Data.empty())
                std::abort();
            (void)SrpText(frame);
            (void)SrpPidFromText(frame);
        }
        if (result == CSrpFrameReader::kBroken)
            break;
    }
    return 0;
}
