#pragma once
// The application's side of its option sheets and program dialogs: the View,
// Script, File and Help commands that open them, what happens after OK, and
// the document host that shows the data report and the variable dialogs.
#include <functional>
#include <string>

class CQelApp;
class CQelDoc;
class QWidget;

// "Velmora options": pages filled from the options, copied back after OK,
// then the folder checks and the trees refilled. True after OK.
bool RunOptionsSheet(CQelApp& app, QWidget* parent);
// "Data Import Options".
bool RunDataImportOptions(CQelApp& app, QWidget* parent);
// "Script Options" or "Script View Options" (the caption differs).
bool RunScriptOptions(CQelApp& app, const char* caption, QWidget* parent);
// "Data File Extensions" on the application's table; a changed check box
// becomes the option and rebuilds the files pane's filter.
bool RunFileExtensions(CQelApp& app, QWidget* parent);
// Help > About.
void ShowAboutDialog(CQelApp& app, QWidget* parent);
// File > Merge Files: the list and options, then a new document that merges them.
bool RunMergeFiles(CQelApp& app, QWidget* parent);

// Tests stand in for the sheets and dialogs: called with the sheet or dialog
// (a QDialog) before it runs; return 1 to accept it as OK, 0 for Cancel.
using DialogAnswer = std::function<int(QWidget& dialog)>;
void SetDialogAnswer(DialogAnswer answer);

// Installs the commands, the document host and the selection question.
void InstallProgramDialogs(CQelApp& app);
