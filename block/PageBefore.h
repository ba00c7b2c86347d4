#pragma once
// The page before this computation: what a computation that the user stops,
// or that is refused, gives back. Every road that computes a page (apply,
// F5, a template or another analysis applied, undo and redo, a tick in the
// data window, a script, an online session) goes through
// CBlock::Recalculate, which holds the page before in one of these.
//
// The results are held by pointer, never copied or computed again: holding
// them costs a computation that finishes nothing. Only where the memory has
// no room for a second page of their size beside them (a page over
// CBlock::kResultsKeptAside in a small memory group) are they let go before
// the computation, so that it has the room; a stop then leaves an empty
// page and the status says why (NoRoom), rather than that the page is as
// it was.
//
// The parameters held are those that made the results; they come back
// bound to the same variables by name, wherever those now stand in the
// document's lists.
#include <cstddef>
#include <memory>
#include <vector>

#include "analyses/ParameterList.h"
#include "platform/MemoryStatus.h"

class CPageBefore {
public:
    enum class Held {
        Nothing, // no page was there
        Page,    // the page, whole
        NoRoom,  // a page was there; its results were let go for want of room
    };

    CPageBefore() = default;
    CPageBefore(const CPageBefore&) = delete;
    CPageBefore& operator=(const CPageBefore&) = delete;
    ~CPageBefore();

    Held What() const { return m_Held; }
    // Results of `bytes` can stay beside a replacement of the same size:
    // always up to `smallBytes`; beyond, when the memory gate has the room.
    static bool RoomToKeep(size_t bytes, size_t smallBytes);
    // Deletes what is held; nothing is held after.
    void LetGo();

    // The whole block without its results, when the computation runs in a
    // block that another analysis or a template replaced; empty when only
    // the results change.
    std::vector<unsigned char> m_State;
    ParList m_Results; // owned
    int m_FirstGraph = 0;
    // What made the results (owned).
    ParList m_Params;
    int m_Type = -1;
    Held m_Held = Held::Nothing;
    // Results let go for want of room leave their memory in the heap for
    // the replacement's (NoRoom); counted as room while the computation
    // runs.
    std::unique_ptr<CFreedRoom> m_FreedRoom;
};
