// Matlab through GNU Octave: the application's client, the results an
// analysis sends, and the document commands of the File menu.

#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "app/ResultsMatrix.h"
#include "dialogs/GetFromMLDlg.h"
#include "dialogs/ImportMatlabVarDlg.h"
#include "document/QelDoc.h"
#include "io/matlab/MatlabData.h"
#include "platform/CommandIds.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

// Exchanges data between the application and its Matlab client, and puts the commands for it in
// the File menu. InstallMatlabLinks sets up the client and builds the menus; a chosen command
// passes through RunOrHold to a handler, which checks any document it is given before using it.
// Handlers that send data or run a command then copy the state of the link into m_MatlabConnected.
// The two import handlers list the matrices first, let the user choose in a dialog, and refresh
// the document's views last.
void CQelApp::SendResultsToMatlab(const std::vector<CPar*>& results, int mode, const std::string& name, int first) {
  for (const CResultsMatrix& m : BuildResultsMatrices(results, mode, name, first, m_MissingValue))
    m_MatlabClient.PutMatrix(m.m_Rows, m.m_Columns, m.m_Data.data(), m.m_Name);
  m_MatlabConnected = IsMatlabConnected();
}

void CQelApp::RunMatlabCommand(const std::string& command) {
  m_MatlabClient.Execute(command);
  m_MatlabConnected = IsMatlabConnected();
}

void CQelApp::OnSendSelectedVarsToMatlab(CQelDoc* doc) {
  if (!IsValidDocument(doc))
    return;
  SendSelectedVarsToMatlab(*doc, m_MatlabClient);
  m_MatlabConnected = IsMatlabConnected();
}

void CQelApp::OnOpenMatlabAsEngine() {
  // Assigns a variable and clears it at once, so the client has something to execute but no n_0
  // stays in the workspace.
  m_MatlabClient.Execute("n_0 = 0; clear n_0;");
  m_MatlabConnected = IsMatlabConnected();
}

void CQelApp::OnGetTimestampVarsFromMatlab(CQelDoc* doc) {
  if (!IsValidDocument(doc))
    return;
  const std::vector<std::string> names = ListMatlabMatrices(m_MatlabClient);
  if (names.empty())
    return;
  CGetFromML dialog(names, m_MainFrame);
  // The dialog runs its own event loop, in which the document can close, so the pointer is checked
  // again before it is dereferenced.
  if (dialog.exec() != QDialog::Accepted || !IsValidDocument(doc))
    return;
  GetTimestampVarsFromMatlab(*doc, m_MatlabClient, dialog.m_NamesChosen, dialog.m_Target);
  // The list is rebuilt before the views are told, so that they update from a list that includes
  // the imported variables.
  doc->RebuildSelectedList();
  doc->UpdateAllViews(nullptr, 4);
}

void CQelApp::OnGetContVarsFromMatlab(CQelDoc* doc) {
  if (!IsValidDocument(doc))
    return;
  const std::vector<std::string> names = ListMatlabMatrices(m_MatlabClient);
  if (names.empty())
    return;
  // The dialog is handed the document and the client; once it is accepted, no variables are
  // fetched here and only the finishing steps remain.
  CImportMatlabVarDlg dialog(names, doc, &m_MatlabClient, m_MainFrame);
  dialog.m_FirstTime = 0;
  dialog.m_Step = 0.001;
  if (dialog.exec() != QDialog::Accepted || !IsValidDocument(doc))
    return;
  doc->FinishImport();
  doc->RebuildSelectedList();
  doc->UpdateAllViews(nullptr, 4);
}

void InstallMatlabLinks(CQelApp& app) {
  app.m_MatlabClient.m_TempFolder = app.m_TempFolder;
  // Read through a function, so start-up commands changed in the options later are the ones used.
  // It holds a reference to app, which must outlive the client's use of it.
  app.m_MatlabClient.m_StartupCommands = [&app] { return app.m_Options.m_ML_StartupCommands; };
  SetMatlabEngine(&app.m_MatlabClient);
  SetMatlabDocuments(&app.m_ScriptExchange);
  SetOfficeSink(&app.m_ScriptExchange);
  // The links above are already set by now, so the client works even without a main window or menu
  // bar.
  if (!app.MainFrame() || app.MainFrame()->menuBar()->actions().isEmpty())
    return;
  QMenu* file = app.MainFrame()->menuBar()->actions().front()->menu();
  if (!file)
    return;
  // Before the printing group, after the import and export menus.
  QAction* before = nullptr;
  for (QAction* a : file->actions())
    if (a->menu() && a->menu()->objectName() == QStringLiteral("ExportData")) {
      // With ExportData at index 5 of 9 actions, the new menus go before action 6. If it is the
      // last action, or is not found, before stays null and insertMenu appends.
      const int at = int(file->actions().indexOf(a)) + 1;
      before = at < file->actions().size() ? file->actions()[at] : nullptr;
    }
  auto* send = new QMenu(QStringLiteral("Send Data to Matlab"), file);
  send->setObjectName(QStringLiteral("SendDataToMatlab"));
  auto* get = new QMenu(QStringLiteral("Get Data From Matlab"), file);
  get->setObjectName(QStringLiteral("GetDataFromMatlab"));
  // Both menus are inserted before the same action, so the one inserted first, send, ends up above
  // get.
  file->insertMenu(before, send);
  file->insertMenu(before, get);
  struct Command {
    QMenu* menu;
    int id;
    const char* text;
    CommandReach reach;
    void (*run)(CQelApp&);
  };
  const Command commands[] = {
      {send, CommandId::kSendVarsToMatlab, "Send Selected Variables to Matlab", CommandReach::FrontWindow,
       [](CQelApp& a) { a.OnSendSelectedVarsToMatlab(a.GetActiveDoc()); }},
      {get, CommandId::kOpenMatlabEngine, "Open Matlab As Engine", CommandReach::Nothing,
       [](CQelApp& a) { a.OnOpenMatlabAsEngine(); }},
      {get, CommandId::kGetTimestampsFromMatlab, "Get Timestamp Variables From Matlab...", CommandReach::FrontWindow,
       [](CQelApp& a) { a.OnGetTimestampVarsFromMatlab(a.GetActiveDoc()); }},
      {get, CommandId::kGetContinuousFromMatlab, "Get Continuous Variables From Matlab...", CommandReach::FrontWindow,
       [](CQelApp& a) { a.OnGetContVarsFromMatlab(a.GetActiveDoc()); }},
  };
  for (const Command& c : commands) {
    QAction* action = c.menu->addAction(QString::fromLatin1(c.text));
    action->setData(c.id);
    SetCommandReach(action, c.reach);
    // run is copied into the handler because the commands array is gone when the menu is used. The
    // active document is looked up only when the command runs, which RunOrHold may put off.
    QObject::connect(action, &QAction::triggered, app.MainFrame(),
                     [&app, run = c.run] { app.RunOrHold([&app, run] { run(app); }); });
  }
  // Sending is always offered; without a document it does nothing.
  auto update = [&app, get] {
    const bool doc = app.GetActiveDoc() != nullptr;
    for (QAction* a : get->actions()) {
      const int id = a->data().toInt();
      // Opening the engine needs neither a document nor a link, since it is the way to get a link;
      // the imports need both.
      a->setEnabled(id == CommandId::kOpenMatlabEngine || (doc && app.IsMatlabConnected()));
    }
  };
  QObject::connect(send, &QMenu::aboutToShow, app.MainFrame(), update);
  QObject::connect(get, &QMenu::aboutToShow, app.MainFrame(), update);
}
