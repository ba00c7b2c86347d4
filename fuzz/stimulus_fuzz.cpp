// Any bytes as a stimulus file of the reverse correlation: frames or an error
// text, never a crash, and never more values than the frames asked for.
// The first four bytes choose the layout (characters per pixel, pixels in a
// row, rows in an image) and how many frames are wanted; the rest is the file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "analyses/ReverseCorrelation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    StimulusLayout layout;
    layout.m_CharsPerPixel = 1 + data[0] % 8;
    layout.m_Pixels = 1 + data[1] % 64;
    layout.m_Rows = 1 + data[2] % 16;
    const int64_t maxFrames = data[3] == 255 ? INT64_MAX : data[3];
    std::vector<char> text(data + 4, data + size);
    if (text.empty())
        text.push_back('\n');
    std::FILE* file = fmemopen(text.data(), text.size(), "r");
    if (!file)
        return 0;
    StimulusFrames frames;
    std::string error;
    const int ok = ReadStimulusFrames(file, layout, maxFrames, frames, error);
    std::fclose(file);
    if (!ok) {
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    const int64_t wanted = frames.m_FileFrames < maxFrames ? frames.m_FileFrames : maxFrames;
    const int64_t perFrame = static_cast<int64_t>(layout.m_Rows) * layout.m_Pixels;
    if (frames.m_FileFrames < 1 || frames.m_Values.size() != static_cast<size_t>(wanted * perFrame))
        __builtin_trap();
    return 0;
}
