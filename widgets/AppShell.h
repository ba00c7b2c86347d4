#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

class CBlock;
class CElement;
class CQelDoc;
class QMdiSubWindow;
class QMenu;
class QWidget;
struct CAppOptions;

// What a window of the workbook asks of the application around it: the
// options, the open documents and windows, the status bar, the control panel,
// the busy state of a computation that pumps events, and the few program
// services a command of a window hands on. The application gives it to each
// view, viewer, frame and dialog it makes; a window made without one (a tool
// or a test that shows it alone) works on its own and asks nothing.
class IAppShell {
public:
  virtual ~IAppShell() = default;

  // Options that outlive the run; the page set-up's orientation (2 landscape).
  virtual CAppOptions& Options() = 0;
  virtual int PageOrientation() const = 0;

  // Open documents and windows.
  virtual bool IsValidDocument(const CQelDoc* doc) const = 0;
  virtual bool IsValidView(const QWidget* view) const = 0;
  virtual QWidget* GetActiveView() const = 0;
  // The graph window number for a new window of doc (1, 2, ...).
  virtual int NextGraphNumber(const CQelDoc* doc) = 0;
  // The control panel, the grid and the selection bar forget a view that closes.
  virtual void OnViewClosed(QWidget* view) = 0;
  // Before a window closes: asks to save a modified document whose last views
  // it holds; false keeps the window open.
  virtual bool CanCloseDocumentWindow(CQelDoc* doc, QWidget* window) = 0;
  // The tabs of the workbook show the windows' titles again.
  virtual void PostRedrawTabs() = 0;

  // Opening windows: whether there is a workbook to show them in, a new
  // child frame into it, and the viewers' frames.
  enum class ViewerKind { OneD, ThreeD };
  virtual bool HasMainFrame() const = 0;
  virtual void AddChildFrame(QMdiSubWindow* frame) = 0;
  virtual bool CanOpenViewer(ViewerKind kind) const = 0;
  // The viewer's frame around the view (which it owns), added to the workbook.
  virtual void AddViewerWindow(ViewerKind kind, QWidget* view, CQelDoc* doc) = 0;
  // The 3D viewer of the document over the block's histograms (and the template).
  virtual void Open3DView(CQelDoc* doc, CBlock* block, int variations, const std::string* templatePath) = 0;

  // The status bar: a message, and the readout of the point under the mouse.
  virtual void ShowStatusText(const std::string& text) = 0;
  // The idle message in place of `text`, where `text` is still shown.
  virtual void TakeBackStatusText(const std::string& text) { (void)text; }
  virtual void SetStatusPosition(double x, double y) = 0;
  virtual void SetStatusAxisTexts(const std::string& xText, const std::string& yText) = 0;
  virtual void SetStatusName(const std::string& name) = 0;
  virtual std::string StatusName() const = 0;

  // While a computation pumps events, work that changes or closes documents
  // waits until it returns.
  virtual bool IsBusy() const = 0;
  virtual void BeginBusy() = 0;
  virtual void EndBusy() = 0;
  virtual void RunWhenIdle(std::function<void()> work) = 0;
  // A paint that came while busy asks again (`repaint`, which only asks)
  // as soon as nothing computes, whatever box then waits: the windows
  // under a refusal's box are painted, not left grey until it is answered.
  virtual void RepaintWhenNotBusy(std::function<void()> repaint) { RunWhenIdle(std::move(repaint)); }
  // The one rule for what a running computation must not meet: a window's
  // close and every command that changes a page or a document. While the
  // computation runs the work is held until it has returned, and the status
  // bar says so (NoteHeld); true when held.
  enum class HeldWork { Command, Close, Quiet };
  bool HoldWhileBusy(std::function<void()> work, HeldWork kind = HeldWork::Command) {
    if (!IsBusy())
      return false;
    RunWhenIdle(std::move(work));
    if (kind != HeldWork::Quiet)
      NoteHeld(kind);
    return true;
  }
  // Runs the work now, or holds it by the same rule.
  void RunOrHold(std::function<void()> work, HeldWork kind = HeldWork::Command) {
    if (!HoldWhileBusy(work, kind))
      work();
  }
  // What the status bar says of held work until the computation returns.
  virtual void NoteHeld(HeldWork) {}

  // The control panel: an element's parameters in the grid for its view, the
  // selected pane, the variable-selection bar and the templates pane.
  virtual void ShowParameters(CElement* element, QWidget* view, CQelDoc* doc, int pane) = 0;
  // The view is shown again (its window activated, the focus back in it):
  // as ShowParameters, except that a grid already showing `element` for
  // `view` keeps what the user changed there and has not applied (typed
  // values, a table edited in its dialog, another Function) and shows the
  // element's other values anew.
  virtual void ShowParametersAgain(CElement* element, QWidget* view, CQelDoc* doc, int pane) {
    ShowParameters(element, view, doc, pane);
  }
  virtual int GetActivePanel() const = 0;
  virtual void ShowChannelsPane() = 0;
  virtual bool IsGridDialogOpen() const = 0;
  // The parameter grid reads the block again, or applies what it holds.
  virtual void LoadGridParameters(CBlock* block, QWidget* view, CQelDoc* doc) = 0;
  // The view's elements are about to be replaced: a grid that shows one of
  // them lets it go (it is left empty until the view shows its new block).
  virtual void ReleaseGridElementsOf(QWidget* /*view*/) {}
  // A grid that shows an element of the view reads it again (its lists of
  // the document's variables changed), keeping what the user changed there
  // and has not applied, and the open editor.
  virtual void ReloadGridOf(QWidget* /*view*/) {}
  // The element of the view changed its own values: a grid that shows it
  // shows them, keeping the user's edits and the open editor.
  virtual void RefreshGridValues(CElement* /*element*/, QWidget* /*view*/) {}
  virtual void ApplyGridParameters() = 0;
  // F5 in the view's window: the grid applies what it holds when it shows
  // an element of the view.
  virtual void ApplyGridOf(QWidget* /*view*/) {}
  virtual void SetVarSelBarTarget(CQelDoc* doc, QWidget* view) = 0;
  virtual void RefreshVarSelBar() = 0;
  virtual void RefreshTemplates() = 0;
  // One action per analysis type (the context menu's command ids when asked),
  // each selecting that analysis for the document the function gives then.
  virtual void FillAnalysisTypeMenu(QMenu* menu, bool contextIds, std::function<CQelDoc*()> document) = 0;
  // The scope of a selection change on the Variables sheet (1: all views).
  virtual int SelectionScope(bool analysisViewsOpen) = 0;

  // Scripts and automation.
  virtual bool IsEditorScriptRunning() const = 0;
  // A script, an editor run or an automation call is going on.
  virtual bool IsAnyScriptRunning() const = 0;
  virtual bool RecalcOnSelectionChange() const = 0;
  // Off while an analysis's properties are edited in an open window.
  virtual void SetNewWindowAllowed(bool allowed) = 0;

  // Program services.
  virtual std::string ProgramFolder() const = 0;
  // This run's private temporary folder (empty when it could not be made),
  // its running number and the run's start tick.
  virtual std::string TempFolder() const = 0;
  virtual int NextTempNumber() = 0;
  virtual std::uint32_t StartTick() const = 0;
  // Megabytes of memory available now.
  virtual int AvailableMemoryMB() = 0;
  virtual void CheckVideoSupport() = 0;
  // "<Date>" and "<Time>" now; other tokens leave out unchanged.
  virtual void FormatDateTimeToken(const std::string& token, std::string& out) const = 0;
  virtual int SendResultsToExcelWithDialog(CBlock* block, CQelDoc* doc, int jointAnalysis) = 0;
  virtual int AddSlideToPowerPoint(const std::string& presentation, const std::string& title,
                                   const std::string& comment, const std::string& parameters,
                                   const std::string& pictureFile, int pictureWidth, int pictureHeight,
                                   const std::string& dataFile, int dateFlag) = 0;
};
