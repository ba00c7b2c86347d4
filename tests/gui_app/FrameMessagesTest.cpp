// What the main window tells the user: the workbook that Send Results to
// Excel writes, a running script and the key that stops it, "Ready" once a
// menu's prompt is over, and a note about the window after a box.
#include "tests/gui_app/GraphViewFixture.h"
#include "tests/support/EventWait.h"
#include "tests/support/gui/RunEventsUntil.h"

#include "app/MainFrame.h"
#include "dialogs/ExcelExportDlg.h"

#include <QApplication>
#include <QLineEdit>
#include <QShortcutEvent>
#include <QToolBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

class FrameMessagesTest : public GraphViewTest {
protected:
  QString Message() const { return Frame()->statusBar()->currentMessage(); }
};

// The dialog proposes the workbook file that is written, and the option
// keeps that name.
TEST_F(FrameMessagesTest, SendResultsToExcelShowsTheWorkbookItWrites) {
  CQelDoc* doc = nullptr;
  CQelView* view = nullptr;
  OpenRateHistograms(doc, view);
  ASSERT_NE(view, nullptr);
  const struct {
    std::string option; // before the dialog
    std::string shown;  // in the dialog, and written
  } cases[] = {
      {m_App->m_Options.m_ExcelBook, m_App->m_Options.m_ExcelBook},
      {(m_Dir / "book.xls").string(), (m_Dir / "book.xlsx").string()},
      {(m_Dir / "plain").string(), (m_Dir / "plain.xlsx").string()},
  };
  EXPECT_TRUE(cases[0].shown.ends_with("/VelmoraResults.xlsx")) << cases[0].shown;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    fs::remove(c.shown);
    m_App->m_Options.m_ExcelBook = c.option;
    QString shown;
    const bool picture = &c == &cases[0];
    QTimer::singleShot(0, [&shown, picture] {
      auto* dialog = qobject_cast<CExcelExportDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      shown = dialog->WorkbookField()->text();
      if (picture)
        dialog->grab().save(QString::fromStdString(GuiTestOutputDir() + "/excel_workbook_name.png"));
      dialog->accept();
    });
    EXPECT_EQ(m_App->SendResultsToExcelWithDialog(view->GetBlock(), doc, 0), 1);
    EXPECT_EQ(shown.toStdString(), c.shown);
    EXPECT_EQ(m_App->m_Options.m_ExcelBook, c.shown);
    EXPECT_TRUE(fs::exists(c.shown)) << "the workbook shown is the one written";
  }
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
}

// While a script runs the status bar says so and names Esc; the close box
// and Ctrl+Q say in the status bar why the program waits, without a box that
// would hold the script under it: the script goes on, Esc stops it, and the
// close comes when it ends.
TEST_F(FrameMessagesTest, ARunningScriptIsShownAndGoesOnWhileClosingWaits) {
  CQelDoc* doc = nullptr;
  CQelView* view = nullptr;
  OpenRateHistograms(doc, view);
  ASSERT_NE(doc, nullptr);
  // The modified document's question, cancelled, keeps the program open
  // when the close comes after the script.
  doc->SetModifiedFlag(true);
  m_Answer = kAnswerCancel;
  Frame()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Frame(), kEventWaitMs));
  Frame()->UpdateStatusPanes();
  EXPECT_EQ(Message(), QStringLiteral("Ready"));
  // The script's steps, as its Trace lines reach the editor.
  std::vector<std::string> steps;
  m_App->m_SendToEditor = [&steps](int code, const std::string& text) {
    if (code == CQelApp::kSrpOutput)
      steps.push_back(text);
    return true;
  };
  const QString waits =
      QStringLiteral("A script is running. Velmora closes when the script ends. Press Esc to stop the script.");
  const struct {
    const char* road;
    std::function<void(CMainFrame*)> close;
  } roads[] = {
      {"close box", [](CMainFrame* frame) { frame->close(); }},
      // Ctrl+Q as the shortcut map hands it to Exit.
      {"Ctrl+Q",
       [](CMainFrame* frame) {
         QShortcutEvent quit(frame->ExitAction()->shortcut(), 0);
         QCoreApplication::sendEvent(frame->ExitAction(), &quit);
       }},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.road);
    // The keys go to the active window.
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame(), kEventWaitMs));
    m_Shown.clear();
    steps.clear();
    QString during, closing;
    size_t stepsAtClose = 0, stepsAtEsc = 0;
    bool wentOn = false, guarded = false;
    // Inside the run, once its first step is done (not after a time, which
    // a busy machine can spend before the run starts): the status bar, then
    // the close; once four more steps have come, Esc.
    QTimer started, later;
    QObject::connect(&started, &QTimer::timeout, Frame(), [&] {
      if (steps.empty())
        return;
      started.stop();
      during = Message();
      Frame()->grab().save(QString::fromStdString(GuiTestOutputDir() + "/script_running_status.png"));
      road.close(Frame());
      stepsAtClose = steps.size();
      later.start(10);
    });
    QObject::connect(&later, &QTimer::timeout, Frame(), [&] {
      if (steps.size() <= stepsAtClose + 3)
        return;
      later.stop();
      wentOn = true;
      closing = Message();
      Frame()->grab().save(QString::fromStdString(GuiTestOutputDir() + "/script_close_waits_status.png"));
      // A second close waits as the first, without a word more.
      Frame()->close();
      stepsAtEsc = steps.size();
      QTest::keyClick(Frame(), Qt::Key_Escape);
    });
    started.start(10);
    // A guard, minutes away, ends a script that nothing above stopped.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, Frame(), [this, &guarded] {
      guarded = true;
      m_App->StopAllScripts();
    });
    guard.start(kEventWaitMs);
    m_App->RunScriptText("for i = 1 to 1000000\n  Sleep(20)\n  Trace(i)\nend\n");
    EXPECT_FALSE(guarded) << "the guard stopped the script";
    EXPECT_TRUE(wentOn) << "the script did not go on while the close waits";
    EXPECT_EQ(during, QStringLiteral("Script running. Esc stops it."));
    EXPECT_EQ(closing, waits);
    EXPECT_LE(steps.size(), stepsAtEsc + 1) << "Esc stops the script";
    EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
    // After the script: "Ready", and the close that waited comes (its
    // question cancelled here).
    EXPECT_TRUE(RunEventsUntil([this] { return !m_Shown.empty(); })) << "the close that waited did not come";
    EXPECT_EQ(Message(), QStringLiteral("Ready"));
    ASSERT_EQ(m_Shown.size(), 1u);
    EXPECT_EQ(m_Shown[0], "Save changes to rec.qel?");
    EXPECT_TRUE(Frame()->isVisible());
  }
  // A script that runs to its end: the program closes then, not before.
  doc->SetModifiedFlag(false);
  steps.clear();
  QTimer closeAtFirstStep;
  QObject::connect(&closeAtFirstStep, &QTimer::timeout, Frame(), [&] {
    if (steps.empty())
      return;
    closeAtFirstStep.stop();
    Frame()->close();
  });
  closeAtFirstStep.start(10);
  m_App->RunScriptText("for i = 1 to 10\n  Sleep(30)\n  Trace(i)\nend\n");
  EXPECT_EQ(steps.size(), 10u);
  EXPECT_TRUE(Frame()->isVisible()) << "not before the script's end";
  EXPECT_TRUE(RunEventsUntil([this] { return !Frame()->isVisible(); })) << "the close did not come after the script";
  m_App->m_SendToEditor = nullptr;
}

// A command's prompt is shown while the pointer is over its button; the
// dialog it opens, and the pointer leaving, bring "Ready" back.
TEST_F(FrameMessagesTest, TheStatusBarGoesBackToReadyAfterAPrompt) {
  CQelDoc* doc = nullptr;
  CQelView* view = nullptr;
  OpenRateHistograms(doc, view);
  ASSERT_NE(view, nullptr);
  Frame()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Frame(), kEventWaitMs));
  Frame()->UpdateCommands();
  QAction* excel = Frame()->Action(CQelView::kSendResultsToExcelCommand);
  ASSERT_NE(excel, nullptr);
  ASSERT_TRUE(excel->isEnabled());
  QWidget* button = Frame()->ToolBar()->widgetForAction(excel);
  ASSERT_NE(button, nullptr);
  const QString prompt = QStringLiteral("Send Results to Excel");
  ASSERT_EQ(excel->statusTip(), prompt);
  // The pointer over the button shows its prompt, as the button sends it.
  QStatusTipEvent over(prompt);
  QApplication::sendEvent(button, &over);
  EXPECT_EQ(Message(), prompt);

  // The button's dialog: no prompt of the button behind it.
  QString inDialog;
  QTimer::singleShot(0, [&inDialog, this] {
    auto* dialog = qobject_cast<CExcelExportDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    QApplication::processEvents();
    inDialog = Message();
    dialog->reject();
  });
  excel->trigger();
  QApplication::processEvents();
  EXPECT_EQ(inDialog, QStringLiteral("Ready"));
  EXPECT_EQ(Message(), QStringLiteral("Ready"));
  Frame()->grab().save(QString::fromStdString(GuiTestOutputDir() + "/status_ready_after_prompt.png"));

  // The pointer leaving a button: "Ready", not an empty pane.
  QApplication::sendEvent(button, &over);
  QStatusTipEvent left{QString()};
  QApplication::sendEvent(button, &left);
  EXPECT_EQ(Message(), QStringLiteral("Ready"));
}

// A note on what the window holds (a refusal emptied it) that stood when a
// box opened, or came while it waited, is said once the box is answered,
// for its full time: under the box it may have run out, or another message
// taken its place. A message newer than the note stays; without a note the
// status goes back to "Ready".
TEST_F(FrameMessagesTest, ANoteThatStoodOrCameWhileABoxWaitedIsSaidAfterIt) {
  CQelDoc* doc = nullptr;
  CQelView* view = nullptr;
  OpenRateHistograms(doc, view);
  ASSERT_NE(view, nullptr);
  const QString note = QStringLiteral("Calculation of Rate Histograms refused: the window is empty.");
  const QString newer = QStringLiteral("Font sizes are too big to fit the graphs.");
  struct Case {
    const char* name;
    bool noteBefore;                   // shown before the box opens
    std::function<void(CMainFrame&)> under; // what happens while the box waits
    QString after;                     // the status once it is answered
  };
  const Case cases[] = {
      {"note, then it runs out", true, [](CMainFrame& f) { f.statusBar()->clearMessage(); }, note},
      {"note, then the idle message", true, [](CMainFrame& f) { f.ShowIdleMessage(); }, note},
      {"note, unchanged", true, [](CMainFrame&) {}, note},
      {"note comes, then runs out", false,
       [&note](CMainFrame& f) {
         f.ShowStatusNote(note);
         f.statusBar()->clearMessage();
       },
       note},
      {"note, then a newer message", true, [&newer](CMainFrame& f) { f.statusBar()->showMessage(newer); }, newer},
      {"no note", false, [](CMainFrame&) {}, QStringLiteral("Ready")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame()->ShowIdleMessage();
    if (c.noteBefore)
      Frame()->ShowStatusNote(note);
    QString underBox;
    SetMessageBoxHook([&](int, const std::string&) {
      c.under(*Frame());
      underBox = Message();
      return kAnswerOk;
    });
    m_App->ShowMessage("%s", "The analysis stopped: Not enough memory.");
    // As the status bar shows it when the idle panes have had their turn.
    Frame()->UpdateStatusPanes();
    EXPECT_EQ(Message().toStdString(), c.after.toStdString()) << "under the box: " << underBox.toStdString();
  }
  SetMessageBoxHook({});
}

} // namespace
