// The main window's status bar on a laptop's 1366 x 768 screen: what it
// says during a computation (the progress and the note on a refused click)
// is whole, beside information panes that are full.
#include "tests/support/gui/StartedApp.h"
#include "tests/support/EventWait.h"

#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "qtplatform/StatusProgress.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QTest>

namespace {

// Every test of this program runs on a laptop's screen.
const bool g_LaptopScreen = UseOffscreenScreens(std::string(QEL_TEST_DATA_DIR) + "/screens/laptop-1366x768.json");

class StatusBarOnALaptopTest : public StartedAppTest {};

// A label's text is whole when the label is as wide as the text and lies
// inside the status bar, and the bar inside the screen.
void ExpectWhole(const QLabel* label, const QStatusBar* bar, const char* what) {
  ASSERT_NE(label, nullptr) << what;
  EXPECT_TRUE(label->isVisible()) << what;
  const int needed = label->fontMetrics().horizontalAdvance(label->text());
  EXPECT_GE(label->contentsRect().width(), needed) << what << " is cut: \"" << label->text().toStdString() << "\"";
  const QRect inBar(label->mapTo(bar, QPoint(0, 0)), label->size());
  EXPECT_GE(inBar.left(), 0) << what << " begins outside the status bar";
  EXPECT_LE(inBar.right(), bar->width()) << what << " ends outside the status bar";
  const QPoint right = label->mapToGlobal(QPoint(label->width(), 0));
  EXPECT_LE(right.x(), label->screen()->geometry().right() + 1) << what << " ends outside the screen";
}

TEST_F(StatusBarOnALaptopTest, TheBusyNoteAndTheProgressAreWhole) {
  ASSERT_TRUE(g_LaptopScreen);
  ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1366, 768));
  // A desktop's font, somewhat larger than the offscreen default.
  const QFont before = QApplication::font();
  QFont desktop = before;
  desktop.setPointSizeF(before.pointSizeF() * 1.2);
  QApplication::setFont(desktop);
  struct Restore {
    QFont font;
    ~Restore() { QApplication::setFont(font); }
  } restore{before};
  Start();
  CMainFrame* frame = m_App->MainFrame();
  ASSERT_NE(frame, nullptr);
  frame->showMaximized();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, kEventWaitMs));
  QStatusBar* bar = frame->statusBar();
  auto* note = bar->findChild<QLabel*>(QStringLiteral("CloseNote"));
  ASSERT_NE(note, nullptr);

  // The information panes full, as over a page under the cursor.
  m_App->m_StatusName = "Crosscorrelogram sig001a vs sig002a, reference Event004";
  m_App->m_StatusX = -0.123456789;
  m_App->m_StatusY = 1234.56789;
  frame->UpdateStatusPanes();

  // A computation with its progress, and a click refused meanwhile.
  m_App->BeginCalculation("Rate Histograms");
  m_App->BeginProgress(0, 100, "");
  const QString said = QStringLiteral("The click was not carried out: Velmora is calculating (Esc stops).");
  frame->NoteCloseWaits(said);
  ASSERT_TRUE(QTest::qWaitFor([&] { return note->isVisible() && note->width() > 0; }, kEventWaitMs))
      << "waited for the note to show";
  QApplication::processEvents();
  EXPECT_LE(frame->frameGeometry().width(), 1366) << "the window is wider than the screen";
  EXPECT_EQ(note->text(), said);
  ExpectWhole(note, bar, "the note on the refused click");
  const QLabel* progress = nullptr;
  for (const QLabel* label : bar->findChildren<QLabel*>())
    if (label->text() == QStringLiteral("Calculating Rate Histograms... (Esc stops)"))
      progress = label;
  ExpectWhole(progress, bar, "the progress text");
  frame->grab().save(QString::fromStdString(GuiTestOutputDir() + "/status_bar_laptop_busy.png"));
  bar->grab().save(QString::fromStdString(GuiTestOutputDir() + "/status_bar_laptop_busy_bar.png"));

  m_App->EndProgress();
  m_App->EndCalculation(0);
}

} // namespace
