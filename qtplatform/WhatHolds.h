#pragma once
// What waits for the user now, each kind by its name: the one question
// behind "is a dialog open", so that each caller chooses what holds its
// work. Kept by the watch of qtplatform/MessageBox.h.
struct CWhatHolds {
    // A dialog or a box waits for its answer in an event loop of its own,
    // or was closed and its loop has not returned yet to the caller that
    // acts on the answer.
    bool m_DialogLoop = false;
    // A pop-up menu's exec: its caller acts on the pick.
    bool m_PopupLoop = false;
    // A pop-up that runs no loop: a combo box's list, a menu of the menu
    // bar. Nobody waits for it.
    bool m_PopupWithoutLoop = false;
    // Of those, a menu (of the menu bar, or one of its submenus): its
    // commands act on the window in front when the user picks them.
    bool m_MenuWithoutLoop = false;
    // A modal box shown without waiting for it (a notice): it stays until
    // the user closes it.
    bool m_BoxWithoutLoop = false;

    // A loop whose caller waits for an answer.
    bool Loop() const { return m_DialogLoop || m_PopupLoop; }
};

CWhatHolds WhatHolds();
