/*
 * Implements a graph element: a parent whose children include an X axis, a Y axis and usually a
 * title, with pens built from its line settings and a binding to one analysis result. Construction
 * and loading both leave the two axis pointers set, and most methods rely on that without a check.
 * SetResult copies the result's ranges into the data rectangle and then updates axes and texts,
 * while SetAxesForType sets the flags that the margin getters read and so has to run before them.
 * The parameter list and the property sheet change the drawing settings and end by rebuilding the
 * pens. Text tokens are expanded from the bound result, parameters and document, and others are
 * passed to the parent.
 */
#include "graphics/Graph.h"

#include "analyses/ParameterList.h"
#include "analyses/ParameterNames.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "graphics/Text.h"
#include "graphics/XAxis.h"
#include "graphics/YAxis.h"
#include "platform/Archive.h"
#include "platform/Helpers.h"
#include "platform/Options.h"

#include <cfloat>

QEL_IMPLEMENT_SERIAL(CGraph, CParent, QEL_VERSIONABLE_SCHEMA | 256);

namespace {

// Serves as the text of a new title and as the exact text AddTitleText searches for, so a title
// with edited text no longer counts as one.
constexpr const char* kTitleToken = "<VarName>";
// Axes that a stored graph lacks are placed this far outside it.
constexpr double kMissingAxisOffset = -0.07;

PenStyle GridPenStyle(int style)
{
    switch (style) {
    case 1: return PenStyle::Dash;
    case 2: return PenStyle::Dot;
    case 3: return PenStyle::DashDot;
    default: return PenStyle::Solid;
    }
}

} // namespace

double GetResultYMin(const CPar& result)
{
    return result.m_Low;
}

double GetResultYMax(const CPar& result)
{
    return result.m_High;
}

double GetResultMean(const CPar& result)
{
    return result.m_Extra1;
}

double GetResultNeuronMin(const CPar& result)
{
    return result.m_Extra6;
}

double GetResultNeuronMax(const CPar& result)
{
    return result.m_Extra7;
}

// Has to write the same two slots that GetResultNeuronMin and GetResultNeuronMax read; m_Extra1 is
// taken by the mean.
void SetResultNeuronRange(CPar& result, double min, double max)
{
    result.m_Extra6 = min;
    result.m_Extra7 = max;
}

// The caller passes its own range in min and max; each end is replaced separately, by the global
// value for type 1 or the fixed one for type 2, and any other type keeps it.
void ResolveColorScaleRange(const CColorScaleSettings& s, double& min, double& max)
{
    // DBL_MAX here, and -DBL_MAX for the maximum, mark a global range that was not set; the
    // incoming value then stays.
    if (s.minType == 1 && s.globalZMin != DBL_MAX) min = s.globalZMin;
    if (s.minType == 2) min = s.fixedMin;
    if (s.maxType == 1 && s.globalZMax != -DBL_MAX) max = s.globalZMax;
    if (s.maxType == 2) max = s.fixedMax;
    // Keeps the span positive for the colour scale: a fixed minimum of 5 with a maximum of 3 gives
    // 5 to 6.
    if (max <= min) max = min + 1.0;
}

// Construction and record

CGraph::CGraph() : CGraph(DRect(1.0, 1.0, 3.0, 2.5), 96.0) {}

CGraph::CGraph(const DRect& rect, double pixelsPerInch) : CParent(rect, nullptr, pixelsPerInch)
{
    m_BorderLeft = m_BorderRight = m_BorderTop = m_BorderBottom = 0;
    m_CellRect.m_PixelsPerInch = pixelsPerInch;
    // The axis pointers are shortcuts to objects that also sit in m_Children, so they must be
    // reset whenever the children are replaced.
    m_pXAxis = MakeXAxis(GetCoreOptions().m_XPos);
    AddChild(m_pXAxis, 0);
    m_pYAxis = MakeYAxis(GetCoreOptions().m_YPos);
    AddChild(m_pYAxis, 0);
    AddChild(MakeTitleText(), 0);
    m_GreyPen = {PenStyle::Solid, 1, MakeColor(128, 128, 128)};
    BuildPens();
}

CXAxis* CGraph::MakeXAxis(double offset)
{
    auto* axis = new CXAxis(DRect(1.0, 1.0, 2.0, 2.0), this, m_PixelsPerInch);
    // Places the axis by its top edge, measured from the graph's bottom: an offset of -0.07 puts
    // it 0.07 inches below the graph.
    axis->SetYPlacement(UNITS_INCHES_RIGHT, ALIGN_NEAR, offset);
    return axis;
}

CYAxis* CGraph::MakeYAxis(double offset)
{
    auto* axis = new CYAxis(DRect(1.0, 1.0, 2.0, 2.0), this, m_PixelsPerInch);
    // Places the axis by its right edge, measured from the graph's left side, so a negative offset
    // puts it outside the graph.
    axis->SetXPlacement(UNITS_INCHES_LEFT, ALIGN_FAR, offset);
    return axis;
}

CText* CGraph::MakeTitleText()
{
    auto* title = new CText(DRect(m_Rect.left, m_Rect.top - 0.4, m_Rect.right, m_Rect.top), this, kTitleToken, 0,
                            8.0, m_PixelsPerInch);
    title->SetXPlacement(UNITS_GRAPH_SIZE, ALIGN_CENTER, 0.5);
    // The title's bottom edge sits at 1.05 graph heights, which is 0.1 inches above the top of a
    // graph 2 inches high.
    title->SetYPlacement(UNITS_GRAPH_SIZE, ALIGN_FAR, 1.05);
    return title;
}

void CGraph::FindOrMakeAxes()
{
    m_pXAxis = nullptr;
    m_pYAxis = nullptr;
    // The first axis of each kind becomes the graph's own; further ones remain ordinary children.
    for (CElement* child : m_Children) {
        if (!m_pXAxis && child->GetKind() == KIND_XAXIS) m_pXAxis = dynamic_cast<CXAxis*>(child);
        if (!m_pYAxis && child->GetKind() == KIND_YAXIS) m_pYAxis = dynamic_cast<CYAxis*>(child);
    }
    if (!m_pXAxis) {
        m_pXAxis = MakeXAxis(kMissingAxisOffset);
        AddChild(m_pXAxis, 0);
    }
    if (!m_pYAxis) {
        // A new Y axis sets the graph's range to its own; the range read
        // stays, so the children placed in data units before stay where
        // they are, and the axis takes it as an axis read would.
        const DRect data = m_DataRect;
        m_pYAxis = MakeYAxis(kMissingAxisOffset);
        m_DataRect = data;
        m_pYAxis->SetParent(this);
        AddChild(m_pYAxis, 0);
    }
}

void CGraph::Serialize(CArchive& ar)
{
    if (ar.IsLoading()) {
        // The old axes go with the old children; a record that breaks off
        // still leaves the graph with both axes.
        m_pXAxis = nullptr;
        m_pYAxis = nullptr;
        try {
            SerializeParentPart(ar);
        } catch (...) {
            FindOrMakeAxes();
            throw;
        }
        FindOrMakeAxes();
    } else {
        SerializeParentPart(ar);
    }
    // One sequence of calls both reads and writes the record, so the order and width of these
    // fields are the stored format; moving one would misread existing layouts.
    ExchangeField(ar, m_Grid.color);
    ExchangeField(ar, m_Grid.style);
    ExchangeField(ar, m_Grid.thickness);
    ExchangeField(ar, m_HorizGrid);
    ExchangeField(ar, m_VertGrid);
    ExchangeField(ar, m_Line.thickness);
    ExchangeField(ar, m_Line.color);
    ExchangeField(ar, m_FillColor);
    // Stored in 16 bits, so a style code has to fit that range to survive saving.
    ExchangeUInt16(ar, m_GraphStyle);
    ExchangeField(ar, m_FillUnder);
    ExchangeField(ar, m_RasterCustomTick);
    ExchangeField(ar, m_RasterLimitRows);
    ExchangeField(ar, m_RasterMaxRows);
    ExchangeField(ar, m_Raster.color);
    ExchangeField(ar, m_RasterTickHeight);
    ExchangeField(ar, m_Raster.thickness);
    ExchangeField(ar, m_Reserved1);
    ExchangeField(ar, m_Reserved2);
    ExchangeField(ar, m_Reserved3);
    ExchangeField(ar, m_Reserved4);
    // This flag is not part of the record; clearing it keeps a loaded graph from taking raster
    // settings from the sheet until the flag is set again.
    if (ar.IsLoading()) m_EditAsRaster = 0;
}

// Pens and scale

void CGraph::BuildPens()
{
    const double ppi = m_PixelsPerInch;
    m_BorderPen = MakePointsPen(m_Border, ppi);
    // Only a solid grid follows the thickness and scale; the other styles use a pen of width 1 and
    // ignore the grid thickness.
    m_GridPen = m_Grid.style == 0 ? MakePointsPen(m_Grid, ppi)
                                 : CPen{GridPenStyle(m_Grid.style), 1, m_Grid.color};
    m_LinePen = MakePointsPen(m_Line, ppi);
    m_RasterPen = MakePointsPen(m_Raster, ppi);
}

void CGraph::UpdatePens()
{
    UpdatePosition(0);
    BuildPens();
}

// The base call comes first because BuildPens derives widths from m_PixelsPerInch. The cell
// rectangle is not a child, so its scale is set here separately.
void CGraph::SetScale(double pixelsPerInch)
{
    CParent::SetScale(pixelsPerInch);
    m_CellRect.m_PixelsPerInch = pixelsPerInch;
    BuildPens();
}

// Binding

void CGraph::SetResult(int type, CParList* params, CPar* result, double globalMin, double globalMax, int graphIndex)
{
    // The graph keeps pointers to the list and the result, not copies, so both must outlive the
    // binding or be replaced by another call.
    m_GraphIndex = graphIndex;
    m_Type = type;
    m_pParams = params;
    m_pResult = result;
    m_pResultVar = result ? result->m_pVar : nullptr;
    m_GlobalMin = globalMin;
    m_GlobalMax = globalMax;
    // Without a result the data rectangle and the local range keep their previous values, while
    // the type, pointers and global range are already replaced.
    if (result) {
        const std::vector<CPar*>& entries = result->m_SubValues;
        // Sub-values 1 and 2 carry the left and right limits of the X range; if either is absent
        // the old X range stays.
        if (entries.size() > 2 && entries[1] && entries[2]) {
            m_DataRect.left = entries[1]->GetDouble();
            m_DataRect.right = entries[2]->GetDouble();
        }
        m_LocalMin = GetResultYMin(*result);
        m_LocalMax = GetResultYMax(*result);
        m_LocalMean = GetResultMean(*result);
        m_DataRect.bottom = m_LocalMin;
        m_DataRect.top = m_LocalMax;
    }
    m_pXAxis->UpdateLayout();
    if (DescribeAnalysis(type).m_YAxisColorBar)
        m_pYAxis->SetColorScale(type, result, params);
    else
        m_pYAxis->m_ColorScaleMode = 0;
    // With no variable bound, the axis is given the PAR_VECTOR type and still receives the local
    // range.
    m_pYAxis->SetRange(m_pResultVar ? m_pResultVar->m_Type : PAR_VECTOR, 1, m_LocalMin, m_LocalMax);
    m_pYAxis->UpdateLayout();
    // What the tokens in a text expand to depends on the binding made above, so sizes are updated
    // last.
    for (CElement* child : m_Children)
        if (child->GetKind() == KIND_TEXT) static_cast<CText*>(child)->UpdateSize();
}

void CGraph::SetAxesForType(const CParList& results, int firstGraph, int type)
{
    const AnalysisDescriptor& d = DescribeAnalysis(type);
    m_HideXAxis = d.m_HideXAxis;
    m_HideYAxis = d.m_HideYAxis;
    // A hidden axis drops its common widths; a shown one gets its colour bar mode first and is
    // then measured over the results starting at firstGraph.
    if (m_HideYAxis) {
        m_pYAxis->ClearCommonWidths();
        m_pYAxis->m_Shown = 0;
    } else {
        m_pYAxis->m_ColorScaleMode = d.m_YAxisColorBar ? 1 : 0;
        m_pYAxis->MeasureAllGraphs(results, firstGraph, type);
        m_pYAxis->m_Shown = 1;
    }
    m_pXAxis->m_Shown = m_HideXAxis ? 0 : 1;
}

// Tests the flag taken from the analysis type, not the axis's own m_Shown; GetXAxisMargin does the
// same.
int CGraph::GetYAxisMargin() const
{
    return m_HideYAxis ? 0 : m_pYAxis->GetLeftOnlyWidth();
}

int CGraph::GetXAxisMargin() const
{
    return m_HideXAxis ? 0 : m_pXAxis->GetBottomOnlyHeight();
}

double CGraph::GetNeuronMin() const
{
    return m_pResult ? GetResultNeuronMin(*m_pResult) : 0.0;
}

// Together with GetNeuronMin this gives the range 0 to 1 when no result is bound, so the span is
// not empty.
double CGraph::GetNeuronMax() const
{
    return m_pResult ? GetResultNeuronMax(*m_pResult) : 1.0;
}

// Parameters and sheet

void CGraph::FillParameterList(CParList& list)
{
    list.push_back(new CPar(ParamName::kGraphStyle, m_GraphStyle, "Polyline\nVertical lines\nBars\nHistogram\n"));
    list.push_back(new CPar("Line thickness", m_Line.thickness));
    list.push_back(new CPar("Line color", static_cast<int>(m_Line.color)));
    list.push_back(new CPar("Fill under line", static_cast<short>(m_FillUnder), nullptr));
    list.push_back(new CPar("Graph fill color", static_cast<int>(m_FillColor)));
    list.push_back(new CPar("Border thickness", m_Border.thickness));
    list.push_back(new CPar("Border left", static_cast<short>(m_BorderLeft), nullptr));
    list.push_back(new CPar("Border right", static_cast<short>(m_BorderRight), nullptr));
    list.push_back(new CPar("Border top", static_cast<short>(m_BorderTop), nullptr));
    list.push_back(new CPar("Border bottom", static_cast<short>(m_BorderBottom), nullptr));
    list.push_back(new CPar("Border color", static_cast<int>(m_Border.color)));
    list.push_back(new CPar("Fill area", static_cast<short>(m_FillArea), nullptr));
    list.push_back(new CPar("Area color", static_cast<int>(m_AreaColor)));
    list.push_back(new CPar("Grid thickness", m_Grid.thickness));
    list.push_back(new CPar("Horiz. grid", m_HorizGrid, "None\nAll Y major\nY=0 only"));
    list.push_back(new CPar("Vert. grid", m_VertGrid, "None\nAll X major\nX=0 only"));
}

void CGraph::ApplyParameterList(CParList& list)
{
    // The check precedes the first assignment, so a short list or one with a null entry throws and
    // leaves the graph unchanged.
    RequireParameterList(list, 16, "graph");
    m_GraphStyle = list[0]->GetInt();
    m_Line.thickness = list[1]->GetDouble();
    m_Line.color = static_cast<COLORREF>(list[2]->GetInt());
    m_FillUnder = list[3]->GetInt();
    m_FillColor = static_cast<COLORREF>(list[4]->GetInt());
    m_Border.thickness = list[5]->GetDouble();
    m_BorderLeft = list[6]->GetInt();
    m_BorderRight = list[7]->GetInt();
    m_BorderTop = list[8]->GetInt();
    m_BorderBottom = list[9]->GetInt();
    m_Border.color = static_cast<COLORREF>(list[10]->GetInt());
    m_FillArea = list[11]->GetInt();
    m_AreaColor = static_cast<COLORREF>(list[12]->GetInt());
    m_Grid.thickness = list[13]->GetDouble();
    m_HorizGrid = list[14]->GetInt();
    m_VertGrid = list[15]->GetInt();
    // Thicknesses and colours are baked into the pens, so the new values would not show in them
    // without this.
    BuildPens();
}

int CGraph::EditProperties()
{
    IElementDialogs* dialogs = GetGraphicsHost().GetElementDialogs();
    // A host without dialogs counts as a cancelled sheet: nothing changes and the result is 0.
    if (!dialogs) return 0;
    // The sheet works on copies, so cancelling needs no undo.
    CGraphPropData graph;
    graph.editAsRaster = m_EditAsRaster;
    graph.line = m_Line;
    graph.fillColor = m_FillColor;
    graph.graphStyle = m_GraphStyle;
    graph.fillUnder = m_FillUnder;
    graph.rasterCustomTick = m_RasterCustomTick;
    graph.rasterLimitRows = m_RasterLimitRows;
    graph.rasterMaxRows = m_RasterMaxRows;
    graph.raster = m_Raster;
    graph.rasterTickHeight = m_RasterTickHeight;
    CRectPropData border = GetRectPropData();
    CGraphGridData grid{m_HorizGrid, m_VertGrid, m_Grid};
    if (!dialogs->EditGraph(graph, border, grid)) return 0;
    m_Line = graph.line;
    m_FillColor = graph.fillColor;
    m_GraphStyle = graph.graphStyle;
    m_FillUnder = graph.fillUnder;
    // Raster settings are taken only if the sheet was opened for raster editing. The flag lasts
    // for one confirmed sheet; after a cancel it stays set.
    if (m_EditAsRaster) {
        m_RasterCustomTick = graph.rasterCustomTick;
        m_RasterLimitRows = graph.rasterLimitRows;
        m_RasterMaxRows = graph.rasterMaxRows;
        m_Raster = graph.raster;
        m_RasterTickHeight = graph.rasterTickHeight;
        m_EditAsRaster = 0;
    }
    SetRectPropData(border);
    m_HorizGrid = grid.horizGrid;
    m_VertGrid = grid.vertGrid;
    m_Grid = grid.line;
    // Repositions as well as rebuilding pens, because the border data just applied also carries
    // the placement.
    UpdatePens();
    return 1;
}

// Tokens

std::string CGraph::ExpandVarName(const std::string& text) const
{
    // A missing list or parameter counts as type 0.
    const int refType = m_pParams ? GetParameterInt(*m_pParams, ParamName::kRefType, 0) : 0;
    const int filterType = m_pParams ? GetParameterInt(*m_pParams, ParamName::kIntFilterType, 0) : 0;
    bool resultName = false;
    if (m_pBlock && m_pBlock->GetSelectedVariableCount() == 1) {
        // One variable against several references or filter intervals: each
        // graph is one of those, so the result's name tells them apart.
        const RefFilterRows rows = DescribeAnalysis(m_Type).m_RefFilterRows;
        if (rows == RefFilterRows::Crosscorrelogram)
            resultName = refType > 0 || filterType > 0;
        else if (rows == RefFilterRows::Perievent)
            resultName = !((refType == 1 && filterType == 2) || (refType == 2 && filterType == 1));
    }
    if (resultName && m_pResult) {
        std::string name = m_pResult->m_Name;
        const size_t feed = name.find('\n');
        if (feed != std::string::npos) name[feed] = ' ';
        return name;
    }
    // Without a bound variable the caller's text comes back, which for ExpandToken is the token
    // itself.
    return m_pResultVar ? m_pResultVar->m_Name : text;
}

void CGraph::ExpandToken(const std::string& token, std::string& text)
{
    // Starting from the token means that one with no value available stays visible as written.
    text = token;
    if (token == "<ResName>") {
        if (m_pResult) {
            text = m_pResult->m_Name;
            for (char& c : text)
                if (c == '\n') c = ' ';
        }
        return;
    }
    if (token == "<VarName>") {
        text = ExpandVarName(text);
        return;
    }
    if (token == "<FileName>" || token == "<FilePath>") {
        if (m_pDoc) {
            const std::string& path = m_pDoc->GetPathName();
            // A document with an empty path shows its title even for <FilePath>.
            text = token == "<FilePath>" && !path.empty() ? path : m_pDoc->GetTitle();
        }
        return;
    }
    if (token == "<Bin>" || token == "<BinMS>") {
        // Without a parameter list the token stays as written.
        CPar* bin = m_pParams ? FindParameter(*m_pParams, ParamName::kBinSec) : nullptr;
        if (bin && token == "<Bin>") {
            text = bin->GetValueText();
        } else if (bin) {
            // The parameter is in seconds: 0.0125 becomes 12.500 and is then trimmed to 12.5.
            text = FormatString("%.3f", bin->GetDouble() * 1000.0);
            TrimTrailingZeros(text);
        }
        return;
    }
    const CPar* ref = m_pResult ? m_pResult->m_pRefVar : nullptr;
    if (token == "<RefName>" && ref) text = ref->m_Name;
    if (token == "<NumRef>" && ref) text = FormatString("%d", static_cast<int>(ref->m_Timestamps.size()));
    // Tokens not settled by a return above go on to the parent, together with the text found so
    // far.
    if (m_pParent) m_pParent->ExpandToken(token, text);
}

bool CGraph::GetTextCell(CRect& cell, bool& metafile)
{
    // Written as a negated comparison so that a NaN size is refused too; on false both output
    // arguments are left untouched.
    if (!(m_CellRect.Width() > 0.0) || !(m_CellRect.Height() > 0.0)) return false;
    cell = m_CellRect.GetPixelRect();
    // Inside a parent the parent's metafile mode decides; the graph's own counts only when it
    // stands alone.
    metafile = (m_pParent ? m_pParent->m_MetafileMode : m_MetafileMode) != 0;
    return true;
}

// Services

int CGraph::EditXAxisProperties()
{
    // A hidden axis opens no sheet and reports no change; the Y axis follows the same rule.
    return m_pXAxis->m_Shown ? m_pXAxis->EditProperties() : 0;
}

int CGraph::EditYAxisProperties()
{
    return m_pYAxis->m_Shown ? m_pYAxis->EditProperties() : 0;
}

void CGraph::ClearZeroFixedMin()
{
    // Only a fixed minimum of exactly 0 goes back to the local range; one of 0.5 stays fixed.
    if (m_pYAxis->m_MinType == RANGE_FIXED && m_pYAxis->m_FixedMin == 0.0) m_pYAxis->m_MinType = RANGE_LOCAL;
}

int CGraph::AddTitleText()
{
    // Looks for the unexpanded token, so repeated calls add no second title while the first keeps
    // its text.
    for (CElement* child : m_Children)
        if (child->GetKind() == KIND_TEXT && static_cast<CText*>(child)->m_Text == kTitleToken) return 0;
    AddChild(MakeTitleText(), 0);
    return 1;
}

void CGraph::ScaleAxes(double factor)
{
    if (m_pYAxis) {
        // An axis outside the graph, for example at -0.07, is moved onto the edge before its ticks
        // are scaled; an offset of zero or more is kept.
        if (m_pYAxis->m_Anchor.left < 0.0) m_pYAxis->SetXPlacement(UNITS_INCHES_LEFT, ALIGN_FAR, 0.0);
        m_pYAxis->ScaleTickSize(factor);
    }
    if (m_pXAxis) {
        if (m_pXAxis->m_Anchor.top < 0.0) m_pXAxis->SetYPlacement(UNITS_INCHES_RIGHT, ALIGN_NEAR, 0.0);
        m_pXAxis->ScaleTickSize(factor);
    }
}
