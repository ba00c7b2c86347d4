#pragma once
#include "models/OpModel.h"
#include "models/OpPix.h"

#include <QDialog>
#include <QFrame>

#include <functional>
#include <string>

class CQelDoc;
class IAppShell;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The picture of the operations dialog: COpPix painted on the widget.
class COpPixWidget : public QFrame {
  Q_OBJECT
public:
  explicit COpPixWidget(QWidget* parent = nullptr);
  // The dialog sets the result name and the operation, then redraws.
  void SetOperation(int op, const std::string& resultName);
  const COpPix& Pix() const { return m_Pix; }

protected:
  void paintEvent(QPaintEvent* e) override;

private:
  COpPix m_Pix;
};

// "Operations on Variables": the controls over COpModel. Each run makes one
// variable that the dialog keeps; Close hands them to the document (the
// caller does), Cancel drops them.
class COpDlg : public QDialog {
  Q_OBJECT
public:
  explicit COpDlg(CQelDoc* doc, QWidget* parent = nullptr);

  COpModel& Model() { return m_Model; }
  // Initialisation, done when the dialog is shown (tests may call it).
  void InitDialog();
  // The operation list closed with a choice: lists, labels and defaults.
  void OnOperationChanged();
  void OnRunOperation();
  void OnSaveScript();
  void AppendScriptLine(const std::string& text);
  // Close: the typed values are read first, as the settings keep them.
  void accept() override;

  QComboBox* OperationBox() const { return m_Operation; }
  QComboBox* FirstBox() const { return m_First; }
  QComboBox* SecondBox() const { return m_Second; }
  QLineEdit* Par1Edit() const { return m_Par1; }
  QLineEdit* Par2Edit() const { return m_Par2; }
  QLineEdit* ResultEdit() const { return m_Result; }
  QPushButton* RunButton() const { return m_Run; }
  QPushButton* CloseButton() const { return m_Close; }
  QPushButton* CancelButton() const { return m_Cancel; }
  QPushButton* SaveButton() const { return m_Save; }
  QPlainTextEdit* ScriptBox() const { return m_Script; }
  QLabel* OutcomeLabel() const { return m_Outcome; }
  QLabel* FirstLabel() const { return m_FirstLabel; }
  QLabel* SecondLabel() const { return m_SecondLabel; }
  QLabel* Par1Label() const { return m_Par1Label; }
  QLabel* Par2Label() const { return m_Par2Label; }
  QLabel* MeaningLabel() const { return m_Meaning; }
  COpPixWidget* PixWidget() const { return m_Pix; }

protected:
  void showEvent(QShowEvent* e) override;

private:
  void ReadControls();
  void WriteControls();
  void FillOperand(QComboBox* box, const ParList& list, int selection);

  COpModel m_Model;
  bool m_Initialized = false;
  QComboBox* m_Operation;
  QComboBox* m_First;
  QComboBox* m_Second;
  QLineEdit* m_Par1;
  QLineEdit* m_Par2;
  QLineEdit* m_Result;
  QPushButton* m_Run;
  QPushButton* m_Save;
  QPushButton* m_Close;
  QPushButton* m_Cancel;
  QPlainTextEdit* m_Script;
  QLabel* m_Outcome;
  QLabel* m_FirstLabel;
  QLabel* m_SecondLabel;
  QLabel* m_Par1Label;
  QLabel* m_Par2Label;
  QLabel* m_Meaning;
  COpPixWidget* m_Pix;
};

// The document's "Edit > Operations on Data Variables..." in the GUI: the
// dialog starts from the "NewVariablesDialog" settings; Close stores them
// and hands the results to the document; a rename that closes windows says
// so in the shell's status bar. Returns the dialog's result.
int RunOperationsDialog(CQelDoc* doc, QWidget* parent = nullptr, IAppShell* shell = nullptr);
// Tests drive the dialog instead of exec: the hook gets it initialised and
// returns its result.
void SetOpDlgHook(std::function<int(COpDlg&)> hook);
