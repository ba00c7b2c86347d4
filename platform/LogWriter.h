#pragma once
// The program's log: lines on a file descriptor (the error output) that a
// thread of their own writes. A caller never waits for the log's reader: a
// client that starts the program with its error output on a pipe it reads
// only at the end would otherwise stop the program once the pipe is full.
// Lines that do not fit in the queue are left out and counted; the log says
// how many where they were left out, once its reader takes lines again, or
// at the end.
//
// On a pipe the log never fills the last pages: whatever the reader does,
// there is room for the line that says what was left out at the end.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// What the queue holds at most; a text longer than that alone still goes in
// when the queue is empty.
inline constexpr size_t kLogQueueBytes = size_t{256} << 10;

class CLogWriter {
public:
    explicit CLogWriter(int fd, size_t limitBytes = kLogQueueBytes);
    // Ends as Finish does, with no time to wait.
    ~CLogWriter();
    CLogWriter(const CLogWriter&) = delete;
    CLogWriter& operator=(const CLogWriter&) = delete;

    // Queues whole lines (a missing last line end is added); never waits
    // for the reader.
    void Write(const std::string& text);
    // At the end: writes what is queued for as long as the reader takes
    // bytes (a reader that moves, however slowly, holds nothing back) and
    // gives up only when the reader took nothing for `wait`; the lines left
    // out then are counted, and said where the reader will still see them:
    // on a pipe the log keeps room for that line all along. A later Write
    // starts again. With a limit, a reader that moves is given up on too
    // once the limit has passed since the call (a run told to end does not
    // wait for a slow reader past its grace).
    void Finish(std::chrono::milliseconds wait,
                std::chrono::milliseconds limit = std::chrono::milliseconds::max());
    // How many lines were left out since the start.
    int64_t LinesLeftOut() const;
    // From a signal handler whose end comes at once (an alarm that ends a
    // shutdown that hangs): the lines not written yet are left out and the
    // line that counts them goes out where the reader will see it. Async-
    // signal-safe: it takes no lock and allocates nothing.
    void SayLeftOutFromSignal();

    // "<n> lines of the log were left out: ..."
    static std::string LeftOutLine(int64_t lines);

    struct CState;

private:
    std::shared_ptr<CState> m_State;
};

// The clock Finish measures its wait for the reader by, in milliseconds (the
// steady clock); a test sets its own to make that wait a count of its looks
// or of a reader's reads, not a time. SetLogWaitClock(nullptr) puts the
// steady clock back.
using LogWaitClock = std::int64_t (*)();
void SetLogWaitClock(LogWaitClock clock);

// The program's own log on the error output.
CLogWriter& ProgramLog();
