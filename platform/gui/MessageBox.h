#pragma once
#include <functional>
#include <string>

class QWidget;

// Message boxes titled with the program's name. Flags and results use the
// classic values that callers across the program pass around.
enum : unsigned {
  kMbOk = 0x0,
  kMbOkCancel = 0x1,
  kMbYesNo = 0x4,
  kMbYesNoCancel = 0x3,
  kMbIconStop = 0x10,
  kMbIconQuestion = 0x20,
  kMbIconExclamation = 0x30,
  kMbIconInformation = 0x40,
};
enum : int { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

// Shows a modal box (owner may be null) and returns the button pressed.
int QelMessageBox(QWidget* owner, unsigned flags, const std::string& text);

// Tests and automation runs replace the box: the hook receives what would be
// shown and returns the answer. An empty function restores the real box.
using MessageBoxHook = std::function<int(unsigned flags, const std::string& text)>;
void SetMessageBoxHook(MessageBoxHook hook);
