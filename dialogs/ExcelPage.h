#pragma once
#include <QWidget>

#include <vector>

class CPar;
class QButtonGroup;
class QLineEdit;
class QRadioButton;

// The "Excel" page of the analysis property sheets: whether every
// computation sends its results to the live Excel link, into which sheet
// and cell. It reads the analysis parameters once and writes them back on OK.
class CExcelPage : public QWidget {
  Q_OBJECT
public:
  explicit CExcelPage(QWidget* parent = nullptr);

  // Set by the sheet of the joint analysis only.
  int m_DiagonalsAvailable = 0;
  QString m_TopLeftCell;
  QString m_SheetName;
  // 0 nothing, 1 results, 2 summary, 3 and 4 the diagonals; -1 none.
  int m_SendChoice = -1;

  // "Send to Excel", "Sheet Name" and "TopLeft" (fallback "A1").
  void ReadParameters(const std::vector<CPar*>& list);
  void WriteParameters(const std::vector<CPar*>& list) const;

  void MembersToControls();
  void ControlsToMembers();

  QRadioButton* SendButton(int i) const { return m_Send[i]; }
  QLineEdit* TopLeftField() const { return m_TopLeft; }
  QLineEdit* SheetField() const { return m_Sheet; }

private:
  QRadioButton* m_Send[5] = {};
  QButtonGroup* m_SendGroup = nullptr;
  QLineEdit* m_TopLeft = nullptr;
  QLineEdit* m_Sheet = nullptr;
};
