#pragma once
// What becomes of one piece of input (a key, a click, a wheel) while a
// computation pumps the events, and after it while keys it held still wait
// or a click it refused still decides where keys go: pass it on, hold it
// until the computation has returned, refuse it with a word in the status
// bar, or drop it. One function of the input's kind, of what it lands on
// and of the state, so that each case is a row of one table
// (tests/models/PumpInputRuleTest.cpp); the application's event filters
// only say which row an event is and carry the outcome out.

// The kind of input.
enum class PumpEvent {
  Key,           // a key typed into a widget: a character, an editing key (Backspace, Ctrl+A)
  CommandKey,    // a key that acts where it is typed rather than typing: Enter, a function key (F5)
  MoveKey,       // Tab or Shift+Tab: moves on from the field by the keyboard
  CancelKey,     // Esc or Ctrl+Break, whichever way it arrives
  KeyLookup,     // Qt asks the focus whether it takes a key itself before looking up the shortcuts
  Shortcut,      // a key that a command's shortcut matched (Ctrl+O)
  CloseShortcut, // the keys that close a window or the program: Ctrl+W, Ctrl+F4, Ctrl+Q
  KeyRelease,
  ModifierKey,   // Ctrl, Shift, Alt (and the like) pressed alone: it types nothing
  Press,       // the left button's press
  Release,     // any button's release
  DoubleClick, // the left button's second press
  RightPress,  // another button's press or double-click
  Wheel,       // a wheel, a context menu's request, a touch, a press on a window's frame
  Drag,        // something dragged from elsewhere dropped onto a window
  Returned,    // the computation has returned (no input: the end of its pump)
};

// What the input lands on: for a click the widget under the pointer, for a
// key the widget that has the focus.
enum class PumpTarget {
  TypedField,  // the field typed into: the widget that has the focus (for a key, after a refused
               // click, only while it is still the field that had the focus then)
  Field,       // another field: a line edit, a spin box, a text box
  GridCell,    // a cell of a grid or a sheet, an item of a tree or a list
  Button,      // a button; for a release after a button's press, that button under the pointer
  Tab,         // a document window's tab
  TabCloseBox, // a tab's close button
  WindowBox,   // a tiled window's title bar or its boxes
  Menu,        // the menu bar, a menu, a submenu's or a disabled item
  MenuCommand, // a menu's item that carries out a command
  Dialog,      // anything in a question or dialog open meanwhile
  Page,        // a page, a view, a pane: anything else in the program's windows
  Nothing,     // no widget: the window hands a click to a popup or a mouse grab, a key goes nowhere
};

// The click refused during a computation, for the keys typed after it,
// which were meant for what was clicked. Either ends when the computation
// returns (after the keys typed before the click have been carried out),
// when Esc stops it, or when a dialog takes input meanwhile: the keys after
// that go where the focus is.
enum class RefusedClick {
  None,
  Refused,     // a click refused with nothing typed into the field that has the focus: the keys
               // after it are not carried out
  AfterTyping, // a click refused after keys were typed into the field that has the focus: the keys
               // after it are not carried out while that field keeps the focus (its editor is open)
};

// What became of the last press, for its release.
enum class PressFate {
  Passed,    // the widget has its press
  Button,    // a button's press kept: its click waits for the release over it
  Swallowed, // refused, dropped or held: the release goes the same way
};

struct PumpInput {
  PumpEvent m_Event = PumpEvent::Key;
  PumpTarget m_Target = PumpTarget::Page;
  bool m_Computing = false;  // a computation pumps the events
  bool m_ModalLoop = false;  // a dialog, a message box or a pop-up menu runs its own loop
  bool m_KeysWaiting = false; // keys held during a computation still wait to be carried out
  bool m_FieldTyped = false; // keys were typed into the field that has the focus
  bool m_KeyPressPassed = true; // for a key's release: its press reached its widget (it was not held)
  RefusedClick m_RefusedClick = RefusedClick::None;
  PressFate m_Press = PressFate::Passed;
};

enum class PumpAction {
  Pass,          // goes on to its widget now
  PassAfterKeys, // the keys that wait are carried out first, then it goes on
  Hold,          // carried out when the computation has returned, after all that waits before it
                 // (a key lookup is only noted: the key or the shortcut that follows is held)
  KeepPress,     // a button's press: its click is held at its release over the button
  Refuse,        // not carried out, and the status bar says so
  Drop,          // not carried out, without a word: a release whose press is held, a wheel
  Cancel,        // asks the computation to stop; reaches no window
  Close,         // asks from the event loop for the window or the program to close, which the
                 // close rule holds until the computation has returned
};

// The status bar's word that goes with an outcome.
enum class PumpWord { None, Waits, ClickRefused, KeysRefused };

struct PumpOutcome {
  PumpAction m_Action = PumpAction::Pass;
  PumpWord m_Word = PumpWord::None;
  RefusedClick m_RefusedClick = RefusedClick::None; // the state after the input
  PressFate m_Press = PressFate::Passed;            // the same
};

PumpOutcome DecidePumpInput(const PumpInput& input);

// The text of a word, as the status bar shows it; empty for none.
const char* PumpWordText(PumpWord word);
