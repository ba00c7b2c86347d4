// Workbooks written and re-read by our own code, the cell-name rules and the
// export of result arrays into sheets, the memory an export takes;
// LibreOffice reads the result back when it is installed.
#include "io/office/ExcelExport.h"
#include "io/office/XlsxWorkbook.h"
#include "platform/Format.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/MemoryGroupChild.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads in binary so that comparisons are byte for byte. A file that cannot be opened gives an
// empty string, not an error.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Lists subfolders too, but does not go into them. The order of a directory listing is not
// specified, so a comparison with more than one expected name would need sorting first.
std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// Exports report trouble through messages more than through their return value, so the fixture
// pairs a fake application that records them with a folder for the workbooks.
class WorkbookTest : public ::testing::Test {
protected:
    // The folder carries the suite and test name, so tests do not share files, and it is emptied
    // first because an export into an existing workbook adds to what that workbook holds.
    WorkbookTest() {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_Dir = std::filesystem::path(QEL_TEST_OUTPUT_DIR) / "io_office" /
                (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(m_Dir);
        std::filesystem::create_directories(m_Dir);
    }
    std::string Path(const std::string& name) const { return (m_Dir / name).string(); }

    // Loads the workbook from disk on each call, so it sees what was saved and not what some
    // object still holds. Rows and columns count from 1. A cell that was never written reads as an
    // empty text without an error; a failed load or an unknown sheet is reported through EXPECT
    // and the test goes on.
    std::string Cell(const std::string& file, const std::string& sheet, int row, int column) {
        CXlsxWorkbook book;
        std::string error, text;
        EXPECT_TRUE(book.Load(Path(file), error)) << error;
        EXPECT_TRUE(book.CellText(book.FindSheet(sheet), row, column, text, error)) << error;
        return text;
    }
    // The texts in the order they were reported, so back() is the message of the latest export
    // that failed.
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& m : m_App.m_Messages)
            texts.push_back(m.text);
        return texts;
    }
    // Rows 1..rows of column A filled in a new workbook "log.xlsx", sheet "S".
    void FillColumnA(int rows) {
        // The path has no extension, and the export adds .xlsx. A failed ASSERT here leaves only
        // this helper, not the test that called it.
        ExcelArray column(std::size_t(rows), std::vector<std::string>{"x"});
        ASSERT_EQ(ExportArrayToWorkbook(Path("log"), "", "S", 0, "A1", column), 1);
    }

    FakeAppServices m_App;
    std::filesystem::path m_Dir;
};

// 65,535 value rows of nine columns under a header row: the largest
// results table a sheet takes, the values as a result table formats them.
// The largest table a sheet takes (65,536 rows with the header), or its
// first rows.
CExcelTable LargestTable(int rows = 65535) {
    // m_Rows counts the value rows only. The cell function is also asked for row 0, the header,
    // and its columns count from 1: column 1 is "Bin", column 2 "Neuron01" and column 9
    // "Neuron08".
    CExcelTable table;
    table.m_Columns = 9;
    table.m_Rows = rows;
    table.m_Cell = [](int row, int column) {
        if (row == 0)
            return column == 1 ? std::string("Bin") : FormatString("Neuron%02d", column - 1);
        // Values are computed from row and column, so the table itself takes no room and a test
        // can work out any cell it wants to check.
        return FormatString("%.6g", row * 0.0002 + column * 1000.0 / 7.0);
    };
    return table;
}

// Columns end at IV: 9 x 26 + 22 = 256, so IW and anything after it give -1. The column parser
// takes capitals only, and "a1" fails there although it is a valid cell below.
TEST(ExcelCellsTest, ColumnsAndCells) {
    const std::pair<const char*, int> columns[] = {{"A", 1}, {"Z", 26}, {"AA", 27}, {"IV", 256}, {"IW", -1},
                                                   {"ABC1", -1}, {"a1", -1}, {"", -1}, {"B7", 2}};
    for (const auto& [cell, column] : columns)
        EXPECT_EQ(ParseExcelColumn(cell), column) << cell;
    // A valid cell has letters in either case followed by a row number above zero; a space between
    // them is accepted.
    for (const char* cell : {"A1", "a1", "iv65536", "B 12"})
        EXPECT_TRUE(IsValidExcelCell(cell)) << cell;
    for (const char* cell : {"AB", "A0", "", "A-0", "Ax"})
        EXPECT_FALSE(IsValidExcelCell(cell)) << cell;
    std::string header = "Neuron1\nMain Diag.";
    ReplaceNewlinesWithUnderscores(header);
    EXPECT_EQ(header, "Neuron1_Main Diag.");
}

// The limits apply to the last cell of the array, start + count - 1. IT is column 254, so three
// columns end at 256 and fit; from IU, 255, they end at 257. An empty message means the array
// fits.
TEST(ExcelCellsTest, LimitsOfColumnsAndRows) {
    EXPECT_EQ(ExcelLimitMessage(ParseExcelColumn("IT5"), 5, 3, 10), "");
    EXPECT_EQ(ExcelLimitMessage(ParseExcelColumn("IU5"), 5, 3, 10),
              "Unable to send numerical results to Excel.\n\nThe last column to be set (257) exceeds Excel column limit "
              "(256).");
    const int rows = 11; // a header and 10 values
    // Eleven rows from 65526 end at 65536, the last row of a sheet; one row further down they end
    // at 65537.
    EXPECT_EQ(ExcelLimitMessage(1, 65536 - 10, 2, rows), "");
    EXPECT_EQ(ExcelLimitMessage(1, 65536 - 9, 2, rows),
              "Unable to send numerical results to Excel.\n\nThe last row to be set (65537) exceeds Excel row limit "
              "(65536).");
}

// An .xls ending becomes .xlsx in the case it was typed in, and an .xlsx ending is left as typed,
// even in mixed case. A name that is just ".xlsx" counts as a name without extension and gets one
// added.
TEST(ExcelCellsTest, WorkbookNames) {
    const std::pair<const char*, const char*> names[] = {
        {"results", "/docs/results.xlsx"},         {"results.xls", "/docs/results.xlsx"},
        {"RESULTS.XLS", "/docs/RESULTS.XLSX"},     {"results.xlsx", "/docs/results.xlsx"},
        {"Results.XlsX", "/docs/Results.XlsX"},    {"/data/a", "/data/a.xlsx"},
        {"sub/b.xls", "/docs/sub/b.xlsx"},         {".xlsx", "/docs/.xlsx.xlsx"},
    };
    for (const auto& [name, path] : names)
        EXPECT_EQ(WorkbookFilePath(name, "/docs"), path) << name;
}

// The array starts at B2, so "0.5" lands in C3 and the last text in D4. "nan" must be written as
// text, since a numeric cell cannot hold it, while "-1e-3" keeps its spelling.
TEST_F(WorkbookTest, NumbersAndTextsLandInTheirCells) {
    const ExcelArray array = {{"File Name", "Bin\nMain Diag.", "Count"}, {"a.qel", "0.5", "12"}, {"a.qel", "-1e-3", "nan"}};
    ASSERT_EQ(ExportArrayToWorkbook(Path("out"), "", "Results", 0, "B2", array), 1);
    EXPECT_TRUE(Messages().empty());
    CXlsxWorkbook book;
    std::string error, text;
    ASSERT_TRUE(book.Load(Path("out.xlsx"), error)) << error;
    EXPECT_EQ(book.SheetNames(), std::vector<std::string>{"Results"});
    // Searching the raw file works because the export stores the sheet uncompressed. If the writer
    // began to deflate its parts, these searches would have to go through ReadZip first.
    const std::string sheet = ReadFile(m_Dir / "out.xlsx");
    EXPECT_NE(sheet.find("<c r=\"C3\"><v>0.5</v></c>"), std::string::npos);
    EXPECT_NE(sheet.find("<c r=\"D4\" t=\"inlineStr\"><is><t xml:space=\"preserve\">nan</t></is></c>"), std::string::npos);
    EXPECT_EQ(Cell("out.xlsx", "Results", 2, 3), "Bin\nMain Diag.");
    EXPECT_EQ(Cell("out.xlsx", "Results", 4, 3), "-1e-3");
    EXPECT_EQ(Cell("out.xlsx", "Results", 1, 1), "");
}

// The third export goes into a sheet that already holds A1 and must add B1 beside it. Were names
// matched without regard to case, "data" would land in "Data" and replace its A1.
TEST_F(WorkbookTest, SheetNamesAreCaseSensitiveAndOtherSheetsStay) {
    ASSERT_EQ(ExportArrayToWorkbook(Path("book.xlsx"), "", "Data", 0, "A1", {{"1"}}), 1);
    ASSERT_EQ(ExportArrayToWorkbook(Path("book.xlsx"), "", "data", 0, "A1", {{"2"}}), 1);
    ASSERT_EQ(ExportArrayToWorkbook(Path("book.xlsx"), "", "Data", 0, "B1", {{"3"}}), 1);
    CXlsxWorkbook book;
    std::string error;
    ASSERT_TRUE(book.Load(Path("book.xlsx"), error)) << error;
    EXPECT_EQ(book.SheetNames(), (std::vector<std::string>{"Data", "data"}));
    EXPECT_EQ(Cell("book.xlsx", "Data", 1, 1), "1");
    EXPECT_EQ(Cell("book.xlsx", "Data", 1, 2), "3");
    EXPECT_EQ(Cell("book.xlsx", "data", 1, 1), "2");
}

TEST_F(WorkbookTest, FirstEmptyRowOfColumnA) {
    FillColumnA(10);
    // With 1 as the fourth argument the array goes to the first empty cell of column A and the
    // cell name is left empty; with 0 the name decides. Ten filled rows put the header in row 11
    // and the values in row 12.
    ASSERT_EQ(ExportArrayToWorkbook(Path("log"), "", "S", 1, "", {{"h1", "h2"}, {"7", "8"}}), 1);
    EXPECT_EQ(Cell("log.xlsx", "S", 11, 1), "h1");
    EXPECT_EQ(Cell("log.xlsx", "S", 12, 2), "8");
    // A gap in column A is filled first.
    ASSERT_EQ(ExportArrayToWorkbook(Path("log"), "", "S", 0, "A5", {{""}}), 1);
    // The empty text exported to A5 cleared that cell, so the search stops there although rows 6
    // to 12 are still filled.
    ASSERT_EQ(ExportArrayToWorkbook(Path("log"), "", "S", 1, "", {{"gap"}}), 1);
    EXPECT_EQ(Cell("log.xlsx", "S", 5, 1), "gap");
    EXPECT_TRUE(Messages().empty());
}

// With 64,000 rows filled the search for an empty cell gives up, even though a sheet has 65,536
// rows. The export still returns 1, so only the message and the unchanged bytes show that nothing
// was written.
TEST_F(WorkbookTest, FullColumnAWritesNothing) {
    FillColumnA(64000);
    const std::string before = ReadFile(m_Dir / "log.xlsx");
    ASSERT_EQ(ExportArrayToWorkbook(Path("log"), "", "S", 1, "", {{"late"}}), 1);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Unable to find empty cell in column 'A'"});
    EXPECT_EQ(ReadFile(m_Dir / "log.xlsx"), before);
}

TEST_F(WorkbookTest, RefusalsLeaveTheFileAsItWas) {
    // The missing folder is the one refusal in this test that returns 0; the others return 1 and
    // are told apart by their message.
    EXPECT_EQ(ExportArrayToWorkbook(Path("missing/dir/out"), "", "S", 0, "A1", {{"1"}}), 0);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Please provide a valid workbook file name: directory '" + Path("missing/dir") +
                                 "' does not exist");
    // Begins with the signature of a zip entry, so the first bytes look right and the refusal
    // comes from the missing end record. The file must be left as it was even though it is no
    // workbook.
    const std::string junk = "PK\x03\x04 this is not really a zip archive";
    std::ofstream(Path("junk.xlsx"), std::ios::binary) << junk;
    EXPECT_EQ(ExportArrayToWorkbook(Path("junk.xlsx"), "", "S", 0, "A1", {{"1"}}), 1);
    EXPECT_EQ(ReadFile(m_Dir / "junk.xlsx"), junk);
    EXPECT_EQ(Messages().back(), "Unable to send numerical results to Excel.\nDetail: " + Path("junk.xlsx") +
                                     ": not a zip archive (no end record)");
    ASSERT_EQ(ExportArrayToWorkbook(Path("ok.xlsx"), "", "S", 0, "A1", {{"1"}}), 1);
    const std::string before = ReadFile(m_Dir / "ok.xlsx");
    // A cell without a row, one with row zero, and an empty one, which is allowed only when the
    // export looks for the first empty row itself.
    for (const char* cell : {"AB", "A0", ""}) {
        EXPECT_EQ(ExportArrayToWorkbook(Path("ok.xlsx"), "", "S", 0, cell, {{"2"}}), 1);
        EXPECT_EQ(Messages().back(), "Unable to send numerical results to Excel.\n\nInvalid top-left cell specification.");
    }
    EXPECT_EQ(ExportArrayToWorkbook(Path("ok.xlsx"), "", "bad/name", 0, "A1", {{"2"}}), 1);
    EXPECT_EQ(Messages().back(), "Unable to send numerical results to Excel.\nDetail: a sheet cannot be named \"bad/name\"");
    // Checked once after four refused exports, so a change made by any of them would show.
    EXPECT_EQ(ReadFile(m_Dir / "ok.xlsx"), before);
}

TEST_F(WorkbookTest, ArrayBeyondTheLimitsIsNotWritten) {
    ASSERT_EQ(ExportArrayToWorkbook(Path("wide.xlsx"), "", "S", 0, "IU5", {{"1", "2", "3"}}), 1);
    EXPECT_EQ(Messages().back(),
              "Unable to send numerical results to Excel.\n\nThe last column to be set (257) exceeds Excel column limit "
              "(256).");
    // Cell needs a workbook it can load and a sheet "S", so this also shows that a refused array
    // still leaves a new workbook with its empty sheet.
    EXPECT_EQ(Cell("wide.xlsx", "S", 5, 255), "");
    // A lower-case cell name is accepted by the export although ParseExcelColumn alone refuses it.
    // IT is column 254, so the third value lands in 256, the last column.
    ASSERT_EQ(ExportArrayToWorkbook(Path("wide.xlsx"), "", "S", 0, "it5", {{"1", "2", "3"}}), 1);
    EXPECT_EQ(Cell("wide.xlsx", "S", 5, 256), "3");
}

// Makes one good workbook and damages a single part of it for each case; the zip around it stays
// valid, so the refusal must come from reading the parts. Among the damaged sheets are a cell
// whose row lies far beyond the limit and rows that do not rise.
TEST_F(WorkbookTest, DamagedWorkbookPartsAreRefused) {
    CXlsxWorkbook fresh;
    fresh.CreateNew();
    std::string error, bytes;
    ASSERT_GE(fresh.AddSheet("S", error), 0);
    ASSERT_TRUE(fresh.WriteArray(0, 1, 1, {{"1"}}, error));
    ASSERT_TRUE(fresh.SaveToBytes(bytes, error));
    std::vector<ZipEntry> entries;
    ASSERT_TRUE(ReadZip(bytes, entries, error));
    struct Case {
        const char* part;
        const char* data; // null drops the part
        const char* error;
    } cases[] = {
        {"[Content_Types].xml", nullptr, "missing part [Content_Types].xml"},
        {"xl/workbook.xml", "<workbook><sheets>", "broken XML in xl/workbook.xml: missing </sheets> at byte 18"},
        {"xl/worksheets/sheet1.xml", nullptr, "missing part of sheet \"S\""},
        {"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row r=\"1\"><c r=\"A99999999\"/></row></sheetData></worksheet>",
         "bad cell reference in sheet \"S\""},
        {"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row r=\"2\"/><row r=\"1\"/></sheetData></worksheet>",
         "bad row number in sheet \"S\""},
    };
    for (const Case& c : cases) {
        std::vector<ZipEntry> changed;
        for (const ZipEntry& entry : entries)
            if (entry.m_Name != c.part)
                changed.push_back(entry);
            else if (c.data)
                changed.push_back({entry.m_Name, c.data});
        CXlsxWorkbook book;
        std::string text;
        // A case may be refused on loading or only when a cell is read, so both steps count as
        // one. Unlike the presentation test, the message must match in full; "byte 18" is the end
        // of the 18 characters given as the workbook part.
        const bool ok = book.LoadFromBytes(WriteZip(changed), error) && book.CellText(0, 1, 1, text, error);
        EXPECT_FALSE(ok) << c.part;
        EXPECT_EQ(error, c.error);
    }
}

// Rows given as the sheet is written land over the cells the sheet held:
// a text replaces a cell, an empty one clears it, a row left all empty is
// not made. The rows are asked for only when the sheet is written, or
// when the sheet is looked at first.
TEST_F(WorkbookTest, RowsMadeAsTheSheetIsWrittenMergeWithWhatItHeld) {
    // Placed from B2 on, these rows cover B2:C5. Row 2 puts "1" over "e" and clears "f", row 3 is
    // new, row 4 is all empty, and row 5 adds "5" in C5 beside the "g" already in A5.
    const std::vector<std::vector<std::string>> rows = {{"1", ""}, {"2", "t & u"}, {"", ""}, {"", "5"}};
    int asked = 0;
    // The index counts from 0 within the block, whatever row the block starts at. The function
    // holds rows and asked by reference and is called long after WriteRows returns, so both must
    // live until the workbook is saved or read.
    auto source = [&](int index, std::vector<std::string>& cells) {
        ++asked;
        cells = rows[std::size_t(index)];
    };
    std::string error, bytes, text;
    CXlsxWorkbook book;
    book.CreateNew();
    ASSERT_EQ(book.AddSheet("S", error), 0) << error;
    ASSERT_TRUE(book.WriteArray(0, 1, 1, {{"a", "b", "c"}, {"d", "e", "f"}, {}, {}, {"g"}}, error)) << error;
    ASSERT_TRUE(book.WriteRows(0, 2, 2, 4, 2, source, error)) << error;
    // WriteRows only keeps the source. The count moves when the sheet is written, once for each of
    // the four rows.
    EXPECT_EQ(asked, 0);
    ASSERT_TRUE(book.SaveToBytes(bytes, error)) << error;
    EXPECT_EQ(asked, 4);
    // Row 4 is empty in the sheet and in the source, so it must not appear at all, while row 3
    // starts at B with no element for A3.
    EXPECT_EQ(bytes.find("<row r=\"4\""), std::string::npos);
    EXPECT_NE(bytes.find("<row r=\"3\"><c r=\"B3\"><v>2</v></c><c r=\"C3\" t=\"inlineStr\"><is><t "
                         "xml:space=\"preserve\">t &amp; u</t></is></c></row>"),
              std::string::npos);
    CXlsxWorkbook again;
    ASSERT_TRUE(again.LoadFromBytes(bytes, error)) << error;
    const struct {
        int row, column;
        const char* text;
    } cells[] = {{1, 1, "a"}, {1, 3, "c"}, {2, 1, "d"}, {2, 2, "1"}, {2, 3, ""},  {3, 2, "2"},
                 {3, 3, "t & u"}, {4, 2, ""}, {5, 1, "g"}, {5, 3, "5"}, {6, 2, ""}};
    for (const auto& c : cells) {
        ASSERT_TRUE(again.CellText(0, c.row, c.column, text, error)) << error;
        EXPECT_EQ(text, c.text) << c.row << "," << c.column;
        // The workbook that was given the rows reads them the same.
        ASSERT_TRUE(book.CellText(0, c.row, c.column, text, error)) << error;
        EXPECT_EQ(text, c.text) << c.row << "," << c.column;
    }
    // By now the cells of this workbook have been looked at, so the second save starts from
    // another state than the first one did. The bytes must still be the same.
    std::string same;
    ASSERT_TRUE(book.SaveToBytes(same, error)) << error;
    EXPECT_EQ(same, bytes);
}

// Held whole, the sheet's cells took over twenty times the file (some 470 MB
// for this 20 MB workbook) and the export was refused in groups of 300 and
// 500 MB. Written as it is made, it takes a buffer of rows and its file.
TEST_F(WorkbookTest, TheLargestTableIsWrittenInA300MBGroupWithPagesUnderItsFileSize) {
    const std::string path = (m_Dir / "big.xlsx").string();
    const std::filesystem::path peakFile = m_Dir / "peak";
    const CExcelArrayPlan plan = PlanExcelTableArray(LargestTable(), "big.plx", false, true);
    // The header counts here: 65,535 value rows and one header row fill the sheet to its last row.
    ASSERT_EQ(plan.m_Rows, 65536);
    // Only the export runs under the limit of 300 x 1,048,576 bytes. The checks that follow read
    // the whole file and unpack it, which takes far more room than the export may use.
    const GroupOutcome outcome = RunInMemoryGroup(int64_t{300} << 20, [&] {
        // Measured inside the group just before the export, so pages the test program already held
        // are not charged to it. The difference goes through a file, which the test reads once the
        // group is done.
        const int64_t start = ResidentBytes();
        ExportArrayToWorkbook(path, "", "Results", 0, "A1", plan);
        std::ofstream(peakFile) << PeakResidentBytes() - start;
        return m_App.m_Messages.empty();
    });
    ASSERT_EQ(outcome, GroupOutcome::Done);
    const std::string bytes = ReadFile(path);
    // Makes sure the file is large enough for the comparison below to mean something; with a small
    // file, ordinary overhead could exceed its size.
    ASSERT_GT(bytes.size(), std::size_t(15) << 20);
    // Stays -1 when the peak file is missing, so a measurement that was never written fails the
    // check for zero or more and cannot pass as a small one.
    long long peak = -1;
    std::ifstream(peakFile) >> peak;
    EXPECT_GE(peak, 0);
    EXPECT_LT(peak, static_cast<long long>(bytes.size()))
        << "the export's pages grew by " << peak << " bytes for a file of " << bytes.size();

    std::vector<ZipEntry> entries;
    std::string error;
    ASSERT_TRUE(ReadZip(bytes, entries, error)) << error;
    std::string sheet;
    for (const ZipEntry& entry : entries)
        if (entry.m_Name == "xl/worksheets/sheet1.xml")
            sheet = entry.m_Data;
    EXPECT_NE(sheet.find("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">Bin</t></is></c>"),
              std::string::npos);
    // Value row 65535 stands in sheet row 65536 below the header, and column 9 is I. The value is
    // 13.107 + 1285.714..., written as 1298.82. Finding it shows the rows were written to the very
    // end.
    const std::string last = "<c r=\"I65536\"><v>" + FormatString("%.6g", 65535 * 0.0002 + 9 * 1000.0 / 7.0) + "</v></c>";
    EXPECT_NE(sheet.find(last), std::string::npos) << last;
}

// Cells written below the filled rows of a sheet that holds a quarter of
// such a table: the sheet is read into a tree (some twenty times its text)
// to find its first empty row, and where the group cannot hold that tree
// the export stops with "Not enough memory." instead of being ended, the
// file as it was. The group is a quarter of what the whole table meets.
TEST_F(WorkbookTest, AnExportIntoASheetHoldingABigTableStopsWhereTheRoomEnds) {
    const std::string path = (m_Dir / "big.xlsx").string();
    // 16,383 value rows and the header make 16,384, a quarter of a full sheet. This export runs
    // outside the group, so only the one that follows has to live with the small limit.
    ASSERT_EQ(ExportArrayToWorkbook(path, "", "Results", 0, "A1",
                                    PlanExcelTableArray(LargestTable(16383), "big.plx", false, true)),
              1);
    ASSERT_TRUE(m_App.m_Messages.empty());
    const std::string before = ReadFile(path);
    // The group gets 75 MB, a quarter of 300. Asking for the first empty row forces the export to
    // read the sheet it adds to, which is what needs the room. The callback returns false once a
    // message was reported, and the test expects that as Refused.
    const GroupOutcome outcome = RunInMemoryGroup(int64_t{75} << 20, [&] {
        ExportArrayToWorkbook(path, "", "Results", 1, "", ExcelArray{{"more"}});
        return m_App.m_Messages.empty();
    });
    EXPECT_EQ(outcome, GroupOutcome::Refused);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(FolderNames(m_Dir), std::vector<std::string>{"big.xlsx"});
}

// A failure in the middle of the rows (the room ends where a cell is made)
// keeps the old workbook whole and leaves no new file beside it.
TEST_F(WorkbookTest, AnExportStoppedMidwayLeavesTheFileAsItWasAndNothingBesideIt) {
    const std::string path = (m_Dir / "kept.xlsx").string();
    ASSERT_EQ(ExportArrayToWorkbook(path, "", "Results", 0, "A1", ExcelArray{{"before"}}), 1);
    const std::string before = ReadFile(path);
    CExcelTable table = LargestTable();
    // A copy of the original function, held by value in the new one. Calling table.m_Cell from
    // inside the replacement would end up in the replacement again.
    const auto plain = table.m_Cell;
    table.m_Cell = [plain](int row, int column) {
        // Row 40000 of 65,535 is well past the start, so many rows have already been made when the
        // exception comes. It is thrown from the cell function, and the export has to turn it into
        // a message and not let it reach the caller.
        if (row == 40000)
            throw std::bad_alloc();
        return plain(row, column);
    };
    // Cleared so that the count of one below covers only the export that fails. That export
    // returns 1 like a successful one, so the message is the sign of the failure.
    m_App.m_Messages.clear();
    EXPECT_EQ(ExportArrayToWorkbook(path, "", "Results", 0, "A1", PlanExcelTableArray(table, "big.plx", true, true)),
              1);
    ASSERT_EQ(m_App.m_Messages.size(), 1u);
    EXPECT_EQ(m_App.m_Messages[0].text, "Unable to send numerical results to Excel.\nDetail: Not enough memory.");
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(FolderNames(m_Dir), std::vector<std::string>{"kept.xlsx"});
}

// Has another program read the workbook, which catches mistakes that our own writer and reader
// would share. Without soffice the test is skipped, not failed.
TEST_F(WorkbookTest, LibreOfficeReadsTheWorkbook) {
    if (std::system("command -v soffice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "soffice is not installed; LibreOffice check skipped";
    ASSERT_EQ(ExportArrayToWorkbook(Path("lo"), "", "First", 0, "A1", {{"Name", "Rate"}, {"a", "1.25"}}), 1);
    ASSERT_EQ(ExportArrayToWorkbook(Path("lo"), "", "Second", 0, "B2", {{"x & <y>"}}), 1);
    // The last value of the filter, -1, asks for a CSV file for each sheet, named after workbook
    // and sheet, which is why two files are read below. The separate profile keeps the run away
    // from the user's own settings.
    const std::string command = "cd '" + m_Dir.string() +
                                "' && soffice -env:UserInstallation=file://" + m_Dir.string() + "/profile --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,"
                                "true,false,false,false,-1' lo.xlsx >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadFile(m_Dir / "lo-First.csv"), "Name,Rate\na,1.25\n");
    // The text was put in B2, so the first line is an empty row of two columns and the second has
    // an empty column A.
    EXPECT_EQ(ReadFile(m_Dir / "lo-Second.csv"), ",\n,x & <y>\n");
}

} // namespace

namespace {

// A workbook as a spreadsheet program saves it: deflated, shared strings,
// styles (made by make_deflated_workbook.py).
const std::filesystem::path kSavedWorkbook = std::filesystem::path(__FILE__).parent_path() / "deflated_workbook.xlsx";

TEST_F(WorkbookTest, WorkbookSavedElsewhereKeepsWhatItHeld) {
    // Works on a copy, because the exports write into the file and the saved workbook must stay as
    // it is for the comparison at the end.
    std::filesystem::copy_file(kSavedWorkbook, m_Dir / "saved.xlsx");
    EXPECT_EQ(Cell("saved.xlsx", "Saved", 1, 1), "Typed by hand");
    EXPECT_EQ(Cell("saved.xlsx", "Saved", 3, 1), "rich text");
    // Column A is filled in rows 1 and 3, so the first empty row is 2 and the new cells go in
    // between. The texts around them, one typed and one with rich formatting, must still read the
    // same.
    ASSERT_EQ(ExportArrayToWorkbook(Path("saved.xlsx"), "", "Saved", 1, "", {{"new", "2.5"}}), 1);
    ASSERT_EQ(ExportArrayToWorkbook(Path("saved.xlsx"), "", "Saved", 0, "B1", {{"43"}}), 1);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Cell("saved.xlsx", "Saved", 2, 1), "new");
    EXPECT_EQ(Cell("saved.xlsx", "Saved", 2, 2), "2.5");
    EXPECT_EQ(Cell("saved.xlsx", "Saved", 1, 1), "Typed by hand");
    EXPECT_EQ(Cell("saved.xlsx", "Saved", 3, 1), "rich text");
    EXPECT_EQ(Cell("saved.xlsx", "Saved", 1, 2), "43");
    std::vector<ZipEntry> before, after;
    std::string error;
    ASSERT_TRUE(ReadZip(ReadFile(kSavedWorkbook), before, error)) << error;
    ASSERT_TRUE(ReadZip(ReadFile(m_Dir / "saved.xlsx"), after, error)) << error;
    // The loop pairs the parts by position, so their number and order must match as well as their
    // contents. The check after the loop relies on that order too: it takes the sheet to be entry
    // 6.
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i].m_Name != "xl/worksheets/sheet1.xml") { // every other part copied through
            EXPECT_EQ(after[i].m_Data, before[i].m_Data) << before[i].m_Name;
        }
    }
    // The style of an overwritten cell stays.
    EXPECT_NE(after[6].m_Data.find("<c r=\"B1\" s=\"1\"><v>43</v></c>"), std::string::npos) << after[6].m_Data;
}

} // namespace
