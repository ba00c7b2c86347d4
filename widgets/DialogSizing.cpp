#include "widgets/DialogSizing.h"

#include <QApplication>
#include <QDialog>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>
#include <QStyle>
#include <QTimer>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>

#include <algorithm>

namespace {

// Room the window system takes beside a title: the icon and three buttons.
constexpr int kTitleBarExtras = 140;
constexpr int kScreenMargin = 40;
// Between the columns of a file dialog's detailed list, and the least room
// of its names.
constexpr int kColumnGap = 8;
constexpr int kMinNameWidth = 120;

// The width a column of the detailed list needs: its title, its widest
// entry shown and, before the entries come in, a typical one.
int FileColumnWidth(const QTreeView& list, int column, const QString& typical)
{
  const QHeaderView& header = *list.header();
  const QString title = list.model() ? list.model()->headerData(column, Qt::Horizontal).toString() : QString();
  const int titleWidth = header.fontMetrics().horizontalAdvance(title) +
                         2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header) +
                         header.style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, &header);
  const int cellMargin = 2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1);
  const int typicalWidth = list.fontMetrics().horizontalAdvance(typical) + cellMargin;
  // The widest entry in view (public on the base class).
  const int entries = static_cast<const QAbstractItemView&>(list).sizeHintForColumn(column);
  return std::max({titleWidth, typicalWidth, entries}) + kColumnGap;
}

void FitFileColumns(QTreeView& list)
{
  QHeaderView* header = list.header();
  if (!header || header->count() < 2 || !list.model())
    return;
  // The entries QFileSystemModel shows: a size, a type, a local date.
  const QString typical[] = {QString(), QStringLiteral("1023.99 KiB"), QStringLiteral("Folder"),
                             QLocale::system().toString(QDateTime(QDate(2000, 12, 28), QTime(23, 59)),
                                                        QLocale::ShortFormat)};
  int others = 0;
  for (int c = 1; c < header->count(); ++c) {
    if (header->isSectionHidden(c))
      continue;
    const int width = FileColumnWidth(list, c, c < 4 ? typical[c] : QString());
    header->resizeSection(c, width);
    others += width;
  }
  const int room = list.viewport()->width();
  header->resizeSection(0, std::max(room - others, std::max(kMinNameWidth, room / 4)));
}

// The frame of a window not framed yet: a title bar and thin borders.
constexpr QMargins kUsualFrame(4, 32, 4, 4);

QMargins FrameOf(const QWidget& window)
{
  const QRect frame = window.frameGeometry();
  const QRect client = window.geometry();
  return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                  frame.bottom() - client.bottom());
}

void FitFileDialog(QFileDialog& dialog)
{
  const QScreen* screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen();
  const QSize room = screen ? screen->availableGeometry().size() : QSize(1024, 768);
  const QSize size = FileDialogSize(dialog.size(), room);
  if (size != dialog.size())
    dialog.resize(size);
  // The detailed list shows its size, type and date whole and gives the
  // names the rest; again once the folder's entries have come in.
  for (QTreeView* list : dialog.findChildren<QTreeView*>()) {
    FitFileColumns(*list);
    // Once more when the dialog's new size has been laid out.
    QTimer::singleShot(0, list, [list] { FitFileColumns(*list); });
    if (auto* files = qobject_cast<QFileSystemModel*>(list->model()); files && !list->property("qelFitsColumns").toBool()) {
      list->setProperty("qelFitsColumns", true);
      QObject::connect(files, &QFileSystemModel::directoryLoaded, list, [list] { FitFileColumns(*list); });
    }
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

QRect PlaceInsideScreen(const QRect& client, const QMargins& frame, const QSize& minimum, const QRect& available)
{
  const int roomWidth = available.width() - frame.left() - frame.right();
  const int roomHeight = available.height() - frame.top() - frame.bottom();
  const QSize size(std::max(std::min(client.width(), roomWidth), minimum.width()),
                   std::max(std::min(client.height(), roomHeight), minimum.height()));
  QRect outer(client.topLeft() - QPoint(frame.left(), frame.top()),
              QSize(size.width() + frame.left() + frame.right(), size.height() + frame.top() + frame.bottom()));
  // Right and bottom first, so that a window larger than the area ends at
  // its top left corner.
  if (outer.right() > available.right())
    outer.moveRight(available.right());
  if (outer.bottom() > available.bottom())
    outer.moveBottom(available.bottom());
  if (outer.left() < available.left())
    outer.moveLeft(available.left());
  if (outer.top() < available.top())
    outer.moveTop(available.top());
  return QRect(outer.topLeft() + QPoint(frame.left(), frame.top()), size);
}

QRect AvailableArea(const QWidget& window)
{
  const QScreen* screen = QGuiApplication::screenAt(window.frameGeometry().center());
  if (!screen)
    screen = window.screen();
  if (!screen)
    screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QMargins FrameMargins(const QWidget& window)
{
  const QMargins own = FrameOf(window);
  if (!own.isNull())
    return own;
  for (const QWidget* w = window.parentWidget(); w; w = w->parentWidget())
    if (w->isWindow() && w->isVisible() && !FrameOf(*w).isNull())
      return FrameOf(*w);
  return kUsualFrame;
}

namespace {

void PlaceWindow(QWidget& window, bool move)
{
  if (!window.isWindow())
    return;
  const QMargins frame = FrameMargins(window);
  const QRect client = window.geometry();
  const QRect placed = PlaceInsideScreen(client, frame, window.minimumSize(), AvailableArea(window));
  if (placed.size() != client.size())
    window.resize(placed.size());
  if (move && placed.topLeft() != client.topLeft())
    window.move(placed.topLeft() - QPoint(frame.left(), frame.top()));
}

} // namespace

void KeepInsideScreen(QWidget& window) { PlaceWindow(window, true); }

void FitSizeToScreen(QWidget& window) { PlaceWindow(window, false); }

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
      // Every dialog opens whole on the screen, its buttons within reach: no
      // larger than the screen's free area, and one the program placed
      // moved inside it. A dialog not placed is placed by its own show
      // event after this one (centred over its parent, kept on the screen);
      // moving it here would stop that.
      if (qobject_cast<QDialog*>(widget)) {
        if (widget->testAttribute(Qt::WA_Moved))
          KeepInsideScreen(*widget);
        else
          FitSizeToScreen(*widget);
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
