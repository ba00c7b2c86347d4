#pragma once
// The help folder beside the program, written by make_help_pages from the
// sources in resources/help: each page put together (HelpPages.h), other
// files copied as they are; the groups' folder and the sources' README.md
// stay behind. A file is written only when its text changed. The folder is
// the build's own: a page (a .html file at its top) that no source makes,
// renamed or removed since, is removed; its other files and folders are left
// alone, and nothing is removed when the sources cannot be read.
#include <filesystem>
#include <string>
#include <vector>

// What a run did: the files it wrote, the pages it removed, and what went
// wrong, one line each (a page that cannot be put together says what to add).
struct HelpFolderRun
{
    std::vector<std::string> m_Written;
    std::vector<std::string> m_Removed;
    std::vector<std::string> m_Errors;
};

HelpFolderRun WriteHelpFolder(const std::filesystem::path& sources, const std::filesystem::path& output);
