// The tab-separated text files of numerical results.
#include "io/export/NumResultsText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Binary mode hands back the bytes as they stand on disk, so the comparisons below cover the exact
// line ends. A file that could not be opened reads as an empty string.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Header row 0 "c1".."cC", data rows "r.c".
NumTextTable Grid(int rows, int columns, bool withTitles)
{
    NumTextTable t;
    // Row 0 is the title row, so a table with titles spans rows 0 to `rows`, one line more than
    // its data rows.
    t.m_FirstRow = withTitles ? 0 : 1;
    t.m_LastRow = rows;
    t.m_FirstColumn = 1;
    t.m_LastColumn = columns;
    t.m_Cell = [](int row, int column, std::string& text) {
        text = row == 0 ? "c" + std::to_string(column) : std::to_string(row) + "." + std::to_string(column);
        return true;
    };
    return t;
}

class NumResultsTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process number in the name keeps test processes running at the same time out of each
        // other's directory, which TearDown removes with everything in it.
        m_Dir = fs::temp_directory_path() / ("qel_numtext_" + std::to_string(::getpid()));
        fs::create_directories(m_Dir);
    }
    void TearDown() override { fs::remove_all(m_Dir); }
    fs::path m_Dir;
};

} // namespace

TEST_F(NumResultsTextTest, TitlesAndTwoRowsMakeThreeLinesWithoutFinalBreak)
{
    const fs::path path = m_Dir / "r.txt";
    const NumTextResult r = WriteNumTextFile(path.string(), Grid(2, 3, true));
    EXPECT_EQ(r.m_Outcome, NumTextOutcome::Written);
    // The title row counts as written: 1 title and 2 data rows.
    EXPECT_EQ(r.m_RowsWritten, 3);
    EXPECT_EQ(ReadAll(path), "c1\tc2\tc3\n1.1\t1.2\t1.3\n2.1\t2.2\t2.3");
}

TEST_F(NumResultsTextTest, WithoutTitlesTheHeaderLineIsLeftOut)
{
    const fs::path path = m_Dir / "r.txt";
    WriteNumTextFile(path.string(), Grid(2, 3, false));
    EXPECT_EQ(ReadAll(path), "1.1\t1.2\t1.3\n2.1\t2.2\t2.3");
}

TEST_F(NumResultsTextTest, LinesAndTabsFollowTheTableSize)
{
    const struct {
        int rows, columns;
    } cases[] = {{1, 1}, {1, 6}, {7, 2}, {250, 5}};
    for (const auto& c : cases) {
        const fs::path path = m_Dir / "t.txt";
        WriteNumTextFile(path.string(), Grid(c.rows, c.columns, true));
        const std::string text = ReadAll(path);
        // The c.rows + 1 lines have breaks only between them, hence c.rows breaks. Each line has
        // one tab fewer than columns: 250 x 5 gives 251 * 4 = 1004 tabs.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), c.rows) << c.rows << "x" << c.columns;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\t'), (c.rows + 1) * (c.columns - 1));
        EXPECT_NE(text.back(), '\n');
    }
}

TEST_F(NumResultsTextTest, LineBreaksInCellsBecomeUnderscoresAndMissingCellsStayEmpty)
{
    NumTextTable t;
    t.m_FirstRow = 0;
    t.m_LastRow = 1;
    t.m_FirstColumn = 0;
    t.m_LastColumn = 2;
    t.m_Cell = [](int row, int column, std::string& text) {
        if (row == 0 && column == 1) {
            text = "name\nMean ISI";
            return true;
        }
        // Column 2 fills in text and still returns false: the return value decides, so "junk" must
        // not reach the file there. The cell keeps its place, which is why both expected lines end
        // in a tab.
        text = "junk";
        return column != 2;
    };
    EXPECT_EQ(FormatNumTextRow(t, 0), "junk\tname_Mean ISI\t");
    const fs::path path = m_Dir / "s.txt";
    WriteNumTextFile(path.string(), t);
    EXPECT_EQ(ReadAll(path), "junk\tname_Mean ISI\t\njunk\tjunk\t");
}

TEST_F(NumResultsTextTest, CancellingKeepsTheRowsUpToTheCheckedRow)
{
    const fs::path path = m_Dir / "c.txt";
    std::vector<std::pair<int, int>> checks;
    const NumTextResult r = WriteNumTextFile(path.string(), Grid(450, 2, true), [&checks](int row, int percent) {
        checks.emplace_back(row, percent);
        return row == 200;
    });
    EXPECT_EQ(r.m_Outcome, NumTextOutcome::Cancelled);
    // The callback is asked at every 100th row, starting with row 0, and true stops the writing.
    // The percentage is cut to a whole number: 100 of 450 rows is 22.2, given as 22. No check
    // follows row 200.
    EXPECT_EQ(checks, (std::vector<std::pair<int, int>>{{0, 0}, {100, 22}, {200, 44}}));
    const std::string text = ReadAll(path);
    // Rows 0..200, each with its line end.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 201);
    // Unlike a finished file, a cancelled one ends with a line break, because row 200 was written
    // as a row with more to come.
    EXPECT_TRUE(text.ends_with("200.1\t200.2\n"));
}

TEST_F(NumResultsTextTest, FilesThatCannotBeCreatedOrWrittenAreReported)
{
    // The parent directories "no/such" are never made, so creating the file has to fail.
    const NumTextResult open = WriteNumTextFile((m_Dir / "no" / "such" / "r.txt").string(), Grid(1, 1, true));
    EXPECT_EQ(open.m_Outcome, NumTextOutcome::OpenFailed);
    EXPECT_NE(open.m_Error, 0);
    // Linux's /dev/full opens normally but fails writes with "no space left"; where the device is
    // absent, this half is skipped.
    if (fs::exists("/dev/full")) {
        // A full disk shows at the latest when the file is closed.
        const NumTextResult full = WriteNumTextFile("/dev/full", Grid(3, 2, true));
        EXPECT_EQ(full.m_Outcome, NumTextOutcome::WriteFailed);
        EXPECT_NE(full.m_Error, 0);
    }
}
