/*
 * Builds the list of type names from the FileTypes table on first use and keeps it for later
 * calls.
 */
#include "io/import/ImportFileType.h"

const std::vector<std::string>& ImportFileTypeNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const FileTypeEntry& type : FileTypes())
            all.emplace_back(type.m_Name);
        return all;
    }();
    return names;
}
