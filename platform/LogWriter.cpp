#include "platform/LogWriter.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include <pthread.h>
#include <unistd.h>

struct CLogWriter::CState {
    int m_Fd;
    size_t m_Limit;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Ended;
    // Each text, and whether it is the log's own line on lines left out.
    std::deque<std::pair<std::string, bool>> m_Queue;
    size_t m_Bytes = 0;
    // Left out since the log last said so, and since the start.
    int64_t m_Dropped = 0;
    int64_t m_LeftOut = 0;
    bool m_Running = false;
    bool m_Stop = false;
    // The descriptor refused a write (its reader closed it): nothing more
    // can be written.
    bool m_Broken = false;

    CState(int fd, size_t limit) : m_Fd(fd), m_Limit(limit) {}

    // Under the mutex.
    void Push(std::string text, bool leftOutLine = false)
    {
        m_Bytes += text.size();
        m_Queue.emplace_back(std::move(text), leftOutLine);
        m_Wake.notify_one();
    }
    void SayLeftOut()
    {
        if (m_Dropped == 0 || m_Broken)
            return;
        Push(LeftOutLine(m_Dropped), true);
        m_Dropped = 0;
    }
};

namespace {

int64_t CountLines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

bool WriteAll(int fd, const std::string& text)
{
    const char* at = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

void RunWriter(const std::shared_ptr<CLogWriter::CState>& state)
{
    // A reader that closed its end makes the write fail, not end the program.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    std::unique_lock<std::mutex> lock(state->m_Mutex);
    for (;;) {
        state->m_Wake.wait(lock, [&] { return !state->m_Queue.empty() || state->m_Stop; });
        if (state->m_Queue.empty())
            break;
        auto [text, leftOutLine] = std::move(state->m_Queue.front());
        state->m_Queue.pop_front();
        state->m_Bytes -= text.size();
        lock.unlock();
        const bool written = WriteAll(state->m_Fd, text);
        lock.lock();
        if (!written) {
            state->m_Broken = true;
            if (!leftOutLine)
                state->m_LeftOut += CountLines(text);
        }
        // The reader took what waited: the lines left out meanwhile are told
        // where they would have been.
        if (state->m_Queue.empty())
            state->SayLeftOut();
    }
    state->m_Running = false;
    state->m_Ended.notify_all();
}

} // namespace

CLogWriter::CLogWriter(int fd, size_t limitBytes) : m_State(std::make_shared<CState>(fd, limitBytes)) {}

CLogWriter::~CLogWriter() { Finish(std::chrono::milliseconds(0)); }

void CLogWriter::Write(const std::string& text)
{
    if (text.empty())
        return;
    std::string lines = text;
    if (lines.back() != '\n')
        lines += '\n';
    CState& state = *m_State;
    std::lock_guard<std::mutex> lock(state.m_Mutex);
    state.m_Stop = false;
    if (state.m_Broken || (!state.m_Queue.empty() && state.m_Bytes + lines.size() > state.m_Limit)) {
        const int64_t n = CountLines(lines);
        state.m_Dropped += n;
        state.m_LeftOut += n;
        return;
    }
    if (!state.m_Running) {
        state.m_Running = true;
        // Detached: a reader that never reads keeps it in its write to the
        // end of the program, and nobody may wait for it.
        std::thread([keep = m_State] { RunWriter(keep); }).detach();
    }
    state.SayLeftOut();
    state.Push(std::move(lines));
}

void CLogWriter::Finish(std::chrono::milliseconds wait)
{
    CState& state = *m_State;
    std::unique_lock<std::mutex> lock(state.m_Mutex);
    if (!state.m_Running)
        return;
    state.SayLeftOut();
    state.m_Stop = true;
    state.m_Wake.notify_one();
    state.m_Ended.wait_for(lock, wait, [&] { return !state.m_Running; });
}

int64_t CLogWriter::LinesLeftOut() const
{
    std::lock_guard<std::mutex> lock(m_State->m_Mutex);
    return m_State->m_LeftOut;
}

std::string CLogWriter::LeftOutLine(int64_t lines)
{
    return "Velmora: " + std::to_string(lines) + (lines == 1 ? " line of this log was" : " lines of this log were") +
           " left out here: nobody read the log while they came.\n";
}

CLogWriter& ProgramLog()
{
    // Never destroyed: the last lines of a run come from anywhere, and a
    // writing thread may still wait for the reader at the end.
    static CLogWriter* const log = new CLogWriter(STDERR_FILENO);
    return *log;
}
