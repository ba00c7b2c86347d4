/*
 * Bridges the graphics elements and the property sheets: an Edit method loads new pages from the
 * caller's structs, adds them in tab order and hands the sheet to Run. A false result returns
 * before the caller's structs are assigned, so cancelling changes nothing. After OK the pages are
 * read while the sheet is still in scope. InstallElementDialogs registers one long-lived instance
 * with the graphics host.
 */
#include "dialogs/ElementDialogs.h"
#include "dialogs/PeriRasterGraphDlg.h"

#include "dialogs/AxisPages.h"
#include "dialogs/ElementPages.h"
#include "dialogs/GraphPages.h"

#include <QApplication>

namespace {

// The axis title on the text page in its axis mode, with the distance shown.
CTextProp* NewAxisLabelPage(const CAxisLabelData& label, int mode)
{
    // The mode and the distance flag must be set before the page initialises, because
    // CTextProp::OnInitDialog reads them to relabel the combo and to keep or hide the distance
    // field.
    auto* page = new CTextProp(QStringLiteral("Label"));
    page->m_Mode = mode;
    page->m_DistanceShown = 1;
    page->m_Text = label.text;
    page->m_Font = label.font;
    page->m_Choice = label.showLabel;
    page->m_Distance = label.distance;
    return page;
}

void ReadAxisLabelPage(const CTextProp& page, CAxisLabelData& label)
{
    // Mirrors NewAxisLabelPage, so a label field added there needs its line here too. The mode and
    // the distance flag just steer the page and are not read back.
    label.text = page.m_Text;
    label.font = page.m_Font;
    label.showLabel = page.m_Choice;
    label.distance = page.m_Distance;
}

// Copies the whole struct, including the element pointer from which the page picks its labels and
// enabled fields.
CCoordPage* NewCoordPage(const CCoordData& location)
{
    auto* page = new CCoordPage;
    page->m_Data = location;
    return page;
}

} // namespace

QWidget* CElementDialogs::Owner() const
{
    // Looked up anew for each sheet, so without a set parent the sheet goes over the window active
    // at that moment. The result is null when no window is active.
    return m_Parent ? m_Parent : QApplication::activeWindow();
}

bool CElementDialogs::Run(CPropertySheet& sheet)
{
    if (m_RunSheet) return m_RunSheet(sheet);
    return sheet.DoModal();
}

CElementDialogs& InstallElementDialogs()
{
    // The static is built on the first call and lives until the program ends, so the pointer
    // registered below stays valid and repeated calls register the same object.
    static CElementDialogs dialogs;
    SetDefaultElementDialogs(&dialogs);
    return dialogs;
}

bool CElementDialogs::EditRectangle(CRectPropData& border, CCoordData& location)
{
    CPropertySheet sheet(QStringLiteral("Rectangle Properties"), Owner());
    auto* rect = new CRectProp;
    rect->m_Data = border;
    auto* coord = NewCoordPage(location);
    sheet.AddPage(rect);
    sheet.AddPage(coord);
    if (!Run(sheet)) return false;
    border = rect->m_Data;
    location = coord->m_Data;
    return true;
}

bool CElementDialogs::EditText(CTextPropData& text, CCoordData* location)
{
    CPropertySheet sheet(QStringLiteral("Edit Text Element"), Owner());
    auto* page = new CTextProp;
    page->m_Mode = TEXT_PAGE_ELEMENT;
    page->m_Text = text.text;
    page->m_Font = text.font;
    page->m_Choice = text.orientation;
    sheet.AddPage(page);
    // A null location means no Location tab; coord then stays null and also skips the copy back.
    CCoordPage* coord = location ? NewCoordPage(*location) : nullptr;
    if (coord) sheet.AddPage(coord);
    if (!Run(sheet)) return false;
    text.text = page->m_Text;
    text.font = page->m_Font;
    // A negative index, a combo's value for no selection, is stored as 0 (Horizontal); 1 stays
    // Vertical.
    text.orientation = page->m_Choice < 0 ? 0 : page->m_Choice;
    if (coord) *location = coord->m_Data;
    return true;
}

bool CElementDialogs::EditLine(CLinePropData& line, CCoordData& location)
{
    CPropertySheet sheet(QStringLiteral("Line Edit"), Owner());
    auto* page = new CLineProp;
    page->m_Data = line;
    auto* coord = NewCoordPage(location);
    sheet.AddPage(page);
    sheet.AddPage(coord);
    if (!Run(sheet)) return false;
    line = page->m_Data;
    if (line.line.style < 0) line.line.style = 0;
    if (line.arrow < 0) line.arrow = 0;
    location = coord->m_Data;
    return true;
}

bool CElementDialogs::EditGraph(CGraphPropData& graph, CRectPropData& border, CGraphGridData& grid)
{
    CPropertySheet sheet(QStringLiteral("Single Graph"), Owner());
    // A perievent raster's graph shows the raster page, which edits a copy.
    CGraphPropData raster = graph;
    // Stays null in the raster case, which is how the code after Run tells which page was shown.
    CGraphProp2* page = nullptr;
    if (graph.editAsRaster) {
        sheet.AddPage(new CPeriRasterGraphDlg(raster));
    } else {
        page = new CGraphProp2;
        page->m_Line = graph.line;
        page->m_FillColor = graph.fillColor;
        page->m_GraphStyle = graph.graphStyle;
        page->m_FillUnder = graph.fillUnder;
        sheet.AddPage(page);
    }
    auto* rect = new CRectProp;
    rect->m_Data = border;
    auto* gridPage = new CGraphGrid;
    gridPage->m_Data = grid;
    sheet.AddPage(rect);
    sheet.AddPage(gridPage);
    if (!Run(sheet)) return false;
    // The ordinary page carries four fields, so the others in graph keep their values; the raster
    // copy replaces the struct whole.
    if (page) {
        graph.line = page->m_Line;
        graph.fillColor = page->m_FillColor;
        graph.graphStyle = page->m_GraphStyle;
        graph.fillUnder = page->m_FillUnder;
    } else {
        graph = raster;
    }
    border = rect->m_Data;
    grid = gridPage->m_Data;
    return true;
}

bool CElementDialogs::EditXAxis(CAxisLabelData& label, CAxisLineData& line, CAxisNumericsData& numerics,
                                CCoordData& location)
{
    CPropertySheet sheet(QStringLiteral("X Axis Properties"), Owner());
    CTextProp* labelPage = NewAxisLabelPage(label, TEXT_PAGE_X_TITLE);
    auto* linePage = new CXLineProp;
    linePage->m_Data = line;
    auto* numPage = new CXNumProp;
    numPage->m_Data = numerics;
    auto* coord = NewCoordPage(location);
    sheet.AddPage(labelPage);
    sheet.AddPage(linePage);
    sheet.AddPage(numPage);
    sheet.AddPage(coord);
    if (!Run(sheet)) return false;
    ReadAxisLabelPage(*labelPage, label);
    line = linePage->m_Data;
    numerics = numPage->m_Data;
    location = coord->m_Data;
    return true;
}

bool CElementDialogs::EditYAxis(CAxisLabelData& label, CAxisLineData& line, CAxisNumericsData& numerics,
                                CAxisRangeData& range, CCoordData& location)
{
    CPropertySheet sheet(QStringLiteral("Y Axis Properties"), Owner());
    CTextProp* labelPage = NewAxisLabelPage(label, TEXT_PAGE_Y_TITLE);
    auto* linePage = new CXLineProp;
    linePage->m_XForm = 0;
    linePage->m_Data = line;
    auto* numPage = new CYNumProp;
    numPage->m_Data = numerics;
    auto* rangePage = new CYAxisMinMaxPage;
    rangePage->m_Data = range;
    auto* coord = NewCoordPage(location);
    sheet.AddPage(labelPage);
    sheet.AddPage(linePage);
    sheet.AddPage(numPage);
    sheet.AddPage(rangePage);
    sheet.AddPage(coord);
    if (!Run(sheet)) return false;
    ReadAxisLabelPage(*labelPage, label);
    line = linePage->m_Data;
    // The Y axis's range and tick-label fields are not on its page.
    const CAxisNumericsData before = numerics;
    // Takes the page's struct whole, then puts back five fields from the snapshot, which must be
    // taken before this assignment. If minimum was 5 it is 5 again afterwards, whatever the page
    // held; the range page returns its values through range instead.
    numerics = numPage->m_Data;
    numerics.minimumAuto = before.minimumAuto;
    numerics.maximumAuto = before.maximumAuto;
    numerics.minimum = before.minimum;
    numerics.maximum = before.maximum;
    numerics.ticksNumerics = before.ticksNumerics;
    range = rangePage->m_Data;
    location = coord->m_Data;
    return true;
}
