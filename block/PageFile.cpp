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
#include <new>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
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
// What a disk keeps free beside the run's files: 5 % of the disk (a
// twentieth), and at most this.
constexpr uint64_t kDiskMargin = uint64_t{64} << 20;
constexpr uint64_t kDiskShareKept = 20;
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

// The arrays of a result as the file holds them: the bits of those that
// hold memory, then for each of those its size, its capacity and its
// elements.
template <class Out> void PutArrays(Out& out, CPar& par)
{
    const uint32_t held = ArraysHeld(par);
    out.Put(&held, sizeof held);
    ForEachArrayOf(par, [&](auto& array, int bit) {
        if (!(held >> bit & 1))
            return;
        const uint64_t head[2] = {array.size(), array.capacity()};
        out.Put(head, sizeof head);
        out.Put(array.data(), array.size() * sizeof(array[0]));
    });
}

// Reads what PutArrays wrote into the arrays of `par`.
template <class In> bool GetArrays(In& in, CPar& par)
{
    uint32_t held = 0;
    if (!in.Get(&held, sizeof held))
        return false;
    bool whole = true;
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
    return whole;
}

void FreeArrays(CPar& par)
{
    ForEachArrayOf(par, [](auto& array, int) { std::remove_reference_t<decltype(array)>().swap(array); });
}

// Adds the results' own memory beside their arrays to `bytes`, as far as
// kObjectsLentFrom; false where a result holds what the file cannot take
// (nothing attaches one today).
bool AddObjectBytes(const ParList& results, uint64_t& bytes)
{
    for (const CPar* par : results) {
        if (bytes >= kObjectsLentFrom)
            return true;
        if (!par)
            continue;
        if (par->m_pAuto)
            return false;
        bytes += sizeof(CPar) + par->m_Name.capacity() + par->m_Text.capacity() + par->m_Choices.capacity() +
                 par->m_DisplayText.capacity() + par->m_SubValues.capacity() * sizeof(CPar*);
        for (const std::string& text : par->m_Strings)
            bytes += sizeof(std::string) + text.capacity();
        if (!AddObjectBytes(par->m_SubValues, bytes))
            return false;
    }
    return true;
}

// True where the results go to the file too: a page of many small results
// (a spectrogram's shifts, the trials of bin counts), whose own memory
// beside their arrays comes to kObjectsLentFrom. Only as many are looked at
// as that takes: the page is walked once more, to be written, and a walk
// over some 40,000 results misses the processor's cache on every one.
bool LendsResults(const ParList& results)
{
    uint64_t bytes = 0;
    return AddObjectBytes(results, bytes) && bytes >= kObjectsLentFrom;
}

// A new field of a result must be written below as well. (m_OrderSeen is
// not: it is what an analysis last saw, and a result read back has seen
// nothing.)
static_assert(sizeof(CPar) == 776, "every field of CPar is written to and read from the page file");

// The fixed part of a result as the file holds it, in one piece: its
// numbers, the sizes of its texts and lists, where it stood and its
// pointers, as addresses. A pointer at another result of the page comes
// back pointing at that result as it comes back; any other stays where it
// pointed. Its texts follow it, then its strings, its arrays and its
// sub-values.
struct ObjectHead {
    int32_t ints[17];
    int32_t unused;
    double doubles[17];
    uint64_t texts[4];
    uint64_t strings[2];
    uint64_t address;
    uint64_t pointers[3];
    uint64_t subs[2];
};

uint64_t AddressOf(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

// The results of a page are mostly alike (a spectrogram's shifts differ in
// their names and where they stand): a head is written as the words in
// which it differs from the one before, after a mask of them.
constexpr size_t kHeadWords = sizeof(ObjectHead) / sizeof(uint64_t);
static_assert(sizeof(ObjectHead) % sizeof(uint64_t) == 0 && kHeadWords <= 64, "a head is a mask's words");

class CHeads {
public:
    template <class Out> void Put(Out& out, const ObjectHead& head)
    {
        uint64_t words[kHeadWords];
        std::memcpy(words, &head, sizeof words);
        uint64_t mask = 0;
        uint64_t changed[kHeadWords];
        size_t n = 0;
        for (size_t i = 0; i < kHeadWords; ++i)
            if (words[i] != m_Last[i]) {
                mask |= uint64_t{1} << i;
                changed[n++] = words[i];
                m_Last[i] = words[i];
            }
        out.Put(&mask, sizeof mask);
        out.Put(changed, n * sizeof(uint64_t));
    }
    template <class In> bool Get(In& in, ObjectHead& head)
    {
        uint64_t mask = 0;
        if (!in.Get(&mask, sizeof mask) || (kHeadWords < 64 && mask >> kHeadWords != 0))
            return false;
        for (size_t i = 0; i < kHeadWords; ++i)
            if (mask >> i & 1 && !in.Get(&m_Last[i], sizeof m_Last[i]))
                return false;
        std::memcpy(&head, m_Last, sizeof head);
        return true;
    }

private:
    uint64_t m_Last[kHeadWords] = {};
};

// Writes the results, every field of them and their arrays, each result
// whole before the next, and lets each go as soon as it is written: its
// memory, still in the cache, goes back to the heap for the computation
// the page makes room for. A pointer is written as an address, so a
// result written and let go may still be pointed at by one written later.
class CObjectWriter {
public:
    template <class Out> void Write(Out& out, ParList& results)
    {
        const uint64_t count = results.size();
        out.Put(&count, sizeof count);
        for (CPar*& result : results) {
            const uint64_t present = result ? 1 : 0;
            out.Put(&present, sizeof present);
            if (!result)
                continue;
            WriteOne(out, *result);
            delete result;
            result = nullptr;
        }
        results.clear();
    }

private:
    template <class Out> static void Text(Out& out, const std::string& text)
    {
        const uint64_t size = text.size();
        out.Put(&size, sizeof size);
        out.Put(text.data(), text.size());
    }
    template <class Out> void WriteOne(Out& out, CPar& par)
    {
        // What the file cannot take fails the write, past the results that
        // chose the form.
        if (par.m_pAuto)
            out.Fail();
        const ObjectHead head{{par.m_Type, par.m_ExtraInt, par.m_MaxLength, par.m_FileOffset, par.m_ExtraFlag,
                               par.m_AlwaysRecompute, par.m_Channel, par.m_Unit, par.m_IsNeuron, par.m_IntValue,
                               par.m_Selected, par.m_PointsPerWave, par.m_OnlineTsCapacity, par.m_OnlineSampleCapacity,
                               par.m_OnlineCounters[0], par.m_OnlineCounters[1], par.m_OnlineCounters[2]},
                              0,
                              {par.m_Low, par.m_High, par.m_Extra1, par.m_Extra2, par.m_Extra3, par.m_Extra4,
                               par.m_Extra5, par.m_MinRaw, par.m_MaxRaw, par.m_MeanMV, par.m_Value, par.m_X, par.m_Y,
                               par.m_ADFactor, par.m_MVOffset, par.m_Extra6, par.m_Extra7},
                              {par.m_Name.size(), par.m_DisplayText.size(), par.m_Text.size(), par.m_Choices.size()},
                              {par.m_Strings.size(), par.m_Strings.capacity()},
                              AddressOf(&par),
                              {AddressOf(par.m_pObject), AddressOf(par.m_pVar), AddressOf(par.m_pRefVar)},
                              {par.m_SubValues.size(), par.m_SubValues.capacity()}};
        m_Heads.Put(out, head);
        out.Put(par.m_Name.data(), par.m_Name.size());
        out.Put(par.m_DisplayText.data(), par.m_DisplayText.size());
        out.Put(par.m_Text.data(), par.m_Text.size());
        out.Put(par.m_Choices.data(), par.m_Choices.size());
        for (const std::string& text : par.m_Strings)
            Text(out, text);
        PutArrays(out, par);
        for (CPar*& sub : par.m_SubValues) {
            const uint64_t present = sub ? 1 : 0;
            out.Put(&present, sizeof present);
            if (!sub)
                continue;
            WriteOne(out, *sub);
            delete sub;
            sub = nullptr;
        }
    }

    CHeads m_Heads;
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
            if (whole)
                Relink();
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
    template <class In> static bool Text(In& in, std::string& text, uint64_t size)
    {
        if (size > (uint64_t{1} << 32))
            return false;
        text.resize(static_cast<size_t>(size));
        return in.Get(text.data(), text.size());
    }
    template <class In> static bool Text(In& in, std::string& text)
    {
        uint64_t size = 0;
        return in.Get(&size, sizeof size) && Text(in, text, size);
    }
    template <class In> bool ReadOne(In& in, CPar& par)
    {
        ObjectHead head{};
        if (!m_Heads.Get(in, head))
            return false;
        m_Objects.push_back({&par, head.address, {head.pointers[0], head.pointers[1], head.pointers[2]}});
        const int32_t* ints = head.ints;
        const double* doubles = head.doubles;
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
        if (!Text(in, par.m_Name, head.texts[0]) || !Text(in, par.m_DisplayText, head.texts[1]) ||
            !Text(in, par.m_Text, head.texts[2]) || !Text(in, par.m_Choices, head.texts[3]))
            return false;
        const uint64_t* strings = head.strings;
        if (strings[0] > strings[1] || strings[1] > (uint64_t{1} << 32))
            return false;
        par.m_Strings.reserve(static_cast<size_t>(strings[1]));
        par.m_Strings.resize(static_cast<size_t>(strings[0]));
        for (std::string& text : par.m_Strings)
            if (!Text(in, text))
                return false;
        if (!GetArrays(in, par))
            return false;
        const uint64_t* subs = head.subs;
        if (subs[0] > subs[1] || subs[1] > (uint64_t{1} << 32))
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
    // A pointer at a result of the page points at that result as it came
    // back; any other where it pointed. Only the addresses pointed at are
    // looked up: the pointers of a page name a few variables of the
    // document, if anything.
    void Relink()
    {
        std::vector<uint64_t> pointed;
        for (const Object& object : m_Objects)
            for (const uint64_t pointer : object.pointers)
                if (pointer)
                    pointed.push_back(pointer);
        std::sort(pointed.begin(), pointed.end());
        pointed.erase(std::unique(pointed.begin(), pointed.end()), pointed.end());
        std::map<uint64_t, CPar*> cameBack;
        for (const Object& object : m_Objects)
            if (std::binary_search(pointed.begin(), pointed.end(), object.address))
                cameBack.emplace(object.address, object.par);
        const auto target = [&](uint64_t pointer) -> void* {
            const auto it = cameBack.find(pointer);
            return it != cameBack.end() ? it->second : reinterpret_cast<void*>(static_cast<uintptr_t>(pointer));
        };
        for (const Object& object : m_Objects) {
            object.par->m_pObject = target(object.pointers[0]);
            object.par->m_pVar = static_cast<CPar*>(target(object.pointers[1]));
            object.par->m_pRefVar = static_cast<CPar*>(target(object.pointers[2]));
        }
    }

    struct Object {
        CPar* par;
        uint64_t address;
        std::array<uint64_t, 3> pointers;
    };
    std::vector<Object> m_Objects;
    CHeads m_Heads;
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

// Where the file system takes them, the page goes to the disk and comes
// back past the page cache (O_DIRECT), in whole blocks of kDirectBlock from
// a buffer of kDirectBuffer aligned to them. A page is lent because the
// memory is short: through the cache every page of the file was first
// taken from that memory (in a memory group at its limit, each by
// reclaiming another) and then dropped again, which cost more CPU than the
// computation the page made room for. Where the file system refuses such a
// write or read, the file goes on through the cache from there.
constexpr size_t kDirectBlock = 4096;
constexpr size_t kDirectBuffer = size_t{4} << 20;

// A buffer of its own mapping, for writes and reads past the cache: its
// pages are aligned to the disk's blocks, and where the system gives them
// they are huge pages, a few faults in all. The memory is short just when a
// page is lent, and each page the buffer takes for the first time costs a
// fault and, in a memory group at its limit, what the kernel takes back for
// it: a megabyte in 4 KB pages cost more CPU than the whole write.
class CBuffer {
public:
    explicit CBuffer(size_t bytes, bool direct)
    {
        if (!direct) {
            m_Data = static_cast<unsigned char*>(std::malloc(bytes));
            if (!m_Data)
                throw std::bad_alloc();
            return;
        }
        constexpr size_t kHuge = size_t{2} << 20;
        m_Mapped = bytes + kHuge;
        void* p = ::mmap(nullptr, m_Mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        m_Map = static_cast<unsigned char*>(p);
        const uintptr_t at = (reinterpret_cast<uintptr_t>(m_Map) + kHuge - 1) & ~(uintptr_t{kHuge} - 1);
        m_Data = reinterpret_cast<unsigned char*>(at);
        (void)::madvise(m_Data, bytes, MADV_HUGEPAGE);
    }
    ~CBuffer()
    {
        if (m_Map)
            ::munmap(m_Map, m_Mapped);
        else
            std::free(m_Data);
    }
    CBuffer(const CBuffer&) = delete;
    CBuffer& operator=(const CBuffer&) = delete;
    unsigned char* get() const { return m_Data; }

private:
    size_t m_Mapped = 0;
    unsigned char* m_Map = nullptr;
    unsigned char* m_Data = nullptr;
};

// True where the file's disk has `bytes` beside what it keeps free.
bool DiskHasRoom(int fd, uint64_t bytes)
{
    struct statvfs space {};
    if (::fstatvfs(fd, &space) != 0)
        return false;
    const uint64_t available = static_cast<uint64_t>(space.f_bavail) * space.f_frsize;
    const uint64_t total = static_cast<uint64_t>(space.f_blocks) * space.f_frsize;
    return DiskHoldsMore(available, total, bytes);
}

// True where the file is on a disk with room beside what it keeps free: a
// folder kept in memory gives no room. The room is looked at again as the
// file grows (CWriter::RoomAhead), so the page need not be sized first.
bool DiskTakes(int fd)
{
    struct statfs kind {};
    if (::fstatfs(fd, &kind) != 0 || kind.f_type == TMPFS_MAGIC || kind.f_type == RAMFS_MAGIC)
        return false;
    return DiskHasRoom(fd, 0);
}

bool IsDirect(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_DIRECT) != 0;
}

// The file goes through the page cache from now on.
void DropDirect(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        (void)::fcntl(fd, F_SETFL, flags & ~O_DIRECT);
}

// Writes the page's pieces to a file. Past the cache, a buffer at a time;
// through it, a slice at a time on its way to the disk, at most what the
// memory's room leaves (InFlightRoom, asked only on that road) of it in the
// page cache and not on the disk.
class CWriter {
public:
    explicit CWriter(int fd)
        : m_Fd(fd), m_Direct(IsDirect(fd)), m_Capacity(m_Direct ? kDirectBuffer : kBuffer),
          m_Buffer(m_Capacity, m_Direct)
    {
    }

    void Put(const void* data, size_t size)
    {
        if (!m_Ok || size == 0)
            return;
        if (m_Used + size <= m_Capacity) {
            std::memcpy(m_Buffer.get() + m_Used, data, size);
            m_Used += size;
            return;
        }
        if (m_Direct) {
            // Past the cache every write is whole blocks from the buffer.
            const auto* bytes = static_cast<const unsigned char*>(data);
            while (m_Ok && size > 0) {
                const size_t piece = std::min(size, m_Capacity - m_Used);
                std::memcpy(m_Buffer.get() + m_Used, bytes, piece);
                m_Used += piece;
                bytes += piece;
                size -= piece;
                if (m_Used == m_Capacity)
                    Flush();
            }
            return;
        }
        Flush();
        if (size < m_Capacity)
            Put(data, size);
        else
            Write(static_cast<const unsigned char*>(data), size);
    }
    void Fail() { m_Ok = false; }
    // Bytes handed to the file so far.
    uint64_t Written() const { return m_Offset; }
    // Writes what is left and starts its way to the disk: [*from, *to) is
    // then on its way and not yet settled (nothing, past the cache).
    bool Finish(uint64_t& from, uint64_t& to)
    {
        if (m_Direct) {
            // The last block is filled up; a reader knows where the page ends.
            const size_t whole = (m_Used + kDirectBlock - 1) / kDirectBlock * kDirectBlock;
            std::memset(m_Buffer.get() + m_Used, 0, whole - m_Used);
            m_Used = whole;
        }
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
    // The rest goes through the cache, from a place the disk has.
    void ThroughTheCache()
    {
        DropDirect(m_Fd);
        m_Direct = false;
        m_Started = m_Settled = m_Offset;
    }
    // The disk keeps its margin free beside the file as it grows: looked at
    // once a slice.
    bool RoomAhead(size_t size)
    {
        if (m_Offset + size <= m_RoomTo)
            return true;
        const uint64_t ahead = std::max<uint64_t>(size, kSlice);
        if (!DiskHasRoom(m_Fd, ahead))
            return false;
        m_RoomTo = m_Offset + ahead;
        return true;
    }
    void Write(const unsigned char* bytes, size_t size)
    {
        while (m_Ok && size > 0) {
            if (!RoomAhead(size)) {
                m_Ok = false;
                return;
            }
            if (m_Direct) {
                const ssize_t written = ::write(m_Fd, bytes, size);
                if (written < 0 && errno == EINTR)
                    continue;
                if (written < 0 && errno == EINVAL) {
                    ThroughTheCache();
                    continue;
                }
                if (written <= 0) {
                    m_Ok = false;
                    return;
                }
                bytes += written;
                size -= static_cast<size_t>(written);
                m_Offset += static_cast<uint64_t>(written);
                m_Started = m_Settled = m_Offset;
                // A short write leaves the rest out of line with the blocks.
                if (size > 0)
                    ThroughTheCache();
                continue;
            }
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
                while (m_Ok && m_Settled < m_Started && m_Offset - m_Settled + kSlice > InFlight()) {
                    const uint64_t to = std::min(m_Settled + kSlice, m_Started);
                    m_Ok = Settle(m_Fd, m_Settled, to);
                    m_Settled = to;
                }
            }
        }
    }

    int m_Fd;
    // Asked of the memory only where the file goes through the cache.
    uint64_t InFlight()
    {
        if (m_InFlight == 0)
            m_InFlight = InFlightRoom();
        return m_InFlight;
    }

    uint64_t m_InFlight = 0;
    bool m_Direct;
    bool m_Ok = true;
    uint64_t m_Offset = 0;
    // The disk was seen to have room for the file up to here.
    uint64_t m_RoomTo = 0;
    // Started on its way to the disk up to here; settled (on the disk and
    // out of the cache) up to here.
    uint64_t m_Started = 0;
    uint64_t m_Settled = 0;
    size_t m_Capacity;
    CBuffer m_Buffer;
    size_t m_Used = 0;
};

class CReader {
public:
    explicit CReader(int fd)
        : m_Fd(fd), m_Direct(IsDirect(fd)), m_Capacity(m_Direct ? kDirectBuffer : kBuffer),
          m_Buffer(m_Capacity, m_Direct)
    {
    }

    bool Get(void* data, size_t size)
    {
        auto* bytes = static_cast<unsigned char*>(data);
        while (size > 0) {
            if (m_Next == m_End) {
                // Through the cache a big array is read straight into place.
                if (!m_Direct && size >= m_Capacity)
                    return Read(bytes, size);
                const ssize_t got = ReadSome(m_Buffer.get(), m_Capacity);
                if (got <= 0)
                    return false;
                m_Next = 0;
                m_End = static_cast<size_t>(got);
            }
            const size_t piece = std::min(size, m_End - m_Next);
            std::memcpy(bytes, m_Buffer.get() + m_Next, piece);
            m_Next += piece;
            bytes += piece;
            size -= piece;
        }
        return true;
    }

private:
    ssize_t ReadSome(unsigned char* data, size_t size)
    {
        for (;;) {
            const ssize_t got = ::pread(m_Fd, data, size, static_cast<off_t>(m_Offset));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && errno == EINVAL && m_Direct) {
                DropDirect(m_Fd);
                m_Direct = false;
                m_Dropped = m_Offset;
                continue;
            }
            if (got > 0) {
                m_Offset += static_cast<uint64_t>(got);
                if (m_Direct) {
                    // A short read leaves the rest out of line with the blocks.
                    if (m_Offset % kDirectBlock != 0) {
                        DropDirect(m_Fd);
                        m_Direct = false;
                        m_Dropped = m_Offset;
                    }
                } else if (m_Offset - m_Dropped >= kSlice) {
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
    bool m_Direct;
    uint64_t m_Offset = 0;
    uint64_t m_Dropped = 0;
    size_t m_Capacity;
    CBuffer m_Buffer;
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

// The file's pages go to the disk and back past the page cache where its
// file system takes that; else nothing changes.
void PastTheCache(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        (void)::fcntl(fd, F_SETFL, flags | O_DIRECT);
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
    const bool objects = LendsResults(results);
    const int fd = OpenUnnamed(folder);
    if (fd < 0)
        return false;
    bool written = false;
    uint64_t bytes = 0;
    uint64_t from = 0;
    uint64_t to = 0;
    try {
        if (DiskTakes(fd)) {
            PastTheCache(fd);
            CWriter out(fd);
            // Each result goes as soon as it is written, whole or its
            // arrays: the file is then the only place of what was written.
            if (objects) {
                CObjectWriter().Write(out, results);
            } else {
                ForEachResult(results, [&](CPar& par) {
                    PutArrays(out, par);
                    FreeArrays(par);
                });
            }
            written = out.Finish(from, to);
            bytes = out.Written();
        }
    } catch (const std::exception&) {
        written = false;
    }
    if (!written) {
        ::close(fd);
        return false;
    }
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
        } else {
            ForEachResult(results, [&](CPar& par) { whole = whole && GetArrays(in, par); });
        }
    } catch (const std::exception&) {
        whole = false;
    }
    Close();
    return whole;
}

bool DiskHoldsMore(uint64_t available, uint64_t total, uint64_t bytes)
{
    const uint64_t margin = std::min(kDiskMargin, total / kDiskShareKept);
    return available >= margin && available - margin >= bytes;
}
