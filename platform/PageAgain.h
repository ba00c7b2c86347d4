#pragma once
// A page computed again. A page whose results were let go for a computation
// that the user then stopped is computed again from the parameters that
// made it: nothing stops that computation, it handles no events (so nothing
// else runs meanwhile), and it sends and writes nothing outside its page
// (the first computation of that page did). The cancel flag is clear inside
// the scope and as it was after it. Its notes are not shown again: the
// first computation showed them.

class CPageAgainScope {
public:
    CPageAgainScope();
    ~CPageAgainScope();
    CPageAgainScope(const CPageAgainScope&) = delete;
    CPageAgainScope& operator=(const CPageAgainScope&) = delete;

private:
    int m_CancelFlag = 0;
};

// True inside a CPageAgainScope.
bool ComputingPageAgain();
