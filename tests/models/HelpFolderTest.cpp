// The help folder written from its sources: pages put together, other files
// copied, the groups and the sources' notes left behind; a page no source
// makes any more is removed, while the folder's other files stay, and a run
// with nothing changed rewrites nothing.
#include "models/HelpFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class HelpFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Dir = fs::temp_directory_path() / ("qel_helpfolder_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_Dir);
        m_Sources = m_Dir / "sources";
        m_Output = m_Dir / "help";
        Write(m_Sources / "page.html", "<dl>\n<!--#group one-->\n</dl>\n");
        Write(m_Sources / "groups/one.html", "<dt>One</dt>\n");
        Write(m_Sources / "README.md", "# notes on the sources\n");
        Write(m_Sources / "style.css", "dt { font-weight: bold; }\n");
    }
    void TearDown() override { fs::remove_all(m_Dir); }

    static void Write(const fs::path& path, const std::string& text)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Every file below the output folder, by its path there.
    std::vector<std::string> OutputFiles() const
    {
        std::vector<std::string> files;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_Output))
            if (entry.is_regular_file())
                files.push_back(fs::relative(entry.path(), m_Output).generic_string());
        std::sort(files.begin(), files.end());
        return files;
    }

    fs::path m_Dir, m_Sources, m_Output;
};

// A page renamed or removed in the sources leaves no page behind in an
// existing help folder; what is no page of the help stays.
TEST_F(HelpFolderTest, APageNoSourceMakesIsRemoved)
{
    Write(m_Output / "page.html", "an older build's text");
    Write(m_Output / "renamed-away.html", "a page the sources no longer make");
    Write(m_Output / "notes.txt", "not a page");
    Write(m_Output / "mine/kept.html", "in a folder of its own");
    const HelpFolderRun run = WriteHelpFolder(m_Sources, m_Output);
    EXPECT_EQ(run.m_Errors, std::vector<std::string>());
    EXPECT_EQ(run.m_Removed, std::vector<std::string>{"renamed-away.html"});
    EXPECT_EQ(OutputFiles(), (std::vector<std::string>{"mine/kept.html", "notes.txt", "page.html", "style.css"}));
    EXPECT_EQ(Read(m_Output / "page.html"), "<dl>\n<dt>One</dt>\n</dl>\n");
    EXPECT_EQ(Read(m_Output / "style.css"), "dt { font-weight: bold; }\n");
}

// Only what changed is written again, so a file keeps its time when its text
// is the same.
TEST_F(HelpFolderTest, ARunWithNothingChangedRewritesNothing)
{
    ASSERT_EQ(WriteHelpFolder(m_Sources, m_Output).m_Errors, std::vector<std::string>());
    const fs::file_time_type before = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (const char* name : {"page.html", "style.css"})
        fs::last_write_time(m_Output / name, before);
    HelpFolderRun run = WriteHelpFolder(m_Sources, m_Output);
    EXPECT_EQ(run.m_Errors, std::vector<std::string>());
    EXPECT_EQ(run.m_Written, std::vector<std::string>());
    EXPECT_EQ(run.m_Removed, std::vector<std::string>());
    EXPECT_EQ(fs::last_write_time(m_Output / "page.html"), before);
    EXPECT_EQ(fs::last_write_time(m_Output / "style.css"), before);

    Write(m_Sources / "groups/one.html", "<dt>One, changed</dt>\n");
    run = WriteHelpFolder(m_Sources, m_Output);
    EXPECT_EQ(run.m_Written, std::vector<std::string>{"page.html"});
    EXPECT_EQ(Read(m_Output / "page.html"), "<dl>\n<dt>One, changed</dt>\n</dl>\n");
    EXPECT_NE(fs::last_write_time(m_Output / "page.html"), before);
    EXPECT_EQ(fs::last_write_time(m_Output / "style.css"), before);
}

// A run that cannot read its sources, or cannot put a page together, says so
// and removes nothing on that account: the page stays until its source goes.
TEST_F(HelpFolderTest, AFailedRunKeepsThePagesItCannotJudge)
{
    Write(m_Output / "page.html", "an older build's text");
    Write(m_Output / "other.html", "another page");
    HelpFolderRun run = WriteHelpFolder(m_Dir / "nowhere", m_Output);
    ASSERT_EQ(run.m_Errors.size(), 1u);
    EXPECT_EQ(run.m_Errors[0].rfind("cannot read " + (m_Dir / "nowhere").string() + ": ", 0), 0u) << run.m_Errors[0];
    EXPECT_EQ(OutputFiles(), (std::vector<std::string>{"other.html", "page.html"}));

    Write(m_Sources / "page.html", "<!--#group gone-->\n");
    run = WriteHelpFolder(m_Sources, m_Output);
    EXPECT_EQ(run.m_Errors, std::vector<std::string>{
                                "page.html includes the group \"gone\": add resources/help/groups/gone.html"});
    EXPECT_EQ(run.m_Removed, std::vector<std::string>{"other.html"});
    EXPECT_EQ(Read(m_Output / "page.html"), "an older build's text");
}

} // namespace
