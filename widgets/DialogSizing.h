#pragma once
// First sizes of the program's windows that Qt would make too small: file
// dialogs get room for their columns, and a small dialog is at least as
// wide as its title, which the window system would otherwise cut; and no
// dialog larger than the screen's free area or outside it.
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

class QWidget;

// The size a file dialog opens at: the comfortable size, no larger than the
// screen's free area less a margin, and never smaller than it already is.
QSize FileDialogSize(QSize current, QSize available);
// The width a dialog needs so that the title bar shows its title whole.
int TitleWidth(const QWidget& dialog);

// The client geometry that keeps a window's frame inside the screen's free
// area: the client no larger than the room the frame leaves (never below
// its minimum size), the frame moved just inside; a window larger than the
// area even so keeps its top left corner (title bar and menu) on it.
QRect PlaceInsideScreen(const QRect& client, const QMargins& frame, const QSize& minimum, const QRect& available);
// The free area of the screen a window is on (or will open on).
QRect AvailableArea(const QWidget& window);
// The window's frame beside its client area; before the window system has
// framed it, that of the window it opens over, else a usual title bar.
QMargins FrameMargins(const QWidget& window);
// Resizes and moves a top-level window by PlaceInsideScreen.
void KeepInsideScreen(QWidget& window);
// Only the size of it, before the window is placed.
void FitSizeToScreen(QWidget& window);

class CDialogSizing : public QObject {
  Q_OBJECT
public:
  explicit CDialogSizing(QObject* parent = nullptr) : QObject(parent) {}
  bool eventFilter(QObject* watched, QEvent* event) override;

  // Watches every window of the running application; once per application.
  static void Install();

  static constexpr int kFileDialogWidth = 900;
  static constexpr int kFileDialogHeight = 560;
};
