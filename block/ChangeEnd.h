#pragma once
// What a change of an analysis window leaves where its computation ends
// without a page of its own (refused or stopped): whether its undo step
// stays, where the page shown comes from, and what the status says. One
// decision over the facts of that end, so every road of a change (the
// grid's Apply and F5, a script, the X range commands) ends alike.
#include <cstddef>

// The change a computation is for: its undo step, and what is known of it
// before it computes.
struct CChangeStep {
    // The length of the undo list with the change's step at its head
    // (CBlock::SaveChangeSnapshot); 0 where the change took none.
    size_t step = 0;
    // Its own checks refused it before it computed (a Bin the analysis
    // does not take): it is refused with their reason, without computing.
    bool refusedByChecks = false;
    // The user changed more than the parameters (the type, the title, a
    // layout entry), which the give-back of a refused or stopped
    // computation does not restore.
    bool moreThanParameters = false;
};

enum class ChangeEnding {
    RefusedByChecks, // refused by its own checks, before computing
    Refused,         // refused as it computed (for memory, or a reason of the analysis)
    Stopped,         // stopped by the user
};

// What the give-back of the page before did.
enum class PageLeft {
    NoneHeld,     // the window had no page
    AsItWas,      // the page is back as it was
    LetGo,        // its results were let go for room: it is back without them
    NotGivenBack, // it could not be given back
};

struct ChangeEndFacts {
    ChangeEnding how = ChangeEnding::Refused;
    // The change's own step is the newest of the undo list, and its
    // snapshot (the page before the change, whole) was written.
    bool stepHoldsPage = false;
    // That snapshot reads back (asked only where the decision wants it).
    bool snapshotReadable = true;
    PageLeft page = PageLeft::AsItWas;
    bool moreThanParameters = false;
};

enum class PageFrom {
    GivenBack, // what the give-back left (the page, or the page without its results)
    Snapshot,  // read back from the change's snapshot
    Cleared,   // the window is emptied
};

struct ChangeEndDecision {
    // The change's step stays: the way back to what the window no longer
    // shows. Else it goes, with its file (where there is one).
    bool keepStep = false;
    PageFrom page = PageFrom::GivenBack;
    // The computation's end (CCalculationScope::SetStopped); 0 says
    // nothing beside the refusal's own box.
    int status = 0;
    bool operator==(const ChangeEndDecision&) const = default;
};

// The decision. Where it answers PageFrom::Snapshot and the snapshot does
// not read, ask again with snapshotReadable false.
ChangeEndDecision DecideChangeEnd(const ChangeEndFacts& facts);
