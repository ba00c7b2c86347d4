#include "qtplatform/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QVariant>

#include <algorithm>

namespace {
// Marks the boxes that nobody waits for.
constexpr char kShownWithoutLoop[] = "qelShownWithoutLoop";

MessageBoxHook& Hook() {
  static MessageBoxHook hook;
  return hook;
}

void SetUpBox(QMessageBox& box, int flags, const std::string& text) {
  box.setWindowTitle(QStringLiteral("Velmora"));
  box.setText(QString::fromStdString(text));
  switch (flags & 0xF0) {
  case kIconStop: box.setIcon(QMessageBox::Critical); break;
  case kIconQuestion: box.setIcon(QMessageBox::Question); break;
  case kIconExclamation: box.setIcon(QMessageBox::Warning); break;
  case kIconInformation: box.setIcon(QMessageBox::Information); break;
  default: break;
  }
  switch (flags & 0x0F) {
  case kButtonsOkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
  case kButtonsYesNoCancel:
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    break;
  case kButtonsYesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
  default: box.setStandardButtons(QMessageBox::Ok); break;
  }
}
} // namespace

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

bool HasMessageBoxHook() { return static_cast<bool>(Hook()); }

int QelMessageBox(QWidget* owner, int flags, const std::string& text) {
  if (Hook())
    return Hook()(flags, text);

  QMessageBox box(owner);
  SetUpBox(box, flags, text);
  switch (box.exec()) {
  case QMessageBox::Yes: return kAnswerYes;
  case QMessageBox::No: return kAnswerNo;
  case QMessageBox::Cancel: return kAnswerCancel;
  default: return kAnswerOk;
  }
}

QWidget* ShowQelMessageBox(QWidget* owner, int flags, const std::string& text) {
  if (Hook()) {
    Hook()(flags, text);
    return nullptr;
  }
  auto* box = new QMessageBox(owner);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setProperty(kShownWithoutLoop, true);
  SetUpBox(*box, flags, text);
  box->show();
  return box;
}

bool IsModalLoopOpen() {
  // A pop-up menu's exec is a loop too, and its caller acts on its answer.
  if (QApplication::activePopupWidget())
    return true;
  const QWidgetList windows = QApplication::topLevelWidgets();
  return std::any_of(windows.begin(), windows.end(), [](const QWidget* window) {
    return window->isVisible() && window->isModal() && !window->property(kShownWithoutLoop).toBool();
  });
}
