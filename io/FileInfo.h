#pragma once
// What the "File Info" bar shows of a data file without opening it: size,
// date and, for .qel, .plx and .ddt files, header fields and a table of the
// file's channels or variables. The readers check every offset and count
// against the file, so a damaged or hostile header shows less, never more.

#include "platform/DrawingContext.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class IQelByteSource;

// Looks of a cell: the names-column grey, white, or its own colour.
enum class FileInfoLook { Header, Plain, Colored };
enum : int { FILEINFO_LEFT = 0, FILEINFO_CENTER = 1, FILEINFO_RIGHT = 2 };

// One cell of the detail table (grid rows and columns, 1-based).
struct FileInfoCell {
    int m_Row = 0;
    int m_Column = 0;
    int m_Span = 1; // columns joined from m_Column on
    std::string m_Text;
    FileInfoLook m_Look = FileInfoLook::Plain;
    COLORREF m_Color = 0xFFFFFF; // for the coloured look
    int m_Align = FILEINFO_LEFT;
};

struct FileInfo {
    std::string m_Comment;   // (1,6)
    std::string m_Frequency; // (2,6)
    std::string m_Duration;  // (3,6)
    std::vector<FileInfoCell> m_Cells; // rows 6 on
    int m_LastRow = 0;                 // highest detail row used, 0 for none
};

// Detail rows stop before this row.
constexpr int kFileInfoRowLimit = 1000;

// Each returns false and leaves `info` empty when the header is short, has a
// wrong magic or a version it does not show.
bool ReadQelFileInfo(IQelByteSource& file, FileInfo& info);
bool ReadPlxFileInfo(IQelByteSource& file, FileInfo& info);
bool ReadDdtFileInfo(IQelByteSource& file, FileInfo& info);
// Chooses the reader by the path's last four characters (".PLX", ".QEL",
// ".DDT" in any case); other files give nothing.
bool ReadFileInfo(const std::string& path, IQelByteSource& file, FileInfo& info);

// Size in thousands of bytes, truncated: "1,234,567KB", "1,000KB", "999KB".
std::string FormatFileSizeKB(std::uint64_t bytes);
// "Mar 05, 07, 14:30": English month, day, two-digit year, 24-hour time.
std::string FormatFileDate(const std::tm& time);
// Frequencies as "%.3f" without trailing zeros.
std::string FormatFrequency(double hz);
