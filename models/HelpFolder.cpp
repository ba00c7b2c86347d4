#include "models/HelpFolder.h"

#include "models/HelpPages.h"

#include <fstream>
#include <optional>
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

HelpFolderRun WriteHelpFolder(const fs::path& sources, const fs::path& output)
{
    HelpFolderRun run;
    const HelpSourceReader read = [&sources](const std::string& path) { return ReadFile(sources / path); };
    std::error_code error;
    fs::create_directories(output, error);
    if (error) {
        run.m_Errors.push_back("cannot make " + output.string() + ": " + error.message());
        return run;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(sources)) {
        if (!entry.is_regular_file())
            continue;
        const std::string name = entry.path().filename().string();
        std::optional<std::string> text;
        if (entry.path().extension() == ".html") {
            HelpPageText page = AssembleHelpPage(name, read);
            if (!page.m_Error.empty()) {
                run.m_Errors.push_back(page.m_Error);
                continue;
            }
            text = std::move(page.m_Text);
        } else {
            text = ReadFile(entry.path());
        }
        if (!text || !WriteFile(output / name, *text)) {
            run.m_Errors.push_back("cannot copy " + name + " to " + output.string());
            continue;
        }
        run.m_Written.push_back(name);
    }
    return run;
}
