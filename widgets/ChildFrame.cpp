#include "widgets/ChildFrame.h"

#include "widgets/AppShell.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QMdiArea>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionTitleBar>

QString ElideWindowTitle(const QString& title, const QFontMetrics& metrics, int width) {
  if (width <= 0 || metrics.horizontalAdvance(title) <= width)
    return title;
  const qsizetype cut = title.lastIndexOf(QStringLiteral(": "));
  if (cut <= 0)
    return metrics.elidedText(title, Qt::ElideMiddle, width);
  const QString own = title.mid(cut);
  const int room = width - metrics.horizontalAdvance(own);
  // Too narrow even for the window's own part: that part comes first.
  if (room < metrics.horizontalAdvance(QStringLiteral("M...")))
    return metrics.elidedText(title.mid(cut + 2) + QStringLiteral(" - ") + title.left(cut), Qt::ElideRight, width);
  return metrics.elidedText(title.left(cut), Qt::ElideMiddle, room) + own;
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
    copy.text = ElideWindowTitle(widget->windowTitle(), metrics, label.width() - kTitleMargin);
    if (const auto* frame = qobject_cast<const CChildFrame*>(widget))
      frame->NoteShownTitle(copy.text);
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
