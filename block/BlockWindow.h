#pragma once
// How a window puts a new block in place of its own: another analysis
// (ApplyBlockInWindow) or a template file (LoadTemplateInWindow). The page
// before waits aside while the new block computes and comes back when the
// computation is stopped or refused. The graph window and the comparison
// driver (tools/compare_runs.cpp) both take these steps here; what only a
// window on the screen does (its selection, the parameter grid, the layout
// mode, the question a template asks) it does in the hooks of IBlockWindow.
#include <memory>
#include <string>
#include <vector>

#include "block/BlockView.h"

class CBlock;
class CQelDoc;
class DRect;

class IBlockWindow : public IBlockView {
public:
    // The window's block, the document it shows, and the scale the block is
    // drawn at (pixels per inch).
    virtual CBlock& WindowBlock() = 0;
    virtual CQelDoc& WindowDocument() = 0;
    virtual double WindowScale() const = 0;
    // The window's block takes over the state of source (CopyBlockInto,
    // after what the window lets go of first: ReleaseBlockElements).
    virtual void CopyIntoBlock(CBlock& source) = 0;
    // The new block's set-up is shown before it computes.
    virtual void ShowNewBlock() {}
    // The parameters are shown again: the computation changed some.
    virtual void ShowParameters() {}
    // A template read from path is about to replace the block; the window
    // may turn off what it switches on outside the program.
    virtual void ConfirmTemplateSideEffects(CBlock& loaded, const std::string& path)
    {
        (void)loaded;
        (void)path;
    }
};

// The block source's state read into the window's block through `stream`
// (a scratch buffer), bound to the window's document, view and scale.
void CopyBlockInto(IBlockWindow& window, CBlock& source, std::vector<unsigned char>& stream);

// The window's block takes over source (a new analysis, another type) and
// computes; a stopped or refused computation gives back the page before.
// 1 with new results, 0 when the computation was stopped or refused.
int ApplyBlockInWindow(IBlockWindow& window, CBlock& source);

// Reads the template at path (saying "Unable to load the template file
// 'PATH'!" when it cannot be read, and then leaving the window as it was),
// asks the window to confirm its side effects when `confirm`, and applies
// it in the window: the template's variables found in the document become
// the window's, and a stopped or refused computation gives back the page
// before. -1 when the file was not read (nothing applied), else as
// ApplyBlockInWindow.
int LoadTemplateInWindow(IBlockWindow& window, const std::string& path, bool confirm);

// A block read from a block or template file; null when the path is no
// readable regular file or the stream is damaged.
std::unique_ptr<CBlock> ReadBlockFile(const std::string& path, const DRect& rect, CQelDoc* doc);

// ReadBlockFile, saying "Unable to load the template file 'PATH'!" when it
// fails.
std::unique_ptr<CBlock> ReadBlockFileOrSay(const std::string& path, const DRect& rect, CQelDoc* doc);

// The name a template's block takes: the file's name up to its last dot.
std::string TemplateTitle(const std::string& path);
