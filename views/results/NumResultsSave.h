#pragma once
// Saving numerical results as text from the graph window and the results
// window: the save dialog, the status-bar progress with Esc, the messages.

#include <functional>
#include <string>

#include "io/export/NumResultsText.h"

class IAppShell;
class QWidget;

// The save dialog for text files; empty on Cancel. Tests replace it.
using NumTextPathAsker = std::function<std::string()>;
std::string AskNumTextPath(QWidget* parent, IAppShell* shell);

// Writes the table with progress and Esc; 1 written, 0 cancelled or failed
// (after the message).
int SaveNumTextInteractive(const NumTextTable& table, const std::string& path);

// The message of a write that failed after the file was created: the
// saver's own (it names the file and the reason, also one that has no
// system error code, as a pipe whose reader took nothing), else the path
// and the system's text for the error.
std::string NumTextWriteFailedMessage(const std::string& path, const NumTextResult& result);
