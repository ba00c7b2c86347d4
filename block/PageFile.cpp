// The arrays of a page lent to the disk (see PageFile.h).
#include "block/PageFile.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <type_traits>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "document/Par.h"

namespace {

// Handed to the disk and dropped from the page cache in slices of this
// size, so that a memory group counts at most two slices of the file.
constexpr uint64_t kSlice = uint64_t{8} << 20;
constexpr size_t kBuffer = size_t{64} << 10;
// What the disk keeps free beside the file.
constexpr uint64_t kDiskMargin = uint64_t{64} << 20;

// Every array of a result and of its sub-values, in one fixed order.
template <class F> void ForEachArray(CPar& par, F&& f)
{
    f(par.m_Values);
    f(par.m_Timestamps);
    f(par.m_Ends);
    f(par.m_FragmentBuffer);
    f(par.m_TimestampBuffer);
    f(par.m_EnvLevelStart);
    f(par.m_EnvLevelCount);
    f(par.m_Samples);
    f(par.m_SampleBuffer);
    f(par.m_EnvMin);
    f(par.m_EnvMax);
    f(par.m_Spare);
    for (CPar* sub : par.m_SubValues)
        if (sub)
            ForEachArray(*sub, f);
}

template <class F> void ForEachArray(const ParList& results, F&& f)
{
    for (CPar* result : results)
        if (result)
            ForEachArray(*result, f);
}

// Starts the writing of [from, to) to the disk, and drops from the page
// cache what was written before `from` once it is there: the computation
// goes on while the disk writes, and the cache holds at most two slices
// that the disk has not taken yet.
bool Settle(int fd, uint64_t done, uint64_t from, uint64_t to)
{
    if (to > from && ::sync_file_range(fd, static_cast<off_t>(from), static_cast<off_t>(to - from),
                                       SYNC_FILE_RANGE_WRITE) != 0)
        return ::fdatasync(fd) == 0;
    if (from > done) {
        const auto offset = static_cast<off_t>(done);
        const auto length = static_cast<off_t>(from - done);
        if (::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                                      SYNC_FILE_RANGE_WAIT_AFTER) != 0)
            return false;
        (void)::posix_fadvise(fd, offset, length, POSIX_FADV_DONTNEED);
    }
    return true;
}

class CWriter {
public:
    explicit CWriter(int fd) : m_Fd(fd) { m_Buffer.reserve(kBuffer); }

    void Put(const void* data, size_t size)
    {
        if (!m_Ok || size == 0)
            return;
        if (m_Buffer.size() + size <= kBuffer) {
            const auto* bytes = static_cast<const unsigned char*>(data);
            m_Buffer.insert(m_Buffer.end(), bytes, bytes + size);
            return;
        }
        Flush();
        if (size < kBuffer)
            Put(data, size);
        else
            Write(data, size);
    }
    bool Finish()
    {
        Flush();
        m_Ok = m_Ok && Settle(m_Fd, m_Dropped, m_Settled, m_Offset);
        return m_Ok;
    }

private:
    void Flush()
    {
        Write(m_Buffer.data(), m_Buffer.size());
        m_Buffer.clear();
    }
    void Write(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        while (m_Ok && size > 0) {
            const size_t piece = static_cast<size_t>(std::min<uint64_t>(size, kSlice - (m_Offset - m_Settled)));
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
            if (m_Offset - m_Settled >= kSlice) {
                m_Ok = Settle(m_Fd, m_Dropped, m_Settled, m_Offset);
                m_Dropped = m_Settled;
                m_Settled = m_Offset;
            }
        }
    }

    int m_Fd;
    bool m_Ok = true;
    uint64_t m_Offset = 0;
    // Handed to the disk up to here, dropped from the cache up to here.
    uint64_t m_Settled = 0;
    uint64_t m_Dropped = 0;
    std::vector<unsigned char> m_Buffer;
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

} // namespace

CPageFile::~CPageFile()
{
    Close();
}

void CPageFile::Close()
{
    if (m_Fd >= 0)
        ::close(m_Fd);
    m_Fd = -1;
    m_Bytes = 0;
}

bool CPageFile::WriteOut(const ParList& results, const std::string& folder)
{
    Close();
    if (folder.empty())
        return false;
    uint64_t bytes = 0;
    ForEachArray(results, [&](auto& array) { bytes += array.size() * sizeof(array[0]); });
    const int fd = OpenUnnamed(folder);
    if (fd < 0)
        return false;
    bool written = false;
    try {
        if (DiskTakes(fd, bytes)) {
            CWriter out(fd);
            ForEachArray(results, [&](auto& array) {
                const uint64_t head[2] = {array.size(), array.capacity()};
                out.Put(head, sizeof head);
                out.Put(array.data(), array.size() * sizeof(array[0]));
            });
            written = out.Finish();
        }
    } catch (const std::exception&) {
        written = false;
    }
    if (!written) {
        ::close(fd);
        return false;
    }
    ForEachArray(results, [](auto& array) { std::remove_reference_t<decltype(array)>().swap(array); });
    m_Fd = fd;
    m_Bytes = static_cast<int64_t>(bytes);
    return true;
}

bool CPageFile::ReadBack(const ParList& results)
{
    if (m_Fd < 0)
        return false;
    bool whole = true;
    try {
        CReader in(m_Fd);
        ForEachArray(results, [&](auto& array) {
            uint64_t head[2] = {};
            if (!whole || !in.Get(head, sizeof head) || head[0] > head[1]) {
                whole = false;
                return;
            }
            array.reserve(head[1]);
            array.resize(head[0]);
            whole = in.Get(array.data(), array.size() * sizeof(array[0]));
        });
    } catch (const std::exception&) {
        whole = false;
    }
    Close();
    return whole;
}
