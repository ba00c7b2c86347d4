/*
 * Builds a property sheet with one page for each page of an analysis sheet and brings the user's
 * edits back into it. Ordinary pages get the sheet itself and ask RunPageDialog for their
 * sub-dialogs by name, while the Excel page and the line and fill page work on copies that accept
 * puts back. Run ties it together: construct, InitPages, then either the hook or the modal loop.
 */
#include "dialogs/AnalysisSheetDlg.h"

#include <QFileDialog>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

#include "analyses/ParameterNames.h"
#include "block/AnalysisSheet.h"
#include "dialogs/ExcelPage.h"
#include "dialogs/GraphPages.h"
#include "dialogs/HistPeakDlg.h"
#include "dialogs/MarkersDlgGrid.h"
#include "dialogs/PeriRasterBackgroundDlg.h"
#include "dialogs/PeriRasterGraphDlg.h"
#include "dialogs/RowParDlg.h"
#include "dialogs/TableChooserDlg.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "widgets/AnalysisPageWidget.h"

namespace {

// Made at the first call, so a hook can be set even while other static objects are still being
// initialised.
CAnalysisSheetDlg::RunHook& Hook()
{
  static CAnalysisSheetDlg::RunHook hook;
  return hook;
}

} // namespace

CAnalysisSheetDlg::CAnalysisSheetDlg(CAnalysisSheet& sheet, std::vector<CPar*> selection, QWidget* parent)
    : CPropertySheet(QStringLiteral("Analysis Properties"), parent), m_Sheet(sheet), m_Selection(std::move(selection))
{
  // F1 on a page without a topic of its own shows the analysis's.
  setProperty("analysisType", sheet.GetType());
  for (int p = 0; p < sheet.PageCount(); ++p) {
    const AnalysisPageDesc& desc = *sheet.GetPage(p).desc;
    // A null entry goes in for every page, and only the last branch replaces it, so an index into
    // m_Pages is the page's index in the sheet.
    m_Pages.push_back(nullptr);
    // The order of the tests decides: a page with both the raster graph rule and the graph rule
    // becomes a raster graph page.
    if (desc.rules & kRuleRasterGraph) {
      AddPage(new CPeriRasterGraphDlg(sheet.m_Graph));
    } else if (std::string(desc.className) == "CExcelPage") {
      m_ExcelPageIndex = p;
      m_ExcelPage = new CExcelPage;
      m_ExcelPage->m_DiagonalsAvailable = sheet.m_ExcelDiagonals ? 1 : 0;
      m_ExcelPage->m_SendChoice = sheet.Value(p, sheet.FindField(p, ParamName::kSendToExcel)).i;
      m_ExcelPage->m_SheetName = QString::fromStdString(sheet.Value(p, sheet.FindField(p, ParamName::kSheetName)).s);
      m_ExcelPage->m_TopLeftCell = QString::fromStdString(sheet.Value(p, sheet.FindField(p, ParamName::kTopLeft)).s);
      // The members must be filled before this call, which carries them into the controls; accept
      // goes the other way with ControlsToMembers.
      m_ExcelPage->MembersToControls();
      auto* holder = new CPropertyPage(QStringLiteral("Excel"));
      auto* layout = new QVBoxLayout(holder);
      layout->setContentsMargins(0, 0, 0, 0);
      // The layout makes the holder the parent of the Excel page, which is then deleted along with
      // it.
      layout->addWidget(m_ExcelPage);
      AddPage(holder);
    } else if (desc.rules & kRuleGraph) {
      m_GraphPage = new CGraphProp3;
      m_GraphPage->m_Line = sheet.m_Graph.line;
      m_GraphPage->m_FillColor = sheet.m_Graph.fillColor;
      m_GraphPage->m_GraphStyle = sheet.m_Graph.graphStyle;
      m_GraphPage->m_FillUnder = sheet.m_Graph.fillUnder;
      AddPage(m_GraphPage);
    } else {
      m_Pages.back() = new CAnalysisPageWidget(
          sheet, p, [this](CAnalysisPageWidget& w, const std::string& dialog) { RunPageDialog(w, dialog); });
      AddPage(m_Pages.back());
    }
  }
}

// Null for an index out of range and also for the raster graph, Excel and graph pages, so callers
// must test the result.
CAnalysisPageWidget* CAnalysisSheetDlg::Page(int index) const
{
  return index >= 0 && index < static_cast<int>(m_Pages.size()) ? m_Pages[static_cast<size_t>(index)] : nullptr;
}

void CAnalysisSheetDlg::accept()
{
  CPropertySheet::accept();
  // The base class may keep the dialog open; the copied values then stay out of the sheet until a
  // later accept succeeds.
  if (result() != QDialog::Accepted)
    return;
  if (m_ExcelPage) {
    const int p = m_ExcelPageIndex;
    m_ExcelPage->ControlsToMembers();
    // A negative choice is stored as 0: -1 becomes 0, while 2 stays 2.
    m_Sheet.Value(p, m_Sheet.FindField(p, ParamName::kSendToExcel)).i = std::max(m_ExcelPage->m_SendChoice, 0);
    m_Sheet.Value(p, m_Sheet.FindField(p, ParamName::kSheetName)).s = m_ExcelPage->m_SheetName.toStdString();
    m_Sheet.Value(p, m_Sheet.FindField(p, ParamName::kTopLeft)).s = m_ExcelPage->m_TopLeftCell.toStdString();
  }
  if (!m_GraphPage)
    return;
  m_Sheet.m_Graph.line = m_GraphPage->m_Line;
  m_Sheet.m_Graph.fillColor = m_GraphPage->m_FillColor;
  m_Sheet.m_Graph.graphStyle = m_GraphPage->m_GraphStyle;
  m_Sheet.m_Graph.fillUnder = m_GraphPage->m_FillUnder;
}

// Picks the dialog by the name the page passes in; an unknown name does nothing, and neither does
// a sheet that has no object for the dialog to edit.
void CAnalysisSheetDlg::RunPageDialog(CAnalysisPageWidget& page, const std::string& dialog)
{
  CQelDoc* doc = m_Sheet.GetDocument();
  if (dialog == "CFilterSelDlg") {
    if (CPar* filters = m_Sheet.GetObject(ParamName::kIntervalFilter))
      CFilterSelDlg::Run(*filters, doc, this);
  } else if (dialog == "CRefSelDlg") {
    if (CPar* refs = m_Sheet.GetObject(ParamName::kReference))
      CRefSelDlg::Run(*refs, doc, m_Selection, this);
  } else if (dialog == "CRowParDlg") {
    if (CPar* range = m_Sheet.GetObject(ParamName::kXMinSec))
      CRowParDlg::Run(*range, this);
  } else if (dialog == "CPeriRasterBackgroundDlg") {
    if (CPar* background = m_Sheet.GetObject(ParamName::kBackgroundIntervals))
      CPeriRasterBackgroundDlg::Run(*background, doc, this);
  } else if (dialog == "CMarkersDlgGrid") {
    if (CPar* markers = m_Sheet.GetObject(ParamName::kMarkers)) {
      CMarkersDlgGrid markersDlg(this);
      markersDlg.m_pDoc = doc;
      markersDlg.m_pMarkers = markers;
      markersDlg.DoModal();
    }
  } else if (dialog == "CHistPeakDlg") {
    const int p = page.PageIndex();
    // Gives a reference into the sheet, so the same lambda reads the values for the dialog and
    // stores them afterwards. It looks on the page that asked, not on the whole sheet.
    auto value = [&](ParameterName name) -> SheetFieldValue& { return m_Sheet.Value(p, m_Sheet.FindField(p, name)); };
    CHistPeakData data{value(ParamName::kBackground).i, value(ParamName::kPeakWidthBins).i,
                       value(ParamName::kLeftShoulderLessThan).d, value(ParamName::kRightShoulderMoreThan).d};
    // The dialog edits a copy, so the four fields change together when it returns true and not at
    // all otherwise.
    if (CHistPeakDlg::Run(data, this)) {
      value(ParamName::kBackground).i = data.background;
      value(ParamName::kPeakWidthBins).i = data.peakWidth;
      value(ParamName::kLeftShoulderLessThan).d = data.leftShoulder;
      value(ParamName::kRightShoulderMoreThan).d = data.rightShoulder;
    }
  } else if (dialog == "Browse") {
    const int p = page.PageIndex();
    const int field = m_Sheet.FindField(p, ParamName::kStimSequenceFile);
    const QString path = QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("All files (*.*)"));
    // A cancelled file dialog gives an empty path, which leaves the stored file name as it was.
    if (field >= 0 && !path.isEmpty())
      m_Sheet.Value(p, field).s = path.toStdString();
  }
}

int CAnalysisSheetDlg::Run(CAnalysisSheet& sheet, std::vector<CPar*> selection, QWidget* parent)
{
  CAnalysisSheetDlg dialog(sheet, std::move(selection), parent);
  dialog.InitPages();
  // A hook takes the place of the modal loop and its return value becomes the result. It runs
  // after InitPages, so it gets the dialog at the same stage as the user would.
  if (Hook())
    return Hook()(dialog);
  return dialog.DoModal() ? 1 : 0;
}

// The hook stays for all later runs until it is replaced; setting an empty one brings the modal
// dialog back.
void CAnalysisSheetDlg::SetRunHook(RunHook hook) { Hook() = std::move(hook); }
