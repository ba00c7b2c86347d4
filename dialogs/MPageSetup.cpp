/*
 * Edits the printed header and footer texts, their distances from the page edges and the
 * orientation, working on its own widgets until the caller asks for the values. The constructor
 * fills the widgets from CAppOptions, accept lets the dialog close only when both distances read
 * as numbers, and Store then copies everything back. Run ties these together and leaves its
 * arguments alone after Cancel. Two more buttons lead to the system page dialog and to a multipage
 * dialog supplied through a static callback.
 */
#include "dialogs/MPageSetup.h"

#include "models/AppOptions.h"
#include "platform/DataExchange.h"
#include "qtplatform/MessageBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Member pointers let one loop load the texts and another store them. The order here must match
// kLabels and gives the index used for m_Texts, so 0 is the left header and 5 the right footer.
std::string CAppOptions::*const kTexts[6] = {&CAppOptions::m_HLeft, &CAppOptions::m_HCenter, &CAppOptions::m_HRight,
                                             &CAppOptions::m_FLeft, &CAppOptions::m_FCenter, &CAppOptions::m_FRight};
const char* const kLabels[6] = {"Header Left", "Header Center", "Header Right",
                                "Footer Left", "Footer Center", "Footer Right"};

// Widths of the edits in average characters: a header line, a distance.
constexpr int kTextChars = 48;
constexpr int kInchChars = 10;

// A distance in inches as a number edit: any number, as the printing reads it.
QLineEdit* InchEdit(double value, QWidget* parent) {
  return new QLineEdit(QString::fromStdString(FormatDdxNumber(value)), parent);
}

} // namespace

CMPageSetup::CMPageSetup(const CAppOptions& options, int orientation, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Page Setup"));
  auto* layout = new QVBoxLayout(this);
  auto* texts = new QGroupBox(QStringLiteral("Header and Footer"), this);
  auto* textsLayout = new QVBoxLayout(texts);
  // The six texts under their short labels, wide enough for a header line;
  // the two distances below, short numbers beside their long labels.
  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  const int charWidth = fontMetrics().averageCharWidth();
  for (int i = 0; i < 6; ++i) {
    m_Texts[i] = new QLineEdit(QString::fromStdString(options.*kTexts[i]), texts);
    m_Texts[i]->setMinimumWidth(kTextChars * charWidth);
    form->addRow(QString::fromLatin1(kLabels[i]), m_Texts[i]);
  }
  textsLayout->addLayout(form);
  auto* locations = new QFormLayout;
  m_HeaderLoc = InchEdit(options.m_HeaderLoc, texts);
  m_FooterLoc = InchEdit(options.m_FooterLoc, texts);
  for (QLineEdit* edit : {m_HeaderLoc, m_FooterLoc})
    edit->setMaximumWidth(kInchChars * charWidth);
  locations->addRow(QStringLiteral("Header Location (distance from the top of the page, inches):"), m_HeaderLoc);
  locations->addRow(QStringLiteral("Footer Location (distance from the bottom of the page, inches):"), m_FooterLoc);
  textsLayout->addLayout(locations);
  layout->addWidget(texts);
  // An orientation of 2 checks Landscape, and any other value checks Portrait.
  auto* orient = new QGroupBox(QStringLiteral("Orientation"), this);
  auto* orientLayout = new QVBoxLayout(orient);
  m_Portrait = new QRadioButton(QStringLiteral("Portrait"), orient);
  m_Landscape = new QRadioButton(QStringLiteral("Landscape"), orient);
  (orientation == 2 ? m_Landscape : m_Portrait)->setChecked(true);
  orientLayout->addWidget(m_Portrait);
  orientLayout->addWidget(m_Landscape);
  layout->addWidget(orient);
  auto* pageOptions = new QPushButton(QStringLiteral("Page Orientation and Other Page Options ..."), this);
  m_Multipage = new QPushButton(QStringLiteral("Multipage Printing..."), this);
  // Push buttons in a dialog are auto-default unless told otherwise; turning that off keeps Enter
  // from opening one of these instead of pressing OK.
  for (QPushButton* b : {pageOptions, m_Multipage}) {
    b->setAutoDefault(false);
    layout->addWidget(b);
  }
  // The callback is tested before it is called because calling an empty std::function throws. The
  // answer is taken once, while the dialog is built.
  m_Multipage->setEnabled(s_MultipagePrinting && s_MultipagePrinting(false));
  connect(pageOptions, &QPushButton::clicked, this, &CMPageSetup::OnPageOptions);
  connect(m_Multipage, &QPushButton::clicked, this, &CMPageSetup::OnMultipagePrinting);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Reads the header distance first and stops at the first text that is refused, so the user sees
// one message at a time and header may already be written when false is returned.
bool CMPageSetup::ReadLocations(double& header, double& footer) {
  for (auto [edit, value] : {std::pair{m_HeaderLoc, &header}, std::pair{m_FooterLoc, &footer}}) {
    std::string message;
    if (!ReadDdxNumber(edit->text().toStdString(), {}, *value, message)) {
      QelMessageBox(this, kIconExclamation, message);
      edit->setFocus();
      edit->selectAll();
      return false;
    }
  }
  return true;
}

// The numbers read here only decide whether the dialog may close; Store reads the texts again.
void CMPageSetup::accept() {
  double header = 0.0, footer = 0.0;
  if (ReadLocations(header, footer))
    QDialog::accept();
}

std::function<bool(bool)> CMPageSetup::s_MultipagePrinting;

// The temporary printer carries the checked orientation into the system dialog and the chosen one
// back out. Only the orientation is copied back, and Cancel leaves the radio buttons as they were.
void CMPageSetup::OnPageOptions() {
  QPrinter printer;
  printer.setPageOrientation(m_Landscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
  QPageSetupDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted)
    return;
  (printer.pageLayout().orientation() == QPageLayout::Landscape ? m_Landscape : m_Portrait)->setChecked(true);
}

// Asks with false again before running with true, since the callback is public and can be replaced
// after the button was enabled.
void CMPageSetup::OnMultipagePrinting() {
  if (s_MultipagePrinting && s_MultipagePrinting(false))
    s_MultipagePrinting(true);
}

void CMPageSetup::Store(CAppOptions& options, int& orientation) const {
  for (int i = 0; i < 6; ++i)
    options.*kTexts[i] = m_Texts[i]->text().toStdString();
  // OK read both already; a refused text keeps the stored value.
  for (auto [edit, value] :
       {std::pair{m_HeaderLoc, &options.m_HeaderLoc}, std::pair{m_FooterLoc, &options.m_FooterLoc}}) {
    std::string refused;
    // Reading goes into a copy, so a failed read cannot disturb the stored distance.
    double read = *value;
    if (ReadDdxNumber(edit->text().toStdString(), {}, read, refused))
      *value = read;
  }
  orientation = m_Landscape->isChecked() ? 2 : 1;
}

bool CMPageSetup::Run(CAppOptions& options, int& orientation, QWidget* parent) {
  CMPageSetup dlg(options, orientation, parent);
  if (dlg.exec() != QDialog::Accepted)
    return false;
  dlg.Store(options, orientation);
  return true;
}
