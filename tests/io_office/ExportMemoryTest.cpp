// The memory an export into a workbook takes: the largest table a sheet
// holds is written in a memory group of 300 MB, its pages staying well
// under the size of the file it writes, and an export that stops midway
// leaves the workbook file as it was and nothing beside it.
#include "io/office/ExcelExport.h"
#include "io/office/ZipArchive.h"
#include "platform/Format.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/MemoryGroupChild.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// 65,535 value rows of nine columns under a header row: the largest
// results table a sheet takes, the values as a result table formats them.
CExcelTable LargestTable() {
    CExcelTable table;
    table.m_Columns = 9;
    table.m_Rows = 65535;
    table.m_Cell = [](int row, int column) {
        if (row == 0)
            return column == 1 ? std::string("Bin") : FormatString("Neuron%02d", column - 1);
        return FormatString("%.6g", row * 0.0002 + column * 1000.0 / 7.0);
    };
    return table;
}

class ExportMemoryTest : public ::testing::Test {
protected:
    ExportMemoryTest() {
        m_Dir = std::filesystem::path(QEL_TEST_OUTPUT_DIR) / "io_office" /
                (std::string("ExportMemory.") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_Dir);
        std::filesystem::create_directories(m_Dir);
    }

    FakeAppServices m_App;
    std::filesystem::path m_Dir;
};

// Held whole, the sheet's cells took twenty times the file (some 440 MB
// for this 20 MB workbook) and the export was refused in groups of 300 and
// 500 MB. Written as it is made, it takes a buffer of rows and its file.
TEST_F(ExportMemoryTest, TheLargestTableIsWrittenInA300MBGroupWithPagesUnderItsFileSize) {
    const std::string path = (m_Dir / "big.xlsx").string();
    const std::filesystem::path peakFile = m_Dir / "peak";
    const CExcelArrayPlan plan = PlanExcelTableArray(LargestTable(), "big.plx", false, true);
    ASSERT_EQ(plan.m_Rows, 65536);
    const GroupOutcome outcome = RunInMemoryGroup(int64_t{300} << 20, [&] {
        const int64_t start = ResidentBytes();
        ExportArrayToWorkbook(path, "", "Results", 0, "A1", plan);
        std::ofstream(peakFile) << PeakResidentBytes() - start;
        return m_App.m_Messages.empty();
    });
    ASSERT_EQ(outcome, GroupOutcome::Done);
    const std::string bytes = ReadFile(path);
    ASSERT_GT(bytes.size(), std::size_t(15) << 20);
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
    const std::string last = "<c r=\"I65536\"><v>" + FormatString("%.6g", 65535 * 0.0002 + 9 * 1000.0 / 7.0) + "</v></c>";
    EXPECT_NE(sheet.find(last), std::string::npos) << last;
}

// A failure in the middle of the rows (the room ends where a cell is made)
// keeps the old workbook whole and leaves no new file beside it.
TEST_F(ExportMemoryTest, AnExportStoppedMidwayLeavesTheFileAsItWasAndNothingBesideIt) {
    const std::string path = (m_Dir / "kept.xlsx").string();
    ASSERT_EQ(ExportArrayToWorkbook(path, "", "Results", 0, "A1", ExcelArray{{"before"}}), 1);
    const std::string before = ReadFile(path);
    CExcelTable table = LargestTable();
    const auto plain = table.m_Cell;
    table.m_Cell = [plain](int row, int column) {
        if (row == 40000)
            throw std::bad_alloc();
        return plain(row, column);
    };
    m_App.m_Messages.clear();
    EXPECT_EQ(ExportArrayToWorkbook(path, "", "Results", 0, "A1", PlanExcelTableArray(table, "big.plx", true, true)),
              1);
    ASSERT_EQ(m_App.m_Messages.size(), 1u);
    EXPECT_EQ(m_App.m_Messages[0].text, "Unable to send numerical results to Excel.\nDetail: Not enough memory.");
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(FolderNames(m_Dir), std::vector<std::string>{"kept.xlsx"});
}

} // namespace
