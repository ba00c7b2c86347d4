// Writes the help beside the program: each page of the sources with its
// shared groups and the contents' list of analyses put in
// (models/HelpPages.h); other files are copied as they are, and the groups'
// folder stays behind. A page that cannot be put together stops the build
// with what to add.
//
// usage: make_help_pages SOURCE_FOLDER OUTPUT_FOLDER
#include "models/HelpPages.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::optional<std::string> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WriteFile(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_help_pages SOURCE_FOLDER OUTPUT_FOLDER\n");
        return 2;
    }
    const fs::path sources = argv[1];
    const fs::path output = argv[2];
    const HelpSourceReader read = [&sources](const std::string& path) { return ReadFile(sources / path); };
    std::error_code error;
    fs::create_directories(output, error);
    if (error) {
        std::fprintf(stderr, "make_help_pages: cannot make %s: %s\n", output.string().c_str(), error.message().c_str());
        return 1;
    }
    int failed = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(sources)) {
        if (!entry.is_regular_file())
            continue;
        const std::string name = entry.path().filename().string();
        std::optional<std::string> text;
        if (entry.path().extension() == ".html") {
            HelpPageText page = AssembleHelpPage(name, read);
            if (!page.m_Error.empty()) {
                std::fprintf(stderr, "make_help_pages: %s\n", page.m_Error.c_str());
                ++failed;
                continue;
            }
            text = std::move(page.m_Text);
        } else {
            text = ReadFile(entry.path());
        }
        if (!text || !WriteFile(output / name, *text)) {
            std::fprintf(stderr, "make_help_pages: cannot copy %s to %s\n", name.c_str(), output.string().c_str());
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
