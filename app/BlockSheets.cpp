/*
 * Connects the block code and the control grid to the dialogs that edit their data.
 * InstallBlockSheets registers one host object for block properties, color scales, analysis sheets
 * and page settings, and one callback per kind of list the grid can open. Dialogs started through
 * the host get the main window as parent, while the grid's callbacks pass on the parent they
 * receive. The host keeps no state of its own: it reads and writes the application object and
 * falls back to neutral values when there is none.
 */
#include "app/BlockSheets.h"

#include "app/ControlGrid.h"
#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "block/AnalysisSheet.h"
#include "block/Block.h"
#include "block/BlockHost.h"
#include "dialogs/AnalysisSheetDlg.h"
#include "dialogs/BlockPropertiesDlg.h"
#include "dialogs/ColorScaleDlg.h"
#include "dialogs/EpochsDlg.h"
#include "dialogs/MarkersDlgGrid.h"
#include "dialogs/PeriRasterBackgroundDlg.h"
#include "dialogs/RowParDlg.h"
#include "dialogs/TableChooserDlg.h"
#include "document/QelDoc.h"
#include "views/graph/QelView.h"

namespace {

QWidget* Owner()
{
  CQelApp* app = CQelApp::Get();
  return app ? static_cast<QWidget*>(app->MainFrame()) : nullptr;
}

// What "Add All Variables Selected for Analysis" takes: the variables of the
// active graph window of the document, else the document's selection.
std::vector<CPar*> SelectionFor(IDocData* doc)
{
  // The active view counts only when it shows this same document; a graph window of another
  // document falls through to the selection below. A null doc, or one that is not a CQelDoc, then
  // gives an empty list.
  CQelApp* app = CQelApp::Get();
  if (auto* view = app ? dynamic_cast<CQelView*>(app->GetActiveView()) : nullptr)
    if (static_cast<IDocData*>(view->Document()) == doc)
      return view->Variables();
  std::vector<CPar*> vars;
  if (auto* qelDoc = dynamic_cast<CQelDoc*>(doc))
    for (int i = 0; i < qelDoc->GetSelectedVarCount(); ++i)
      vars.push_back(qelDoc->GetSelectedVar(i));
  return vars;
}

class CQtBlockHost : public IBlockHost {
public:
  bool EditBlockProperties(CBlockPropData& data) override { return CBlockPropertiesDlg::Run(data, Owner()) != 0; }
  bool EditColorScale(CColorScaleData& data) override
  {
    // The dialog's data is copied back only on acceptance, so after a cancel the caller's data is
    // as it was.
    CColorScaleDlg dlg(data, Owner());
    if (dlg.exec() != QDialog::Accepted)
      return false;
    data = dlg.Data();
    return true;
  }
  int RunAnalysisSheet(CAnalysisSheet& sheet) override
  {
    // While the crosscorrelogram's sheet is shown its pages' help leads to
    // the crosscorrelogram's topic.
    constexpr int kCrosscorrelogramType = 4;
    CQelApp* app = CQelApp::Get();
    // The earlier value is kept and put back rather than cleared, so a sheet opened while another
    // is up does not disturb it: with 1 set by an outer type 4 sheet, an inner sheet of another
    // type sets 0 and leaves 1 again.
    const int flag = app ? app->m_CrosscorrHelpFlag : 0;
    if (app)
      app->m_CrosscorrHelpFlag = sheet.GetType() == kCrosscorrelogramType ? 1 : 0;
    // Meanwhile the status says that the dialog waits, not that Velmora is ready.
    if (app)
      app->NoteBoxWaits(true);
    const int result = CAnalysisSheetDlg::Run(sheet, SelectionFor(sheet.GetDocument()), Owner());
    if (app) {
      app->NoteBoxWaits(false);
      app->m_CrosscorrHelpFlag = flag;
    }
    return result;
  }
  bool IsNewWindowAllowed() const override
  {
    CQelApp* app = CQelApp::Get();
    return app && app->m_NewWindowAllowed;
  }
  std::string GetPageFooterRight() const override
  {
    CQelApp* app = CQelApp::Get();
    return app ? app->m_Options.m_FRight : std::string();
  }
  void SetPageFooterRight(const std::string& text) override
  {
    if (CQelApp* app = CQelApp::Get())
      app->m_Options.m_FRight = text;
  }
};

} // namespace

void InstallBlockSheets(CQelApp&)
{
  // Static because SetBlockHost receives only its address, which has to stay valid after this
  // function returns.
  static CQtBlockHost host;
  SetBlockHost(&host);
  CControlGrid::SetListDialog(GridListDialog::RowParameter, [](CPar& list, IDocData*, IGridView*, QWidget* parent) {
    return CRowParDlg::Run(list, parent);
  });
  CControlGrid::SetListDialog(GridListDialog::FilterList, [](CPar& list, IDocData* doc, IGridView*, QWidget* parent) {
    return CFilterSelDlg::Run(list, doc, parent);
  });
  CControlGrid::SetListDialog(GridListDialog::ReferenceList,
                              [](CPar& list, IDocData* doc, IGridView*, QWidget* parent) {
                                return CRefSelDlg::Run(list, doc, SelectionFor(doc), parent);
                              });
  CControlGrid::SetListDialog(GridListDialog::PeriRasterBackground,
                              [](CPar& list, IDocData* doc, IGridView*, QWidget* parent) {
                                return CPeriRasterBackgroundDlg::Run(list, doc, parent);
                              });
  CControlGrid::SetListDialog(GridListDialog::Markers, [](CPar& list, IDocData* doc, IGridView*, QWidget* parent) {
    CMarkersDlgGrid dlg(parent);
    dlg.m_pDoc = doc;
    dlg.m_pMarkers = &list;
    return dlg.DoModal() ? 1 : 0;
  });
  CControlGrid::SetListDialog(GridListDialog::Epochs, [](CPar& list, IDocData* doc, IGridView*, QWidget* parent) {
    // Without a document there is no timestamp frequency to ask for, so 1.0 is passed.
    return CEpochsDlg::Run(list, doc ? doc->GetTimestampFrequency() : 1.0, parent);
  });
}
