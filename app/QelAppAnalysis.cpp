// CQelApp: analysis windows, templates, printing and page set-up, results to
// other programs, and the file search of scripts.
#include "app/QelApp.h"

#include "widgets/ChildFrame.h"
#include "app/MainFrame.h"
#include "analyses/AnalysisTypes.h"
#include "block/Block.h"
#include "block/BlockWindow.h"
#include "dialogs/CopyVarsDlg.h"
#include "dialogs/MPageSetup.h"
#include "document/DocViews.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/Archive.h"
#include "platform/Helpers.h"
#include "platform/Options.h"
#include "views/graph/QelView.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>

#include <glob.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace {

// Temporary blocks: new windows and default templates; blocks read from files.
const DRect kNewBlockRect(1.25, 2.0, 7.25, 7.0);
const DRect kFileBlockRect(1.0, 1.0, 7.5, 9.0);

std::string TemplateFileName(const std::string& name) {
  if (!UpperCase(name).ends_with(".QTP"))
    return name + ".qtp";
  return name;
}

std::string TemplatePath(const std::string& name) {
  std::string folder = GetCoreOptions().m_TemplateDir;
  if (!folder.empty() && folder.back() != '/')
    folder += '/';
  return folder + TemplateFileName(name);
}

bool IsReadableFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) && std::ifstream(path, std::ios::binary).good();
}

// A block read from a template file; null when it cannot be read.
std::unique_ptr<CBlock> ReadTemplateBlock(const std::string& path) {
  return ReadBlockFile(path, kFileBlockRect, nullptr);
}

// Whether the view's window is still in the workbook: a window that closed
// has left it, though it is deleted only later.
bool InWorkbook(const CQelApp& app, const CQelView* view) {
  if (!view || !app.MainFrame())
    return false;
  const QList<QMdiSubWindow*> windows = app.MainFrame()->MdiArea()->subWindowList();
  return std::any_of(windows.begin(), windows.end(),
                     [view](const QMdiSubWindow* sub) { return sub->isAncestorOf(view); });
}

std::vector<CQelView*> GraphViews(CQelDoc* doc) {
  std::vector<CQelView*> views;
  for (IDocView* v : doc->GetViews())
    if (auto* graph = dynamic_cast<CQelView*>(v))
      views.push_back(graph);
  return views;
}

} // namespace

CBlock* ExcelExportRequest::GetBlock() const {
  auto* view = dynamic_cast<CQelView*>(m_BlockView.data());
  return view && view->GetBlock() == m_Block ? m_Block : nullptr;
}

ExcelExportRequest::ExcelExportRequest() = default;
ExcelExportRequest::~ExcelExportRequest() = default;

int CQelApp::NextGraphNumber(const CQelDoc* doc) { return ++m_GraphCounters[doc]; }

// ---- Analysis windows

namespace {

// A new graph window of doc in the workbook, ready to take a block.
CQelView* NewGraphWindow(CQelApp& app, CQelDoc* doc, int analysisType = -1) {
  if (!app.MainFrame() || !app.m_GraphTemplate)
    return nullptr;
  auto* view = analysisType < 0 ? new CQelView(doc, &app.Shell()) : new CQelView(doc, &app.Shell(), analysisType);
  QMdiSubWindow* frame = app.m_GraphTemplate->CreateFrame(view, doc);
  if (!frame) {
    delete view;
    return nullptr;
  }
  app.MainFrame()->AddChildFrame(frame);
  view->OnInitialUpdate();
  return view;
}

// Whether a new window stayed, or closed, and why.
enum class NewWindowEnd { Stays, ClosedRefused, ClosedStopped };

// A new window that goes: the window the user started from comes to the
// front first, and with it the pane the user was in; closed in front, the
// new window would leave the workbook to bring forward a window of its
// choice (another document's, with that document's pane).
void CloseNewWindow(CQelApp& app, CQelView* made, const QPointer<QMdiSubWindow>& startedFrom) {
  if (startedFrom && app.MainFrame())
    app.MainFrame()->MdiArea()->setActiveSubWindow(startedFrom);
  if (IDocFrame* frame = made->GetFrame())
    frame->Close();
}

// A window made for an analysis that was refused (its reason is shown) or
// whose first run was stopped would stay behind as an empty page: it
// closes.
NewWindowEnd CloseIfRefused(CQelApp& app, CQelDoc* document, const QPointer<CQelView>& made,
                            const QPointer<QMdiSubWindow>& startedFrom) {
  if (!made || !app.IsValidDocument(document) || !made->GetBlock() || !made->GetBlock()->m_Results.empty())
    return NewWindowEnd::Stays;
  const bool stopped = made->GetBlock()->LastCalculationStopped();
  if (document->m_LastError.empty() && !stopped)
    return NewWindowEnd::Stays;
  if (!made->GetFrame())
    return NewWindowEnd::Stays;
  CloseNewWindow(app, made, startedFrom);
  return stopped ? NewWindowEnd::ClosedStopped : NewWindowEnd::ClosedRefused;
}

} // namespace

void CQelApp::SelectAnalysis(CQelDoc* document, int analysisType) {
  if (!document)
    document = GetActiveDoc();
  if (!m_MainFrame || !IsValidDocument(document) || !GetAnalysisTypeInfo(analysisType))
    return;
  // A new window waits for a computation that is pumping events.
  if (HoldWhileBusy([this, document, analysisType] {
        if (IsValidDocument(document))
          SelectAnalysis(document, analysisType);
      }))
    return;
  std::unique_ptr<CBlock> block(CBlock::CreateForType(kNewBlockRect, analysisType, document, nullptr));
  block->m_Name = "None";
  if (!block->EditAnalysisProperties())
    return;
  CQelView* target = nullptr;
  if (!block->m_ShowInNewWindow) {
    auto* active = dynamic_cast<CQelView*>(GetActiveView());
    const std::vector<CQelView*> views = GraphViews(document);
    if (active && std::find(views.begin(), views.end(), active) != views.end())
      target = active;
    else if (!views.empty())
      target = views.front();
  }
  const bool newWindow = !target;
  // The window the user started from, to come forward again should the new
  // window go.
  const QPointer<QMdiSubWindow> startedFrom = m_MainFrame->MdiArea()->currentSubWindow();
  if (target) {
    target->Activate();
  } else {
    target = NewGraphWindow(*this, document);
    if (!target) {
      ShowMessage(" no frame");
      return;
    }
  }
  QPointer<CQelView> shown(target);
  target->ApplyBlock(*block);
  const NewWindowEnd end = newWindow ? CloseIfRefused(*this, document, shown, startedFrom) : NewWindowEnd::Stays;
  // The window that came forward says the computation was stopped, not
  // only that the program is ready.
  if (end == NewWindowEnd::ClosedStopped)
    NoteStoppedWindowClosed();
}

void CQelApp::OnNewGraphWindow() {
  CQelDoc* doc = GetActiveDoc();
  if (!doc)
    return;
  CQelView* view = NewGraphWindow(*this, doc, 0);
  if (!view) {
    ShowMessage("Unable to create frame");
    return;
  }
  view->SetDrawSuppressed(false);
  view->viewport()->update();
  PumpMessages();
}

// ---- Templates

QWidget* CQelApp::OpenTemplate(CQelDoc* doc, const std::string& name, int key) {
  const std::string path = TemplatePath(name);
  if (!IsReadableFile(path)) {
    ShowMessage("Unable to open template '%s'", path.c_str());
    return nullptr;
  }
  return ApplyTemplateFile(path, doc, key);
}

QWidget* CQelApp::ApplyTemplateFile(const std::string& path, CQelDoc* doc, int key, bool interactive) {
  if (doc && !IsValidDocument(doc))
    return nullptr;
  if (!doc) {
    std::unique_ptr<CBlock> block = ReadTemplateBlock(path);
    const std::string dataFile = block ? block->GetTemplateDataFile() : std::string();
    if (!dataFile.empty()) {
      for (CQelDoc* open : m_Documents)
        if (open->GetPathName() == dataFile)
          doc = open;
      // Only a regular file is opened: a template must not make the program
      // read a device or a pipe.
      if (!doc && IsReadableFile(dataFile) && OpenDocumentFile(dataFile))
        doc = GetActiveDoc();
      if (!doc) {
        if (GetActiveDoc()) {
          const std::string question = "Unable to open data file '" + dataFile +
                                       "'\nreferenced in the template.\n\nWould you like to apply the template to "
                                       "active document?";
          if (AskYesNo(question) != kAnswerYes)
            return nullptr;
          doc = GetActiveDoc();
        } else {
          ShowMessage("Unable to open data file '%s'\nreferenced in the template.", dataFile.c_str());
          return nullptr;
        }
      }
    }
  }
  CQelView* view = nullptr;
  if (!doc) {
    QWidget* active = GetActiveView();
    if (!active)
      return nullptr;
    doc = GetActiveDoc();
    if (!doc) {
      ShowMessage("This template does not have a reference to the data file.\nPlease open a data file and then "
                  "apply this template to the data file.");
      return nullptr;
    }
    if (key == 0)
      view = dynamic_cast<CQelView*>(active);
  }
  if (!view) {
    for (CQelView* v : GraphViews(doc))
      if (key == 0 || v->GraphNumber() == key) {
        view = v;
        break;
      }
  }
  bool newWindow = !view;
  // The window the user started from, to come forward again should a new
  // window go.
  const QPointer<QMdiSubWindow> startedFrom = m_MainFrame ? m_MainFrame->MdiArea()->currentSubWindow() : nullptr;
  if (!view) {
    view = NewGraphWindow(*this, doc);
    if (!view) {
      PumpMessages();
      return nullptr;
    }
  }
  // Coming to the front ends an edit the user left open in a sheet; a
  // rename so ended closes the windows that showed the old name, this one
  // among them. The template then goes where it goes when the document has
  // no such window: into a new one.
  QPointer<CQelView> made(view);
  const bool wasInWorkbook = InWorkbook(*this, made);
  view->Activate();
  PumpMessages();
  if (!made || (wasInWorkbook && !InWorkbook(*this, made))) {
    if (!IsValidDocument(doc))
      return nullptr;
    newWindow = true;
    made = NewGraphWindow(*this, doc);
    if (!made) {
      PumpMessages();
      return nullptr;
    }
    made->Activate();
    PumpMessages();
  }
  // A template that could not be read was not applied, whatever window
  // stands ready for it.
  const bool loaded = made && made->LoadTemplateFile(path, interactive);
  // A new window for a template that could not be read, or whose first
  // computation was stopped, would stay behind as an empty page, whoever
  // applied the template.
  const bool stopped = loaded && made && made->GetBlock() && made->GetBlock()->LastCalculationStopped() &&
                       made->GetBlock()->m_Results.empty();
  if (newWindow && made && (!loaded || stopped)) {
    CloseNewWindow(*this, made, startedFrom);
    PumpMessages();
    if (stopped)
      NoteStoppedWindowClosed();
    return nullptr;
  }
  // A person who applied it sees the reason of a refused analysis and no
  // empty page; a script or a caller gets the window, which they may fill
  // with other variables.
  if (loaded && interactive && newWindow && CloseIfRefused(*this, doc, made, startedFrom) != NewWindowEnd::Stays)
    return nullptr;
  PumpMessages();
  return loaded && made ? made.data() : nullptr;
}

int CQelApp::ModifyTemplate(CQelDoc* doc, const std::string& name, const std::string& parameter,
                            const std::string& value) {
  const std::string path = TemplatePath(name);
  if (!IsReadableFile(path)) {
    ShowMessage("Unable to open template '%s'", path.c_str());
    return 0;
  }
  std::error_code ec;
  // Shorter than a block stream can be: nothing to change.
  if (std::filesystem::file_size(path, ec) < 65 || ec)
    return 0;
  std::unique_ptr<CBlock> block = ReadTemplateBlock(path);
  if (!block) {
    ShowMessage("Unable to open template '%s'", path.c_str());
    return 0;
  }
  block->m_Name = QFileInfo(QString::fromStdString(path)).completeBaseName().toStdString();
  block->m_pDoc = doc;
  block->ResolveVariableParameters(doc, 1, 1);
  const int changed = block->ModifyParameter(parameter, value);
  if (changed)
    block->SaveTemplate(path.c_str(), 0, 0);
  return changed;
}

// ---- Documents

CQelDoc* CQelApp::OpenDocumentByPath(const std::string& path) {
  for (CQelDoc* doc : m_Documents)
    if (doc->GetPathName() == path)
      return doc;
  return OpenDocumentFile(path) ? GetActiveDoc() : nullptr;
}

void CQelApp::CloseDocument(CQelDoc* doc) {
  if (!IsValidDocument(doc))
    return;
  // A menu or a list open meanwhile names the document or acts on it.
  TellDocListsOfChange();
  // Each window detaches itself as it closes; the last one ends the document.
  const std::vector<IDocView*> views = doc->GetViews();
  for (IDocView* view : views) {
    if (!IsValidDocument(doc))
      break;
    const std::vector<IDocView*>& now = doc->GetViews();
    if (std::find(now.begin(), now.end(), view) == now.end())
      continue;
    if (IDocFrame* frame = view->GetFrame())
      frame->Close();
  }
}

CQelDoc* CQelApp::CreateNewDocument(double frequency) {
  if (!m_NewDocument)
    return nullptr;
  const size_t before = m_Documents.size();
  m_NewDocument();
  if (m_Documents.size() == before)
    return nullptr;
  CQelDoc* doc = m_Documents.back();
  doc->ResetDocument(frequency);
  return doc;
}

void CQelApp::BringToFront() {
  if (!m_MainFrame)
    return;
  m_MainFrame->raise();
  m_MainFrame->activateWindow();
}

namespace {

// The document's first graph window, brought to the front; null when none.
CQelView* FirstGraphWindow(CQelApp& app, CQelDoc* doc) {
  if (!app.IsValidDocument(doc))
    return nullptr;
  const std::vector<CQelView*> views = GraphViews(doc);
  if (views.empty())
    return nullptr;
  views.front()->Activate();
  return views.front();
}

} // namespace

int CQelApp::SaveDocNumResults(CQelDoc* doc, const std::string& path) {
  CQelView* view = FirstGraphWindow(*this, doc);
  return view ? view->SaveNumResults(path) : 0;
}

int CQelApp::SaveDocNumSummary(CQelDoc* doc, const std::string& path) {
  CQelView* view = FirstGraphWindow(*this, doc);
  return view ? view->SaveNumResultsSummary(path) : 0;
}

void CQelApp::CopyVariablesToFile(CQelDoc* source) {
  const auto others = std::count_if(m_Documents.begin(), m_Documents.end(), [source](CQelDoc* d) { return d != source; });
  if (others == 0) {
    ShowMessage("For this command to work, more than one\nfile should be opened in Velmora.\n\nPlease open another "
                "data file and try this command again.");
    return;
  }
  CQelDoc* target = nullptr;
  if (others == 1) {
    for (CQelDoc* d : m_Documents)
      if (d != source)
        target = d;
  } else {
    // The dialog may outlive a document closed meanwhile; ask again after it.
    target = ChooseCopyTarget(source, m_Documents, m_MainFrame);
    if (target && !IsValidDocument(target))
      target = nullptr;
  }
  if (target && IsValidDocument(source))
    target->CopyVariablesFrom(source);
}

// ---- Printing and pages

int CQelApp::PrintDocGraphics(CQelDoc* doc) {
  CQelView* view = FirstGraphWindow(*this, doc);
  if (!view)
    return 0;
  view->Activate();
  // Scripts run where nobody may be at the screen: no print dialog, whatever
  // the machine has.
  if (QPrinterInfo::defaultPrinter().isNull()) {
    ShowMessage("Unable to print the graphics of %s: there is no default printer.", doc->GetTitle().c_str());
    return -1;
  }
  return view->PrintOnDefaultPrinter() ? 1 : -1;
}

void CQelApp::ApplyPageSetupToViews() {
  for (CQelDoc* doc : m_Documents)
    for (CQelView* view : GraphViews(doc))
      view->ApplyPageSetup();
}

void CQelApp::OnPageSetup() {
  int orientation = m_PageOrientation;
  const bool ok = m_RunPageSetup ? m_RunPageSetup(m_Options, orientation)
                                 : CMPageSetup::Run(m_Options, orientation, m_MainFrame);
  if (!ok)
    return;
  m_PageOrientation = orientation;
  ApplyPageSetupToViews();
}

void CQelApp::OnPrintSetup() {
  QPrinter printer;
  printer.setPageOrientation(m_PageOrientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
  QPageSetupDialog dialog(&printer, m_MainFrame);
  if (dialog.exec() != QDialog::Accepted)
    return;
  const int orientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
  if (orientation == m_PageOrientation)
    return;
  m_PageOrientation = orientation;
  ApplyPageSetupToViews();
}

// ---- Files for scripts

int CQelApp::FindFiles(const std::string& pattern) {
  m_FoundFiles.clear();
  if (pattern.empty())
    return 0;
  glob_t found{};
  // No shell is involved: the pattern only matches names.
  if (glob(pattern.c_str(), GLOB_NOSORT, nullptr, &found) == 0) {
    const bool plx = UpperCase(pattern).ends_with(".PLX");
    for (size_t i = 0; i < found.gl_pathc; ++i) {
      std::error_code ec;
      std::string path = std::filesystem::absolute(found.gl_pathv[i], ec).lexically_normal().string();
      if (ec)
        path = found.gl_pathv[i];
      if (plx && UpperCase(path).ends_with(".PLX0"))
        continue;
      m_FoundFiles.push_back(path);
    }
  }
  globfree(&found);
  std::sort(m_FoundFiles.begin(), m_FoundFiles.end());
  return static_cast<int>(m_FoundFiles.size());
}

int CQelApp::GetFoundFile(int index, std::string& out) const {
  if (index < 1 || index > static_cast<int>(m_FoundFiles.size())) {
    out.clear();
    return 0;
  }
  out = m_FoundFiles[static_cast<size_t>(index - 1)];
  return 1;
}

void CQelApp::FormatDateTimeToken(const std::string& token, std::string& out) {
  const QDateTime now = QDateTime::currentDateTime();
  // English month names whatever the desktop's language.
  const QLocale english(QLocale::English);
  if (token == "<Date>")
    out = english.toString(now.date(), QStringLiteral("MMMM dd, yyyy")).toStdString();
  else if (token == "<Time>")
    out = english.toString(now.time(), QStringLiteral("HH:mm:ss")).toStdString();
}
