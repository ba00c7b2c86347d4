// Files that are not regular files (a FIFO, a device, a folder) are refused
// at once by their type: nothing waits for a FIFO's other end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/Archive.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"
#include "tests/support/FifoGuard.h"

namespace {

namespace fs = std::filesystem;

class SpecialFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_Dir = fs::path(QEL_TEST_OUTPUT_DIR) / "specialfiles" / (std::string(info->name()) + "." + std::to_string(::getpid()));
        fs::remove_all(m_Dir);
        fs::create_directories(m_Dir);
    }
    void TearDown() override { fs::remove_all(m_Dir); }

    std::string PathOf(const std::string& name) const { return (m_Dir / name).string(); }

    fs::path m_Dir;
};

TEST_F(SpecialFilesTest, OnlyRegularFilesAreOpenedForReading)
{
    CFifoGuard fifo(PathOf("f.qel"));
    ASSERT_TRUE(fifo.Made());
    std::ofstream(PathOf("plain.qel")) << "QEL1";
    struct Case {
        std::string path;
        bool special;
    };
    const Case cases[] = {{fifo.Path(), true}, {m_Dir.string(), true}, {"/dev/null", true},
                          {PathOf("plain.qel"), false}, {PathOf("missing.qel"), false}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsSpecialFile(c.path), c.special) << c.path;
        bool notRegular = !c.special;
        const int fd = OpenRegularFileForReading(c.path, &notRegular);
        EXPECT_EQ(notRegular, c.special) << c.path;
        EXPECT_EQ(fd >= 0, !c.special && fs::exists(c.path)) << c.path;
        if (fd >= 0) {
            char bytes[4] = {};
            EXPECT_EQ(::read(fd, bytes, 4), 4);
            ::close(fd);
        }
    }
    EXPECT_EQ(NotRegularFileMessage("open", fifo.Path()),
              "Unable to open file " + fifo.Path() + ": it is not a regular file.");
    EXPECT_FALSE(fifo.Fired()) << "a look at the FIFO waited for its other end";
}

TEST_F(SpecialFilesTest, ASaveToAFifoNobodyReadsIsRefusedAtOnce)
{
    CFifoGuard fifo(PathOf("f.txt"));
    ASSERT_TRUE(fifo.Made());
    CSafeFile file(fifo.Path());
    EXPECT_FALSE(file.Open());
    EXPECT_EQ(file.Error(), "Unable to save file " + fifo.Path() + ": it is not a regular file.");
    EXPECT_FALSE(fifo.Fired()) << "the save waited for a reader of the FIFO";
    EXPECT_FALSE(WriteFileSafely(fifo.Path(), "text"));
    EXPECT_FALSE(fifo.Fired());
    // Still a FIFO: nothing was put in its place.
    EXPECT_TRUE(fs::is_fifo(fifo.Path()));
}

TEST_F(SpecialFilesTest, AnArchiveIsNotReadFromAFifoOrAFolder)
{
    CFifoGuard fifo(PathOf("t.qtp"));
    ASSERT_TRUE(fifo.Made());
    for (const std::string& path : {fifo.Path(), m_Dir.string()}) {
        try {
            CArchive ar(path, CArchive::load);
            ADD_FAILURE() << path << " was opened";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to open file " + path + ": it is not a regular file.");
        }
    }
    EXPECT_FALSE(fifo.Fired()) << "the archive waited for a writer of the FIFO";
}

} // namespace
