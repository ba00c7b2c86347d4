#pragma once

// The small Alpha Omega imports: NDA text files and their MAT-file twins
// (triples of channel code, sub-code and interval that advance one running
// clock), and .LSM lists of data files that are merged into one document.

#include <string>

class CQelDoc;
struct ImportOptions;

int ImportAlphaOmegaNda(CQelDoc& doc, const std::string& path);
int ImportAlphaOmegaMat(CQelDoc& doc, const std::string& path);
// The listed files merge with the options.
int ImportFileList(CQelDoc& doc, const std::string& path, const ImportOptions& options);

// A path as the list files write it, split at '/' and '\\' alike: drive
// ("C:" or empty), folder (with its closing separator), name and extension
// (with its dot). Nothing changes case.
struct CListPathParts {
    std::string m_Drive;
    std::string m_Folder;
    std::string m_Name;
    std::string m_Extension;
};
CListPathParts SplitListPath(const std::string& path);
