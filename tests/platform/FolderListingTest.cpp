/*
 * Builds small folder trees on disk and checks what a listing shows of them: folders and files
 * apart, both sorted without regard to case, and whether a folder has anything to expand. The
 * tests without the fixture check the sorting and the handling of path and extension texts, and
 * touch no disk. The fixture gives each of its tests an own root folder and clears it away at the
 * end.
 */
#include "platform/FolderListing.h"
#include "platform/Helpers.h"
#include "platform/SortStringArray.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class FolderListingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep runs side by side out of each other's folders.
        m_Root = fs::temp_directory_path() /
                 ("qel-folders-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_Root);
        fs::create_directories(m_Root);
    }
    void TearDown() override
    {
        std::error_code ec;
        // A test may leave this folder without any permission, and its content could then not be
        // removed. Where there is no such folder, the error code takes the failure and nothing is
        // thrown.
        fs::permissions(m_Root / "locked", fs::perms::owner_all, ec);
        fs::remove_all(m_Root, ec);
    }
    // Creates no parent folder: for a path with a slash, Folder must come first, or the file is
    // silently not written.
    void File(const std::string& rel) { std::ofstream(m_Root / rel) << "x"; }
    void Folder(const std::string& rel) { fs::create_directories(m_Root / rel); }
    std::string Path(const std::string& rel = {}) const { return (m_Root / rel).string(); }

    fs::path m_Root;
};

} // namespace

TEST(SortStringArray, IgnoresCaseAndKeepsEqualsInOrder)
{
    CSortStringArray names{"gamma", "Beta", "alpha", "B", "b", "beta", "_x", "Alpha"};
    names.Sort();
    // Names equal but for case stay as given: alpha before Alpha, B before b. The underscore comes
    // first because it sorts before the small letters; compared in capitals it would come last.
    EXPECT_EQ(names, (CSortStringArray{"_x", "alpha", "Alpha", "B", "b", "Beta", "beta", "gamma"}));
    CSortStringArray one{"Z"};
    one.Sort();
    EXPECT_EQ(one.front(), "Z");
    CSortStringArray none;
    none.Sort();
    EXPECT_TRUE(none.empty());
}

TEST_F(FolderListingTest, FoldersAndFilesSortedApart)
{
    Folder("gamma");
    Folder("Beta");
    File("alpha");
    File("Zed.plx");
    File("b.qsc");
    FolderEntries e = ListFolder(Path(), true);
    EXPECT_EQ(e.m_Folders, (CSortStringArray{"Beta", "gamma"}));
    // Plain byte order would put Zed.plx first, as capitals precede small letters there.
    EXPECT_EQ(e.m_Files, (CSortStringArray{"alpha", "b.qsc", "Zed.plx"}));
    e = ListFolder(Path(), false);
    EXPECT_EQ(e.m_Folders.size(), 2u);
    EXPECT_TRUE(e.m_Files.empty());
}

TEST_F(FolderListingTest, DanglingLinksAndUnreadableFoldersAreSkipped)
{
    Folder("locked/inside");
    File("real.txt");
    fs::create_symlink(m_Root / "nowhere", m_Root / "dangling");
    fs::create_symlink(m_Root / "real.txt", m_Root / "link.txt");
    fs::create_directory_symlink(m_Root / "locked", m_Root / "folderlink");
    FolderEntries e = ListFolder(Path(), true);
    // A link counts as what it points to, so folderlink is listed with the folders and link.txt
    // with the files; the dangling link is in neither list.
    EXPECT_EQ(e.m_Folders, (CSortStringArray{"folderlink", "locked"}));
    EXPECT_EQ(e.m_Files, (CSortStringArray{"link.txt", "real.txt"}));

    fs::permissions(m_Root / "locked", fs::perms::none);
    if (::geteuid() != 0) { // root reads anything
        EXPECT_TRUE(ListFolder(Path("locked"), true).m_Folders.empty());
        EXPECT_FALSE(FolderHasContent(Path("locked"), true));
    }
    // A folder that does not exist gives an empty listing, not an exception.
    EXPECT_TRUE(ListFolder(Path("missing"), true).m_Files.empty());
}

TEST_F(FolderListingTest, ContentForTheExpandButton)
{
    Folder("empty");
    Folder("hidden");
    File("hidden/.secret");
    Folder("sub/deeper");
    Folder("files");
    File("files/a.qsc");
    EXPECT_FALSE(FolderHasContent(Path("empty"), true));
    // A folder with nothing but a hidden file counts as having no content, although the file was
    // asked for.
    EXPECT_FALSE(FolderHasContent(Path("hidden"), true));
    EXPECT_TRUE(FolderHasContent(Path("sub"), false));
    EXPECT_TRUE(FolderHasContent(Path("files"), true));
    // The same folder has content only when files count; the subfolder in sub counts either way.
    EXPECT_FALSE(FolderHasContent(Path("files"), false));
    // Hidden files are still listed once the folder is opened.
    EXPECT_EQ(ListFolder(Path("hidden"), true).m_Files, (CSortStringArray{".secret"}));
}

TEST(FolderListing, ExtensionFilter)
{
    // The filter is put in capitals once, and the names are then matched without regard to case:
    // x.qel passes the entry given as .Qel.
    const std::vector<std::string> filter = UpperCaseFilter({".plx", ".Qel"});
    EXPECT_EQ(filter, (std::vector<std::string>{".PLX", ".QEL"}));
    const std::pair<const char*, bool> cases[] = {
        {"a.plx", true}, {"A.PLX", true}, {"x.qel", true}, {"notes", false},
        {"notes.txt", false}, {"a.plx.bak", false}, {"a.plx0", false}, {"dir.v2/file", false},
    };
    // Only the last extension counts, and it must match in full: a.plx.bak and a.plx0 both fail.
    for (const auto& [name, passes] : cases)
        EXPECT_EQ(PassesExtensionFilter(name, filter), passes) << name;
    // An empty filter lets everything through, even a name without an extension.
    EXPECT_TRUE(PassesExtensionFilter("notes", {}));
    EXPECT_EQ(UpperExtension("a.b.qtp"), ".QTP");
    EXPECT_EQ(UpperExtension("none"), "");
    // Only the file name counts: a dot in a folder name is no extension.
    EXPECT_EQ(UpperExtension("/data/run.v2/file"), "");
    EXPECT_EQ(UpperExtensionWithoutDot("/data/run.v2/a.plx"), "PLX");
    EXPECT_EQ(UpperExtensionWithoutDot("a."), "");
    EXPECT_EQ(UpperExtensionWithoutDot("none"), "");
    EXPECT_EQ(UpperTail("x.qtp", 4), ".QTP");
    // A text shorter than the wanted tail is returned whole.
    EXPECT_EQ(UpperTail("ab", 4), "AB");
    EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
    EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
}
