#pragma once
// The sheets an analysis block opens and the application settings it writes.
// Each sheet edits a plain field struct: the block fills it, the sheet shows
// and edits it, and the block reads it back after OK. The application
// installs its host with SetBlockHost; without one no sheet opens.
#include <string>

#include "graphics/GraphicsHost.h"

class CBlock;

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
    // The "Analysis Properties" sheet of the block's type; it changes the
    // block itself on OK. 1 accepted, 0 cancelled.
    virtual int EditAnalysisProperties(CBlock& block) = 0;
    // The right page footer of the page set-up ("Page"/"FRight").
    virtual std::string GetPageFooterRight() const = 0;
    virtual void SetPageFooterRight(const std::string& text) = 0;
};

// The installed host, or null. Not owned.
IBlockHost* GetBlockHost();
void SetBlockHost(IBlockHost* host);
