/*
 * Connects documents to the Plexon and Neuralynx data servers and puts the commands for it into
 * the File and Online menus. InstallOnlineCommands runs once the frame has its menus: it gives the
 * online readers their hooks, gives the frame its update functions, and links the menu entries to
 * the handlers above it. Opening goes through OpenDocumentFile with a parked reader kind, while
 * pause, reset and disconnect look up the active online document when they run. Many of the
 * closures hold the application by reference, so it must outlive the frame.
 */
#include "app/OnlineCommands.h"

#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "dialogs/NlynxOnlineOptionsDlg.h"
#include "dialogs/OnlineOpDlg.h"
#include "document/QelDoc.h"
#include "document/ReaderKind.h"
#include "io/online/NeuralynxOnline.h"
#include "io/online/PlexonOnline.h"
#include "platform/Options.h"
#include "qtplatform/SettingsProfile.h"

#include <QMenu>
#include <QMenuBar>

namespace {

// The id is kept in the action's data and object name, which stay the same when the menu's update
// changes or blanks the text.
QAction* AddCommand(QMenu* menu, int id, const char* text, CommandReach reach) {
  QAction* a = menu->addAction(QString::fromLatin1(text));
  a->setData(id);
  a->setObjectName(QStringLiteral("online%1").arg(id));
  SetCommandReach(a, reach);
  return a;
}

// The Online menu's document commands serve the active online document.
CQelDoc* ActiveOnlineDoc(const CQelApp& app) {
  // Null both when no document is active and when the active one is not online, so callers need a
  // single test.
  CQelDoc* doc = app.GetActiveDoc();
  return doc && doc->IsOnlineDocument() ? doc : nullptr;
}

} // namespace

// An open Plexon document blocks a new connection even while paused; a Neuralynx document blocks
// it just while its updates run. With one paused Neuralynx document open the result is true.
bool CanConnectPlexonServer(const CQelApp& app) {
  for (const CQelDoc* doc : app.OpenDocuments())
    if (doc->m_PlexonOnline || (doc->m_NeuralynxOnline && !doc->m_PauseUpdates))
      return false;
  return true;
}

void OnConnectPlexonServer(CQelApp& app) {
  // The closure calls this function again, so a held command repeats the test for open online
  // documents when it finally runs; that state may have changed meanwhile.
  if (app.HoldWhileBusy([&app] { OnConnectPlexonServer(app); }) || !CanConnectPlexonServer(app))
    return;
  // The reader kind is parked before the open call and set back to None after it, so that it
  // applies to this one opening and not to a later file.
  ParkReader(app, ReaderKind::PlexonClient);
  app.OpenDocumentFile("Plexon Server");
  ParkReader(app, ReaderKind::None);
}

void OnConnectNeuralynxServer(CQelApp& app) {
  if (app.HoldWhileBusy([&app] { OnConnectNeuralynxServer(app); }))
    return;
  // Without a server name there is nothing to connect to, so the user is sent to the options
  // before any document is opened.
  if (TheNeuralynxOnline().m_ServerName.empty()) {
    app.ShowMessage("Please specify Neuralynx data server name using Online | Neuralynx Online Options menu command");
    return;
  }
  ParkReader(app, ReaderKind::NeuralynxOnline);
  app.OpenDocumentFile("Neuralynx Server");
  ParkReader(app, ReaderKind::None);
}

void OnPlexonOnlineOptions(CQelApp& app) {
  // The dialog edits neither the latency nor the library folder, so they go
  // back as they came.
  ImportOptions& options = app.m_Options.m_Import;
  COnlineOpValues values;
  values.m_Options = options.m_PlexonOnline;
  values.m_Plexon = options.m_Plexon;
  values.m_OnlineDelay = GetCoreOptions().m_OnlineDelay;
  // The old interval is remembered because the options are overwritten before the comparison
  // below.
  const int interval = options.m_PlexonOnline.m_UpdateInt;
  // The dialog works on a copy, so leaving on Cancel changes nothing.
  if (!COnlineOpDlg::Run(values, app.MainFrame()))
    return;
  options.m_PlexonOnline = values.m_Options;
  options.m_Plexon = values.m_Plexon;
  GetCoreOptions().m_OnlineDelay = values.m_OnlineDelay;
  app.m_Options.UpdateStrobedFormat();
  // The timers restart just when the interval differs, so other edits leave a running timer
  // undisturbed. The new value is already in the options by then.
  if (options.m_PlexonOnline.m_UpdateInt != interval && app.MainFrame())
    app.MainFrame()->RestartOnlineTimers();
}

void OnNeuralynxOnlineOptions(CQelApp& app) {
  CNeuralynxOnline& client = TheNeuralynxOnline();
  CNlynxOnlineValues values{client.m_ServerName, client.m_UpdatePeriod, client.m_Reset, client.m_ResetPeriodMinutes};
  if (!CNlynxOnlineOptionsDlg::Run(values, app.MainFrame()))
    return;
  if (values.m_UpdatePeriod != client.m_UpdatePeriod) {
    // Stored before the restart because the frame's m_NeuralynxPeriod function reads the period
    // from this client; the other order would offer the timers the old value.
    client.m_UpdatePeriod = values.m_UpdatePeriod;
    if (app.MainFrame())
      app.MainFrame()->RestartOnlineTimers();
  }
  client.m_ServerName = values.m_ServerName;
  client.m_Reset = values.m_Reset;
  client.m_ResetPeriodMinutes = values.m_ResetPeriodMinutes;
}

void OnOnlineDisconnect(CQelApp& app, CQelDoc* doc) {
  if (!doc || !doc->IsOnlineDocument() || !app.IsDocumentOpen(doc))
    return;
  // Any answer but Yes returns before something has changed, so the updates go on.
  if (app.AskYesNo("The online document will be closed and all its data will be lost.\n"
                   "Do you want to disconnect from data server and close the online document?") != kAnswerYes)
    return;
  // Updates are paused and the document's timers stopped before it closes, so that no timer is
  // left running for a document that is gone.
  doc->m_PauseUpdates = 1;
  if (CMainFrame* frame = app.MainFrame()) {
    if (doc->m_PlexonOnline)
      frame->StopPlexonTimer(doc);
    if (doc->m_NeuralynxOnline)
      frame->StopNeuralynxTimer(doc);
  }
  // The user agreed to lose the data: no question about saving them.
  doc->SetModifiedFlag(false);
  app.CloseDocument(doc);
}

void InstallOnlineCommands(CQelApp& app) {
  // Set before the frame test, so the folder is in place even when the program has no main window.
  SetDefaultOnlineLibraryFolder(app.m_ProgramFolder);
  CMainFrame* frame = app.MainFrame();
  if (!frame)
    return;
  // The two hooks look up the application and its frame at each call instead of keeping pointers,
  // and give null or 0 when either is missing.
  OnlineHooks().m_WindowHandle = [] {
    CQelApp* current = CQelApp::Get();
    return current ? static_cast<void*>(current->MainFrame()) : nullptr;
  };
  OnlineHooks().m_StartTimer = [](CQelDoc& doc, int timer) {
    CQelApp* current = CQelApp::Get();
    CMainFrame* main = current ? current->MainFrame() : nullptr;
    if (!main)
      return 0;
    // Timer 1 is Plexon; any other number starts the Neuralynx timer.
    return timer == 1 ? main->StartPlexonTimer(&doc) : main->StartNeuralynxTimer(&doc);
  };
  // Each fetch reads the options as they are then: a change in the options
  // dialog holds from the next fetch.
  frame->m_PlexonUpdate = [&app](CQelDoc* doc) { doc->UpdateFromPlexonServer(app.m_Options.m_Import); };
  frame->m_NeuralynxUpdate = [&app](CQelDoc* doc) { doc->ReadNeuralynxServerData(app.m_Options.m_Import); };
  // Read from the client at each call, so a period changed in the options dialog is what the next
  // caller gets.
  frame->m_NeuralynxPeriod = [] { return TheNeuralynxOnline().m_UpdatePeriod; };

  // File > Connect to Plexon Server, after Import Data.
  QMenu* file = frame->ImportMenu()->parentWidget() ? qobject_cast<QMenu*>(frame->ImportMenu()->parentWidget()) : nullptr;
  if (file) {
    auto* connectAction = new QAction(QStringLiteral("Connect to Plexon Server"), file);
    connectAction->setData(ID_CONNECT_PLEXON_SERVER);
    connectAction->setObjectName(QStringLiteral("FileConnectPlexonServer"));
    // A connection opens a document of its own.
    SetCommandReach(connectAction, CommandReach::Nothing);
    // insertAction places the entry in front of Export's own entry, which puts it between import
    // and export.
    file->insertAction(frame->ExportMenu()->menuAction(), connectAction);
    QObject::connect(connectAction, &QAction::triggered, frame, [&app] { OnConnectPlexonServer(app); });
    // The state is worked out each time File opens, as documents may have come or gone. With
    // connectAction as context, the connection ends when the action is deleted.
    QObject::connect(file, &QMenu::aboutToShow, connectAction,
                     [&app, connectAction] { connectAction->setEnabled(CanConnectPlexonServer(app)); });
  }

  // The Online menu, before Window.
  auto* online = new QMenu(QStringLiteral("&Online"), frame->menuBar());
  online->setObjectName(QStringLiteral("OnlineMenu"));
  // Stays null when no menu has the exact text "&Window", ampersand included; insertMenu then
  // appends Online at the end.
  QAction* before = nullptr;
  for (QAction* a : frame->menuBar()->actions())
    if (a->text() == QStringLiteral("&Window"))
      before = a;
  frame->menuBar()->insertMenu(before, online);
  // The connections open a document of their own; pause, disconnect and
  // reset serve the online document in front.
  QAction* connectPlexon =
      AddCommand(online, ID_CONNECT_PLEXON_SERVER, "Connect to Plexon Server", CommandReach::Nothing);
  QAction* connectLynx =
      AddCommand(online, ID_CONNECT_NEURALYNX_SERVER, "Connect to Neuralynx Server", CommandReach::Nothing);
  online->addSeparator();
  QAction* pause = AddCommand(online, ID_ONLINE_PAUSE, "Pause Server Updates", CommandReach::FrontWindow);
  QAction* disconnect =
      AddCommand(online, ID_ONLINE_DISCONNECT, "Disconnect from Online Data Server", CommandReach::FrontWindow);
  QAction* reset = AddCommand(online, ID_ONLINE_RESET, "Reset Online Data File", CommandReach::FrontWindow);
  online->addSeparator();
  QAction* plexonOptions =
      AddCommand(online, ID_PLEXON_ONLINE_OPTIONS, "Plexon Online Options...", CommandReach::Nothing);
  QAction* lynxOptions =
      AddCommand(online, ID_NEURALYNX_ONLINE_OPTIONS, "Neuralynx Online Options...", CommandReach::Nothing);
  QObject::connect(connectPlexon, &QAction::triggered, frame, [&app] { OnConnectPlexonServer(app); });
  QObject::connect(connectLynx, &QAction::triggered, frame, [&app] { OnConnectNeuralynxServer(app); });
  // Pause acts at once, even during a computation, while disconnect and reset below go through
  // RunOrHold because they close the document or reset its data.
  QObject::connect(pause, &QAction::triggered, frame, [&app] {
    if (CQelDoc* doc = ActiveOnlineDoc(app))
      doc->OnOnlinePause();
  });
  QObject::connect(disconnect, &QAction::triggered, frame, [&app] {
    // The document is looked up inside the held closure, so a delayed command acts on the one in
    // front when it runs and keeps no pointer that could go stale. OnOnlineDisconnect accepts
    // null.
    app.RunOrHold([&app] { OnOnlineDisconnect(app, ActiveOnlineDoc(app)); });
  });
  QObject::connect(reset, &QAction::triggered, frame, [&app] {
    app.RunOrHold([&app] {
      // Looked up again here for the same reason; with no online document in front, nothing
      // happens.
      if (CQelDoc* doc = ActiveOnlineDoc(app))
        doc->OnOnlineReset();
    });
  });
  QObject::connect(plexonOptions, &QAction::triggered, frame, [&app] { OnPlexonOnlineOptions(app); });
  QObject::connect(lynxOptions, &QAction::triggered, frame, [&app] { OnNeuralynxOnlineOptions(app); });
  // The Neuralynx entries stay in the menu, disabled and without text, and
  // hidden: an entry without text would be a blank row. The client starts
  // from a "Neuralynx Server" path (scripts, command line).
  auto update = [&app, connectPlexon, connectLynx, pause, disconnect, reset, lynxOptions] {
    connectPlexon->setEnabled(CanConnectPlexonServer(app));
    for (QAction* a : {connectLynx, lynxOptions}) {
      a->setEnabled(false);
      a->setText(QString());
      a->setVisible(false);
    }
    // Pause, disconnect and reset share one condition, an online document in front.
    CQelDoc* doc = ActiveOnlineDoc(app);
    for (QAction* a : {pause, disconnect, reset})
      a->setEnabled(doc != nullptr);
    // The text names what a click would do next: "Resume" for a paused document, "Pause" for a
    // running one and also when there is none.
    pause->setText(doc && doc->m_PauseUpdates ? QStringLiteral("Resume Server Updates")
                                              : QStringLiteral("Pause Server Updates"));
  };
  QObject::connect(online, &QMenu::aboutToShow, frame, update);
  // Run once now, so that the entries have the right state before the menu is first opened.
  update();
}
