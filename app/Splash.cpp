/*
 * Draws the start-up window and decides whether it appears at all. Create checks the command line,
 * paints the background picture in code and shows the window. SetLine then only stores text and
 * marks a change; a timer turns that mark into a repaint, so new text appears only when events are
 * processed.
 */
#include "app/Splash.h"

#include "app/CommandLineInfoEx.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>

CSplashWnd::CSplashWnd(const QImage& picture, int flags, const QStringList& lines)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_Picture(picture), m_Lines(lines), m_Flags(flags) {
  // Closing deletes the object, so it must be made with new, and a pointer kept by the caller is
  // no longer valid after the close.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Initializing Velmora..."));
  m_Font = QFont(QStringLiteral("Liberation Sans"));
  m_Font.setPointSize(8);
  setFixedSize(m_Picture.size());
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = screen->availableGeometry();
    move(area.center() - rect().center());
  }
  // Ten ticks a second: several SetLine calls between two ticks cost one repaint.
  m_TimerId = startTimer(100);
}

void CSplashWnd::SetLine(int index, const QString& text) {
  if (index >= 0 && index < m_Lines.size())
    m_Lines[index] = text;
  m_Changed = true;
}

void CSplashWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, m_Picture);
  p.setFont(m_Font);
  QFontMetrics fm(m_Font);
  for (int i = 0; i < m_Lines.size(); ++i) {
    p.setPen(i == 5 ? QColor(192, 192, 192) : QColor(0, 0, 0));
    p.drawText(103, 100 + 16 * i + fm.ascent(), m_Lines[i]);
  }
}

void CSplashWnd::timerEvent(QTimerEvent* e) {
  if (e->timerId() == m_TimerId && m_Changed) {
    m_Changed = false;
    update();
  }
}

void CSplashWnd::keyPressEvent(QKeyEvent* e) {
  if (m_Flags & CloseOnInput)
    close();
  else
    QWidget::keyPressEvent(e);
}

void CSplashWnd::mousePressEvent(QMouseEvent* e) {
  if (m_Flags & CloseOnInput)
    close();
  else
    QWidget::mousePressEvent(e);
}

QImage CSplashWnd::DefaultPicture() {
  QImage img(460, 260, QImage::Format_RGB32);
  QPainter p(&img);
  QLinearGradient g(0, 0, 0, img.height());
  g.setColorAt(0, QColor(236, 242, 250));
  g.setColorAt(1, QColor(190, 206, 228));
  p.fillRect(img.rect(), g);
  p.setPen(QColor(40, 70, 120));
  // A one-pixel outline reaches one pixel past the rectangle's width and height; the adjustment
  // keeps the right and bottom edges in the picture.
  p.drawRect(img.rect().adjusted(0, 0, -1, -1));
  // A small spike-train motif on the left.
  p.setPen(QPen(QColor(40, 70, 120), 2));
  for (int i = 0; i < 6; ++i) {
    // Gives x = 24, 39, 46, 61, 68, 83, left of the text at 103, with heights from 18 to 39
    // pixels.
    int x = 24 + i * 11 + (i % 2) * 4;
    p.drawLine(x, 110, x, 110 - 18 - (i * 7) % 23);
  }
  // A dark band behind the grey status line (line 5).
  p.fillRect(QRect(1, 176, img.width() - 2, 24), QColor(40, 70, 120));
  QFont title(QStringLiteral("Liberation Sans"));
  title.setPixelSize(34);
  title.setBold(true);
  p.setFont(title);
  p.drawText(QRect(103, 30, 340, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Velmora"));
  return img;
}

// IgnoreCommandLine skips only the user's splash switches; an embedded or automated start shows no
// splash whatever the flags.
bool CSplash::ShouldShow(const CCommandLineInfoEx& cmdInfo, int flags) {
  if (!(flags & CSplashWnd::IgnoreCommandLine)) {
    if (!cmdInfo.m_ShowSplash || cmdInfo.HasOption("nologo"))
      return false;
  }
  // Started for automation: nobody is watching.
  return !(cmdInfo.m_RunEmbedded || cmdInfo.m_RunAutomated);
}

CSplashWnd* CSplash::Create(const CCommandLineInfoEx& cmdInfo, int flags, const QStringList& lines) {
  if (!ShouldShow(cmdInfo, flags))
    return nullptr;
  QImage picture = CSplashWnd::DefaultPicture();
  if (picture.isNull())
    return nullptr;
  auto* wnd = new CSplashWnd(picture, flags, lines);
  wnd->show();
  wnd->raise();
  return wnd;
}
