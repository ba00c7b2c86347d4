#pragma once
// The two sheets of the numerical results window: "Results" (CDataResView)
// and "Summary" (CDataSumView). Both ask the graph window's block for every
// cell they show.
#include "views/data/SheetView.h"
#include "platform/CommandIds.h"
#include "views/results/NumResultsSave.h"

class CBlock;
class CQelView;
class CResultSheet;

class CResultSheetView : public CSheetView {
  Q_OBJECT
public:
  enum Command : int {
    kSaveResultsCommand = CommandId::kSaveResultsText,
    kSaveSummaryCommand = CommandId::kSaveSummaryText,
    kSendToExcelCommand = CommandId::kSendResultsToExcel,
    kUndoCommand = CommandId::kEditUndo,
    kRedoCommand = CommandId::kEditRedo,
  };

  CResultSheetView(CQelDoc* doc, bool summary, QWidget* parent = nullptr);

  CResultSheet* ResultSheet() const;
  CBlock* Block() const;
  // The graph window that owns the block (null once it has closed).
  CQelView* GraphView() const;
  void SetBlock(CBlock* block);

  void OnInitialUpdate() override;
  void OnActivateView(bool activate) override;
  void OnDocumentUpdate(int hint) override;
  IDocView* GetResultSource() override;
  void RefreshFromBlock(int hint) override;

  bool IsCommandEnabled(int id) const override;
  void OnCommand(int id) override;

  // Saves the results (or the summary) to a text file; the path asker
  // replaces the dialog in tests.
  void SaveAsText(bool summary);
  NumTextPathAsker m_AskPath;

protected:
  // Takes the new counts from the block and shows every cell again.
  void Refresh();
};

class CDataResView : public CResultSheetView {
  Q_OBJECT
public:
  explicit CDataResView(CQelDoc* doc, QWidget* parent = nullptr) : CResultSheetView(doc, false, parent) {}
  void OnInitialUpdate() override;
  void OnDocumentUpdate(int hint) override;
  void OnCommand(int id) override;
  bool OnSheetKey(QKeyEvent* e) override;
  // The Results sheet's own copy text of the selection; empty without one.
  QString ResultsCopyText() const;
  int WindowNumber() const { return m_nWindowNumber; }

private:
  void CopyResults();
  void UpdateTitle();
  int m_nWindowNumber = 1;
};

// The Summary sheet also keeps its first column (the row names) in view.
class CDataSumView : public CResultSheetView {
  Q_OBJECT
public:
  explicit CDataSumView(CQelDoc* doc, QWidget* parent = nullptr) : CResultSheetView(doc, true, parent) {}
  void OnInitialUpdate() override;
};
