#pragma once
// Uncompressed Windows bitmaps as the viewers save them: 32 bits per pixel,
// BI_RGB, the pixels right after the 54-byte headers, rows bottom-up.

#include <cstdint>
#include <string>

// pixels: width x height values 0xAARRGGBB, rows top-down. Writes the file
// whole, or says in `error` what failed and why (a full disk, a size limit,
// a read-only file) and that an old file was kept; an unfinished file is
// removed. A picture the format cannot hold gives "Unable to write file
// <path>".
bool WriteBmpFile(const std::string& path, int width, int height, const std::uint32_t* pixels, std::string& error);
