/*
 * Collects recorded script lines in a text box and saves such text to a file. SaveRecordedScript
 * gets a path from AskPath, turns the line ends into "\r\n", encodes as UTF-8 and writes through
 * CSafeFile. An empty path means Cancel and ends the save without a message, while a failed open
 * or write is shown to the user.
 */
#include "dialogs/ScriptFileSave.h"

#include "platform/Helpers.h"
#include "platform/Options.h"
#include "platform/SafeFile.h"

#include <QFileDialog>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace {

// A static inside the function is constructed on first use, so the hook can be set during static
// initialization of another source file.
std::function<QString()>& PathHook() {
  static std::function<QString()> hook;
  return hook;
}

QString AskPath(QWidget* parent) {
  if (PathHook())
    return PathHook()();
  QFileDialog dialog(parent, QString(), QString::fromStdString(GetCoreOptions().m_ScriptDir),
                     QStringLiteral("Velmora Script Files (*.qsc);;All Files (*)"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // The suffix is added only to a name typed without one: "run" becomes "run.qsc".
  dialog.setDefaultSuffix(QStringLiteral("qsc"));
  dialog.setOption(QFileDialog::ReadOnly, false);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return QString();
  return dialog.selectedFiles().front();
}

} // namespace

void AppendRecordedLine(QPlainTextEdit* box, const std::string& line) {
  // The cursor is a copy moved to the end, so a line is appended even if the user has clicked
  // elsewhere or selected text, and that text is not overwritten.
  QTextCursor cursor = box->textCursor();
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(QString::fromStdString(line) + QLatin1Char('\n'));
  box->setTextCursor(cursor);
  box->ensureCursorVisible();
}

void SetScriptSavePathHook(std::function<QString()> hook) { PathHook() = std::move(hook); }

bool SaveRecordedScript(QWidget* parent, const QString& text, const char* openFailure) {
  const QString path = AskPath(parent);
  if (path.isEmpty())
    return false;
  // The box keeps plain line breaks; the file has the script's "\r\n".
  QString crlf = text;
  // Existing "\r\n" pairs are reduced first; otherwise the next step would turn them into
  // "\r\r\n".
  crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  const QByteArray bytes = crlf.toUtf8();
  // Saved like every other file: never into a block device, a socket or a
  // folder, and a pipe is written without waiting on its reader.
  CSafeFile file(path.toStdString());
  if (!file.Open()) {
    ShowMessage("%s\n%s", openFailure, file.Error().c_str());
    return false;
  }
  // Commit runs only after Write has succeeded, so a partial text is not committed.
  if (!file.Write(bytes.constData(), static_cast<size_t>(bytes.size())) || !file.Commit()) {
    ShowMessage("Unable to write the script file '%s'.\nThe file was left as it was.\n%s", path.toStdString().c_str(),
                file.Error().c_str());
    return false;
  }
  return true;
}
