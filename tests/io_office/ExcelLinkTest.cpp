// The arrays that result tables make for workbooks, and the live link's
// session workbook.
#include "io/office/ExcelConnection.h"
#include "io/office/XlsxWorkbook.h"
#include "platform/MemoryStatus.h"
#include "tests/support/FakeAppServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// Header row 0 and values rows 1..2 of three columns; column 2 is a main
// diagonal, column 3 a correlation diagonal.
CExcelTable Table() {
    // m_Rows counts the value rows only; the header is row 0 on top of them. Columns start at 1,
    // so the first header text is a filler. A value reads as row and column: "12" is row 1, column
    // 2.
    CExcelTable table;
    table.m_Columns = 3;
    table.m_Rows = 2;
    table.m_Cell = [](int row, int column) {
        const char* headers[] = {"", "Bin", "a\nMain Diag.", "b\nCorr. Diag."};
        return row == 0 ? std::string(headers[column]) : std::to_string(row * 10 + column);
    };
    return table;
}

TEST(ExcelArraysTest, ResultsWithAndWithoutHeaderAndFileName) {
    // The two flags ask for the file name column and the header row, in that order. The file name
    // is repeated in front of every value row, and under both flags its column is headed "File
    // Name". The line break inside a header becomes an underscore.
    EXPECT_EQ(BuildExcelTableArray(Table(), "doc.plx", false, true),
              (ExcelArray{{"Bin", "a_Main Diag.", "b_Corr. Diag."}, {"11", "12", "13"}, {"21", "22", "23"}}));
    EXPECT_EQ(BuildExcelTableArray(Table(), "doc.plx", true, false),
              (ExcelArray{{"doc.plx", "11", "12", "13"}, {"doc.plx", "21", "22", "23"}}));
    EXPECT_EQ(BuildExcelTableArray(Table(), "doc.plx", true, true)[0][0], "File Name");
}

TEST(ExcelArraysTest, DiagonalsSelectTheirColumns) {
    // The table carries nothing but sizes and cell texts, so the kind of a column can be told only
    // from its header. The columns that do not match, "Bin" among them, are left out.
    EXPECT_EQ(BuildExcelDiagonalArray(kExcelKindMainDiagonals, Table(), "d", false, true),
              (ExcelArray{{"a_Main Diag."}, {"12"}, {"22"}}));
    EXPECT_EQ(BuildExcelDiagonalArray(kExcelKindCorrDiagonals, Table(), "d", true, false),
              (ExcelArray{{"d", "13"}, {"d", "23"}}));
    // With one column only "Bin" is left and nothing matches. The array still has its header row
    // and two value rows, each of them empty.
    CExcelTable none = Table();
    none.m_Columns = 1;
    EXPECT_EQ(BuildExcelDiagonalArray(kExcelKindMainDiagonals, none, "d", false, true),
              (ExcelArray{{}, {}, {}}));
}

class ExcelConnectionTest : public ::testing::Test {
protected:
    // Each test gets a directory of its own, emptied first, because a live.xlsx left by an earlier
    // run would be loaded and added to. The two callbacks keep the link inside that directory and
    // record a request to show the workbook instead of opening it.
    ExcelConnectionTest() {
        m_Dir = std::filesystem::path(QEL_TEST_OUTPUT_DIR) / "io_office" /
                (std::string("Link.") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_Dir);
        std::filesystem::create_directories(m_Dir);
        m_Link.m_WorkbookPath = [this] { return (m_Dir / "live.xlsx").string(); };
        m_Link.m_ShowWorkbook = [this](const std::string& path) { m_Shown.push_back(path); };
    }
    // Loads the file from disk at each call, so the checks see what was saved and not what the
    // link holds in memory. Rows and columns count from 1.
    std::string Cell(const std::string& sheet, int row, int column) {
        CXlsxWorkbook book;
        std::string error, text;
        EXPECT_TRUE(book.Load((m_Dir / "live.xlsx").string(), error)) << error;
        EXPECT_TRUE(book.CellText(book.FindSheet(sheet), row, column, text, error)) << error;
        return text;
    }
    // Declared before m_Link, so it is built earlier and destroyed later than the link that
    // reports to it.
    FakeAppServices m_App;
    std::filesystem::path m_Dir;
    CExcelConnection m_Link;
    std::vector<std::string> m_Shown;
};

TEST_F(ExcelConnectionTest, FirstWriteConnectsAndShowsTheWorkbookOnce) {
    // The cell may be given in lower case. From B2 the 2 x 2 array covers B2 to C3, which puts
    // "12" at row 3, column 3.
    m_Link.SendResults({{"Bin", "Rate"}, {"0.5", "12"}}, "Results", "b2");
    EXPECT_EQ(m_Link.SetCell("Results", "D1", "note"), 1);
    EXPECT_EQ(m_Shown.size(), 1u);
    EXPECT_TRUE(m_Link.IsConnected());
    EXPECT_EQ(Cell("Results", 2, 2), "Bin");
    EXPECT_EQ(Cell("Results", 3, 3), "12");
    EXPECT_EQ(Cell("Results", 1, 4), "note");
    EXPECT_TRUE(m_App.m_Messages.empty());
    // After a disconnect the next write connects again.
    m_Link.Disconnect();
    // Sheet names differing only in case are separate sheets here. Connecting again keeps what the
    // workbook held: "Bin" is still in "Results" afterwards.
    EXPECT_EQ(m_Link.SetCell("results", "A1", "other sheet"), 1);
    EXPECT_EQ(m_Shown.size(), 2u);
    EXPECT_EQ(Cell("Results", 2, 2), "Bin");
    EXPECT_EQ(Cell("results", 1, 1), "other sheet");
}

TEST_F(ExcelConnectionTest, BadCellsAndLimitsWriteNothing) {
    // "AB" has no row, "A0" has row 0 and "" has nothing. IU is column 9 * 26 + 21 = 255, so three
    // columns from there end at 257, one past the limit.
    struct Case {
        const char* cell;
        int columns, rows;
        const char* message;
    } cases[] = {
        {"AB", 1, 1, "Unable to send numerical results to Excel.\n\nInvalid top-left cell specification."},
        {"A0", 1, 1, "Unable to send numerical results to Excel.\n\nInvalid top-left cell specification."},
        {"", 1, 1, "Unable to send numerical results to Excel.\n\nInvalid top-left cell specification."},
        {"IU5", 3, 1, "Unable to send numerical results to Excel.\n\nThe last column to be set (257) exceeds Excel "
                      "column limit (256)."},
    };
    for (const Case& c : cases) {
        m_App.m_Messages.clear();
        m_Link.SendResults(ExcelArray(std::size_t(c.rows), std::vector<std::string>(std::size_t(c.columns), "1")),
                           "S", c.cell);
        ASSERT_EQ(m_App.m_Messages.size(), 1u) << c.cell;
        EXPECT_EQ(m_App.m_Messages[0].text, c.message);
    }
    m_App.m_Messages.clear();
    // A single cell has a shorter message of its own, and the refusal shows in the return value 0
    // as well.
    EXPECT_EQ(m_Link.SetCell("S", "B", "x"), 0);
    ASSERT_EQ(m_App.m_Messages.size(), 1u);
    EXPECT_EQ(m_App.m_Messages[0].text, "Invalid cell specification.");
    // A row without column letters passes the check; the workbook refuses it.
    EXPECT_EQ(m_Link.SetCell("S", "7", "x"), 0);
    ASSERT_EQ(m_App.m_Messages.size(), 2u);
    EXPECT_EQ(m_App.m_Messages[1].text, "Unable to set Excel cell: Error: invalid cell 7");
}

TEST_F(ExcelConnectionTest, DamagedWorkbookIsReportedAndKept) {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // link opens the file.
    std::ofstream(m_Dir / "live.xlsx") << "not a zip";
    EXPECT_EQ(m_Link.SetCell("S", "A1", "x"), 0);
    ASSERT_EQ(m_App.m_Messages.size(), 1u);
    // Only the beginning of the message is compared; the detail that follows it is left open.
    EXPECT_EQ(m_App.m_Messages[0].text.rfind("Unable to connect to Excel automation server:\n\n", 0), 0u);
    std::string bytes, error;
    std::ifstream in(m_Dir / "live.xlsx");
    std::getline(in, bytes);
    EXPECT_EQ(bytes, "not a zip");
}

// A result table of rows, a header and `columns` columns of long texts;
// the cells count their making. A Rate Histogram with a bin of 0.2 ms over
// 645 s has 3,229,286 rows.
CExcelTable BigTable(int rows, int columns, const std::shared_ptr<long long>& made) {
    // The counter is shared through the pointer, so cells made through a copy of the table, such
    // as one kept in a plan, are counted too.
    CExcelTable table;
    table.m_Columns = columns;
    table.m_Rows = rows;
    table.m_Cell = [made](int row, int column) {
        ++*made;
        // Every column after the first is headed as a main diagonal, so that a diagonal plan made
        // from this table has columns to select.
        return row == 0 ? (column == 1 ? std::string("Bin") : "Neuron" + std::to_string(column) + "\nMain Diag.")
                        : std::to_string(row) + std::string(100, '0');
    };
    return table;
}

// The row limit is known from the table's size: a table beyond it is
// refused before a cell is made, by the workbook export and by the live
// link, for every kind of array.
TEST_F(ExcelConnectionTest, ATableBeyondTheRowLimitIsRefusedBeforeItsCellsAreMade) {
    const auto made = std::make_shared<long long>(0);
    const CExcelTable table = BigTable(3229286, 2, made);
    const std::string refusal =
        "Unable to send numerical results to Excel.\n\nThe last row to be set (3229287) exceeds Excel row limit (65536).";
    const CExcelArrayPlan plans[] = {PlanExcelTableArray(table, "r.plx", false, true),
                                     PlanExcelTableArray(table, "r.plx", true, true),
                                     PlanExcelDiagonalArray(kExcelKindMainDiagonals, table, "r.plx", false, true)};
    for (const CExcelArrayPlan& plan : plans) {
        // The header counts as a row: 3,229,286 value rows and one header give 3,229,287, the
        // number named in the refusal.
        ASSERT_EQ(plan.m_Rows, 3229287);
        *made = 0;
        // The counter was set back after the plans were made, so it counts only what the export
        // and the link ask for.
        m_App.m_Messages.clear();
        // The return value is 1 for a refusal as well as for a finished export, so only the
        // message tells them apart.
        EXPECT_EQ(ExportArrayToWorkbook((m_Dir / "r.xlsx").string(), "", "R", 0, "A1", plan), 1);
        ASSERT_EQ(m_App.m_Messages.size(), 1u);
        EXPECT_EQ(m_App.m_Messages[0].text, refusal);
        m_Link.SendResults(plan, "R", "A1");
        ASSERT_EQ(m_App.m_Messages.size(), 2u);
        EXPECT_EQ(m_App.m_Messages[1].text, refusal);
        // (The diagonal array read its headers when it was planned.)
        EXPECT_EQ(*made, 0);
    }
    // Within the limit the same table is written whole.
    const CExcelTable fits = BigTable(65535, 2, made);
    m_App.m_Messages.clear();
    // 65,535 value rows and the header fill exactly 65,536 rows, the last size that is accepted.
    EXPECT_EQ(ExportArrayToWorkbook((m_Dir / "r.xlsx").string(), "", "Fits", 0, "A1",
                                    PlanExcelTableArray(fits, "r.plx", false, true)),
              1);
    EXPECT_TRUE(m_App.m_Messages.empty());
    CXlsxWorkbook book;
    std::string error, text;
    ASSERT_TRUE(book.Load((m_Dir / "r.xlsx").string(), error)) << error;
    // The header takes sheet row 1, so the last sheet row holds value row 65,535. This makes sure
    // the table was not cut short at the limit.
    ASSERT_TRUE(book.CellText(book.FindSheet("Fits"), 65536, 2, text, error)) << error;
    EXPECT_EQ(text, "65535" + std::string(100, '0'));
}

// A table within the limit whose cells the room cannot hold (60,000 rows
// of eight texts of 100 characters, some 70 MB as cells) stops with "Not
// enough memory.", the workbook file as it was.
TEST_F(ExcelConnectionTest, ATableTheRoomCannotHoldStopsWithNotEnoughMemory) {
    const auto made = std::make_shared<long long>(0);
    const CExcelTable table = BigTable(60000, 8, made);
    const std::string path = (m_Dir / "r.xlsx").string();
    // Written while the real memory figures still apply, so that there is a sound file to compare
    // with after the failed export.
    ASSERT_EQ(ExportArrayToWorkbook(path, "", "R", 0, "A1", ExcelArray{{"before"}}), 1);
    std::ifstream in(path, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // From here on the memory check sees these fixed figures, so the outcome does not depend on
    // the machine running the test.
    SetMemoryStatusSource([] { return MemoryStatus{4096, 16, 0}; });
    // A failed ASSERT returns from the test at once; the destructor still removes the replaced
    // source, which would otherwise stay in force for the tests that follow.
    struct Restore {
        ~Restore() { SetMemoryStatusSource({}); }
    } restore;
    m_App.m_Messages.clear();
    // From A2 the header and 60,000 rows end at row 60,002, within the row limit, so memory is
    // what stops the export.
    EXPECT_EQ(ExportArrayToWorkbook(path, "", "R", 0, "A2", PlanExcelTableArray(table, "r.plx", true, true)), 1);
    ASSERT_EQ(m_App.m_Messages.size(), 1u);
    EXPECT_EQ(m_App.m_Messages[0].text, "Unable to send numerical results to Excel.\nDetail: Not enough memory.");
    // The live link words the same failure in its own way. It writes to live.xlsx, so the
    // comparison below concerns the export alone.
    m_Link.SendResults(PlanExcelTableArray(table, "r.plx", true, true), "R", "A2");
    ASSERT_EQ(m_App.m_Messages.size(), 2u);
    EXPECT_EQ(m_App.m_Messages[1].text, "Unable to send data to Excel: Error: Not enough memory.");
    std::ifstream again(path, std::ios::binary);
    // Comparing all the bytes shows that the failed export neither truncated nor rewrote the file.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), before);
}

} // namespace
