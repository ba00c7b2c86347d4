/*
 * Loads, saves and runs the script of one window. The text and its modified flag live in the
 * editor pane, so the document itself keeps just the path and the title. Saving to the script's
 * own file goes through DoSave, which updates path, flag and recent files after the write
 * succeeded. OnScriptRun saves the script or a temporary copy and sends that file's path to Qel;
 * the application later hands the results back through AppendOutput and GoToLine.
 */
#include "editor/QelScriptDoc.h"

#include "editor/EditorChildFrame.h"
#include "editor/PadView.h"
#include "editor/QelScriptApp.h"
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"
#include "scripting/EditorLink.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace qelscript {

void CQelScriptDoc::SetPathName(const QString& path) {
  m_PathName = path;
  m_Title = QFileInfo(path).fileName();
  m_Frame.UpdateCaption();
}

bool CQelScriptDoc::IsModified() const { return m_Frame.Editor()->document()->isModified(); }

void CQelScriptDoc::SetModifiedFlag(bool modified) {
  m_Frame.Editor()->document()->setModified(modified);
  m_Frame.UpdateCaption();
}

// Each failure returns before the pane is touched. The modified flag is cleared last, so the
// loaded text counts as unchanged.
bool CQelScriptDoc::OnOpenDocument(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    CQelScriptApp::Message(QStringLiteral("Cannot open file %1.").arg(path));
    return false;
  }
  if (file.size() > kMaxScriptFileSize) {
    CQelScriptApp::Message(QStringLiteral("The file is too large to open."));
    return false;
  }
  // One byte more than the limit is asked for: getting it proves the file too large even if it
  // grew after the size test or reported a size of 0, and the memory used stays bounded.
  const QByteArray bytes = file.read(kMaxScriptFileSize + 1);
  if (bytes.size() > kMaxScriptFileSize) {
    CQelScriptApp::Message(QStringLiteral("The file is too large to open."));
    return false;
  }
  // Scripts from the old program are Windows-1252; ours are UTF-8.
  const std::string text = DecodeLegacyText(bytes.toStdString());
  m_Frame.Editor()->setPlainText(QString::fromStdString(text));
  SetPathName(path);
  SetModifiedFlag(false);
  return true;
}

// Only writes; path, title and modified flag are left to DoSave.
bool CQelScriptDoc::OnSaveDocument(const QString& path) {
  const std::string text = m_Frame.Editor()->Text();
  // A new file replaces the old script only once it is whole on the disk;
  // a failure leaves the old script as it was and says why.
  std::string error;
  if (!WriteFileSafely(path.toStdString(), text, &error)) {
    CQelScriptApp::Message(QStringLiteral("Unable to save the script to %1.\n\n%2")
                               .arg(path, QString::fromStdString(error)));
    return false;
  }
  return true;
}

// After a failed write the old path and the modified flag stand, so the window still shows unsaved
// changes.
bool CQelScriptDoc::DoSave(const QString& path) {
  if (!OnSaveDocument(path))
    return false;
  SetPathName(path);
  SetModifiedFlag(false);
  if (CQelScriptApp* app = CQelScriptApp::Get())
    app->AddToRecentFileList(path);
  return true;
}

bool CQelScriptDoc::DoFileSave() {
  if (!m_PathName.isEmpty())
    return DoSave(m_PathName);
  // Never saved: the plain prompt, and no notice to Qel.
  CQelScriptApp* app = CQelScriptApp::Get();
  const QString initial = (app ? app->m_ScriptFolder : QString()) + m_Title;
  const QString path = CQelScriptApp::s_SaveFileName
                           ? CQelScriptApp::s_SaveFileName(initial)
                           : QFileDialog::getSaveFileName(&m_Frame, QStringLiteral("Save As"), initial,
                                                          QStringLiteral("QelScript Files (*.qsc)"));
  if (path.isEmpty())
    return false;
  // The ending is added only to a name without one: "a" becomes "a.qsc", while "a.QSC" and "a.txt"
  // stay as typed.
  return DoSave(path.endsWith(QStringLiteral(".qsc"), Qt::CaseInsensitive) || QFileInfo(path).suffix().size()
                    ? path
                    : path + QStringLiteral(".qsc"));
}

void CQelScriptDoc::OnFileSaveAs() {
  CQelScriptApp* app = CQelScriptApp::Get();
  const QString initial = (app ? app->m_ScriptFolder : QString()) + m_Title;
  QString path = CQelScriptApp::s_SaveFileName
                     ? CQelScriptApp::s_SaveFileName(initial)
                     : QFileDialog::getSaveFileName(&m_Frame, QStringLiteral("Save As"), initial,
                                                    QStringLiteral("Velmora Script Files (*.qsc);;All Files (*)"));
  if (path.isEmpty())
    return;
  if (QFileInfo(path).suffix().isEmpty())
    path += QStringLiteral(".qsc");
  if (!DoSave(path))
    return;
  // DoSave has already changed m_Title, so Qel receives the new file name without its folder,
  // "test.qsc" for example.
  if (app && app->HasProgram()) {
    ClearOutput();
    app->SendText(SRP_SAVED_AS, m_Title.toStdString());
  }
}

// Leaves the script's own path and modified flag alone, and sets the argument only on success. An
// empty private folder counts as a failed write.
bool CQelScriptDoc::SaveTempCopy(std::string& path) {
  CQelScriptApp* app = CQelScriptApp::Get();
  const std::string folder = app ? app->PrivateFolder() : std::string();
  std::string error;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool written = !folder.empty() &&
                       WriteFreshPrivateFile(folder + "/temp.scr", m_Frame.Editor()->Text(), error);
  QApplication::restoreOverrideCursor();
  if (!written) {
    CQelScriptApp::Message(QStringLiteral("Cannot save script to a temporary file"));
    return false;
  }
  path = folder + "/temp.scr";
  return true;
}

void CQelScriptDoc::OnScriptRun() {
  CQelScriptApp* app = CQelScriptApp::Get();
  if (!app || !app->HasProgram()) {
    // An editor whose Qel has ended says so first: Qel may look as if it
    // still ran (another one started since).
    const QString ended = app && app->ProgramEnded()
                              ? QStringLiteral("The Velmora that started this QelScript has ended.\n\n")
                              : QString();
    CQelScriptApp::Message(ended + QStringLiteral(
        "In order to run the script, please use Velmora to start QelScript:\n\n - Run Velmora Script\\New Script "
        "menu command to create a new script.\n\n - Double-click the script name in the Scripts view of the "
        "lower-left window\n   to run the existing script."));
    return;
  }
  // One run at a time for the whole editor: a second request is ignored, whichever window it comes
  // from.
  if (app->m_Running)
    return;
  std::string path;
  // With m_SaveSetting on, a named script is saved in place and run from there, and an untitled
  // one is refused. With it off, both run from temp.scr, and a named script's own file stays as it
  // was.
  if (!m_PathName.isEmpty()) {
    if (app->m_SaveSetting) {
      if (!DoSave(m_PathName))
        return;
      path = m_PathName.toStdString();
    } else if (!SaveTempCopy(path)) {
      return;
    }
  } else if (app->m_SaveSetting) {
    CQelScriptApp::Message(QStringLiteral("Please save the script first\nusing 'File/Save As' menu command."));
    return;
  } else if (!SaveTempCopy(path)) {
    return;
  }
  // The run state is set and the pane cleared before the send, so that whatever comes back finds
  // its window and is not wiped.
  app->m_Running = 1;
  app->m_RunningDoc = &m_Frame;
  ClearOutput();
  app->SendText(SRP_RUN_FILE, path);
  app->UpdateCommands();
}

// Only asks for the stop. m_Running stays set until SRP_RUN_DONE arrives or the link ends, so Run
// is not free before that.
void CQelScriptDoc::OnScriptStop() {
  CQelScriptApp* app = CQelScriptApp::Get();
  if (app && app->HasProgram() && app->m_Running)
    app->SendEmpty(SRP_STOP);
}

void CQelScriptDoc::ClearOutput() { m_Frame.Output()->ClearText(); }

void CQelScriptDoc::AppendOutput(const std::string& text) { m_Frame.Output()->AppendText(text); }

// The number comes from a received frame and may match no line; SelectLine then leaves the
// selection alone.
void CQelScriptDoc::GoToLine(int n) { m_Frame.Editor()->SelectLine(n); }

} // namespace qelscript
