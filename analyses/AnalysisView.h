#pragma once
// What an analysis reads of the graph window it runs for: the window's own
// list of variables, in the window's order. The graph view of the GUI
// implements it; tests fake it.

#include <string>

class CPar;

class IAnalysisView {
public:
    virtual ~IAnalysisView() = default;
    virtual int GetVarCount() const = 0;
    // Null when the index is negative or not below the count.
    virtual CPar* GetVarAt(int index) const = 0;
    // The graph window itself: a list of some of its variables answers the
    // window it was taken from.
    virtual IAnalysisView* Window() { return this; }
    // True when the window has not yet been given this note: a note on the
    // window's variables is worth one box, not one at every recomputation.
    virtual bool FirstTimeNoted(const std::string& note) { (void)note; return true; }
};
