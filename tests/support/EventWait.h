#pragma once
// How long a test waits for an event it needs (a step counted, a window
// shown, a bus name taken, a pipe opened) before it gives up and says which
// event did not come. Far above what any machine needs, a loaded one too:
// only an event that never comes reaches it. A guard that ends a wait says
// that it was the guard.
inline constexpr int kEventWaitMs = 5 * 60 * 1000;
