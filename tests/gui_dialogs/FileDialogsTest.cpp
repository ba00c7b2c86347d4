// The extension table, the merge list and the import dialogs and pages.
#include "DialogFixture.h"
#include "tests/support/EventWait.h"

#include "dialogs/FileExtensionsDlg.h"
#include "dialogs/ImportDialogs.h"
#include "dialogs/ImportPages.h"
#include "dialogs/OwnerDrawnControls.h"
#include "io/import/ImportFileType.h"
#include "models/FileDialogRules.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <fstream>

namespace {

// The dialog is built on a three-row table, and the static hook answers the nested "New" dialog in
// place of a user. A test therefore sets m_Typed first and then calls OnNew, which returns once
// the hook has typed and pressed Return.
class FileExtensionsTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The table and the type names go in before InitDialog, so that the grid and the working
        // copy start from these three rows.
        m_Dialog = std::make_unique<CFileExtensionsDlg>();
        m_Dialog->m_Table = {{"QEL", 0}, {"NEV", 9}, {"TXT", 22}};
        m_Dialog->m_TypeNames = ImportFileTypeNames();
        m_Dialog->InitDialog();
        // The "New" dialog is answered with the typed text.
        CFieldDialog::s_OnShown = [this](CFieldDialog& d) {
            // The cast is unchecked: a test on this fixture must not bring any other kind of
            // CFieldDialog to the hook.
            auto& ext = static_cast<CNewFileExtensionDlg&>(d);
            ext.ExtensionEdit()->setText(QString::fromStdString(m_Typed));
            // A row that is accepted gets type 3 from this choice, which is the 3 expected beside
            // "ABC" below.
            ext.TypeList()->setCurrentIndex(3);
            QTest::keyClick(ext.ExtensionEdit(), Qt::Key_Return);
        };
    }
    void TearDown() override
    {
        // The hook is static and captures this fixture, so it has to be cleared before the fixture
        // dies; left in place, it would run on a dead object in a later test.
        m_Dialog.reset();
        CFieldDialog::s_OnShown = {};
        DialogTest::TearDown();
    }
    std::string m_Typed;
    std::unique_ptr<CFileExtensionsDlg> m_Dialog;
};

TEST_F(FileExtensionsTest, NewChecksTheText)
{
    // Each text fails for its own reason: a dot is neither letter nor digit, two blanks count as
    // empty, and "nev" is raised to "NEV" before it is looked up. A refusal gives one message and
    // leaves the three rows alone.
    const struct {
        const char* typed;
        const char* message;
    } refused[] = {
        {"a.b", "Extension can only contain letters and digits"},
        {"  ", "Unable to add empty extension."},
        {"nev", "Extension 'NEV' is already registered.\n\nTo edit registered extension, use extensions table in this "
                "dialog.\n\nTo add a new extension, please specify an extension that is not registered."},
    };
    for (const auto& r : refused) {
        m_Typed = r.typed;
        m_Messages.clear();
        m_Dialog->OnNew();
        ASSERT_EQ(m_Messages.size(), 1u) << r.typed;
        EXPECT_EQ(m_Messages[0], r.message);
        EXPECT_EQ(m_Dialog->WorkingCopy().size(), 3u);
    }
    // Blanks are trimmed and letters raised, so " abc " is stored as "ABC" at the end, making four
    // rows.
    m_Typed = " abc ";
    m_Dialog->OnNew();
    ASSERT_EQ(m_Dialog->WorkingCopy().size(), 4u);
    EXPECT_EQ(m_Dialog->WorkingCopy().back(), (FileAssoc{"ABC", 3}));
    EXPECT_EQ(m_Dialog->Grid()->rowCount(), 4);
    EXPECT_FALSE(m_Dialog->DeleteButton()->isEnabled());
    SavePicture(*m_Dialog, "CFileExtensionsDlg");
}

TEST_F(FileExtensionsTest, DeleteNeedsARow)
{
    m_Dialog->OnDelete();
    EXPECT_EQ(m_Dialog->WorkingCopy().size(), 3u);
    m_Dialog->SelectRow(0);
    EXPECT_FALSE(m_Dialog->DeleteButton()->isEnabled());
    // OnDelete is called directly although its button is off: the handler must refuse by itself,
    // not rely on the button.
    m_Dialog->OnDelete();
    EXPECT_EQ(m_Dialog->WorkingCopy().size(), 3u);
    // SelectRow(2) leads to the removal of NEV, the second entry, while SetTypeText(2) in a later
    // test changes TXT, the third. The two calls count rows differently.
    m_Dialog->SelectRow(2);
    EXPECT_TRUE(m_Dialog->DeleteButton()->isEnabled());
    m_Dialog->OnDelete();
    EXPECT_EQ(m_Dialog->WorkingCopy(), (std::vector<FileAssoc>{{"QEL", 0}, {"TXT", 22}}));
}

TEST_F(FileExtensionsTest, RestoreThenCancelKeepsTheTable)
{
    // Restoring fills only the working copy, here with 26 rows; m_Table keeps its three because
    // the dialog is rejected.
    m_Dialog->OnRestore();
    EXPECT_EQ(m_Dialog->WorkingCopy().size(), 26u);
    EXPECT_EQ(m_Dialog->Grid()->rowCount(), 26);
    m_Dialog->reject();
    EXPECT_EQ(m_Dialog->m_Table.size(), 3u);
}

TEST_F(FileExtensionsTest, UnknownTypeTextKeepsTheCode)
{
    // A text that is no type name leaves the row's code as it was, 0 for QEL. A known name is
    // stored as its index in the name list, so TXT goes from 22 to 21 on accept.
    m_Dialog->Grid()->SetTypeText(0, "Not a type");
    m_Dialog->Grid()->SetTypeText(2, ImportFileTypeNames()[21]);
    m_Dialog->accept();
    EXPECT_EQ(m_Dialog->m_Table, (std::vector<FileAssoc>{{"QEL", 0}, {"NEV", 9}, {"TXT", 21}}));
}

class MergeDlgTest : public DialogTest {
protected:
    std::string File(const std::string& name)
    {
        const std::string path = GuiTestRoot() + "/merge_" + name;
        // The temporary stream closes at the end of this statement, so the file is on disk before
        // its path is returned.
        std::ofstream(path) << name;
        return path;
    }
};

TEST_F(MergeDlgTest, SelectSortMoveAndOk)
{
    const std::string c = File("c.qel"), a = File("a.qel"), b = File("B.qel");
    CMergeDlg dialog;
    dialog.m_Gap = 2.5;
    dialog.m_Mode = 0;
    dialog.InitDialog();
    dialog.show();
    EXPECT_FALSE(dialog.MoveUpButton()->isEnabled());
    // The "gone" path is never created, and the dialog is expected to drop it while keeping the
    // other three in the order chosen.
    m_ChosenFiles = {c, GuiTestRoot() + "/merge_gone.qel", a, b};
    dialog.OnSelectFiles();
    EXPECT_EQ(dialog.ListedFiles(), (std::vector<std::string>{c, a, b}));
    dialog.OnSortByName();
    // Capitals sort before small letters, so B.qel comes ahead of a.qel and c.qel.
    EXPECT_EQ(dialog.ListedFiles(), (std::vector<std::string>{b, a, c}));
    dialog.FileList()->setCurrentRow(2);
    EXPECT_TRUE(dialog.MoveUpButton()->isEnabled());
    QTest::mouseClick(dialog.MoveUpButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.ListedFiles(), (std::vector<std::string>{b, c, a}));
    // The selection moves with the file, from row 2 to row 1, so another click would move the same
    // file again.
    EXPECT_EQ(dialog.FileList()->currentRow(), 1);
    // Mode 1 switches the gap edit off, yet the gap of 2.5 must still be there after accept.
    dialog.ModeGroup()->button(1)->click();
    EXPECT_FALSE(dialog.GapEdit()->isEnabled());
    dialog.ModeGroup()->button(0)->click();
    EXPECT_TRUE(dialog.GapEdit()->isEnabled());
    dialog.ModeGroup()->button(1)->click();
    SavePicture(dialog, "CMergeDlg");
    dialog.accept();
    EXPECT_EQ(dialog.m_Files, (std::vector<std::string>{b, c, a}));
    EXPECT_DOUBLE_EQ(dialog.m_Gap, 2.5);
    EXPECT_EQ(dialog.m_Mode, 1);
}

TEST_F(MergeDlgTest, EmptyListGivesNoFiles)
{
    CMergeDlg dialog;
    dialog.m_Mode = 0;
    dialog.InitDialog();
    // An empty list is no error: the dialog closes as accepted and hands back no files.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.m_Files.empty());
}

TEST_F(DialogTest, TextImportRangeAndBrowse)
{
    CTextImpDlg dialog;
    dialog.m_FileType = 1;
    dialog.m_InTicks = 0;
    dialog.m_Frequency = 40000;
    dialog.InitDialog();
    m_ChosenFiles = {"/data/spikes.txt"};
    dialog.OnBrowse();
    // The chosen path reaches m_FileName at once, without waiting for accept.
    EXPECT_EQ(dialog.m_FileName, "/data/spikes.txt");
    SavePicture(dialog, "CTextImpDlg");
    CContTextImp cont;
    cont.InitDialog();
    SavePicture(cont, "CContTextImp");
    CRCESamplingInterval rce;
    rce.m_Interval = 100.0;
    rce.InitDialog();
    SavePicture(rce, "CRCESamplingInterval");
    CFileErrorsWarningDlg errors;
    errors.m_Text = "Variable 'a':\r\n   fixed\r\n";
    errors.InitDialog();
    SavePicture(errors, "CFileErrorsWarningDlg");
    CNewFileExtensionDlg ext;
    ext.m_TypeNames = ImportFileTypeNames();
    ext.InitDialog();
    EXPECT_EQ(ext.TypeList()->count(), kImportFileTypeCount);
    EXPECT_EQ(ext.m_Type, 0);
    SavePicture(ext, "CNewFileExtensionDlg");
}

TEST_F(DialogTest, ImportPages)
{
    CPropertySheet sheet(QStringLiteral("Data Import Options"));
    auto* plx = new CPlxImpPage;
    auto* nev = new CNevImpPage;
    sheet.AddPage(plx);
    sheet.AddPage(nev);
    sheet.AddPage(new CCEDImpPage);
    sheet.AddPage(new CMCSPage);
    sheet.InitPages();
    // A code length of 31 is refused, a latency of 10 accepted.
    const auto edits = plx->findChildren<QLineEdit*>();
    // The indexes 0 and 4 below follow the order of the page's child widgets; a new edit placed
    // before them would shift both.
    ASSERT_GE(edits.size(), 5);
    // 31 is just past the upper limit and 30 just on it. The refusal is read from LastMessage, and
    // a successful check also stores the values, as the latency of 10 shows.
    edits[0]->setText("31");
    EXPECT_FALSE(plx->ValidateQuietly());
    EXPECT_EQ(plx->LastMessage(), "Please enter an integer between 1 and 30.");
    edits[0]->setText("30");
    edits[4]->setText("10");
    EXPECT_TRUE(plx->ValidateQuietly());
    EXPECT_DOUBLE_EQ(plx->m_PositionLatency, 10.0);
    SavePicture(sheet, "DataImportPages");

    sheet.Tabs()->setCurrentIndex(1);
    EXPECT_TRUE(nev->Control(0)->isEnabled());
    EXPECT_FALSE(nev->Control(10)->isEnabled());
    const auto method = nev->findChildren<QButtonGroup*>();
    ASSERT_FALSE(method.isEmpty());
    // The button is found by its text, since the page may hold several groups, and a group without
    // id 1 returns null.
    for (QButtonGroup* g : method)
        if (g->button(1) && g->button(1)->text() == "Use Neuroshare DLL")
            g->button(1)->click();
    EXPECT_FALSE(nev->Control(0)->isEnabled());
    EXPECT_FALSE(nev->Control(3)->isEnabled());
    // Choosing the DLL turns the two sets round: controls 0 and 3 go off, and 10 to 15 come on.
    for (int id = 10; id <= 15; ++id)
        EXPECT_TRUE(nev->Control(id)->isEnabled()) << id;
    SavePicture(sheet, "CNevImpPage");
}

} // namespace

namespace {

TEST_F(DialogTest, TabFollowsTheControlsTypeEnterStores)
{
    CContTextImp dialog;
    dialog.m_Step = 0.001;
    dialog.InitDialog();
    dialog.show();
    dialog.activateWindow();
    // Keyboard focus is only reported for an active window, so the focus checks must wait for
    // activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, kEventWaitMs));
    auto* box = dialog.findChild<QCheckBox*>();
    box->setFocus();
    const auto edits = dialog.findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 3);
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), edits[0]);
    edits[0]->selectAll();
    QTest::keyClicks(edits[0], "1.5");
    QTest::keyClick(edits[0], Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), edits[1]);
    edits[1]->selectAll();
    QTest::keyClicks(edits[1], "abc");
    // Return with "abc" gives one message and does not accept the dialog, so the same edit can be
    // corrected.
    QTest::keyClick(edits[1], Qt::Key_Return);
    ASSERT_EQ(m_Messages.size(), 1u);
    EXPECT_EQ(m_Messages[0], "Please enter a number.");
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // Selecting first makes the typing replace the old text instead of adding to it.
    edits[1]->selectAll();
    QTest::keyClicks(edits[1], "0.002");
    QTest::keyClick(edits[1], Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(dialog.m_FirstTimestamp, 1.5);
    EXPECT_DOUBLE_EQ(dialog.m_Step, 0.002);
}

} // namespace
