/*
 * Reads a zip archive held in memory and writes one piece by piece through two callbacks. Reading
 * goes from the end record to the central directory and from there to each local header and its
 * data, and every entry's size and checksum must match before it is handed out. Writing runs the
 * other way: each entry starts with a header whose checksum and sizes are zero, its data is
 * streamed while both are counted, and ending the entry patches the header. The finished entries
 * are remembered, because the central directory is made from them last. Entries are written
 * stored, while reading also takes deflated ones.
 */
#include "io/office/ZipArchive.h"

#include <array>
#include <utility>

namespace {

constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndOfCentral = 0x06054b50;

// Bounds-checked little-endian reads of the archive bytes.
class CZipCursor {
public:
    // Keeps a reference, so the bytes must outlive the cursor.
    explicit CZipCursor(const std::string& bytes) : m_Bytes(bytes) {}
    // Subtracts instead of adding offset and count, so that a huge value from a damaged file
    // cannot wrap around and pass.
    bool Has(std::size_t offset, std::size_t count) const {
        return offset <= m_Bytes.size() && count <= m_Bytes.size() - offset;
    }
    // Not checked here: callers make sure of the range first, mostly through Has. The cast to an
    // unsigned byte keeps values from 0x80 up from being sign-extended into the upper bits.
    std::uint32_t U16(std::size_t offset) const {
        return std::uint32_t(std::uint8_t(m_Bytes[offset])) | std::uint32_t(std::uint8_t(m_Bytes[offset + 1])) << 8;
    }
    std::uint32_t U32(std::size_t offset) const { return U16(offset) | U16(offset + 2) << 16; }

private:
    const std::string& m_Bytes;
};

void Put16(std::string& out, std::uint32_t value) {
    out.push_back(char(value & 0xff));
    out.push_back(char((value >> 8) & 0xff));
}
void Put32(std::string& out, std::uint32_t value) {
    Put16(out, value & 0xffff);
    Put16(out, value >> 16);
}

} // namespace

// Can be continued: the inversion at the end is undone by the one at the start of the next call,
// so feeding "ab" and then "c" with the first result gives the checksum of "abc". Start with 0.
std::uint32_t Crc32Update(std::uint32_t crc, const char* data, std::size_t size) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            // Eight single-bit steps done ahead for each byte value, so the loop over the data
            // needs one lookup per byte.
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc ^= 0xffffffffu;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ std::uint8_t(data[i])) & 0xff] ^ (crc >> 8);
    return crc ^ 0xffffffffu;
}

std::uint32_t Crc32(const std::string& data) { return Crc32Update(0, data.data(), data.size()); }

// After a failure, entries holds those read before the bad one, so callers should use it only on
// true.
bool ReadZip(const std::string& bytes, std::vector<ZipEntry>& entries, std::string& error) {
    entries.clear();
    CZipCursor cursor(bytes);
    // The end record lies within the last 22 + 65535 bytes (its comment).
    if (bytes.size() < 22) {
        error = "not a zip archive (too short)";
        return false;
    }
    // Searches backwards from the last place where the 22-byte record fits, so all its fields can
    // be read without another check. For a 100-byte file the search starts at 78 and ends at 0.
    std::size_t end = bytes.size() - 22;
    const std::size_t lowest = bytes.size() > 22 + 65535 ? bytes.size() - 22 - 65535 : 0;
    while (cursor.U32(end) != kEndOfCentral) {
        if (end == lowest) {
            error = "not a zip archive (no end record)";
            return false;
        }
        --end;
    }
    const std::size_t count = cursor.U16(end + 10);
    std::size_t offset = cursor.U32(end + 16);
    if (count > kZipMaxEntries) {
        error = "too many entries";
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!cursor.Has(offset, 46) || cursor.U32(offset) != kCentralHeader) {
            error = "damaged central directory";
            return false;
        }
        const std::uint32_t flags = cursor.U16(offset + 8);
        const std::uint32_t method = cursor.U16(offset + 10);
        const std::uint32_t crc = cursor.U32(offset + 16);
        const std::size_t packed = cursor.U32(offset + 20);
        const std::size_t size = cursor.U32(offset + 24);
        const std::size_t nameLength = cursor.U16(offset + 28);
        const std::size_t extraLength = cursor.U16(offset + 30);
        const std::size_t commentLength = cursor.U16(offset + 32);
        const std::size_t local = cursor.U32(offset + 42);
        if (!cursor.Has(offset + 46, nameLength + extraLength + commentLength)) {
            error = "damaged central directory";
            return false;
        }
        ZipEntry entry;
        entry.m_Name = bytes.substr(offset + 46, nameLength);
        // Moves on to the next directory record now; the checks below use only the values already
        // read.
        offset += 46 + nameLength + extraLength + commentLength;
        if (flags & 1) {
            error = "encrypted entry " + entry.m_Name;
            return false;
        }
        // Tested before unpacking, so a declared size cannot ask for more memory than the limit.
        if (size > kZipMaxEntrySize || packed > kZipMaxEntrySize) {
            error = "oversized entry " + entry.m_Name;
            return false;
        }
        if (!cursor.Has(local, 30) || cursor.U32(local) != kLocalHeader) {
            error = "damaged entry " + entry.m_Name;
            return false;
        }
        // The local header has its own name and extra lengths, and its extra field may differ from
        // the central one, so the data is found with the local values. With local = 100, a name of
        // 5 and an extra field of 4, it starts at 139.
        const std::size_t dataStart = local + 30 + cursor.U16(local + 26) + cursor.U16(local + 28);
        if (!cursor.Has(dataStart, packed)) {
            error = "truncated entry " + entry.m_Name;
            return false;
        }
        if (method == 0) {
            if (packed != size) {
                error = "damaged entry " + entry.m_Name;
                return false;
            }
            entry.m_Data = bytes.substr(dataStart, packed);
        } else if (method == 8) {
            std::string detail;
            if (!Inflate(bytes.substr(dataStart, packed), size, kZipMaxEntrySize, entry.m_Data, detail)) {
                error = "entry " + entry.m_Name + ": " + detail;
                return false;
            }
        } else {
            error = "unsupported compression in entry " + entry.m_Name;
            return false;
        }
        // Covers both methods: the data must have the size and checksum the central directory
        // gives.
        if (entry.m_Data.size() != size || Crc32(entry.m_Data) != crc) {
            error = "checksum mismatch in entry " + entry.m_Name;
            return false;
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

namespace {

// What the local and the central header share: version 2.0, UTF-8 names
// (flag bit 11), stored, DOS date 1980-01-01, checksum, sizes, name length,
// no extra field.
void PutCommon(std::string& to, std::uint32_t crc, std::uint32_t size, std::size_t nameLength) {
    Put16(to, 20);
    Put16(to, 0x0800);
    Put16(to, 0);
    Put16(to, 0);
    Put16(to, 0x21);
    Put32(to, crc);
    // Packed and unpacked size are the same because the data is stored.
    Put32(to, size);
    Put32(to, size);
    Put16(to, std::uint32_t(nameLength));
    Put16(to, 0);
}

// The checksum's offset in a local header.
constexpr std::uint64_t kLocalCrcOffset = 14;
// Sizes and offsets of this archive form end at 4 GB.
constexpr std::uint64_t kZipMaxOffset = 0xffffffffu;

} // namespace

CZipWriter::CZipWriter(Append append, Overwrite overwrite)
    : m_Append(std::move(append)), m_Overwrite(std::move(overwrite)) {}

bool CZipWriter::Put(const std::string& bytes, std::string& error) {
    if (!m_Append(bytes.data(), bytes.size())) {
        error = "the archive could not be written";
        return false;
    }
    m_Written += bytes.size();
    return true;
}

// Closes an entry still open, then writes the new header with zeros that EndEntry fills in. The
// entry count and the name length are 16-bit fields and the start offset a 32-bit one, hence the
// limits.
bool CZipWriter::BeginEntry(const std::string& name, std::string& error) {
    if (m_InEntry && !EndEntry(error))
        return false;
    if (m_Done.size() >= 0xffff || name.size() > 0xffff || m_Written > kZipMaxOffset) {
        error = "the archive grew beyond what a zip file holds";
        return false;
    }
    std::string header;
    Put32(header, kLocalHeader);
    PutCommon(header, 0, 0, name.size());
    header += name;
    // Must be taken before Put moves m_Written past the header.
    m_EntryStart = m_Written;
    m_EntrySize = 0;
    m_EntryCrc = 0;
    m_EntryName = name;
    m_InEntry = true;
    return Put(header, error);
}

bool CZipWriter::Write(const char* data, std::size_t size, std::string& error) {
    if (size == 0)
        return true;
    m_EntryCrc = Crc32Update(m_EntryCrc, data, size);
    m_EntrySize += size;
    // Tested before appending, so the piece that exceeds the 32-bit size field is not written.
    if (m_EntrySize > kZipMaxOffset) {
        error = "entry " + m_EntryName + " grew beyond what a zip file holds";
        return false;
    }
    if (!m_Append(data, size)) {
        error = "the archive could not be written";
        return false;
    }
    m_Written += size;
    return true;
}

// Succeeds without doing anything when no entry is open, so Finish can call it in either case.
bool CZipWriter::EndEntry(std::string& error) {
    if (!m_InEntry)
        return true;
    m_InEntry = false;
    std::string fields;
    // Checksum, packed size and size lie side by side in the local header, so one overwrite of 12
    // bytes sets them. An entry starting at 200 gets bytes 214 to 225 replaced.
    Put32(fields, m_EntryCrc);
    Put32(fields, std::uint32_t(m_EntrySize));
    Put32(fields, std::uint32_t(m_EntrySize));
    if (!m_Overwrite(m_EntryStart + kLocalCrcOffset, fields.data(), fields.size())) {
        error = "the archive could not be written";
        return false;
    }
    // Recorded only once the header is patched, so the central directory lists completed entries
    // only.
    m_Done.push_back({std::move(m_EntryName), m_EntryCrc, std::uint32_t(m_EntrySize), std::uint32_t(m_EntryStart)});
    m_EntryName.clear();
    return true;
}

bool CZipWriter::AddEntry(const ZipEntry& entry, std::string& error) {
    return BeginEntry(entry.m_Name, error) && Write(entry.m_Data.data(), entry.m_Data.size(), error) &&
           EndEntry(error);
}

bool CZipWriter::Finish(std::string& error) {
    if (!EndEntry(error))
        return false;
    std::string central;
    for (const CDone& entry : m_Done) {
        Put32(central, kCentralHeader);
        // The version that made the entry, which only the central header has; PutCommon follows
        // with the fields both share.
        Put16(central, 20);
        PutCommon(central, entry.m_Crc, entry.m_Size, entry.m_Name.size());
        Put16(central, 0); // comment
        Put16(central, 0); // disk
        Put16(central, 0); // internal attributes
        Put32(central, 0); // external attributes
        Put32(central, entry.m_Offset);
        central += entry.m_Name;
    }
    if (m_Written + central.size() > kZipMaxOffset) {
        error = "the archive grew beyond what a zip file holds";
        return false;
    }
    // Both values are taken before the end record joins the same string, or the size would count
    // it too. One entry "a.xml" with 10 bytes of data gives start 30 + 5 + 10 = 45 and size 46 + 5
    // = 51.
    const auto centralStart = std::uint32_t(m_Written);
    const auto centralSize = std::uint32_t(central.size());
    Put32(central, kEndOfCentral);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, std::uint32_t(m_Done.size()));
    Put16(central, std::uint32_t(m_Done.size()));
    Put32(central, centralSize);
    Put32(central, centralStart);
    Put16(central, 0);
    return Put(central, error);
}

// The callbacks hold a reference to out, which must outlive the writer. Offsets count from the
// start of the string, so begin with an empty one.
CZipWriter CZipWriter::IntoString(std::string& out) {
    return CZipWriter(
        [&out](const char* data, std::size_t size) {
            out.append(data, size);
            return true;
        },
        [&out](std::uint64_t offset, const char* data, std::size_t size) {
            if (offset > out.size() || size > out.size() - offset)
                return false;
            // Replaces as many bytes as it puts in, so nothing behind them moves and the recorded
            // offsets stay right.
            out.replace(std::size_t(offset), size, data, size);
            return true;
        });
}

std::string WriteZip(const std::vector<ZipEntry>& entries) {
    std::string out;
    CZipWriter writer = CZipWriter::IntoString(out);
    std::string error;
    for (const ZipEntry& entry : entries)
        writer.AddEntry(entry, error);
    writer.Finish(error);
    return out;
}
