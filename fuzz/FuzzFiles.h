#pragma once
// For targets whose readers take a path: a private folder of the fuzzing
// process (removed at exit) and whole-file writes into it. The folder lies in
// memory where the machine has /dev/shm: rewriting a file in place on disk
// waits for the disk on every write.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

inline const std::string& FuzzFolder()
{
    static const std::string folder = [] {
        std::error_code error;
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm", error) ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string pattern = (base / "qel-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        static const std::string remove = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(remove, ignored);
        });
        return pattern;
    }();
    return folder;
}

// The bytes as the file of that name in the private folder; its path.
inline std::string WriteFuzzFile(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string path = FuzzFolder() + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    if (size && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);
    return path;
}

inline std::string WriteFuzzFile(const std::string& name, const std::string& text)
{
    return WriteFuzzFile(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

inline std::string ReadFuzzFile(const std::string& path)
{
    std::string bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), file)) > 0;)
            bytes.append(buffer, n);
        std::fclose(file);
    }
    return bytes;
}
