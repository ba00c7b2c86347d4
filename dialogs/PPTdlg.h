#pragma once
#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Export Graphics to Power Point": the presentation, the slide's title and
// comment and the three optional text boxes. The caller fills the members,
// runs the dialog and reads them after OK.
class CPPTdlg : public QDialog {
  Q_OBJECT
public:
  explicit CPPTdlg(QWidget* parent = nullptr);

  QString m_Comment;
  QString m_Presentation;
  QString m_SlideTitle;
  int m_AddPath = 0;
  int m_AddParameters = 0;
  int m_AddDate = 0;

  // The file chooser of Browse: the chosen path, or empty for Cancel. Tests
  // replace it.
  std::function<QString(QWidget* parent, const QString& current)> m_ChoosePresentation;

  int exec() override;
  void accept() override;

  QPlainTextEdit* CommentField() const { return m_CommentEdit; }
  QLineEdit* PresentationField() const { return m_PresentationEdit; }
  QLineEdit* TitleField() const { return m_TitleEdit; }
  QCheckBox* PathBox() const { return m_PathBox; }
  QCheckBox* ParametersBox() const { return m_ParametersBox; }
  QCheckBox* DateBox() const { return m_DateBox; }
  QPushButton* BrowseButton() const { return m_Browse; }

  void MembersToControls();
  void ControlsToMembers();
  void OnBrowse();

protected:
  // Enter in the comment is OK, as in every field; Ctrl+Enter breaks the line.
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QPlainTextEdit* m_CommentEdit = nullptr;
  QLineEdit* m_PresentationEdit = nullptr;
  QLineEdit* m_TitleEdit = nullptr;
  QCheckBox* m_PathBox = nullptr;
  QCheckBox* m_ParametersBox = nullptr;
  QCheckBox* m_DateBox = nullptr;
  QPushButton* m_Browse = nullptr;
};
