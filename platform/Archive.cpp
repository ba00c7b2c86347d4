/*
 * Stores and loads a binary stream, in memory or in a file, and rebuilds object graphs from it.
 * Everything passes through Write and Read, which keep m_position and, for files, a 64 KB buffer;
 * strings, counts and object tags are layered on top of them. Text lengths and element counts are
 * checked against the bytes left before memory is reserved for them. Classes and objects share one
 * numbering, which storing and loading must build up in the same order, because later tags refer
 * back by number. A stored file takes the old one's place only in Close, which also reports a
 * failed write.
 */
#include "platform/Archive.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <exception>

#include <unistd.h>

#include "platform/Format.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"

int g_bSerializeFullState = 0;

namespace {
// The 16-bit tag before an object tells the cases apart: 0 is null, 0xFFFF a class met for the
// first time, 0x8000 plus a number a known class, and a plain number an object already in the
// archive. Numbers from 0x7FFF on do not fit, so 0x7FFF announces a 32-bit tag whose top bit marks
// a class.
constexpr std::uint16_t kNullTag = 0;
constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kClassTag = 0x8000;
constexpr std::uint16_t kBigObjectTag = 0x7FFF;
constexpr std::uint32_t kBigClassTag = 0x80000000u;
// Keeps the numbers well below the top bit, which kBigClassTag needs for itself.
constexpr std::uint32_t kMaxMapCount = 0x3FFFFFFEu;
constexpr std::size_t kMaxClassName = 64;
constexpr std::size_t kFileBufferSize = 1 << 16;

// Reverses the bytes of each element in place: a 4-byte 01 02 03 04 becomes 04 03 02 01. It is its
// own inverse, so storing and loading share it.
void SwapBytes(unsigned char* p, std::size_t elementSize, std::size_t count)
{
    if (elementSize < 2)
        return;
    for (std::size_t i = 0; i < count; ++i, p += elementSize)
        for (std::size_t a = 0, b = elementSize - 1; a < b; ++a, --b)
            std::swap(p[a], p[b]);
}
} // namespace

// Storing appends behind whatever the buffer already holds. Loading keeps a raw pointer to its
// bytes and copies nothing, so the buffer must neither be resized nor destroyed while the archive
// reads from it.
CArchive::CArchive(Mode mode, std::vector<unsigned char>& buffer) : m_mode(mode)
{
    if (mode == store) {
        m_sink = &buffer;
    } else {
        m_data = buffer.data();
        m_size = buffer.size();
    }
}

// Loads from memory the caller keeps alive. A null pointer counts as an empty archive whatever
// size says, so the first read of a byte throws endOfFile.
CArchive::CArchive(const void* data, std::size_t size)
    : m_mode(load), m_data(static_cast<const unsigned char*>(data)), m_size(data ? size : 0)
{
}


// The number of exceptions in flight is noted here so that the destructor can tell whether a new
// one has begun since.
CArchive::CArchive(const std::string& path, Mode mode, unsigned newFileMode)
    : m_mode(mode), m_path(path), m_uncaught(std::uncaught_exceptions())
{
    if (mode == store) {
        // A new file beside it takes the place of the old one at Close.
        m_safeFile = std::make_unique<CSafeFile>(path, newFileMode);
        if (!m_safeFile->Open())
            throw CArchiveException(CArchiveException::fileError, m_safeFile->Error(), m_safeFile->ErrorNumber());
        m_fileBuffer.resize(kFileBufferSize);
        return;
    }
    // Only a regular file is read: a FIFO would hold the open for ever.
    bool notRegular = false;
    const int fd = OpenRegularFileForReading(path, &notRegular);
    if (notRegular)
        throw CArchiveException(CArchiveException::fileError, NotRegularFileMessage("open", path));
    m_file = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    // fdopen takes over the descriptor only when it succeeds; otherwise it would leak here.
    if (fd >= 0 && !m_file)
        ::close(fd);
    if (!m_file)
        throw CArchiveException(CArchiveException::fileError,
                                FormatString("Unable to open file %s: %s.", path.c_str(), std::strerror(errno)));
    m_fileBuffer.resize(kFileBufferSize);
    if (mode == load) {
        // The size is measured once, at opening. Require checks against this figure, so a damaged
        // length is refused before anything is read.
        if (std::fseek(m_file, 0, SEEK_END) != 0) {
            // The destructor does not run when a constructor throws, so the file has to be closed
            // by hand.
            std::fclose(m_file);
            m_file = nullptr;
            throw CArchiveException(CArchiveException::fileError,
                                    FormatString("Unable to read file %s.", path.c_str()));
        }
        const long end = std::ftell(m_file);
        std::fseek(m_file, 0, SEEK_SET);
        m_size = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    }
}

CArchive::~CArchive()
{
    // Left by an exception, a file being stored was not written whole: the
    // old file stays.
    if (m_safeFile && std::uncaught_exceptions() > m_uncaught) {
        m_safeFile.reset();
        return;
    }
    try {
        Close();
    } catch (...) {
        // Callers that care about write errors call Close themselves.
    }
}

// Hands the buffered bytes to the new file. It does nothing for memory archives, for loading or
// with an empty buffer.
void CArchive::Flush()
{
    if (!m_safeFile || m_bufferLen == 0)
        return;
    const std::size_t wanted = m_bufferLen;
    // Emptied before the write, so that bytes that failed to go out are not offered again.
    m_bufferLen = 0;
    if (!m_safeFile->Write(m_fileBuffer.data(), wanted)) {
        // The new file is gone; the old one stays as it was.
        const std::string error = m_safeFile->Error();
        const int number = m_safeFile->ErrorNumber();
        // The error text and number are copied first because they belong to the object released
        // here. With it gone, a later Close, such as the destructor's, commits nothing.
        m_safeFile.reset();
        throw CArchiveException(CArchiveException::fileError, error, number);
    }
}

// Commits a stored file or closes a loaded one. Both pointers are cleared on the way, so a second
// call does nothing; a later Write to a file archive then throws.
void CArchive::Close()
{
    if (m_safeFile) {
        Flush();
        const bool ok = m_safeFile->Commit();
        const std::string error = ok ? std::string() : m_safeFile->Error();
        const int number = ok ? 0 : m_safeFile->ErrorNumber();
        // Released before the throw, so that the destructor does not try a second commit.
        m_safeFile.reset();
        if (!ok)
            throw CArchiveException(CArchiveException::fileError, error, number);
        return;
    }
    if (!m_file)
        return;
    std::FILE* f = m_file;
    m_file = nullptr;
    std::fclose(f);
}

void CArchive::ThrowEndOfFile(std::uint64_t needed) const
{
    throw CArchiveException(
        CArchiveException::endOfFile,
        FormatString("Unexpected end of archive: %llu bytes needed at offset %llu, %llu left.",
                     static_cast<unsigned long long>(needed), static_cast<unsigned long long>(m_position),
                     static_cast<unsigned long long>(m_size - m_position)));
}

// The gate for every load: refuses an archive that is storing, and a size larger than what is
// left. Read and Skip advance m_position only after this check, so it stays at or below m_size.
void CArchive::Require(std::uint64_t size) const
{
    if (m_mode != load)
        throw CArchiveException(CArchiveException::generic, "Archive is not open for loading.");
    // Written as a subtraction because m_position + size could wrap round for a huge size and pass
    // the test.
    if (size > m_size - m_position)
        ThrowEndOfFile(size);
}

void CArchive::Write(const void* data, std::size_t size)
{
    if (m_mode != store)
        throw CArchiveException(CArchiveException::generic, "Archive is not open for storing.");
    if (size == 0)
        return;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    // Counts the bytes accepted, including those still in the buffer and not yet in the file.
    m_position += size;
    if (m_sink) {
        m_sink->insert(m_sink->end(), p, p + size);
    } else if (m_safeFile) {
        // Fills the buffer and flushes it only when more bytes need the room. With 65,000 bytes
        // buffered, a write of 1,000 copies 536, flushes, then buffers the other 464.
        while (size > 0) {
            if (m_bufferLen == m_fileBuffer.size())
                Flush();
            const std::size_t n = std::min(size, m_fileBuffer.size() - m_bufferLen);
            std::memcpy(m_fileBuffer.data() + m_bufferLen, p, n);
            m_bufferLen += n;
            p += n;
            size -= n;
        }
    } else {
        throw CArchiveException(CArchiveException::fileError, "Archive is closed.");
    }
}

// Refills the buffer once it is used up. Require has already found the bytes within the measured
// size, so getting none means a read error or a file that has shrunk.
void CArchive::FillBuffer()
{
    m_bufferPos = 0;
    m_bufferLen = std::fread(m_fileBuffer.data(), 1, m_fileBuffer.size(), m_file);
    if (m_bufferLen == 0)
        throw CArchiveException(CArchiveException::fileError,
                                FormatString("Unable to read file %s.", m_path.c_str()));
}

// Copies size bytes or throws. m_position moves only at the end, so after a failed file read it
// still shows where that read began, although the file itself may have moved on.
void CArchive::Read(void* data, std::size_t size)
{
    Require(size);
    if (size == 0)
        return;
    unsigned char* p = static_cast<unsigned char*>(data);
    if (m_data) {
        std::memcpy(p, m_data + m_position, size);
    } else if (m_file) {
        std::size_t left = size;
        while (left > 0) {
            if (m_bufferPos == m_bufferLen) {
                // Tested only while the buffer is empty, which keeps the bytes in order. With
                // 1,000 bytes buffered, a read of 200,000 first copies those and then reads the
                // other 199,000 directly; the buffer stays empty for the next call to refill.
                if (left >= m_fileBuffer.size()) {
                    // Large arrays go straight to their destination.
                    if (std::fread(p, 1, left, m_file) != left)
                        throw CArchiveException(CArchiveException::fileError,
                                                FormatString("Unable to read file %s.", m_path.c_str()));
                    break;
                }
                FillBuffer();
            }
            const std::size_t n = std::min(left, m_bufferLen - m_bufferPos);
            std::memcpy(p, m_fileBuffer.data() + m_bufferPos, n);
            m_bufferPos += n;
            p += n;
            left -= n;
        }
    } else {
        // Reached when a file archive is read after Close: m_size is still set, so Require let the
        // request through.
        ThrowEndOfFile(size);
    }
    m_position += size;
}

void CArchive::Skip(std::uint64_t size)
{
    // Checked for the whole distance first, so a skip that is too long fails without consuming
    // anything.
    Require(size);
    // A file is skipped by reading it, which keeps the buffer and the file position in step. Read
    // advances m_position itself, hence the return before the addition below.
    if (m_file) {
        unsigned char scratch[4096];
        while (size > 0) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof scratch));
            Read(scratch, n);
            size -= n;
        }
        return;
    }
    m_position += size;
}

// Stores an array of count elements with the low byte first on any machine. Where the bytes must
// be swapped this is done in a copy, so the caller's array stays as it is.
void CArchive::PutBytesLE(const void* data, std::size_t elementSize, std::size_t count)
{
    if constexpr (std::endian::native == std::endian::little) {
        Write(data, elementSize * count);
    } else {
        std::vector<unsigned char> copy(static_cast<const unsigned char*>(data),
                                        static_cast<const unsigned char*>(data) + elementSize * count);
        SwapBytes(copy.data(), elementSize, count);
        Write(copy.data(), copy.size());
    }
}

void CArchive::GetBytesLE(void* data, std::size_t elementSize, std::size_t count)
{
    Read(data, elementSize * count);
    if constexpr (std::endian::native != std::endian::little)
        SwapBytes(static_cast<unsigned char*>(data), elementSize, count);
}

// ---- strings and counts ----

void CArchive::WriteString(std::string_view text)
{
    // A length below 255 takes one byte, a longer one 0xFF and 16 bits, and beyond that 0xFF,
    // 0xFFFF and 32 bits: 300 is stored as FF 2C 01. The 16-bit form stops at 0xFFFD because
    // ReadString takes 0xFFFE for the mark of 16-bit characters.
    const std::uint64_t n = text.size();
    if (n < 0xFF) {
        *this << static_cast<std::uint8_t>(n);
    } else if (n < 0xFFFE) {
        *this << static_cast<std::uint8_t>(0xFF) << static_cast<std::uint16_t>(n);
    } else if (n < 0xFFFFFFFFu) {
        *this << static_cast<std::uint8_t>(0xFF) << static_cast<std::uint16_t>(0xFFFF)
              << static_cast<std::uint32_t>(n);
    } else {
        throw CArchiveException(CArchiveException::badCount, "Text too long to archive.");
    }
    Write(text.data(), text.size());
}

std::string CArchive::ReadString()
{
    // The length forms; 0xFF 0xFFFE announces 16-bit characters, counted again after it.
    bool wide = false;
    std::uint64_t length = 0;
    // The second pass runs only after the wide mark and reads the real count in the same forms: FF
    // FE FF 05 announces five 16-bit units. A second mark is refused.
    for (int pass = 0; pass < 2; ++pass) {
        std::uint8_t b = 0;
        *this >> b;
        if (b < 0xFF) {
            length = b;
            break;
        }
        std::uint16_t w = 0;
        *this >> w;
        if (w == 0xFFFE) {
            if (pass == 1)
                throw CArchiveException(CArchiveException::badCount, "Invalid text length in archive.");
            wide = true;
            continue;
        }
        if (w < 0xFFFF) {
            length = w;
            break;
        }
        std::uint32_t d = 0;
        *this >> d;
        if (d == 0xFFFFFFFFu)
            throw CArchiveException(CArchiveException::badCount, "Text longer than 4 GB in archive.");
        length = d;
        break;
    }
    // From here on length counts characters and bytes counts storage. The check comes before the
    // allocation, so a damaged length cannot ask for gigabytes; doubling a 32-bit length cannot
    // overflow 64 bits.
    const std::uint64_t bytes = wide ? length * 2 : length;
    if (bytes > BytesLeft())
        throw CArchiveException(CArchiveException::badCount,
                                FormatString("Text length %llu exceeds the %llu bytes left in the archive.",
                                             static_cast<unsigned long long>(bytes),
                                             static_cast<unsigned long long>(BytesLeft())));
    if (!wide) {
        std::string text(static_cast<std::size_t>(length), '\0');
        Read(text.data(), text.size());
        // WriteString stores the bytes as they are, but single-byte text goes through
        // DecodeLegacyText on the way back.
        return DecodeLegacyText(std::move(text));
    }
    std::vector<std::uint16_t> units(static_cast<std::size_t>(length));
    GetBytesLE(units.data(), 2, units.size());
    std::string text;
    text.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200
            // = 0x1F600. A surrogate without its partner is passed on as it stands.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        AppendUtf8(text, cp);
    }
    return text;
}

void CArchive::WriteCount(std::uint64_t count)
{
    // 0xFFFF announces the 32-bit form, so a count of exactly 65,535 already needs it and takes
    // six bytes.
    if (count < 0xFFFF) {
        *this << static_cast<std::uint16_t>(count);
    } else if (count <= 0xFFFFFFFFu) {
        *this << static_cast<std::uint16_t>(0xFFFF) << static_cast<std::uint32_t>(count);
    } else {
        throw CArchiveException(CArchiveException::badCount, "Too many elements to archive.");
    }
}

// Reads a count written by WriteCount. minBytesPerElement is the least an element can occupy in
// the archive, not its size in memory; too high a value would reject good archives, and zero
// switches the check off.
std::uint32_t CArchive::ReadCount(std::size_t minBytesPerElement)
{
    std::uint16_t w = 0;
    *this >> w;
    std::uint32_t count = w;
    if (w == 0xFFFF)
        *this >> count;
    const std::uint64_t need = static_cast<std::uint64_t>(count) * minBytesPerElement;
    if (need > BytesLeft())
        throw CArchiveException(CArchiveException::badCount,
                                FormatString("Element count %u exceeds the %llu bytes left in the archive.",
                                             count, static_cast<unsigned long long>(BytesLeft())));
    return count;
}

void CArchive::WriteStringArray(const std::vector<std::string>& values)
{
    WriteCount(values.size());
    for (const std::string& s : values)
        WriteString(s);
}

void CArchive::ReadStringArray(std::vector<std::string>& values)
{
    // Even an empty string takes its length byte, so one byte per element is the sure minimum, and
    // it bounds the reserve below.
    const std::uint32_t n = ReadCount(1);
    values.clear();
    values.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i)
        values.push_back(ReadString());
}

// ---- objects ----

unsigned CArchive::GetObjectSchema()
{
    // The schema can be fetched once; after that the answer is -1. Loading a nested object also
    // resets it, so a Serialize that needs it must ask before it reads any objects.
    const unsigned schema = m_objectSchema;
    m_objectSchema = static_cast<unsigned>(-1);
    return schema;
}

// Gives out the next number of the sequence that classes and objects share. Loading ignores the
// result and uses the position in m_loaded, but still gets the limit from here.
std::uint32_t CArchive::NextIndex()
{
    if (m_mapCount > kMaxMapCount)
        throw CArchiveException(CArchiveException::badIndex, "Too many objects in one archive.");
    return m_mapCount++;
}

// Stores an object in full the first time and as a number after that. Objects are recognised by
// address, so they must stay alive while the archive is being stored; another object at a reused
// address would be taken for the first.
void CArchive::WriteObject(const CObject* object)
{
    if (!object) {
        *this << kNullTag;
        return;
    }
    if (auto it = m_storedObjects.find(object); it != m_storedObjects.end()) {
        const std::uint32_t index = it->second;
        if (index < kBigObjectTag)
            *this << static_cast<std::uint16_t>(index);
        else
            *this << kBigObjectTag << index;
        return;
    }
    const CRuntimeClass* cls = object->GetRuntimeClass();
    if (!cls->IsSerializable())
        throw CArchiveException(CArchiveException::badClass,
                                FormatString("Objects of class %s cannot be archived.", cls->m_lpszClassName));
    if (auto it = m_storedClasses.find(cls); it != m_storedClasses.end()) {
        const std::uint32_t index = it->second;
        // The index is at most 0x7FFE here, so the tag ends at 0xFFFE and cannot be mistaken for
        // kNewClassTag.
        if (index < kBigObjectTag)
            *this << static_cast<std::uint16_t>(kClassTag | index);
        else
            *this << kBigObjectTag << (kBigClassTag | index);
    } else {
        const std::string_view name(cls->m_lpszClassName);
        *this << kNewClassTag << static_cast<std::uint16_t>(cls->GetSchema())
              << static_cast<std::uint16_t>(name.size());
        Write(name.data(), name.size());
        // The class takes its number before the object does, the order in which ReadObjectImpl
        // fills m_loaded.
        m_storedClasses.emplace(cls, NextIndex());
    }
    // Registered before its contents are stored, so that an object reached again from inside
    // itself is written as a reference and the recursion ends.
    m_storedObjects.emplace(object, NextIndex());
    const_cast<CObject*>(object)->Serialize(*this);
}

// For pointers that own their object: a reference to one already read is an error, since two
// owners would both delete it.
CObject* CArchive::ReadObject(const CRuntimeClass* expected) { return ReadObjectImpl(expected, true); }

// For pointers that may share an object: a number already read gives back that same object, which
// the caller then does not own alone.
CObject* CArchive::ReadObjectRef(const CRuntimeClass* expected) { return ReadObjectImpl(expected, false); }

// Reads one tag and returns null, an earlier object or a newly built one. In a fresh archive the
// first object puts its class at index 1 and itself at 2; a second object of that class arrives as
// tag 0x8001 and becomes 3, while tag 0x0002 refers to the first.
CObject* CArchive::ReadObjectImpl(const CRuntimeClass* expected, bool owning)
{
    if (m_loaded.empty())
        m_loaded.push_back({nullptr, nullptr, 0, false}); // index 0 is null
    std::uint16_t tag = 0;
    *this >> tag;
    if (tag == kNullTag)
        return nullptr;

    const CRuntimeClass* cls = nullptr;
    unsigned schema = 0;
    if (tag == kNewClassTag) {
        std::uint16_t storedSchema = 0, nameLength = 0;
        *this >> storedSchema >> nameLength;
        if (nameLength == 0 || nameLength >= kMaxClassName)
            throw CArchiveException(CArchiveException::badClass,
                                    FormatString("Invalid class name length %u in archive.", nameLength));
        std::string name(nameLength, '\0');
        Read(name.data(), name.size());
        cls = CRuntimeClass::FromName(name);
        if (!cls || !cls->IsSerializable())
            throw CArchiveException(CArchiveException::badClass,
                                    FormatString("Unknown class \"%s\" in archive.", DecodeLegacyText(name).c_str()));
        // A versionable class accepts any stored schema and can ask GetObjectSchema which one it
        // is reading; other classes need an exact match.
        if (!cls->IsVersionable() && storedSchema != cls->GetSchema())
            throw CArchiveException(CArchiveException::badSchema,
                                    FormatString("Class %s has schema %u in the archive; this program reads schema %u.",
                                                 cls->m_lpszClassName, storedSchema, cls->GetSchema()));
        schema = storedSchema;
        NextIndex();
        m_loaded.push_back({cls, nullptr, schema, true});
    } else {
        bool isClass;
        std::uint32_t index;
        if (tag == kBigObjectTag) {
            std::uint32_t big = 0;
            *this >> big;
            isClass = (big & kBigClassTag) != 0;
            index = big & ~kBigClassTag;
        } else {
            isClass = (tag & kClassTag) != 0;
            index = tag & static_cast<std::uint16_t>(~kClassTag);
        }
        if (index == 0 || index >= m_loaded.size())
            throw CArchiveException(CArchiveException::badIndex,
                                    FormatString("Archive refers to %s %u, which has not been read.",
                                                 isClass ? "class" : "object", index));
        const LoadEntry& entry = m_loaded[index];
        if (isClass) {
            if (!entry.isClass)
                throw CArchiveException(CArchiveException::badIndex,
                                        FormatString("Archive entry %u is not a class.", index));
            cls = entry.cls;
            schema = entry.schema;
        } else {
            // The pointer is null for an object whose loading failed, so a reference to it is
            // refused here.
            if (entry.isClass || !entry.object)
                throw CArchiveException(CArchiveException::badIndex,
                                        FormatString("Archive entry %u is not an object.", index));
            if (owning)
                throw CArchiveException(CArchiveException::badIndex,
                                        FormatString("Archive stores object %u twice.", index));
            if (expected && !entry.object->IsKindOf(expected))
                throw CArchiveException(CArchiveException::badClass,
                                        FormatString("Archive object %u is a %s, not a %s.", index,
                                                     entry.object->GetRuntimeClass()->m_lpszClassName,
                                                     expected->m_lpszClassName));
            return entry.object;
        }
    }

    // Checked before the object is created, so a wrong class never gets to run its Serialize on
    // these bytes.
    if (expected && !cls->IsDerivedFrom(expected))
        throw CArchiveException(CArchiveException::badClass,
                                FormatString("Archive holds a %s where a %s is expected.", cls->m_lpszClassName,
                                             expected->m_lpszClassName));
    // Each nested object adds a level of recursion, so the limit keeps a damaged archive from
    // exhausting the stack.
    if (m_depth >= kMaxDepth)
        throw CArchiveException(CArchiveException::tooDeep, "Objects in the archive are nested too deeply.");

    std::unique_ptr<CObject> object(cls->CreateObject());
    if (!object)
        throw CArchiveException(CArchiveException::badClass,
                                FormatString("Unable to create an object of class %s.", cls->m_lpszClassName));
    NextIndex();
    // Entered before Serialize, matching WriteObject, so that the object's own contents can refer
    // back to it.
    m_loaded.push_back({cls, object.get(), schema, false});
    // An index rather than a reference, because nested objects add to m_loaded and may move its
    // entries.
    const std::size_t slot = m_loaded.size() - 1;
    m_objectSchema = schema;
    ++m_depth;
    try {
        object->Serialize(*this);
    } catch (...) {
        --m_depth;
        m_loaded[slot].object = nullptr; // about to be deleted
        throw;
    }
    --m_depth;
    m_objectSchema = static_cast<unsigned>(-1);
    // The unique_ptr deletes the object if Serialize throws; from here on it belongs to the
    // caller, while m_loaded keeps a plain pointer for later references. It must therefore outlive
    // any reading that may refer to it.
    return object.release();
}
