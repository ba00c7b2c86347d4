#pragma once
// What the element tree needs of the application, the graph view and the
// property sheets. The application installs its own host; without one the
// elements use built-in defaults and measure text with fixed metrics.

#include "graphics/FontSpec.h"
#include "graphics/LineSpec.h"
#include "platform/DrawingContext.h"

#include <string>
#include <vector>

class CElement;

// The graph view that owns a page, as far as the page needs it.
class IPageView {
public:
    virtual ~IPageView() = default;
    // "<FileName>", "<FilePath>", "<Date>", "<Time>"; other tokens give "".
    virtual std::string ExpandFileToken(const std::string& token) = 0;
};

// Page set-up options that a new page starts from.
struct CPageSetupDefaults {
    std::string headerLeft = "<Date>";
    std::string headerCenter;
    std::string headerRight = "<Time>";
    std::string footerLeft = "File: <FilePath>";
    std::string footerCenter;
    std::string footerRight = "Page 1/1";
    double headerLocation = 0.35;
    double footerLocation = 0.35;
};

// Field sets of the element property sheets: the element fills them, the
// sheet edits them, the element reads them back after OK. Their fonts have no
// face until the element fills them.
struct CRectPropData {
    LineSpec border;
    COLORREF areaColor = 0xFFFFFF;
    int fillArea = 1;
    int borderLeft = 1;
    int borderRight = 1;
    int borderTop = 1;
    int borderBottom = 1;
};

struct CCoordData {
    CElement* element = nullptr;
    double x = 0.0;
    double y = 0.0;
    int xAlign = -1;
    int xUnits = -1;
    int yAlign = -1;
    int yUnits = -1;
    double width = 0.0;
    double height = 0.0;
    double ySign = 1.0;
};

struct CTextPropData {
    std::string text;
    FontSpec font{""};
    int orientation = 0;
};

struct CLinePropData {
    LineSpec line;
    int arrow = 0;
    double arrowSize = 10.0;
};

// The graph's own page: "Graph", or the perievent raster page when
// editAsRaster is set (then the raster fields are edited too).
struct CGraphPropData {
    int editAsRaster = 0;
    LineSpec line{0, 0.0};
    COLORREF fillColor = 0;
    int graphStyle = 3;
    int fillUnder = 1;
    int rasterCustomTick = 0;
    int rasterLimitRows = 0;
    int rasterMaxRows = 100;
    LineSpec raster{0, 0.0};
    double rasterTickHeight = 1.0;
};

// The "Grid" page of the graph.
struct CGraphGridData {
    int horizGrid = 0;
    int vertGrid = 0;
    LineSpec line{0, 0.2, 2};
};

// The label page of an axis sheet (the text page in its axis-title mode).
struct CAxisLabelData {
    std::string text;
    FontSpec font{""};
    int showLabel = 0;
    double distance = 0.5;
};

// The "Line" page of an axis.
struct CAxisLineData {
    LineSpec line;
    double tickSize = 4.0;
    int ticksStyle = 0;
    int showLine = 1;
};

// The "Numerics" page of an axis. The range and tick-label fields belong to
// the X axis; the Y axis sheet leaves them alone.
struct CAxisNumericsData {
    FontSpec font{""};
    int showNumerics = 1;
    double multiplyBy = 1.0;
    int majorAuto = 1;
    double majorStep = 0.0;
    int minorAuto = 1;
    double minorStep = 0.0;
    double distance = 0.5;
    int minimumAuto = 1;
    int maximumAuto = 1;
    double minimum = 0.0;
    double maximum = 0.0;
    int ticksNumerics = 0;
};

// The "Minimum and Maximum" page of the Y axis: range types and fixed values.
struct CAxisRangeData {
    int maxType = 0;
    int minType = 2;
    double fixedMax = 10.0;
    double fixedMin = 0.0;
};

// Modal sheets without Apply; each returns true after OK. The graph and axis
// sheets come with the property pages; until then a host answers false.
class IElementDialogs {
public:
    virtual ~IElementDialogs() = default;
    // "Rectangle Properties": "Border and Area", "Location".
    virtual bool EditRectangle(CRectPropData& border, CCoordData& location) = 0;
    // "Edit Text Element": the text page, and "Location" unless it is null.
    virtual bool EditText(CTextPropData& text, CCoordData* location) = 0;
    // "Line Edit": the line page and "Location" with start and end values.
    virtual bool EditLine(CLinePropData& line, CCoordData& location) = 0;
    // "Single Graph": the graph page, "Border and Area", "Grid".
    virtual bool EditGraph(CGraphPropData&, CRectPropData&, CGraphGridData&) { return false; }
    // "X Axis Properties": "Label", "Line", "Numerics", "Location".
    virtual bool EditXAxis(CAxisLabelData&, CAxisLineData&, CAxisNumericsData&, CCoordData&) { return false; }
    // "Y Axis Properties": "Label", "Line", "Numerics", "Minimum and Maximum",
    // "Location".
    virtual bool EditYAxis(CAxisLabelData&, CAxisLineData&, CAxisNumericsData&, CAxisRangeData&, CCoordData&)
    {
        return false;
    }
};

class IGraphicsHost {
public:
    virtual ~IGraphicsHost() = default;
    // The text tokens, in the order they are expanded.
    virtual const std::vector<std::string>& GetTokenNames() const = 0;
    virtual CPageSetupDefaults GetPageSetupDefaults() const = 0;
    // False once the view's document has closed.
    virtual bool IsValidView(const IPageView* view) const = 0;
    // Context on which texts are measured, also while printing.
    virtual IDrawingContext& GetScreenContext() = 0;
    // Null when no sheets can be shown.
    virtual IElementDialogs* GetElementDialogs() = 0;
};

// The built-in token list.
const std::vector<std::string>& DefaultTokenNames();

// The installed host, or the built-in one. Not owned.
IGraphicsHost& GetGraphicsHost();
void SetGraphicsHost(IGraphicsHost* host);
// The sheets the built-in host offers (null: none). Not owned.
void SetDefaultElementDialogs(IElementDialogs* dialogs);
