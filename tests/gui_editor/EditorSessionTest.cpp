// The editor's printing session, its help item, its icon and its lock-key
// panes.
#include "tests/gui_editor/EditorFixture.h"

#include "widgets/Icons.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimer>

namespace {

// The dialog and lock-key hooks are static, so they outlive the test that sets them.
class EditorSessionTest : public EditorTest {
protected:
  void TearDown() override {
    // The test body has returned by now, and some hooks hold references to its locals. They are
    // dropped before the base class takes the editor down, so nothing there can call into
    // variables that are gone.
    qelscript::CQelScriptApp::s_PageSetupDialog = nullptr;
    qelscript::CQelScriptApp::s_PrintDialog = nullptr;
    qelscript::CMainFrame::s_LockKeys = nullptr;
    EditorTest::TearDown();
  }
  void Shot(QWidget* widget, const char* name) {
    widget->grab().save(QString::fromStdString(GuiTestOutputDir() + "/" + name));
  }
};

// QImage's == also compares size and format, so both sides are brought to 32 by 32 and ARGB32
// first; otherwise equal pictures could count as different.
QImage IconImage(const QIcon& icon) { return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32); }

TEST_F(EditorSessionTest, PrintSetupHoldsForPrintAndPreviewOfTheSession) {
  Start("@0");
  qelscript::CMainFrame* main = m_App->MainFrame();
  qelscript::CQelScriptApp::s_PageSetupDialog = [](QPrinter& printer) {
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageSize(QPageSize(QPageSize::A5));
    return true;
  };
  main->Action(qelscript::CMainFrame::ID_FILE_PRINT_SETUP)->trigger();
  Active()->Editor()->setPlainText(QStringLiteral("Trace(1)\nTrace(2)\n"));

  // Portrait and A4 are the opposite of what is expected, so the checks also fail if the timer
  // never finds a preview.
  QPageLayout::Orientation previewed = QPageLayout::Portrait;
  QPageSize::PageSizeId previewedSize = QPageSize::A4;
  // The timer is set before the trigger because the preview is modal: the callback runs inside its
  // event loop, and reject() ends that loop so that trigger() returns.
  QTimer::singleShot(100, [&] {
    if (auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
      previewed = preview->printer()->pageLayout().orientation();
      previewedSize = preview->printer()->pageLayout().pageSize().id();
      Shot(preview, "qelscript_print_preview_setup.png");
      preview->reject();
    }
  });
  main->Action(qelscript::CMainFrame::ID_FILE_PRINT_PREVIEW)->trigger();
  EXPECT_EQ(previewed, QPageLayout::Landscape);
  EXPECT_EQ(previewedSize, QPageSize::A5);

  // Print uses the same printer; a job that cannot start says so.
  QPageLayout::Orientation printed = QPageLayout::Portrait;
  qelscript::CQelScriptApp::s_PrintDialog = [&](QPrinter& printer) {
    printed = printer.pageLayout().orientation();
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The folder does not exist, so the PDF cannot be created and the job fails at its start.
    // Exactly one message is expected.
    printer.setOutputFileName(QString::fromStdString(GuiTestRoot() + "/no-such-folder/script.pdf"));
    return true;
  };
  main->Action(qelscript::CMainFrame::ID_FILE_PRINT)->trigger();
  EXPECT_EQ(printed, QPageLayout::Landscape);
  EXPECT_EQ(m_Messages, (std::vector<std::string>{"Could not start print job."}));

  m_Messages.clear();
  const QString pdf = QString::fromStdString(GuiTestOutputDir() + "/qelscript_printed.pdf");
  // A PDF left by an earlier run would satisfy the exists check below.
  QFile::remove(pdf);
  qelscript::CQelScriptApp::s_PrintDialog = [&](QPrinter& printer) {
    printer.setOutputFileName(pdf);
    return true;
  };
  main->Action(qelscript::CMainFrame::ID_FILE_PRINT)->trigger();
  EXPECT_TRUE(m_Messages.empty());
  EXPECT_TRUE(QFile::exists(pdf));
}

TEST_F(EditorSessionTest, HelpItemIconAndLockPanes) {
  qelscript::LockKeys keys;
  keys.m_Known = true;
  keys.m_Caps = true;
  keys.m_Scroll = true;
  // The hook reads `keys` by reference, so assigning to the variable later changes what the panes
  // are told without setting the hook again.
  qelscript::CMainFrame::s_LockKeys = [&] { return keys; };
  Start("@0");
  qelscript::CMainFrame* main = m_App->MainFrame();
  QAction* help = main->Action(qelscript::CMainFrame::ID_HELP_PROGRAMMING);
  EXPECT_EQ(help->text().remove(QLatin1Char('&')), QStringLiteral("Introduction to QelScript Programming"));

  // The program's icon on the main window and on each script window.
  const QImage icon = IconImage(QelIcon(QStringLiteral("script")));
  // Two null images compare equal, so without this stop a missing icon would pass both checks
  // below.
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(IconImage(main->windowIcon()), icon);
  EXPECT_EQ(IconImage(Active()->windowIcon()), icon);

  main->OnUpdateLinePane();
  EXPECT_EQ(main->LockPane(0)->text(), QStringLiteral("CAP"));
  EXPECT_EQ(main->LockPane(1)->text(), QString());
  EXPECT_EQ(main->LockPane(2)->text(), QStringLiteral("SCRL"));
  main->show();
  Shot(main, "qelscript_status_caps_scroll.png");
  // The fields are known, Caps, Num and Scroll in that order, so only the middle pane has text
  // after the refresh.
  keys = {true, false, true, false};
  main->OnUpdateLinePane();
  EXPECT_EQ(main->LockPane(0)->text(), QString());
  EXPECT_EQ(main->LockPane(1)->text(), QStringLiteral("NUM"));
  EXPECT_EQ(main->LockPane(2)->text(), QString());

  Active()->close();
  QCoreApplication::processEvents();
  // The item's wording depends on an open script window: closing the last one drops "Introduction
  // to".
  EXPECT_EQ(help->text().remove(QLatin1Char('&')), QStringLiteral("QelScript Programming"));
}

} // namespace
