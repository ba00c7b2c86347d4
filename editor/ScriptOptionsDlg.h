#pragma once
// "Options": whether Run saves the script to its own file first.

#include <QDialog>

#include <functional>

class QCheckBox;

namespace qelscript {

class CScriptOptionsDlg : public QDialog {
  Q_OBJECT
public:
  explicit CScriptOptionsDlg(QWidget* parent = nullptr);
  // Shows the box with m_SaveBeforeRun; OK copies the box back.
  int Run();
  QCheckBox* SaveBox() const { return m_SaveBox; }

  int m_SaveBeforeRun = 1;
  // Tests answer the dialog here, once it is shown.
  static std::function<void(CScriptOptionsDlg&)> s_OnShown;

private:
  QCheckBox* m_SaveBox;
};

} // namespace qelscript
