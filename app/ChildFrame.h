#pragma once
#include <QMdiSubWindow>

class CQelDoc;

// Child frames of the workbook: each is a tab of the main window, opens
// maximised and holds a single view.
class CChildFrame : public QMdiSubWindow {
  Q_OBJECT
public:
  explicit CChildFrame(QWidget* view, QWidget* parent = nullptr);

  // The document the view shows (null when none).
  CQelDoc* Document() const { return m_Document; }
  void SetDocument(CQelDoc* doc) { m_Document = doc; }

protected:
  void closeEvent(QCloseEvent* e) override;

private:
  CQelDoc* m_Document = nullptr;
};

// The frame of the OpenGL 3D viewer.
class CChildFrameGL : public CChildFrame {
  Q_OBJECT
public:
  using CChildFrame::CChildFrame;
};

// The frame of the numeric results. The data window (CDataChildFrame) is in
// views/data/.
class CDataResChildFrame : public CChildFrame {
  Q_OBJECT
public:
  using CChildFrame::CChildFrame;
};
