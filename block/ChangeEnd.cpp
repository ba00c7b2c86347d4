#include "block/ChangeEnd.h"

#include "platform/AppServices.h"

ChangeEndDecision DecideChangeEnd(const ChangeEndFacts& facts)
{
    const bool stopped = facts.how == ChangeEnding::Stopped;
    // A stop says what it left; a refusal that left the page as it was has
    // its own box.
    const int asItWas = stopped ? kStoppedPageKept : 0;
    switch (facts.page) {
    case PageLeft::NoneHeld:
        // Nothing was given back, not even the parameters: the step is the
        // way back to them.
        return {true, PageFrom::Cleared, asItWas};
    case PageLeft::AsItWas:
        // The give-back restores the parameters and the results; a change
        // of anything else stays, and so does the way back from it, which
        // a stop's status says.
        if (facts.moreThanParameters)
            return {true, PageFrom::GivenBack, stopped ? kStoppedOtherChangesKept : 0};
        return {false, PageFrom::GivenBack, asItWas};
    case PageLeft::LetGo:
        // The change's snapshot holds the page before it, whole: read back,
        // the window is as it was before the change (whatever it changed),
        // and a step would bring that same page over itself.
        if (facts.stepHoldsPage && facts.snapshotReadable)
            return {false, PageFrom::Snapshot, asItWas};
        if (facts.stepHoldsPage)
            return {true, PageFrom::GivenBack, stopped ? kStoppedPageInUndo : kRefusedPageInUndo};
        return {facts.moreThanParameters, PageFrom::GivenBack, stopped ? kStoppedPageNotKept : kRefusedPageNotKept};
    case PageLeft::NotGivenBack:
        break;
    }
    return {true, PageFrom::Cleared, stopped ? kStoppedPageNotGivenBack : kRefusedPageNotGivenBack};
}
