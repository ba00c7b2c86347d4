#pragma once
// "Export Graphics to Power Point": the presentation, the slide's title and
// comment and the text boxes to add.
#include "dialogs/FieldDialog.h"

#include <string>

class QLineEdit;
class QPlainTextEdit;

class CPPTdlg : public CFieldDialog {
public:
    explicit CPPTdlg(QWidget* parent = nullptr);
    std::string m_Comment;
    std::string m_Presentation;
    std::string m_Title;
    int m_AddPath = 0;
    int m_AddPars = 0;
    int m_AddDate = 0;
    void OnBrowse();
    QPlainTextEdit* CommentBox() const { return m_CommentBox; }

protected:
    void OnInitDialog() override;
    bool OnOK() override;
    // Enter is OK in the comment too; Ctrl+Enter breaks the line.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* m_CommentBox;
};
