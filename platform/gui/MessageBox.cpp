/*
 * Shows a modal Qt message box described by numeric flags and turns the button pressed into a
 * numeric answer. A hook, when set, answers first and no box is created.
 */
#include "platform/gui/MessageBox.h"

#include <QMessageBox>

namespace {
// Created on first use, so the hook can be set however early in the program's start.
MessageBoxHook& Hook() {
  static MessageBoxHook hook;
  return hook;
}
} // namespace

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

int QelMessageBox(QWidget* owner, unsigned flags, const std::string& text) {
  if (Hook())
    return Hook()(flags, text);

  QMessageBox box(owner);
  box.setWindowTitle(QStringLiteral("Velmora"));
  box.setText(QString::fromStdString(text));
  // The second hex digit picks the icon and the lowest one the buttons: 0x24 is a question mark
  // with Yes and No. Unknown values give no icon and a lone OK button.
  switch (flags & 0xF0) {
  case kMbIconStop: box.setIcon(QMessageBox::Critical); break;
  case kMbIconQuestion: box.setIcon(QMessageBox::Question); break;
  case kMbIconExclamation: box.setIcon(QMessageBox::Warning); break;
  case kMbIconInformation: box.setIcon(QMessageBox::Information); break;
  default: break;
  }
  switch (flags & 0x0F) {
  case kMbOkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
  case kMbYesNoCancel:
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    break;
  case kMbYesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
  default: box.setStandardButtons(QMessageBox::Ok); break;
  }
  switch (box.exec()) {
  case QMessageBox::Yes: return kIdYes;
  case QMessageBox::No: return kIdNo;
  case QMessageBox::Cancel: return kIdCancel;
  default: return kIdOk;
  }
}
