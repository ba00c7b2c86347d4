#pragma once
// The sheets an analysis block opens and the application settings it writes.
// Each sheet edits a plain field struct: the block fills it, the sheet shows
// and edits it, and the block reads it back after OK. The application
// installs its host with SetBlockHost; without one no sheet opens.
#include <string>

#include "graphics/GraphicsHost.h"

class CAnalysisSheet;

// "Block Properties": the "Block" page, "Border and Area", "Location" and
// "Column/Row Labels".
struct CBlockPropData {
    int drawMode = 0;
    int numColumns = 0;
    int drawGrid = 1;
    double leftMargin = 0.01;
    double topMargin = 0.01;
    double rightMargin = 0.01;
    double bottomMargin = 0.01;
    double whRatio = 2.0;
    int multiPage = 0;
    int columnsPerPage = 4;
    int rowsPerPage = 4;
    CRectPropData border;
    CCoordData location;
    double labelFontSize = 8.0;
    // The window has column and row labels (their page is shown).
    int hasLabels = 0;
};

// "Color Scale Properties".
struct CColorScaleData {
    int minType = 0; // 0 "Local Minimum", 1 "Global Minimum", 2 "Fixed Value"
    double fixedMin = 0.0;
    int maxType = 0; // 0 "Local Maximum", 1 "Global Maximum", 2 "Fixed Value"
    double fixedMax = 100.0;
};

class IBlockHost {
public:
    virtual ~IBlockHost() = default;
    // Modal sheets without Apply; true after OK.
    virtual bool EditBlockProperties(CBlockPropData& data) = 0;
    virtual bool EditColorScale(CColorScaleData& data) = 0;
    // The "Analysis Properties" sheet: shows the model's pages modally and
    // leaves the edited values in it. 1 after OK, 0 after Cancel.
    virtual int RunAnalysisSheet(CAnalysisSheet& sheet) = 0;
    // The application's permission to open a new window for the analysis
    // (off while an existing window edits its parameters).
    virtual bool IsNewWindowAllowed() const { return true; }
    // The right page footer of the page set-up ("Page"/"FRight").
    virtual std::string GetPageFooterRight() const = 0;
    virtual void SetPageFooterRight(const std::string& text) = 0;
};

// The installed host, or null. Not owned.
IBlockHost* GetBlockHost();
void SetBlockHost(IBlockHost* host);
