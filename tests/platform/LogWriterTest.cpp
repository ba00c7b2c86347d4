// The log never holds the program that writes it: a reader that takes
// nothing costs the lines that do not fit, and the log says how many where
// they went missing.
#include "platform/LogWriter.h"
#include "tests/support/EventWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string Line(int n) { return "line " + std::to_string(n) + " " + std::string(200, 'x'); }

// Every numbered line in order; a gap is told, at its place, by a line that
// counts exactly the lines missing there. How many lines were told missing.
int GapsTold(const std::string& log, int written);

void ExpectGapsTold(const std::string& log, int written) { EXPECT_GT(GapsTold(log, written), 0); }

int GapsTold(const std::string& log, int written)
{
    int next = 0;
    int told = 0;
    size_t at = 0;
    while (at < log.size()) {
        const size_t end = log.find('\n', at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a line without its end";
            return told;
        }
        const std::string line = log.substr(at, end - at);
        at = end + 1;
        long long n = 0;
        if (std::sscanf(line.c_str(), "Velmora: %lld line", &n) == 1) {
            EXPECT_EQ(line + "\n", CLogWriter::LeftOutLine(n));
            told += static_cast<int>(n);
            next += static_cast<int>(n);
            continue;
        }
        EXPECT_EQ(line, Line(next)) << "after " << told << " lines told left out";
        ++next;
    }
    EXPECT_EQ(next, written);
    return told;
}

// A program that writes the lines to the log on `fd`, finishes the log
// with the wait and ends: the log's thread goes with it, as at a program's
// end. Returns once it has ended.
void WriteAndEndInAChild(int fd, int readEnd, int lines, std::chrono::milliseconds wait, bool* ended)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(readEnd);
        CLogWriter writer(fd);
        for (int i = 0; i < lines; ++i)
            writer.Write(Line(i));
        writer.Finish(wait);
        ::_exit(0);
    }
    ::close(fd);
    int status = 0;
    *ended = ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string ReadToTheEnd(int fd)
{
    std::string log;
    char bytes[4096];
    for (;;) {
        const ssize_t n = ::read(fd, bytes, sizeof bytes);
        if (n <= 0)
            return log;
        log.append(bytes, static_cast<size_t>(n));
    }
}

// The time Finish's wait is measured by, in the reader's steps: each look of
// Finish after a read of the reader moves it on by the reader's pause
// (10 ms), and a look before the next read finds it where it was; while the
// reader stops, each look moves it on by 10 ms, up to where the stop ends.
// However the machine runs the threads, the wait sees the same times.
std::atomic<std::int64_t> g_Ms{0};
std::atomic<bool> g_Read{false};
std::atomic<bool> g_Stopped{false};
std::atomic<std::int64_t> g_StopEnds{0};
std::int64_t ReadersClock()
{
    if (g_Stopped) {
        std::int64_t now = g_Ms;
        while (now < g_StopEnds && !g_Ms.compare_exchange_weak(now, now + 10)) {
        }
    } else if (g_Read.exchange(false)) {
        g_Ms += 10;
    }
    return g_Ms;
}

class CLogWaitClockGuard {
public:
    CLogWaitClockGuard()
    {
        g_Ms = 0;
        g_Read = false;
        g_Stopped = false;
        SetLogWaitClock(&ReadersClock);
    }
    ~CLogWaitClockGuard() { SetLogWaitClock(nullptr); }
    CLogWaitClockGuard(const CLogWaitClockGuard&) = delete;
    CLogWaitClockGuard& operator=(const CLogWaitClockGuard&) = delete;
};

} // namespace

TEST(LogWriter, AReaderThatTakesNothingHoldsNoWriteAndHearsWhatWasLeftOut)
{
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    constexpr int kLines = 5000; // about 1 MB: many times the pipe and the queue
    std::string log;
    {
        CLogWriter writer(ends[1], 32 << 10);
        // Nobody reads while these are written: each returns at once, or
        // this test would never end.
        for (int i = 0; i < kLines; ++i)
            writer.Write(Line(i));
        EXPECT_GT(writer.LinesLeftOut(), 0);
        // The reader comes back and takes everything.
        std::thread reader([&] {
            char buffer[4096];
            for (;;) {
                const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
                if (n <= 0)
                    break;
                log.append(buffer, static_cast<size_t>(n));
            }
        });
        writer.Finish(std::chrono::minutes(1));
        ::close(ends[1]);
        reader.join();
        ::close(ends[0]);
        ExpectGapsTold(log, kLines);
    }
}

TEST(LogWriter, AClosedReaderEndsNothing)
{
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ::close(ends[0]);
    CLogWriter writer(ends[1], 4096);
    for (int i = 0; i < 100; ++i)
        writer.Write(Line(i));
    writer.Finish(std::chrono::minutes(1));
    EXPECT_EQ(writer.LinesLeftOut(), 100);
    ::close(ends[1]);
}

// At the end of a program whose log nobody read, the reader that comes
// afterwards gets the lines that fitted in the pipe, whole, and then how
// many were left out: the pipe kept room for that line.
TEST(LogWriter, AReaderThatTookNothingUntilTheEndHearsHowManyLinesItMissed)
{
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    for (const int pipeBytes : {16384, 65536}) {
        SCOPED_TRACE(pipeBytes);
        if (ends[0] < 0) {
            ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        }
        ASSERT_GT(::fcntl(ends[1], F_SETPIPE_SZ, pipeBytes), 0);
        bool ended = false;
        // About 84 KB: more than the pipe holds, less than the queue.
        WriteAndEndInAChild(ends[1], ends[0], 400, std::chrono::milliseconds(100), &ended);
        EXPECT_TRUE(ended);
        const std::string log = ReadToTheEnd(ends[0]);
        ::close(ends[0]);
        ends[0] = -1;
        ExpectGapsTold(log, 400);
    }
}

// At the end a reader that takes bytes, however slowly, gets every line: the
// end waits as long as the reader moves (here 512 bytes a read, 10 ms of the
// wait's clock apart, against a wait for the reader of a fifth of a second),
// also when it stops for a while shorter than the wait. Should the reader
// stop for longer than the wait, the lines it missed are counted where it
// reads on: every line comes, or its count.
TEST(LogWriter, AtTheEndASlowReaderGetsEveryLineOrTheCountOfWhatItMissed)
{
    struct Case {
        const char* what;
        std::int64_t stopMs; // after 10 reads; 0: none; -1: until Finish gave up
        bool leftOut;
    };
    const Case cases[] = {
        {"a read every 10 ms", 0, false},
        {"a stop of 190 ms", 190, false},
        {"a stop longer than the wait", -1, true},
    };
    constexpr int kLines = 150; // about 31 KB, twice the pipe
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CLogWaitClockGuard clock;
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        ASSERT_GT(::fcntl(ends[1], F_SETPIPE_SZ, 16384), 0);
        auto writer = std::make_shared<CLogWriter>(ends[1]);
        std::string log;
        bool stopEnded = true;
        std::atomic<bool> finished{false};
        // A read of 512 bytes, then a wait for Finish to see it (or for the
        // end of Finish), then the next.
        std::thread reader([&, watched = writer] {
            char bytes[512];
            for (int reads = 0;; ++reads) {
                if (reads == 10 && c.stopMs != 0) {
                    g_StopEnds = c.stopMs > 0 ? g_Ms + c.stopMs : std::numeric_limits<std::int64_t>::max();
                    g_Stopped = true;
                    stopEnded = c.stopMs > 0 ? WaitFor([&] { return g_Ms >= g_StopEnds || finished; })
                                             : WaitFor([&] { return watched->LinesLeftOut() > 0 || finished; });
                    g_Stopped = false;
                }
                const ssize_t n = ::read(ends[0], bytes, sizeof bytes);
                if (n <= 0)
                    return;
                log.append(bytes, static_cast<size_t>(n));
                g_Read = true;
                WaitFor([&] { return !g_Read || finished; });
            }
        });
        for (int i = 0; i < kLines; ++i)
            writer->Write(Line(i));
        writer->Finish(std::chrono::milliseconds(200));
        finished = true;
        // A writing thread told to give up says what it left out before it
        // ends; only then does the log's end go.
        if (c.leftOut) {
            EXPECT_TRUE(WaitFor([&] { return writer->LinesLeftOut() > 0; }));
        }
        writer.reset();
        ::close(ends[1]);
        reader.join();
        ::close(ends[0]);
        EXPECT_TRUE(stopEnded);
        EXPECT_EQ(GapsTold(log, kLines) > 0, c.leftOut);
    }
}

// A run told to end gives a reader that moves, however slowly, no more than
// its limit: past it what is queued is left out, and the reader, which got
// every line up to there, hears how many lines it missed. Within the limit
// it gets them all.
TEST(LogWriter, AReaderThatMovesIsGivenUpOnPastTheLimitAndHearsWhatItMissed)
{
    struct Case {
        const char* what;
        std::int64_t limitMs;
        bool leftOut;
    };
    const Case cases[] = {
        // About 60 reads of 512 bytes, 10 ms apart: 600 ms.
        {"a limit the reader outlasts", 300, true},
        {"a limit past the reader's pace", 5000, false},
    };
    constexpr int kLines = 150;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CLogWaitClockGuard clock;
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        ASSERT_GT(::fcntl(ends[1], F_SETPIPE_SZ, 16384), 0);
        auto writer = std::make_shared<CLogWriter>(ends[1]);
        std::string log;
        std::atomic<bool> finished{false};
        std::thread reader([&] {
            char bytes[512];
            for (;;) {
                const ssize_t n = ::read(ends[0], bytes, sizeof bytes);
                if (n <= 0)
                    return;
                log.append(bytes, static_cast<size_t>(n));
                g_Read = true;
                WaitFor([&] { return !g_Read || finished; });
            }
        });
        for (int i = 0; i < kLines; ++i)
            writer->Write(Line(i));
        writer->Finish(std::chrono::milliseconds(200), std::chrono::milliseconds(c.limitMs));
        finished = true;
        if (c.leftOut) {
            EXPECT_TRUE(WaitFor([&] { return writer->LinesLeftOut() > 0; }));
        }
        writer.reset();
        ::close(ends[1]);
        reader.join();
        ::close(ends[0]);
        EXPECT_EQ(GapsTold(log, kLines) > 0, c.leftOut);
    }
}
