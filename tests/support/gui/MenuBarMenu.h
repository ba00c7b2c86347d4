#pragma once
// The main window's menus as a user reaches them: a menu of the menu bar
// opened by a click on its title, and an item of a menu by its text.
#include "app/MainFrame.h"
#include "tests/support/gui/RunEventsUntil.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWindow>

// The menu titled `title` ("&File"), open in front; null when it did not open.
inline QMenu* OpenMenuBarMenu(CMainFrame& frame, const QString& title) {
  QMenuBar* bar = frame.menuBar();
  for (QAction* a : bar->actions())
    if (a->text() == title && a->menu()) {
      const QPoint at = bar->mapTo(&frame, bar->actionGeometry(a).center());
      QTest::mouseClick(frame.windowHandle(), Qt::LeftButton, {}, at);
      RunEventsUntil([&] { return QApplication::activePopupWidget() == a->menu(); });
      return QApplication::activePopupWidget() == a->menu() ? a->menu() : nullptr;
    }
  return nullptr;
}

// The menu's item shown as `text` ("New"), its '&' left out.
inline QAction* MenuItem(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions())
    if (a->text().remove(QLatin1Char('&')) == text)
      return a;
  return nullptr;
}
