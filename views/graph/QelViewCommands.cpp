// CQelView: the commands that act on the analysis block (sheets, labels, X
// range, undo), the context menu, printing commands and templates.
#include "views/graph/QelView.h"

#include "analyses/ParameterNames.h"
#include "models/AppOptions.h"
#include "widgets/AppShell.h"
#include "analyses/AnalysisTypes.h"
#include "analyses/ParameterList.h"
#include "block/Block.h"
#include "block/BlockWindow.h"
#include "dialogs/LabelsDlg.h"
#include "dialogs/TemplateSaveOptionsDlg.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "graphics/Graph.h"
#include "graphics/Page.h"
#include "graphics/Text.h"
#include "platform/Archive.h"
#include "platform/Helpers.h"
#include "platform/Options.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <map>

namespace {

// A double semicolon separates the filters in Qt's file dialogs. This one serves both saving a new
// template and choosing a file to restore a block from, while kBlockFilter serves SaveBlock.
const char* const kTemplateFilter = "Velmora Template Files (*.qtp);;All Files (*)";
const char* const kBlockFilter = "QTP Files (*.qtp);;All Files (*)";

// True with a shell that has no script running. ConfirmTemplateSideEffects uses it to decide
// whether it may put a question to the user, so a window that stands alone is not asked either.
bool Interactive(const IAppShell* shell) { return shell && !shell->IsAnyScriptRunning(); }

// Status-bar hints of the view's commands.
const std::map<int, const char*>& Hints() {
  // Built on the first call and shared by every window after that. A command left out of the table
  // is not an error: CommandHint returns an empty string for it, as for kSaveBlockCommand.
  static const std::map<int, const char*> hints = {
      {CQelView::kZoomInCommand, "Zoom in (show the page larger)"},
      {CQelView::kZoomOutCommand, "Zoom out (show more of the page)"},
      {CQelView::kFitToWindowCommand, "Fit the current graphics to the window"},
      {CQelView::kZoomClickedGraphCommand, "Zoom to the graph under the mouse"},
      {CQelView::kAnalysisParametersCommand, "Edit the parameters of the analysis"},
      {CQelView::kBlockPropertiesCommand, "Edit the layout of the graph matrix"},
      {CQelView::kGraphPropertiesCommand, "Edit the properties of the graphs"},
      {CQelView::kXAxisPropertiesCommand, "Edit the properties of the X axis"},
      {CQelView::kYAxisPropertiesCommand, "Edit the properties of the Y axis"},
      {CQelView::kColorScaleCommand, "Edit the range of the color scale"},
      {CQelView::kGraphLabelsCommand, "Edit the labels of the graphs"},
      {CQelView::kPageLabelsCommand, "Edit the labels of the page"},
      {CQelView::kIncreaseXRangeCommand, "Increase X range"},
      {CQelView::kDecreaseXRangeCommand, "Decrease X range"},
      {CQelView::kShiftXRightCommand, "Shift X range to the right"},
      {CQelView::kShiftXLeftCommand, "Shift X range to the left"},
      {CQelView::kUndoCommand, "Undo the last change of the analysis"},
      {CQelView::kRedoCommand, "Redo the change that was undone"},
      {CQelView::kSaveTemplateCommand, "Save the analysis set-up to its template file"},
      {CQelView::kSaveAsNewTemplateCommand, "Save the analysis set-up as a new template file"},
      {CQelView::kSaveDefaultTemplateCommand, "Use the current parameters for new windows of this analysis"},
      {CQelView::kPrintCommand, "Print the page"},
      {CQelView::kPrintDirectCommand, "Print the page"},
      {CQelView::kPrintPreviewCommand, "Show the printed page"},
      {CQelView::kPageLayoutCommand, "Edit the whole page: the graph matrix and its labels"},
      {CQelView::kGraphLayoutCommand, "Edit one graph: elements added here appear in every graph"},
  };
  return hints;
}

} // namespace

QString CQelView::CommandHint(int id) {
  auto it = Hints().find(id);
  return it == Hints().end() ? QString() : QString::fromLatin1(it->second);
}

// Decides from the current layout mode, selection and block, so the answer holds only for the
// moment of the call. BuildContextMenu uses it to grey its entries and OnCommand asks it again
// before it acts; a new command needs a case here as well as in OnCommand.
bool CQelView::IsCommandEnabled(int id) const {
  switch (id) {
  case kZoomInCommand: return CanZoomIn();
  case kZoomOutCommand: return CanZoomOut();
  case kZoomClickedGraphCommand: return !IsGraphLayoutMode();
  // Needs page layout with the block itself as the selected element; a selected label or other
  // child of the block leaves the command disabled.
  case kBlockDialogCommand: return !IsGraphLayoutMode() && m_Selected == m_Block;
  case kUndoCommand: return m_Block && m_Block->CanUndo();
  case kRedoCommand: return m_Block && m_Block->CanRedo();
  // Saving in place needs a template path the block already has, as SaveTemplate never asks for
  // one. Saving as a new template has no such condition.
  case kSaveTemplateCommand: return !IsGraphLayoutMode() && m_Block && !m_Block->m_TemplatePath.empty();
  case kSaveAsNewTemplateCommand: return !IsGraphLayoutMode();
  case kPageLayoutCommand: return IsGraphLayoutMode();
  case kGraphLayoutCommand: return !IsGraphLayoutMode();
  // These commands need a block and work in both layout modes. Several of their handlers use
  // m_Block without a check of their own, so this test is what protects them in a window still
  // waiting for its block.
  case kFitToWindowCommand:
  case kAnalysisParametersCommand:
  case kBlockPropertiesCommand:
  case kGraphPropertiesCommand:
  case kXAxisPropertiesCommand:
  case kYAxisPropertiesCommand:
  case kColorScaleCommand:
  case kGraphLabelsCommand:
  case kPageLabelsCommand:
  case kIncreaseXRangeCommand:
  case kDecreaseXRangeCommand:
  case kShiftXRightCommand:
  case kShiftXLeftCommand:
  case kSaveDefaultTemplateCommand:
  case kSaveBlockCommand:
  case kRestoreBlockCommand:
  case kPrintCommand:
  case kPrintDirectCommand:
  case kPrintPreviewCommand:
    return m_Block != nullptr;
  // Ids not listed above belong to the editing, export and results commands. OnCommand has the
  // matching default, so both functions must pass on the same ids.
  default: return IsEditCommandEnabled(id);
  }
}

void CQelView::OnCommand(int id) {
  // Menu state can be out of date by the time a command arrives, and a held command comes through
  // here a second time, so the condition is tested on each entry.
  if (!IsCommandEnabled(id))
    return;
  IAppShell* shell = m_Shell;
  // Commands that change the block wait for a computation that pumps events.
  if (shell && id != kZoomInCommand && id != kZoomOutCommand && shell->HoldWhileBusy([self = QPointer<CQelView>(this), id] {
        // The window may have been destroyed while the command was held; the QPointer is null then
        // and the command is dropped. Otherwise OnCommand starts from the top and tests again
        // whether the command is still enabled.
        if (self)
          self->OnCommand(id);
      }))
    return;
  switch (id) {
  case kZoomInCommand: ZoomIn(); break;
  case kZoomOutCommand: ZoomOut(); break;
  case kFitToWindowCommand: FitToWindow(); break;
  case kZoomClickedGraphCommand: ZoomClickedGraph(); break;
  case kAnalysisParametersCommand: EditAnalysisParameters(); break;
  case kBlockPropertiesCommand:
  case kGraphPropertiesCommand:
  case kXAxisPropertiesCommand:
  case kYAxisPropertiesCommand:
  case kColorScaleCommand:
  case kBlockDialogCommand: RunPropertySheet(id); break;
  case kGraphLabelsCommand: EditLabels(false); break;
  case kPageLabelsCommand: EditLabels(true); break;
  case kIncreaseXRangeCommand:
  case kDecreaseXRangeCommand:
  case kShiftXRightCommand:
  case kShiftXLeftCommand:
    // The four range commands share one case because they need the same refresh afterwards; only
    // the call on the block differs.
    if (id == kIncreaseXRangeCommand)
      m_Block->IncreaseXRange();
    else if (id == kDecreaseXRangeCommand)
      m_Block->DecreaseXRange();
    else if (id == kShiftXRightCommand)
      m_Block->ShiftXRangeRight();
    else
      m_Block->ShiftXRangeLeft();
    // The grid shows the container when nothing is selected, so it is refilled in that case or
    // when the block is selected. With another element selected the grid stays on that element.
    if (!m_Selected || m_Selected == m_Block)
      ShowParameters();
    InvalidateAll();
    break;
  case kUndoCommand: RunUndo(false); break;
  case kRedoCommand: RunUndo(true); break;
  case kSaveTemplateCommand: SaveTemplate(); break;
  case kSaveAsNewTemplateCommand: SaveAsNewTemplate(); break;
  case kSaveDefaultTemplateCommand: m_Block->SaveDefaultTemplate(); break;
  case kSaveBlockCommand: SaveBlock(); break;
  case kRestoreBlockCommand: RestoreBlock(); break;
  case kPageLayoutCommand: SwitchLayout(false); break;
  case kGraphLayoutCommand:
    ShowSwitchNotice();
    SwitchLayout(true);
    break;
  case kPrintPreviewCommand: PrintPreview(); break;
  case kPrintDirectCommand:
  case kPrintCommand: {
    // Without a printer of the system's the dialog offers a PDF file.
    if (id == kPrintDirectCommand && !QPrinterInfo::defaultPrinter().isNull()) {
      PrintOnDefaultPrinter();
      break;
    }
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    // The upper limit is kept at 1 or more, so a page count of 0 still gives the dialog the range
    // 1 to 1, and a count of 3 gives 1 to 3.
    dialog.setMinMax(1, std::max(1, m_Block->m_PageCount));
    if (dialog.exec() == QDialog::Accepted)
      PrintPages(printer);
    break;
  }
  default: OnEditCommand(id); break;
  }
}

// ---- Layout modes

void CQelView::SwitchLayout(bool graph) {
  // The page's single-graph flag, the block's layout mode and m_Container describe one mode and
  // have to change together. In graph layout the container is the model graph, otherwise it is the
  // block.
  if (graph) {
    CGraph* model = m_Block->PrepareModelGraph();
    // Without a model graph the switch ends before the page flag, the layout mode and the
    // container are touched, so the window stays in the mode it was in.
    if (!model)
      return;
    m_Page->SetShowSingle(1);
    m_Block->SetLayoutMode(1);
    m_Container = model;
  } else {
    m_Page->SetShowSingle(0);
    m_Block->SetLayoutMode(0);
    m_Container = m_Block;
  }
  // The selection belonged to the mode being left. It is cleared before ShowParameters so that the
  // grid takes the new container rather than the old element.
  m_Selected = nullptr;
  UpdateScrollSizes();
  FitToWindow();
  ShowParameters();
  InvalidateAll();
}

// ---- Sheets

void CQelView::RunPropertySheet(int id) {
  // Each sheet reports whether it changed something. The view repaints once at the end if it did,
  // and a cancelled sheet costs no repaint.
  int changed = 0;
  switch (id) {
  case kGraphPropertiesCommand: changed = m_Block->EditGraphProperties(); break;
  case kXAxisPropertiesCommand: changed = m_Block->EditXAxisProperties(); break;
  case kYAxisPropertiesCommand: changed = m_Block->EditYAxisProperties(); break;
  case kColorScaleCommand: changed = m_Block->EditColorScale(); break;
  case kBlockPropertiesCommand:
    changed = m_Block->EditProperties();
    // The grid is refilled here only while it shows the block as the selected element; the sheet's
    // changes are drawn by the repaint below in either case.
    if (changed && m_Selected == m_Block)
      ShowParameters();
    break;
  case kBlockDialogCommand:
    // The anchor is brought up to date before the sheet opens and again after a change, ahead of
    // refilling the grid, so that neither works from an anchor older than the block's present
    // state.
    m_Block->UpdateAnchor();
    changed = m_Block->EditProperties();
    if (changed) {
      m_Block->UpdateAnchor();
      if (IAppShell* shell = m_Shell)
        shell->ShowParameters(m_Container, this, nullptr, ParameterPane());
    }
    break;
  default: break;
  }
  if (changed)
    InvalidateAll();
}

// Runs the analysis sheet, then recalculates through the change step the sheet filled in. The ban
// on new windows covers just the time the sheet is open and is lifted before the early return, so
// a cancelled sheet does not leave it in force.
void CQelView::EditAnalysisParameters() {
  IAppShell* shell = m_Shell;
  // An open window cannot move its analysis into a new one.
  if (shell)
    shell->SetNewWindowAllowed(false);
  // The change's step, taken before the sheet, goes where the change is
  // refused or stopped, as the Parameters pane's does; and parameters
  // that do not compute are not the defaults either.
  const int saveDefault = m_Block->m_SaveDefaultTemplate;
  CChangeStep change;
  const int changed = m_Block->EditAnalysisProperties(&change);
  if (shell)
    shell->SetNewWindowAllowed(true);
  if (!changed)
    return;
  // When the recalculation does not go through, the save-as-default flag returns to its value from
  // before the sheet. Repaint and grid refresh follow in both cases, since the block's parameters
  // may differ from what is shown.
  if (!m_Block->RecalculateChange(change))
    m_Block->m_SaveDefaultTemplate = saveDefault;
  InvalidateAll();
  if (!m_Selected || m_Selected == m_Block)
    ShowParameters();
}

// Gathers the text elements, lets the user pick one by its text and opens that element's sheet.
// The list handed to the dialog has the same order as texts, so the index it returns can be used
// directly.
void CQelView::EditLabels(bool page) {
  std::vector<CText*> texts;
  auto collect = [&texts](CParent* parent) {
    if (!parent)
      return;
    for (CElement* child : parent->m_Children)
      if (child && child->GetKind() == KIND_TEXT)
        texts.push_back(static_cast<CText*>(child));
  };
  if (page) {
    // Page labels belong to the block, not to the model graph, so the window returns to page
    // layout before they are edited.
    if (IsGraphLayoutMode())
      SwitchLayout(false);
    collect(m_Block);
    // The column and row labels follow the block's own texts. With two texts and both labels
    // present, indexes 0 and 1 are the texts, 2 is the column label and 3 the row label; without a
    // column label the row label moves to 2.
    for (CText* label : {m_Block->GetColumnLabel(), m_Block->GetRowLabel()})
      if (label)
        texts.push_back(label);
  } else {
    collect(m_Block->GetModelGraph());
  }
  // Taken before the dialog because the text's sheet edits the element in place. Cancelling the
  // list, or closing the sheet without a change, discards the snapshot again so that Undo gains no
  // empty step.
  m_Block->SaveUndoSnapshot(0);
  QStringList labels;
  for (CText* text : texts)
    labels << QString::fromStdString(text->m_Text);
  const int chosen = m_RunLabelsDialog ? m_RunLabelsDialog(page ? QStringLiteral("How to Edit Labels")
                                                                 : QStringLiteral("Graph Labels"),
                                                            labels)
                                       : CLabelsDlg::Run(page, labels, this);
  if (chosen == CLabelsDlg::kCancelled) {
    m_Block->DiscardLastUndoSnapshot();
    return;
  }
  if (chosen < 0 || chosen >= static_cast<int>(texts.size()))
    return;
  if (texts[static_cast<size_t>(chosen)]->EditProperties())
    InvalidateAll();
  else
    m_Block->DiscardLastUndoSnapshot();
}

// Undo and redo act on the block only while it is the container. In graph layout mode the block is
// left as it is, and just the selection, the grid and the variable bar are refreshed.
void CQelView::RunUndo(bool redo) {
  HideDataTip();
  if (m_Container == m_Block) {
    // The snapshot replaces every element of the block.
    m_Selected = nullptr;
    m_Track = Track::None;
    // The grid has to let go of its elements before the snapshot is applied, because the elements
    // it points at are about to be replaced.
    if (IAppShell* shell = m_Shell)
      shell->ReleaseGridElementsOf(this);
    if (redo)
      m_Block->Redo();
    else
      m_Block->Undo();
    FitToWindow();
  }
  m_Selected = nullptr;
  // The grid was released above, so it is pointed at the container again, in the pane this window
  // last used, and the variable bar is set back to this window.
  if (IAppShell* shell = m_Shell) {
    shell->ShowParameters(m_Container, this, nullptr, m_PanelIndex);
    shell->SetVarSelBarTarget(m_Doc, this);
  }
  InvalidateAll();
}

// ---- Context menu

QMenu* CQelView::BuildContextMenu() {
  // The view is the menu's parent, so the menu lives until the caller deletes it or the view is
  // destroyed.
  auto* menu = new QMenu(this);
  // Adds one command with its hint and its enabled state as of now; the state is not updated
  // later, so a menu is built anew for each opening. A triggered entry goes through OnCommand,
  // with its checks and its wait for a running computation.
  auto add = [this](QMenu* into, int id, const QString& text) {
    QAction* a = into->addAction(text);
    a->setData(id);
    a->setStatusTip(CommandHint(id));
    a->setEnabled(IsCommandEnabled(id));
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    return a;
  };
  add(menu, kAnalysisParametersCommand, QStringLiteral("Analysis Parameters..."));
  QMenu* edit = menu->addMenu(QStringLiteral("Edit Graphics"));
  add(edit, kPageLayoutCommand, QStringLiteral("Page Layout Mode"));
  add(edit, kGraphLayoutCommand, QStringLiteral("Graph Layout Mode"));
  edit->addSeparator();
  add(edit, kBlockPropertiesCommand, QStringLiteral("Block Properties..."));
  add(edit, kGraphPropertiesCommand, QStringLiteral("Graph Properties..."));
  add(edit, kXAxisPropertiesCommand, QStringLiteral("X Axis Properties..."));
  add(edit, kYAxisPropertiesCommand, QStringLiteral("Y Axis Properties..."));
  add(edit, kColorScaleCommand, QStringLiteral("Color Scale Properties..."));
  edit->addSeparator();
  add(edit, kPageLabelsCommand, QStringLiteral("Page Labels..."));
  add(edit, kGraphLabelsCommand, QStringLiteral("Graph Labels..."));
  edit->addSeparator();
  // The element editing commands of the Edit and Graphics menus.
  add(edit, kCutCommand, QStringLiteral("Cut"));
  add(edit, kCopyCommand, QStringLiteral("Copy"));
  add(edit, kPasteCommand, QStringLiteral("Paste"));
  edit->addSeparator();
  // The checked state shows whether text insertion is active at the moment the menu is built; it
  // is read through IsEditCommandChecked, as for the tooltips entry below.
  QAction* insertText = add(edit, kInsertTextCommand, QStringLiteral("Insert Text"));
  insertText->setCheckable(true);
  insertText->setChecked(IsEditCommandChecked(kInsertTextCommand));
  add(edit, kInsertLineCommand, QStringLiteral("Insert Line"));
  add(edit, kInsertRectangleCommand, QStringLiteral("Insert Rectangle"));
  add(edit, kInsertVarNameLabelCommand, QStringLiteral("Insert Text Label with the Variable Name"));
  edit->addSeparator();
  add(edit, kBringToFrontCommand, QStringLiteral("Bring to front"));
  add(edit, kSendToBackCommand, QStringLiteral("Send to back"));
  add(edit, kCenterVerticalCommand, QStringLiteral("Center Vertical"));
  add(edit, kCenterHorizontalCommand, QStringLiteral("Center Horizontal"));
  edit->addSeparator();
  add(edit, kIncreaseFontCommand, QStringLiteral("Increase font size"));
  add(edit, kDecreaseFontCommand, QStringLiteral("Decrease font size"));
  add(edit, kFontAutoScaleCommand, EditCommandText(kFontAutoScaleCommand));
  QMenu* analysisTypes = menu->addMenu(QStringLiteral("Select Analysis Type"));
  if (m_Shell)
    m_Shell->FillAnalysisTypeMenu(analysisTypes, true, [self = QPointer<CQelView>(this)]() -> CQelDoc* {
      return self && self->IsValidView() ? self->Document() : nullptr;
    });
  menu->addSeparator();
  add(menu, kClickedGraph3DCommand, QStringLiteral("Show Clicked Graph in 3D"));
  add(menu, kZoomClickedGraphCommand, QStringLiteral("Zoom Clicked Graph"));
  menu->addSeparator();
  add(menu, kSaveTemplateCommand, QStringLiteral("Save Template ..."));
  add(menu, kSaveAsNewTemplateCommand, QStringLiteral("Save As New Template ..."));
  add(menu, kSaveDefaultTemplateCommand, QString::fromStdString(DefaultTemplateCommandText()));
  menu->addSeparator();
  QAction* tips = add(menu, kShowToolTipsCommand, QStringLiteral("Show ToolTips"));
  tips->setCheckable(true);
  tips->setChecked(IsEditCommandChecked(kShowToolTipsCommand));
  return menu;
}

// The menu text names the analysis by its type's entry in the type table. Without a block, or with
// a type that has no entry, the name is left empty and the text is still built.
std::string CQelView::DefaultTemplateCommandText() const {
  const AnalysisTypeInfo* info = m_Block ? GetAnalysisTypeInfo(m_Block->m_Type) : nullptr;
  const char* name = info ? info->m_DefaultsName : "";
  return std::string("Save Current Parameters As Defaults for ") + name + " Analysis";
}

// ---- Templates

bool CQelView::AskTemplateOptions() {
  // Without a shell there are no options to ask about and the result is false. SaveTemplate and
  // SaveAsNewTemplate rely on this: after a true result they use m_Shell without a check.
  IAppShell* shell = m_Shell;
  if (!shell)
    return false;
  // The dialog works on copies, so Cancel leaves the application's options untouched. Confirmed
  // values are written back to the shell's options, where the next save in any window of that
  // shell starts from them.
  int savePath = shell->Options().m_TemplateSavePath;
  int saveSel = shell->Options().m_TemplateSaveSel;
  const bool ok = m_RunTemplateOptions ? m_RunTemplateOptions(savePath, saveSel)
                                       : CTemplateSaveOptionsDlg::Run(savePath, saveSel, this);
  if (!ok)
    return false;
  shell->Options().m_TemplateSavePath = savePath;
  shell->Options().m_TemplateSaveSel = saveSel;
  return true;
}

// An empty result stands for Cancel, and each caller gives up on it. A runner set by a test takes
// over completely, so neither the file mode nor the default suffix below applies to the path it
// returns.
std::string CQelView::AskFile(bool save, const QString& filter, const QString& folder) {
  if (m_RunFileDialog)
    return m_RunFileDialog(save, filter, folder);
  QFileDialog dialog(this, QString(), folder, filter);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Saving accepts a name that does not exist yet, while opening insists on an existing file.
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(QStringLiteral("qtp"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return {};
  return dialog.selectedFiles().front().toStdString();
}

bool CQelView::SaveTemplate() {
  if (IsGraphLayoutMode() || !AskTemplateOptions())
    return false;
  // No path is passed to the block's SaveTemplate below, so the block must already have one of its
  // own.
  if (m_Block->m_TemplatePath.empty())
    return false;
  const CAppOptions& o = m_Shell->Options();
  // Only a result of exactly 1 counts as saved; other values are reported as failure.
  return m_Block->SaveTemplate(nullptr, o.m_TemplateSavePath, o.m_TemplateSaveSel) == 1;
}

// Asks for the options first and the path second, so a cancel at either step ends the command
// before a file is written. The block's name, the window title and the template list change only
// after the save has succeeded.
bool CQelView::SaveAsNewTemplate(const std::string& given) {
  if (IsGraphLayoutMode() || !AskTemplateOptions())
    return false;
  std::string path = given;
  if (path.empty())
    path = AskFile(true, QString::fromLatin1(kTemplateFilter), QString::fromStdString(GetCoreOptions().m_TemplateDir));
  if (path.empty())
    return false;
  // A given path or one from a test runner has not been through the dialog's default suffix, so it
  // is added here. "plot" becomes "plot.qtp", while "plot.v2" stays as it is because "v2" counts
  // as a suffix.
  if (QFileInfo(QString::fromStdString(path)).suffix().isEmpty())
    path += ".qtp";
  IAppShell* shell = m_Shell;
  if (m_Block->SaveTemplate(path.c_str(), shell->Options().m_TemplateSavePath, shell->Options().m_TemplateSaveSel) != 1)
    return false;
  shell->RefreshTemplates();
  m_Block->m_Name = TemplateTitle(path);
  UpdateTitle();
  return true;
}

bool CQelView::SaveBlock(const std::string& given) {
  IAppShell* shell = m_Shell;
  std::string path = given;
  if (path.empty())
    path = AskFile(true, QString::fromLatin1(kBlockFilter),
                   QString::fromStdString(shell ? shell->ProgramFolder() : ""));
  if (path.empty())
    return false;
  // Opening, writing and closing all stand inside the try, so an exception from the final close is
  // reported like one from a failed write. The user sees the message and the caller gets false.
  try {
    CArchive ar(path, CArchive::store);
    m_Block->Serialize(ar);
    ar.Close();
  } catch (const std::exception& e) {
    ShowMessage("Unable to save block: %s", e.what());
    return false;
  }
  return true;
}

std::unique_ptr<CBlock> CQelView::ReadBlockOrSay(const std::string& path) {
  return ReadBlockFileOrSay(path, m_Block->m_Rect, m_Doc);
}

bool CQelView::RestoreBlock(const std::string& given) {
  IAppShell* shell = m_Shell;
  std::string path = given;
  if (path.empty())
    path = AskFile(false, QString::fromLatin1(kTemplateFilter),
                   QString::fromStdString(shell ? shell->ProgramFolder() : ""));
  if (path.empty())
    return false;
  // The file is read into a separate block first. If that fails, the window's own block, selection
  // and layout have not been touched; the copy starts only with a complete block in hand.
  std::unique_ptr<CBlock> loaded = ReadBlockOrSay(path);
  if (!loaded)
    return false;
  CopyIntoBlock(*loaded);
  m_Container = m_Block;
  m_Block->SetLayoutMode(0);
  m_Page->SetShowSingle(0);
  m_Selected = nullptr;
  if (shell)
    shell->ShowParameters(nullptr, this, nullptr, ParameterPane());
  UpdateScrollSizes();
  FitToWindow();
  InvalidateAll();
  return true;
}

void CQelView::CopyIntoBlock(CBlock& source) {
  // Every element of the block is replaced: nothing may go on pointing at
  // one of the old ones (the selection, the graph layout's model graph, the
  // parameter grid's element). Each caller shows the new block afterwards.
  m_Selected = nullptr;
  m_Track = Track::None;
  // In graph layout the container is the model graph, one of the elements about to be replaced, so
  // the window goes back to page layout before the copy.
  if (m_Container != m_Block) {
    m_Page->SetShowSingle(0);
    m_Block->SetLayoutMode(0);
    m_Container = m_Block;
  }
  if (IAppShell* shell = m_Shell)
    shell->ReleaseGridElementsOf(this);
  // Must stay last: the selection, the drag, the container and the grid have let go of the old
  // elements by now. m_ClipboardFile is the scratch buffer the copy goes through.
  CopyBlockInto(*this, source, m_ClipboardFile);
}

// Compares the loaded block with the window's present one, so it has to run before the present
// block is overwritten. It asks only about what the template newly turns on. The block's default
// template and runs without a user to ask pass unquestioned.
void CQelView::ConfirmTemplateSideEffects(CBlock& loaded, const std::string& path) {
  if (!Interactive(m_Shell) || path == loaded.GetDefaultTemplatePath())
    return;
  const CParList& params = loaded.GetParameters();
  std::string what;
  // Counts only when the template has the value 1 and the present block does not, so a window that
  // already sends to Matlab is not asked again, even if the template's command text differs.
  const bool matlab = GetParameterInt(params, ParamName::kSendToMatlab, 0) == 1 &&
                      GetParameterInt(m_Block->GetParameters(), ParamName::kSendToMatlab, 0) != 1;
  if (matlab)
    what += std::string("- Send to Matlab, running the Matlab command \"") +
            GetParameterString(params, ParamName::kMatlabCommand, "") + "\"\n";
  // Here any non-zero value counts as on, unlike the Matlab setting. Template 1 against present 0
  // is asked about; 1 against 1 is not.
  const bool matrix = GetParameterInt(params, ParamName::kSave3DMatrix, 0) != 0 &&
                      GetParameterInt(m_Block->GetParameters(), ParamName::kSave3DMatrix, 0) == 0;
  if (matrix)
    what += "- Save 3D Matrix\n";
  // A file name counts when it differs from the present one, even if the block already uses a
  // sequence file: "b.txt" over "a.txt" is asked about, "a.txt" over "a.txt" is not.
  const std::string stim = GetParameterString(params, ParamName::kStimSequenceFile, "");
  const bool sequence =
      !stim.empty() && stim != GetParameterString(m_Block->GetParameters(), ParamName::kStimSequenceFile, "");
  if (sequence)
    what += "- Stim. Sequence File \"" + stim + "\"\n";
  if (what.empty())
    return;
  const std::string question = "The template '" + path + "' turns on:\n\n" + what + "\nKeep these settings?";
  // One answer covers the whole list. Anything but Yes turns off just the settings named in the
  // question, in the loaded block, and the rest of the template is still applied.
  if (GetAppServices().AskYesNo(question) == kAnswerYes)
    return;
  if (matlab)
    SetParameterInt(params, ParamName::kSendToMatlab, 0);
  if (matrix)
    SetParameterInt(params, ParamName::kSave3DMatrix, 0);
  if (sequence)
    SetParameterString(params, ParamName::kStimSequenceFile, "");
}

bool CQelView::LoadTemplateFile(const std::string& path, bool ask) {
  // A negative result means the template was not loaded; the grid, the layout and the title are
  // then left alone here.
  if (LoadTemplateInWindow(*this, path, ask) < 0)
    return false;
  if (IAppShell* shell = m_Shell)
    shell->LoadGridParameters(m_Block, this, m_Doc);
  AfterNewBlock(0.01);
  return true;
}

// Once the block is in place, AfterNewBlock lets the window draw. The margin of 0.01 is half of
// FitToWindow's default of 0.02, the same as after loading a template.
void CQelView::ApplyBlock(CBlock& source) {
  ApplyBlockInWindow(*this, source);
  AfterNewBlock(0.01);
}

// Drops the selection, an unfinished drag and the grid's elements, each of which may point into
// the block. It must come before those elements are replaced or deleted.
void CQelView::ReleaseBlockElements() {
  m_Selected = nullptr;
  m_Track = Track::None;
  if (IAppShell* shell = m_Shell)
    shell->ReleaseGridElementsOf(this);
}

void CQelView::ShowNewBlock() {
  // Set before ShowParameters, which falls back on the container when nothing is selected.
  m_Container = m_Block;
  ShowParameters();
  m_Selected = nullptr;
}

// Brings the window to one known state after its block was replaced: page layout, the block as
// container and no selection. The fit comes after these because it measures the container.
void CQelView::AfterNewBlock(double margin) {
  m_Container = m_Block;
  m_Block->SetLayoutMode(0);
  m_Page->SetShowSingle(0);
  m_Selected = nullptr;
  UpdateScrollSizes();
  FitToWindow(margin);
  // A new window starts with drawing suppressed, so this is the step that lets its first block
  // appear. It stands after the layout and the zoom have been set, ahead of the repaint request.
  m_DrawSuppressed = 0;
  UpdateTitle();
  InvalidateAll();
}
