#pragma once

// The zip container of the office files (.xlsx, .pptx). Entries are written
// stored (no compression: the program links no compression library) and
// read stored or deflated, so files saved by spreadsheet programs read too.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ZipEntry {
    std::string m_Name;
    std::string m_Data;
};

// Entries above this size, or archives of more entries, are refused as
// damaged rather than allocated.
constexpr std::size_t kZipMaxEntrySize = std::size_t(256) << 20;
constexpr std::size_t kZipMaxEntries = 20000;

std::uint32_t Crc32(const std::string& data);
// The checksum of data that follows bytes whose checksum was `crc` (0 at
// the start).
std::uint32_t Crc32Update(std::uint32_t crc, const char* data, std::size_t size);

// Reads every entry of an archive held in memory. False with a detail in
// `error` when the bytes are not a zip archive we can read.
bool ReadZip(const std::string& bytes, std::vector<ZipEntry>& entries, std::string& error);

// The archive bytes of the entries, in their order.
std::string WriteZip(const std::vector<ZipEntry>& entries);

// An archive written entry by entry as its data is made, so that an entry
// never has to be held whole: each local header goes out first with its
// sizes and checksum left open, the data follows in pieces, and when the
// entry ends the header is completed in place (the output must take
// writes at earlier offsets, as a file or a string does); the central
// directory ends the archive. Stored entries, as WriteZip writes them
// (the bytes are the same).
class CZipWriter {
public:
    // Appends bytes to the output; false when they could not be written.
    using Append = std::function<bool(const char* data, std::size_t size)>;
    // Writes bytes over earlier ones at `offset` from the archive's start.
    using Overwrite = std::function<bool(std::uint64_t offset, const char* data, std::size_t size)>;
    CZipWriter(Append append, Overwrite overwrite);
    // A writer that appends to `out`, which must outlive it.
    static CZipWriter IntoString(std::string& out);

    // Each false leaves the archive unfinished, with a detail in `error`.
    bool BeginEntry(const std::string& name, std::string& error);
    bool Write(const char* data, std::size_t size, std::string& error);
    bool EndEntry(std::string& error);
    bool AddEntry(const ZipEntry& entry, std::string& error);
    // The central directory and the end record.
    bool Finish(std::string& error);

private:
    bool Put(const std::string& bytes, std::string& error);

    struct CDone {
        std::string m_Name;
        std::uint32_t m_Crc = 0;
        std::uint32_t m_Size = 0;
        std::uint32_t m_Offset = 0;
    };
    Append m_Append;
    Overwrite m_Overwrite;
    std::vector<CDone> m_Done;
    std::uint64_t m_Written = 0;
    std::uint64_t m_EntryStart = 0;
    std::uint64_t m_EntrySize = 0;
    std::uint32_t m_EntryCrc = 0;
    std::string m_EntryName;
    bool m_InEntry = false;
};

// Raw deflate data (RFC 1951) inflated into `out`, refused above `limit` bytes.
bool Inflate(const std::string& in, std::size_t expected, std::size_t limit, std::string& out, std::string& error);
