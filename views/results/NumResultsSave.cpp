/*
 * Asks for a path and writes a results table there, with progress in the status bar and a message
 * on failure. The two steps are separate, so a caller can take the path from elsewhere. Every
 * outcome except a complete write returns 0, so a caller cannot tell a cancel from an error.
 */
#include "views/results/NumResultsSave.h"

#include "models/AppOptions.h"
#include "platform/AppServices.h"
#include "platform/Helpers.h"
#include "widgets/AppShell.h"

#include <QFileDialog>

#include <cstring>

std::string AskNumTextPath(QWidget* parent, IAppShell* shell) {
  QString folder;
  if (shell)
    folder = QString::fromStdString(shell->Options().m_LastDataDir);
  QFileDialog dialog(parent, QString(), folder, QStringLiteral("Text Files (*.txt);;All Files (*)"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return {};
  return dialog.selectedFiles().front().toStdString();
}

std::string NumTextWriteFailedMessage(const std::string& path, const NumTextResult& result) {
  if (!result.m_Message.empty())
    return result.m_Message;
  return FormatString("Unable to write file %s\n%s", path.c_str(), std::strerror(result.m_Error));
}

int SaveNumTextInteractive(const NumTextTable& table, const std::string& path) {
  IAppServices& services = GetAppServices();
  CWaitCursor wait;
  // Cleared before and after the write, so that a cancel is not carried from one operation into
  // the next.
  services.SetCancelFlag(0);
  services.BeginProgress(0, 100, "Saving File...(Press ESC to Cancel)");
  const NumTextResult result = WriteNumTextFile(path, table, [&services](int, int percent) {
    // Returning true asks the writer to stop, which is how Esc ends the save; the progress is then
    // left as it stands.
    if (services.PumpMessages())
      return true;
    services.SetProgress(percent);
    return false;
  });
  // Progress ends before any message box appears.
  services.EndProgress();
  services.SetCancelFlag(0);
  switch (result.m_Outcome) {
  case NumTextOutcome::Written: return 1;
  case NumTextOutcome::Cancelled: return 0;
  case NumTextOutcome::OpenFailed:
    if (!result.m_Message.empty())
      ShowMessage("%s", result.m_Message.c_str());
    else
      ShowMessage("Unable to open file %s", path.c_str());
    return 0;
  case NumTextOutcome::WriteFailed: ShowMessage("%s", NumTextWriteFailedMessage(path, result).c_str()); return 0;
  }
  return 0;
}
