#include "widgets/DialogSizing.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>

#include <algorithm>

namespace {

// Room the window system takes beside a title: the icon and three buttons.
constexpr int kTitleBarExtras = 140;
constexpr int kScreenMargin = 40;

void FitFileDialog(QFileDialog& dialog)
{
  const QScreen* screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen();
  const QSize room = screen ? screen->availableGeometry().size() : QSize(1024, 768);
  const QSize size = FileDialogSize(dialog.size(), room);
  if (size != dialog.size())
    dialog.resize(size);
  // The detailed list shows its names whole and the other columns beside them.
  for (QTreeView* list : dialog.findChildren<QTreeView*>()) {
    QHeaderView* header = list->header();
    if (header && header->count() > 1 && header->sectionSize(0) < size.width() / 3)
      header->resizeSection(0, size.width() / 3);
  }
}

} // namespace

QSize FileDialogSize(QSize current, QSize available)
{
  const QSize most(std::max(1, available.width() - kScreenMargin), std::max(1, available.height() - kScreenMargin));
  return current.expandedTo(QSize(CDialogSizing::kFileDialogWidth, CDialogSizing::kFileDialogHeight)).boundedTo(most);
}

int TitleWidth(const QWidget& dialog)
{
  QFont font = dialog.font();
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(dialog.windowTitle()) + kTitleBarExtras;
}

bool CDialogSizing::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() == QEvent::Show && watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->isWindow()) {
      if (auto* files = qobject_cast<QFileDialog*>(widget)) {
        FitFileDialog(*files);
      } else if (qobject_cast<QDialog*>(widget) && !widget->windowTitle().isEmpty()) {
        const int width = TitleWidth(*widget);
        if (widget->width() < width && widget->maximumWidth() >= width)
          widget->resize(width, widget->height());
      }
    }
  }
  return QObject::eventFilter(watched, event);
}

void CDialogSizing::Install()
{
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || app->findChild<CDialogSizing*>(QString(), Qt::FindDirectChildrenOnly))
    return;
  app->installEventFilter(new CDialogSizing(app));
}
