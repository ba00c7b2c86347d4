#pragma once
// What an analysis block needs of the graph view that shows it: the view's
// variables (IAnalysisView), whether its document is still open, and the
// places where the block reports back. The graph view of the GUI implements
// it; tests fake it. The view owns the page that owns the block, and it
// detaches itself from the block (CBlock::SetView(nullptr)) before it goes.
#include <string>
#include <vector>

#include "analyses/AnalysisView.h"

class CBlock;
class IDocView;

class IBlockView : public IAnalysisView {
public:
    // False once the view's document has been closed; the block then forgets
    // the view.
    virtual bool IsValidView() const = 0;
    // The view as its document knows it (update hints, result views).
    virtual IDocView* GetDocView() = 0;
    // Pixel size of one matrix cell after each drawing.
    virtual void SetDrawingSize(int width, int height) = 0;
    // The view's block takes over the state of block (a type change builds
    // a new block). The view may replace the block that called it, so the
    // caller touches nothing of itself afterwards.
    virtual void ApplyBlock(CBlock& block) = 0;
    // The main window's status bar.
    virtual void SetStatusText(const std::string& text) = 0;
    // Takes `text` off the status bar where it still stands there (a later
    // drawing found what it said no longer true).
    virtual void TakeBackStatusText(const std::string& text) { (void)text; }
    // The point under the mouse in data units and the sub-plot's label, read
    // by the tooltips; x and y are -1e100 with an empty label for no point.
    virtual void SetPointReadout(double x, double y, const std::string& label) = 0;
    // True while every cell must be drawn, also those outside the visible
    // area (pictures made of the whole window).
    virtual bool DrawsAllCells() const { return false; }
    // Every element of the view's block is about to be replaced (a page
    // given back whole after a stopped or refused computation): what the
    // view holds of them (a selection, a drag, the parameter grid) lets go.
    virtual void ReleaseBlockElements() {}
    // Replaces the view's variables (an undo or redo restores them).
    virtual void SetVariables(const std::vector<CPar*>& vars) { (void)vars; }
    // The block's page is whole again while its computation still runs (the
    // box that says why it was refused comes next): the view draws it anew.
    virtual void RedrawPage() {}
};
