#pragma once
// What a menu command acts on, which decides what a change meanwhile does to
// it. Set on each item where the menus are made and read by two rules: a
// command picked during a computation that put another window in front, and
// a menu open while a run changes documents, their variables or windows.

#include <vector>

enum class CommandReach {
  FrontWindow, // the window in front or its document (Save, Close Window, a page's command)
  NamedTarget, // a document, window or file its own item names (a recent file, a line of the Window list)
  Nothing,     // no document, variable or window (New, Open, Tile Vertically, the Help menu)
};

// The command acts on whatever window is in front when it is carried out.
bool NeedsWindow(CommandReach reach);
// The item shows or acts on a document, a variable or a window.
bool NamesDocument(CommandReach reach);

// A command picked during a computation, over a window in front
// (`pickedOverAWindow`) or none, once the computation has returned with that
// window still in front (`sameWindowInFront`) or another: carried out, or not
// (it would act on a window it was not picked for).
bool CarriesOutHeldCommand(CommandReach reach, bool pickedOverAWindow, bool sameWindowInFront);

// A menu open while documents, their variables or windows change, with the
// reach of each of its commands: it stays open when none names any of them
// and the menu it was opened from (if any) stays too; else it closes, so that
// no pick from it acts on something it did not show.
bool MenuStaysOpenThroughAChange(const std::vector<CommandReach>& commands, bool openedFromAMenuThatStays);
