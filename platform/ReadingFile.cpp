/*
 * Keeps the path of the file being read and puts its name into messages about it. A CReadingFile
 * sets the path on construction and restores the one before on destruction, so nested reads must
 * end in reverse order. The naming functions leave text as it is when no file is being read or the
 * name already occurs in it.
 */
#include "platform/ReadingFile.h"

#include <filesystem>

namespace {
std::string& CurrentPath()
{
    static std::string path; // on the user-interface thread only
    return path;
}
} // namespace

CReadingFile::CReadingFile(const std::string& path) : m_Before(CurrentPath()) { CurrentPath() = path; }

CReadingFile::~CReadingFile() { CurrentPath() = m_Before; }

const std::string& CReadingFile::Path() { return CurrentPath(); }

std::string CReadingFile::Name() { return std::filesystem::path(CurrentPath()).filename().string(); }

std::string NamingReadFile(const std::string& text)
{
    const std::string name = CReadingFile::Name();
    if (name.empty() || text.empty() || text.find(name) != std::string::npos)
        return text;
    static const std::string heading = "Unable to load file";
    // The name goes inside an existing heading rather than under a second one: "Unable to load
    // file: bad data" becomes "Unable to load file 'a.txt': bad data".
    if (text.compare(0, heading.size(), heading) == 0 && text.size() > heading.size()
        && (text[heading.size()] == ':' || text[heading.size()] == '\n' || text[heading.size()] == '.'))
        return heading + " '" + name + "'" + text.substr(heading.size());
    return heading + " '" + name + "':\n\n" + text;
}

std::string NamingReadFileInWarning(const std::string& text)
{
    const std::string name = CReadingFile::Name();
    if (name.empty() || text.empty() || text.find(name) != std::string::npos)
        return text;
    return name + ": " + text;
}

std::string NamingReadFileInLines(const std::string& lines)
{
    const std::string name = CReadingFile::Name();
    if (name.empty())
        return lines;
    std::string named;
    // Each line keeps its own line break, and blank lines or lines that already hold the name get
    // no prefix.
    for (size_t at = 0; at < lines.size();) {
        size_t end = lines.find('\n', at);
        end = end == std::string::npos ? lines.size() : end + 1;
        const std::string line = lines.substr(at, end - at);
        if (line.find_first_not_of("\r\n") != std::string::npos && line.find(name) == std::string::npos)
            named += name + ": ";
        named += line;
        at = end;
    }
    return named;
}

std::string NamingReadFileInReport(const std::string& report)
{
    // What stands before the first blank line is kept unchanged; without one, the whole report is
    // treated as lines.
    const size_t blank = report.find("\n\n");
    if (blank == std::string::npos)
        return NamingReadFileInLines(report);
    return report.substr(0, blank + 2) + NamingReadFileInLines(report.substr(blank + 2));
}
