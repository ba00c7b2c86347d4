#pragma once
#include "views/data/SheetView.h"

class CMyComboBox;
class CWaveformsSheet;

// The "Waveforms" sheet (CWaveformsSheet): one waveform variable at a time,
// chosen in the drop-down list of the top-left cell; read-only.
class CWaveDataView : public CSheetView {
  Q_OBJECT
public:
  explicit CWaveDataView(CQelDoc* doc, QWidget* parent = nullptr);
  CWaveformsSheet* WaveSheet() const;
  CMyComboBox* VariableChooser() const { return m_pChooser; }

  void OnInitialUpdate() override;
  void OnDocumentUpdate(int hint) override;
  bool IsCommandEnabled(int id) const override;
  bool OnSheetKey(QKeyEvent* e) override;
  void OnComboCloseUp(int command);

private:
  void FillChooser();
  CMyComboBox* m_pChooser = nullptr;
};
