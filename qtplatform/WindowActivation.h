#pragma once

// A dialog or a message box that closes gives the keyboard back to the
// window it belonged to: the nearest of its owners that is still shown, or
// the modal window that still waits. The window manager is not left to do
// it: a box closed over a dialog that closes at once (a message at a
// dialog's OK) left it with no window to give the keys to, and the next key
// (F5) went nowhere until a click. A window the user made active meanwhile
// keeps the keys. Within the window, the focus goes back to the widget that
// had it when the dialog opened, or the nearest of its parents that takes
// it where that widget has gone (the editor of a grid's cell, closed as the
// dialog took the keys), unless it was moved meanwhile on purpose. A dialog
// opened from a context menu gives the focus back to where it was before the
// right click that opened the menu (the cell the user was typing in), not to
// the widget clicked, which had it only on the way to the menu.
// Installed once per application; later calls do nothing.
void ReturnActivationAfterDialogs();
