// The View menu's bars, the Window menu's list of open windows and a status
// bar that speaks for the active window.
#include "tests/gui_app/GraphViewFixture.h"

#include "app/MainFrame.h"
#include "qtplatform/StatusProgress.h"

#include <QCoreApplication>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QLabel>

#include <algorithm>

namespace {

QMenu* MenuNamed(CMainFrame& frame, const QString& title) {
  for (QAction* a : frame.menuBar()->actions())
    if (a->menu() && a->text() == title)
      return a->menu();
  return nullptr;
}

struct ListEntry {
  QString text;
  bool checked;
  QAction* action;
};

// The Window menu's list as it shows when opened.
std::vector<ListEntry> WindowList(CMainFrame& frame) {
  QMenu* window = MenuNamed(frame, QStringLiteral("&Window"));
  std::vector<ListEntry> entries;
  if (!window)
    return entries;
  emit window->aboutToShow();
  for (QAction* a : window->actions())
    if (a->property("windowListEntry").toBool() && !a->isSeparator())
      entries.push_back({a->text(), a->isChecked(), a});
  return entries;
}

class WindowMenuTest : public GraphViewTest {};

TEST_F(WindowMenuTest, ViewMenuNamesTheBarsItToggles) {
  CMainFrame* frame = m_App->MainFrame();
  ASSERT_NE(frame, nullptr);
  QMenu* view = MenuNamed(*frame, QStringLiteral("&View"));
  ASSERT_NE(view, nullptr);
  const QList<QAction*> items = view->actions();
  ASSERT_GE(items.size(), 3);
  EXPECT_EQ(items[0]->text(), QStringLiteral("&Toolbar"));
  EXPECT_EQ(items[1]->text(), QStringLiteral("&Status Bar"));
  EXPECT_EQ(items[2]->text(), QStringLiteral("File &Info"));
  for (QAction* a : {items[0], items[1]})
    EXPECT_TRUE(a->isCheckable());
  emit view->aboutToShow();
  EXPECT_TRUE(items[0]->isChecked());
  EXPECT_TRUE(items[1]->isChecked());
  items[1]->trigger();
  EXPECT_TRUE(frame->statusBar()->isHidden());
  items[0]->trigger();
  EXPECT_TRUE(frame->ToolBar()->isHidden());
  items[1]->trigger();
  items[0]->trigger();
  EXPECT_FALSE(frame->statusBar()->isHidden());
  EXPECT_FALSE(frame->ToolBar()->isHidden());
  // The File Info bar waits to be asked for.
  EXPECT_TRUE(frame->FileInfoBar()->isHidden());
  items[2]->trigger();
  EXPECT_FALSE(frame->FileInfoBar()->isHidden());
}

TEST_F(WindowMenuTest, WindowMenuListsTheOpenWindowsWithTheActiveOneChecked) {
  CMainFrame* frame = m_App->MainFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(WindowList(*frame).empty());
  CQelDoc* doc = nullptr;
  CQelView* first = nullptr;
  OpenRateHistograms(doc, first);
  QCoreApplication::processEvents();
  // The data window and the graph window.
  const QList<QMdiSubWindow*> subs = frame->MdiArea()->subWindowList();
  ASSERT_GE(subs.size(), 2);

  std::vector<ListEntry> list = WindowList(*frame);
  ASSERT_EQ(list.size(), static_cast<size_t>(subs.size()));
  int checked = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].text, QStringLiteral("&%1 %2").arg(i + 1).arg(subs[static_cast<qsizetype>(i)]->windowTitle()));
    if (list[i].checked) {
      ++checked;
      EXPECT_EQ(subs[static_cast<qsizetype>(i)], frame->MdiArea()->activeSubWindow());
    }
  }
  EXPECT_EQ(checked, 1);
  EXPECT_TRUE(list.back().checked) << "the newest window is the active one";

  // Choosing an entry brings its window to the front; the list follows.
  list.front().action->trigger();
  QCoreApplication::processEvents();
  EXPECT_EQ(frame->MdiArea()->activeSubWindow(), subs.front());
  list = WindowList(*frame);
  ASSERT_EQ(list.size(), static_cast<size_t>(subs.size()));
  EXPECT_TRUE(list.front().checked);
  EXPECT_FALSE(list.back().checked);
  // Opening the menu again does not pile entries up.
  EXPECT_EQ(WindowList(*frame).size(), list.size());
}

TEST_F(WindowMenuTest, StatusBarSpeaksForTheActiveWindow) {
  CMainFrame* frame = m_App->MainFrame();
  ASSERT_NE(frame, nullptr);
  CQelDoc* doc = nullptr;
  CQelView* graph = nullptr;
  OpenRateHistograms(doc, graph);
  QCoreApplication::processEvents();
  QMdiArea* area = frame->MdiArea();
  QMdiSubWindow* graphSub = area->activeSubWindow();
  ASSERT_NE(graphSub, nullptr);
  QMdiSubWindow* dataSub = nullptr;
  for (QMdiSubWindow* sub : area->subWindowList())
    if (sub != graphSub)
      dataSub = sub;
  ASSERT_NE(dataSub, nullptr);

  // The cursor over a graph fills the panes, and a menu's prompt was left
  // in the message area.
  graph->SetPointReadout(0.25, 12.0, "steady");
  frame->statusBar()->showMessage(QStringLiteral("1D Data Viewer Window"));
  frame->UpdateStatusPanes();
  QStringList panes = frame->StatusPaneTexts();
  ASSERT_EQ(panes.size(), 4);
  EXPECT_EQ(panes[0], QStringLiteral("steady"));
  const QString graphTemplate = panes[3];
  EXPECT_EQ(graphTemplate, frame->ActiveTemplateName().prepend(QStringLiteral("Template: ")));

  // Over the data window nothing of the graph remains.
  area->setActiveSubWindow(dataSub);
  QCoreApplication::processEvents();
  frame->UpdateStatusPanes();
  panes = frame->StatusPaneTexts();
  EXPECT_EQ(panes, (QStringList{"", "X:", "Y:", "Template: None"}));
  EXPECT_EQ(frame->statusBar()->currentMessage(), QStringLiteral("Ready"));

  // Back to the graph: its template again, still no stale readout.
  area->setActiveSubWindow(graphSub);
  QCoreApplication::processEvents();
  frame->UpdateStatusPanes();
  panes = frame->StatusPaneTexts();
  EXPECT_EQ(panes[0], QString());
  EXPECT_EQ(panes[3], graphTemplate);
  EXPECT_EQ(frame->statusBar()->currentMessage(), QStringLiteral("Ready"));
  frame->grab().save(QString::fromStdString(GuiTestOutputDir() + "/status_bar_graph.png"));
}

} // namespace

namespace {

// A reader's progress replaces "Ready" in the message area instead of being
// drawn over it, and "Ready" comes back when it ends.
TEST_F(WindowMenuTest, ProgressTakesThePlaceOfTheReadyMessage) {
  CMainFrame* frame = m_App->MainFrame();
  ASSERT_NE(frame, nullptr);
  frame->resize(900, 600);
  frame->UpdateStatusPanes();
  ASSERT_EQ(frame->statusBar()->currentMessage(), QStringLiteral("Ready"));
  m_App->BeginProgress(0, 100, "Reading File...(Press ESC to Cancel)");
  frame->UpdateStatusPanes();
  QCoreApplication::processEvents();
  EXPECT_TRUE(frame->statusBar()->currentMessage().isEmpty());
  ASSERT_TRUE(frame->Progress()->IsActive());
  EXPECT_EQ(frame->Progress()->Text(), QStringLiteral("Reading File...(Press ESC to Cancel)"));
  const QList<QLabel*> labels = frame->statusBar()->findChildren<QLabel*>();
  const bool shown = std::any_of(labels.begin(), labels.end(), [](QLabel* label) {
    return label->isVisible() && label->text() == QStringLiteral("Reading File...(Press ESC to Cancel)");
  });
  EXPECT_TRUE(shown);
  frame->statusBar()->grab().save(QString::fromStdString(GuiTestOutputDir() + "/status_bar_reading_file.png"));
  m_App->EndProgress();
  frame->UpdateStatusPanes();
  EXPECT_EQ(frame->statusBar()->currentMessage(), QStringLiteral("Ready"));
}

} // namespace
