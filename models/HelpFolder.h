#pragma once
// The help folder beside the program, written by make_help_pages from the
// sources in resources/help: each page put together (HelpPages.h), other
// files copied as they are; the groups' folder stays behind.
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
