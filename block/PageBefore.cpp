// The page before a computation (see PageBefore.h).
#include "block/PageBefore.h"

#include <algorithm>
#include <cstdint>

#include "analyses/ParameterNames.h"
#include "block/Block.h"
#include "block/BlockView.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "graphics/Graph.h"

CPageBefore::~CPageBefore()
{
    LetGo();
}

bool CPageBefore::Take(CBlock& block, Road road)
{
    LetGo();
    // Nothing may go on pointing at the results as they move.
    block.ResizeGraphRecords(0);
    if (block.m_Results.empty()) {
        block.DeleteResults();
        return false;
    }
    if (block.m_pModelGraph)
        block.m_pModelGraph->DetachResult();
    // The parameters that made the page: not those of the grid, which may
    // hold the settings about to be computed.
    const CParList& made = block.m_ComputedType == block.m_Type ? block.m_ComputedParams : block.m_Params;
    for (const CPar* p : made)
        m_Params.push_back(p ? p->Clone() : nullptr);
    m_Type = block.m_Type;
    m_Results.swap(block.m_Results);
    m_FirstGraph = block.m_FirstGraph;
    if (block.m_pModelGraph)
        block.m_pModelGraph->ClearResult();
    m_Road = road;
    m_Held = Held::Page;
    // The block without its results: they wait here as they are.
    if (road == Road::WholeBlock && !block.StoreState(m_State)) {
        block.m_Results.swap(m_Results);
        block.DeriveFromResults(false);
        LetGo();
        return false;
    }
    // A big page stays only as long as the computation has room beside it.
    if (CBlock::ResultsLargerThan(m_Results, CBlock::kResultsKeptAside))
        m_Yielding = std::make_unique<CYieldingRoom>(static_cast<int64_t>(CBlock::ResultBytes(m_Results)),
                                                     [this] { LetResultsGo(); }, [this] { return m_File.Settle(); });
    return true;
}

void CPageBefore::LetResultsGo()
{
    // The memory they held stays in the heap for the computation's small
    // blocks, and counts as room for them.
    m_FreedRoom = std::make_unique<CFreedRoom>();
    // The variables the results name, for the give-back's check while the
    // results themselves may wait in the file.
    m_Named.clear();
    for (const CPar* result : m_Results)
        if (result && result->m_pVar)
            m_Named.push_back(result->m_pVar);
    if (m_File.WriteOut(m_Results, CBlock::GetSnapshotFolder())) {
        m_Held = Held::OnDisk;
    } else {
        DeleteParameters(m_Results);
        m_FirstGraph = 0;
        m_Held = Held::NoRoom;
    }
    m_FreedRoom->Freed();
}

void CPageBefore::ReadResultsBack()
{
    m_FreedRoom.reset();
    if (m_Held != Held::OnDisk)
        return;
    if (m_File.ReadBack(m_Results)) {
        m_Held = Held::Page;
        return;
    }
    DeleteParameters(m_Results);
    m_FirstGraph = 0;
    m_Held = Held::NoRoom;
}

CPageBefore::GivenBack CPageBefore::GiveBack(CBlock& block)
{
    struct Done {
        CPageBefore& page;
        ~Done() { page.LetGo(); }
    } done{*this};
    if (m_Held == Held::Nothing)
        return GivenBack::AsItWas;
    // What is given back no longer gives way.
    m_Yielding.reset();
    CQelDoc* doc = block.m_pDoc;
    // Results that name a variable the document no longer has are not
    // drawn again.
    if (doc) {
        for (const CPar* result : m_Results)
            if (result && result->m_pVar && !doc->HasVariable(result->m_pVar))
                return GivenBack::Not;
        if (m_File.HoldsResults())
            for (const CPar* named : m_Named)
                if (!doc->HasVariable(named))
                    return GivenBack::Not;
    }
    block.ResizeGraphRecords(0);
    if (m_Road == Road::WholeBlock) {
        // Every element of the block is replaced.
        IBlockView* view = block.GetValidView();
        if (view)
            view->ReleaseBlockElements();
        const double pixelsPerInch = block.m_PixelsPerInch;
        if (!block.ReadStateStream(m_State))
            return GivenBack::Not;
        block.SetScale(pixelsPerInch);
    }
    // The computation's own results go before the page's arrays come back
    // into their room.
    block.DeleteResults();
    ReadResultsBack();
    block.m_Results.swap(m_Results);
    block.m_FirstGraph = block.m_Results.empty() ? 0 : m_FirstGraph;
    block.m_NeedsRecalc = 0;
    // The parameters go back with the results they made, so the page and
    // its parameters agree, bound by name to the variables they named: a
    // variable added meanwhile may stand on their lines now. The title
    // makes no results: it stays as the block holds it (one the user typed
    // since the page was computed, the block's own read back).
    if (m_Type == block.m_Type && !m_Params.empty()) {
        const auto titleOf = [](CParList& params) {
            return std::find_if(params.begin(), params.end(),
                                [](const CPar* p) { return p && p->m_Name == ParamName::kTitle; });
        };
        if (const auto now = titleOf(block.m_Params), made = titleOf(m_Params);
            now != block.m_Params.end() && made != m_Params.end())
            std::swap(*now, *made);
        DeleteParameters(block.m_Params);
        block.m_Params.swap(m_Params);
    }
    if (doc) {
        block.BindVariableChoices(*doc, 1, true);
        // The grid reads them again.
        doc->m_ParametersChanged = 1;
    }
    block.KeepComputedParameters();
    if (m_Road == Road::WholeBlock) {
        block.RefreshAfterRestore();
    } else {
        block.UpdateColorScale();
        block.DeriveFromResults(true);
    }
    if (block.m_Results.empty())
        block.m_MaxResultRows = 0;
    block.m_JustRecalculated = 1;
    return m_Held == Held::NoRoom ? GivenBack::WithoutResults : GivenBack::AsItWas;
}

void CPageBefore::LetGo()
{
    m_Yielding.reset();
    DeleteParameters(m_Results);
    DeleteParameters(m_Params);
    m_State.clear();
    m_State.shrink_to_fit();
    m_FirstGraph = 0;
    m_Type = -1;
    m_Road = Road::Results;
    m_Held = Held::Nothing;
    m_FreedRoom.reset();
    m_File.Close();
    m_Named.clear();
}
