#pragma once
// A page computed again. A page whose results were let go for a computation
// that the user then stopped is computed again from the parameters that
// made it: nothing stops that computation, it handles no events (so nothing
// else runs meanwhile), and it sends and writes nothing outside its page
// (the first computation of that page did). The cancel flag is clear inside
// the scope and as it was after it. Its notes are not shown again: the
// first computation showed them. Since the events wait for it, the status
// says what it does, drawn as it changes, and does not offer Esc:
// "Putting the page back: calculating <analysis> again...".
#include <string>

class CPageAgainScope {
public:
    // analysisName: the page's analysis as the status names it
    // ("Crosscorrelograms").
    explicit CPageAgainScope(const std::string& analysisName);
    ~CPageAgainScope();
    CPageAgainScope(const CPageAgainScope&) = delete;
    CPageAgainScope& operator=(const CPageAgainScope&) = delete;

private:
    int m_CancelFlag = 0;
};

// True inside a CPageAgainScope.
bool ComputingPageAgain();
// The status inside a CPageAgainScope; empty outside one.
std::string PageAgainMessage();
