#pragma once
// "Plexon On-line Options": the update interval, the analysis delay, the
// automatic reset and the names of strobed events of the Plexon online
// client. The dialog edits a copy; OK checks every field first.
#include "io/online/PlexonOnline.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;

struct COnlineOpValues {
  CPlexonOnlineOptions m_Options;
  CPlexonImportOptions m_Plexon; // the names of strobed events are the Plexon readers'
  int m_OnlineDelay = 20; // "General"/"OnlineDelay", ms
};

class COnlineOpDlg : public QDialog {
public:
  explicit COnlineOpDlg(const COnlineOpValues& values, QWidget* parent = nullptr);

  const COnlineOpValues& Values() const { return m_Values; }
  // The controls by their dialog ids, for the tests.
  QLineEdit* UpdateEdit() const { return m_Update; }
  QLineEdit* DelayEdit() const { return m_Delay; }
  QLineEdit* MinutesEdit() const { return m_Minutes; }
  QLineEdit* LengthEdit() const { return m_Length; }
  QButtonGroup* ResetGroup() const { return m_ResetGroup; }
  QComboBox* FormatCombo() const { return m_Format; }

  // Shows the dialog; on OK the values take the fields.
  static bool Run(COnlineOpValues& values, QWidget* parent);

  void accept() override;

private:
  COnlineOpValues m_Values;
  QLineEdit* m_Update = nullptr;
  QLineEdit* m_Delay = nullptr;
  QButtonGroup* m_ResetGroup = nullptr;
  QLineEdit* m_Minutes = nullptr;
  QLineEdit* m_ResetEvent = nullptr;
  QLineEdit* m_ResetStrobe = nullptr;
  QCheckBox* m_CreateStrobed = nullptr;
  QLineEdit* m_Prefix = nullptr;
  QComboBox* m_Format = nullptr;
  QLineEdit* m_Length = nullptr;
  QCheckBox* m_SelectAll = nullptr;
  QCheckBox* m_Positions = nullptr;
};
