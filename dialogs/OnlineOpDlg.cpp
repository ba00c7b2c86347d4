/*
 * Lays out the Plexon online options, fills the controls from a copy of the caller's values and
 * reads them back on OK. The numeric fields are checked one after another, and the first failure
 * shows a message and keeps the dialog open. The radio buttons, check boxes, prefix and format are
 * read only after all numbers have passed. The finished copy then replaces m_Values, from which
 * Run updates the caller.
 */
#include "dialogs/OnlineOpDlg.h"

#include "platform/DataExchange.h"
#include "qtplatform/MessageBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <iterator>


namespace {

// Narrow edit for a number that is already formatted; the text is not restricted while typing,
// since accept() does the checking.
QLineEdit* NumberEdit(const std::string& text, QWidget* parent) {
  auto* edit = new QLineEdit(QString::fromStdString(text), parent);
  edit->setMaximumWidth(120);
  return edit;
}

} // namespace

COnlineOpDlg::COnlineOpDlg(const COnlineOpValues& values, QWidget* parent) : QDialog(parent), m_Values(values) {
  setWindowTitle(QStringLiteral("Plexon On-line Options"));
  const CPlexonOnlineOptions& o = values.m_Options;
  auto* layout = new QVBoxLayout(this);

  auto* top = new QFormLayout;
  m_Update = NumberEdit(FormatDdxInteger(o.m_UpdateInt), this);
  m_Update->setObjectName(QStringLiteral("1272"));
  top->addRow(QStringLiteral("Update Frequency (msec):"), m_Update);
  m_Delay = NumberEdit(FormatDdxInteger(values.m_OnlineDelay), this);
  m_Delay->setObjectName(QStringLiteral("353"));
  auto* delayRow = new QHBoxLayout;
  delayRow->addWidget(m_Delay);
  delayRow->addWidget(new QLabel(QStringLiteral("(to reduce CPU load)"), this));
  top->addRow(QStringLiteral("Delay in analysis (ms):"), delayRow);
  layout->addLayout(top);

  auto* reset = new QGroupBox(QStringLiteral("Online File Reset"), this);
  auto* resetGrid = new QGridLayout(reset);
  m_ResetGroup = new QButtonGroup(this);
  const char* radios[] = {"Timer-based reset every", "Reset on event on channel",
                          "Reset on strobed event with value"};
  m_Minutes = NumberEdit(FormatDdxNumber(o.m_ResetIntDouble), reset);
  m_ResetEvent = NumberEdit(FormatDdxInteger(o.m_ResetEvent), reset);
  m_ResetStrobe = NumberEdit(FormatDdxInteger(o.m_ResetStrobe), reset);
  QLineEdit* edits[] = {m_Minutes, m_ResetEvent, m_ResetStrobe};
  // The loop index ties three things together: the button id, the grid row and the edit beside it.
  // The id is also the stored m_ResetType, so reordering the captions would change the meaning of
  // saved values; 1, for example, is the reset on an event channel.
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(QString::fromLatin1(radios[i]), reset);
    m_ResetGroup->addButton(radio, i);
    resetGrid->addWidget(radio, i, 0);
    resetGrid->addWidget(edits[i], i, 1);
  }
  resetGrid->addWidget(new QLabel(QStringLiteral("minutes"), reset), 0, 2);
  // button() returns null for an id outside 0 to 2, and then no radio button starts out checked.
  if (QAbstractButton* b = m_ResetGroup->button(o.m_ResetType))
    b->setChecked(true);
  layout->addWidget(reset);

  auto* strobed = new QGroupBox(QStringLiteral("Strobed Events"), this);
  auto* strobedLayout = new QVBoxLayout(strobed);
  m_CreateStrobed = new QCheckBox(QStringLiteral("Create Separate Events for All Strobed Codes"), strobed);
  m_CreateStrobed->setChecked(o.m_CreateStrobed != 0);
  strobedLayout->addWidget(m_CreateStrobed);
  auto* names = new QGroupBox(QStringLiteral("Name Generation"), strobed);
  auto* namesForm = new QFormLayout(names);
  m_Prefix = new QLineEdit(QString::fromStdString(values.m_Plexon.m_SE_Prefix), names);
  namesForm->addRow(QStringLiteral("Prefix:"), m_Prefix);
  m_Format = new QComboBox(names);
  m_Format->addItems({QStringLiteral("decimal"), QStringLiteral("hexadecimal"), QStringLiteral("octal")});
  // The list index is the stored format, 0 for decimal to 2 for octal. A value outside that range,
  // such as 5, is shown as decimal and becomes 0 on OK.
  m_Format->setCurrentIndex(values.m_Plexon.m_SE_Format >= 0 && values.m_Plexon.m_SE_Format <= 2
                                ? values.m_Plexon.m_SE_Format
                                : 0);
  namesForm->addRow(QStringLiteral("Code Format:"), m_Format);
  m_Length = NumberEdit(FormatDdxInteger(values.m_Plexon.m_SE_Length), names);
  namesForm->addRow(QStringLiteral("Code Length (characters):"), m_Length);
  strobedLayout->addWidget(names);
  layout->addWidget(strobed);

  m_SelectAll = new QCheckBox(QStringLiteral("Automatically select all the sorted neurons"), this);
  m_SelectAll->setChecked(o.m_OnlineSelAll != 0);
  layout->addWidget(m_SelectAll);
  m_Positions = new QCheckBox(QStringLiteral("Extract Position Data"), this);
  m_Positions->setChecked(o.m_OnlinePosData != 0);
  layout->addWidget(m_Positions);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void COnlineOpDlg::accept() {
  // All fields are read into this copy, so a failure halfway through leaves m_Values as it was.
  COnlineOpValues v = m_Values;
  CPlexonOnlineOptions& o = v.m_Options;
  // Pairs each integer edit with its target in the copy v and its range. The targets are pointers
  // into v, which has to outlive the loop.
  struct IntField {
    QLineEdit* edit;
    int* value;
    CDdxRange range;
  } ints[] = {{m_Update, &o.m_UpdateInt, DdxRange(10, 10000000)},
              {m_Delay, &v.m_OnlineDelay, DdxRange(0, 100)},
              {m_ResetEvent, &o.m_ResetEvent, CDdxRange()},
              {m_ResetStrobe, &o.m_ResetStrobe, CDdxRange()},
              {m_Length, &v.m_Plexon.m_SE_Length, DdxRange(1, 30)}};
  std::string message;
  // Fields are checked in the dialog's order, the minutes after the delay.
  for (size_t i = 0; i < std::size(ints); ++i) {
    // The minutes are a floating-point number and do not fit the integer table, so they are read
    // just before entry 2. The order is update, delay, minutes, event, strobe, length; inserting a
    // row ahead of m_ResetEvent means changing this index too.
    if (i == 2 && !ReadDdxNumber(m_Minutes->text().toStdString(), DdxRange(0, 10000000), o.m_ResetIntDouble,
                                 message)) {
      QelMessageBox(this, kIconExclamation, message);
      m_Minutes->setFocus();
      m_Minutes->selectAll();
      return;
    }
    // The target is a member of v, so fields that passed earlier are already stored there when a
    // later one fails. A delay of 150, for instance, lies outside 0 to 100: its text is selected
    // for retyping and the copy is dropped.
    if (!ReadDdxInteger(ints[i].edit->text().toStdString(), ints[i].range, *ints[i].value, message)) {
      QelMessageBox(this, kIconExclamation, message);
      ints[i].edit->setFocus();
      ints[i].edit->selectAll();
      return;
    }
  }
  // checkedId() is -1 when no radio button is checked, which happens if the stored type was
  // unknown and the user chose none. That case is saved as 0, the timer-based reset.
  o.m_ResetType = m_ResetGroup->checkedId() < 0 ? 0 : m_ResetGroup->checkedId();
  o.m_CreateStrobed = m_CreateStrobed->isChecked() ? 1 : 0;
  v.m_Plexon.m_SE_Prefix = m_Prefix->text().toStdString();
  v.m_Plexon.m_SE_Format = m_Format->currentIndex() < 0 ? 0 : m_Format->currentIndex();
  o.m_OnlineSelAll = m_SelectAll->isChecked() ? 1 : 0;
  o.m_OnlinePosData = m_Positions->isChecked() ? 1 : 0;
  // Last step before closing, so Values() changes only once every field has been taken.
  m_Values = v;
  QDialog::accept();
}

// Blocks until the dialog closes. The caller's values are overwritten as a whole after OK and are
// not touched after Cancel.
bool COnlineOpDlg::Run(COnlineOpValues& values, QWidget* parent) {
  COnlineOpDlg dlg(values, parent);
  if (dlg.exec() != QDialog::Accepted)
    return false;
  values = dlg.Values();
  return true;
}
