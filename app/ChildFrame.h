#pragma once
#include <QMdiSubWindow>

// Child frames of the workbook: each is a tab of the main window, opens
// maximised and holds a single view.
class CChildFrame : public QMdiSubWindow {
  Q_OBJECT
public:
  explicit CChildFrame(QWidget* view, QWidget* parent = nullptr);

protected:
  void closeEvent(QCloseEvent* e) override;
};

// The frame of the OpenGL 3D viewer.
class CChildFrameGL : public CChildFrame {
  Q_OBJECT
public:
  using CChildFrame::CChildFrame;
};

// Frames of the variable summary and the numeric results.
class CDataChildFrame : public CChildFrame {
  Q_OBJECT
public:
  using CChildFrame::CChildFrame;
};

class CDataResChildFrame : public CChildFrame {
  Q_OBJECT
public:
  using CChildFrame::CChildFrame;
};
