#pragma once
#include <functional>
#include <string>

#include "document/ReaderKind.h"

class CQelApp;
class CQelDoc;
class QMenu;

// Opening and importing data files in the application: the readers join
// the document, the Plexon options and the "File Type Unknown" question
// come from the application, and File > Export Data gets its commands.
void InstallDataFileOpening(CQelApp& app);

// The file dialog of the Import Data commands (caption, filter); an empty
// path cancels. Tests replace it; an empty function restores the dialog.
using ImportPathAsker = std::function<std::string(const std::string& caption, const std::string& filter)>;
void SetImportPathAsker(ImportPathAsker asker);
bool ImportPathAskerInstalled();
// The open dialog of the file commands (or the tests' asker); empty on
// Cancel. The last data folder follows the chosen file.
std::string AskImportPath(CQelApp& app, const std::string& caption, const std::string& filter);

// An Import Data command: asks for the path, leaves the command's code
// pending for the document's open operation and opens the path.
bool RunImportCommand(CQelApp& app, ReaderKind pendingType, const std::string& caption, const std::string& filter);
