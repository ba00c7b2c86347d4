#pragma once
// Tests answer a modal dialog in place of the user: one hook per dialog
// class gets the dialog initialised and returns what exec would.
#include <functional>

template <class Dialog> std::function<int(Dialog&)>& DialogHookOf() {
  static std::function<int(Dialog&)> hook;
  return hook;
}

// Runs the dialog modally, or hands it to its hook.
template <class Dialog> int ExecOrHook(Dialog& dialog) {
  if (auto& hook = DialogHookOf<Dialog>()) {
    dialog.InitDialog();
    return hook(dialog);
  }
  return dialog.exec();
}
