#pragma once
#include <QDialog>

#include <functional>
#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;

// "File Type Unknown": asks which kind of data file a path holds. The
// result is the selected line of the list, which is the file's
// ImportFileType code.
class CFileTypeDlg : public QDialog {
  Q_OBJECT
public:
  explicit CFileTypeDlg(const std::string& path, QWidget* parent = nullptr);

  int GetFileType() const;
  void SetFileType(int type);

  // Opens the "Data File Extensions" dialog; the button is disabled while
  // the program has none.
  void SetEditExtensions(std::function<void(QWidget* parent)> edit);

  QComboBox* TypeList() const { return m_Types; }
  QLineEdit* PathField() const { return m_Path; }
  QPushButton* EditExtensionsButton() const { return m_EditButton; }

private:
  QComboBox* m_Types = nullptr;
  QLineEdit* m_Path = nullptr;
  QPushButton* m_EditButton = nullptr;
  std::function<void(QWidget*)> m_EditExtensions;
};
