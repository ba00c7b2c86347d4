/*
 * Declares the adapter through which windows reach the application by way of IAppShell, without
 * including the application's own header. Code that creates the shell passes in the CQelApp, and
 * each override then works on that object or on a free function that serves it. Windows therefore
 * depend on the interface alone, and a new service for them needs an entry in IAppShell as well as
 * an override here.
 */
#pragma once
#include "widgets/AppShell.h"

// A forward declaration is enough because only a reference is held here; the source file includes
// the full class.
class CQelApp;

// The application as its windows see it: each call goes to the one CQelApp.
class CQelAppShell final : public IAppShell {
public:
  explicit CQelAppShell(CQelApp& app) : m_App(app) {}

  CAppOptions& Options() override;
  int PageOrientation() const override;
  bool IsValidDocument(const CQelDoc* doc) const override;
  bool IsValidView(const QWidget* view) const override;
  QWidget* GetActiveView() const override;
  int NextGraphNumber(const CQelDoc* doc) override;
  void OnViewClosed(QWidget* view) override;
  bool CanCloseDocumentWindow(CQelDoc* doc, QWidget* window) override;
  void PostRedrawTabs() override;
  bool HasMainFrame() const override;
  void AddChildFrame(QMdiSubWindow* frame) override;
  bool CanOpenViewer(ViewerKind kind) const override;
  void AddViewerWindow(ViewerKind kind, QWidget* view, CQelDoc* doc) override;
  void Open3DView(CQelDoc* doc, CBlock* block, int variations, const std::string* templatePath) override;
  void ShowStatusText(const std::string& text) override;
  void TakeBackStatusText(const std::string& text) override;
  void NoteHeld(HeldWork kind) override;
  void SetStatusPosition(double x, double y) override;
  void SetStatusAxisTexts(const std::string& xText, const std::string& yText) override;
  void SetStatusName(const std::string& name) override;
  std::string StatusName() const override;
  bool IsBusy() const override;
  // Nothing here ends the busy state by itself, so a caller that leaves early must still call
  // EndBusy.
  void BeginBusy() override;
  void EndBusy() override;
  void RunWhenIdle(std::function<void()> work) override;
  void RepaintWhenNotBusy(std::function<void()> repaint) override;
  void ShowParameters(CElement* element, QWidget* view, CQelDoc* doc, int pane) override;
  void ShowParametersAgain(CElement* element, QWidget* view, CQelDoc* doc, int pane) override;
  int GetActivePanel() const override;
  void ShowChannelsPane() override;
  bool IsGridDialogOpen() const override;
  void LoadGridParameters(CBlock* block, QWidget* view, CQelDoc* doc) override;
  // Belongs before the deletion of the view's elements, so that the grid is not left pointing at
  // them.
  void ReleaseGridElementsOf(QWidget* view) override;
  void ReloadGridOf(QWidget* view) override;
  void RefreshGridValues(CElement* element, QWidget* view) override;
  void ApplyGridParameters() override;
  void ApplyGridOf(QWidget* view) override;
  void SetVarSelBarTarget(CQelDoc* doc, QWidget* view) override;
  void RefreshVarSelBar() override;
  void RefreshTemplates() override;
  void FillAnalysisTypeMenu(QMenu* menu, bool contextIds, std::function<CQelDoc*()> document) override;
  int SelectionScope(bool analysisViewsOpen) override;
  bool IsEditorScriptRunning() const override;
  bool IsAnyScriptRunning() const override;
  bool RecalcOnSelectionChange() const override;
  void SetNewWindowAllowed(bool allowed) override;
  std::string ProgramFolder() const override;
  std::string TempFolder() const override;
  int NextTempNumber() override;
  std::uint32_t StartTick() const override;
  int AvailableMemoryMB() override;
  void CheckVideoSupport() override;
  void FormatDateTimeToken(const std::string& token, std::string& out) const override;
  int SendResultsToExcelWithDialog(CBlock* block, CQelDoc* doc, int jointAnalysis) override;
  int AddSlideToPowerPoint(const std::string& presentation, const std::string& title, const std::string& comment,
                           const std::string& parameters, const std::string& pictureFile, int pictureWidth,
                           int pictureHeight, const std::string& dataFile, int dateFlag) override;

private:
  // Not owned: the application must outlive the shell and everyone who calls it. As a reference it
  // cannot be null or be bound to another application later. The const on the methods above covers
  // only the shell itself, since a const method can still reach and change the application through
  // this reference.
  CQelApp& m_App;
};
