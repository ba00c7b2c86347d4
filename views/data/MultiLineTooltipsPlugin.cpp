/*
 * Shows tips of several lines for the cells of the attached views. An event filter notes the cell
 * under the pointer and restarts a single-shot timer at each mouse move, so the timer runs out
 * once the pointer has rested. OnTimer then lets ShowTipAt read the text from the model, size the
 * window and place it. Leaving, clicking, scrolling or typing goes to HideTip, which also cancels
 * a waiting tip. One timer and one window serve all the attached views.
 */
#include "views/data/MultiLineTooltipsPlugin.h"

#include "widgets/sheets/SheetModel.h"
#include "models/sheets/SheetCell.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

CTipWindow::CTipWindow() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint) {
  // Taking the focus from the grid would cause a FocusOut there, and that event hides the tip.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFont(CMultiLineTooltipsPlugin::TipFont());
}

void CTipWindow::SetText(const QString& text) {
  m_Text = text;
  update();
}

void CTipWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::ToolTipBase));
  p.setPen(palette().color(QPalette::ToolTipText));
  // A one-pixel outline is drawn one pixel beyond the rectangle's size, so a window 100 wide needs
  // a rectangle 99 wide.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  const QRect text = rect().adjusted(2, 2, -2, -2);
  const QFontMetrics fm(font());
  int y = text.top();
  for (const QString& line : m_Text.split(QLatin1Char('\n'))) {
    p.drawText(QRect(text.left() + 1, y, text.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
    y += fm.height();
  }
}

CMultiLineTooltipsPlugin::CMultiLineTooltipsPlugin(QAbstractItemView* view, int delayMs)
    : QObject(view), m_View(view), m_Timer(new QTimer(this)), m_DelayMs(delayMs) {
  m_Timer->setSingleShot(true);
  connect(m_Timer, &QTimer::timeout, this, &CMultiLineTooltipsPlugin::OnTimer);
  Attach(view);
}

// The window has no parent that would delete it.
CMultiLineTooltipsPlugin::~CMultiLineTooltipsPlugin() { delete m_Tip; }

void CMultiLineTooltipsPlugin::Attach(QAbstractItemView* view) {
  // Without tracking, Qt reports moves just while a button is down. The viewport gets the mouse
  // events and the view gets keys and focus changes, so both are filtered.
  view->viewport()->setMouseTracking(true);
  view->viewport()->installEventFilter(this);
  view->installEventFilter(this);
}

QFont CMultiLineTooltipsPlugin::TipFont() { return QApplication::font("QStatusBar"); }

QSize CMultiLineTooltipsPlugin::MeasureTipText(const QFont& font, const QString& text) {
  const QFontMetrics fm(font);
  TipSize size = ::MeasureTipText(
      text.toStdString(), [&fm](const std::string& line) { return fm.horizontalAdvance(QString::fromStdString(line)); },
      fm.size(Qt::TextSingleLine, QStringLiteral("A")).height());
  return {size.m_Width, size.m_Height};
}

bool CMultiLineTooltipsPlugin::HasTip() const {
  return m_HoverIndex.isValid() && !m_HoverIndex.data(kSheetTipRole).toString().isEmpty();
}

bool CMultiLineTooltipsPlugin::ShowTipAt(QAbstractItemView* view, const QPoint& viewportPos,
                                         const QPoint& globalCursor) {
  if (!view)
    return false;
  // The index is kept even when the cell has no tip, as HasTip answers from it.
  m_HoverIndex = view->indexAt(viewportPos);
  if (!HasTip())
    return false;
  if (!m_Tip)
    m_Tip = new CTipWindow();
  const QString text = m_HoverIndex.data(kSheetTipRole).toString();
  m_Tip->SetText(text);
  m_Tip->resize(MeasureTipText(m_Tip->font(), text));
  m_Tip->move(globalCursor.x(), globalCursor.y() + 18);
  m_Tip->show();
  return true;
}

void CMultiLineTooltipsPlugin::HideTip() {
  m_Timer->stop();
  if (m_Tip)
    m_Tip->hide();
}

bool CMultiLineTooltipsPlugin::IsTipVisible() const { return m_Tip && m_Tip->isVisible(); }

void CMultiLineTooltipsPlugin::OnTimer() {
  // The cell is looked up again from the position, since the grid may have scrolled during the
  // delay. m_HoverView is null if the view was deleted.
  if (m_HoverView)
    ShowTipAt(m_HoverView, m_HoverPos, QCursor::pos());
}

bool CMultiLineTooltipsPlugin::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
  case QEvent::MouseMove: {
    auto* view = qobject_cast<QAbstractItemView*>(watched->parent());
    if (!view)
      break;
    const QPoint pos = static_cast<QMouseEvent*>(e)->position().toPoint();
    const QModelIndex index = view->indexAt(pos);
    // Moving inside one cell leaves the tip up; the restarted timer then places it at the new
    // cursor position.
    if (IsTipVisible() && index != m_HoverIndex)
      m_Tip->hide();
    m_HoverView = view;
    m_HoverPos = pos;
    m_HoverIndex = index;
    // The tip comes once the pointer rests.
    m_Timer->start(m_DelayMs);
    break;
  }
  case QEvent::Leave:
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::NonClientAreaMouseButtonPress:
  case QEvent::Wheel:
  case QEvent::KeyPress:
  case QEvent::FocusOut:
  case QEvent::Hide:
  case QEvent::ToolTip:
    HideTip();
    // The sheets have their own tips; Qt's would show the same text again.
    if (e->type() == QEvent::ToolTip)
      return true;
    break;
  default:
    break;
  }
  return QObject::eventFilter(watched, e);
}
