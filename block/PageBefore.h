#pragma once
// The page before this computation: what a computation that the user stops,
// or that is refused, gives back. Every road that computes a page (apply,
// F5, a template or another analysis applied, undo and redo, a tick in the
// data window, a script, an online session) goes through
// CBlock::Recalculate, which holds the page before in one of these.
//
// Two roads take a page. A recalculation keeps its block and replaces the
// results (Road::Results): the results and the parameters that made them
// are taken. Another analysis or a template replaces the whole block
// (Road::WholeBlock): its window takes the block as a stream without its
// results, and the results, before the new block is copied in.
//
// The results are held by pointer, never copied or computed again: holding
// them costs a computation that finishes nothing. Results over
// CBlock::kResultsKeptAside are held only as long as the memory has room
// for them beside what the computation asks for (CYieldingRoom): at the
// first ask that does not fit their arrays (and, for a page of many small
// results, the results themselves) are lent to a file of the run's held
// folder (CPageFile), and the computation goes on in the room it would have
// had without them. A stop or a refusal reads them back, so the page
// comes back as it was whatever the room; only where the disk refuses them
// too are they let go, and then the page comes back without its results
// and the status says why (NoRoom).
//
// The parameters held are those that made the results; they come back
// bound to the same variables by name, wherever those now stand in the
// document's lists.
#include <cstddef>
#include <memory>
#include <vector>

#include "analyses/ParameterList.h"
#include "block/PageFile.h"
#include "platform/MemoryStatus.h"

class CBlock;

class CPageBefore {
public:
    enum class Road {
        Results,    // a recalculation of the block: its results
        WholeBlock, // another analysis or a template: the whole block
    };
    enum class Held {
        Nothing, // no page was there
        Page,    // the page, whole
        OnDisk,  // the page; the arrays of its results wait on disk for room
        NoRoom,  // a page was there; its results were let go for want of room
    };
    // What a give-back did.
    enum class GivenBack {
        AsItWas,        // the page before is back, or there was none
        WithoutResults, // the page is back without its results: they were
                        // let go for room, and the disk could not keep
                        // them or give them back
        Not,            // it could not be (a result names a variable the
                        // document no longer has, the block's stream does
                        // not read): the block is as the computation left it
    };

    CPageBefore() = default;
    CPageBefore(const CPageBefore&) = delete;
    CPageBefore& operator=(const CPageBefore&) = delete;
    ~CPageBefore();

    // Takes the block's page by `road`, letting go of what was held. The
    // block is left without results. False when it had none to take (or,
    // for the whole block, its stream could not be made: the block is then
    // as it was): nothing is held.
    bool Take(CBlock& block, Road road);
    // Gives the page back in place of whatever the block holds, bound to
    // the document's variables by name; nothing is held after. The whole
    // block is read back only after its window let go of what points at its
    // elements (IBlockView::ReleaseBlockElements).
    GivenBack GiveBack(CBlock& block);
    // Deletes what is held; nothing is held after.
    void LetGo();

    Held What() const { return m_Held; }
    // True while a page (of either road) is held.
    bool Holds() const { return m_Held != Held::Nothing; }
    Road Which() const { return m_Road; }
    // The block's stream without its results (Road::WholeBlock).
    const std::vector<unsigned char>& State() const { return m_State; }
    // The results held (none once let go).
    const ParList& Results() const { return m_Results; }

private:
    // Lends the results' room to the computation: to the disk, or where
    // that refuses, for good.
    void LetResultsGo();
    // Brings back the arrays lent to the disk; where that fails, the
    // results go for good.
    void ReadResultsBack();

    Road m_Road = Road::Results;
    Held m_Held = Held::Nothing;
    std::vector<unsigned char> m_State;
    // The variables the results named as they went to the file.
    std::vector<const CPar*> m_Named;
    ParList m_Results; // owned
    int m_FirstGraph = 0;
    // What made the results (owned).
    ParList m_Params;
    int m_Type = -1;
    // Big results give way to the computation's asks.
    std::unique_ptr<CYieldingRoom> m_Yielding;
    // Results let go for want of room leave their memory in the heap for
    // the replacement's (NoRoom); counted as room while the computation
    // runs.
    std::unique_ptr<CFreedRoom> m_FreedRoom;
    // The arrays of the results, or the results, lent to the disk (OnDisk).
    CPageFile m_File;
};
