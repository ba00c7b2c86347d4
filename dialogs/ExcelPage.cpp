/*
 * Moves the Excel output settings between the analysis parameter list, plain member fields and the
 * page's controls, in two separate hops. ReadParameters and then MembersToControls load the page;
 * ControlsToMembers and then WriteParameters store it. Nothing here chains the hops, so the caller
 * has to run them in that order, with m_DiagonalsAvailable set before MembersToControls.
 */
#include "dialogs/ExcelPage.h"

#include "analyses/ParameterList.h"
#include "analyses/ParameterNames.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

CExcelPage::CExcelPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CExcelPage"));
  setWindowTitle(QStringLiteral("Excel"));
  auto* layout = new QVBoxLayout(this);
  auto* send = new QGroupBox(QStringLiteral("Send to Excel"), this);
  auto* sendLayout = new QVBoxLayout(send);
  m_SendGroup = new QButtonGroup(this);
  const char* texts[5] = {"Send Nothing", "Send All Numerical Results", "Send Summary of Numerical Results",
                          "Send Main Diagonal Values Only", "Send Correlation Diagonal Values Only"};
  for (int i = 0; i < 5; ++i) {
    m_Send[i] = new QRadioButton(QString::fromLatin1(texts[i]), send);
    // The loop index doubles as the button id, so checkedId() in ControlsToMembers yields the
    // m_SendChoice code directly.
    m_SendGroup->addButton(m_Send[i], i);
    sendLayout->addWidget(m_Send[i]);
  }
  layout->addWidget(send);
  auto* form = new QFormLayout;
  m_Sheet = new QLineEdit(this);
  m_TopLeft = new QLineEdit(this);
  form->addRow(QStringLiteral("Excel Sheet Name:"), m_Sheet);
  form->addRow(QStringLiteral("Top-Left Cell:"), m_TopLeft);
  layout->addLayout(form);
  layout->addStretch(1);
}

void CExcelPage::ReadParameters(const std::vector<CPar*>& list) {
  m_SendChoice = GetParameterInt(list, ParamName::kSendToExcel, 0);
  m_SheetName = QString::fromStdString(GetParameterString(list, ParamName::kSheetName, ""));
  m_TopLeftCell = QString::fromStdString(GetParameterString(list, ParamName::kTopLeft, "A1"));
}

void CExcelPage::WriteParameters(const std::vector<CPar*>& list) const {
  // A choice of -1, no button checked, is stored as 0, send nothing.
  SetParameterInt(list, ParamName::kSendToExcel, m_SendChoice < 0 ? 0 : m_SendChoice);
  SetParameterString(list, ParamName::kSheetName, m_SheetName.toStdString().c_str());
  SetParameterString(list, ParamName::kTopLeft, m_TopLeftCell.toStdString().c_str());
}

void CExcelPage::MembersToControls() {
  // Only the joint analysis offers the diagonals.
  for (int i = 3; i < 5; ++i) {
    m_Send[i]->setVisible(m_DiagonalsAvailable != 0);
    m_Send[i]->setEnabled(m_DiagonalsAvailable != 0);
  }
  // With the diagonals hidden only codes 0 to 2 can be checked. A stored 3 then takes the branch
  // that clears the selection, ControlsToMembers reads -1, and WriteParameters stores 0.
  const int limit = m_DiagonalsAvailable ? 5 : 3;
  if (m_SendChoice >= 0 && m_SendChoice < limit) {
    m_Send[m_SendChoice]->setChecked(true);
  } else if (QAbstractButton* checked = m_SendGroup->checkedButton()) {
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // while the button is cleared.
    m_SendGroup->setExclusive(false);
    checked->setChecked(false);
    m_SendGroup->setExclusive(true);
  }
  m_Sheet->setText(m_SheetName);
  m_TopLeft->setText(m_TopLeftCell);
}

void CExcelPage::ControlsToMembers() {
  m_SendChoice = m_SendGroup->checkedId();
  m_SheetName = m_Sheet->text();
  m_TopLeftCell = m_TopLeft->text();
}
