/*
 * Lays out the grid of a continuous-data sheet and keeps its page chooser in step with the sheet
 * object. LayoutGrid runs once after the base class has initialized and again for document hints
 * that call for a rebuild: the sheet works out its layout, the model follows, then the frozen
 * areas and the chooser are set from the result. Closing the chooser's list goes through
 * OnComboCloseUp, which has the sheet change page and then refreshes the cells.
 */
#include "views/data/SlowDataView.h"

#include "models/sheets/ContinuousSheet.h"
#include "qtplatform/MessageBox.h"
#include "views/data/DataView.h"
#include "widgets/MyComboBox.h"
#include "widgets/sheets/SheetModel.h"

#include <QHeaderView>

#include <new>

CSlowDataView::CSlowDataView(CQelDoc* doc, QWidget* parent)
    : CSheetView(doc, std::make_unique<CContinuousSheet>(doc), DocViewKind::Other, parent) {
  setObjectName(QStringLiteral("ContinuousSheet"));
}

// The unchecked cast holds because the constructor hands the base class a CContinuousSheet.
CContinuousSheet* CSlowDataView::ContSheet() const { return static_cast<CContinuousSheet*>(Sheet()); }

void CSlowDataView::OnInitialUpdate() {
  CSheetView::OnInitialUpdate();
  LayoutGrid();
}

void CSlowDataView::OnActivateView(bool) {}

void CSlowDataView::LayoutGrid() {
  CContinuousSheet* sheet = ContSheet();
  try {
    sheet->m_LabelColor = LabelColor();
    sheet->LayoutGrid();
    Model()->Sync();
  } catch (const std::bad_alloc&) {
    QelMessageBox(this, kIconExclamation,
                  "Unable to initialize 'Continuous' data sheet.\nNot enough memory to store grid information.");
    // After a failure the header width, frozen areas and chooser keep their earlier state, since
    // they are set from a finished layout only.
    return;
  } catch (...) {
    QelMessageBox(this, kIconExclamation, "Unable to initialize 'Continuous' data sheet.");
    return;
  }
  Table()->verticalHeader()->setFixedWidth(CContinuousSheet::kHeaderColumnWidth);
  SetRowHeight(1, CContinuousSheet::kTitleRowHeight);
  SetFrozenRows(sheet->FrozenRows());
  SetFrozenColumns(sheet->FrozenColumns());
  if (sheet->m_bPaged) {
    Table()->setColumnWidth(0, CContinuousSheet::kChooserColumnWidth);
    // A reset of the model takes the chooser with the other cell widgets.
    m_pChooser = qobject_cast<CMyComboBox*>(CellWidget(kChooserRow, 1));
    if (!m_pChooser) {
      m_pChooser = new CMyComboBox;
      m_pChooser->setObjectName(QStringLiteral("PageChooser"));
      m_pChooser->SetOwner([this](int command) { OnComboCloseUp(command); });
      SetCellWidget(kChooserRow, 1, m_pChooser);
    }
    // Clearing and filling a combo box moves its current index; with signals blocked no listener
    // takes that for a choice.
    m_pChooser->blockSignals(true);
    m_pChooser->clear();
    for (const std::string& entry : sheet->PageEntries())
      m_pChooser->addItem(QString::fromStdString(entry));
    m_pChooser->setCurrentIndex(sheet->m_nPageChoice);
    m_pChooser->blockSignals(false);
  } else if (m_pChooser) {
    // The grid deletes the widget it held.
    SetCellWidget(kChooserRow, 1, nullptr);
    m_pChooser = nullptr;
  }
  SyncFrozenGeometry();
}

void CSlowDataView::OnComboCloseUp(int command) {
  if (command != kMyComboCloseUpCommand || !m_pChooser)
    return;
  // If the sheet turns the page down, the current cell and the contents stay as they are.
  if (!ContSheet()->ChoosePage(m_pChooser->currentIndex()))
    return;
  Table()->setCurrentIndex(Model()->index(1, 0));
  Model()->RefreshAll();
}

void CSlowDataView::OnDocumentUpdate(int hint) {
  // A hint that comes before initialization can be dropped, because OnInitialUpdate does the full
  // layout itself.
  if (!IsInitialized() || !DataSheetHintRebuilds(hint, EditorScriptRunning()))
    return;
  LayoutGrid();
}

bool CSlowDataView::IsCommandEnabled(int id) const {
  if (id == ID_SHEET_COPY)
    return SelectionRuleEnabled();
  if (id == ID_SHEET_CUT || id == ID_SHEET_PASTE)
    return false;
  return CSheetView::IsCommandEnabled(id);
}

bool CSlowDataView::OnSheetKey(QKeyEvent* e) { return RouteEditKey(*this, e); }
