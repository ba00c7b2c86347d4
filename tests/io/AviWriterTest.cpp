// The AVI writer against a small RIFF parser: the stream headers, the
// empty chunk at position 0, key frames and the 4 GB refusal.
#include "io/AviWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

// The top byte is made unsigned before its shift, because 0x80 or more shifted by 24 does not fit
// in an int. The caller makes sure that four bytes are there.
std::uint32_t U32(const std::vector<std::uint8_t>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::string Code(const std::vector<std::uint8_t>& b, size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); }

// mkstemp creates the file as well as its name, so an empty file exists on return and the caller
// has to remove it.
std::string TempPath()
{
    char pattern[] = "/tmp/qel-avi-XXXXXX";
    const int fd = mkstemp(pattern);
    close(fd);
    return pattern;
}

TEST(AviWriterTest, WritesHeadersChunksAndIndex)
{
    const std::string path = TempPath();
    CAviWriter avi;
    std::string error;
    ASSERT_TRUE(avi.Open(path, 20, 25, 4, error)) << error;
    std::vector<std::uint8_t> frame(CAviWriter::FrameBytes(20), 0x5A);
    // Only frames 1 and 3 of the four announced are written. Frames 0 and 2 must appear as empty
    // chunks, so that the later ones keep their places in time.
    ASSERT_TRUE(avi.WriteFrame(1, frame.data(), error));
    ASSERT_TRUE(avi.WriteFrame(3, frame.data(), error));
    ASSERT_TRUE(avi.Close(error)) << error;

    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    ASSERT_GT(b.size(), 240u);
    EXPECT_EQ(Code(b, 0), "RIFF");
    // A RIFF size leaves out the 8 bytes of its own code and size field.
    EXPECT_EQ(U32(b, 4), b.size() - 8);
    EXPECT_EQ(Code(b, 8), "AVI ");
    EXPECT_EQ(Code(b, 24), "avih");
    EXPECT_EQ(U32(b, 32), 40000u); // microseconds per frame
    EXPECT_EQ(U32(b, 48), 4u);     // total frames
    EXPECT_EQ(Code(b, 88 + 12), "strh");
    EXPECT_EQ(Code(b, 108), "vids");
    EXPECT_EQ(U32(b, 108 + 20), 1u);  // scale
    EXPECT_EQ(U32(b, 108 + 24), 25u); // rate
    EXPECT_EQ(U32(b, 108 + 32), 4u);  // length
    EXPECT_EQ(Code(b, 164), "strf");
    EXPECT_EQ(U32(b, 172 + 4), 20u);
    EXPECT_EQ(U32(b, 172 + 8), 20u);
    EXPECT_EQ(b[172 + 14], 16);
    // Compression 0 means plain uncompressed pixels; the image size after it is 20 * 20 * 2 = 800
    // bytes.
    EXPECT_EQ(U32(b, 172 + 16), 0u);
    EXPECT_EQ(U32(b, 172 + 20), 800u);
    EXPECT_EQ(Code(b, 220), "movi");
    // The index ends the file: an 8-byte chunk header and four entries of 16 bytes.
    const size_t idx = b.size() - 8 - 64;
    ASSERT_EQ(Code(b, idx), "idx1");
    // 0x10 is the key frame flag, set only on the frames that carry data.
    const std::uint32_t flags[] = {0, 0x10, 0, 0x10};
    const std::uint32_t sizes[] = {0, 800, 0, 800};
    for (size_t k = 0; k < 4; ++k) {
        const size_t e = idx + 8 + 16 * k;
        EXPECT_EQ(Code(b, e), "00db");
        EXPECT_EQ(U32(b, e + 4), flags[k]);
        EXPECT_EQ(U32(b, e + 12), sizes[k]);
        // Index offsets count from the movi code at 220, not from the start of the file.
        EXPECT_EQ(Code(b, 220 + U32(b, e + 8)), "00db");
    }
}

TEST(AviWriterTest, AFileBeyondFourGigabytesIsRefusedBeforeItsFirstFrame)
{
    const std::string path = TempPath();
    // The name is kept but the file removed, so that the access check can tell whether the refused
    // Open created one.
    std::remove(path.c_str());
    CAviWriter avi;
    std::string error;
    // 10000 * 10000 * 2 bytes are 200 MB a frame, 20 GB for 100 frames. With a side of 800 it is
    // 128 MB, and the same writer object then opens.
    EXPECT_FALSE(avi.Open(path, 10000, 20, 100, error));
    EXPECT_NE(error.find("larger than 4 GB"), std::string::npos);
    EXPECT_FALSE(avi.IsOpen());
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    EXPECT_TRUE(avi.Open(path, 800, 20, 100, error));
    std::string closeError;
    EXPECT_TRUE(avi.Close(closeError));
    std::remove(path.c_str());
}

TEST(AviWriterTest, PixelsBecomeRgb555RowsBottomUp)
{
    const std::uint32_t pixels[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}; // 2 x 2, top row first
    std::vector<std::uint8_t> out;
    ToRgb555BottomUp(pixels, 2, 2, out);
    ASSERT_EQ(out.size(), 8u);
    // Joins two bytes, low one first. Each colour keeps its top 5 bits, so full red is 31 << 10 =
    // 0x7C00.
    auto at = [&](size_t k) { return static_cast<unsigned>(out[2 * k] | (out[2 * k + 1] << 8)); };
    EXPECT_EQ(at(0), 0x001Fu); // blue, bottom row first
    EXPECT_EQ(at(1), 0x7FFFu);
    EXPECT_EQ(at(2), 0x7C00u); // red
    EXPECT_EQ(at(3), 0x03E0u); // green
}

} // namespace
