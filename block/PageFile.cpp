// The arrays of a page lent to the disk (see PageFile.h).
#include "block/PageFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "document/Par.h"
#include "platform/MemoryStatus.h"

namespace {

// Handed to the disk and dropped from the page cache in slices of this
// size.
constexpr uint64_t kSlice = uint64_t{8} << 20;
// The most of the page the page cache holds that the disk has not taken.
constexpr uint64_t kMostInFlight = uint64_t{64} << 20;
constexpr size_t kBuffer = size_t{64} << 10;
// What the disk keeps free beside the file.
constexpr uint64_t kDiskMargin = uint64_t{64} << 20;

// Every array of a result, in one fixed order: `f(array, bit)`.
template <class F> void ForEachArrayOf(CPar& par, F&& f)
{
    f(par.m_Values, 0);
    f(par.m_Timestamps, 1);
    f(par.m_Ends, 2);
    f(par.m_FragmentBuffer, 3);
    f(par.m_TimestampBuffer, 4);
    f(par.m_EnvLevelStart, 5);
    f(par.m_EnvLevelCount, 6);
    f(par.m_Samples, 7);
    f(par.m_SampleBuffer, 8);
    f(par.m_EnvMin, 9);
    f(par.m_EnvMax, 10);
    f(par.m_Spare, 11);
}

// Every result and every sub-value below it, each before its sub-values.
template <class F> void ForEachResult(CPar& par, F&& f)
{
    f(par);
    for (CPar* sub : par.m_SubValues)
        if (sub)
            ForEachResult(*sub, f);
}

template <class F> void ForEachResult(const ParList& results, F&& f)
{
    for (CPar* result : results)
        if (result)
            ForEachResult(*result, f);
}

// The arrays of a result that hold memory, one bit each: a result of a
// page has one or two of its dozen, and only those are written, each with
// its size and capacity.
uint32_t ArraysHeld(CPar& par)
{
    uint32_t held = 0;
    ForEachArrayOf(par, [&](auto& array, int bit) {
        if (array.capacity() > 0)
            held |= uint32_t{1} << bit;
    });
    return held;
}

// The page as the files hold it, handed to `put(data, size)`: for every
// result, the bits of its arrays that hold memory, then for each of those
// its size, its capacity and its elements.
template <class F> void ForEachPiece(const ParList& results, F&& put)
{
    ForEachResult(results, [&](CPar& par) {
        const uint32_t held = ArraysHeld(par);
        put(&held, sizeof held);
        ForEachArrayOf(par, [&](auto& array, int bit) {
            if (!(held >> bit & 1))
                return;
            const uint64_t head[2] = {array.size(), array.capacity()};
            put(head, sizeof head);
            put(array.data(), array.size() * sizeof(array[0]));
        });
    });
}

// Starts the writing of [from, to) to the disk.
bool StartWriting(int fd, uint64_t from, uint64_t to)
{
    if (to <= from)
        return true;
    if (::sync_file_range(fd, static_cast<off_t>(from), static_cast<off_t>(to - from), SYNC_FILE_RANGE_WRITE) == 0)
        return true;
    return ::fdatasync(fd) == 0;
}

// Waits until the disk has [from, to), then drops it from the page cache;
// false where the disk failed it.
bool Settle(int fd, uint64_t from, uint64_t to)
{
    if (to <= from)
        return true;
    const auto offset = static_cast<off_t>(from);
    const auto length = static_cast<off_t>(to - from);
    if (::sync_file_range(fd, offset, length,
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) != 0)
        return false;
    (void)::posix_fadvise(fd, offset, length, POSIX_FADV_DONTNEED);
    return true;
}

// How much of the page the page cache may hold that the disk has not taken
// yet: the memory's room less the margin every ask leaves, at least two
// slices and at most kMostInFlight. The disk takes a page more slowly than
// it is written; the writing waits for it only where the room is short.
uint64_t InFlightRoom()
{
    const MemoryStatus status = QueryMemoryStatus();
    const int64_t room = status.m_AvailableMB >= 0 ? (status.m_AvailableMB << 20) - kRoomMarginBytes : 0;
    return std::clamp<uint64_t>(static_cast<uint64_t>(std::max<int64_t>(room, 0)), 2 * kSlice, kMostInFlight);
}

// Writes the page's pieces to a file, a slice at a time on its way to the
// disk; at most `inFlight` of it is in the page cache and not on the disk.
class CWriter {
public:
    CWriter(int fd, uint64_t inFlight)
        : m_Fd(fd), m_InFlight(inFlight), m_Buffer(std::make_unique<unsigned char[]>(kBuffer))
    {
    }

    void Put(const void* data, size_t size)
    {
        if (!m_Ok || size == 0)
            return;
        if (m_Used + size <= kBuffer) {
            std::memcpy(m_Buffer.get() + m_Used, data, size);
            m_Used += size;
            return;
        }
        Flush();
        if (size < kBuffer)
            Put(data, size);
        else
            Write(static_cast<const unsigned char*>(data), size);
    }
    // Writes what is left and starts its way to the disk: [*from, *to) is
    // then on its way and not yet settled.
    bool Finish(uint64_t& from, uint64_t& to)
    {
        Flush();
        m_Ok = m_Ok && StartWriting(m_Fd, m_Started, m_Offset);
        from = m_Settled;
        to = m_Offset;
        return m_Ok;
    }

private:
    void Flush()
    {
        Write(m_Buffer.get(), m_Used);
        m_Used = 0;
    }
    void Write(const unsigned char* bytes, size_t size)
    {
        while (m_Ok && size > 0) {
            const size_t piece = static_cast<size_t>(std::min<uint64_t>(size, kSlice - (m_Offset - m_Started)));
            const ssize_t written = ::write(m_Fd, bytes, piece);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                m_Ok = false;
                return;
            }
            bytes += written;
            size -= static_cast<size_t>(written);
            m_Offset += static_cast<uint64_t>(written);
            if (m_Offset - m_Started >= kSlice) {
                m_Ok = StartWriting(m_Fd, m_Started, m_Offset);
                m_Started = m_Offset;
                // The oldest slices on their way, as far as the cache would
                // hold more than it may with the next slice.
                while (m_Ok && m_Settled < m_Started && m_Offset - m_Settled + kSlice > m_InFlight) {
                    const uint64_t to = std::min(m_Settled + kSlice, m_Started);
                    m_Ok = Settle(m_Fd, m_Settled, to);
                    m_Settled = to;
                }
            }
        }
    }

    int m_Fd;
    uint64_t m_InFlight;
    bool m_Ok = true;
    uint64_t m_Offset = 0;
    // Started on its way to the disk up to here; settled (on the disk and
    // out of the cache) up to here.
    uint64_t m_Started = 0;
    uint64_t m_Settled = 0;
    std::unique_ptr<unsigned char[]> m_Buffer;
    size_t m_Used = 0;
};

class CReader {
public:
    explicit CReader(int fd) : m_Fd(fd) { m_Buffer.resize(kBuffer); }

    bool Get(void* data, size_t size)
    {
        auto* bytes = static_cast<unsigned char*>(data);
        const size_t buffered = std::min(size, m_End - m_Next);
        std::memcpy(bytes, m_Buffer.data() + m_Next, buffered);
        m_Next += buffered;
        bytes += buffered;
        size -= buffered;
        if (size == 0)
            return true;
        if (size >= kBuffer)
            return Read(bytes, size);
        m_Next = 0;
        m_End = 0;
        while (m_End < size) {
            const ssize_t got = ReadSome(m_Buffer.data() + m_End, kBuffer - m_End);
            if (got <= 0)
                return false;
            m_End += static_cast<size_t>(got);
        }
        std::memcpy(bytes, m_Buffer.data(), size);
        m_Next = size;
        return true;
    }

private:
    ssize_t ReadSome(unsigned char* data, size_t size)
    {
        for (;;) {
            const ssize_t got = ::pread(m_Fd, data, size, static_cast<off_t>(m_Offset));
            if (got < 0 && errno == EINTR)
                continue;
            if (got > 0) {
                m_Offset += static_cast<uint64_t>(got);
                if (m_Offset - m_Dropped >= kSlice) {
                    (void)::posix_fadvise(m_Fd, static_cast<off_t>(m_Dropped),
                                          static_cast<off_t>(m_Offset - m_Dropped), POSIX_FADV_DONTNEED);
                    m_Dropped = m_Offset;
                }
            }
            return got;
        }
    }
    bool Read(unsigned char* data, size_t size)
    {
        while (size > 0) {
            const ssize_t got = ReadSome(data, static_cast<size_t>(std::min<uint64_t>(size, kSlice)));
            if (got <= 0)
                return false;
            data += got;
            size -= static_cast<size_t>(got);
        }
        return true;
    }

    int m_Fd;
    uint64_t m_Offset = 0;
    uint64_t m_Dropped = 0;
    std::vector<unsigned char> m_Buffer;
    size_t m_Next = 0;
    size_t m_End = 0;
};

// A new file without a name in `folder`.
int OpenUnnamed(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    // A file system without unnamed files: named for the moment it is made.
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += "page-XXXXXX";
    fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(path.c_str());
    return fd;
}

// True where the file's disk takes `bytes` beside what it keeps free, and
// is a disk: a folder kept in memory gives no room.
bool DiskTakes(int fd, uint64_t bytes)
{
    struct statfs kind {};
    if (::fstatfs(fd, &kind) != 0 || kind.f_type == TMPFS_MAGIC || kind.f_type == RAMFS_MAGIC)
        return false;
    struct statvfs space {};
    if (::fstatvfs(fd, &space) != 0)
        return false;
    const uint64_t available = static_cast<uint64_t>(space.f_bavail) * space.f_frsize;
    return available >= bytes + kDiskMargin;
}

// Closes a file in a thread of its own. Closing the last descriptor of an
// unnamed file gives its blocks back to the file system, which for a page
// of some 80 MB takes it tens of milliseconds: neither the computation that
// let the page go nor the page given back waits for that.
void CloseAside(int fd)
{
    try {
        std::thread([fd] { ::close(fd); }).detach();
        return;
    } catch (const std::exception&) {
        // No thread to be had: closed here.
    }
    ::close(fd);
}

// Settles [from, to) of the file in a thread of its own (on a descriptor of
// its own, closed there), so that the computation the page gave way to
// does not wait for the disk; `failed` says where the disk failed any of it.
// Settled here where no thread is to be had.
std::thread SettleAside(int fd, uint64_t from, uint64_t to, const std::shared_ptr<std::atomic<bool>>& failed)
{
    if (to <= from)
        return {};
    auto settle = [from, to, failed](int file) {
        for (uint64_t at = from; at < to; at += kSlice)
            if (!Settle(file, at, std::min(at + kSlice, to)))
                *failed = true;
    };
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own >= 0) {
        try {
            return std::thread([settle, own] {
                settle(own);
                ::close(own);
            });
        } catch (const std::exception&) {
            ::close(own);
        }
    }
    settle(fd);
    return {};
}

} // namespace

CPageFile::~CPageFile()
{
    Close();
}

void CPageFile::Close()
{
    // What is still on its way ends on its own.
    if (m_Settling.joinable())
        m_Settling.detach();
    m_SettleFailed.reset();
    if (m_Fd >= 0)
        CloseAside(m_Fd);
    m_Fd = -1;
    m_Bytes = 0;
}

bool CPageFile::WriteOut(const ParList& results, const std::string& folder)
{
    Close();
    if (folder.empty())
        return false;
    uint64_t bytes = 0;
    ForEachResult(results, [&](CPar& par) {
        ForEachArrayOf(par, [&](auto& array, int) { bytes += array.size() * sizeof(array[0]); });
    });
    const int fd = OpenUnnamed(folder);
    if (fd < 0)
        return false;
    bool written = false;
    uint64_t from = 0;
    uint64_t to = 0;
    try {
        if (DiskTakes(fd, bytes)) {
            CWriter out(fd, InFlightRoom());
            ForEachPiece(results, [&](const void* data, size_t size) { out.Put(data, size); });
            written = out.Finish(from, to);
        }
    } catch (const std::exception&) {
        written = false;
    }
    if (!written) {
        ::close(fd);
        return false;
    }
    ForEachResult(results, [](CPar& par) {
        ForEachArrayOf(par, [](auto& array, int) { std::remove_reference_t<decltype(array)>().swap(array); });
    });
    m_Fd = fd;
    m_Bytes = static_cast<int64_t>(bytes);
    m_SettleFailed = std::make_shared<std::atomic<bool>>(false);
    m_Settling = SettleAside(fd, from, to, m_SettleFailed);
    return true;
}

bool CPageFile::Settle()
{
    if (!m_Settling.joinable())
        return false;
    m_Settling.join();
    return true;
}

bool CPageFile::ReadBack(const ParList& results)
{
    if (m_Fd < 0)
        return false;
    // The disk must have all of it.
    Settle();
    bool whole = !(m_SettleFailed && *m_SettleFailed);
    try {
        CReader in(m_Fd);
        ForEachResult(results, [&](CPar& par) {
            uint32_t held = 0;
            if (!whole || !in.Get(&held, sizeof held)) {
                whole = false;
                return;
            }
            ForEachArrayOf(par, [&](auto& array, int bit) {
                if (!whole || !(held >> bit & 1))
                    return;
                uint64_t head[2] = {};
                if (!in.Get(head, sizeof head) || head[0] > head[1]) {
                    whole = false;
                    return;
                }
                array.reserve(head[1]);
                array.resize(head[0]);
                whole = in.Get(array.data(), array.size() * sizeof(array[0]));
            });
        });
    } catch (const std::exception&) {
        whole = false;
    }
    Close();
    return whole;
}
