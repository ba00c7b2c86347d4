// Private-profile files: reading with defaults, replacing keys in place,
// appending, case-blind matching and CR LF line ends.
#include "io/PrivateProfile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/InChild.h"

namespace {

// Each test gets its own empty temporary folder and works on one path in it, writing raw bytes,
// calling the profile functions, then comparing either the value read back or the whole file byte
// for byte. The path is only a name at first: the file exists once WriteRaw or a profile write
// makes it, so a test can start from a missing file. Raw access is binary, which keeps the
// difference between LF and CR LF visible.
class PrivateProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/qel-ini-XXXXXX";
        m_Dir = mkdtemp(pattern);
        m_Path = m_Dir + "/t.ini";
    }
    void TearDown() override
    {
        // The file goes first because rmdir removes only an empty folder. A test that makes
        // another entry there has to delete it itself, as the FIFO test does.
        std::remove(m_Path.c_str());
        rmdir(m_Dir.c_str());
    }
    void WriteRaw(const std::string& text)
    {
        std::ofstream out(m_Path, std::ios::binary);
        out << text;
    }
    std::string ReadRaw()
    {
        std::ifstream in(m_Path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string m_Dir;
    std::string m_Path;
};

TEST_F(PrivateProfileTest, MissingFileSectionOrKeyGivesTheDefault)
{
    EXPECT_EQ(GetPrivateProfileText("s", "k", "def", m_Path), "def");
    EXPECT_EQ(GetPrivateProfileInteger("s", "k", 7, m_Path), 7);
    // Key k exists, but in another section, so finding it for section s would be an error. Reading
    // j afterwards shows that s itself is found.
    WriteRaw("[other]\r\nk=1\r\n[s]\r\nj=2\r\n");
    EXPECT_EQ(GetPrivateProfileText("s", "k", "def", m_Path), "def");
    EXPECT_EQ(GetPrivateProfileInteger("s", "j", 7, m_Path), 2);
}

TEST_F(PrivateProfileTest, IntegersReadTheirLeadingDigitsOrFallBack)
{
    // Blanks around the number are skipped and reading stops at the first character that is no
    // digit, so "-5x" gives -5. Text without leading digits and an empty value both give the
    // default, 9.
    WriteRaw("[s]\na= 42 \nb=-5x\nc=abc\nd=\n");
    struct Case {
        const char* key;
        int expected;
    } cases[] = {{"a", 42}, {"b", -5}, {"c", 9}, {"d", 9}};
    for (const Case& c : cases)
        EXPECT_EQ(GetPrivateProfileInteger("s", c.key, 9, m_Path), c.expected) << c.key;
}

TEST_F(PrivateProfileTest, WritesMakeTheFileWithCrLf)
{
    ASSERT_TRUE(WritePrivateProfileText("this template", "m_GraphType", "3", m_Path));
    // The second write must land under the header the first one made, without repeating it.
    ASSERT_TRUE(WritePrivateProfileText("this template", "m_Smooth", "0", m_Path));
    EXPECT_EQ(ReadRaw(), "[this template]\r\nm_GraphType=3\r\nm_Smooth=0\r\n");
}

TEST_F(PrivateProfileTest, KeysAreReplacedInPlaceAndMatchedWithoutCase)
{
    WriteRaw("[This Template]\nA=1\nB=2\n\n[next]\nA=9\n");
    ASSERT_TRUE(WritePrivateProfileText("this template", "a", "5", m_Path));
    ASSERT_TRUE(WritePrivateProfileText("this template", "C", "3", m_Path));
    // The section header keeps its old case while the replaced key takes the case of the call. C
    // goes after the last key of its section, before the blank line, not at the end of the file.
    // Lines that were not touched change from LF to CR LF too.
    EXPECT_EQ(ReadRaw(), "[This Template]\r\na=5\r\nB=2\r\nC=3\r\n\r\n[next]\r\nA=9\r\n");
    EXPECT_EQ(GetPrivateProfileText("THIS TEMPLATE", "b", "", m_Path), "2");
    EXPECT_EQ(GetPrivateProfileText("next", "a", "", m_Path), "9");
}

// A folder, FIFO or device holds no settings: the write says what it is.
TEST_F(PrivateProfileTest, AWriteOntoWhatIsNoRegularFileSaysWhatItIs)
{
    const std::string fifo = m_Dir + "/f.ini";
    // Opening a FIFO can block until its other end is opened, so a write that opened it before
    // looking at its type could hang this test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string says;
    };
    const Case cases[] = {{fifo, "Unable to save file " + fifo + ": it is not a regular file."},
                          {"/dev/null", "Unable to save file /dev/null: it is not a regular file."},
                          {m_Dir, "Unable to save file " + m_Dir + ": it is a folder."}};
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(WritePrivateProfileText("s", "k", "v", c.path, &error)) << c.path;
        EXPECT_EQ(error, c.says);
    }
    ::unlink(fifo.c_str());
}

TEST_F(PrivateProfileTest, AFolderThatDoesNotExistFailsTheWrite)
{
    // A write makes a missing file but not a missing folder.
    EXPECT_FALSE(WritePrivateProfileText("s", "k", "v", m_Dir + "/missing/t.ini"));
}

// A failed write says what failed and why (once it only returned false), and
// the old file stays.
TEST_F(PrivateProfileTest, AFailedWriteSaysWhy)
{
    const std::string old = "[s]\r\nk=old\r\n";
    WriteRaw(old);
    ASSERT_EQ(::chmod(m_Path.c_str(), 0444), 0);
    std::string error;
    EXPECT_FALSE(WritePrivateProfileText("s", "k", "new", m_Path, &error));
    EXPECT_EQ(error, "Unable to save file " + m_Path + ": the file is read-only.");
    EXPECT_EQ(ReadRaw(), old);

    // Write permission comes back so that the next failure is due to the size limit alone.
    ASSERT_EQ(::chmod(m_Path.c_str(), 0644), 0);
    // The limit holds for the whole process and its hard value is lowered too, so it is set in a
    // child, where it cannot cut files written by later tests. The old file has 12 bytes and the
    // new one would need 109, which is past the limit of 20.
    const std::string report = InChild([&] {
        const struct rlimit limit {20, 20};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string childError;
        return WritePrivateProfileText("s", "k", std::string(100, 'v'), m_Path, &childError) ? "written" : childError;
    });
    EXPECT_EQ(report, "Unable to write file " + m_Path + ": " + std::strerror(EFBIG) + ". The file was not changed.");
    EXPECT_EQ(ReadRaw(), old);
}

TEST_F(PrivateProfileTest, LongValuesAreCut)
{
    WriteRaw("[s]\nk=" + std::string(300, 'x') + "\n");
    EXPECT_EQ(GetPrivateProfileText("s", "k", "", m_Path).size(), 255u);
}

TEST_F(PrivateProfileTest, DamagedFilesGiveDefaultsAndStayWritable)
{
    // The first text needs an explicit length because it begins with a NUL, where a plain literal
    // would end; its 32 bytes stop right after "=7", with no line end. In the last text one key
    // stands before any section and the other is commented out, so neither counts.
    const std::string damaged[] = {
        std::string("\0\xff\xfe[this template\nm_GraphType\n=7\n", 32),
        "[this template]\r\n=5\r\nm_GraphType==\r\n[",
        std::string(5000, '['),
        "m_GraphType=1\n[this template]\n;m_Smooth=1\n",
    };
    for (const std::string& text : damaged) {
        WriteRaw(text);
        EXPECT_EQ(GetPrivateProfileInteger("this template", "m_Smooth", 4, m_Path), 4);
        EXPECT_EQ(GetPrivateProfileText("this template", "m_SmWidth", "#", m_Path), "#");
        ASSERT_TRUE(WritePrivateProfileText("this template", "m_Smooth", "1", m_Path));
        // The read before the write gave the default, so 1 can only come from the line just
        // written, whatever damage surrounds it.
        EXPECT_EQ(GetPrivateProfileInteger("this template", "m_Smooth", 4, m_Path), 1);
    }
}

} // namespace
