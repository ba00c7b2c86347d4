/*
 * Brings an output folder in line with a folder of help sources: it assembles the .html pages,
 * copies the other files, then removes pages that have no source. The steps depend on their order,
 * since the names gathered while writing decide what the last pass may remove. Failing to list the
 * sources or to make the output folder ends the run; a failure on one file is recorded and the run
 * goes on.
 */
#include "models/HelpFolder.h"

#include "models/HelpPages.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The notes on the sources, which stay behind like the groups' folder.
constexpr const char* kSourceNotes = "README.md";

std::optional<std::string> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // Returning nothing for a file that cannot be opened keeps it apart from an empty file, which
    // gives an empty string.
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
    // Flushing before the test brings out errors of text still held in the buffer.
    return static_cast<bool>(out.flush());
}

// The names of the regular files at the top of a folder, sorted, or nothing
// when it cannot be read.
std::optional<std::vector<std::string>> FilesIn(const fs::path& folder, std::error_code& error)
{
    std::vector<std::string> names;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        // A separate error code, so that one entry whose type cannot be read is skipped without
        // ending the listing.
        std::error_code kind;
        if (it->is_regular_file(kind))
            names.push_back(it->path().filename().string());
    }
    // A listing that broke off is dropped whole: with a partial list of sources, WriteHelpFolder
    // would take the pages left out for removed ones.
    if (error)
        return std::nullopt;
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

HelpFolderRun WriteHelpFolder(const fs::path& sources, const fs::path& output)
{
    HelpFolderRun run;
    const HelpSourceReader read = [&sources](const std::string& path) { return ReadFile(sources / path); };
    std::error_code error;
    const std::optional<std::vector<std::string>> names = FilesIn(sources, error);
    if (!names) {
        run.m_Errors.push_back("cannot read " + sources.string() + ": " + error.message());
        return run;
    }
    fs::create_directories(output, error);
    if (error) {
        run.m_Errors.push_back("cannot make " + output.string() + ": " + error.message());
        return run;
    }
    std::set<std::string> made;
    for (const std::string& name : *names) {
        if (name == kSourceNotes)
            continue;
        // Recorded before the page is assembled, so a page that fails below keeps its earlier
        // output instead of being removed at the end.
        made.insert(name);
        std::optional<std::string> text;
        if (fs::path(name).extension() == ".html") {
            HelpPageText page = AssembleHelpPage(name, read);
            if (!page.m_Error.empty()) {
                run.m_Errors.push_back(page.m_Error);
                continue;
            }
            text = std::move(page.m_Text);
        } else {
            text = ReadFile(sources / name);
        }
        // An unchanged file keeps its time.
        if (text && ReadFile(output / name) == text)
            continue;
        // Reached when the source gave no text or the text differs from the output; both failures
        // share one message.
        if (!text || !WriteFile(output / name, *text)) {
            run.m_Errors.push_back("cannot copy " + name + " to " + output.string());
            continue;
        }
        run.m_Written.push_back(name);
    }
    // The pages no source makes: renamed or removed since the folder was
    // written. The folder's other files and folders are left alone.
    const std::optional<std::vector<std::string>> present = FilesIn(output, error);
    if (!present) {
        run.m_Errors.push_back("cannot read " + output.string() + ": " + error.message());
        return run;
    }
    for (const std::string& name : *present) {
        if (fs::path(name).extension() != ".html" || made.count(name))
            continue;
        // A page that has already gone gives false without an error, and is neither listed as
        // removed nor reported.
        const bool removed = fs::remove(output / name, error);
        if (error)
            run.m_Errors.push_back("cannot remove " + name + " from " + output.string() + ": " + error.message());
        else if (removed)
            run.m_Removed.push_back(name);
    }
    return run;
}
