// A menu command picked during a computation that acts on no window (File >
// New) is carried out once the computation has returned, also when the
// computation put another window in front meanwhile (a file it opened).
#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/Reporting.h"
#include "tests/support/EventWait.h"
#include "tests/support/gui/MenuBarMenu.h"
#include "tests/support/gui/RunEventsUntil.h"
#include "tests/support/gui/SpikeRecording.h"
#include "tests/support/gui/StartedApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <string>

namespace {

class HeldMenuCommandTest : public StartedAppTest {
protected:
  void StartShown() {
    Start();
    CMainFrame* frame = m_App->MainFrame();
    frame->resize(1600, 1000);
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, kEventWaitMs));
  }
  static void Pump(const std::function<bool()>& done) { RunEventsUntil(done); }
  static std::string WriteRecording(const std::string& name) {
    return WriteSpikeRecording(name);
  }
};

} // namespace

// File > New picked while a fetch runs; the fetch then opens a file, whose
// window comes in front. New acts on no window: a new document is made once
// the fetch has returned, as Ctrl+N would make it.
TEST_F(HeldMenuCommandTest, NewPickedDuringAComputationThatBringsAnotherWindowForwardIsCarriedOut) {
  StartShown();
  ASSERT_TRUE(m_App->OpenDocumentFile(WriteRecording("first.qel")));
  ASSERT_NE(m_App->GetActiveDoc(), nullptr);
  CMainFrame* frame = m_App->MainFrame();
  bool picked = false;
  bool made = false;
  const std::string second = WriteRecording("second.qel");
  CProgressReporting progress;
  progress.Begin("A fetch");
  QTimer::singleShot(0, frame, [&] {
    if (QMenu* file = OpenMenuBarMenu(*m_App->MainFrame(), QStringLiteral("&File")))
      if (QAction* item = MenuItem(file, QStringLiteral("New"))) {
        QTest::mouseClick(file->windowHandle(), Qt::LeftButton, {}, file->actionGeometry(item).center());
        picked = true;
      }
    // The computation opens a file: its window comes in front.
    m_App->OpenDocumentFile(second);
    made = true;
  });
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        progress.IsCancelled();
        return made;
      },
      kEventWaitMs));
  ASSERT_TRUE(picked) << "File > New was not picked";
  const size_t opened = m_App->OpenDocuments().size();
  progress.End();
  // Carried out (a new document), or refused with a word in the status bar.
  Pump([&] {
    return !m_App->IsBusy() && (m_App->OpenDocuments().size() > opened ||
                                frame->statusBar()->currentMessage().contains(QStringLiteral("not carried out")));
  });
  QCoreApplication::processEvents();
  EXPECT_EQ(m_App->OpenDocuments().size(), opened + 1)
      << "File > New was not carried out; status: " << frame->statusBar()->currentMessage().toStdString();
}

// The Help menu is open over document A; a run on document B, behind it,
// adds a variable to B. The menu names nothing of B (nor of any document):
// it stays open for the user's pick.
TEST_F(HeldMenuCommandTest, AMenuThatNamesNoDocumentStaysOpenWhenAnotherDocumentGainsAVariable) {
  StartShown();
  ASSERT_TRUE(m_App->OpenDocumentFile(WriteRecording("behind.qel")));
  CQelDoc* behind = m_App->GetActiveDoc();
  ASSERT_NE(behind, nullptr);
  ASSERT_TRUE(m_App->OpenDocumentFile(WriteRecording("front.qel")));
  CQelDoc* front = m_App->GetActiveDoc();
  ASSERT_NE(front, nullptr);
  ASSERT_NE(front, behind);
  QMenu* help = OpenMenuBarMenu(*m_App->MainFrame(), QStringLiteral("&Help"));
  ASSERT_NE(help, nullptr) << "the Help menu did not open";
  auto* var = new CPar("sig009", 1000.0, 0);
  var->m_Timestamps = {5, 50, 500};
  // As a fetch adds a unit: into the list, and the views told.
  behind->m_Neurons.push_back(var);
  behind->UpdateVariableLists(SELECT_KEEP);
  behind->UpdateAllViews(nullptr, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activePopupWidget(), help) << "the Help menu closed under the user";
  EXPECT_EQ(m_App->GetActiveDoc(), front);
}
