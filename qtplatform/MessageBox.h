#pragma once
#include "platform/AppServices.h"

#include <functional>
#include <optional>
#include <string>

class QWidget;

// Buttons of a message box; combined with the icons of AppServices.h
// (kIconStop, kIconExclamation, ...). Answers are kAnswerOk, kAnswerYes...
enum : int { kButtonsOk = 0x0, kButtonsOkCancel = 0x1, kButtonsYesNoCancel = 0x3, kButtonsYesNo = 0x4 };

// Shows a modal box titled "Velmora" (owner may be null) and returns the answer.
int QelMessageBox(QWidget* owner, int flags, const std::string& text);

// What a box shows of a text: at most kBoxChars characters in at most
// kBoxLines lines, then a line that says how much more there was. A longer
// text (another program's Echo of a megabyte) would take the layout minutes
// and make a box far taller than the screen.
inline constexpr int kBoxChars = 2000;
inline constexpr int kBoxLines = 40;
std::string BoxText(const std::string& text);
// A box wraps its text at blanks; a run without one wider than half the
// screen, and at most this many pixels, is shown on several lines, so the
// box fits the screen and every character can be read.
inline constexpr int kBoxRunPixels = 500;

// Told when a box of QelMessageBox begins to wait for its answer (true) and
// when it has it (false), for every box of the program, whoever shows it,
// also one a hook answers: the application says meanwhile that a box
// waits. A box nobody is asked (the unattended sink) waits for nobody. An
// empty function tells nobody.
using BoxWaitWatcher = std::function<void(bool waits)>;
void SetBoxWaitWatcher(BoxWaitWatcher watcher);

// Shows the same box without waiting for it: it stays until the user closes
// it and is deleted then. Returns the box, or null when a hook took the text.
QWidget* ShowQelMessageBox(QWidget* owner, int flags, const std::string& text);

// Whether a dialog, a message box or a pop-up menu waits for the user in an
// event loop of its own (the boxes of ShowQelMessageBox wait for nobody, nor
// does a pop-up shown without a loop: a combo box's list, a menu of the menu
// bar), or was closed and its loop has not yet returned to the caller that acts on
// its answer. Whatever that loop runs must leave alone what the dialog's
// caller holds.
bool IsModalLoopOpen();
// Starts noting the modal windows and pop-ups that are shown (once per
// application; IsModalLoopOpen does it too): a window shown before is not
// known once it has closed.
void WatchModalLoops();

// Tests replace the box: the hook receives what would be shown and returns
// the answer. An empty function restores the real box.
using MessageBoxHook = std::function<int(int flags, const std::string& text)>;
void SetMessageBoxHook(MessageBoxHook hook);
// Whether a hook stands in for the boxes (other modal notices then use it too).
bool HasMessageBoxHook();

// Where nobody may be at the screen (a program started by another program),
// a box that waits for its answer is not shown at all: the sink receives
// what it would show and returns the answer, ahead of any hook. It returns
// nothing while a person has the program after all (the box is then shown
// as anywhere else). An empty function shows boxes again.
using UnattendedBoxSink = std::function<std::optional<int>(int flags, const std::string& text)>;
void SetUnattendedBoxSink(UnattendedBoxSink sink);
// The answer of a box nobody was asked: Cancel where the box has it, else
// No, else OK, so that nothing is done that a person did not choose.
int UnaskedAnswer(int flags);
