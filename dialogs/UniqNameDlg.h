#pragma once
#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QLineEdit;

// "New Variable Name": tells that a result name is taken and offers to make
// names unique from now on. Only the check box counts, however it closes.
class CUniqNameDlg : public QDialog {
  Q_OBJECT
public:
  explicit CUniqNameDlg(QWidget* parent = nullptr);

  // Set before the dialog runs; m_Check is read after it.
  std::string m_Name;
  int m_Check = 0;

  void InitDialog();
  void done(int result) override;

  QCheckBox* CheckBox() const { return m_CheckBox; }

protected:
  void showEvent(QShowEvent* e) override;

private:
  QLineEdit* m_NameEdit;
  QCheckBox* m_CheckBox;
};

// Shows the dialog for the name; returns the check box (0 or 1).
int AskUniqueName(const std::string& name, int generate, QWidget* parent = nullptr);
// Tests answer instead of the dialog: the hook gets it filled and returns
// the check box.
void SetUniqNameDlgHook(std::function<int(CUniqNameDlg&)> hook);
