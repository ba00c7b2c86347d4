// About, What's New, the selection question and the small program dialogs.
#include "DialogFixture.h"

#include "dialogs/OwnerDrawnControls.h"
#include "dialogs/ProgramDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextCursor>

#include <fstream>

namespace {

TEST_F(DialogTest, WhatsNewWithAndWithoutTheFile)
{
    CWhatsNewDlg missing(GuiTestRoot() + "/no/whatsnew.txt");
    missing.InitDialog();
    EXPECT_EQ(missing.TextBox()->toPlainText(), "Unable to open file 'whatsnew.txt'.");
    EXPECT_TRUE(missing.TextBox()->isReadOnly());

    const std::string path = GuiTestRoot() + "/whatsnew.txt";
    std::ofstream(path, std::ios::binary) << "0123456789";
    CWhatsNewDlg ten(path);
    ten.InitDialog();
    EXPECT_EQ(ten.TextBox()->toPlainText(), "0123456789");
    ten.show();
    ten.TextBox()->selectAll();
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(ten.TextBox(), &focusIn);
    EXPECT_FALSE(ten.TextBox()->textCursor().hasSelection());
    SavePicture(ten, "CWhatsNewDlg");
}

TEST_F(DialogTest, AboutShowsVersionAndOnlyLinksWithTargets)
{
    CAboutLinks links;
    links.m_HomePage = "https://velmora.example.org/";
    links.m_SupportMail = "mailto:support@velmora.example.org";
    links.m_InfoMail = "mailto:info@velmora.example.org";
    CAboutDlg dialog(links, "3.266", GuiTestRoot() + "/none.txt");
    dialog.InitDialog();
    dialog.show();
    EXPECT_TRUE(dialog.VersionLabel()->text().startsWith(QStringLiteral("Velmora\u00AE  Version 3.266  (built ")));
    EXPECT_TRUE(dialog.Link(0)->isVisible());
    EXPECT_FALSE(dialog.Link(1)->isVisible()); // no ordering page
    EXPECT_TRUE(dialog.Link(2)->isVisible());
    EXPECT_FALSE(dialog.Link(3)->isVisible()); // information line never shown
    EXPECT_EQ(dialog.Link(2)->text(), "support@velmora.example.org");
    std::string opened;
    CHLinkCtrl::SetOpenHook([&opened](const std::string& t) {
        opened = t;
        return true;
    });
    EXPECT_TRUE(dialog.Link(0)->OpenLink());
    CHLinkCtrl::SetOpenHook({});
    EXPECT_EQ(opened, "https://velmora.example.org/");
    EXPECT_EQ(dialog.Link(0)->GetState(), CHLinkCtrl::kVisited);
    SavePicture(dialog, "CAboutDlg");
    // What's New opens over it and closes with its button.
    CFieldDialog::s_OnShown = [](CFieldDialog& d) { QTest::keyClick(&d, Qt::Key_Return); };
    dialog.OnWhatsNew();
    CFieldDialog::s_OnShown = {};
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(DialogTest, NewSelectionHintOnce)
{
    CNewSelDlg dialog;
    dialog.m_Scope = 1;
    dialog.InitDialog();
    dialog.show();
    SavePicture(dialog, "CNewSelDlg");
    auto* box = dialog.findChild<QCheckBox*>();
    ASSERT_NE(box, nullptr);
    box->setChecked(true);
    const auto radios = dialog.findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 2);
    radios[0]->setChecked(true);
    QTest::keyClick(&dialog, Qt::Key_Return);
    ASSERT_EQ(m_Messages.size(), 1u);
    EXPECT_EQ(m_Messages[0], "You can enable this dialog later by selecting 'Display selection choice dialog' in View "
                             "| Options dialog.");
    EXPECT_EQ(dialog.m_DontShow, 1);
    EXPECT_EQ(dialog.m_Scope, 0);

    // Closed with Esc: the choices are kept, no hint.
    CNewSelDlg esc;
    esc.m_Scope = 0;
    esc.InitDialog();
    esc.show();
    esc.findChildren<QRadioButton*>()[1]->setChecked(true);
    QTest::keyClick(&esc, Qt::Key_Escape);
    EXPECT_EQ(esc.m_Scope, 1);
    EXPECT_EQ(m_Messages.size(), 1u);
}

TEST_F(DialogTest, SmallProgramDialogs)
{
    CSwitchDlg sw;
    sw.InitDialog();
    sw.show();
    QTest::keyClick(sw.findChild<QCheckBox*>(), Qt::Key_Space);
    QTest::keyClick(&sw, Qt::Key_Return);
    EXPECT_EQ(sw.m_DontShow, 1);
    SavePicture(sw, "CSwitchDlg");

    CMessageBoxDlg box;
    box.m_Message = "Something to say";
    box.InitDialog();
    EXPECT_NE(box.findChild<QLabel*>()->text().indexOf("Something to say"), -1);
    SavePicture(box, "CMessageBoxDlg");

    CFontsAutoScaleDlg fonts;
    fonts.InitDialog();
    fonts.show();
    fonts.findChildren<QRadioButton*>()[1]->setChecked(true);
    SavePicture(fonts, "CFontsAutoScaleDlg");
    QTest::keyClick(&fonts, Qt::Key_Escape);
    EXPECT_EQ(fonts.m_Choice, 1); // however it is left
}

} // namespace

#include "dialogs/MPageSetup.h"
#include "app/AppOptions.h"

namespace {

TEST_F(DialogTest, PageSetupWithoutGraphWindowKeepsMultipageDisabled)
{
    CAppOptions options;
    CMPageSetup::s_MultipagePrinting = [](bool) { return false; };
    CMPageSetup dataWindow(options, 1);
    EXPECT_FALSE(dataWindow.MultipageButton()->isEnabled());
    SavePicture(dataWindow, "CMPageSetup");
    int opened = 0;
    CMPageSetup::s_MultipagePrinting = [&opened](bool run) {
        opened += run ? 1 : 0;
        return true;
    };
    CMPageSetup graphWindow(options, 1);
    EXPECT_TRUE(graphWindow.MultipageButton()->isEnabled());
    graphWindow.OnMultipagePrinting();
    EXPECT_EQ(opened, 1);
    CMPageSetup::s_MultipagePrinting = {};
}

} // namespace
