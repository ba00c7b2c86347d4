#pragma once
#include <QDialog>

#include <functional>
#include <vector>

class CQelDoc;
class QComboBox;

// "Copy Selected Variables": picks the file that receives the selected
// variables of the source, among the other open documents.
class CCopyVarsDlg : public QDialog {
  Q_OBJECT
public:
  explicit CCopyVarsDlg(QWidget* parent = nullptr);

  // Set before the dialog runs: the source and the application's documents
  // in their order. m_Index is the choice among the documents other than the
  // source.
  CQelDoc* m_pSource = nullptr;
  std::vector<CQelDoc*> m_Documents;
  int m_Index = 0;

  void InitDialog();
  void accept() override;
  QComboBox* Files() const { return m_Files; }

protected:
  void showEvent(QShowEvent* e) override;

private:
  bool m_Initialized = false;
  QComboBox* m_Files;
};

// Tests answer instead of the dialog: the hook gets it filled and returns
// its result.
void SetCopyVarsDlgHook(std::function<int(CCopyVarsDlg&)> hook);
// Runs the dialog; the chosen target, or null on Cancel.
CQelDoc* ChooseCopyTarget(CQelDoc* source, const std::vector<CQelDoc*>& documents, QWidget* parent = nullptr);
