#include "widgets/ChildFrame.h"

#include "widgets/AppShell.h"
#include "models/WindowTitle.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QMdiArea>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionTitleBar>

#include <string>
#include <vector>

QString ElideWindowTitle(const QString& title, const QFontMetrics& metrics, int width, const QStringList& otherNames) {
  if (width <= 0 || metrics.horizontalAdvance(title) <= width)
    return title;
  const qsizetype cut = title.lastIndexOf(QStringLiteral(": "));
  if (cut <= 0)
    return metrics.elidedText(title, Qt::ElideMiddle, width);
  // The window's own part stays whole; the name keeps what tells it from
  // the other documents' names.
  const QString own = title.mid(cut);
  std::vector<std::string> others;
  for (const QString& other : otherNames)
    others.push_back(other.toStdString());
  const std::string name = ShortenDocumentName(
      title.left(cut).toStdString(), others, width - metrics.horizontalAdvance(own),
      [&metrics](const std::string& text) { return metrics.horizontalAdvance(QString::fromStdString(text)); });
  return QString::fromStdString(name) + own;
}

QString DocumentPartOfTitle(const QString& title) {
  const qsizetype cut = title.lastIndexOf(QStringLiteral(": "));
  return cut <= 0 ? title : title.left(cut);
}

namespace {

constexpr int kTitleMargin = 16;

// The title bar of a tiled child frame draws the title elided by
// ElideWindowTitle; the toolkit would cut it at its end, where the windows
// of a document differ.
class CTitleBarStyle : public QProxyStyle {
public:
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    const auto* bar = qstyleoption_cast<const QStyleOptionTitleBar*>(option);
    if (control != CC_TitleBar || !bar || !widget) {
      QProxyStyle::drawComplexControl(control, option, painter, widget);
      return;
    }
    QStyleOptionTitleBar copy(*bar);
    copy.text = widget->windowTitle();
    const QRect label = subControlRect(CC_TitleBar, &copy, SC_TitleBarLabel, widget);
    // The text as the painter's font measures it, inside the margin the
    // styles keep (Fusion elides again within the label less 14 pixels).
    const QFontMetrics metrics = painter ? painter->fontMetrics() : copy.fontMetrics;
    // The names of the other documents with a window in the same work area.
    QStringList others;
    if (const auto* sub = qobject_cast<const QMdiSubWindow*>(widget); sub && sub->mdiArea()) {
      const QString own = DocumentPartOfTitle(widget->windowTitle());
      for (const QMdiSubWindow* window : sub->mdiArea()->subWindowList())
        if (const QString name = DocumentPartOfTitle(window->windowTitle()); name != own && !others.contains(name))
          others.append(name);
    }
    const int room = label.width() - kTitleMargin;
    copy.text = ElideWindowTitle(widget->windowTitle(), metrics, room, others);
    if (const auto* frame = qobject_cast<const CChildFrame*>(widget))
      frame->NoteShownTitle(copy.text, metrics.horizontalAdvance(copy.text) <= room);
    QProxyStyle::drawComplexControl(control, &copy, painter, widget);
  }
};

// One style for every child frame, living as long as the application.
QStyle* TitleBarStyle() {
  static QPointer<CTitleBarStyle> style;
  if (!style && qApp) {
    style = new CTitleBarStyle();
    style->setParent(qApp);
  }
  return style;
}

} // namespace

CChildFrame::CChildFrame(QWidget* view, QWidget* parent) : QMdiSubWindow(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  if (QStyle* style = TitleBarStyle())
    setStyle(style);
  if (view) {
    setWidget(view);
    setWindowTitle(view->windowTitle());
    // The tab shows the title that the view sets.
    connect(view, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
  }
}

void CChildFrame::ActivateFrame() {
  if (QMdiArea* area = mdiArea())
    area->setActiveSubWindow(this);
}

void CChildFrame::closeEvent(QCloseEvent* e) {
  // A window must not close under a computation that is pumping events.
  if (m_Shell && m_Shell->HoldWhileBusy(
                     [self = QPointer<CChildFrame>(this)] {
                       if (self)
                         self->close();
                     },
                     IAppShell::HeldWork::Close)) {
    e->ignore();
    return;
  }
  // Whichever kind of window of a modified document closes last asks to
  // save it first.
  if (m_Shell && m_Document && !m_Shell->CanCloseDocumentWindow(m_Document, this)) {
    e->ignore();
    return;
  }
  QMdiSubWindow::closeEvent(e);
}
