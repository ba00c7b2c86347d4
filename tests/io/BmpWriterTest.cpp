/*
 * Checks WriteBmpFile by its results: the bytes of a picture it wrote, the error text it hands
 * back, and what is left of a file that stood at the path before. The pictures go to the temporary
 * folder under names that begin with the process id, so test runs at the same time do not share a
 * file. The failure tests compare whole messages, so a change of wording in the writer needs the
 * same change here.
 */
#include "io/BmpWriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "tests/support/InChild.h"

namespace {

// Joins four bytes, lowest first: CC BB AA FF gives 0xFFAABBCC. The top byte is widened to
// unsigned before the shift, because as a plain int a value of 0x80 or more would run into the
// sign bit. The caller must make sure that at + 3 lies inside the vector.
std::uint32_t Read32(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::filesystem::path TempPath(const char* name) {
    return std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + name);
}

} // namespace

TEST(BmpWriter, WritesHeadersAndBottomUpRows) {
    const std::uint32_t pixels[] = {0xFF112233, 0xFF445566, 0xFF778899,   // top row
                                    0xFFAABBCC, 0xFFDDEEFF, 0xFF000000};  // bottom row
    const auto path = TempPath("qel_bmp_writer.bmp");
    std::string error;
    ASSERT_TRUE(WriteBmpFile(path.string(), 3, 2, pixels, error)) << error;
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Headers of 14 and 40 bytes, then 3 x 2 pixels of 4 bytes. Rows of 4-byte pixels need no
    // padding. This is an assertion because the reads below index the bytes unchecked.
    ASSERT_EQ(bytes.size(), 54u + 24u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(Read32(bytes, 2), 78u);
    EXPECT_EQ(Read32(bytes, 10), 54u); // pixel offset
    EXPECT_EQ(Read32(bytes, 14), 40u);
    EXPECT_EQ(Read32(bytes, 18), 3u);
    EXPECT_EQ(Read32(bytes, 22), 2u);
    EXPECT_EQ(bytes[28], 32);
    EXPECT_EQ(Read32(bytes, 30), 0u); // BI_RGB
    // The first stored row is the picture's bottom row, each pixel B, G, R, A.
    EXPECT_EQ(Read32(bytes, 54), 0xFFAABBCCu);
    EXPECT_EQ(bytes[54], 0xCC);
    // A stored row takes 3 x 4 = 12 bytes, so the second one, the picture's top row, begins at
    // byte 66.
    EXPECT_EQ(Read32(bytes, 54 + 12), 0xFF112233u);
    std::filesystem::remove(path);
}

TEST(BmpWriter, ReportsFailures) {
    const std::uint32_t pixel = 0;
    std::string error;
    const std::string unwritable = "/nonexistent-folder/picture.bmp";
    EXPECT_FALSE(WriteBmpFile(unwritable, 1, 1, &pixel, error));
    EXPECT_EQ(error, "Unable to save file " + unwritable + ": No such file or directory.");
    error.clear();
    const auto path = TempPath("qel_bmp_empty.bmp");
    EXPECT_FALSE(WriteBmpFile(path.string(), 0, 5, &pixel, error));
    EXPECT_FALSE(error.empty());
    // A picture without width is refused without leaving an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Each failure says why, and that the old picture was kept (once all of them
// said only "Unable to write file <path>").
TEST(BmpWriter, FailuresSayWhyAndThatTheOldFileWasKept) {
    const std::vector<std::uint32_t> pixels(64 * 64, 0xFF204080u);
    const auto path = TempPath("qel_bmp_kept.bmp");
    const std::string old = "the old picture";
    const auto writeOld = [&] {
        // The file is removed first because the read-only one from the first part could not be
        // opened for writing again.
        std::filesystem::remove(path);
        std::ofstream(path, std::ios::binary) << old;
    };
    const auto contents = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    // A read-only file.
    writeOld();
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    std::string error;
    EXPECT_FALSE(WriteBmpFile(path.string(), 64, 64, pixels.data(), error));
    EXPECT_EQ(error, "Unable to save file " + path.string() + ": the file is read-only. The file was not changed.");
    EXPECT_EQ(contents(), old);

    // A size limit on files below the picture's size; a full disk fails the
    // same write with its own reason.
    writeOld();
    // The limit is set in a child process because it would otherwise hold for the rest of the test
    // run: a lowered hard limit cannot be raised again without privileges. The picture needs 54 +
    // 64 x 64 x 4 = 16438 bytes, far more than the 1000 allowed.
    const std::string report = InChild([&] {
        const struct rlimit limit {1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string childError;
        return WriteBmpFile(path.string(), 64, 64, pixels.data(), childError) ? "written" : childError;
    });
    EXPECT_EQ(report, "Unable to write file " + path.string() + ": " + std::strerror(EFBIG) +
                          ". The file was not changed.");
    EXPECT_EQ(contents(), old);
    std::filesystem::remove(path);
}
