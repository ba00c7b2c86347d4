/*
 * Builds a form for exporting a graph to a PowerPoint slide and moves its values between the
 * controls and the public members. The path, the title and the three check boxes are bound through
 * Page(), while the comment box is not bound and is copied by hand: OnInitDialog fills it and OnOK
 * reads it back. OnBrowse refreshes the bound controls after a file is chosen, and eventFilter
 * decides what Enter does in the comment.
 */
#include "dialogs/PPTDlg.h"

#include "dialogs/FileDialogEx.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

CPPTdlg::CPPTdlg(QWidget* parent) : CFieldDialog(QStringLiteral("Export Graphics to Power Point"), parent)
{
    setObjectName(QStringLiteral("CPPTdlg"));
    Body()->addWidget(new QLabel(QStringLiteral("Comment:"), this));
    m_CommentBox = new QPlainTextEdit(this);
    m_CommentBox->setTabChangesFocus(true);
    m_CommentBox->installEventFilter(this);
    m_CommentBox->setMinimumSize(380, 90);
    Body()->addWidget(m_CommentBox);
    Body()->addWidget(new QLabel(QStringLiteral("(use Ctrl+Enter to add line break)"), this));
    Body()->addWidget(new QLabel(QStringLiteral("Power Point Presentation:"), this));
    auto* row = new QHBoxLayout;
    auto* path = new QLineEdit(this);
    row->addWidget(path);
    auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
    // An auto-default button could take the default role, so that Enter starts Browse instead of
    // OK.
    browse->setAutoDefault(false);
    row->addWidget(browse);
    Body()->addLayout(row);
    Body()->addWidget(new QLabel(QStringLiteral("Slide Title:"), this));
    auto* title = new QLineEdit(this);
    Body()->addWidget(title);
    auto* addPath = new QCheckBox(QStringLiteral("Add text box with data file path"), this);
    auto* addPars = new QCheckBox(QStringLiteral("Add text box with analysis parameters"), this);
    auto* addDate = new QCheckBox(QStringLiteral("Add text box with date and time"), this);
    for (QCheckBox* box : {addPath, addPars, addDate})
        Body()->addWidget(box);
    Page()->BindText(path, &m_Presentation);
    Page()->BindText(title, &m_Title);
    Page()->BindCheck(addPath, &m_AddPath);
    Page()->BindCheck(addPars, &m_AddPars);
    Page()->BindCheck(addDate, &m_AddDate);
    connect(browse, &QPushButton::clicked, this, &CPPTdlg::OnBrowse);
}

void CPPTdlg::OnInitDialog() { m_CommentBox->setPlainText(QString::fromStdString(m_Comment)); }

bool CPPTdlg::OnOK()
{
    m_Comment = m_CommentBox->toPlainText().toStdString();
    return true;
}

void CPPTdlg::OnBrowse()
{
    // Brings typed text into the bound members first; the UpdateData(false) below would otherwise
    // put older values back over a title or check box just edited.
    UpdateData(true);
    CFileDialogEx dialog(1, "pptx", std::string(), CFileDialogEx::kOpenFlags | CFileDialogEx::kCreatePrompt,
                         "Power Point presentations (*.pptx)|*.pptx|All Files (*.*)|*.*||", this);
    if (dialog.DoModal() != 1)
        return;
    m_Presentation = dialog.GetPathName();
    UpdateData(false);
}

bool CPPTdlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_CommentBox && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Only Ctrl is tested, so Shift+Enter accepts like plain Enter. Returning true below
            // keeps the key from reaching the edit, which adds its own line break for a plain
            // Enter.
            if (key->modifiers() & Qt::ControlModifier)
                m_CommentBox->insertPlainText(QStringLiteral("\n"));
            else
                accept();
            return true;
        }
    }
    return CFieldDialog::eventFilter(watched, event);
}
