#include "dialogs/ScriptFileSave.h"

#include "platform/Helpers.h"
#include "platform/Options.h"

#include <QFileDialog>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTextCursor>

namespace {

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
  dialog.setDefaultSuffix(QStringLiteral("qsc"));
  dialog.setOption(QFileDialog::ReadOnly, false);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return QString();
  return dialog.selectedFiles().front();
}

} // namespace

void AppendRecordedLine(QPlainTextEdit* box, const std::string& line) {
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
  crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  const QByteArray bytes = crlf.toUtf8();
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    ShowMessage("%s", openFailure);
    return false;
  }
  if (file.write(bytes) != bytes.size() || !file.commit()) {
    ShowMessage("Unable to write the script file '%s'.\nThe file was left as it was.", path.toStdString().c_str());
    return false;
  }
  return true;
}
