#pragma once
// The online servers in the application: Connect to Plexon Server (File and
// Online menus), the Online menu's document commands and option dialogs,
// the options the clients read, and the main frame's timers that drive the
// fetches.
#include "platform/CommandIds.h"

class CQelApp;
class CQelDoc;
class QAction;

void InstallOnlineCommands(CQelApp& app);

// Command ids of the Online menu.
enum OnlineCommand : int {
  ID_CONNECT_PLEXON_SERVER = CommandId::kConnectPlexonServer,
  ID_ONLINE_PAUSE = CommandId::kOnlinePause,
  ID_ONLINE_RESET = CommandId::kOnlineReset,
  ID_ONLINE_DISCONNECT = CommandId::kOnlineDisconnect,
  ID_PLEXON_ONLINE_OPTIONS = CommandId::kPlexonOnlineOptions,
  ID_NEURALYNX_ONLINE_OPTIONS = CommandId::kNeuralynxOnlineOptions,
  ID_CONNECT_NEURALYNX_SERVER = CommandId::kConnectNeuralynxServer,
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
