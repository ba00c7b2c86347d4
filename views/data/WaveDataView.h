#pragma once
#include "widgets/MyComboBox.h"
#include "views/data/SheetView.h"

#include <QPointer>

class CWaveformsSheet;

// The "Waveforms" sheet (CWaveformsSheet): one waveform variable at a time,
// chosen in the drop-down list of the top-left cell; read-only. The chooser's
// and the timestamp's columns stay in view while the points scroll.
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
  QPointer<CMyComboBox> m_pChooser;
};
