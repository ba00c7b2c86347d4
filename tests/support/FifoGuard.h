#pragma once
// A FIFO made for a test, with a watchdog: code that should refuse the FIFO
// at once but waits on it instead (an open that waits for the other end, a
// read or a write that waits for it) is let go when the watchdog sees it
// waiting there, by opening the other end for a moment, again for as long
// as something waits. Fired() then tells that the code waited, so the test
// fails instead of hanging. The watchdog looks at what the test's process
// and its children are blocked on, never at the clock: a slow machine that
// has not yet reached the FIFO does not make it fire.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class CFifoGuard {
public:
    explicit CFifoGuard(std::string path) : m_Path(std::move(path))
    {
        // A writer let go by the watchdog may write after it closed its end.
        std::signal(SIGPIPE, SIG_IGN);
        ::unlink(m_Path.c_str());
        m_Made = ::mkfifo(m_Path.c_str(), 0600) == 0;
        struct stat st {};
        if (m_Made && ::stat(m_Path.c_str(), &st) == 0) {
            m_Device = st.st_dev;
            m_Inode = st.st_ino;
            m_Watch = std::thread([this] { Watch(); });
        }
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

    // The calling thread reads or writes the FIFO itself, as the test's
    // other end: its waits there are the test's own, not the code's.
    void OwnThread()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Own.insert(static_cast<pid_t>(::gettid()));
    }

    bool Made() const { return m_Made; }
    bool Fired() const { return m_Fired; }
    const std::string& Path() const { return m_Path; }

private:
    static std::string ReadSmall(const std::string& path)
    {
        std::ifstream in(path);
        std::string text;
        std::getline(in, text, '\0');
        return text;
    }

    bool IsTheFifo(const std::string& path) const
    {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && st.st_dev == m_Device && st.st_ino == m_Inode;
    }

    // This process and every process below it.
    static std::vector<pid_t> Family()
    {
        std::vector<std::pair<pid_t, pid_t>> all; // pid, parent
        if (DIR* proc = ::opendir("/proc")) {
            while (const dirent* entry = ::readdir(proc)) {
                const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
                if (pid <= 0)
                    continue;
                const std::string stat = ReadSmall("/proc/" + std::to_string(pid) + "/stat");
                const size_t close = stat.rfind(')');
                if (close == std::string::npos)
                    continue;
                std::istringstream rest(stat.substr(close + 1));
                char state = 0;
                pid_t parent = 0;
                rest >> state >> parent;
                all.emplace_back(pid, parent);
            }
            ::closedir(proc);
        }
        std::vector<pid_t> family{::getpid()};
        std::set<pid_t> seen{::getpid()};
        for (size_t i = 0; i < family.size(); ++i)
            for (const auto& [pid, parent] : all)
                if (parent == family[i] && seen.insert(pid).second)
                    family.push_back(pid);
        return family;
    }

    // Whether the thread is blocked on this FIFO: in an open that waits for
    // the other end, or in a read or write of a descriptor of it.
    bool WaitsHere(const std::string& task, const std::string& process) const
    {
        const std::string where = ReadSmall(task + "/wchan");
        const bool opening = where == "wait_for_partner" || where == "fifo_open";
        const bool moving = where.find("pipe_read") != std::string::npos ||
                            where.find("pipe_write") != std::string::npos || where.find("pipe_wait") != std::string::npos;
        if (!opening && !moving)
            return false;
        std::istringstream call(ReadSmall(task + "/syscall"));
        long number = -1;
        std::string first, second;
        call >> number >> first >> second;
        if (moving) {
            const long fd = std::strtol(first.c_str(), nullptr, 16);
            return IsTheFifo(process + "/fd/" + std::to_string(fd));
        }
        // The path an open waits on, read from the waiting process; a path
        // that cannot be read is taken for this FIFO (only FIFOs wait there).
        const unsigned long address = std::strtoul(second.c_str(), nullptr, 16);
        const int memory = ::open((process + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
        if (memory < 0 || address == 0) {
            if (memory >= 0)
                ::close(memory);
            return true;
        }
        char name[4096] = {};
        const ssize_t got = ::pread(memory, name, sizeof name - 1, static_cast<off_t>(address));
        ::close(memory);
        if (got <= 0)
            return true;
        std::string opened(name);
        if (!opened.empty() && opened[0] != '/') {
            std::error_code error;
            opened = (std::filesystem::read_symlink(process + "/cwd", error) / opened).string();
        }
        return IsTheFifo(opened);
    }

    bool SomethingWaits() const
    {
        for (const pid_t pid : Family()) {
            const std::string process = "/proc/" + std::to_string(pid);
            DIR* tasks = ::opendir((process + "/task").c_str());
            if (!tasks)
                continue;
            bool waits = false;
            while (const dirent* entry = ::readdir(tasks)) {
                if (entry->d_name[0] == '.' || (pid == ::getpid() && m_Own.count(std::atoi(entry->d_name))))
                    continue;
                if (WaitsHere(process + "/task/" + entry->d_name, process)) {
                    waits = true;
                    break;
                }
            }
            ::closedir(tasks);
            if (waits)
                return true;
        }
        return false;
    }

    void Watch()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        while (!m_Wake.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_Stop; })) {
            if (!SomethingWaits())
                continue;
            // Read and write at once: never waits, and lets a waiting reader
            // or writer of the other end go; closed soon after, so a reader
            // then meets the end of the file. Noted first, since the code let
            // go may ask at once.
            m_Fired = true;
            const int fd = ::open(m_Path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            m_Wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_Stop; });
            if (fd >= 0)
                ::close(fd);
        }
    }

    std::string m_Path;
    bool m_Made = false;
    dev_t m_Device = 0;
    ino_t m_Inode = 0;
    std::set<pid_t> m_Own; // under m_Mutex
    std::atomic<bool> m_Fired{false};
    bool m_Stop = false;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::thread m_Watch;
};
