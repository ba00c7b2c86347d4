// The log never holds the program that writes it: a reader that takes
// nothing costs the lines that do not fit, and the log says how many where
// they went missing.
#include "platform/LogWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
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

std::string ReadToTheEnd(int fd, size_t perRead, std::chrono::milliseconds pause)
{
    std::string log;
    std::vector<char> bytes(perRead);
    for (;;) {
        const ssize_t n = ::read(fd, bytes.data(), bytes.size());
        if (n <= 0)
            return log;
        log.append(bytes.data(), static_cast<size_t>(n));
        if (pause.count() > 0)
            std::this_thread::sleep_for(pause);
    }
}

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
        const std::string log = ReadToTheEnd(ends[0], 4096, std::chrono::milliseconds(0));
        ::close(ends[0]);
        ends[0] = -1;
        ExpectGapsTold(log, 400);
    }
}

// At the end a reader that takes bytes, however slowly, gets every line: the
// end waits as long as the reader moves (here 128 bytes a read with a pause
// after each, against a wait for the reader of a fifth of a second). Should
// the reader stop for longer than the wait, the lines it missed are counted
// where it reads on: every line comes, or its count.
TEST(LogWriter, AtTheEndASlowReaderGetsEveryLineOrTheCountOfWhatItMissed)
{
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ASSERT_GT(::fcntl(ends[1], F_SETPIPE_SZ, 16384), 0);
    constexpr int kLines = 150; // about 31 KB, twice the pipe
    std::string log;
    std::thread reader([&] { log = ReadToTheEnd(ends[0], 128, std::chrono::milliseconds(10)); });
    bool ended = false;
    WriteAndEndInAChild(ends[1], ends[0], kLines, std::chrono::milliseconds(200), &ended);
    reader.join();
    ::close(ends[0]);
    EXPECT_TRUE(ended);
    GapsTold(log, kLines);
}
