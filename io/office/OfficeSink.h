#pragma once

// What the script built-ins need of the Excel side of the application: the
// live link's cell and the workbook export of a document's results. The
// application implements it, the tests fake it.

#include <cstdint>
#include <string>

class IOfficeSink {
public:
    virtual ~IOfficeSink() = default;
    // 1 when the cell was set, 0 after a failure that has been shown.
    virtual int SetExcelCell(const std::string& sheet, const std::string& cell, const std::string& text) = 0;
    // The first analysis window's results (summary 0) or summary of the
    // script's document into the workbook: 0 when it has no analysis window.
    virtual int SendResultsToWorkbook(uint32_t doc, int summary, const std::string& fileName,
                                      const std::string& sheetName, int useFirstEmptyRow, const std::string& cell,
                                      int includeHeader, int includeFileName) = 0;
    // The document's first graph window as a slide at the end of the
    // presentation: 1 sent, 0 failed with the window's reason, -1 when the
    // document has no graph window.
    virtual int SendGraphicsToPowerPoint(uint32_t doc, const std::string& presentation, const std::string& title,
                                         const std::string& comment, int addParameters, std::string& error) = 0;
};

// Null until the application installs its sink.
IOfficeSink* GetOfficeSink();
void SetOfficeSink(IOfficeSink* sink);
