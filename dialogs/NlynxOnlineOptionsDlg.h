/*
 * Declares the option values with their defaults and the dialog that edits a private copy of them.
 * Callers normally use Run, which changes their values only after OK.
 */
#pragma once
// "Neuralynx Online Analysis Options": the server, the update period and
// the periodic reset of the Neuralynx online document.
#include "io/online/NeuralynxOnlineOptions.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QLineEdit;

struct CNlynxOnlineValues {
  std::string m_ServerName = kNlxServerName.def;
  int m_UpdatePeriod = kNlxUpdatePeriod.def; // ms
  // Used as a flag: any nonzero value checks the box, and accept() stores 1 or 0.
  int m_Reset = kNlxReset.def;
  double m_ResetPeriodMinutes = kNlxResetPeriodMinutes.def;
};

class CNlynxOnlineOptionsDlg : public QDialog {
public:
  explicit CNlynxOnlineOptionsDlg(const CNlynxOnlineValues& values, QWidget* parent = nullptr);

  const CNlynxOnlineValues& Values() const { return m_Values; }
  QLineEdit* ServerEdit() const { return m_Server; }
  QLineEdit* PeriodEdit() const { return m_Period; }
  QCheckBox* ResetBox() const { return m_ResetBox; }
  QLineEdit* MinutesEdit() const { return m_Minutes; }

  // Modal; returns false and leaves the values untouched unless the dialog ends with OK.
  static bool Run(CNlynxOnlineValues& values, QWidget* parent);
  void accept() override;

private:
  void UpdateEnabled();

  CNlynxOnlineValues m_Values;
  QLineEdit* m_Server = nullptr;
  QLineEdit* m_Period = nullptr;
  QCheckBox* m_ResetBox = nullptr;
  QLineEdit* m_Minutes = nullptr;
};
