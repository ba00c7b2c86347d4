#pragma once
// A FIFO made for a test, with a watchdog: code that should refuse the FIFO
// at once but waits on it instead (an open that waits for the other end, a
// read that waits for data) is let go after `seconds`, when the watchdog
// opens the other end for a moment, again and again until the guard ends.
// Fired() then tells that the code waited, so the test fails instead of
// hanging.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class CFifoGuard {
public:
    explicit CFifoGuard(std::string path, int seconds = 5) : m_Path(std::move(path))
    {
        // A writer let go by the watchdog may write after it closed its end.
        std::signal(SIGPIPE, SIG_IGN);
        ::unlink(m_Path.c_str());
        m_Made = ::mkfifo(m_Path.c_str(), 0600) == 0;
        if (m_Made)
            m_Watch = std::thread([this, seconds] { Watch(seconds); });
    }
    ~CFifoGuard()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Stop = true;
        }
        m_Wake.notify_all();
        if (m_Watch.joinable())
            m_Watch.join();
        ::unlink(m_Path.c_str());
    }
    CFifoGuard(const CFifoGuard&) = delete;
    CFifoGuard& operator=(const CFifoGuard&) = delete;

    bool Made() const { return m_Made; }
    bool Fired() const { return m_Fired; }
    const std::string& Path() const { return m_Path; }

private:
    void Watch(int seconds)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (m_Wake.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_Stop; }))
            return;
        while (!m_Stop) {
            // Read and write at once: never waits, and lets a waiting reader
            // or writer of the other end go; closed soon after, so a reader
            // then meets the end of the file.
            const int fd = ::open(m_Path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            m_Fired = true;
            m_Wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_Stop; });
            if (fd >= 0)
                ::close(fd);
            m_Wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_Stop; });
        }
    }

    std::string m_Path;
    bool m_Made = false;
    std::atomic<bool> m_Fired{false};
    bool m_Stop = false;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::thread m_Watch;
};
