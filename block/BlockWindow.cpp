// How a window puts a new block in place of its own (see BlockWindow.h).
#include "block/BlockWindow.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "block/Block.h"
#include "block/PageBefore.h"
#include "document/QelDoc.h"
#include "graphics/DRect.h"
#include "platform/Archive.h"
#include "platform/Helpers.h"

namespace {

// The page before the new block, put aside with its results by pointer: the
// results move aside with the block, so nothing may point at them.
void PutPageAside(IBlockWindow& window, CPageBefore& before)
{
    window.ReleaseBlockElements();
    before.Take(window.WindowBlock(), CPageBefore::Road::WholeBlock);
}

// The new block computes; a stopped or refused computation gives back the
// page before, drawn as it was, not computed again. The parameters are
// shown again when the computation (or the page given back) changed them.
// What the new block's binding could not find waits for the outcome: a
// refusal says it in its own box, else it is said after the computation,
// all of it in one box.
int ComputeInWindow(IBlockWindow& window, CPageBefore& before)
{
    CBlock& block = window.WindowBlock();
    const int computed = block.Recalculate(before);
    block.HoldNotes(false);
    CQelDoc& doc = window.WindowDocument();
    if (doc.m_ParametersChanged) {
        window.ShowParameters();
        doc.m_ParametersChanged = 0;
    }
    if (const std::string notes = block.TakeHeldNotes(); !notes.empty())
        ShowMessage("%s", notes.c_str());
    return computed;
}

} // namespace

void CopyBlockInto(IBlockWindow& window, CBlock& source, std::vector<unsigned char>& stream)
{
    stream.clear();
    {
        CArchive out(CArchive::store, stream);
        source.Serialize(out);
        out.Close();
    }
    CArchive in(stream.data(), stream.size());
    CBlock& block = window.WindowBlock();
    block.m_pDoc = &window.WindowDocument();
    block.Serialize(in);
    block.SetView(&window);
    block.SetScale(window.WindowScale());
    // The stream's placement was said in the units of the source's parent
    // (none, for a template: the whole of nothing); in this window it is
    // where the block stands on the page, as the grid shows it and applies it.
    block.UpdateAnchor();
}

int ApplyBlockInWindow(IBlockWindow& window, CBlock& source)
{
    CPageBefore before;
    PutPageAside(window, before);
    window.CopyIntoBlock(source);
    CBlock& block = window.WindowBlock();
    // The stream leaves the template file out: a new analysis in a window
    // made from a template is no longer that template's, and Save Template
    // must not write it over the template's file.
    block.m_TemplatePath = source.m_TemplatePath;
    block.HoldNotes(true);
    block.ResolveVariableParameters(&window.WindowDocument(), 1, 0);
    block.m_SaveDefaultTemplate = source.m_SaveDefaultTemplate;
    window.ShowNewBlock();
    // A refused analysis leaves the page as it was, as a stopped one does.
    return ComputeInWindow(window, before);
}

int LoadTemplateInWindow(IBlockWindow& window, const std::string& path, bool confirm)
{
    if (path.empty())
        return -1;
    std::unique_ptr<CBlock> loaded = ReadBlockFileOrSay(path, window.WindowBlock().m_Rect, &window.WindowDocument());
    if (!loaded)
        return -1;
    if (confirm)
        window.ConfirmTemplateSideEffects(*loaded, path);
    CPageBefore before;
    PutPageAside(window, before);
    window.CopyIntoBlock(*loaded);
    loaded.reset();
    CBlock& block = window.WindowBlock();
    CQelDoc& doc = window.WindowDocument();
    block.HoldNotes(true);
    block.ResolveVariableParameters(&doc, 1, 0);
    block.m_TemplatePath = path;
    block.m_Name = TemplateTitle(path);
    std::vector<std::string> names;
    block.GetTemplateVariableNames(names);
    std::vector<CPar*> found;
    for (const std::string& name : names)
        if (CPar* var = doc.FindVariable(name))
            found.push_back(var);
    if (!found.empty())
        window.SetVariables(found);
    // A stopped or refused template leaves the page as it was.
    return ComputeInWindow(window, before);
}

std::unique_ptr<CBlock> ReadBlockFile(const std::string& path, const DRect& rect, CQelDoc* doc)
{
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec) || !std::ifstream(path, std::ios::binary))
        return nullptr;
    auto block = std::make_unique<CBlock>(rect, 0, rect.m_PixelsPerInch);
    block->m_pDoc = doc;
    try {
        CArchive ar(path, CArchive::load);
        block->Serialize(ar);
    } catch (const std::exception&) {
        return nullptr;
    }
    return block;
}

std::unique_ptr<CBlock> ReadBlockFileOrSay(const std::string& path, const DRect& rect, CQelDoc* doc)
{
    std::unique_ptr<CBlock> block = ReadBlockFile(path, rect, doc);
    if (!block)
        ShowMessage("Unable to load the template file '%s'!", path.c_str());
    return block;
}

std::string TemplateTitle(const std::string& path)
{
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}
