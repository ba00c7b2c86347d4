// The main window's menus and tool bar, and the context menus of the
// windows, carry only ids that
// platform/CommandIds.h names, where no two commands share one: the frame
// finds a command by its id (CMainFrame::Command), so an item numbered by
// hand could take another command's id and answer for it. One command may
// stand in two menus (Connect to Plexon Server in File and Online), with its
// one id.
#include "tests/gui_app/GraphViewFixture.h"

#include "app/MainFrame.h"
#include "platform/CommandIds.h"
#include "viewers/oned/OneDView.h"
#include "views/data/DataChildFrame.h"
#include "views/data/SheetView.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <map>
#include <set>

namespace {

// The texts of the items that carry each id (0: none, left out), each item
// once, through the submenus.
void CollectIds(const QList<QAction*>& actions, std::set<const QAction*>& seen,
                std::map<int, QStringList>& ids) {
  for (QAction* a : actions) {
    if (a->isSeparator() || !seen.insert(a).second)
      continue;
    if (a->menu()) {
      CollectIds(a->menu()->actions(), seen, ids);
      continue;
    }
    if (const int id = a->data().toInt())
      ids[id].append(a->text());
  }
}

bool IsNamed(int id) {
  // The Window menu's list numbers its windows from its first entry up.
  return CommandId::Contains(CommandId::kAll, id) || id >= CommandId::kFirstWindowListEntry;
}

void ExpectIdsNamed(const std::map<int, QStringList>& ids, const char* where) {
  for (const auto& [id, texts] : ids)
    EXPECT_TRUE(IsNamed(id)) << where << ": \"" << texts.join(QStringLiteral("\", \"")).toStdString()
                             << "\" carries " << id
                             << ", which platform/CommandIds.h does not name: give the command a line there, valued "
                                "kNextFreeCommandId";
}

class CommandIdsTest : public GraphViewTest {};

TEST_F(CommandIdsTest, MenuAndToolBarItemsCarryNamedIds) {
  // A document with a graph window, so the Window menu lists windows too.
  CQelDoc* doc = nullptr;
  CQelView* view = nullptr;
  OpenRateHistograms(doc, view);
  CMainFrame* frame = m_App->MainFrame();
  ASSERT_NE(frame, nullptr);
  for (QAction* a : frame->menuBar()->actions())
    if (a->menu())
      emit a->menu()->aboutToShow();

  std::set<const QAction*> seen;
  std::map<int, QStringList> menuIds;
  CollectIds(frame->menuBar()->actions(), seen, menuIds);
  EXPECT_GT(menuIds.size(), 100u);
  ExpectIdsNamed(menuIds, "the menus");

  std::set<const QAction*> seenOnBar;
  std::map<int, QStringList> barIds;
  CollectIds(frame->ToolBar()->actions(), seenOnBar, barIds);
  EXPECT_FALSE(barIds.empty());
  ExpectIdsNamed(barIds, "the tool bar");
}

// The context menus as the menu key opens them, read while they are up:
// an item numbered by hand there would answer for another command as well.
TEST_F(CommandIdsTest, ContextMenuItemsCarryNamedIds) {
  CQelDoc* doc = nullptr;
  CQelView* view = nullptr;
  OpenRateHistograms(doc, view);
  CMainFrame* frame = m_App->MainFrame();
  ASSERT_NE(frame, nullptr);
  CDataChildFrame* data = nullptr;
  for (QMdiSubWindow* sub : frame->MdiArea()->subWindowList())
    if (auto* found = qobject_cast<CDataChildFrame*>(sub))
      data = found;
  ASSERT_NE(data, nullptr);
  ASSERT_NE(data->Sheet(0), nullptr);
  auto* variables = data->Sheet(0)->findChild<QAbstractItemView*>();
  ASSERT_NE(variables, nullptr);
  C1DView3* viewer = Open1DViewer(doc, &m_App->Shell());
  ASSERT_NE(viewer, nullptr);
  QApplication::processEvents();

  const struct {
    const char* where;
    QWidget* window; // the view whose window comes forward
    QWidget* focused; // where the Menu key is pressed
  } menus[] = {
      {"the graph window's context menu", view, view},
      {"the data window's Variables context menu", data->widget(), variables},
      {"the 1D viewer's context menu", viewer, viewer},
  };
  for (const auto& m : menus) {
    SCOPED_TRACE(m.where);
    for (QWidget* w = m.window; w; w = w->parentWidget())
      if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
        frame->MdiArea()->setActiveSubWindow(sub);
    m.focused->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(m.focused->isVisible());
    std::map<int, QStringList> ids;
    bool shown = false;
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu)
        return;
      shown = true;
      if (QMenu* types = menu->findChild<QMenu*>())
        emit types->aboutToShow();
      std::set<const QAction*> seen;
      CollectIds(menu->actions(), seen, ids);
      menu->close();
    });
    // The event the menu key sends (a view that takes its keys itself
    // keeps the key from making it).
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5), m.focused->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(m.focused, &menuKey);
    QApplication::processEvents();
    ASSERT_TRUE(shown) << "no menu came up";
    EXPECT_FALSE(ids.empty()) << "its items carry no id";
    ExpectIdsNamed(ids, m.where);
  }
}

} // namespace
