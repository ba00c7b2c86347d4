#pragma once
// The dialogs behind a document's Edit, Analysis and Markers commands that
// this part of the application runs: registered with the document host so
// that CQelDoc's commands, and the Variables sheet's buttons, reach them.

class CQelApp;

void InstallVariableCommands(CQelApp& app);
