#pragma once
// Binary archive of the stored files: little-endian scalars, counted strings,
// element counts, raw arrays and tagged objects, over memory or a file.
//
// Byte forms:
//   string   length < 255: u8 length; < 0xFFFE: 0xFF, u16; else 0xFF, 0xFFFF, u32; then the bytes
//   count    < 0xFFFF: u16; else 0xFFFF, u32
//   object   0 = null; 0xFFFF, u16 schema, u16 name length, name = object of a new class;
//            0x8000|n = object of the class with index n; n = the object with index n;
//            0x7FFF, u32 = big form of either (bit 31 set for a class).
//            Classes and objects share one index table that starts at 1.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/Object.h"

// Nonzero while undo snapshots are written or read: objects then archive their
// full state, including the ids of the objects they point to.
extern int g_bSerializeFullState;

class CSafeFile;

class CArchiveException : public std::runtime_error {
public:
    enum Cause {
        generic,
        endOfFile,   // the archive ends before the data does
        badClass,    // unknown or unsuitable class
        badSchema,   // stored schema this program cannot read
        badIndex,    // back-reference to an index not seen yet
        badCount,    // count larger than the data left
        tooDeep,     // objects nested beyond the limit
        fileError,   // the file cannot be opened, read or written
    };
    CArchiveException(Cause cause, const std::string& message, int error = 0)
        : std::runtime_error(message), m_cause(cause), m_errno(error)
    {
    }
    Cause m_cause;
    // The system's error number where a file call failed (ENOSPC, EIO), else 0.
    int m_errno;
};

class CArchive {
public:
    enum Mode : unsigned { store = 0, load = 1 };

    // Memory: storing appends to the buffer; loading reads it (the buffer
    // must outlive the archive and stay unchanged).
    CArchive(Mode mode, std::vector<unsigned char>& buffer);
    // Loading from the caller's bytes, which must outlive the archive.
    CArchive(const void* data, std::size_t size);
    // A file, opened for storing or loading. Storing writes a new file beside
    // it that takes its place at Close (CSafeFile): until then, and when the
    // archive is left by an exception, the old file stays as it was. A file
    // that was not there is made with newFileMode (before the umask).
    CArchive(const std::string& path, Mode mode, unsigned newFileMode = 0666);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsStoring() const { return m_mode == store; }
    bool IsLoading() const { return m_mode == load; }
    const std::string& GetFilePath() const { return m_path; }
    // Writes buffered data out and closes a file; storing, puts the new file
    // in place. Throws on a failed write, the old file then unchanged.
    void Close();
    void Flush();
    std::uint64_t GetPosition() const { return m_position; }
    // Loading: bytes not yet read.
    std::uint64_t BytesLeft() const { return m_size - m_position; }

    void Write(const void* data, std::size_t size);
    void Read(void* data, std::size_t size);
    // Loading: throws unless size bytes are left.
    void Require(std::uint64_t size) const;
    void Skip(std::uint64_t size);

    // Scalars.
    CArchive& operator<<(std::int8_t v) { return PutScalar(v); }
    CArchive& operator<<(std::uint8_t v) { return PutScalar(v); }
    CArchive& operator<<(std::int16_t v) { return PutScalar(v); }
    CArchive& operator<<(std::uint16_t v) { return PutScalar(v); }
    CArchive& operator<<(std::int32_t v) { return PutScalar(v); }
    CArchive& operator<<(std::uint32_t v) { return PutScalar(v); }
    CArchive& operator<<(std::int64_t v) { return PutScalar(v); }
    CArchive& operator<<(std::uint64_t v) { return PutScalar(v); }
    CArchive& operator<<(float v) { return PutScalar(v); }
    CArchive& operator<<(double v) { return PutScalar(v); }
    CArchive& operator>>(std::int8_t& v) { return GetScalar(v); }
    CArchive& operator>>(std::uint8_t& v) { return GetScalar(v); }
    CArchive& operator>>(std::int16_t& v) { return GetScalar(v); }
    CArchive& operator>>(std::uint16_t& v) { return GetScalar(v); }
    CArchive& operator>>(std::int32_t& v) { return GetScalar(v); }
    CArchive& operator>>(std::uint32_t& v) { return GetScalar(v); }
    CArchive& operator>>(std::int64_t& v) { return GetScalar(v); }
    CArchive& operator>>(std::uint64_t& v) { return GetScalar(v); }
    CArchive& operator>>(float& v) { return GetScalar(v); }
    CArchive& operator>>(double& v) { return GetScalar(v); }

    // Counted strings. Text that is not valid UTF-8 is taken as Windows-1252.
    void WriteString(std::string_view text);
    std::string ReadString();
    CArchive& operator<<(const std::string& v)
    {
        WriteString(v);
        return *this;
    }
    CArchive& operator<<(const char* v)
    {
        WriteString(v ? std::string_view(v) : std::string_view());
        return *this;
    }
    CArchive& operator>>(std::string& v)
    {
        v = ReadString();
        return *this;
    }

    // Element counts. ReadCount refuses a count whose elements, at least
    // minBytesPerElement each, cannot fit in the bytes left.
    void WriteCount(std::uint64_t count);
    std::uint32_t ReadCount(std::size_t minBytesPerElement);

    // Raw arrays: count, then the elements.
    template <class T> void WriteArray(const std::vector<T>& values);
    template <class T> void ReadArray(std::vector<T>& values);
    // Text arrays: count, then counted strings.
    void WriteStringArray(const std::vector<std::string>& values);
    void ReadStringArray(std::vector<std::string>& values);

    // Objects with their tags. ReadObject returns a new object that the caller
    // owns (or null); it refuses a back-reference to an object already read,
    // since that object has an owner already. ReadObjectRef allows it and
    // returns the earlier object, not owned (an object it meets for the first
    // time is new, as with ReadObject).
    void WriteObject(const CObject* object);
    CObject* ReadObject(const CRuntimeClass* expected = nullptr);
    CObject* ReadObjectRef(const CRuntimeClass* expected = nullptr);
    template <class T> T* ReadObjectOf() { return static_cast<T*>(ReadObject(T::GetThisClass())); }

    // Object arrays: count, then each object with its tag. Reading appends the
    // new (owned) objects to the list; on an error the objects read so far
    // are already in it.
    template <class T> void WriteObjectArray(const std::vector<T*>& objects);
    template <class T> void ReadObjectArray(std::vector<T*>& objects);

    // The schema stored for the object being loaded; valid once, inside its
    // Serialize. (unsigned)-1 otherwise.
    unsigned GetObjectSchema();
    void SetObjectSchema(unsigned schema) { m_objectSchema = schema; }

    // Deepest nesting of objects that loading accepts.
    static constexpr int kMaxDepth = 1000;

private:
    struct LoadEntry {
        const CRuntimeClass* cls;
        CObject* object;
        unsigned schema;
        bool isClass;
    };

    template <class T> CArchive& PutScalar(T v);
    template <class T> CArchive& GetScalar(T& v);
    void PutBytesLE(const void* data, std::size_t elementSize, std::size_t count);
    void GetBytesLE(void* data, std::size_t elementSize, std::size_t count);
    CObject* ReadObjectImpl(const CRuntimeClass* expected, bool owning);
    std::uint32_t NextIndex();
    [[noreturn]] void ThrowEndOfFile(std::uint64_t needed) const;
    void FillBuffer();

    Mode m_mode;
    std::string m_path;
    // Memory storing.
    std::vector<unsigned char>* m_sink = nullptr;
    // Memory loading.
    const unsigned char* m_data = nullptr;
    // File.
    std::FILE* m_file = nullptr;           // loading
    std::unique_ptr<CSafeFile> m_safeFile; // storing
    int m_uncaught = 0;
    std::vector<unsigned char> m_fileBuffer;
    std::size_t m_bufferPos = 0;
    std::size_t m_bufferLen = 0;

    std::uint64_t m_position = 0;
    std::uint64_t m_size = 0;

    std::uint32_t m_mapCount = 1;
    std::unordered_map<const CObject*, std::uint32_t> m_storedObjects;
    std::unordered_map<const CRuntimeClass*, std::uint32_t> m_storedClasses;
    std::vector<LoadEntry> m_loaded;
    unsigned m_objectSchema = static_cast<unsigned>(-1);
    int m_depth = 0;
};

template <class T> CArchive& CArchive::PutScalar(T v)
{
    PutBytesLE(&v, sizeof v, 1);
    return *this;
}

template <class T> CArchive& CArchive::GetScalar(T& v)
{
    GetBytesLE(&v, sizeof v, 1);
    return *this;
}

template <class T> void CArchive::WriteArray(const std::vector<T>& values)
{
    static_assert(std::is_arithmetic_v<T>, "raw arrays hold numbers");
    WriteCount(values.size());
    PutBytesLE(values.data(), sizeof(T), values.size());
}

template <class T> void CArchive::ReadArray(std::vector<T>& values)
{
    static_assert(std::is_arithmetic_v<T>, "raw arrays hold numbers");
    const std::uint32_t n = ReadCount(sizeof(T));
    values.resize(n);
    GetBytesLE(values.data(), sizeof(T), n);
}

template <class T> void CArchive::WriteObjectArray(const std::vector<T*>& objects)
{
    WriteCount(objects.size());
    for (const T* o : objects)
        WriteObject(o);
}

template <class T> void CArchive::ReadObjectArray(std::vector<T*>& objects)
{
    const std::uint32_t n = ReadCount(2); // each tag takes two bytes at least
    objects.reserve(objects.size() + n);
    for (std::uint32_t i = 0; i < n; ++i)
        objects.push_back(static_cast<T*>(ReadObject(T::GetThisClass())));
}

// One field either way: written when storing, read when loading. Records
// that list their fields once use it for both directions.
template <class T> void ExchangeField(CArchive& ar, T& v)
{
    if (ar.IsStoring())
        ar << v;
    else
        ar >> v;
}

// An int kept as 16 bits and read back unsigned.
inline void ExchangeUInt16(CArchive& ar, int& v)
{
    if (ar.IsStoring()) {
        ar << static_cast<std::uint16_t>(v);
    } else {
        std::uint16_t u = 0;
        ar >> u;
        v = u;
    }
}
