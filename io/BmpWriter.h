#pragma once
// Uncompressed Windows bitmaps as the viewers save them: 32 bits per pixel,
// BI_RGB, the pixels right after the 54-byte headers, rows bottom-up.

#include <cstdint>
#include <string>

// pixels: width x height values 0xAARRGGBB, rows top-down. Writes the file
// whole or reports "Unable to write file <path>" (an unfinished file is
// removed).
bool WriteBmpFile(const std::string& path, int width, int height, const std::uint32_t* pixels, std::string& error);
