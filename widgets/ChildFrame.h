#pragma once
#include <QMdiSubWindow>

class CQelDoc;
class IAppShell;

// Child frames of the workbook: each is a tab of the main window, opens
// maximised and holds a single view.
class CChildFrame : public QMdiSubWindow {
  Q_OBJECT
public:
  explicit CChildFrame(QWidget* view, QWidget* parent = nullptr);

  // The application the frame lives in (none for a frame shown alone).
  IAppShell* Shell() const { return m_Shell; }
  void SetShell(IAppShell* shell) { m_Shell = shell; }

  // The document the view shows (null when none).
  CQelDoc* Document() const { return m_Document; }
  void SetDocument(CQelDoc* doc) { m_Document = doc; }
  // Brings the frame to the front of its workbook.
  void ActivateFrame();

protected:
  // Waits while a computation runs; the last window of a modified document
  // asks to save it (IAppShell::CanCloseDocumentWindow).
  void closeEvent(QCloseEvent* e) override;

private:
  CQelDoc* m_Document = nullptr;
  IAppShell* m_Shell = nullptr;
};

// The frame of the OpenGL 3D viewer.
class CChildFrameGL : public CChildFrame {
  Q_OBJECT
public:
  using CChildFrame::CChildFrame;
};

// The numerical results window (CDataResChildFrame) is in views/results/,
// the data window (CDataChildFrame) in views/data/.
