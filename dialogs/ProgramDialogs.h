#pragma once
// Dialogs of the program as a whole: About with What's New, the message
// dialog used without a main window, the graph-layout notice, the new
// selection question and the font autoscale notice.
#include "dialogs/FieldDialog.h"

#include <string>

class CHLinkCtrl;
class QLabel;
class QPlainTextEdit;

// The About box's link targets; an empty one is not shown.
struct CAboutLinks {
    std::string m_HomePage;
    std::string m_OrderPage;
    std::string m_SupportMail;
    std::string m_InfoMail;
    std::string m_ResellerMail;
};

// "About Velmora®".
class CAboutDlg : public CFieldDialog {
public:
    CAboutDlg(const CAboutLinks& links, const std::string& version, const std::string& whatsNewPath,
              QWidget* parent = nullptr);
    void OnWhatsNew();
    // The links by their order: home page, ordering page, support mail,
    // information mail, reseller mail.
    CHLinkCtrl* Link(int i) const { return m_Links[i]; }
    QLabel* VersionLabel() const { return m_Version; }
    QPushButton* WhatsNewButton() const { return m_WhatsNew; }

private:
    CHLinkCtrl* m_Links[5] = {};
    QLabel* m_Version;
    QPushButton* m_WhatsNew;
    std::string m_WhatsNewPath;
};

// "What's New in Velmora": the text of "whatsnew.txt".
class CWhatsNewDlg : public CFieldDialog {
public:
    CWhatsNewDlg(const std::string& path, QWidget* parent = nullptr);
    QPlainTextEdit* TextBox() const { return m_Box; }

protected:
    void OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* m_Box;
    std::string m_Path;
};

// "Velmora": a message when no main window can show it.
class CMessageBoxDlg : public CFieldDialog {
public:
    explicit CMessageBoxDlg(QWidget* parent = nullptr);
    std::string m_Message;

protected:
    void OnInitDialog() override;

private:
    QLabel* m_Label;
};

// "Switching View Mode".
class CSwitchDlg : public CFieldDialog {
public:
    explicit CSwitchDlg(QWidget* parent = nullptr);
    int m_DontShow = 0;
};

// "New Selection Mode": whether a new selection applies to this view or to
// all. The fields are read back however the dialog closes.
class CNewSelDlg : public CFieldDialog {
public:
    explicit CNewSelDlg(QWidget* parent = nullptr);
    int m_Scope = -1;
    int m_DontShow = 0;

protected:
    bool OnOK() override;
};

// "Fonts AutoScale Enabled".
class CFontsAutoScaleDlg : public CFieldDialog {
public:
    explicit CFontsAutoScaleDlg(QWidget* parent = nullptr);
    int m_Choice = 0;
};
