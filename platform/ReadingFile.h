#pragma once
// The file a reader reads. While a CReadingFile stands, the application
// names that file in the reading's messages and in its report of repaired
// data, so that a caller who opened or merged several, or a log of many
// opens, tells which file a text is about.
#include <string>

class CReadingFile {
public:
    // An empty path (an online source, a list of files) names nothing.
    explicit CReadingFile(const std::string& path);
    ~CReadingFile();
    CReadingFile(const CReadingFile&) = delete;
    CReadingFile& operator=(const CReadingFile&) = delete;

    // The path of the innermost reading; empty when none stands.
    static const std::string& Path();
    // Its name with the extension, as the texts quote it.
    static std::string Name();

private:
    std::string m_Before;
};

// A message of the reading as it names the file: unchanged when no file is
// read or it names it already; a heading "Unable to load file" without a
// name takes it; any other text is put under "Unable to load file '<name>':".
std::string NamingReadFile(const std::string& text);
// A warning of the reading (the file loads after it) as it names the file:
// "<name>: " before it, as a line of a report, unless it names it already.
std::string NamingReadFileInWarning(const std::string& text);
// The lines of a report of the reading ("\r\n" or "\n" ends) as they name
// the file: each that does not comes after "<name>: ".
std::string NamingReadFileInLines(const std::string& lines);
// A report under its heading (the text up to its first blank line), whose
// lines after the heading name the file.
std::string NamingReadFileInReport(const std::string& report);
