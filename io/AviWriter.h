#pragma once
// Uncompressed AVI files as the 3D viewer's animation export writes them:
// RIFF 'AVI ' with one video stream of 16-bit BI_RGB frames (RGB555, rows
// bottom-up), '00db' chunks in 'movi' and an 'idx1' index.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/SafeFile.h"

// The file is written beside its target and takes its place at Close, so a
// failed or abandoned animation leaves an old file of that name whole.
class CAviWriter {
public:
    CAviWriter() = default;
    ~CAviWriter();
    CAviWriter(const CAviWriter&) = delete;
    CAviWriter& operator=(const CAviWriter&) = delete;

    // Bytes of one frame of that side: DibRowBytes(16 x side) x side.
    static std::uint32_t FrameBytes(int side);
    // Size of the whole file for a stream of that many positions.
    static std::uint64_t FileBytes(int side, int positions);

    // Creates the file for a stream of up to maxPositions positions; false
    // with a message when it cannot be made or would pass 4 GB.
    bool Open(const std::string& path, int side, int framesPerSecond, int maxPositions, std::string& error);
    bool IsOpen() const { return m_File != nullptr; }
    // One key frame at the position; skipped positions become empty chunks
    // without the key flag. pixels: FrameBytes(side) bytes.
    bool WriteFrame(int position, const std::uint8_t* pixels, std::string& error);
    // Writes the index and the final sizes and closes the file.
    bool Close(std::string& error);

private:
    bool WriteChunk(const std::uint8_t* data, std::uint32_t size, bool key);
    void Abandon();

    struct IndexEntry {
        std::uint32_t m_Flags;
        std::uint32_t m_Offset;
        std::uint32_t m_Size;
    };
    std::FILE* m_File = nullptr;
    std::unique_ptr<CSafeFile> m_Safe; // the new file and its target
    std::string m_Path;
    int m_Side = 0;
    int m_Rate = 1;
    std::uint32_t m_FrameBytes = 0;
    long m_MoviStart = 0; // file offset of the 'movi' type code
    std::vector<IndexEntry> m_Index;
};

// A frame of 0xAARRGGBB pixels (rows top-down) as RGB555 rows bottom-up,
// each row padded to 32 bits.
void ToRgb555BottomUp(const std::uint32_t* pixels, int width, int height, std::vector<std::uint8_t>& out);
