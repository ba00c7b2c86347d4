// What a change leaves where its computation ends without a page of its own:
// every combination of the facts of that end.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "block/ChangeEnd.h"
#include "platform/AppServices.h"

namespace {

const char* Name(PageLeft page)
{
    switch (page) {
    case PageLeft::NoneHeld:
        return "no page";
    case PageLeft::AsItWas:
        return "given back";
    case PageLeft::LetGo:
        return "let go";
    case PageLeft::NotGivenBack:
        return "not given back";
    }
    return "?";
}

const char* Name(PageFrom page)
{
    switch (page) {
    case PageFrom::GivenBack:
        return "GivenBack";
    case PageFrom::Snapshot:
        return "Snapshot";
    case PageFrom::Cleared:
        return "Cleared";
    }
    return "?";
}

} // namespace

// gtest prints a decision through this (found beside the type).
std::ostream& operator<<(std::ostream& os, const ChangeEndDecision& d)
{
    return os << (d.keepStep ? "step kept" : "step dropped") << ", page " << Name(d.page) << ", status "
              << d.status;
}

namespace {

constexpr bool kKeep = true;
constexpr bool kDrop = false;

// One row: the facts but how the change ended, and what a refusal (by its
// checks or as it computed) and a stop leave. `changed`: the row's answer
// differs from the version before's, whose stop of a change of more than the
// parameters, the page given back as it was, said "the page is as it was."
// while the change's other edits stayed.
struct Row {
    PageLeft page;
    bool stepHoldsPage;
    bool snapshotReadable;
    bool moreThanParameters;
    bool keepStep;
    PageFrom from;
    int refusedStatus;
    int stoppedStatus;
    bool changed;
};

constexpr PageLeft kNone = PageLeft::NoneHeld;
constexpr PageLeft kBack = PageLeft::AsItWas;
constexpr PageLeft kLetGo = PageLeft::LetGo;
constexpr PageLeft kNot = PageLeft::NotGivenBack;
constexpr PageFrom kGiven = PageFrom::GivenBack;
constexpr PageFrom kSnap = PageFrom::Snapshot;
constexpr PageFrom kClear = PageFrom::Cleared;

const Row kRows[] = {
    // No page before: nothing was given back, not even the parameters; the
    // step is the way back to them.
    {kNone, false, false, false, kKeep, kClear, 0, kStoppedPageKept, false},
    {kNone, false, false, true, kKeep, kClear, 0, kStoppedPageKept, false},
    {kNone, false, true, false, kKeep, kClear, 0, kStoppedPageKept, false},
    {kNone, false, true, true, kKeep, kClear, 0, kStoppedPageKept, false},
    {kNone, true, false, false, kKeep, kClear, 0, kStoppedPageKept, false},
    {kNone, true, false, true, kKeep, kClear, 0, kStoppedPageKept, false},
    {kNone, true, true, false, kKeep, kClear, 0, kStoppedPageKept, false},
    {kNone, true, true, true, kKeep, kClear, 0, kStoppedPageKept, false},
    // The page back as it was: a change of the parameters alone changed
    // nothing; the title or the layout changed stays, and its way back,
    // which a stop's status says.
    {kBack, false, false, false, kDrop, kGiven, 0, kStoppedPageKept, false},
    {kBack, false, false, true, kKeep, kGiven, 0, kStoppedOtherChangesKept, true},
    {kBack, false, true, false, kDrop, kGiven, 0, kStoppedPageKept, false},
    {kBack, false, true, true, kKeep, kGiven, 0, kStoppedOtherChangesKept, true},
    {kBack, true, false, false, kDrop, kGiven, 0, kStoppedPageKept, false},
    {kBack, true, false, true, kKeep, kGiven, 0, kStoppedOtherChangesKept, true},
    {kBack, true, true, false, kDrop, kGiven, 0, kStoppedPageKept, false},
    {kBack, true, true, true, kKeep, kGiven, 0, kStoppedOtherChangesKept, true},
    // The page let go for room: read back from the change's snapshot where
    // it holds it and reads (the window is then wholly as before the
    // change); where it does not read, the step stays and Undo brings it
    // back; without a snapshot the page is back without its results.
    {kLetGo, false, false, false, kDrop, kGiven, kRefusedPageNotKept, kStoppedPageNotKept, false},
    {kLetGo, false, false, true, kKeep, kGiven, kRefusedPageNotKept, kStoppedPageNotKept, false},
    {kLetGo, false, true, false, kDrop, kGiven, kRefusedPageNotKept, kStoppedPageNotKept, false},
    {kLetGo, false, true, true, kKeep, kGiven, kRefusedPageNotKept, kStoppedPageNotKept, false},
    {kLetGo, true, false, false, kKeep, kGiven, kRefusedPageInUndo, kStoppedPageInUndo, false},
    {kLetGo, true, false, true, kKeep, kGiven, kRefusedPageInUndo, kStoppedPageInUndo, false},
    {kLetGo, true, true, false, kDrop, kSnap, 0, kStoppedPageKept, false},
    {kLetGo, true, true, true, kDrop, kSnap, 0, kStoppedPageKept, false},
    // The page could not be given back: the window is emptied, and the
    // step is the way back to it.
    {kNot, false, false, false, kKeep, kClear, kRefusedPageNotGivenBack, kStoppedPageNotGivenBack, false},
    {kNot, false, false, true, kKeep, kClear, kRefusedPageNotGivenBack, kStoppedPageNotGivenBack, false},
    {kNot, false, true, false, kKeep, kClear, kRefusedPageNotGivenBack, kStoppedPageNotGivenBack, false},
    {kNot, false, true, true, kKeep, kClear, kRefusedPageNotGivenBack, kStoppedPageNotGivenBack, false},
    {kNot, true, false, false, kKeep, kClear, kRefusedPageNotGivenBack, kStoppedPageNotGivenBack, false},
    {kNot, true, false, true, kKeep, kClear, kRefusedPageNotGivenBack, kStoppedPageNotGivenBack, false},
    {kNot, true, true, false, kKeep, kClear, kRefusedPageNotGivenBack, kStoppedPageNotGivenBack, false},
    {kNot, true, true, true, kKeep, kClear, kRefusedPageNotGivenBack, kStoppedPageNotGivenBack, false},
};

TEST(ChangeEndTest, EveryCombinationOfHowAChangeEndedAndWhatItLeft)
{
    for (const Row& row : kRows) {
        for (const ChangeEnding how : {ChangeEnding::RefusedByChecks, ChangeEnding::Refused, ChangeEnding::Stopped}) {
            ChangeEndFacts facts;
            facts.how = how;
            facts.stepHoldsPage = row.stepHoldsPage;
            facts.snapshotReadable = row.snapshotReadable;
            facts.page = row.page;
            facts.moreThanParameters = row.moreThanParameters;
            const bool stopped = how == ChangeEnding::Stopped;
            const ChangeEndDecision expected{row.keepStep, row.from,
                                             stopped ? row.stoppedStatus : row.refusedStatus};
            EXPECT_EQ(DecideChangeEnd(facts), expected)
                << Name(row.page) << (row.stepHoldsPage ? ", step holds the page" : "")
                << (row.snapshotReadable ? ", snapshot reads" : "")
                << (row.moreThanParameters ? ", more than the parameters" : "") << ", "
                << (stopped ? "stopped" : how == ChangeEnding::Refused ? "refused" : "refused by its checks")
                << (row.changed ? " (changed against the version before)" : "");
        }
    }
}

// A stop that gave the page back while the change's other edits stay says
// so, not that the page is as it was.
TEST(ChangeEndTest, AStopThatLeavesTheOtherEditsSaysSo)
{
    ChangeEndFacts facts;
    facts.how = ChangeEnding::Stopped;
    facts.page = PageLeft::AsItWas;
    facts.stepHoldsPage = true;
    facts.moreThanParameters = true;
    const ChangeEndDecision end = DecideChangeEnd(facts);
    EXPECT_TRUE(end.keepStep);
    EXPECT_EQ(CalculationEndNote("Rate Histograms", end.status),
              "Calculation of Rate Histograms stopped: its results and parameters are as they were; the change's "
              "other edits stay, and Undo takes them back.");
    facts.moreThanParameters = false;
    EXPECT_EQ(CalculationEndNote("Rate Histograms", DecideChangeEnd(facts).status),
              "Calculation of Rate Histograms stopped: the page is as it was.");
}

// The snapshot is asked for only where the page was let go and the step
// holds it; asked again as unreadable, the step stays for Undo.
TEST(ChangeEndTest, AnUnreadableSnapshotLeavesTheStepForUndo)
{
    for (const bool more : {false, true}) {
        ChangeEndFacts facts;
        facts.page = PageLeft::LetGo;
        facts.stepHoldsPage = true;
        facts.moreThanParameters = more;
        ASSERT_EQ(DecideChangeEnd(facts).page, PageFrom::Snapshot);
        facts.snapshotReadable = false;
        EXPECT_EQ(DecideChangeEnd(facts), (ChangeEndDecision{true, PageFrom::GivenBack, kRefusedPageInUndo}));
        EXPECT_EQ(CalculationEndNote("Rate Histograms", kRefusedPageInUndo),
                  "Calculation of Rate Histograms refused: the page before it could not be kept beside it (not enough "
                  "memory), so the window is empty; Undo brings it back.");
    }
}

} // namespace
