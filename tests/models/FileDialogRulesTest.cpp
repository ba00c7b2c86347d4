// Filter texts, the extension table's rules, the merge order, What's New and
// the folder checks of the options sheets.
#include "models/FileDialogRules.h"
#include "models/OptionsSheetRules.h"
#include "platform/Version.h"
#include "io/import/neuralynx/NeuralynxReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <unistd.h>

namespace {

// Names and patterns alternate between the bars. The patterns replace any parentheses the name
// already has, with blanks for semicolons and * for *.*, and the pairs are joined by two
// semicolons. A name without a pattern accepts all files, as "Odd|" shows.
TEST(FileDialogRulesTest, FilterConversion)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Name|*.a;*.b|", "Name (*.a *.b)"},
        {"Text Files (*.txt)|*.txt|All Files (*.*)|*.*||", "Text Files (*.txt);;All Files (*)"},
        {"All Files (*.*)|*.*||", "All Files (*)"},
        {"Velmora Template Files (*.qtp)|*.qtp|All Files (*.*)|*.*||", "Velmora Template Files (*.qtp);;All Files (*)"},
        {"", ""},
        {"Odd|", "Odd (*)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertFileFilter(c.in), c.out) << c.in;
}

TEST(FileDialogRulesTest, RestoredTableHas26EntriesWithoutStrNtsAbf)
{
    const auto table = RestoredFileAssociations();
    ASSERT_EQ(table.size(), 26u);
    // Checking the first and last entries fixes the order of the table as well as its size.
    EXPECT_EQ(table.front(), (FileAssoc{"QEL", 0}));
    EXPECT_EQ(table.back(), (FileAssoc{"NVT", 17}));
    for (const FileAssoc& entry : table)
        EXPECT_TRUE(entry.m_Extension != "STR" && entry.m_Extension != "NTS" && entry.m_Extension != "ABF");
}

// The extension is trimmed and put in capitals before it is judged, and it stays that way even
// when it is refused. Only ASCII letters are raised, so the bytes of an accented letter come back
// unchanged. Blanks alone trim to nothing and get the message for an empty extension, not the one
// about letters and digits.
TEST(FileDialogRulesTest, NewExtensionRules)
{
    const std::vector<FileAssoc> table = RestoredFileAssociations();
    const struct {
        std::string in;
        std::string normalised;
        std::string message;
    } cases[] = {
        {" abc ", "ABC", ""},
        {"x1", "X1", ""},
        {"a.b", "A.B", "Extension can only contain letters and digits"},
        {"a b", "A B", "Extension can only contain letters and digits"},
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9T\xc3\xa9", "Extension can only contain letters and digits"},
        {"   ", "", "Unable to add empty extension."},
        {"nev", "NEV", "Extension 'NEV' is already registered.\n\nTo edit registered extension, use extensions table in "
                       "this dialog.\n\nTo add a new extension, please specify an extension that is not registered."},
    };
    for (const auto& c : cases) {
        // CheckNewExtension rewrites its argument, so each case works on a copy.
        std::string ext = c.in;
        EXPECT_EQ(CheckNewExtension(ext, table), c.message) << c.in;
        EXPECT_EQ(ext, c.normalised) << c.in;
    }
}

TEST(FileDialogRulesTest, UnknownTypeTextKeepsTheCode)
{
    std::vector<FileAssoc> table = {{"A", 3}, {"B", 4}, {"C", 5}};
    const std::vector<std::string> names = {"zero", "one", "two", "three", "four", "five"};
    // A text is looked up in the names and its position becomes the code: "one" turns A from 3
    // into 1. A text that is not found leaves the code alone, so B keeps 4.
    ApplyExtensionTypeTexts(table, {"one", "nonsense", "Five"}, names);
    EXPECT_EQ(table, (std::vector<FileAssoc>{{"A", 1}, {"B", 4}, {"C", 5}}));
}

TEST(FileDialogRulesTest, MergeSorts)
{
    const std::map<std::string, int64_t> times = {{"/d/b", 20}, {"/d/a", 10}, {"/d/c", 20}, {"/d/e", 5}};
    // Returns false for a path it does not know and leaves the time untouched, so the sort must go
    // by the result and not by the time.
    const FileTimeLookup status = [&](const std::string& path, int64_t& t) {
        auto it = times.find(path);
        if (it == times.end())
            return false;
        t = it->second;
        return true;
    };
    std::vector<std::string> files = {"/d/b", "/d/gone", "/d/a", "/d/c", "/d/e"};
    SortFilesByTime(files, status);
    // Ties (b, c) and the unreadable file keep their order.
    EXPECT_EQ(files, (std::vector<std::string>{"/d/e", "/d/a", "/d/b", "/d/gone", "/d/c"}));

    std::vector<std::string> names = {"/d/b", "/d/B", "/d/a", "/d/\xc3\xa9", "/d/A"};
    SortFilesByName(names);
    // Names are compared byte by byte: capitals come before small letters, and the UTF-8 bytes of
    // an accented letter come after both.
    EXPECT_EQ(names, (std::vector<std::string>{"/d/A", "/d/B", "/d/a", "/d/b", "/d/\xc3\xa9"}));

    // The last argument moves the entry up when true and down when false. A move past either end,
    // or of entry -1, is refused with false.
    EXPECT_TRUE(MoveListEntry(names, 4, true));
    EXPECT_EQ(names[3], "/d/\xc3\xa9");
    EXPECT_FALSE(MoveListEntry(names, 0, true));
    EXPECT_FALSE(MoveListEntry(names, 4, false));
    EXPECT_FALSE(MoveListEntry(names, -1, false));
}

// Gives each test a folder of its own and removes it afterwards. The process id and the test name
// in the folder's name keep runs that overlap from sharing files.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Dir = std::filesystem::temp_directory_path() /
                ("qel_fdr_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_Dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_Dir); }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const auto path = m_Dir / name;
        // Binary mode writes the bytes as given, and the temporary stream closes at the end of
        // this statement, so the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    std::filesystem::path m_Dir;
};

using WhatsNewTest = TempFolder;

TEST_F(WhatsNewTest, ReadsTheFileExactlyCutAndDecoded)
{
    // Starts as true so that the missing file has to set it to false; the next read must then set
    // it back.
    bool ok = true;
    EXPECT_EQ(ReadWhatsNewText((m_Dir / "missing.txt").string(), ok), "");
    EXPECT_FALSE(ok);
    EXPECT_EQ(ReadWhatsNewText(Write("ten.txt", "0123456789"), ok), "0123456789");
    EXPECT_TRUE(ok);
    // A lone E9 byte is not valid UTF-8, so the text is decoded as Windows-1252 and comes back as
    // the two-byte form of the same letter.
    EXPECT_EQ(ReadWhatsNewText(Write("cp1252.txt", "caf\xe9"), ok), "caf\xc3\xa9");
    const std::string big = ReadWhatsNewText(Write("big.txt", std::string(70000, 'x')), ok);
    EXPECT_EQ(big.size(), kMaxWhatsNewBytes);
    // A cut inside a UTF-8 character drops that character, not the decoding.
    const std::string utf8 = ReadWhatsNewText(Write("utf8.txt", std::string(59999, 'y') + "\xc3\xa9z"), ok);
    // The two bytes of the accented letter are numbers 60000 and 60001, with the cut between them.
    // A leftover first byte would make the whole text invalid as UTF-8, so it is dropped before
    // decoding.
    EXPECT_EQ(utf8, std::string(59999, 'y'));
}

using OptionsSheetRulesTest = TempFolder;

TEST_F(OptionsSheetRulesTest, FolderOptions)
{
    // The rules ask about folders through this function, so the caller decides what counts as
    // existing.
    const FolderExists exists = [](const std::string& p) { return std::filesystem::is_directory(p); };
    const std::string real = m_Dir.string();
    std::string folder = real;
    // An empty result means the folder was accepted; it then gets a closing slash, which is not
    // doubled if already there.
    EXPECT_EQ(CheckFolderOption(folder, "/default/", kScriptsFolderMessage, exists), "");
    EXPECT_EQ(folder, real + "/");
    std::string slashed = real + "/";
    EXPECT_EQ(CheckFolderOption(slashed, "/default/", kScriptsFolderMessage, exists), "");
    EXPECT_EQ(slashed, real + "/");
    // An empty folder counts as missing: the message quotes it as it was typed, and the default
    // takes its place in the argument.
    std::string empty;
    EXPECT_EQ(CheckFolderOption(empty, "/default/", kScriptsFolderMessage, exists),
              "Scripts directory '' does not exist.\nDefault scripts directory will be used.");
    EXPECT_EQ(empty, "/default/");
    std::string missing = real + "/nope";
    EXPECT_EQ(CheckFolderOption(missing, "/t/", kTemplatesFolderMessage, exists),
              "Templates directory '" + real + "/nope' does not exist.\nDefault template directory will be used.");
    EXPECT_EQ(missing, "/t/");
    std::string quoted;
    EXPECT_EQ(CheckFolderOption(quoted, "/d/", kScriptsFolderMessageQuoted, exists),
              "Scripts directory \"\" does not exist.\nDefault scripts directory will be used.");
}

TEST_F(OptionsSheetRulesTest, LastDataDir)
{
    const FolderExists exists = [](const std::string& p) { return std::filesystem::is_directory(p); };
    const std::string real = m_Dir.string() + "/";
    std::string last = real;
    // With the option on, a data folder that does not exist falls back to the program folder.
    UpdateLastDataDir(1, "/no/such/folder/", last, "/program/", exists);
    EXPECT_EQ(last, "/program/");
    last = "/elsewhere/";
    UpdateLastDataDir(1, real, last, "/program/", exists);
    EXPECT_EQ(last, real);
    last = real;
    // With the option off the last folder stays, even though the given one does not exist.
    UpdateLastDataDir(0, "/no/such/folder/", last, "/program/", exists);
    EXPECT_EQ(last, real);
    last = real;
    // An empty folder leaves the last one alone, unlike a named folder that is missing.
    UpdateLastDataDir(1, "", last, "/program/", exists);
    EXPECT_EQ(last, real);
}

// Item 0 stands for a stored 1 and item 1 for a stored 0. Both directions must swap, or opening
// and closing the sheet would flip the setting.
TEST(OptionsSheetRules, SelectionChoiceBoxIsInverted)
{
    EXPECT_EQ(SelectionChoiceBox(1), 0);
    EXPECT_EQ(SelectionChoiceBox(0), 1);
    EXPECT_EQ(DontShowVarSelWarningFromBox(1), 0);
    EXPECT_EQ(DontShowVarSelWarningFromBox(0), 1);
}

TEST(OptionsSheetRules, NeuralynxResolutionChoiceShowsWhatTheReaderUses)
{
    const struct {
        // Values from 0 to 6 show their own item, while -1, 7 and 1000 lie outside the list and
        // show item 0.
        int stored, shown;
    } cases[] = {{-1, 0}, {0, 0}, {2, 2}, {6, 6}, {7, 0}, {1000, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(NeuralynxResolutionChoice(c.stored), c.shown) << c.stored;
        // The item shown is the resolution the readers take for the stored value.
        EXPECT_EQ(NeuralynxResolution(c.shown), NeuralynxResolution(c.stored)) << c.stored;
    }
    // Each item names its own resolution.
    ASSERT_EQ(std::size(kNeuralynxResolutionItems), static_cast<size_t>(kNeuralynxResolutionCount));
    for (int i = 0; i < kNeuralynxResolutionCount; ++i)
        EXPECT_EQ(std::string(kNeuralynxResolutionItems[i]).rfind(std::to_string(NeuralynxResolution(i)) + " usec", 0),
                  0u)
            << kNeuralynxResolutionItems[i];
}

TEST(VersionText, AboutLine)
{
    // The compiler's date pads a one-digit day with a blank, which would leave a double gap in the
    // line; two-digit days pass through unchanged.
    EXPECT_EQ(FormatBuildDate("Dec  3 2026"), "Dec 3 2026");
    EXPECT_EQ(FormatBuildDate("Oct 19 2008"), "Oct 19 2008");
    EXPECT_EQ(AboutVersionLine("3.266", "Oct 19 2008"), "Velmora\xC2\xAE  Version 3.266  (built Oct 19 2008)");
}

} // namespace
