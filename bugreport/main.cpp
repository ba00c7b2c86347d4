// QelBugReport <program file> <folder>: started by the crash recorder after a
// crash; shows the report and where the report and the dump lie. It sends
// nothing anywhere.
#include "platform/ProcessSignals.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

// Shows a saved crash report in a read-only window and ends with 0 when the window is closed. The
// program name and the folder come from the command line, and a missing argument gets a fallback
// text.
int main(int argc, char** argv) {
  IgnoreWriteSignals();
  QApplication app(argc, argv);
  const QString program = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Qel");
  const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
  QDialog dialog;
  dialog.setWindowTitle(QStringLiteral("Velmora Bug Report"));
  auto* layout = new QVBoxLayout(&dialog);
  // Both values go into one arg call, so a "%2" inside the program's name is not taken for the
  // folder's place.
  layout->addWidget(new QLabel(
      QStringLiteral("%1 stopped because of an error. The report below and a dump were saved in\n%2\n"
                     "(ERRORLOG.TXT and CRASH.DMP). Please send both files to Velmora technical support.")
          .arg(program, folder.isEmpty() ? QStringLiteral("(unknown folder)") : folder),
      &dialog));
  auto* report = new QPlainTextEdit(&dialog);
  report->setReadOnly(true);
  QFont fixed(QStringLiteral("Liberation Mono"));
  fixed.setStyleHint(QFont::Monospace);
  report->setFont(fixed);
  // Without a folder this path would point at the root of the disk, so the folder is tested before
  // the file is opened.
  QFile file(folder + QStringLiteral("/ERRORLOG.TXT"));
  if (!folder.isEmpty() && file.open(QIODevice::ReadOnly))
    report->setPlainText(QString::fromUtf8(file.read(4 * 1024 * 1024)).remove(QLatin1Char('\r')));
  else
    report->setPlainText(QStringLiteral("The report could not be read."));
  layout->addWidget(report);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
  // Close has the reject role: the box reports it as rejected, and without this connection the
  // button would not end the dialog.
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  dialog.resize(720, 520);
  dialog.exec();
  return 0;
}
