#include "platform/LogWriter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A pipe's bytes go in pieces of at most this many: a page the kernel
// started holds more than a page less this, so the bytes waiting in the
// pipe tell how many of its pages are taken (RoomInPipe).
constexpr size_t kPieceBytes = 512;
// How soon a writer that keeps the pipe's last pages free looks again
// whether the reader took bytes (the pipe tells only that a page is free):
// from the first wait to the longest.
constexpr int kFirstLookMs = 5;
constexpr int kLongestLookMs = 100;
// How often Finish looks whether the reader took bytes.
constexpr std::chrono::milliseconds kFinishLook{10};

std::int64_t SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::atomic<LogWaitClock> g_WaitClock{&SteadyMs};

// Bytes in a pipe that its reader has not taken; -1 when it cannot tell.
long UnreadBytes(int fd)
{
    int unread = 0;
    return ::ioctl(fd, FIONREAD, &unread) == 0 ? unread : -1;
}

} // namespace

struct CLogWriter::CState {
    int m_Fd;
    size_t m_Limit;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    // The writing thread ended or wrote bytes.
    std::condition_variable m_Moved;
    // Each text, and how many lines it says were left out (0: not the
    // log's own line).
    std::deque<std::pair<std::string, int64_t>> m_Queue;
    size_t m_Bytes = 0;
    // Left out since the log last said so, and since the start.
    int64_t m_Dropped = 0;
    int64_t m_LeftOut = 0;
    bool m_Running = false;
    bool m_Stop = false;
    // The descriptor refused a write (its reader closed it): nothing more
    // can be written.
    bool m_Broken = false;
    // Bytes written so far: the reader's progress.
    uint64_t m_Written = 0;
    // The last byte written ended a line.
    bool m_AtLineStart = true;
    // Lines queued (a count line by what it says), and what the text being
    // written still has to write.
    int64_t m_QueuedLines = 0;
    int64_t m_WritingLines = 0;
    // Every line not written yet (dropped, queued, being written) and
    // whether the last byte ended a line, for a signal handler that cannot
    // take the mutex.
    std::atomic<int64_t> m_Pending{0};
    std::atomic<bool> m_EndsLine{true};
    // Finish gave up on the reader: what is queued is left out.
    std::atomic<bool> m_GiveUp{false};
    // Wakes the writing thread from its wait for the reader.
    int m_WakeFds[2] = {-1, -1};

    CState(int fd, size_t limit) : m_Fd(fd), m_Limit(limit)
    {
        if (::pipe2(m_WakeFds, O_CLOEXEC | O_NONBLOCK) != 0)
            m_WakeFds[0] = m_WakeFds[1] = -1;
    }
    ~CState()
    {
        for (int fd : m_WakeFds)
            if (fd >= 0)
                ::close(fd);
    }
    CState(const CState&) = delete;
    CState& operator=(const CState&) = delete;

    // Under the mutex, after every change of the counts.
    void Counted()
    {
        m_Pending.store(m_Dropped + m_QueuedLines + m_WritingLines);
        m_EndsLine.store(m_AtLineStart);
    }
    // Under the mutex.
    void Push(std::string text, int64_t says = 0)
    {
        m_Bytes += text.size();
        m_QueuedLines += says > 0 ? says : std::count(text.begin(), text.end(), '\n');
        m_Queue.emplace_back(std::move(text), says);
        Counted();
        m_Wake.notify_one();
    }
    void SayLeftOut()
    {
        if (m_Dropped == 0 || m_Broken)
            return;
        const int64_t dropped = m_Dropped;
        m_Dropped = 0;
        Push(LeftOutLine(dropped), dropped);
    }
    void WakeWriter()
    {
        if (m_WakeFds[1] >= 0) {
            const char c = 1;
            [[maybe_unused]] ssize_t n = ::write(m_WakeFds[1], &c, 1);
        }
    }
    void DrainWake()
    {
        char bytes[64];
        while (m_WakeFds[0] >= 0 && ::read(m_WakeFds[0], bytes, sizeof bytes) > 0) {
        }
    }
};

namespace {

int64_t CountLines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

bool IsPipe(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
}

// How many bytes may go into the pipe now so that one of its pages stays
// free for the last line: pieces of at most kPieceBytes fill each page but
// the first and the last beyond a page less a piece, so bytes waiting up to
// (pages - 3) x that leave a page free. Without the pipe's figures, any.
size_t RoomInPipe(int fd)
{
    const long page = ::sysconf(_SC_PAGESIZE);
    const int capacity = ::fcntl(fd, F_GETPIPE_SZ);
    int waiting = 0;
    if (page <= static_cast<long>(kPieceBytes) || capacity <= 0 || ::ioctl(fd, FIONREAD, &waiting) != 0)
        return kPieceBytes;
    const long pages = capacity / page;
    // A pipe too small to keep a page free is written as any descriptor.
    if (pages < 4)
        return kPieceBytes;
    const long allowed = (pages - 3) * (page - static_cast<long>(kPieceBytes));
    return waiting >= allowed ? 0 : static_cast<size_t>(allowed - waiting);
}

// Whether the descriptor takes bytes now (a pipe: a page is free).
bool TakesBytesNow(int fd)
{
    pollfd out{fd, POLLOUT, 0};
    return ::poll(&out, 1, 0) == 1 && (out.revents & POLLOUT) != 0;
}

enum class WriteEnd { Written, Failed, GaveUp };

// The piece of text from `at` to write next with `room` bytes free: at most
// kPieceBytes, ending at a line's end where it can, so that a reader given
// up on has whole lines and then the count of the rest. 0: a line that fits
// a piece waits for the room it needs.
size_t NextPiece(const std::string& text, size_t at, size_t room)
{
    const size_t piece = std::min({text.size() - at, kPieceBytes, room});
    if (piece == 0 || piece == text.size() - at)
        return piece;
    const size_t lineEnd = text.rfind('\n', at + piece - 1);
    if (lineEnd != std::string::npos && lineEnd >= at)
        return lineEnd + 1 - at;
    const size_t next = text.find('\n', at);
    return next != std::string::npos && next - at < kPieceBytes ? 0 : piece;
}

// Writes text from `at` on while the reader takes bytes: each piece goes
// once the descriptor takes it (and, on a pipe, leaves the last page free);
// returns when all is written, the descriptor failed or Finish gave up.
WriteEnd WriteWhileRead(CLogWriter::CState& state, const std::string& text, int64_t says, size_t& at, bool pipe)
{
    int lookMs = kFirstLookMs;
    while (at < text.size()) {
        if (state.m_GiveUp.load())
            return WriteEnd::GaveUp;
        pollfd fds[2] = {{state.m_Fd, POLLOUT, 0}, {state.m_WakeFds[0], POLLIN, 0}};
        const nfds_t count = state.m_WakeFds[0] >= 0 ? 2 : 1;
        const size_t piece = NextPiece(text, at, pipe ? RoomInPipe(state.m_Fd) : kPieceBytes);
        if (piece == 0) {
            // The pipe tells only that a page is free: look again soon.
            ::poll(fds + 1, count - 1, lookMs);
            lookMs = std::min(lookMs * 2, kLongestLookMs);
            state.DrainWake();
            continue;
        }
        lookMs = kFirstLookMs;
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            return WriteEnd::Failed;
        }
        if (count == 2 && (fds[1].revents & POLLIN) != 0) {
            state.DrainWake();
            continue;
        }
        const ssize_t n = ::write(state.m_Fd, text.data() + at, piece);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return WriteEnd::Failed;
        const size_t from = at;
        at += static_cast<size_t>(n);
        std::lock_guard<std::mutex> lock(state.m_Mutex);
        state.m_Written += static_cast<uint64_t>(n);
        state.m_AtLineStart = text[at - 1] == '\n';
        if (says == 0)
            state.m_WritingLines -= std::count(text.begin() + static_cast<std::ptrdiff_t>(from),
                                               text.begin() + static_cast<std::ptrdiff_t>(at), '\n');
        state.Counted();
        state.m_Moved.notify_all();
    }
    return WriteEnd::Written;
}

// After Finish gave up: the line that says how many lines were left out,
// where the reader will see it, when the descriptor takes it at once (on a
// pipe the page kept free does). Under the mutex.
void SayLeftOutAtTheEnd(CLogWriter::CState& state)
{
    if (state.m_Dropped == 0 || state.m_Broken)
        return;
    // A line cut in its middle ends before the count.
    const std::string line = (state.m_AtLineStart ? "" : "\n") + CLogWriter::LeftOutLine(state.m_Dropped);
    if (!TakesBytesNow(state.m_Fd))
        return;
    ssize_t n;
    do
        n = ::write(state.m_Fd, line.data(), line.size());
    while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(line.size())) {
        state.m_Dropped = 0;
        state.m_AtLineStart = true;
    }
    state.Counted();
}

void RunWriter(const std::shared_ptr<CLogWriter::CState>& state)
{
    // A reader that closed its end makes the write fail, not end the program.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    const bool isPipe = IsPipe(state->m_Fd);

    std::unique_lock<std::mutex> lock(state->m_Mutex);
    for (;;) {
        state->m_Wake.wait(lock, [&] { return !state->m_Queue.empty() || state->m_Stop; });
        if (state->m_Queue.empty())
            break;
        auto [text, says] = std::move(state->m_Queue.front());
        state->m_Queue.pop_front();
        state->m_Bytes -= text.size();
        {
            const int64_t lines = says > 0 ? says : CountLines(text);
            state->m_QueuedLines -= lines;
            state->m_WritingLines = lines;
        }
        lock.unlock();
        size_t at = 0;
        const WriteEnd end = WriteWhileRead(*state, text, says, at, isPipe);
        lock.lock();
        state->m_WritingLines = 0;
        if (end != WriteEnd::Written) {
            // What did not reach the reader: the rest of this text, a line
            // cut in its middle included (or the count it said).
            const int64_t missed = says > 0 ? says : CountLines(text.substr(at));
            state->m_Dropped += missed;
            if (says == 0)
                state->m_LeftOut += missed;
        }
        if (end == WriteEnd::Failed) {
            state->m_Broken = true;
            state->m_Dropped = 0;
        }
        state->Counted();
        if (end == WriteEnd::GaveUp) {
            // Nothing more reaches a reader that takes nothing: the queue is
            // left out and counted, and the count said where it is seen.
            for (const auto& [queued, queuedSays] : state->m_Queue) {
                const int64_t missed = queuedSays > 0 ? queuedSays : CountLines(queued);
                state->m_Dropped += missed;
                if (queuedSays == 0)
                    state->m_LeftOut += missed;
            }
            state->m_Queue.clear();
            state->m_Bytes = 0;
            state->m_QueuedLines = 0;
            state->Counted();
            SayLeftOutAtTheEnd(*state);
            state->m_GiveUp.store(false);
            state->m_Moved.notify_all();
            continue;
        }
        // The reader took what waited: the lines left out meanwhile are told
        // where they would have been.
        if (state->m_Queue.empty())
            state->SayLeftOut();
    }
    state->m_Running = false;
    state->m_Moved.notify_all();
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
        if (!state.m_Broken)
            state.Counted();
        return;
    }
    if (!state.m_Running) {
        state.m_Running = true;
        state.m_GiveUp.store(false);
        // Detached: a reader that never reads keeps it waiting to the end of
        // the program, and nobody may wait for it.
        std::thread([keep = m_State] { RunWriter(keep); }).detach();
    }
    state.SayLeftOut();
    state.Push(std::move(lines));
}

void CLogWriter::Finish(std::chrono::milliseconds wait, std::chrono::milliseconds limit)
{
    CState& state = *m_State;
    const LogWaitClock now = g_WaitClock.load();
    std::unique_lock<std::mutex> lock(state.m_Mutex);
    if (!state.m_Running)
        return;
    state.SayLeftOut();
    state.m_Stop = true;
    state.m_Wake.notify_one();
    // As long as the reader takes bytes, however slowly: each look asks
    // whether bytes went out or the reader took some of what waits.
    const bool pipe = IsPipe(state.m_Fd);
    uint64_t written = state.m_Written;
    long unread = pipe ? UnreadBytes(state.m_Fd) : -1;
    std::int64_t moved = now();
    const std::int64_t began = moved;
    for (;;) {
        if (!state.m_Running)
            return;
        const long left = pipe ? UnreadBytes(state.m_Fd) : -1;
        if (now() - began >= limit.count()) {
            break;
        } else if (state.m_Written != written || (left >= 0 && unread >= 0 && left < unread)) {
            written = state.m_Written;
            moved = now();
        } else if (now() - moved >= wait.count()) {
            break;
        }
        unread = left;
        state.m_Moved.wait_for(lock, kFinishLook, [&] { return !state.m_Running || state.m_Written != written; });
    }
    // The reader took nothing for the wait, or the limit has passed: the
    // rest is left out, and said once the writing thread has seen that.
    state.m_GiveUp.store(true);
    state.WakeWriter();
    const std::int64_t gaveUp = now();
    while (state.m_Running && state.m_GiveUp.load() && now() - gaveUp < wait.count())
        state.m_Moved.wait_for(lock, kFinishLook, [&] { return !state.m_Running || !state.m_GiveUp.load(); });
}

void CLogWriter::SayLeftOutFromSignal()
{
    // Only what a signal handler may do: atomics, poll and write.
    CState& state = *m_State;
    state.m_GiveUp.store(true);
    const int64_t lines = state.m_Pending.load();
    if (lines <= 0)
        return;
    // "Velmora: <n> lines of this log were left out here: ..." built by hand.
    char line[160];
    size_t at = 0;
    const auto put = [&line, &at](const char* text) {
        while (*text && at < sizeof line)
            line[at++] = *text++;
    };
    if (!state.m_EndsLine.load())
        put("\n");
    put("Velmora: ");
    char digits[24];
    int count = 0;
    for (int64_t n = lines; n > 0 && count < 24; n /= 10)
        digits[count++] = static_cast<char>('0' + n % 10);
    while (count > 0 && at < sizeof line)
        line[at++] = digits[--count];
    put(lines == 1 ? " line of this log was" : " lines of this log were");
    put(" left out here: nobody read the log while they came.\n");
    // On a pipe the log kept a page free for it; a descriptor that takes
    // nothing now gets nothing.
    pollfd out{state.m_Fd, POLLOUT, 0};
    if (::poll(&out, 1, 0) != 1 || (out.revents & POLLOUT) == 0)
        return;
    ssize_t n;
    do
        n = ::write(state.m_Fd, line, at);
    while (n < 0 && errno == EINTR);
}

void SetLogWaitClock(LogWaitClock clock) { g_WaitClock = clock ? clock : &SteadyMs; }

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
