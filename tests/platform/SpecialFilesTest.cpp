// Files that are not regular files (a FIFO, a device, a folder) are refused
// at once by their type: nothing waits for a FIFO's other end. A save still
// writes a pipe or a character device, but never waits on its reader and
// never dies of a reader that went; it never writes a block device, a
// socket or a folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <atomic>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/Archive.h"
#include "platform/ProcessSignals.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"
#include "tests/support/EventWait.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/FifoGuard.h"
#include "tests/support/InChild.h"

namespace {

namespace fs = std::filesystem;

class SpecialFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_Dir = fs::path(QEL_TEST_OUTPUT_DIR) / "specialfiles" / (std::string(info->name()) + "." + std::to_string(::getpid()));
        fs::remove_all(m_Dir);
        fs::create_directories(m_Dir);
    }
    void TearDown() override { fs::remove_all(m_Dir); }

    std::string PathOf(const std::string& name) const { return (m_Dir / name).string(); }

    fs::path m_Dir;
};

TEST_F(SpecialFilesTest, OnlyRegularFilesAreOpenedForReading)
{
    CFifoGuard fifo(PathOf("f.qel"));
    ASSERT_TRUE(fifo.Made());
    std::ofstream(PathOf("plain.qel")) << "QEL1";
    struct Case {
        std::string path;
        bool special;
    };
    const Case cases[] = {{fifo.Path(), true}, {m_Dir.string(), true}, {"/dev/null", true},
                          {PathOf("plain.qel"), false}, {PathOf("missing.qel"), false}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsSpecialFile(c.path), c.special) << c.path;
        bool notRegular = !c.special;
        const int fd = OpenRegularFileForReading(c.path, &notRegular);
        EXPECT_EQ(notRegular, c.special) << c.path;
        EXPECT_EQ(fd >= 0, !c.special && fs::exists(c.path)) << c.path;
        if (fd >= 0) {
            char bytes[4] = {};
            EXPECT_EQ(::read(fd, bytes, 4), 4);
            ::close(fd);
        }
    }
    EXPECT_EQ(NotRegularFileMessage("open", fifo.Path()),
              "Unable to open file " + fifo.Path() + ": it is not a regular file.");
    EXPECT_FALSE(fifo.Fired()) << "a look at the FIFO waited for its other end";
}

TEST_F(SpecialFilesTest, ASaveToAFifoNobodyReadsIsRefusedAtOnce)
{
    CFifoGuard fifo(PathOf("f.txt"));
    ASSERT_TRUE(fifo.Made());
    CSafeFile file(fifo.Path());
    EXPECT_FALSE(file.Open());
    // Not its type but the missing reader is why (the same FIFO with a
    // reader is written).
    EXPECT_EQ(file.Error(), "Unable to save file " + fifo.Path() + ": it is a pipe that nothing reads.");
    EXPECT_FALSE(fifo.Fired()) << "the save waited for a reader of the FIFO";
    EXPECT_FALSE(WriteFileSafely(fifo.Path(), "text"));
    EXPECT_FALSE(fifo.Fired());
    // Still a FIFO: nothing was put in its place.
    EXPECT_TRUE(fs::is_fifo(fifo.Path()));
}

TEST_F(SpecialFilesTest, AnArchiveIsNotReadFromAFifoOrAFolder)
{
    CFifoGuard fifo(PathOf("t.qtp"));
    ASSERT_TRUE(fifo.Made());
    for (const std::string& path : {fifo.Path(), m_Dir.string()}) {
        try {
            CArchive ar(path, CArchive::load);
            ADD_FAILURE() << path << " was opened";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to open file " + path + ": it is not a regular file.");
        }
    }
    EXPECT_FALSE(fifo.Fired()) << "the archive waited for a writer of the FIFO";
}

// The writer's clock in the paced-reader tests: every look at it moves it on
// 10 ms, so a wait lasts a count of the writer's turns, however slowly the
// machine runs them.
std::int64_t g_Looks = 0;
std::int64_t SteppingClock() { return g_Looks += 10; }

// The writer's clock while a reader goes away: it stands still until the
// reader has closed its end, so no wait runs out before that.
std::atomic<bool> g_ReaderGone{false};
std::int64_t ClockAfterTheReaderWent() { return g_ReaderGone ? g_Looks += 10 : g_Looks; }

// The reader of a FIFO that takes `take` bytes, then closes its end at once,
// or keeps it open without reading until Release() when `hold`. Its end is
// opened for reading and writing, so a save's open finds a reader at once.
class CStoppingReader {
public:
    CStoppingReader(const std::string& path, size_t take, bool hold) : m_Fd(::open(path.c_str(), O_RDWR | O_CLOEXEC))
    {
        m_Thread = std::thread([this, take, hold] {
            char buffer[16];
            for (size_t got = 0; got < take && m_Fd >= 0;) {
                const ssize_t n = ::read(m_Fd, buffer, std::min(sizeof buffer, take - got));
                if (n <= 0)
                    break;
                got += static_cast<size_t>(n);
            }
            if (hold) {
                std::unique_lock<std::mutex> lock(m_Mutex);
                m_Released.wait(lock, [this] { return m_Release; });
            }
            if (m_Fd >= 0)
                ::close(m_Fd);
            g_ReaderGone = true;
        });
    }
    ~CStoppingReader()
    {
        Release();
        m_Thread.join();
    }
    CStoppingReader(const CStoppingReader&) = delete;
    CStoppingReader& operator=(const CStoppingReader&) = delete;
    bool Opened() const { return m_Fd >= 0; }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Release = true;
        m_Released.notify_all();
    }

private:
    int m_Fd;
    std::mutex m_Mutex;
    std::condition_variable m_Released;
    bool m_Release = false;
    std::thread m_Thread;
};

// What a save of a megabyte onto the FIFO reports, run in a child that would
// die of SIGPIPE by default; "killed" when the save ended it or waited for
// ever. A reader that holds its end keeps it until the save has returned; the
// writer's wait of 200 ms is counted in its own turns (SteppingClock), and
// does not start while a reader that goes is still there.
std::string SaveOntoStoppingReader(const std::string& fifo, size_t take, bool hold)
{
    return InChild(
        [&] {
            ::signal(SIGPIPE, SIG_DFL);
            CSafeFile::s_DirectWaitMs = 200;
            SetWriteWaitClock(hold ? &SteppingClock : &ClockAfterTheReaderWent);
            CStoppingReader reader(fifo, take, hold);
            if (!reader.Opened())
                return std::string("no reader");
            std::string error;
            const bool saved = WriteFileSafely(fifo, std::string(1 << 20, 'x'), &error);
            reader.Release();
            return std::string(saved ? "saved" : "failed") + "\n" + error;
        },
        kEventWaitMs / 1000);
}

TEST_F(SpecialFilesTest, ASaveOntoAFifoWhoseReaderStopsFailsWithTheReason)
{
    const std::string fifo = PathOf("g.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader takes ten bytes and goes: the next write meets a broken pipe.
    EXPECT_EQ(SaveOntoStoppingReader(fifo, 10, false),
              "failed\nUnable to write file " + fifo + ": Broken pipe.");
    // The reader keeps its end without reading: the save gives up.
    EXPECT_EQ(SaveOntoStoppingReader(fifo, 0, true),
              "failed\nUnable to write file " + fifo + ": nothing took the data for 1 second.");
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// A FIFO of one page (4 KB) whose reader is the program's event handling:
// at every pump of the waiting writer it takes `bytes` (a pump comes every
// 50 ms of the writer's clock), until it is told to take the rest.
class CPacedReader : public FakeAppServices {
public:
    CPacedReader(const std::string& path, size_t bytes)
        : m_Read(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)),
          m_Write(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)), m_Bytes(bytes)
    {
        g_Looks = 0;
        SetWriteWaitClock(&SteppingClock);
        // The smallest pipe: room comes back only once its one page is read.
        m_Page = m_Read >= 0 && m_Write >= 0 && ::fcntl(m_Write, F_SETPIPE_SZ, 4096) == 4096;
    }
    ~CPacedReader() override
    {
        SetWriteWaitClock(nullptr);
        Finish();
        if (m_Read >= 0)
            ::close(m_Read);
    }
    CPacedReader(const CPacedReader&) = delete;
    CPacedReader& operator=(const CPacedReader&) = delete;

    bool Ready() const { return m_Page; }
    int Fd() const { return m_Write; }
    // Closes the writing end and takes what is left in the pipe.
    const std::string& Finish()
    {
        if (m_Write >= 0)
            ::close(std::exchange(m_Write, -1));
        Take(1 << 20);
        return m_Got;
    }
    // What it took so far.
    const std::string& Got() const { return m_Got; }

protected:
    void ProcessEvents() override
    {
        FakeAppServices::ProcessEvents();
        Take(m_Bytes);
    }

private:
    void Take(size_t bytes)
    {
        std::vector<char> piece(4096);
        while (bytes > 0 && m_Read >= 0) {
            const ssize_t n = ::read(m_Read, piece.data(), std::min(bytes, piece.size()));
            if (n <= 0)
                break;
            m_Got.append(piece.data(), static_cast<size_t>(n));
            bytes -= static_cast<size_t>(n);
        }
    }

    int m_Read;
    int m_Write;
    size_t m_Bytes;
    bool m_Page = false;
    std::string m_Got;
};

// Text of `size` bytes that shows where a byte came from.
std::string Numbered(size_t size)
{
    std::string text;
    for (size_t i = 0; text.size() < size; ++i)
        text += std::to_string(i) + ",";
    text.resize(size);
    return text;
}

// A reader that takes some bytes in every wait gets every byte, however
// long a page of the pipe takes it; the events go through meanwhile.
TEST_F(SpecialFilesTest, AReaderThatTakesLessThanAPagePerWaitGetsEveryByte)
{
    const std::string fifo = PathOf("slow");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // 600 bytes a pump, 3,600 a wait of 300 ms: a page takes longer than a wait.
    CPacedReader reader(fifo, 600);
    ASSERT_TRUE(reader.Ready());
    const std::string data = Numbered(4096 + 500);
    EXPECT_EQ(WriteWaitingForReader(reader.Fd(), data.data(), data.size(), 300), 0);
    EXPECT_EQ(reader.Finish(), data);
    EXPECT_GT(reader.m_Pumps, 0) << "the program handled no events while the write waited";
}

// A reader of 20 bytes a pump is no stalled reader; Esc or a script's Stop
// (the cancel flag) ends the write while it waits, and what the reader got
// is the start of the data. One that takes nothing ends the write after the
// wait, the events going through meanwhile.
TEST_F(SpecialFilesTest, AWaitingWriteEndsOnAStopOrAStalledReaderOnly)
{
    const std::string fifo = PathOf("paced");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string data = Numbered(3 * 4096);
    {
        CPacedReader reader(fifo, 20);
        // A second of events: three times the wait.
        reader.m_CancelOnPump = 20;
        ASSERT_TRUE(reader.Ready());
        EXPECT_EQ(WriteWaitingForReader(reader.Fd(), data.data(), data.size(), 300), ECANCELED);
        EXPECT_GE(reader.m_Pumps, 20);
        const std::string got = reader.Got();
        EXPECT_GT(got.size(), 0u);
        EXPECT_EQ(got, data.substr(0, got.size()));
    }
    {
        CPacedReader reader(fifo, 0);
        ASSERT_TRUE(reader.Ready());
        EXPECT_EQ(WriteWaitingForReader(reader.Fd(), data.data(), data.size(), 300), ETIMEDOUT);
        EXPECT_GT(reader.m_Pumps, 2) << "the program handled no events while the write waited";
    }
    EXPECT_EQ(StoppedWriteText(), "the writing was stopped before the reader took all of the data");
}

TEST_F(SpecialFilesTest, IgnoredWriteSignalsTurnIntoFailedWrites)
{
    const std::string report = InChild([] {
        ::signal(SIGPIPE, SIG_DFL);
        ::signal(SIGXFSZ, SIG_DFL);
        // A handler a program set on purpose stays.
        struct sigaction own {};
        own.sa_handler = [](int) {};
        ::sigaction(SIGUSR1, &own, nullptr);
        IgnoreWriteSignals();
        int ends[2];
        if (::pipe(ends) != 0)
            return std::string("no pipe");
        ::close(ends[0]);
        const bool broken = ::write(ends[1], "x", 1) < 0 && errno == EPIPE;
        struct sigaction size {};
        ::sigaction(SIGXFSZ, nullptr, &size);
        struct sigaction user {};
        ::sigaction(SIGUSR1, nullptr, &user);
        return std::string(broken ? "EPIPE" : "written") + (size.sa_handler == SIG_IGN ? " size ignored" : "") +
               (user.sa_handler == own.sa_handler ? " handler kept" : "");
    });
    EXPECT_EQ(report, "EPIPE size ignored handler kept");
}

TEST_F(SpecialFilesTest, ASaveNeverWritesABlockDeviceASocketOrAFolder)
{
    // A stand-in for a block device: /dev/null as a save sees it.
    CSafeFile::s_LookedAt = [](struct stat& st) {
        if (S_ISCHR(st.st_mode))
            st.st_mode = (st.st_mode & ~S_IFMT) | S_IFBLK;
    };
    std::string error;
    EXPECT_FALSE(WriteFileSafely("/dev/null", "results", &error));
    EXPECT_EQ(error, "Unable to save file /dev/null: it is not a regular file.");
    CSafeFile::s_LookedAt = nullptr;

    const std::string socketPath = PathOf("s");
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listening, 0);
    struct sockaddr_un address {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listening, 1), 0);
    EXPECT_FALSE(WriteFileSafely(socketPath, "results", &error));
    EXPECT_EQ(error, "Unable to save file " + socketPath + ": it is not a regular file.");
    ::close(listening);

    EXPECT_FALSE(WriteFileSafely(m_Dir.string(), "results", &error));
    EXPECT_EQ(error, "Unable to save file " + m_Dir.string() + ": it is a folder.");
    // A character device is still written.
    EXPECT_TRUE(WriteFileSafely("/dev/null", "results", &error)) << error;
}

// The tests' guard of a FIFO lets go code that waits in an open of it for
// the other end, and notes it; code that only has not come to the FIFO yet, however
// long, does not make it fire.
TEST_F(SpecialFilesTest, TheFifoGuardLetsGoOnlyWhatWaitsOnIt)
{
    for (const int flags : {O_RDONLY, O_WRONLY}) {
        CFifoGuard fifo(PathOf("waited"));
        ASSERT_TRUE(fifo.Made());
        // Opening without O_NONBLOCK waits for the other end: the guard
        // lets it go.
        const int fd = ::open(fifo.Path().c_str(), flags | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
        EXPECT_TRUE(fifo.Fired()) << "flags " << flags;
    }
    {
        CFifoGuard fifo(PathOf("untouched"));
        ASSERT_TRUE(fifo.Made());
        // A regular file's reads meanwhile are nothing to the guard.
        std::ofstream(PathOf("plain")) << "x";
        for (int i = 0; i < 200; ++i)
            std::ifstream(PathOf("plain")).get();
        EXPECT_FALSE(fifo.Fired());
    }
}

} // namespace
