// The log never holds the program that writes it: a reader that takes
// nothing costs the lines that do not fit, and the log says how many where
// they went missing.
#include "platform/LogWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::string Line(int n) { return "line " + std::to_string(n) + " " + std::string(200, 'x'); }

// Every numbered line in order; a gap is told, at its place, by a line that
// counts exactly the lines missing there.
void ExpectGapsTold(const std::string& log, int written)
{
    int next = 0;
    int told = 0;
    size_t at = 0;
    while (at < log.size()) {
        const size_t end = log.find('\n', at);
        ASSERT_NE(end, std::string::npos) << "a line without its end";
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
    EXPECT_GT(told, 0);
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
