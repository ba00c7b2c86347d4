#pragma once
// First sizes of the program's windows that Qt would make too small: file
// dialogs get room for their columns, and a small dialog is at least as
// wide as its title, which the window system would otherwise cut.
#include <QObject>
#include <QSize>

class QWidget;

// The size a file dialog opens at: the comfortable size, no larger than the
// screen's free area less a margin, and never smaller than it already is.
QSize FileDialogSize(QSize current, QSize available);
// The width a dialog needs so that the title bar shows its title whole.
int TitleWidth(const QWidget& dialog);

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
