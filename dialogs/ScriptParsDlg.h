#pragma once
#include <QDialog>

#include <array>
#include <functional>

#include "scripting/ScriptHost.h"

class QComboBox;
class QLabel;
class QLineEdit;

// "Script Parameters": the rows that a script's Dialog asks for. A row shows
// an edit box for "number" and "string" (and any other type text), a
// drop-down list of the given variable names for a variable kind, and only
// its prompt for an empty type. Works on a copy of the request; Run writes
// the answers back on OK.
class CScriptParsDlg : public QDialog {
  Q_OBJECT
public:
  explicit CScriptParsDlg(const CScriptDialogRequest& request, QWidget* parent = nullptr);

  // The entered texts and chosen entries into the request.
  void ReadBack(CScriptDialogRequest& request) const;

  // Shows the dialog modally: 1 on OK with the answers in the request, 0 on
  // Cancel with the request unchanged.
  static int Run(CScriptDialogRequest& request, QWidget* parent);
  // Tests answer the dialog here: called once it is shown, inside its loop.
  static std::function<void(CScriptParsDlg&)> s_OnShown;

  QLabel* Prompt(int row) const { return m_Prompts[row]; }
  QLineEdit* Edit(int row) const { return m_Edits[row]; }
  QComboBox* List(int row) const { return m_Lists[row]; }

private:
  static bool IsList(const std::string& type);

  CScriptDialogRequest m_Request;
  std::array<QLabel*, CScriptDialogRequest::kMaxFields> m_Prompts{};
  std::array<QLineEdit*, CScriptDialogRequest::kMaxFields> m_Edits{};
  std::array<QComboBox*, CScriptDialogRequest::kMaxFields> m_Lists{};
};
