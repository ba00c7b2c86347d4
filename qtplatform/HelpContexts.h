#pragma once
// Help contexts of the dialogs and property pages: each has its own, the
// resource base plus the resource number of its template, so F1 finds the
// dialog's topic (after the application's remaps) rather than the topic of
// the window behind it.
#include <string_view>

class QWidget;

inline constexpr int kHelpResourceBase = 0x20000;

// The resource number of a dialog or page class ("CNewIntDlg"); 0 for a
// class without one.
int DialogResourceId(std::string_view className);
// The help context of a widget: its "helpContext" property when set, else
// that of its class, found by object name and then by C++ class; 0 for none.
int DialogHelpContext(const QWidget* widget);
