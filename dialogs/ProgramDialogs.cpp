/*
 * Builds the small program-wide dialogs on CFieldDialog: widgets go into Body(), the button row is
 * chosen through Buttons() or UseCloseButton(), and the choices of the notice dialogs are bound to
 * public fields through Page(). Text or file content that is needed only for display is filled in
 * OnInitDialog rather than in the constructor. The About box opens the What's New box itself and
 * passes on the path it was given. Callers of the notice dialogs read the bound fields once the
 * dialog has closed.
 */
#include "dialogs/ProgramDialogs.h"

#include "dialogs/OwnerDrawnControls.h"
#include "models/FileDialogRules.h"
#include "platform/Version.h"
#include "qtplatform/MessageBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// Word wrap lets the long notices break to the dialog's width; without it a paragraph would ask
// for one very wide line. The parent owns the label.
QLabel* Text(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

// ---- About

CAboutDlg::CAboutDlg(const CAboutLinks& links, const std::string& version, const std::string& whatsNewPath,
                     QWidget* parent)
    : CFieldDialog(QStringLiteral("About Velmora\u00AE"), parent), m_WhatsNewPath(whatsNewPath)
{
    setObjectName(QStringLiteral("CAboutDlg"));
    // __DATE__ is the day this source file was compiled, so a build that does not recompile it
    // keeps showing the earlier date.
    m_Version = new QLabel(QString::fromStdString(AboutVersionLine(version, FormatBuildDate(__DATE__))), this);
    Body()->addWidget(m_Version);
    Body()->addWidget(new QLabel(QStringLiteral("Copyright \u00A9 Qel Technologies"), this));
    // This order fixes the indexes used below and by Link(): 0 home page, 1 ordering, 2 support, 3
    // information, 4 reseller. The pointers refer to the caller's links and are used only inside
    // the constructor.
    const std::string* targets[5] = {&links.m_HomePage, &links.m_OrderPage, &links.m_SupportMail, &links.m_InfoMail,
                                     &links.m_ResellerMail};
    for (int i = 0; i < 5; ++i) {
        std::string shown = *targets[i];
        // Drops the seven characters of "mailto:" from the visible text only; SetLink still gets
        // the full target. A target "mailto:help" is shown as "help", and one without the prefix
        // is shown unchanged.
        if (shown.rfind("mailto:", 0) == 0)
            shown = shown.substr(7);
        m_Links[i] = new CHLinkCtrl(QString::fromStdString(shown), this);
        m_Links[i]->SetLink(*targets[i]);
    }
    QLabel* purchase = Text(QStringLiteral("For purchase information, please contact Qel Technologies: "), this);
    QLabel* updates = Text(QStringLiteral("For program updates, please use\nHelp | Get the Latest Version of Velmora "
                                          "menu command or visit Velmora Web site:"),
                           this);
    QLabel* support =
        Text(QStringLiteral("If you have questions about Velmora, please contact Velmora Technical Support:"), this);
    // The order of these calls is the order on screen, which differs from the index order: links
    // 1, 3 and 4 follow the purchase caption, 0 the updates caption and 2 the support caption.
    Body()->addWidget(purchase);
    Body()->addWidget(m_Links[1]);
    Body()->addWidget(m_Links[3]);
    Body()->addWidget(m_Links[4]);
    Body()->addWidget(updates);
    Body()->addWidget(m_Links[0]);
    Body()->addWidget(support);
    Body()->addWidget(m_Links[2]);
    // The information and reseller lines are not shown; the others only with a target.
    for (int i = 0; i < 5; ++i)
        m_Links[i]->setVisible(i < 3 && !targets[i]->empty());
    // Each caption is hidden by the same test as the link it introduces, so no caption is left
    // standing without its target.
    purchase->setVisible(!links.m_OrderPage.empty());
    updates->setVisible(!links.m_HomePage.empty());
    support->setVisible(!links.m_SupportMail.empty());
    m_WhatsNew = new QPushButton(QStringLiteral("What's new in this version?"), this);
    // A push button in a QDialog is auto-default unless told otherwise; turning that off keeps
    // this button from taking over the Enter key when it gets the focus.
    m_WhatsNew->setAutoDefault(false);
    Body()->addWidget(m_WhatsNew);
    Buttons()->setStandardButtons(QDialogButtonBox::Ok);
    connect(m_WhatsNew, &QPushButton::clicked, this, &CAboutDlg::OnWhatsNew);
}

// The dialog lives on the stack and is modal, so the About box waits here until the text is
// closed.
void CAboutDlg::OnWhatsNew()
{
    CWhatsNewDlg dialog(m_WhatsNewPath, this);
    dialog.DoModal();
}

// ---- What's New

CWhatsNewDlg::CWhatsNewDlg(const std::string& path, QWidget* parent)
    : CFieldDialog(QStringLiteral("What's New in Velmora"), parent), m_Path(path)
{
    setObjectName(QStringLiteral("CWhatsNewDlg"));
    m_Box = new QPlainTextEdit(this);
    m_Box->setReadOnly(true);
    m_Box->setMinimumSize(520, 320);
    // Focus events go to the text box, not to the dialog, so eventFilter sees them only because of
    // this call.
    m_Box->installEventFilter(this);
    Body()->addWidget(m_Box);
    UseCloseButton();
}

// The file is read as the dialog starts, not when it is constructed. If it cannot be read, the
// message takes the place of the text and the dialog still opens; the message names a fixed file,
// whatever m_Path holds.
void CWhatsNewDlg::OnInitDialog()
{
    bool ok = false;
    const std::string text = ReadWhatsNewText(m_Path, ok);
    m_Box->setPlainText(ok ? QString::fromStdString(text) : QStringLiteral("Unable to open file 'whatsnew.txt'."));
}

bool CWhatsNewDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The text is never shown selected.
    if (watched == m_Box && event->type() == QEvent::FocusIn) {
        // textCursor() returns a copy, so clearing the selection has no effect on the box until
        // the copy is set back. The caret stays where it was, and the event goes on to the base
        // class so that normal focus handling still takes place.
        QTextCursor cursor = m_Box->textCursor();
        cursor.clearSelection();
        m_Box->setTextCursor(cursor);
        m_Box->ensureCursorVisible();
    }
    return CFieldDialog::eventFilter(watched, event);
}

// ---- Message

CMessageBoxDlg::CMessageBoxDlg(QWidget* parent) : CFieldDialog(QStringLiteral("Velmora"), parent)
{
    setObjectName(QStringLiteral("CMessageBoxDlg"));
    // The label starts empty because m_Message is a public field that the caller sets after
    // construction; OnInitDialog copies it, so a change made after that is not shown.
    m_Label = Text(QString(), this);
    m_Label->setMinimumWidth(300);
    Body()->addWidget(m_Label);
    Buttons()->setStandardButtons(QDialogButtonBox::Ok);
}

void CMessageBoxDlg::OnInitDialog()
{
    m_Label->setText(QString::fromStdString(m_Message));
    // Brings the dialog to the front and asks for the focus, since there may be no main window to
    // hold it above other windows.
    raise();
    activateWindow();
}

// ---- Switching View Mode

CSwitchDlg::CSwitchDlg(QWidget* parent) : CFieldDialog(QStringLiteral("Switching View Mode"), parent)
{
    setObjectName(QStringLiteral("CSwitchDlg"));
    Body()->addWidget(Text(QStringLiteral("You are about to switch the mode from Page Layout Mode to Graph Layout "
                                          "Mode.\n\nTo switch back to the Page Mode, double-click anywhere outside "
                                          "the graph area or use Edit/Page Layout menu command."),
                           this));
    Body()->addWidget(Text(QStringLiteral("In the Graph Mode, you will see only one graph. You can add  graphical "
                                          "elements (such as text and lines) to this graph.\n\nWhen you switch back "
                                          "to the Page Mode, these elements will appear in every graph on the page."),
                           this));
    auto* box = new QCheckBox(QStringLiteral("Don't show this message next time I switch modes"), this);
    Body()->addWidget(box);
    Buttons()->setStandardButtons(QDialogButtonBox::Ok);
    SetReadOnClose(true);
    // m_DontShow is a member of the dialog, so the caller must read it before the dialog object is
    // destroyed.
    Page()->BindCheck(box, &m_DontShow);
}

// ---- New Selection Mode

CNewSelDlg::CNewSelDlg(QWidget* parent) : CFieldDialog(QStringLiteral("New Selection Mode"), parent)
{
    setObjectName(QStringLiteral("CNewSelDlg"));
    Body()->addWidget(Text(QStringLiteral("In Velmora version 3, each Graphics View as well as 1D View can have its "
                                          "own list of selected variables."),
                           this));
    Body()->addWidget(
        Text(QStringLiteral("To select variables for each view, please use Channels page of the control panel."),
             this));
    auto* group = new QGroupBox(QStringLiteral("Apply new selection to:"), this);
    auto* layout = new QVBoxLayout(group);
    auto* radios = new QButtonGroup(this);
    auto* thisView = new QRadioButton(QStringLiteral("This View (and Document, can be used for Copy Vars, etc.)"), group);
    auto* allViews = new QRadioButton(QStringLiteral("All Views (and Document)"), group);
    // The button ids are the values that stand for the choice: 0 for this view, 1 for all views.
    // m_Scope starts at -1, which is also what QButtonGroup reports when no button is checked, so
    // a caller can preset it to choose a button.
    radios->addButton(thisView, 0);
    radios->addButton(allViews, 1);
    layout->addWidget(thisView);
    layout->addWidget(allViews);
    Body()->addWidget(group);
    auto* box = new QCheckBox(QStringLiteral("Always apply selection as specified and do not display this dialog"),
                              this);
    Body()->addWidget(box);
    Buttons()->setStandardButtons(QDialogButtonBox::Ok);
    // Closing the window keeps the choices too.
    SetReadOnClose(true);
    Page()->BindRadio(radios, &m_Scope);
    Page()->BindCheck(box, &m_DontShow);
}

// Tests the bound field and not the check box, so the field has to be read back before this runs.
// The message only tells the user how to get the dialog back; the result is true either way, so it
// never holds the dialog open.
bool CNewSelDlg::OnOK()
{
    if (m_DontShow)
        QelMessageBox(this, kIconExclamation,
                      "You can enable this dialog later by selecting 'Display selection choice dialog' in View | "
                      "Options dialog.");
    return true;
}

// ---- Fonts AutoScale

CFontsAutoScaleDlg::CFontsAutoScaleDlg(QWidget* parent)
    : CFieldDialog(QStringLiteral("Fonts AutoScale Enabled"), parent)
{
    setObjectName(QStringLiteral("CFontsAutoScaleDlg"));
    auto* radios = new QButtonGroup(this);
    auto* enable = new QRadioButton(QStringLiteral("Enable Fonts AutoScale"), this);
    auto* disable = new QRadioButton(QStringLiteral("Disable Fonts AutoScale"), this);
    // The ids make 0 mean enable and 1 mean disable, the reverse of a usual flag. m_Choice starts
    // at 0, so the dialog proposes keeping autoscale on.
    radios->addButton(enable, 0);
    radios->addButton(disable, 1);
    Body()->addWidget(enable);
    Body()->addWidget(disable);
    Buttons()->setStandardButtons(QDialogButtonBox::Ok);
    SetReadOnClose(true);
    Page()->BindRadio(radios, &m_Choice);
}
