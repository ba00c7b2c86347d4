// About, What's New, the selection question and the small program dialogs.
#include "DialogFixture.h"

#include "dialogs/OwnerDrawnControls.h"
#include "dialogs/ProgramDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextCursor>

#include <fstream>

namespace {

// Builds the small program dialogs directly, works them with keys and clicks, and reads the
// outcome from their widgets and public fields. Where a dialog has InitDialog, it is called after
// the fields are set and before the widgets are used. Messages collect in m_Messages for the
// length of a test, and SavePicture keeps a picture of the dialogs. What would reach outside a
// dialog, such as opening a link or printing several pages, goes through static hooks; the tests
// clear those that capture their locals, because a hook outlives the test that set it.
TEST_F(DialogTest, WhatsNewWithAndWithoutTheFile)
{
    // A file that can't be read is no failure of the dialog: the message takes the place of the
    // text and names the file without its folder.
    CWhatsNewDlg missing(GuiTestRoot() + "/no/whatsnew.txt");
    missing.InitDialog();
    EXPECT_EQ(missing.TextBox()->toPlainText(), "Unable to open file 'whatsnew.txt'.");
    EXPECT_TRUE(missing.TextBox()->isReadOnly());

    const std::string path = GuiTestRoot() + "/whatsnew.txt";
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before the dialog reads it.
    std::ofstream(path, std::ios::binary) << "0123456789";
    CWhatsNewDlg ten(path);
    ten.InitDialog();
    EXPECT_EQ(ten.TextBox()->toPlainText(), "0123456789");
    ten.show();
    // Everything is selected first, then the box gets the focus event that the Tab key would
    // cause. The box has to drop the selection, so that the text doesn't open highlighted. Sending
    // the event directly keeps the check independent of which window is active.
    ten.TextBox()->selectAll();
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(ten.TextBox(), &focusIn);
    EXPECT_FALSE(ten.TextBox()->textCursor().hasSelection());
    SavePicture(ten, "CWhatsNewDlg");
}

TEST_F(DialogTest, AboutShowsVersionAndOnlyLinksWithTargets)
{
    // The ordering page is left without a target, and its link has to hide. The information line
    // has to stay hidden although it is given an address here.
    CAboutLinks links;
    links.m_HomePage = "https://velmora.example.org/";
    links.m_SupportMail = "mailto:support@velmora.example.org";
    links.m_InfoMail = "mailto:info@velmora.example.org";
    CAboutDlg dialog(links, "3.266", GuiTestRoot() + "/none.txt");
    dialog.InitDialog();
    dialog.show();
    // Only the beginning is compared, because what follows "(built " changes from build to build.
    EXPECT_TRUE(dialog.VersionLabel()->text().startsWith(QStringLiteral("Velmora\u00AE  Version 3.266  (built ")));
    EXPECT_TRUE(dialog.Link(0)->isVisible());
    EXPECT_FALSE(dialog.Link(1)->isVisible()); // no ordering page
    EXPECT_TRUE(dialog.Link(2)->isVisible());
    EXPECT_FALSE(dialog.Link(3)->isVisible()); // information line never shown
    // The link shows the bare address; the "mailto:" of its target is left out.
    EXPECT_EQ(dialog.Link(2)->text(), "support@velmora.example.org");
    std::string opened;
    // Takes the place of the browser and keeps the target it was asked to open. Returning true
    // reports success, which OpenLink passes on, and the link then counts as visited.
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
    // The hook is set before this call because the Return key has to arrive while What's New is
    // up. It is cleared right after, so that no later dialog is closed by it.
    dialog.OnWhatsNew();
    CFieldDialog::s_OnShown = {};
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(DialogTest, NewSelectionHintOnce)
{
    CNewSelDlg dialog;
    // The scope is the index of the chosen radio button: 1 starts on the second, and choosing the
    // first below has to give 0.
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
    // The hint comes when the dialog is left with the box ticked, and tells the user where to turn
    // the question on again.
    ASSERT_EQ(m_Messages.size(), 1u);
    EXPECT_EQ(m_Messages[0], "You can enable this dialog later by selecting 'Display selection choice dialog' in View "
                             "| Options dialog.");
    EXPECT_EQ(dialog.m_DontShow, 1);
    EXPECT_EQ(dialog.m_Scope, 0);

    // Closed with Esc: the choices are kept, no hint.
    CNewSelDlg esc;
    // Starts on the first button, so the 1 expected after Esc can only come from the click on the
    // second. The box stays unticked, and the count of messages, which runs on from the first
    // dialog, has to remain 1.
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
    // Space toggles the box that gets the key, and Return then closes the dialog and carries the
    // tick into m_DontShow.
    QTest::keyClick(sw.findChild<QCheckBox*>(), Qt::Key_Space);
    QTest::keyClick(&sw, Qt::Key_Return);
    EXPECT_EQ(sw.m_DontShow, 1);
    SavePicture(sw, "CSwitchDlg");

    CMessageBoxDlg box;
    box.m_Message = "Something to say";
    box.InitDialog();
    // Looks for the message inside the label's text, so the dialog is free to put more around it.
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
#include "models/AppOptions.h"

namespace {

TEST_F(DialogTest, PageSetupWithoutGraphWindowKeepsMultipageDisabled)
{
    CAppOptions options;
    // The callback has two uses: its result tells whether multipage printing is possible, and an
    // argument of true asks to run it. It is set before the dialog is built, since the button has
    // its state as soon as the constructor is done.
    CMPageSetup::s_MultipagePrinting = [](bool) { return false; };
    CMPageSetup dataWindow(options, 1);
    EXPECT_FALSE(dataWindow.MultipageButton()->isEnabled());
    SavePicture(dataWindow, "CMPageSetup");
    int opened = 0;
    CMPageSetup::s_MultipagePrinting = [&opened](bool run) {
        // Only calls that ask to run are counted. Questions about whether printing is possible
        // pass with false, so a single press of the button has to give exactly 1.
        opened += run ? 1 : 0;
        return true;
    };
    CMPageSetup graphWindow(options, 1);
    EXPECT_TRUE(graphWindow.MultipageButton()->isEnabled());
    graphWindow.OnMultipagePrinting();
    EXPECT_EQ(opened, 1);
    // Cleared because the lambda holds a reference to the local counter.
    CMPageSetup::s_MultipagePrinting = {};
}

} // namespace

#include "dialogs/LabelsDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QListWidget>

namespace {

TEST_F(DialogTest, PageSetupCaptionsAndLocationsWithoutALimit)
{
    CAppOptions options;
    options.m_HeaderLoc = 0.5;
    CMPageSetup dialog(options, 1);
    QStringList captions;
    // Collects the captions form by form and row by row, so their order is checked along with
    // their words. Rows whose label is some other widget are passed over.
    for (QFormLayout* form : dialog.findChildren<QFormLayout*>())
        for (int row = 0; row < form->rowCount(); ++row)
            if (auto* label = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget()))
                captions << label->text();
    EXPECT_EQ(captions, (QStringList{"Header Left", "Header Center", "Header Right", "Footer Left", "Footer Center",
                                     "Footer Right", "Header Location (distance from the top of the page, inches):",
                                     "Footer Location (distance from the bottom of the page, inches):"}));
    EXPECT_EQ(dialog.HeaderLocation()->text(), "0.5");
    SavePicture(dialog, "CMPageSetup_captions");

    // Any number is a location; a text that is no number keeps the dialog open.
    dialog.show();
    // Only the footer is wrong here, and that alone has to keep the dialog open with a single
    // message.
    dialog.FooterLocation()->setText("x");
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(m_Messages.size(), 1u);
    EXPECT_EQ(m_Messages[0], "Please enter a number.");
    // Neither value is held to a range: even the negative footer location is accepted and comes
    // back from Store unchanged.
    dialog.HeaderLocation()->setText("3.25");
    dialog.FooterLocation()->setText("-0.5");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    int orientation = 0;
    // Accepting changes only the dialog; the options get the new locations through this call.
    dialog.Store(options, orientation);
    EXPECT_DOUBLE_EQ(options.m_HeaderLoc, 3.25);
    EXPECT_DOUBLE_EQ(options.m_FooterLoc, -0.5);
}

TEST_F(DialogTest, HowToEditLabelsExplainsBothKindsOfLabels)
{
    const QString kinds = "Each page has two types of labels:\n"
                          "   -- Labels that appear in every graph (Graph Labels)\n"
                          "   -- Labels that appear only once on the page (Page Labels)\n\n"
                          "Graph Labels can be modified using Edit/Graph Labels menu command";
    const QString doubleClick = "You can always edit the Page Labels by double-clicking (in the Velmora window) the "
                                "label you want to modify.";
    // The dialog holds labels that do not apply to the case at hand and hides them, so only
    // visible ones are read. A child of a window that isn't shown never counts as visible, which
    // is why show() comes before each use.
    auto texts = [](const CLabelsDlg& d) {
        QStringList shown;
        for (QLabel* label : d.findChildren<QLabel*>())
            if (label->isVisible())
                shown << label->text();
        return shown;
    };
    CLabelsDlg some(true, {"Title", "Note"});
    some.show();
    EXPECT_EQ(texts(some), (QStringList{kinds, doubleClick,
                                        "You can also select now the label from the list below and press OK to "
                                        "edit it."}));
    EXPECT_TRUE(some.List()->isVisible());
    SavePicture(some, "CPLabelsDlg");
    // OK without a choice edits nothing.
    QTest::mouseClick(some.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    // No row is chosen when the list opens, so OK gives -1 and not the first label, 0.
    EXPECT_EQ(some.Selection(), -1);

    // With no labels the third text changes from an offer to choose into advice on how to add one,
    // and the list is hidden and disabled as well.
    CLabelsDlg none(true, {});
    none.show();
    EXPECT_EQ(texts(none), (QStringList{kinds, doubleClick,
                                        "Currently, there are no Page Labels in this Velmora window. To add the "
                                        "label, run the Insert/Text menu command and then click (in the Velmora "
                                        "graph window) where you want to place your label."}));
    EXPECT_FALSE(none.List()->isVisible());
    EXPECT_FALSE(none.List()->isEnabled());
    SavePicture(none, "CPLabelsDlg_none");
}

} // namespace
