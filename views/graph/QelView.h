#pragma once
// The graph window: one analysis block on a printed page, drawn at the zoom
// scale, recalculated when it is painted after a change.
#include "widgets/CommandTarget.h"
#include "widgets/PanelView.h"
#include "block/BlockWindow.h"
#include "models/ControlGridModel.h"
#include "document/DocViews.h"
#include "graphics/DRect.h"
#include "graphics/GraphicsHost.h"
#include "platform/CommandIds.h"

#include <QAbstractScrollArea>
#include <QPoint>
#include <QPointer>
#include <QRegion>
#include <QStringList>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CBlock;
class CElement;
class CPage;
class CPar;
class CParent;
class CQelDoc;
class CDataResChildFrame;
class IAppShell;
class TFXDataTip;
class QImage;
class QMdiSubWindow;
class QMenu;
class QPainter;
class QPrinter;

class CQelView : public QAbstractScrollArea,
                 public IBlockWindow,
                 public IDocView,
                 public IDocFrame,
                 public IPageView,
                 public ICommandTarget,
                 public IGridView,
                 public IPanelView {
public:
  // A window for doc whose block waits for its creator (ApplyBlock or a
  // template); until then nothing is drawn. A type gives the window that
  // type's default block at once (tools and tests). The shell is the
  // application the window lives in (null: the window stands alone).
  CQelView(CQelDoc* doc, IAppShell* shell, QWidget* parent = nullptr);
  CQelView(CQelDoc* doc, IAppShell* shell, int analysisType, QWidget* parent = nullptr);
  ~CQelView() override;

  // Numbering, title, variables and first zoom once the window is placed.
  void OnInitialUpdate();
  // The window came to the front: the variable bar and the parameter grid
  // serve it.
  void OnActivateView();

  CQelDoc* Document() const { return m_Doc; }
  IAppShell* Shell() const { return m_Shell; }
  CPage* Page() const { return m_Page.get(); }
  CBlock* Block() const { return m_Block; }
  CBlock* GetBlock() const { return m_Block; }
  CElement* Container() const { return m_Container; }
  CElement* Selected() const { return m_Selected; }
  void SetSelected(CElement* element) { m_Selected = element; }
  int GraphNumber() const { return m_GraphNumber; }
  bool IsDrawSuppressed() const { return m_DrawSuppressed != 0; }
  void SetDrawSuppressed(bool suppressed) { m_DrawSuppressed = suppressed ? 1 : 0; }
  bool IsGraphLayoutMode() const;
  QPoint Overhang() const { return m_Overhang; }
  bool FitsInWindow() const { return m_FitsInWindow != 0; }

  // Zoom: pixels per inch of the page on screen.
  double GetScale() const { return m_PixelsPerInch; }
  void SetScale(double pixelsPerInch);
  bool CanZoomIn() const { return m_PixelsPerInch < kMaxScale; }
  bool CanZoomOut() const { return m_PixelsPerInch > kMinScale; }
  void ZoomIn();
  void ZoomOut();
  // False where the window has no room yet to show the rectangle at the
  // least zoom: it is shown at that zoom.
  bool ZoomToRect(const DRect& inches, double margin);
  // The container and what its children stick out of it.
  void FitToWindow(double margin = 0.02);
  // The fit put off for want of room, once the window has changed size.
  void FitWhenRoom();
  void ZoomClickedGraph();
  void UpdateScrollSizes();
  // Page size in pixels at the current scale.
  QSize PagePixelSize() const;
  // Where the page's top-left corner lies in the viewport.
  QPoint PageOrigin() const;

  // The whole page at the painter's device resolution; screen scale and
  // scroll are what they were afterwards.
  void RenderPage(QPainter& painter, double dpi, bool printing);
  void RenderPage(IDrawingContext& dc, double dpi);
  // The exported picture (the container and what sticks out of it, with its
  // border) drawn into a context at dpi, as "Save Graphics..." draws it.
  void DrawPicture(IDrawingContext& dc, double dpi);
  // Every page of the block on the printer, at its resolution; false (after
  // saying so) when printing could not start.
  bool PrintPages(QPrinter& printer);
  // Every page on the system's default printer, without a dialog; false
  // without saying anything when there is no default printer.
  bool PrintOnDefaultPrinter();
  // PDF of the page at 600 dpi; false when the file cannot be written.
  bool PrintToPdf(const std::string& path);
  void PrintPreview();
  // The application's header, footer and orientation onto the page.
  void ApplyPageSetup();

  // Block commands
  void EditAnalysisParameters();
  // Replaces the block's set-up by a template file; a file that cannot be
  // read leaves the window as it was. Asking lets the user refuse what a
  // template would switch on outside the program (never during a script).
  bool LoadTemplateFile(const std::string& path, bool ask = false);
  bool SaveTemplate();
  // With an empty path the save dialog asks for one.
  bool SaveAsNewTemplate(const std::string& path = std::string());
  bool SaveBlock(const std::string& path = std::string());
  bool RestoreBlock(const std::string& path = std::string());
  std::string DefaultTemplateCommandText() const;
  // The parameter grid shows the selected element (or the container).
  void ShowParameters() override;
  // The same, as the window is shown again: what the user changed in the
  // grid and has not applied stays.
  void ShowParametersAgain();
  // The context menu at a point of the viewport, as a right click opens it.
  QMenu* BuildContextMenu();
  void SetClickPoint(QPoint drawingPixels) { m_ClickPoint = drawingPixels; }
  QPoint ClickPoint() const { return m_ClickPoint; }
  // Opens the sheet of the text, line, graph or axis at a point of the
  // drawing (as a double-click does); true when a sheet was opened.
  bool EditElementAt(QPoint drawingPixels);
  // Dialog runners tests replace: the labels list (index or -1), the
  // template options (false on Cancel) and the file dialogs (empty on Cancel).
  std::function<int(const QString& caption, const QStringList& labels)> m_RunLabelsDialog;
  std::function<bool(int& savePath, int& saveSel)> m_RunTemplateOptions;
  std::function<std::string(bool save, const QString& filter, const QString& folder)> m_RunFileDialog;

  // IAnalysisView, IBlockView
  int GetVarCount() const override;
  CPar* GetVarAt(int index) const override;
  bool FirstTimeNoted(const std::string& note) override { return m_NotesGiven.insert(note).second; }
  bool IsValidView() const override;
  IDocView* GetDocView() override { return this; }
  void SetDrawingSize(int width, int height) override;
  void ApplyBlock(CBlock& block) override;
  void SetStatusText(const std::string& text) override;
  void TakeBackStatusText(const std::string& text) override;
  void SetPointReadout(double x, double y, const std::string& label) override;
  bool DrawsAllCells() const override { return m_DrawAll; }
  void SetVariables(const std::vector<CPar*>& vars) override;
  void RedrawPage() override;
  void ReleaseBlockElements() override;
  const std::vector<CPar*>& Variables() const { return m_Variables; }

  // IBlockWindow: the steps of ApplyBlockInWindow and LoadTemplateInWindow
  // that only this window takes.
  CBlock& WindowBlock() override { return *m_Block; }
  CQelDoc& WindowDocument() override { return *m_Doc; }
  double WindowScale() const override { return m_PixelsPerInch; }
  void ShowNewBlock() override;

  // IDocView, IDocFrame
  DocViewKind GetViewKind() const override { return DocViewKind::Graph; }
  IDocFrame* GetFrame() override { return this; }
  void OnDocumentUpdate(int hint) override;
  bool ShowsVariable(const CPar* var) override;
  std::string GetWindowCaption() const override;
  void Activate() override;
  void Close() override;

  enum Command : int {
    kZoomInCommand = CommandId::kZoomIn,
    kZoomOutCommand = CommandId::kZoomOut,
    kFitToWindowCommand = CommandId::kFitToWindow,
    kZoomClickedGraphCommand = CommandId::kZoomClickedGraph,
    kAnalysisParametersCommand = CommandId::kAnalysisParameters,
    kBlockPropertiesCommand = CommandId::kBlockProperties,
    kGraphPropertiesCommand = CommandId::kGraphProperties,
    kXAxisPropertiesCommand = CommandId::kXAxisProperties,
    kYAxisPropertiesCommand = CommandId::kYAxisProperties,
    kColorScaleCommand = CommandId::kColorScale,
    kGraphLabelsCommand = CommandId::kGraphLabels,
    kPageLabelsCommand = CommandId::kPageLabels,
    kBlockDialogCommand = CommandId::kBlockDialog,
    kIncreaseXRangeCommand = CommandId::kIncreaseXRange,
    kDecreaseXRangeCommand = CommandId::kDecreaseXRange,
    kShiftXRightCommand = CommandId::kShiftXRight,
    kShiftXLeftCommand = CommandId::kShiftXLeft,
    kUndoCommand = CommandId::kEditUndo,
    kRedoCommand = CommandId::kEditRedo,
    kSaveTemplateCommand = CommandId::kSaveTemplate,
    kSaveAsNewTemplateCommand = CommandId::kSaveAsNewTemplate,
    kSaveDefaultTemplateCommand = CommandId::kSaveDefaultTemplate,
    kSaveBlockCommand = CommandId::kSaveBlock,
    kRestoreBlockCommand = CommandId::kRestoreBlock,
    kPrintCommand = CommandId::kFilePrintDialog,
    kPrintDirectCommand = CommandId::kFilePrintDirect,
    kPrintPreviewCommand = CommandId::kFilePrintPreview,
    kPageLayoutCommand = CommandId::kPageLayout,
    kGraphLayoutCommand = CommandId::kGraphLayout,
  };
  bool IsCommandEnabled(int id) const override;
  void OnCommand(int id) override;
  // The status-bar hint of a command, empty when it has none.
  static QString CommandHint(int id);

  // ---- Page editing, export, data tip and results (QelViewEdit.cpp,
  // QelViewExport.cpp, QelViewResults.cpp)
  enum EditCommand : int {
    kCopyCommand = CommandId::kEditCopy,
    kCutCommand = CommandId::kEditCut,
    kPasteCommand = CommandId::kEditPaste,
    kInsertTextCommand = CommandId::kInsertText,
    kInsertLineCommand = CommandId::kInsertLine,
    kInsertRectangleCommand = CommandId::kInsertRectangle,
    kInsertVarNameLabelCommand = CommandId::kInsertVarNameLabel,
    kSendToBackCommand = CommandId::kSendToBack,
    kBringToFrontCommand = CommandId::kBringToFront,
    kCenterVerticalCommand = CommandId::kCenterVertical,
    kCenterHorizontalCommand = CommandId::kCenterHorizontal,
    kIncreaseFontCommand = CommandId::kIncreaseFont,
    kDecreaseFontCommand = CommandId::kDecreaseFont,
    kFontAutoScaleCommand = CommandId::kFontAutoScale,
    kEditBlockCommand = CommandId::kEditBlock,
    kShowToolTipsCommand = CommandId::kShowToolTips,
    kSaveGraphicsCommand = CommandId::kSaveGraphics,
    kCopyGraphicsCommand = CommandId::kCopyGraphics,
    kSendToPowerPointCommand = CommandId::kSendToPowerPoint,
    kSaveResultsTextCommand = CommandId::kSaveResultsText,
    kSaveSummaryTextCommand = CommandId::kSaveSummaryText,
    kSendResultsToExcelCommand = CommandId::kSendResultsToExcel,
    kResultsWindowCommand = CommandId::kResultsWindow,
    kView3DCommand = CommandId::kView3D,
    kViewVariations3DCommand = CommandId::kViewVariations3D,
    kClickedGraph3DCommand = CommandId::kClickedGraph3D,
  };
  bool IsEditCommandEnabled(int id) const;
  void OnEditCommand(int id);
  // The menu text of a command whose text changes, empty for the others.
  QString EditCommandText(int id) const;
  bool IsEditCommandChecked(int id) const;
  // Four bands around a rectangle: outer width e, inner width f.
  static QRegion MakeFrameRegion(const QRect& r, int e, int f);
  int InsertMode() const { return m_InsertMode; }
  bool HasClipboardElement() const { return m_HasClipboardElement != 0; }
  int PasteCount() const { return m_PasteCount; }
  // Viewport point of a drawing pixel.
  QPoint DrawingToViewport(QPoint p) const { return p + PageOrigin(); }
  // Runs an element's property sheet (tests replace it); 1 when confirmed.
  std::function<int(CElement& element)> m_RunElementSheet;
  // Notice dialogs: font auto-scale (true: switch it off) and the layout
  // mode notice (true: don't show it again). Tests replace them.
  std::function<bool()> m_RunFontAutoScaleNotice;
  std::function<bool()> m_RunSwitchNotice;

  // Export of the current container with what sticks out of it.
  // By the file's extension: .svg, .png (300 dpi) or .pdf; width and height
  // get the picture's size in 1440ths of an inch. False after a message.
  bool WritePicture(const std::string& path, int& width, int& height);
  // The "Save Graphics..." command; with an empty path the dialog asks.
  bool SaveGraphics(const std::string& path = std::string());
  bool CopyGraphicsToClipboard();
  QByteArray RenderPictureSvg(int& width, int& height);
  QImage RenderPictureImage(double dpi);
  // What a device that keeps every drawn shape (an SVG or PDF, the print
  // preview's pages) takes for the picture or for every page at dpi,
  // counted by drawing them into a context that only counts.
  int64_t RecordedPictureBytes(double dpi);
  int64_t RecordedPagesBytes(double dpi);
  // Asks the memory gate for `bytes` before such a device starts; false
  // after "Not enough memory." where they do not fit.
  bool HasRoomToRecord(int64_t bytes);
  std::string GetDefaultSlideTitle() const;
  // "Send Graphics to Power Point...": the dialog, then the slide.
  void OnSendToPowerPoint();
  // The comment the slide dialog showed last.
  std::string m_SlideComment;
  int SendToPowerPoint(const std::string& presentation, const std::string& title, const std::string& comment,
                       int addParameters, std::string& error, int addPath, int addDate);
  // The "Smooth Colors" refusal of place-cell and reverse-correlation maps;
  // true (after the message) when export must not run.
  bool RefusesPictureExport() const;
  std::function<std::string(const QString& filter)> m_RunPictureDialog;

  // Numerical results
  int SaveNumResults(const std::string& path);
  int SaveNumResultsSummary(const std::string& path);
  CDataResChildFrame* ResultsFrame() const;
  // variations: rows as z-scores ("View Histogram Variations in 3D").
  void OpenIn3DView(const std::string& templatePath, int variations = 0);
  std::function<std::string()> m_RunTextFileDialog;

  // Data tip
  TFXDataTip* DataTip() const { return m_DataTip; }
  void HideDataTip();
  // The tip's lines for a point in drawing pixels, as a resting mouse gets them.
  std::vector<std::string> DataTipLinesAt(QPoint drawing);

  // IPageView
  std::string ExpandFileToken(const std::string& token) override;

  // IGridView, IPanelView: the parameter grid and the control panel.
  IDocData* GetGridDocument() override;
  bool IsGraphView() const override { return true; }
  void InvalidateView() override;
  void ShowNumericalResults() override;
  // Cut (Ctrl+X, the Delete key, the grid's names column): the selected
  // element leaves its container; the container itself stays.
  void CutSelectedElement() override;
  void SetPanelIndex(int index) override { m_PanelIndex = index; }
  int PanelIndex() const { return m_PanelIndex; }

  static constexpr double kZoomStep = 1.25;
  static constexpr double kMaxScale = 1500.0;
  static constexpr double kMinScale = 20.0;

  // The next drawing recalculates the window, as part of the work that asks
  // now: what a client's call asks for stays the call's when it runs.
  void AskRecalculation();

protected:
  void paintEvent(QPaintEvent* e) override;
  // The recalculation a paint found due, run next from the event loop.
  void RecalculateAfterPaint();
  void resizeEvent(QResizeEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  // Esc, Delete, and Ctrl+Z, Ctrl+Y and Ctrl+X, also as the parameter grid
  // passes them on. F5 down and up in the window applies what the
  // Parameters pane holds for it, as F5 in the pane does.
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  bool event(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

private:
  void Construct(CQelDoc* doc);
  void UpdateTitle();
  QMdiSubWindow* SubWindow() const;
  int ParameterPane() const;
  void InvalidateAll() { viewport()->update(); }
  void ScrollToCentre(double xInches, double yInches);
  // Copies a block into this view's block through the scratch stream.
  void CopyIntoBlock(CBlock& source) override;
  void FollowDocumentVariables();
  // ReadBlockFile, saying "Unable to load the template file 'PATH'!" when it fails.
  std::unique_ptr<CBlock> ReadBlockOrSay(const std::string& path);
  void AfterNewBlock(double margin);
  void RunPropertySheet(int id);
  void EditLabels(bool page);
  void RunUndo(bool redo);
  bool AskTemplateOptions();
  std::string AskFile(bool save, const QString& filter, const QString& folder);
  // Turns off what a template switches on outside the program unless the
  // user agrees.
  void ConfirmTemplateSideEffects(CBlock& loaded, const std::string& path) override;
  // Page layout (the whole matrix) or graph layout (the model graph alone).
  void SwitchLayout(bool graph);

  // ---- Page editing (QelViewEdit.cpp)
  QPoint ToDrawing(QPoint viewportPoint) const { return viewportPoint - PageOrigin(); }
  void RepaintDrawingRegion(const QRegion& drawing);
  bool PageLayoutRepaints() const;
  void SnapshotBlockForUndo();
  int RunElementSheet(CElement& element);
  void SelectElement(CElement* element);
  void SetInsertMode(int mode);
  void DrawTracker(QPainter& painter);
  void InsertTextAt(QPoint drawing);
  void FinishTracking(QPoint drawing);
  void CopySelectedElement();
  void PasteElement();
  void ScaleContainerFonts(bool larger);
  // The notice before graph layout mode, while the option asks for it.
  void ShowSwitchNotice();
  void SaveResultsAsText(bool summary);
  // A drag in progress: moving or resizing the selection, or the rubber
  // band of a line or rectangle insertion.
  enum class Track { None, Element, Line, Rectangle };
  Track m_Track = Track::None;
  int m_TrackHit = -1;
  QPoint m_TrackStart;
  QPoint m_TrackNow;
  CRect m_TrackRect;
  int m_InsertMode = 0;
  std::vector<unsigned char> m_ElementClipboard;
  int m_HasClipboardElement = 0;
  int m_PasteCount = 0;
  // Cut elements stay alive: a graph keeps pointers to its axes.
  std::vector<std::unique_ptr<CElement>> m_CutElements;
  // ---- Export and results (QelViewExport.cpp, QelViewResults.cpp)
  // Draws the container into the picture frame at dpi; the window's scale,
  // the container's scale and rectangle are as before afterwards.
  void DrawPicture(QPainter& painter, double dpi);
  void CloseResultsWindow();
  QPointer<CDataResChildFrame> m_ResultsFrame;
  TFXDataTip* m_DataTip = nullptr;

  CQelDoc* m_Doc;
  IAppShell* m_Shell;
  std::unique_ptr<CPage> m_Page;
  CBlock* m_Block = nullptr; // owned by the page
  CElement* m_Container = nullptr;
  CElement* m_Selected = nullptr;
  std::vector<CPar*> m_Variables;
  // The notes on its variables this window has shown.
  std::set<std::string> m_NotesGiven;
  std::vector<unsigned char> m_ClipboardFile;
  double m_PixelsPerInch = 96.0;
  int m_FitsInWindow = 0;
  // The margin of a fit to the window that waits for the window to have
  // room (a new tab before it takes its place); negative for none.
  double m_FitWhenRoom = -1.0;
  // The window's size when that fit was put off.
  QSize m_FitPutOffAt{0, 0};
  int m_GraphNumber = 1;
  QPoint m_ScrollPos{0, 0};
  QPoint m_ClickPoint{-1, 1};
  QPoint m_MenuPoint{0, 0};
  QPoint m_Overhang{0, 0};
  int m_RepaintAfterDraw = 0;
  // A recalculation asked for by a paint waits for the event loop.
  int m_RecalcPosted = 0;
  // The recalculation due was asked for by a client's call (a window the
  // call made, a change of the call's): it runs as part of that call.
  bool m_RecalcForCall = false;
  int m_DrawSuppressed = 1;
  int m_Busy = 0;
  int m_NotReady = 1;
  bool m_F5Down = false;
  int m_PanelIndex = 2;
  QSize m_DrawingSize{0, 0};
  QSize m_LastDrawingSize{1, 1};
  // Total drawing in pixels (page and what sticks out of it).
  QSize m_TotalSize{0, 0};
  bool m_DrawAll = false;
};
