/*
 * Asks the user for the type of a file and reports it as the selected index of a list built from
 * ImportFileTypeNames. Because the index is the result, the list must keep the order of those
 * names. The button for the extensions table works through a callback that the owner installs with
 * SetEditExtensions.
 */
#include "dialogs/FileTypeDlg.h"

#include "io/import/ImportFileType.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CFileTypeDlg::CFileTypeDlg(const std::string& path, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("File Type Unknown"));
  setObjectName(QStringLiteral("CFileTypeDlg"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Velmora unable to determine the type of the file:"), this));
  m_Path = new QLineEdit(QString::fromStdString(path), this);
  // The path is for display: it cannot be edited, and with no focus policy Tab and clicks do not
  // give it the focus.
  m_Path->setReadOnly(true);
  m_Path->setFocusPolicy(Qt::NoFocus);
  m_Path->setMinimumWidth(360);
  layout->addWidget(m_Path);
  layout->addWidget(new QLabel(QStringLiteral("Please specify the file type for this file:"), this));
  m_Types = new QComboBox(this);
  for (const std::string& name : ImportFileTypeNames())
    m_Types->addItem(QString::fromStdString(name));
  m_Types->setCurrentIndex(0);
  layout->addWidget(m_Types);

  auto* group = new QGroupBox(QStringLiteral("Make Permanent Association"), this);
  auto* groupLayout = new QVBoxLayout(group);
  m_EditButton = new QPushButton(QStringLiteral("Edit File Extensions Table..."), group);
  m_EditButton->setAutoDefault(false);
  m_EditButton->setEnabled(false);
  groupLayout->addWidget(m_EditButton);
  layout->addWidget(group);
  // The callback is looked up at click time, so one installed or replaced later takes effect
  // without reconnecting. It receives this dialog as the parent for the window it opens.
  connect(m_EditButton, &QPushButton::clicked, this, [this] {
    if (m_EditExtensions)
      m_EditExtensions(this);
  });

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  m_Types->setFocus();
}

// Gives -1 when nothing is selected, as after SetFileType(-1) or with an empty name list.
int CFileTypeDlg::GetFileType() const { return m_Types->currentIndex(); }

void CFileTypeDlg::SetFileType(int type) { m_Types->setCurrentIndex(type); }

void CFileTypeDlg::SetEditExtensions(std::function<void(QWidget*)> edit) {
  m_EditExtensions = std::move(edit);
  // Passing an empty function disables the button again.
  m_EditButton->setEnabled(m_EditExtensions != nullptr);
}
