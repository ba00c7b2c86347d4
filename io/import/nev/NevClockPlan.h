#pragma once

// Where the clock of a NEV file restarts, and the packets whose timestamps
// are out of step with the packets around them: a first pass over the
// timestamps alone, before the packets are read.
//
// The two errors are not alike: a restart missed leaves the packets of the
// second recording at their own timestamps (and the data report names
// them), while a restart taken where there is none moves every later packet
// of the file by the length of the recording so far. So the clock restarts
// only where the file shows it: the packets after the step back go on in
// their own sequence and do not come back to where the file was before it.
// Otherwise the file has one clock, and the packets out of step are odd
// ones, placed by their own timestamps and named in the data report.
//
// Real files hold packets a few ticks out of order (neighbours swapped): a
// step back of up to a hundredth of a second is sorted where it stands.
// Past that, a step back starts a run of low packets, in sequence among
// themselves (read past single packets far from both neighbours: damaged
// ones). DescribeNevLowRun describes it in a plain value, NevLowRun, with
// what the packets just before it show (a short run of them may be early or
// damaged high: the packets from the step on carry on from where the file
// was before them); one predicate a class reads the value, and
// ClassifyNevLowRun picks the class. Where both runs would do, the fewer
// packets are the odd ones.
//
// The packet just before a restart is the new part's first one, damaged
// high, where it stands far from the level before it (further than a
// second and than twice the widest step of its part), and one flipped bit
// puts it at or below the first packet after it. Packets of zero bytes
// alone (a page an unclean shutdown left unwritten) carry nothing and are
// not among the timestamps planned.

#include <cstddef>
#include <cstdint>
#include <vector>

// Packets next to one another, from m_First (from 0), m_Count of them.
struct NevPacketRun {
    int64_t m_First = 0;
    int64_t m_Count = 0;
};
// Adds the packet to the runs, ascending.
void AddToNevRuns(std::vector<NevPacketRun>& runs, int64_t packet);

// Packets placed by their own timestamps and named in the data report.
struct NevOddRun {
    int64_t m_First = 0; // its first packet, from 0
    int64_t m_Count = 0;
    int64_t m_Stamp = 0;   // of its first packet
    // Where the clock stood before it (the last timestamp in sequence) and
    // the timestamp of the packet after it; -1: none.
    int64_t m_Before = -1;
    int64_t m_After = -1;
    bool m_PartStart = false; // m_Before < 0 of a clock part after the first
    // m_Before is the timestamp of the packet just before it, itself out of
    // time order (the run's high packets came after a low run), not where
    // the clock stood.
    bool m_BeforeOdd = false;
    // Packets that stay in the clock of the packets before the run, and
    // would be a recording of their own had the clock restarted at
    // m_FollowingFrom (a packet, from 0): m_Following of them, up to the next
    // restart or the end of the file. m_EndsTheFile: the run itself, the file
    // ending before it comes back to where it was; else the packets after
    // early ones (a recording's last packets, had the clock restarted after
    // them), or a run whose own sequence went on past the level among the
    // part's packets (or that one cleared bit above all of it puts back)
    // and the packets after it. 0: none.
    int64_t m_Following = 0;
    int64_t m_FollowingFrom = -1;
    bool m_ToTheEnd = false; // they go on to the end of the file
    bool m_EndsTheFile = false;
};
// How many runs of odd packets the data report names one by one.
constexpr size_t kNevListedOddRuns = 20;

struct NevClockPlan {
    std::vector<int64_t> m_Restarts; // packets, from 0, ascending
    // The first kNevListedOddRuns runs of odd packets (ascending), and how
    // many runs and packets are odd in all.
    std::vector<NevOddRun> m_Odd;
    int64_t m_OddRuns = 0;
    int64_t m_OddPackets = 0;
};

// stamps: the timestamps read, in file order; skipped: the packets whose
// timestamp was not read, left out of stamps (they take no part in the
// plan); resolution: ticks a second.
NevClockPlan PlanNevClock(const std::vector<int32_t>& stamps, const std::vector<NevPacketRun>& skipped,
                          uint32_t resolution);

// The clock part so far, where the plan meets a step back (indices are into
// the timestamps planned).
struct NevPartSoFar {
    int64_t m_Start = 0;  // its first packet
    int64_t m_First = 0;  // its first timestamp in sequence
    int64_t m_Level = -1; // where the file is: the last timestamp in sequence
    // The levels of its packets in sequence, ascending.
    std::vector<int64_t> m_Levels;
    // The last packet taken in sequence, the level and the widest step
    // between packets in sequence before it, and the widest step now.
    int64_t m_LastTaken = -1;
    int64_t m_LevelBefore = -1;
    int64_t m_WidestBefore = 0;
    int64_t m_Widest = 0;
    // Runs of packets out of step named since it began, and their packets.
    int64_t m_OddRuns = 0;
    int64_t m_OddPackets = 0;
    // The last low run of the part read as odd, if the file came back to
    // the level after it and no other was read since (m_From < 0: none):
    // m_From..m_To-1, its last timestamp in sequence, its mean step (-1: one
    // packet, the run after it gives the step), and whether a late block of
    // the part can be it (a run in a gap of the part, above its first
    // packet, within 30 s of the level).
    struct LastOdd {
        int64_t m_From = -1;
        int64_t m_To = -1;
        int64_t m_Top = 0;
        int64_t m_Step = 0;
        bool m_CanBeLate = false;
    };
    LastOdd m_LastOdd;
};

// A run of packets below the level, and what the packets around it show.
struct NevLowRun {
    enum class Ends {
        AtLevel,  // packets at the level follow it
        StepBack, // a further step back
        FileEnd,
    };
    int64_t m_Count = 0;   // its packets in sequence
    int64_t m_Packets = 0; // its packets with those read past: from its first to the one after it
    int64_t m_Top = 0;     // its last timestamp in sequence
    int64_t m_Step = 0;    // the mean step between its packets in sequence
    Ends m_Ends = Ends::FileEnd;
    bool m_InAGap = false;     // no packet of its part lies between its first and last
    bool m_NearLevel = false;  // above its part's first packet (or of one timestamp), at most 30 s below the level
    bool m_Alone = false;      // one packet below every packet of its part, a further step back after it
    // One cleared bit, set again, puts it between the packets around it: the
    // same bit in each (not a bit above all of them where the run starts an
    // ordinary step from zero, as a new recording does); or its own in each of two side by side, each then an
    // ordinary step on from the level or the one before; or its own in each
    // of packets standing apart, with sound ones at the level between them.
    bool m_DamagedLow = false;
    // The same cleared bit stands above every packet of the run: any packets
    // as low have it clear, so a new recording that pauses after them would
    // read the same.
    bool m_DamagedAboveRun = false;
    // Ends::AtLevel, the packet at the level after it: an ordinary step
    // from the level (as after a block taken from a gap below); where the
    // run's packets would stand had their timestamps not come out low (the
    // run fits between the level and it, leaving no wider step than the
    // part's widest); an ordinary step from the run's last packet (its own
    // sequence going on).
    bool m_FromLevel = false;
    bool m_InPlace = false;
    bool m_FromRun = false;
    bool m_NearRun = false; // a wide step of the run's own (64 mean steps) from its last packet
    // The part's own first packets, written late (after the part's later
    // ones): in a gap of the part, of its density, it ends at most an
    // ordinary step of its own (and the jitter) below the part's first
    // packet, and the file comes back to the level after it (at the level
    // or above), the part's later packets standing above its first (or,
    // within one of its mean
    // steps of the part's first packet, it ends the file within 30 s of the
    // level).
    bool m_LeadsPart = false;
    // Ends::AtLevel, among the part's packets, the packet after it an
    // ordinary step from the level: the part holds far more packets over the
    // run's span than the run, and the packets after it (as many steps as
    // the run holds, or to the end of the file; in sequence) are far denser
    // than the run and no sparser than the part. So are one channel's
    // packets among the others', written late (its buffer flushed late): the
    // file goes back to all channels' packets, not on in the run's own
    // sequence. Far: beyond what a count or the median of n random steps
    // varies by (some 1/sqrt(n) of it; six times that), and, where the run
    // stands nearer where the part began than the level, beyond what a
    // recording's density drifts (twice). Median steps, which
    // pauses and bursts leave be; where no packet follows, the part's count
    // alone. (Looked for only where it decides: the file coming back
    // otherwise and the run no damage.)
    bool m_AfterDenser = false;
    // Packets out of place that came up past the level in their sequence:
    // before they have gone on past the level for more packets than the
    // part holds, the file jumps up by as much as puts the run's first
    // packet back at the level (within an ordinary step of the part's own
    // density; the run no sparser than the part), the file going on in
    // sequence on both sides of the jump (no single damaged packet).
    bool m_JumpsBack = false;
    bool m_OneStamp = false;  // all its packets at one timestamp (zeroed ones)
    bool m_InAPause = false;  // in a pause of a dense part, further than an ordinary step from both its ends
    bool m_Apart = false;     // below its part's first packet for more than a short run, or after a pause of a dense part
    bool m_LowGoesOn = false; // its packets and the low ones after a further step back go on in sequence for more than a short run, or to the end of the file
    // The part keeps no order for a step back to break: more of its packets
    // were out of step, in more than one run, than stand in sequence
    // (packets at random).
    bool m_PartInNoOrder = false;
    // At the part's density (its mean step within a few of the part's), and
    // nearer the level than the part's first packet: where packets left low
    // stand, not where a clock started again from zero lands.
    bool m_PartsDensity = false;
    bool m_NearerLevel = false;
    // No more packets than a writer's damage leaves in place at a time: a
    // file cut inside a longer run cannot be told from a last recording that
    // ends below where the one before it stood, and a restart is read there.
    bool m_Short = false;
    // Ends::AtLevel, its sequence gone on past the level: the file ends
    // within the packets in which a jump back (m_JumpsBack) is looked for.
    bool m_CutBeforeBack = false;
    // Its packets carry on from the part's last odd run that the file came
    // back to the level after (NevPartSoFar::m_LastOdd), one packet or a run
    // no late block of the part can be, the file in sequence since: no step
    // back, an ordinary step at that run's density, the two runs of one
    // density. They are one recording's, and the m_SinceItsStart packets
    // between them the recording's before it, written late.
    bool m_AfterItsStart = false;
    int64_t m_SinceItsStart = 0;
    // Does the file come back to where it was after the run? (NevRunComesBack;
    // one channel's packets written late among the others' come back,
    // whatever their number.)
    bool m_ComesBack = false;

    // The packets just before the run, above it: were they the odd ones?
    // The run carries on from packet k + m_CarriesOnFrom (0; 1 where k is
    // damaged low, below the packet after it; 2 where that one is damaged
    // high); the packets before it are named with the high ones.
    int64_t m_CarriesOnFrom = 0;
    // - Early: m_EarlyCount packets (0: none) up to the run after which the
    //   run carries on from where the file stood before them (from the run's
    //   first packet, or from the second where the first is out of step
    //   below it), the run coming up nowhere among them (they were taken
    //   from where the packets after them leave a gap); m_EarlyStepsUp: the
    //   first of them more than the jitter above the packet before it;
    //   m_EarlyOneBit: one bit, cleared, puts each of them back between the
    //   packet before them and the run's first.
    int64_t m_EarlyCount = 0;
    bool m_EarlyStepsUp = false;
    bool m_EarlyOneBit = false;
    // - Spikes: m_SpikesCount (1 or 2; 0: none) packets above the packets
    //   on both sides of them, one of them more than a second above, after
    //   which the file goes on where it was before them (within the jitter).
    int64_t m_SpikesCount = 0;
    // - The part's first packet, above the packets that carry on in
    //   sequence from the run for more than a short run (or, a second back
    //   or less, to the end of the file).
    bool m_PartFirstAbove = false;
};

// What the file shows after a low run: it comes back to where it was where
// the packet at the level follows from the level after a block taken from a
// gap below, or where the run fits back in place before it (one apart from
// its part, m_Apart, only nearer the level than where the part began), and
// the run's own sequence does not go on there; one channel's packets written
// late among the others' (m_AfterDenser) come back; where both could be (or
// where the run went on past the level and the file then jumps back up:
// m_JumpsBack), only the file's showing that the run is apart from its part
// makes the run's sequence go on. Where neither could be, a run among the
// part's packets that its own sequence can have gone on from (m_NearRun) is
// no late block nor packets left in place: its sequence goes on; one in a
// gap comes back unless it is apart from its part for more than a short run.
// DescribeNevLowRun keeps the answer in m_ComesBack.
bool NevRunComesBack(const NevLowRun& r);

// The low run from packet k on (stamps[k] below part.m_Level), described;
// *end: the packet after it. resolution: ticks a second.
NevLowRun DescribeNevLowRun(const std::vector<int32_t>& stamps, int64_t k, const NevPartSoFar& part,
                            uint32_t resolution, int64_t* end);

// One predicate a class; each reads the value alone.
//
// Packets a writer wrote late (a buffered block, a run of zeroed
// timestamps), taken from the gap of the part's packets that they fit,
// whatever their number: the part's own first packets (m_LeadsPart), or
// the file comes back to the level after them, or
// (at a further step back or the end of the file) they lie above the
// part's first packet and at most 30 s below the level, and not amid a
// pause of a dense part (a block leaves a gap of its own size).
bool IsNevLateBlock(const NevLowRun& r);
// Packets out of place among the part's packets (damaged low, their
// timestamps come out low): one packet (but one alone below its part), a
// run damaged by one cleared bit, or a run after which the file comes back
// to the level; or the file cut inside the run (it ends within the run, or
// before a jump back up could be seen) where the run stands at the part's
// density, nearer the level than where the part began: it could as well be
// damage as a new recording, and one clock moves nothing.
bool IsNevLeftInPlace(const NevLowRun& r);
// A sequence of its own: two low packets or more (or one alone below its
// part) whose sequence goes on past the level, or below it for more than a
// short run, or to the end of the file, or on from a further step back (a
// short part). A restart after which a single packet ends the file is not
// taken: one packet tells nothing, and it is placed by its own timestamp.
// Nor is one in a part that keeps no order.
bool IsNevOwnSequence(const NevLowRun& r);
// A restart inside a late block (the old recording's last packets written
// after the new one's first): a restart whose packets carry on from the
// new recording's first ones, read as odd before, and go on in their own
// sequence for more than a short run (or to the end of the file); the
// clock restarts where those start.
bool IsNevRestartInsideALateBlock(const NevLowRun& r);
// The early packets before a run that is no restart: any of them.
bool IsNevEarlyBeforeAnOddRun(const NevLowRun& r);
// The early packets before a restart's step: they step up from the packet
// before them, and are one packet, or are not amid a pause of a dense part
// (where the restart lands amid one, several high packets are odd only
// where one bit, cleared, puts each back: damaged high).
bool IsNevEarlyBeforeARestart(const NevLowRun& r);
// One or two spikes before the run, damaged high.
bool IsNevSpikesBefore(const NevLowRun& r);
// The part's first packet, damaged high.
bool IsNevPartFirstAbove(const NevLowRun& r);

enum class NevRunClass {
    LateBlock,   // written late: placed by their own timestamps, named
    LeftInPlace, // timestamps come out low: placed by their own timestamps, named
    NoSequence,  // neither, but no sequence of its own either: placed by their own timestamps, named
    // The packets just before the run are the odd ones:
    EarlyBefore,    // early ones
    SpikesBefore,   // one or two damaged high
    PartFirstAbove, // the part's first, damaged high
    Restart,        // the clock restarts at the run's first packet
    // The clock restarts at the part's last odd run (m_LastOdd), the
    // m_HighCount packets between it and the run written late.
    RestartAtItsStart,
};
struct NevRunReading {
    NevRunClass m_Class = NevRunClass::Restart;
    int64_t m_HighCount = 0; // the packets just before the run that are odd
};
// The class of the run: late, left in place, else a restart where its own
// sequence goes on (else named); the packets before it are the odd ones
// where they are early, spikes or the part's first, and (the run not being
// a restart) no more than the run's packets.
NevRunReading ClassifyNevLowRun(const NevLowRun& r);
