// Every save path that is not a data file (archives of analysis windows and
// blocks, 3D templates, settings files, result texts, bitmaps, whole files
// such as scripts, workbooks and presentations) writes a new file that
// replaces the old one only once it is whole on the disk: a failed write
// reports failure and a killed one leaves the old file whole, and the next
// save into the folder removes what it left; in a folder that takes no new
// file the save goes in place with the data file's copy of the old bytes.
//
// The read-only-folder cases need a user who may not write to the folder: as
// root they run in a child process that becomes the user "nobody".

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "document/DataFile.h"
#include "graphics/Cube.h"
#include "io/AviWriter.h"
#include "io/BmpWriter.h"
#include "io/PrivateProfile.h"
#include "io/export/NumResultsText.h"
#include "io/office/PptxPresentation.h"
#include "io/office/XlsxWorkbook.h"
#include "platform/Format.h"
#include "tests/support/InChild.h"
#include "platform/Archive.h"
#include "platform/SafeFile.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One save path: saves new contents (over 600 bytes) to the file;
// "ok" or the failure it reported.
struct SavePath {
    const char* name;
    std::function<std::string(const std::string& path)> save;
    bool writesThroughCSafeFile = true; // its writes pass CSafeFile::s_BeforeWrite
    bool inPlace = true;                // saves over the file in a folder that takes no new file
};

void PrintTo(const SavePath& p, std::ostream* os) { *os << p.name; }

std::string SaveArchive(const std::string& path)
{
    try {
        CArchive ar(path, CArchive::store);
        for (int i = 0; i < 4000; ++i)
            ar << static_cast<std::int32_t>(i);
        ar.Close();
        return "ok";
    } catch (const CArchiveException& e) {
        return e.what();
    }
}

std::string SaveWhole(const std::string& path)
{
    std::string error;
    return WriteFileSafely(path, std::string(20000, 'n'), &error) ? "ok" : error;
}

std::string SaveProfileKey(const std::string& path)
{
    std::string error;
    return WritePrivateProfileText("Section", "key", std::string(2000, 'v'), path, &error) ? "ok" : error;
}

std::string SaveResultText(const std::string& path)
{
    NumTextTable table;
    table.m_LastRow = 500;
    table.m_LastColumn = 3;
    table.m_Cell = [](int row, int column, std::string& text) {
        text = std::to_string(row * 10 + column);
        return true;
    };
    const NumTextResult r = WriteNumTextFile(path, table);
    return r.m_Outcome == NumTextOutcome::Written ? "ok" : "failed: " + r.m_Message;
}

std::string SaveBitmap(const std::string& path)
{
    std::vector<std::uint32_t> pixels(64 * 64, 0x00FF8040u);
    std::string error;
    return WriteBmpFile(path, 64, 64, pixels.data(), error) ? "ok" : error;
}

std::string SaveAnimation(const std::string& path)
{
    CAviWriter avi;
    std::string error;
    std::vector<std::uint8_t> frame(CAviWriter::FrameBytes(20), 0x5A);
    const bool ok = avi.Open(path, 20, 25, 4, error) && avi.WriteFrame(1, frame.data(), error)
                    && avi.WriteFrame(3, frame.data(), error) && avi.Close(error);
    return ok ? "ok" : error;
}

std::string SaveCubeTemplate(const std::string& path)
{
    CCube cube;
    return cube.SaveNewAnimationTemplate(path) ? "ok" : "failed";
}

std::string SaveWorkbook(const std::string& path)
{
    CXlsxWorkbook book;
    book.CreateNew();
    std::string error;
    const int sheet = book.AddSheet("Results", error);
    const std::vector<std::vector<std::string>> cells(40, std::vector<std::string>(5, "12.5"));
    const bool ok = sheet >= 0 && book.WriteArray(sheet, 1, 1, cells, error) && book.Save(path, error);
    return ok ? "ok" : error;
}

std::string SavePresentation(const std::string& path)
{
    CPptxPresentation show;
    show.CreateNew();
    CSlideContent slide;
    slide.m_Title = "Rate Histogram";
    slide.m_Picture = std::string(400, 'p');
    slide.m_PictureWidth = 4;
    slide.m_PictureHeight = 3;
    std::string error;
    return show.AddSlide(slide, error) && show.Save(path, error) ? "ok" : error;
}

const SavePath kSavePaths[] = {
    {"archive", SaveArchive},
    {"whole file", SaveWhole},
    {"settings key", SaveProfileKey},
    {"result text", SaveResultText},
    {"bitmap", SaveBitmap},
    {"3D template", SaveCubeTemplate},
    {"workbook", SaveWorkbook},
    {"presentation", SavePresentation},
    // Seeks in its new file; refuses a folder that takes no new file.
    {"animation", SaveAnimation, false, false},
};

class SafeFileSaveTest : public ::testing::TestWithParam<SavePath> {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "qel-safesave-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_Dir = pattern;
        ::chmod(m_Dir.c_str(), 0755);
        m_Path = m_Dir / "target.file";
        std::ofstream(m_Path, std::ios::binary) << std::string(300, 'O') << "old end";
        m_Before = FileBytes(m_Path);
    }
    void TearDown() override
    {
        std::error_code ec;
        if (!m_Dir.empty())
            fs::remove_all(m_Dir, ec);
    }
    int FilesInFolder() const
    {
        return static_cast<int>(std::distance(fs::directory_iterator(m_Dir), fs::directory_iterator()));
    }

    fs::path m_Dir;
    fs::path m_Path;
    std::string m_Before;
};

TEST_P(SafeFileSaveTest, ASaveReplacesTheFileWholeAndKeepsItsMode)
{
    ASSERT_EQ(::chmod(m_Path.c_str(), 0640), 0);
    EXPECT_EQ(GetParam().save(m_Path.string()), "ok");
    EXPECT_NE(FileBytes(m_Path), m_Before);
    struct stat st {};
    ASSERT_EQ(::stat(m_Path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(FilesInFolder(), 1);
}

TEST_P(SafeFileSaveTest, AFailedWriteIsReportedAndTheOldFileStays)
{
    // A file-size limit below the new contents: the write fails part-way.
    const std::string report = InChild([&] {
        ::signal(SIGXFSZ, SIG_DFL); // the save itself must keep the limit from ending us
        const struct rlimit limit {256, 256};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return GetParam().save(m_Path.string());
    });
    EXPECT_NE(report, "ok");
    EXPECT_NE(report, "killed");
    EXPECT_EQ(FileBytes(m_Path), m_Before) << report;
    EXPECT_EQ(FilesInFolder(), 1) << "the new file was left beside the old one";
}

TEST_P(SafeFileSaveTest, AKillAtTheFirstWriteLeavesTheOldFileWhole)
{
    if (!GetParam().writesThroughCSafeFile)
        GTEST_SKIP() << "writes through its own stream";
    const std::string report = InChild([&] {
        CSafeFile::s_BeforeWrite = [] { ::raise(SIGKILL); };
        return GetParam().save(m_Path.string());
    });
    EXPECT_EQ(report, "killed");
    EXPECT_EQ(FileBytes(m_Path), m_Before);
    // The next save removes the new file the killed one left beside it.
    EXPECT_EQ(GetParam().save(m_Path.string()), "ok");
    EXPECT_EQ(FilesInFolder(), 1);
}

TEST_P(SafeFileSaveTest, ASaveRemovesWhatSavesOfEndedProcessesLeftInTheFolder)
{
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    // Of another file in the folder, as a killed template save leaves it.
    const fs::path left = m_Dir / FormatString("Rate.qtp.%d-2.saving", static_cast<int>(ended));
    std::ofstream(left, std::ios::binary) << "half a template";
    EXPECT_EQ(GetParam().save(m_Path.string()), "ok");
    EXPECT_FALSE(fs::exists(left));
    EXPECT_EQ(FilesInFolder(), 1);
}

TEST_P(SafeFileSaveTest, AFolderThatTakesNoNewFileIsWrittenInPlaceWithACopy)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the case changes users and needs root";
    // The folder is root's; the file and the cache folder are nobody's.
    const fs::path cache = m_Dir.string() + "-cache";
    ASSERT_TRUE(fs::create_directory(cache));
    ASSERT_EQ(::chown(cache.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(m_Path.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(m_Path.c_str(), 0644), 0);
    // Links the data file's in-place write, which installs itself.
    ASSERT_FALSE(CQelSafeFileSink::CopyFolder().empty());
    ASSERT_NE(CSafeFile::GetInPlaceSaver(), nullptr);
    const auto inChild = [&](rlim_t sizeLimit) {
        return InChild([&] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                return std::string("cannot become nobody");
            ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
            const struct rlimit limit {sizeLimit, sizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            return GetParam().save(m_Path.string());
        });
    };
    // Under a size limit the old bytes go back; nothing stays in the cache.
    const std::string failed = inChild(512);
    EXPECT_NE(failed, "ok");
    EXPECT_EQ(FileBytes(m_Path), m_Before) << failed;
    // Without one the save succeeds in place, or is refused by name.
    const std::string saved = inChild(RLIM_INFINITY);
    if (GetParam().inPlace) {
        EXPECT_EQ(saved, "ok");
        EXPECT_NE(FileBytes(m_Path), m_Before);
    } else {
        EXPECT_NE(saved.find(m_Path.string()), std::string::npos) << saved;
        EXPECT_EQ(FileBytes(m_Path), m_Before);
    }
    EXPECT_EQ(FilesInFolder(), 1);
    int copies = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(cache))
        copies += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(copies, 0);
    std::error_code ec;
    fs::remove_all(cache, ec);
}

INSTANTIATE_TEST_SUITE_P(SavePaths, SafeFileSaveTest, ::testing::ValuesIn(kSavePaths),
                         [](const ::testing::TestParamInfo<SavePath>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

TEST(SafeFileTest, WithoutAnInPlaceWriteAFolderThatTakesNoNewFileIsRefusedByName)
{
    const CSafeFile::InPlaceSaver saver = CSafeFile::GetInPlaceSaver();
    CSafeFile::SetInPlaceSaver(nullptr);
    std::string pattern = (fs::temp_directory_path() / "qel-refuse-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path path = fs::path(pattern) / "t.txt";
    std::ofstream(path) << "old";
    ::chmod(path.c_str(), 0666);
    ::chmod(pattern.c_str(), 0555);
    const std::string report = InChild([&] {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            return std::string("cannot become nobody");
        std::string error;
        return WriteFileSafely(path.string(), "new", &error) ? std::string("ok") : error;
    });
    CSafeFile::SetInPlaceSaver(saver);
    EXPECT_NE(report.find("Unable to save file " + path.string()), std::string::npos) << report;
    EXPECT_NE(report.find("The file was not changed."), std::string::npos) << report;
    EXPECT_EQ(FileBytes(path), "old");
    ::chmod(pattern.c_str(), 0755);
    std::error_code ec;
    fs::remove_all(pattern, ec);
}

} // namespace
