/*
 * Shows a delayed popup of text lines beside the mouse and lets one tip at a time be in front. A
 * caller fills the lines, then ShowAt records the tip position and the cursor and starts the
 * delay. When it ends, OnShowTimer compares the cursor with the recorded one, replaces the tip
 * held in s_Current and starts the hide timer. Hide is the common way out for the timer, keys and
 * mouse, and it keeps the lines for a later ShowAt.
 */
#include "widgets/DataTip.h"

#include "graphics/DataTipLines.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

#include <algorithm>
#include <cstdlib>

TFXDataTip* TFXDataTip::s_Current = nullptr;
int TFXDataTip::s_Count = 0;
QPoint (*TFXDataTip::s_CursorPos)() = [] { return QCursor::pos(); };

TFXDataTip::TFXDataTip(QWidget* owner) : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint), m_Owner(owner) {
  setObjectName(QStringLiteral("TFXDataTip"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFont(QToolTip::font());
  setPalette(QToolTip::palette());
  setMouseTracking(true);
  m_ShowTimer.setSingleShot(true);
  m_HideTimer.setSingleShot(true);
  connect(&m_ShowTimer, &QTimer::timeout, this, &TFXDataTip::OnShowTimer);
  connect(&m_HideTimer, &QTimer::timeout, this, &TFXDataTip::Hide);
  // Any key of the program hides the tip in front.
  ++s_Count;
  qApp->installEventFilter(this);
}

TFXDataTip::~TFXDataTip() {
  --s_Count;
  if (s_Current == this)
    s_Current = nullptr;
  // qApp is null when the tip outlives the application object.
  if (qApp)
    qApp->removeEventFilter(this);
}

void TFXDataTip::Hide() {
  m_ShowTimer.stop();
  m_HideTimer.stop();
  hide();
  if (s_Current == this)
    s_Current = nullptr;
}

void TFXDataTip::ClearLines() {
  m_TipPos = QPoint(0, 0);
  m_Lines.clear();
}

void TFXDataTip::AddLine(const QString& text) { m_Lines << text; }

void TFXDataTip::ShowAt(const QPoint& ownerPoint) {
  if (!m_Enabled || !m_Owner || !m_Owner->rect().contains(ownerPoint))
    return;
  m_TipPos = m_Owner->mapToGlobal(ownerPoint);
  m_CursorPos = s_CursorPos();
  // Starting a running timer restarts it, so repeated calls keep postponing the tip.
  m_ShowTimer.start(kShowDelay);
}

void TFXDataTip::OnShowTimer() {
  m_ShowTimer.stop();
  const QPoint now = s_CursorPos();
  // With the default tolerance of 2, a drift of 2 pixels on an axis still shows the tip and 3
  // drops the request.
  if (std::abs(now.x() - m_CursorPos.x()) > m_Tolerance.x() || std::abs(now.y() - m_CursorPos.y()) > m_Tolerance.y())
    return;
  // This comes before the check for lines, so a request without text still takes down the tip in
  // front.
  if (s_Current)
    s_Current->Hide();
  if (!m_Owner || m_Lines.isEmpty())
    return;
  const QFontMetrics metrics(font());
  int width = 0;
  for (const QString& line : m_Lines)
    width = std::max(width, metrics.horizontalAdvance(line));
  const int height = metrics.height() * static_cast<int>(m_Lines.size());
  const QScreen* screen = m_Owner->screen();
  // QRect::right() is left + width - 1, so a screen 1920 wide at 0 gives 1919 + 1 = 1920.
  const int screenWidth = screen ? screen->geometry().right() + 1 : 1 << 20;
  const CRect r = DataTipRect(CPoint{m_TipPos.x(), m_TipPos.y()}, width, height, screenWidth);
  setGeometry(r.left, r.top, r.Width(), r.Height());
  show();
  raise();
  s_Current = this;
  m_HideTimer.start(kHideDelay);
}

void TFXDataTip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::ToolTipBase));
  painter.setPen(palette().color(QPalette::ToolTipText));
  // drawRect paints one pixel beyond the rectangle's size, so without the -1 the right and bottom
  // edges would be clipped.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  const QFontMetrics metrics(font());
  int y = 1;
  for (const QString& line : m_Lines) {
    painter.drawText(QRect(4, y + 1, width(), metrics.height()), Qt::AlignLeft | Qt::AlignTop, line);
    y += metrics.height();
  }
}

void TFXDataTip::mouseMoveEvent(QMouseEvent* e) {
  // A move event at the position recorded by ShowAt is no real movement and leaves the tip up.
  if (e->globalPosition().toPoint() != m_CursorPos)
    Hide();
}

void TFXDataTip::mousePressEvent(QMouseEvent*) {
  Hide();
}

bool TFXDataTip::eventFilter(QObject*, QEvent* e) {
  // The application-wide filter also runs for tips not in front; returning false below lets the
  // key go on to its target.
  if (s_Current == this && (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride))
    Hide();
  return false;
}
