// The classes of a run of low packets in a NEV file, from hand-written
// descriptions of what the packets around it show: each predicate alone,
// and the class the plan takes from them.
#include "io/import/nev/NevClockPlan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Ends = NevLowRun::Ends;

// Feeds hand-built NevLowRun values to the classifier and checks the class and the count of high
// packets it returns, then asks single predicates, and last plans the clock of random timestamps.
// LowRun gives a bare description, With switches flags on, and Described derives m_ComesBack from
// what is set by then, so it comes last. The table sends its rows through ClassifyNevLowRun, where
// the order in which the classes are asked matters; the predicate test shows a run for which two
// predicates hold at once.
NevLowRun LowRun(Ends ends, int64_t count)
{
    NevLowRun r;
    r.m_Ends = ends;
    r.m_Count = count;
    r.m_Packets = count;
    return r;
}

// The table compares these texts and not the enumerators, so each class needs a text of its own,
// and a new class needs a case here.
const char* Name(NevRunClass c)
{
    // With no default label, a compiler that warns about unhandled enumerators can point at a
    // class added later.
    switch (c) {
    case NevRunClass::LateBlock:
        return "late block";
    case NevRunClass::LeftInPlace:
        return "left in place";
    case NevRunClass::NoSequence:
        return "no sequence of its own";
    case NevRunClass::EarlyBefore:
        return "early packets before it";
    case NevRunClass::SpikesBefore:
        return "spikes before it";
    case NevRunClass::PartFirstAbove:
        return "the part's first above it";
    case NevRunClass::Restart:
        return "restart";
    case NevRunClass::RestartAtItsStart:
        return "restart at the last odd run";
    }
    return "?";
}

struct Row {
    std::string what;
    NevLowRun run;
    NevRunClass want;
    // Rows that leave this out expect 0: their reading blames no packet before the run.
    int64_t high = 0; // packets before the run taken as odd
};

// Works on a copy, so one description can be the base of several. It can only switch flags on;
// counts, and flags to be cleared, are set on a named run, as for longCut below.
NevLowRun With(NevLowRun r, bool NevLowRun::*a, bool NevLowRun::*b = nullptr, bool NevLowRun::*c = nullptr,
               bool NevLowRun::*d = nullptr)
{
    // Parameters left out are null member pointers, which must not be applied to r.
    for (bool NevLowRun::*f : {a, b, c, d})
        if (f != nullptr)
            r.*f = true;
    return r;
}

// m_ComesBack is a conclusion from the other fields. NevRunComesBack reads the run as it stands at
// this call, so a field it depends on has to be set before, or the conclusion would be out of
// date.
NevLowRun Described(NevLowRun r)
{
    r.m_ComesBack = NevRunComesBack(r);
    return r;
}

TEST(NevClockClassTest, EachRunReadsAsThePacketsAroundItShow)
{
    // The named runs carry counts as well as flags, which With cannot set. They are still without
    // m_ComesBack here; the rows below pass them through Described.
    NevLowRun early = LowRun(Ends::AtLevel, 40);
    early.m_FromRun = true;
    early.m_EarlyCount = 3;
    early.m_EarlyStepsUp = true;
    // Each copy adds one field to the run it comes from, so the rows show what that field decides:
    // amid a pause the three early packets no longer explain the step and the run is a restart,
    // while m_EarlyOneBit makes them the odd ones again.
    NevLowRun earlyInAPause = early;
    earlyInAPause.m_InAPause = true;
    NevLowRun earlyOneBit = earlyInAPause;
    earlyOneBit.m_EarlyOneBit = true;
    // Five early packets stand against a run of only two, so the smaller side is the odd one: the
    // row expects a late block and no high packets.
    NevLowRun manyEarly = LowRun(Ends::AtLevel, 2);
    manyEarly.m_InAGap = manyEarly.m_FromLevel = true;
    manyEarly.m_EarlyCount = 5;
    NevLowRun spikes = LowRun(Ends::AtLevel, 40);
    spikes.m_FromRun = true;
    spikes.m_SpikesCount = 2;
    NevLowRun partFirst = LowRun(Ends::AtLevel, 40);
    partFirst.m_FromRun = true;
    partFirst.m_PartFirstAbove = true;
    // Two readings fit this run and both would report one high packet, so only the class tells
    // which was asked first.
    NevLowRun bothHigh = partFirst;
    bothHigh.m_SpikesCount = 1;
    NevLowRun cut = LowRun(Ends::FileEnd, 20);
    cut.m_LowGoesOn = cut.m_PartsDensity = cut.m_NearerLevel = cut.m_Short = true;
    // Dropping m_Short alone turns the cut run from left in place into a restart, although its
    // count stays at 20.
    NevLowRun longCut = cut;
    longCut.m_Short = false;
    // m_SinceItsStart and m_EarlyCount are both 4, so the restart may lie at the last odd run or
    // the four packets may be early ones. m_NearerLevel, added in the copy below, tips it to the
    // early packets; the high count is 4 either way.
    NevLowRun atItsStart = LowRun(Ends::AtLevel, 40);
    atItsStart.m_FromRun = atItsStart.m_AfterItsStart = atItsStart.m_LowGoesOn = true;
    atItsStart.m_SinceItsStart = 4;
    atItsStart.m_EarlyCount = 4;
    atItsStart.m_EarlyStepsUp = true;
    NevLowRun atItsStartNear = atItsStart;
    atItsStartNear.m_NearerLevel = true;

    // Many rows repeat an earlier one with a flag added or dropped, so a failing row points at
    // that flag. A run in a gap at the end of the file near the level, for instance, is a late
    // block; with m_InAPause added it has no sequence of its own.
    const std::vector<Row> rows = {
        {"a block in a gap, the file back at the level after it",
         Described(With(LowRun(Ends::AtLevel, 200), &NevLowRun::m_InAGap, &NevLowRun::m_FromLevel)),
         NevRunClass::LateBlock},
        {"a block in a gap going on up past the level from amid a pause",
         Described(With(LowRun(Ends::AtLevel, 200), &NevLowRun::m_InAGap, &NevLowRun::m_FromRun,
                        &NevLowRun::m_Apart)),
         NevRunClass::Restart},
        {"a block in a gap at the end of the file, near the level",
         Described(With(LowRun(Ends::FileEnd, 50), &NevLowRun::m_InAGap, &NevLowRun::m_NearLevel)),
         NevRunClass::LateBlock},
        {"the same amid a pause of a dense part: its own sequence to the end",
         Described(With(LowRun(Ends::FileEnd, 50), &NevLowRun::m_InAGap, &NevLowRun::m_NearLevel,
                        &NevLowRun::m_InAPause)),
         NevRunClass::NoSequence},
        {"the same, its sequence going on to the end of the file",
         Described(With(LowRun(Ends::FileEnd, 50), &NevLowRun::m_InAGap, &NevLowRun::m_InAPause,
                        &NevLowRun::m_LowGoesOn)),
         NevRunClass::Restart},
        {"packets among the part's that fit back where they would stand",
         Described(With(LowRun(Ends::AtLevel, 20), &NevLowRun::m_InPlace)), NevRunClass::LeftInPlace},
        {"the same apart from the part (in a pause), nearer the level: left low in place",
         Described(With(LowRun(Ends::AtLevel, 200), &NevLowRun::m_InPlace, &NevLowRun::m_Apart,
                        &NevLowRun::m_NearerLevel)),
         NevRunClass::LeftInPlace},
        {"the same nearer where the part began: a new recording's",
         Described(With(LowRun(Ends::AtLevel, 200), &NevLowRun::m_InPlace, &NevLowRun::m_Apart)),
         NevRunClass::Restart},
        {"one cleared bit puts them back", Described(With(LowRun(Ends::AtLevel, 2), &NevLowRun::m_DamagedLow)),
         NevRunClass::LeftInPlace},
        {"one packet among the part's, a further step back after it", Described(LowRun(Ends::StepBack, 1)),
         NevRunClass::LeftInPlace},
        {"one packet alone below its part, a further step back after it",
         Described(With(LowRun(Ends::StepBack, 1), &NevLowRun::m_Alone, &NevLowRun::m_LowGoesOn)),
         NevRunClass::Restart},
        {"their sequence goes on past the level, then the file jumps back by the step",
         Described(With(LowRun(Ends::AtLevel, 20), &NevLowRun::m_FromRun, &NevLowRun::m_JumpsBack)),
         NevRunClass::LeftInPlace},
        {"their sequence goes on past the level and never jumps back",
         Described(With(LowRun(Ends::AtLevel, 20), &NevLowRun::m_FromRun)), NevRunClass::Restart},
        {"a further step back, the low packets not going on", Described(LowRun(Ends::StepBack, 3)),
         NevRunClass::NoSequence},
        {"early packets before a restart's step", Described(early), NevRunClass::EarlyBefore, 3},
        {"the same amid a pause of a dense part: the restart stands", Described(earlyInAPause),
         NevRunClass::Restart},
        {"the same, one bit high in each", Described(earlyOneBit), NevRunClass::EarlyBefore, 3},
        {"more early packets than the late run after them: the run is odd", Described(manyEarly),
         NevRunClass::LateBlock},
        {"two spikes before a restart's step", Described(spikes), NevRunClass::SpikesBefore, 2},
        {"the part's first packet far above the packets after it", Described(partFirst),
         NevRunClass::PartFirstAbove, 1},
        {"spikes are looked at before the part's first packet", Described(bothHigh), NevRunClass::SpikesBefore, 1},
        {"a new recording's first packets written late, just below where its part began",
         Described(With(LowRun(Ends::AtLevel, 60), &NevLowRun::m_InAGap, &NevLowRun::m_LeadsPart,
                        &NevLowRun::m_Apart)),
         NevRunClass::LateBlock},
        {"one channel's packets among the others', the file going on far denser after them",
         Described(With(LowRun(Ends::AtLevel, 500), &NevLowRun::m_FromLevel, &NevLowRun::m_NearRun,
                        &NevLowRun::m_AfterDenser, &NevLowRun::m_NearerLevel)),
         NevRunClass::LeftInPlace},
        {"the same nearer where the part began (far sparser than a recording's density drifts)",
         Described(With(LowRun(Ends::AtLevel, 500), &NevLowRun::m_FromLevel, &NevLowRun::m_NearRun,
                        &NevLowRun::m_AfterDenser)),
         NevRunClass::LeftInPlace},
        {"the same without the denser packets after them (or a drifting density): their own sequence",
         Described(With(LowRun(Ends::AtLevel, 500), &NevLowRun::m_FromLevel, &NevLowRun::m_NearRun)),
         NevRunClass::Restart},
        {"a part that keeps no order breaks no clock", Described(With(LowRun(Ends::AtLevel, 20),
                                                                      &NevLowRun::m_FromRun,
                                                                      &NevLowRun::m_PartInNoOrder)),
         NevRunClass::NoSequence},
        {"the file cut inside a short run at the part's density, nearer the level", Described(cut),
         NevRunClass::LeftInPlace},
        {"the same run longer than a writer's damage: a last recording", Described(longCut), NevRunClass::Restart},
        {"a restart carrying on from the odd run before it", Described(atItsStart), NevRunClass::RestartAtItsStart,
         4},
        {"the same where high packets would do, the run nearer the level", Described(atItsStartNear),
         NevRunClass::EarlyBefore, 4},
    };
    for (const Row& row : rows) {
        const NevRunReading got = ClassifyNevLowRun(row.run);
        // Comparing texts makes a failure print the class in words.
        EXPECT_STREQ(Name(got.m_Class), Name(row.want)) << row.what;
        // Counts packets before the run, not those in it: the row of early packets expects 3 for a
        // run of 40.
        EXPECT_EQ(got.m_HighCount, row.high) << row.what;
    }
}

// Each predicate alone: a late block needs a gap; a run at the level that
// its own sequence carries past the level is no late block and not left in
// place; early packets before a restart need to step up.
TEST(NevClockClassTest, EachPredicateReadsOnlyItsOwnClass)
{
    // This run and the next two have five packets each and differ only in flags: gap has m_InAGap
    // and m_FromLevel, among has m_FromLevel alone, and own has m_FromRun alone.
    const NevLowRun gap = Described(With(LowRun(Ends::AtLevel, 5), &NevLowRun::m_InAGap, &NevLowRun::m_FromLevel));
    EXPECT_TRUE(IsNevLateBlock(gap));
    EXPECT_TRUE(IsNevLeftInPlace(gap)); // the file comes back: the late block is asked first
    const NevLowRun among = Described(With(LowRun(Ends::AtLevel, 5), &NevLowRun::m_FromLevel));
    EXPECT_FALSE(IsNevLateBlock(among));
    EXPECT_TRUE(IsNevLeftInPlace(among));
    const NevLowRun own = Described(With(LowRun(Ends::AtLevel, 5), &NevLowRun::m_FromRun));
    EXPECT_FALSE(IsNevLateBlock(own));
    EXPECT_FALSE(IsNevLeftInPlace(own));
    EXPECT_TRUE(IsNevOwnSequence(own));
    // A bare run that ends in a further step back shows no packets going on in sequence. In the
    // next check m_LowGoesOn shows just that, even though the file ends.
    EXPECT_FALSE(IsNevOwnSequence(LowRun(Ends::StepBack, 5)));
    EXPECT_TRUE(IsNevOwnSequence(With(LowRun(Ends::FileEnd, 5), &NevLowRun::m_LowGoesOn)));

    // The copy is built up field by field, so each check below rests on the fields set before it
    // and the order has to stay.
    NevLowRun early = own;
    early.m_EarlyCount = 2;
    EXPECT_TRUE(IsNevEarlyBeforeAnOddRun(early));
    // The same two early packets are enough before an odd run, but before a restart they must also
    // step up.
    EXPECT_FALSE(IsNevEarlyBeforeARestart(early));
    early.m_EarlyStepsUp = true;
    EXPECT_TRUE(IsNevEarlyBeforeARestart(early));
    early.m_InAPause = true;
    EXPECT_FALSE(IsNevEarlyBeforeARestart(early));
    // Amid a pause two early packets were refused just above; a single one is still accepted.
    early.m_EarlyCount = 1;
    EXPECT_TRUE(IsNevEarlyBeforeARestart(early));
    // The steps above changed only the copy, so own still has no spikes and no high first packet.
    EXPECT_FALSE(IsNevSpikesBefore(own));
    EXPECT_FALSE(IsNevPartFirstAbove(own));
}

} // namespace

namespace {

// A file whose packets stand in no order at all (timestamps at random over
// ten minutes) shows no step back that a clock restart would make: it keeps
// one clock, every packet placed by its own timestamp, so none is pushed
// past the last tick a timestamp can hold.
TEST(NevClockPlanOrder, PacketsAtRandomKeepOneClock)
{
    // About half of all neighbours at random step back. Were each such step a restart, the parts
    // laid end to end would soon overflow: 200 parts of 12,000,000 ticks already exceed
    // 2,147,483,647, the largest 32-bit timestamp.
    for (const size_t count : {1000u, 20000u, 200000u}) {
        // A new generator with the same seed for each size keeps failures repeatable and makes the
        // shorter lists the beginning of the longer ones.
        std::mt19937 random(5);
        std::vector<int32_t> stamps(count);
        for (int32_t& t : stamps)
            t = static_cast<int32_t>(random() % (600 * 30000));
        const NevClockPlan plan = PlanNevClock(stamps, {}, 30000);
        EXPECT_EQ(plan.m_Restarts.size(), 0u) << count << " packets";
    }
}

} // namespace
