#pragma once
#include <QMdiSubWindow>
#include <QString>
#include <QStringList>

class QFontMetrics;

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
  // The text its title bar showed when last painted (tiled windows have a
  // title bar; the tabs show the title themselves).
  QString ShownTitle() const { return m_ShownTitle; }
  // Whether that text had room in its title bar, or the style cut its end.
  bool ShownTitleFits() const { return m_ShownTitleFits; }
  void NoteShownTitle(const QString& text, bool fits) const {
    m_ShownTitle = text;
    m_ShownTitleFits = fits;
  }

protected:
  // Waits while a computation runs; the last window of a modified document
  // asks to save it (IAppShell::CanCloseDocumentWindow).
  void closeEvent(QCloseEvent* e) override;

private:
  CQelDoc* m_Document = nullptr;
  IAppShell* m_Shell = nullptr;
  mutable QString m_ShownTitle;
  mutable bool m_ShownTitleFits = true;
};

// A title as a title bar of the given width shows it. The windows of one
// document share the name before the last ": " and differ after it (": Data",
// ": Graphs1", ": 1D Viewer"): the window's own part stays whole and the
// name is cut in its middle, keeping a head and a tail that tell it from the
// names of the other documents (ShortenDocumentName).
QString ElideWindowTitle(const QString& title, const QFontMetrics& metrics, int width,
                         const QStringList& otherNames = {});
// The document's part of a window's title: the text before its last ": ".
QString DocumentPartOfTitle(const QString& title);

// The frame of the OpenGL 3D viewer.
class CChildFrameGL : public CChildFrame {
  Q_OBJECT
public:
  using CChildFrame::CChildFrame;
};

// The numerical results window (CDataResChildFrame) is in views/results/,
// the data window (CDataChildFrame) in views/data/.
