#pragma once
// The 1D data viewer window: the rows of a document's variables against
// time in a scroll area. All rules live in C1DViewModel (graphics/oned);
// this widget keeps a cached frame of the drawing, repaints only what was
// uncovered or changed, draws the crosshair over the cached frame, runs the
// animation timer and the output commands (print, bitmap, clipboard, slide).
#include "widgets/CommandTarget.h"
#include "widgets/PanelView.h"
#include "models/ControlGridModel.h"
#include "document/DocViews.h"
#include "graphics/oned/OneDViewModel.h"
#include "platform/CommandIds.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QTimer>

#include <functional>
#include <string>

class CQelDoc;
class IAppShell;
class QMdiSubWindow;
class QPainter;
class QPrinter;
class TFXDataTip;

// The fields of the "Export Graphics to Power Point" dialog.
struct C1DSlideFields {
  std::string m_Title;
  std::string m_Comment;
  std::string m_Presentation;
  int m_AddPath = 1;
  int m_AddParameters = 1;
  int m_AddDate = 1;
};

class C1DView3 : public QAbstractScrollArea,
                 public I1DViewHost,
                 public IDocView,
                 public IDocFrame,
                 public ICommandTarget,
                 public IGridView,
                 public IPanelView,
                 public IVarListView {
public:
  // The shell is the application the viewer lives in (null: it stands alone).
  C1DView3(CQelDoc* doc, IAppShell* shell, QWidget* parent = nullptr);
  ~C1DView3() override;

  // Title, data tip, envelope block and the first layout once the window is placed.
  void OnInitialUpdate();
  void OnActivateView();

  C1DViewModel& Model() { return m_Model; }
  CQelDoc* Document() const { return m_Doc; }
  TFXDataTip* DataTip() const { return m_DataTip; }
  void HideDataTip();
  // The frame as the window shows it; the parts that changed are drawn first.
  const QImage& UpdateFrame();

  enum Command : int {
    kOpen1DViewerCommand = CommandId::kOpen1DViewer,
    kIncreaseXRangeCommand = CommandId::kIncreaseXRange,
    kDecreaseXRangeCommand = CommandId::kDecreaseXRange,
    kSaveGraphicsCommand = CommandId::kSaveGraphics,
    kCopyGraphicsCommand = CommandId::kCopyGraphics,
    kSendToPowerPointCommand = CommandId::kSendToPowerPoint,
    kSelectVariablesCommand = CommandId::kSelectVariables1D,
    kPrintCommand = CommandId::kFilePrintDirect,
    kPrintDialogCommand = CommandId::kFilePrintDialog,
    kPrintPreviewCommand = CommandId::kFilePrintPreview,
  };
  bool IsCommandEnabled(int id) const override;
  void OnCommand(int id) override;

  // ---- Output
  // The window's picture as the output commands take it: white, then the
  // drawing with the crosshair (unless the animation runs).
  QImage RenderBitmap();
  // 1 when written; otherwise the reason was shown.
  int SaveBitmapFile(const std::string& path);
  // With an empty path the save dialog asks.
  bool SaveGraphics(const std::string& path = std::string());
  bool CopyGraphicsToClipboard();
  // 1 when the slide was added.
  int OnSendToPowerPoint();
  // The page with its six texts and the picture at an integer scale.
  void PrintOn(QPrinter& printer);
  // The page of width x height pixels at dpi on any painter; colors is the
  // device's colour count.
  void RenderPrintPage(QPainter& painter, int width, int height, int dpi, int colors);
  bool PrintToPdf(const std::string& path);
  void PrintPreview();
  // The printer's colour count as the drawing takes it (3 or fewer: black).
  static int PrinterColorCount(const QPrinter& printer);

  // Dialogs tests replace: the file dialog (empty on Cancel), the rename
  // dialog (false on Cancel) and the slide dialog (false on Cancel).
  std::function<std::string()> m_RunBitmapDialog;
  std::function<bool(CPar& var, std::string& name)> m_RunRenameDialog;
  std::function<bool(C1DSlideFields& fields)> m_RunSlideDialog;

  // I1DViewHost
  bool IsHostValid() override;
  CRect GetClientRect() override;
  void InvalidateAll() override;
  void InvalidateRect(const CRect& rect) override;
  void ScrollPixels(int dx, int dy, const CRect& rect) override;
  void SetScrollInfo(bool horizontal, int max, int page, int pos) override;
  bool StartTimer(int periodMs) override;
  void StopTimer() override;
  void ShowParameters() override;
  void CrosshairMoved(CPoint from, CPoint to) override;
  IDocView* GetDocView() override { return this; }
  void RefreshVarSelBar() override;
  void ShowStatusText(const std::string& text) override;
  void SetAnimationPixelsOption(int pixels) override;
  bool IsTimerRunning() const { return m_Timer.isActive(); }
  int TimerInterval() const { return m_Timer.interval(); }

  // IDocView, IDocFrame
  DocViewKind GetViewKind() const override { return DocViewKind::Viewer1D; }
  IDocFrame* GetFrame() override { return this; }
  void OnDocumentUpdate(int hint) override;
  void Activate() override;
  void Close() override;

  // IGridView, IPanelView
  IDocData* GetGridDocument() override;
  bool IsGraphView() const override { return false; }
  void InvalidateView() override { InvalidateAll(); }
  void ShowNumericalResults() override {}
  void CutSelectedElement() override {}
  void SetPanelIndex(int index) override { m_Model.m_ParameterPane = index; }

  // IVarListView
  const std::vector<CPar*>& GetVariableList() const override { return m_Model.ShownVariables(); }
  void SetVariableList(const std::vector<CPar*>& vars) override { m_Model.SetShownVariables(vars); }
  void OnVariableRenamed() override { m_Model.PrepareView(-1); }

protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  bool event(QEvent* e) override;
  bool viewportEvent(QEvent* e) override;

private:
  QMdiSubWindow* SubWindow() const;
  void UpdateTitle();
  void OnScrollValue(bool horizontal, int value);
  void RenameRow(int row);
  // again: the window is shown again, and what the user changed in the
  // grid and has not applied stays.
  void ShowParametersNow(bool again = false);

  CQelDoc* m_Doc;
  IAppShell* m_Shell;
  C1DViewModel m_Model;
  TFXDataTip* m_DataTip = nullptr;
  QTimer m_Timer;
  QImage m_Frame;
  QRegion m_Dirty;
  // Areas this window asked to repaint; any other painted area comes from
  // the window system and is drawn from the data.
  QRegion m_Requested;
  void RequestPaint(const QRect& rect);
  int m_SettingScroll = 0;
  int m_Closing = 0;
  int m_ParametersPosted = 0;
  int m_Ready = 0;
};

// "View > 1D Data Viewer Window": the document's viewer to the front, or a
// new one; null (after a message) when no window could be made.
C1DView3* Open1DViewer(CQelDoc* doc, IAppShell* shell);
