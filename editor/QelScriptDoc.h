#pragma once
// One open script: its path, title and modified state; the text lives in the
// editor pane of its window. Run, Stop and Save As talk to Qel.

#include <QString>

#include <string>

namespace qelscript {

class CChildFrame;

class CQelScriptDoc {
public:
  explicit CQelScriptDoc(CChildFrame& frame) : m_Frame(frame) {}

  const QString& GetPathName() const { return m_PathName; }
  const QString& GetTitle() const { return m_Title; }
  void SetTitle(const QString& title) { m_Title = title; }
  void SetPathName(const QString& path);
  bool IsModified() const;
  void SetModifiedFlag(bool modified);

  // Reads a script file into the editor pane; false after telling why.
  bool OnOpenDocument(const QString& path);
  // Writes the editor pane with CR LF line breaks; false after telling why.
  bool OnSaveDocument(const QString& path);
  // Save: the own path, or Save As for a script never saved.
  bool DoFileSave();
  bool DoSave(const QString& path);

  void OnScriptRun();
  void OnScriptStop();
  void OnFileSaveAs();
  bool SaveTempCopy(std::string& path);
  void ClearOutput();
  void AppendOutput(const std::string& text);
  void GoToLine(int n);

private:
  CChildFrame& m_Frame;
  QString m_PathName;
  QString m_Title;
};

// The largest script file that opens.
constexpr qint64 kMaxScriptFileSize = 0xFFFFF;

} // namespace qelscript
