/*
 * Shows one waveform variable at a time in a sheet and lets a drop-down list inside the grid pick
 * it. FillChooser builds the list from the sheet's entries after initialization and after each
 * document hint. When the list closes, OnComboCloseUp passes the chosen index to the sheet and
 * refreshes the model.
 */
#include "views/data/WaveDataView.h"

#include "models/sheets/WaveformsSheet.h"
#include "views/data/DataView.h"
#include "widgets/MyComboBox.h"
#include "widgets/sheets/SheetModel.h"

CWaveDataView::CWaveDataView(CQelDoc* doc, QWidget* parent)
    : CSheetView(doc, std::make_unique<CWaveformsSheet>(doc), DocViewKind::WaveformData, parent) {
  setObjectName(QStringLiteral("WaveformsSheet"));
}

CWaveformsSheet* CWaveDataView::WaveSheet() const { return static_cast<CWaveformsSheet*>(Sheet()); }

void CWaveDataView::OnInitialUpdate() {
  CSheetView::OnInitialUpdate();
  SetFrozenRows(CWaveformsSheet::kFrozenRows);
  SetFrozenColumns(CWaveformsSheet::kFrozenColumns);
  FillChooser();
}

void CWaveDataView::FillChooser() {
  // OnDocumentUpdate calls this for every hint, so it can run before there is a grid to hold the
  // chooser.
  if (!IsInitialized())
    return;
  // A reset of the model takes the chooser with the other cell widgets.
  m_pChooser = qobject_cast<CMyComboBox*>(CellWidget(1, 1));
  if (!m_pChooser) {
    m_pChooser = new CMyComboBox;
    m_pChooser->setObjectName(QStringLiteral("VariableChooser"));
    m_pChooser->SetOwner([this](int command) { OnComboCloseUp(command); });
    SetCellWidget(1, 1, m_pChooser);
  }
  // Refilling must not look like a choice by the user, so signals stay blocked until the sheet's
  // own index is back.
  m_pChooser->blockSignals(true);
  m_pChooser->clear();
  for (const std::string& name : WaveSheet()->ChooserEntries())
    m_pChooser->addItem(QString::fromStdString(name));
  m_pChooser->setCurrentIndex(WaveSheet()->m_nVariable);
  m_pChooser->blockSignals(false);
}

void CWaveDataView::OnDocumentUpdate(int hint) {
  // The base class goes first: if it resets the model the chooser is lost, and FillChooser then
  // makes a new one.
  CSheetView::OnDocumentUpdate(hint);
  FillChooser();
}

void CWaveDataView::OnComboCloseUp(int command) {
  if (command != kMyComboCloseUpCommand || !m_pChooser)
    return;
  WaveSheet()->ChooseVariable(m_pChooser->currentIndex());
  Model()->RefreshAll();
}

bool CWaveDataView::IsCommandEnabled(int id) const {
  if (id == ID_SHEET_CUT || id == ID_SHEET_PASTE)
    return false;
  return CSheetView::IsCommandEnabled(id);
}

bool CWaveDataView::OnSheetKey(QKeyEvent* e) { return RouteEditKey(*this, e); }
