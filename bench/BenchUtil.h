#pragma once
// What the file benchmarks share: wall time, the peak resident memory of the
// process and plain reads of a whole file.
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace bench {

inline double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// A size line of /proc/self/status ("VmHWM:", "VmRSS:"), in bytes.
inline int64_t StatusBytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix(key);
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::stoll(line.substr(prefix.size())) * 1024;
    }
    return 0;
}

// Peak resident memory since the last reset, in bytes.
inline int64_t PeakRss() { return StatusBytes("VmHWM:"); }

// Resident memory now, in bytes.
inline int64_t CurrentRss() { return StatusBytes("VmRSS:"); }

inline void ResetPeakRss()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

inline void ReadAll(int fd, char* p, int64_t n)
{
    while (n > 0) {
        ssize_t done = ::read(fd, p, static_cast<size_t>(n));
        if (done <= 0)
            throw std::runtime_error("read failed");
        p += done;
        n -= done;
    }
}

// One read() of the whole file into a fresh buffer; seconds.
inline double PlainRead(const std::string& path, int64_t bytes)
{
    auto start = std::chrono::steady_clock::now();
    std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(bytes)]);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("open failed");
    ReadAll(fd, buffer.get(), bytes);
    ::close(fd);
    asm volatile("" : : "r"(buffer.get()) : "memory");
    return Seconds(start);
}

} // namespace bench
