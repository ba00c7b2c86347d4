#pragma once
// Saving the script lines that the operations dialog and the marker
// extraction record, as a script file the interpreter replays.
#include <QString>

#include <functional>
#include <string>

class QPlainTextEdit;
class QWidget;

// Appends the line and a line break at the end of the box and shows it.
void AppendRecordedLine(QPlainTextEdit* box, const std::string& line);

// Asks for a .qsc file in the scripts folder and writes the text with "\r\n"
// line ends, replacing the file only when the whole text is written. A file
// that cannot be opened shows openFailure; false when nothing was saved.
bool SaveRecordedScript(QWidget* parent, const QString& text, const char* openFailure);
// Tests give the path instead of the file dialog (empty: Cancel).
void SetScriptSavePathHook(std::function<QString()> hook);
