// The arrays of a page lent to the disk (see PageFile.h).
#include "block/PageFile.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <string>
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
// The results themselves go to the file too where their own memory (beside
// their arrays) comes to this much: a page of many small results. A page
// of a few big ones keeps its results where they are, by pointer.
constexpr uint64_t kObjectsLentFrom = uint64_t{1} << 20;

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

// A result's own memory beside its arrays: where a page is many small
// results (a spectrogram's shifts, the trials of bin counts), most of it.
uint64_t ObjectBytes(const ParList& results, bool& lendable)
{
    uint64_t bytes = 0;
    lendable = true;
    for (CPar* result : results)
        if (result)
            ForEachResult(*result, [&](CPar& par) {
                bytes += sizeof(CPar) + par.m_Name.capacity() + par.m_Text.capacity() + par.m_Choices.capacity() +
                         par.m_DisplayText.capacity() + par.m_SubValues.capacity() * sizeof(CPar*);
                for (const std::string& text : par.m_Strings)
                    bytes += sizeof(std::string) + text.capacity();
                // Nothing attaches one today; a result that holds one stays.
                if (par.m_pAuto)
                    lendable = false;
            });
    return bytes;
}

// A new field of a result must be written below as well.
static_assert(sizeof(CPar) == 744, "every field of CPar is written to and read from the page file");

// What a pointer of a result points at: one of the page's own results (by
// its place in ForEachObject's order, as they come back elsewhere) or
// something outside the page, which stays where it is.
struct PointerRecord {
    uint64_t kind = 0; // 0 outside the page, 1 a result of the page
    uint64_t value = 0;
};

class CObjectWriter {
public:
    // Only the results something points at are indexed: the pointers of a
    // page name a few variables of the document, if anything, and an index
    // of every result would take memory just when it is short.
    explicit CObjectWriter(const ParList& results)
    {
        std::set<const void*> pointed;
        for (CPar* result : results)
            if (result)
                ForEachResult(*result, [&](CPar& par) {
                    for (const void* p : {static_cast<const void*>(par.m_pObject), static_cast<const void*>(par.m_pVar),
                                          static_cast<const void*>(par.m_pRefVar)})
                        if (p)
                            pointed.insert(p);
                });
        uint64_t index = 0;
        for (CPar* result : results)
            if (result)
                ForEachResult(*result, [&](CPar& par) {
                    if (pointed.count(&par))
                        m_Index.emplace(&par, index);
                    ++index;
                });
    }
    template <class Out> void Write(Out& out, const ParList& results)
    {
        const uint64_t count = results.size();
        out.Put(&count, sizeof count);
        for (CPar* result : results) {
            const uint64_t present = result ? 1 : 0;
            out.Put(&present, sizeof present);
            if (result)
                WriteOne(out, *result);
        }
    }

private:
    template <class Out> static void Text(Out& out, const std::string& text)
    {
        const uint64_t size = text.size();
        out.Put(&size, sizeof size);
        out.Put(text.data(), text.size());
    }
    template <class Out> void Pointer(Out& out, const void* pointer)
    {
        PointerRecord record;
        const auto it = m_Index.find(pointer);
        if (it != m_Index.end()) {
            record.kind = 1;
            record.value = it->second;
        } else {
            record.value = reinterpret_cast<uintptr_t>(pointer);
        }
        out.Put(&record, sizeof record);
    }
    template <class Out> void WriteOne(Out& out, CPar& par)
    {
        const int32_t ints[] = {par.m_Type,           par.m_ExtraInt,        par.m_MaxLength,
                                par.m_FileOffset,     par.m_ExtraFlag,       par.m_AlwaysRecompute,
                                par.m_Channel,        par.m_Unit,            par.m_IsNeuron,
                                par.m_IntValue,       par.m_Selected,        par.m_PointsPerWave,
                                par.m_OnlineTsCapacity, par.m_OnlineSampleCapacity, par.m_OnlineCounters[0],
                                par.m_OnlineCounters[1], par.m_OnlineCounters[2]};
        const double doubles[] = {par.m_Low,    par.m_High,   par.m_Extra1, par.m_Extra2,   par.m_Extra3,
                                  par.m_Extra4, par.m_Extra5, par.m_MinRaw, par.m_MaxRaw,   par.m_MeanMV,
                                  par.m_Value,  par.m_X,      par.m_Y,      par.m_ADFactor, par.m_MVOffset,
                                  par.m_Extra6, par.m_Extra7};
        out.Put(ints, sizeof ints);
        out.Put(doubles, sizeof doubles);
        Text(out, par.m_Name);
        Text(out, par.m_DisplayText);
        Text(out, par.m_Text);
        Text(out, par.m_Choices);
        const uint64_t strings[2] = {par.m_Strings.size(), par.m_Strings.capacity()};
        out.Put(strings, sizeof strings);
        for (const std::string& text : par.m_Strings)
            Text(out, text);
        Pointer(out, par.m_pObject);
        Pointer(out, par.m_pVar);
        Pointer(out, par.m_pRefVar);
        const uint64_t subs[2] = {par.m_SubValues.size(), par.m_SubValues.capacity()};
        out.Put(subs, sizeof subs);
        for (CPar* sub : par.m_SubValues) {
            const uint64_t present = sub ? 1 : 0;
            out.Put(&present, sizeof present);
            if (sub)
                WriteOne(out, *sub);
        }
    }

    std::map<const void*, uint64_t> m_Index;
};

class CObjectReader {
public:
    // The results as they were written, or false (what was read is deleted).
    template <class In> bool Read(In& in, ParList& results)
    {
        uint64_t count = 0;
        if (!in.Get(&count, sizeof count) || count > (uint64_t{1} << 40))
            return false;
        ParList read;
        bool whole = true;
        try {
            read.reserve(static_cast<size_t>(count));
            for (uint64_t i = 0; whole && i < count; ++i) {
                uint64_t present = 0;
                whole = in.Get(&present, sizeof present);
                if (whole && present) {
                    read.push_back(new CPar());
                    whole = ReadOne(in, *read.back());
                } else if (whole) {
                    read.push_back(nullptr);
                }
            }
            whole = whole && Relink(read);
        } catch (const std::exception&) {
            whole = false;
        }
        if (!whole) {
            DeleteParameters(read);
            return false;
        }
        results.swap(read);
        return true;
    }

private:
    template <class In> static bool Text(In& in, std::string& text)
    {
        uint64_t size = 0;
        if (!in.Get(&size, sizeof size) || size > (uint64_t{1} << 32))
            return false;
        text.resize(static_cast<size_t>(size));
        return in.Get(text.data(), text.size());
    }
    template <class In> bool ReadOne(In& in, CPar& par)
    {
        m_Objects.push_back(&par);
        int32_t ints[17] = {};
        double doubles[17] = {};
        if (!in.Get(ints, sizeof ints) || !in.Get(doubles, sizeof doubles))
            return false;
        par.m_Type = ints[0];
        par.m_ExtraInt = ints[1];
        par.m_MaxLength = ints[2];
        par.m_FileOffset = ints[3];
        par.m_ExtraFlag = ints[4];
        par.m_AlwaysRecompute = ints[5];
        par.m_Channel = ints[6];
        par.m_Unit = ints[7];
        par.m_IsNeuron = ints[8];
        par.m_IntValue = ints[9];
        par.m_Selected = ints[10];
        par.m_PointsPerWave = ints[11];
        par.m_OnlineTsCapacity = ints[12];
        par.m_OnlineSampleCapacity = ints[13];
        par.m_OnlineCounters[0] = ints[14];
        par.m_OnlineCounters[1] = ints[15];
        par.m_OnlineCounters[2] = ints[16];
        par.m_Low = doubles[0];
        par.m_High = doubles[1];
        par.m_Extra1 = doubles[2];
        par.m_Extra2 = doubles[3];
        par.m_Extra3 = doubles[4];
        par.m_Extra4 = doubles[5];
        par.m_Extra5 = doubles[6];
        par.m_MinRaw = doubles[7];
        par.m_MaxRaw = doubles[8];
        par.m_MeanMV = doubles[9];
        par.m_Value = doubles[10];
        par.m_X = doubles[11];
        par.m_Y = doubles[12];
        par.m_ADFactor = doubles[13];
        par.m_MVOffset = doubles[14];
        par.m_Extra6 = doubles[15];
        par.m_Extra7 = doubles[16];
        if (!Text(in, par.m_Name) || !Text(in, par.m_DisplayText) || !Text(in, par.m_Text) ||
            !Text(in, par.m_Choices))
            return false;
        uint64_t strings[2] = {};
        if (!in.Get(strings, sizeof strings) || strings[0] > strings[1] || strings[1] > (uint64_t{1} << 32))
            return false;
        par.m_Strings.reserve(static_cast<size_t>(strings[1]));
        par.m_Strings.resize(static_cast<size_t>(strings[0]));
        for (std::string& text : par.m_Strings)
            if (!Text(in, text))
                return false;
        PointerRecord pointers[3];
        if (!in.Get(pointers, sizeof pointers))
            return false;
        m_Pointers.push_back({&par, {pointers[0], pointers[1], pointers[2]}});
        uint64_t subs[2] = {};
        if (!in.Get(subs, sizeof subs) || subs[0] > subs[1] || subs[1] > (uint64_t{1} << 32))
            return false;
        par.m_SubValues.reserve(static_cast<size_t>(subs[1]));
        for (uint64_t i = 0; i < subs[0]; ++i) {
            uint64_t present = 0;
            if (!in.Get(&present, sizeof present))
                return false;
            if (!present) {
                par.m_SubValues.push_back(nullptr);
                continue;
            }
            par.m_SubValues.push_back(new CPar());
            if (!ReadOne(in, *par.m_SubValues.back()))
                return false;
        }
        return true;
    }
    // The pointers between results of the page point at the new ones.
    bool Relink(const ParList&)
    {
        for (const auto& [par, records] : m_Pointers) {
            void* targets[3] = {};
            for (int i = 0; i < 3; ++i) {
                if (records[i].kind == 0) {
                    targets[i] = reinterpret_cast<void*>(static_cast<uintptr_t>(records[i].value));
                } else {
                    if (records[i].value >= m_Objects.size())
                        return false;
                    targets[i] = m_Objects[static_cast<size_t>(records[i].value)];
                }
            }
            par->m_pObject = targets[0];
            par->m_pVar = static_cast<CPar*>(targets[1]);
            par->m_pRefVar = static_cast<CPar*>(targets[2]);
        }
        return true;
    }

    std::vector<CPar*> m_Objects;
    std::vector<std::pair<CPar*, std::array<PointerRecord, 3>>> m_Pointers;
};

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

} // namespace

CPageFile::~CPageFile()
{
    Close();
}

void CPageFile::Close()
{
    // What is still on its way needs no wait: the file goes with its
    // descriptor.
    m_SettleFrom = 0;
    m_SettleTo = 0;
    m_SettleFailed = false;
    if (m_Fd >= 0)
        CloseAside(m_Fd);
    m_Fd = -1;
    m_Bytes = 0;
    m_ObjectsLent = false;
}

bool CPageFile::WriteOut(ParList& results, const std::string& folder)
{
    Close();
    if (folder.empty())
        return false;
    uint64_t bytes = 0;
    ForEachResult(results, [&](CPar& par) {
        ForEachArrayOf(par, [&](auto& array, int) { bytes += array.size() * sizeof(array[0]); });
    });
    bool lendable = false;
    const uint64_t objectBytes = ObjectBytes(results, lendable);
    const bool objects = lendable && objectBytes >= kObjectsLentFrom;
    if (objects)
        bytes += objectBytes;
    const int fd = OpenUnnamed(folder);
    if (fd < 0)
        return false;
    bool written = false;
    uint64_t from = 0;
    uint64_t to = 0;
    try {
        if (DiskTakes(fd, bytes)) {
            CWriter out(fd, InFlightRoom());
            if (objects)
                CObjectWriter(results).Write(out, results);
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
    if (objects)
        DeleteParameters(results);
    else
        ForEachResult(results, [](CPar& par) {
            ForEachArrayOf(par, [](auto& array, int) { std::remove_reference_t<decltype(array)>().swap(array); });
        });
    m_Fd = fd;
    m_Bytes = static_cast<int64_t>(bytes);
    m_ObjectsLent = objects;
    // The last slices are on their way to the disk: the computation goes on
    // meanwhile, and waits for them only where an ask does not fit beside
    // them (Settle).
    m_SettleFrom = from;
    m_SettleTo = to;
    return true;
}

bool CPageFile::Settle()
{
    if (m_Fd < 0 || m_SettleTo <= m_SettleFrom)
        return false;
    for (uint64_t at = m_SettleFrom; at < m_SettleTo; at += kSlice)
        if (!::Settle(m_Fd, at, std::min(at + kSlice, m_SettleTo)))
            m_SettleFailed = true;
    m_SettleFrom = m_SettleTo = 0;
    return true;
}

bool CPageFile::ReadBack(ParList& results)
{
    if (m_Fd < 0)
        return false;
    // The disk must have all of it.
    Settle();
    bool whole = !m_SettleFailed;
    try {
        CReader in(m_Fd);
        if (whole && m_ObjectsLent) {
            DeleteParameters(results);
            whole = CObjectReader().Read(in, results);
        }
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
