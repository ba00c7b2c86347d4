// The program's own folders are made for the user alone: missing folders
// come 0700, a private folder that let others in is narrowed, and a link or
// a file in its place is refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/PrivateFolder.h"

namespace {

namespace fs = std::filesystem;

class PrivateFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "qel-private-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_Root = pattern;
        m_Umask = ::umask(022); // what most users have: folders would come 0755
    }
    void TearDown() override
    {
        ::umask(m_Umask);
        std::error_code ec;
        fs::remove_all(m_Root, ec);
    }
    static unsigned Mode(const fs::path& path)
    {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 01000;
    }

    fs::path m_Root;
    mode_t m_Umask = 022;
};

TEST_F(PrivateFolderTest, MissingFoldersComePrivate)
{
    for (bool narrow : {false, true}) {
        const fs::path base = m_Root / (narrow ? "p" : "f");
        const fs::path folder = base / ".cache" / "Qel";
        std::string error;
        EXPECT_TRUE(narrow ? MakePrivateFolder(folder.string() + "/", &error) : MakeFolderPath(folder.string(), &error))
            << error;
        EXPECT_EQ(Mode(base), 0700u);
        EXPECT_EQ(Mode(base / ".cache"), 0700u);
        EXPECT_EQ(Mode(folder), 0700u);
        // Again: nothing changes, nothing fails.
        EXPECT_TRUE(narrow ? MakePrivateFolder(folder.string()) : MakeFolderPath(folder.string()));
        EXPECT_EQ(Mode(folder), 0700u);
    }
}

TEST_F(PrivateFolderTest, AnOpenFolderOfOurOwnIsNarrowedAChosenOneIsNot)
{
    const fs::path ours = m_Root / "Qel";
    const fs::path chosen = m_Root / "Shared Templates";
    for (const fs::path& folder : {ours, chosen}) {
        fs::create_directory(folder);
        ::chmod(folder.c_str(), 0755);
    }
    EXPECT_TRUE(MakePrivateFolder(ours.string()));
    EXPECT_EQ(Mode(ours), 0700u);
    EXPECT_TRUE(MakeFolderPath(chosen.string()));
    EXPECT_EQ(Mode(chosen), 0755u);
}

TEST_F(PrivateFolderTest, ALinkOrAFileIsRefused)
{
    const fs::path elsewhere = m_Root / "elsewhere";
    fs::create_directory(elsewhere);
    ::chmod(elsewhere.c_str(), 0755);
    fs::create_directory_symlink(elsewhere, m_Root / "link");
    std::ofstream(m_Root / "file") << "x";
    std::string error;
    EXPECT_FALSE(MakePrivateFolder((m_Root / "link").string(), &error));
    EXPECT_NE(error.find("not a private folder"), std::string::npos) << error;
    EXPECT_EQ(Mode(elsewhere), 0755u);
    EXPECT_FALSE(MakePrivateFolder((m_Root / "file").string(), &error));
    EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
    EXPECT_FALSE(MakeFolderPath((m_Root / "file" / "below").string(), &error));
    EXPECT_FALSE(MakeFolderPath("", &error));
}

} // namespace
