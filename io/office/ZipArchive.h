#pragma once

// The zip container of the office files (.xlsx, .pptx). Entries are written
// stored (no compression: the program links no compression library) and
// read stored or deflated, so files saved by spreadsheet programs read too.

#include <cstdint>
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

// Reads every entry of an archive held in memory. False with a detail in
// `error` when the bytes are not a zip archive we can read.
bool ReadZip(const std::string& bytes, std::vector<ZipEntry>& entries, std::string& error);

// The archive bytes of the entries, in their order.
std::string WriteZip(const std::vector<ZipEntry>& entries);

// Raw deflate data (RFC 1951) inflated into `out`, refused above `limit` bytes.
bool Inflate(const std::string& in, std::size_t expected, std::size_t limit, std::string& out, std::string& error);
