#pragma once
// The online servers in the application: Connect to Plexon Server (File and
// Online menus), the Online menu's document commands and option dialogs,
// the options the clients read, and the main frame's timers that drive the
// fetches.
class CQelApp;
class CQelDoc;
class QAction;

void InstallOnlineCommands(CQelApp& app);

// Command ids of the Online menu.
enum OnlineCommand : int {
  ID_CONNECT_PLEXON_SERVER = 32879,
  ID_ONLINE_PAUSE = 32895,
  ID_ONLINE_RESET = 32905,
  ID_ONLINE_DISCONNECT = 32906,
  ID_PLEXON_ONLINE_OPTIONS = 32907,
  ID_NEURALYNX_ONLINE_OPTIONS = 33000,
  ID_CONNECT_NEURALYNX_SERVER = 33002,
};

// The commands, callable from code and the tests.
void OnConnectPlexonServer(CQelApp& app);
void OnConnectNeuralynxServer(CQelApp& app);
void OnPlexonOnlineOptions(CQelApp& app);
void OnNeuralynxOnlineOptions(CQelApp& app);
void OnOnlineDisconnect(CQelApp& app, CQelDoc* doc);
// Connect to Plexon Server is refused while an online document is open
// (a Neuralynx one only while its updates run).
bool CanConnectPlexonServer(const CQelApp& app);
