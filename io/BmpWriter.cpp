#include "io/BmpWriter.h"

#include "platform/SafeFile.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <limits>
#include <vector>

namespace {

void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* p, std::uint32_t v) {
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}

// Why the file could not be saved, and that the old file stayed: the safe
// file's own words, which name the file and the cause (a full disk, a size
// limit, a read-only file).
std::string SaveFailure(const CSafeFile& file, bool hadFile) {
    std::string text = file.Error().empty() ? "Unable to write file " + file.Path() + "." : file.Error();
    if (hadFile && text.find("was not changed") == std::string::npos)
        text += " The file was not changed.";
    return text;
}

} // namespace

bool WriteBmpFile(const std::string& path, int width, int height, const std::uint32_t* pixels, std::string& error) {
    const std::string failure = "Unable to write file " + path;
    constexpr std::uint32_t kHeaderBytes = 54;
    const std::uint64_t imageBytes = static_cast<std::uint64_t>(width > 0 ? width : 0) *
                                     static_cast<std::uint64_t>(height > 0 ? height : 0) * 4;
    if (width <= 0 || height <= 0 || pixels == nullptr ||
        imageBytes + kHeaderBytes > std::numeric_limits<std::uint32_t>::max()) {
        error = failure;
        return false;
    }
    std::uint8_t header[kHeaderBytes] = {};
    header[0] = 'B';
    header[1] = 'M';
    Put32(header + 2, static_cast<std::uint32_t>(imageBytes + kHeaderBytes));
    Put32(header + 10, kHeaderBytes);
    Put32(header + 14, 40);
    Put32(header + 18, static_cast<std::uint32_t>(width));
    Put32(header + 22, static_cast<std::uint32_t>(height)); // positive: bottom-up
    Put16(header + 26, 1);
    Put16(header + 28, 32);
    Put32(header + 30, 0); // BI_RGB
    Put32(header + 34, static_cast<std::uint32_t>(imageBytes));
    Put32(header + 38, 3780); // 96 dpi in pixels per metre
    Put32(header + 42, 3780);

    // A new file beside an old one replaces it only once it is whole.
    std::error_code ec;
    const bool hadFile = std::filesystem::exists(path, ec);
    CSafeFile file(path);
    if (!file.Open()) {
        error = SaveFailure(file, hadFile);
        return false;
    }
    bool ok = file.Write(header, sizeof header);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
    for (int y = height - 1; ok && y >= 0; --y) {
        const std::uint32_t* source = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x)
            Put32(row.data() + static_cast<std::size_t>(x) * 4, source[x]); // B, G, R, A in memory
        ok = file.Write(row.data(), row.size());
    }
    ok = ok && file.Commit();
    if (!ok)
        error = SaveFailure(file, hadFile);
    return ok;
}
