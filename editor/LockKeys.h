#pragma once
// The keyboard's Caps Lock, Num Lock and Scroll Lock states for the status
// bar, as the display server reports them.

namespace qelscript {

struct LockKeys {
  bool m_Known = false; // false where the display server cannot tell
  bool m_Caps = false;
  bool m_Num = false;
  bool m_Scroll = false;
};

// Asks the X server's keyboard extension; on other displays nothing is known.
LockKeys QueryLockKeys();

} // namespace qelscript
