// The main window's menus and tool bar carry only ids that
// platform/CommandIds.h names, where no two commands share one: the frame
// finds a command by its id (CMainFrame::Command), so an item numbered by
// hand could take another command's id and answer for it. One command may
// stand in two menus (Connect to Plexon Server in File and Online), with its
// one id.
#include "tests/gui_app/GraphViewFixture.h"

#include "app/MainFrame.h"
#include "platform/CommandIds.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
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

} // namespace
