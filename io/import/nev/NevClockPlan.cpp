#include "io/import/nev/NevClockPlan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace {

// The counts below share one figure, the longest run of packets out of step
// that damage or a writer leaves in a file (a recording's own sequence is
// told from such a run only past it), and differ in what they bound.
//
// How many packets at most a run left low in place or damaged holds: a
// longer run below where its part began, or one cut by the end of the file,
// is no such run.
constexpr int64_t kLeftLowPackets = 32;

// How many packets in sequence at least (beyond a short run) show a
// recording's own sequence: low packets going on for longer, or the packets
// after a part's first one, are a recording of their own.
constexpr int64_t kOwnSequencePackets = kLeftLowPackets;

// How many packets before a low run at most may be early or damaged high
// ones: no more than a run left out of step holds (and so the reach within
// which a run read before may still be taken back).
constexpr int64_t kEarlyPackets = kLeftLowPackets;

// How many packets from a run's first at least the file is looked at for a
// jump back up to the level (beside the part's own packets): as far as a run
// left low in place reaches.
constexpr int64_t kJumpBackPackets = kLeftLowPackets;

// How many seconds late at most a writer writes packets (it holds them in
// a buffer of seconds); a run of low packets that no packets returning to
// the level follow, lying further below it, is no late one.
constexpr int64_t kLatestPackets = 30;

// How many mean steps of a part or a run at most (beside the jitter) an
// ordinary step between two of its packets takes.
constexpr int64_t kOrdinarySteps = 8;

// How many mean steps of a part or a run at most a wide step takes.
constexpr int64_t kWideSteps = 64;

// How many times sparser than the packets around it a run must be at least
// to be some channels' packets among the others' rather than a recording of
// its own: a recording's rate drifts by some tens of per cent along it and
// from one recording to the next (0.7-1.3 times; 1.3 / 0.7 < 2).
constexpr double kDensityDrift = 2.0;

// How many mean steps of a part at least (and more than a second) a pause of
// a dense part takes.
constexpr int64_t kPauseSteps = 200;

// The scale of a file's clock: a step back of up to a hundredth of a second
// is neighbours swapped.
struct Scale {
    explicit Scale(uint32_t resolution)
        : jitter(std::max<int64_t>(1, resolution / 100)), second(std::max<int64_t>(1, resolution)),
          latest(kLatestPackets * second)
    {
    }
    int64_t jitter;
    int64_t second;
    int64_t latest;
};

// Does one flipped bit of the timestamp put it at or below the limit?
bool OneBitAtOrBelow(int64_t stamp, int64_t limit)
{
    for (int bit = 0; bit < 31; ++bit)
        if ((stamp ^ (int64_t{1} << bit)) <= limit)
            return true;
    return false;
}

// Is one bit of the timestamp, set (or clear), of a value from lo to hi?
// (Flipping it moves the timestamp by that value.)
bool OneBitWithin(int64_t stamp, int64_t lo, int64_t hi, bool set)
{
    for (int64_t b = static_cast<int64_t>(std::bit_ceil(static_cast<uint64_t>(std::max<int64_t>(lo, 1))));
         b <= hi && b <= (int64_t{1} << 30); b <<= 1)
        if (((stamp & b) != 0) == set)
            return true;
    return false;
}

// The median of the values (reordered); 0 of none.
int64_t Median(std::vector<int64_t>& values)
{
    if (values.empty())
        return 0;
    const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), mid, values.end());
    return *mid;
}

} // namespace

void AddToNevRuns(std::vector<NevPacketRun>& runs, int64_t packet)
{
    if (!runs.empty() && runs.back().m_First + runs.back().m_Count == packet)
        ++runs.back().m_Count;
    else
        runs.push_back({packet, 1});
}

bool NevRunComesBack(const NevLowRun& r)
{
    if (r.m_Ends != NevLowRun::Ends::AtLevel)
        return false;
    // Some channels' packets a writer held, among the others'.
    if (!r.m_InAGap && r.m_FromLevel && r.m_AfterDenser)
        return true;
    // A run apart from its part fits back in place where packets left low
    // stand: nearer the level than where the part began.
    const bool fits = (r.m_InPlace && (!r.m_Apart || r.m_NearerLevel)) || (r.m_InAGap && r.m_FromLevel);
    if (r.m_FromRun)
        return (fits || r.m_JumpsBack) && !r.m_Apart;
    if (fits)
        return true;
    if (!r.m_InAGap)
        return r.m_FromLevel && !r.m_NearRun;
    return !r.m_Apart || r.m_Count <= kLeftLowPackets || r.m_OneStamp;
}

bool IsNevLateBlock(const NevLowRun& r)
{
    return r.m_InAGap &&
           (r.m_LeadsPart || (r.m_Ends == NevLowRun::Ends::AtLevel ? r.m_ComesBack : r.m_NearLevel && !r.m_InAPause));
}

bool IsNevLeftInPlace(const NevLowRun& r)
{
    if ((r.m_Count < 2 && !r.m_Alone) || r.m_DamagedLow || r.m_ComesBack)
        return true;
    // The file cut inside the run.
    const bool cut = r.m_Ends == NevLowRun::Ends::FileEnd ? !r.m_InAGap : r.m_CutBeforeBack;
    return cut && r.m_PartsDensity && r.m_NearerLevel && !r.m_Apart && r.m_Short;
}

bool IsNevOwnSequence(const NevLowRun& r)
{
    return !r.m_PartInNoOrder && (r.m_Ends == NevLowRun::Ends::AtLevel || r.m_LowGoesOn);
}

bool IsNevRestartInsideALateBlock(const NevLowRun& r) { return r.m_AfterItsStart && r.m_LowGoesOn; }

bool IsNevEarlyBeforeAnOddRun(const NevLowRun& r) { return r.m_EarlyCount > 0; }

bool IsNevEarlyBeforeARestart(const NevLowRun& r)
{
    return r.m_EarlyCount > 0 && r.m_EarlyStepsUp && (r.m_EarlyCount == 1 || !r.m_InAPause || r.m_EarlyOneBit);
}

bool IsNevSpikesBefore(const NevLowRun& r) { return r.m_SpikesCount > 0; }

bool IsNevPartFirstAbove(const NevLowRun& r) { return r.m_PartFirstAbove; }

NevRunReading ClassifyNevLowRun(const NevLowRun& r)
{
    const bool late = IsNevLateBlock(r);
    const bool inPlace = IsNevLeftInPlace(r);
    const bool restart = !late && !inPlace && IsNevOwnSequence(r);
    NevRunReading high{NevRunClass::Restart, 0};
    if (restart ? IsNevEarlyBeforeARestart(r) : IsNevEarlyBeforeAnOddRun(r))
        high = {NevRunClass::EarlyBefore, r.m_EarlyCount};
    else if (IsNevSpikesBefore(r))
        high = {NevRunClass::SpikesBefore, r.m_SpikesCount};
    else if (IsNevPartFirstAbove(r))
        high = {NevRunClass::PartFirstAbove, 1};
    // A restart inside a late block. Where the packets before the run would
    // do as high ones too (one clock, the file at the run's level before
    // them), the restart is taken only where the run lies nearer where the
    // part began than the level: where a clock started again lands, not a
    // channel or block a writer held.
    if (restart && IsNevRestartInsideALateBlock(r) &&
        (high.m_HighCount == 0 || (high.m_HighCount == r.m_SinceItsStart && !r.m_NearerLevel)))
        return {NevRunClass::RestartAtItsStart, r.m_SinceItsStart};
    // Where both runs would do, the fewer packets are the odd ones.
    if (!restart && (high.m_HighCount == 0 || r.m_Packets <= high.m_HighCount))
        return {late ? NevRunClass::LateBlock : inPlace ? NevRunClass::LeftInPlace : NevRunClass::NoSequence, 0};
    return high;
}

namespace {

// What the packets just before the low run k..j-1 show (NevLowRun's
// m_Early*, m_SpikesCount, m_PartFirstAbove).
void DescribeHighBefore(const std::vector<int32_t>& stamps, int64_t k, int64_t j, const NevPartSoFar& part,
                        const Scale& scale, NevLowRun& run)
{
    const int64_t jitter = scale.jitter;
    const int64_t m = static_cast<int64_t>(stamps.size());
    const int64_t level = part.m_Level;
    auto s = [&](int64_t i) { return int64_t{stamps[static_cast<size_t>(i)]}; };
    auto low = [&](int64_t i) { return s(i) + jitter < level; };
    // The packets before the run. A run of high packets before k, a step up
    // from the packet before them, after which the run carries on from where
    // the file stood before them. (Packet k itself may be damaged low, out of
    // step below the packet after it, or below the one after a packet
    // damaged high: the run carries on from that one, packet f.)
    const int64_t partStart = part.m_Start;
    int64_t f = k;
    if (k + 1 < m && s(k + 1) > s(k) + jitter && low(k + 1))
        f = k + 1;
    else if (k + 2 < m && !low(k + 1) && s(k + 2) > s(k) + jitter && low(k + 2))
        f = k + 2;
    run.m_CarriesOnFrom = f - k;
    const int64_t from = s(f);
    int64_t h = k - 1;
    while (h > partStart && k - h <= kEarlyPackets && s(h - 1) > from + jitter)
        --h;
    if (h > partStart && k - h <= kEarlyPackets && s(h - 1) <= from + jitter) {
        // Early packets were taken from where the packets after them leave
        // a gap; a restart's packets come up among them. Packets damaged
        // high leave no gap: they are a few among the part's sound packets
        // (fewer than it holds before them), the part's packet just below
        // where the run carries on from stands an ordinary step below it
        // (the file went on where it was), and each is one cleared bit from
        // standing between the two.
        bool comeUpAmong = false;
        for (int64_t i = k; !comeUpAmong && i <= j && i < m && s(i) + jitter < level; ++i)
            comeUpAmong = s(i) > s(h) && s(i) < level;
        bool fromGap = !comeUpAmong;
        if (comeUpAmong && k - h < h - partStart) {
            const std::vector<int64_t>& levels = part.m_Levels;
            const auto taken = static_cast<int64_t>(levels.size());
            const int64_t partStep = taken > 1 ? (levels.back() - levels.front()) / (taken - 1) : 0;
            const auto below = std::upper_bound(levels.begin(), levels.end(), from + jitter);
            const int64_t stood = below == levels.begin() ? -1 : *(below - 1);
            fromGap = stood >= 0 && from - stood <= jitter + kOrdinarySteps * partStep;
            for (int64_t i = h; fromGap && i < k; ++i)
                fromGap = OneBitWithin(s(i), s(i) - from - jitter, s(i) - stood + jitter, true);
        }
        if (fromGap) {
            run.m_EarlyCount = k - h;
            run.m_EarlyStepsUp = s(h) > s(h - 1) + jitter;
            // Do packets h..k-1 share a set bit that, cleared, puts each of
            // them between the packet before them and the one after?
            // (Asked only where it decides.)
            for (int bit = 0; run.m_EarlyStepsUp && k - h > 1 && run.m_InAPause && !run.m_EarlyOneBit && bit < 31;
                 ++bit) {
                const int64_t b = int64_t{1} << bit;
                bool all = true;
                for (int64_t i = h; i < k && all; ++i)
                    all = (s(i) & b) != 0 && s(i) - b + jitter >= s(h - 1) && s(i) - b <= s(k) + jitter;
                run.m_EarlyOneBit = all;
            }
        }
    }
    // One or two packets above the packets on both sides of them, one of
    // them more than a second above, after which the file goes on where it
    // was before them (within the jitter): damaged high.
    for (int64_t d = k - 1; run.m_SpikesCount == 0 && part.m_LastTaken == k - 1 && d > partStart && k - d <= 2;
         --d) {
        bool spikes = std::abs(s(d - 1) - from) <= jitter;
        bool far = false;
        for (int64_t i = d; i < k && spikes; ++i) {
            spikes = s(i) > std::max(s(d - 1), from) + jitter;
            far = far || s(i) > s(d - 1) + scale.second;
        }
        if (spikes && far)
            run.m_SpikesCount = k - d;
    }
    // The first packet of the part, above the packets that carry on in
    // sequence from k for more than a short run (or, a second back or
    // less, to the end of the file).
    if (k == partStart + 1) {
        int64_t c = k + 1;
        while (c < m && c - k <= kOwnSequencePackets && s(c) + jitter >= s(c - 1))
            ++c;
        run.m_PartFirstAbove = c - k > kOwnSequencePackets || (c == m && level - s(k) <= scale.second);
    }
}

} // namespace

NevLowRun DescribeNevLowRun(const std::vector<int32_t>& stamps, int64_t k, const NevPartSoFar& part,
                            uint32_t resolution, int64_t* end)
{
    const Scale scale(resolution);
    const int64_t jitter = scale.jitter;
    const int64_t m = static_cast<int64_t>(stamps.size());
    const int64_t level = part.m_Level;
    const int64_t widest = part.m_Widest;
    const std::vector<int64_t>& levels = part.m_Levels;
    auto s = [&](int64_t i) { return int64_t{stamps[static_cast<size_t>(i)]}; };
    auto low = [&](int64_t i) { return s(i) + jitter < level; };
    NevLowRun run;
    // The low run: packets in sequence among themselves below the level,
    // read past one packet out of step with both neighbours.
    int64_t j = k;
    int64_t count = 0;
    int64_t top = -1;
    while (j < m) {
        if (low(j) && (top < 0 || s(j) + jitter >= top)) {
            top = s(j);
            ++count;
            ++j;
        } else if (top >= 0 && j + 1 < m && low(j + 1) && s(j + 1) + jitter >= top) {
            ++j;
        } else {
            break;
        }
    }
    *end = j;
    run.m_Count = count;
    run.m_Packets = j - k;
    run.m_Ends = j == m ? NevLowRun::Ends::FileEnd
                 : !low(j) && (j + 1 == m || !low(j + 1)) ? NevLowRun::Ends::AtLevel
                                                          : NevLowRun::Ends::StepBack;
    const bool back = run.m_Ends == NevLowRun::Ends::AtLevel;
    // No packet of the part in sequence between the run's first and last:
    // the part's first one above the run's first stands at or above its
    // last.
    const auto below = std::upper_bound(levels.begin(), levels.end(), s(k));
    run.m_InAGap = below == levels.end() || *below >= top;
    run.m_OneStamp = top == s(k);
    run.m_NearLevel =
        (s(k) + jitter >= part.m_First || (count > 1 && run.m_OneStamp)) && level - top <= scale.latest;
    // One packet followed by a further step back, below every packet of
    // its part.
    run.m_Alone = count == 1 && !back && j < m && s(k) + jitter < part.m_First;
    // (More than one run: one run is a block or a run left low.)
    run.m_PartInNoOrder = part.m_OddRuns > 1 && part.m_OddPackets > static_cast<int64_t>(levels.size());
    // The packet at the level after it: an ordinary step (the jitter and a
    // few mean steps) from the level?
    const auto parts = static_cast<int64_t>(levels.size());
    const int64_t partStep = parts > 1 ? (levels.back() - levels.front()) / (parts - 1) : 0;
    const int64_t runStep = count > 1 ? (top - s(k)) / (count - 1) : 0;
    run.m_Top = top;
    run.m_Step = runStep;
    if (back)
        run.m_FromLevel = s(j) - level <= jitter + kOrdinarySteps * std::max(partStep, runStep);
    // One packet but one alone is left in place whatever the file shows
    // around it, and no fewer packets before it can be the odd ones: the
    // rest is looked for only in runs that it can decide, as a file out of
    // time order holds single low packets by the hundred thousand.
    if (count < 2 && !run.m_Alone)
        return run;
    // In a part that keeps no order the run is no restart, nor are the
    // packets before it the odd ones rather than it, whatever the file shows
    // around it.
    if (run.m_PartInNoOrder)
        return run;
    // One cleared bit, set again, puts each of its packets between the
    // packets around the run, an ordinary step from the level on.
    for (int bit = 0; back && !run.m_InAGap && !run.m_DamagedLow && bit < 31; ++bit) {
        const int64_t b = int64_t{1} << bit;
        if (s(k) + b > level + jitter + 2 * widest)
            break; // and so for every higher bit
        // A bit above every packet of the run is clear in any low packets:
        // it tells nothing where the run starts where a clock started again
        // does, an ordinary step from zero.
        run.m_DamagedLow = top >= b || s(k) > jitter + kOrdinarySteps * std::max(partStep, runStep);
        for (int64_t i = k; i < j && run.m_DamagedLow; ++i)
            run.m_DamagedLow = (s(i) & b) == 0 && s(i) + b + jitter >= level && s(i) + b <= s(j) + jitter;
        run.m_DamagedAboveRun = run.m_DamagedLow && top < b;
    }
    // Or each of its packets damaged by a bit of its own: packets standing
    // apart with sound ones at the level between them (which the run was
    // read past), each put back between the level and the packet after the
    // run. Flipped bits fall on packets one by one; a sequence of its own
    // (low packets next to one another) is no damage of that kind.
    if (back && !run.m_InAGap && !run.m_DamagedLow && count > 1 && j - k > 2) {
        run.m_DamagedLow = true;
        for (int64_t i = k; i < j && run.m_DamagedLow; ++i)
            run.m_DamagedLow =
                !low(i) || ((i == k || !low(i - 1)) &&
                            OneBitWithin(s(i), level - jitter - s(i), s(j) + jitter - s(i), false));
    }
    // Or two packets side by side, each damaged by a bit of its own: set
    // again, each stands an ordinary step on from the one before it (the
    // level for the first), as the single cleared bit's run does.
    if (back && !run.m_InAGap && !run.m_DamagedLow && j - k == 2) {
        // The packet with its lowest bit set again that does; -1: none.
        auto oneBitUp = [&](int64_t i, int64_t from) {
            const int64_t most = std::min(s(j), from + 2 * widest) + jitter;
            for (int bit = 0; bit < 31 && s(i) + (int64_t{1} << bit) <= most; ++bit) {
                const int64_t b = int64_t{1} << bit;
                if ((s(i) & b) == 0 && s(i) + b + jitter >= from)
                    return s(i) + b;
            }
            return int64_t{-1};
        };
        const int64_t first = oneBitUp(k, level);
        run.m_DamagedLow = first >= 0 && oneBitUp(k + 1, first) >= 0;
    }
    // Packets of the part have its density: their mean step is within a
    // few of the part's.
    const bool partsDensity =
        runStep <= jitter + kOrdinarySteps * partStep && partStep <= jitter + kOrdinarySteps * runStep;
    run.m_PartsDensity = partsDensity;
    run.m_NearerLevel = level - s(k) < s(k) - part.m_First;
    run.m_Short = count <= kLeftLowPackets;
    const int64_t gapBelow = below == levels.begin() ? -1 : s(k) - *(below - 1);
    const int64_t pause = std::max(scale.second, kPauseSteps * std::max<int64_t>(1, partStep));
    const bool afterAPause = gapBelow > pause; // in a pause of a dense part
    // From the run's last packet? (In a pause of the part the widest step
    // is the pause itself: a run fits back there only as an ordinary step
    // does.)
    if (back) {
        const int64_t ordinary = jitter + kOrdinarySteps * std::max(partStep, runStep);
        const int64_t leftOver = afterAPause ? kOrdinarySteps * partStep : std::max(kOrdinarySteps * partStep, widest);
        run.m_InPlace = (count < 2 || partsDensity) && top - s(k) <= s(j) - level + jitter &&
                        s(j) - level - (top - s(k)) <= jitter + leftOver;
        run.m_FromRun = s(j) - top <= ordinary;
        run.m_NearRun = s(j) - top <= jitter + kWideSteps * std::max(partStep, runStep);
    }
    // The part's first packets, written after its later ones: the run ends
    // below the part's first packet by a step of its own, and the file goes
    // on above it. Either the run ends one step of its own (beside the
    // jitter) below it and the packet after the run stands far above the
    // run (the part's later packets, or a pause after them, between), or,
    // the part's later packets standing above its first beyond the jitter,
    // it ends an ordinary step of its own below it (as a sparse recording's
    // steps stand; the jitter alone is no step of a dense one: a clock
    // started again lands as near) and the packet after it goes on from
    // them. At the end of the file, the run ends one step below the part.
    const int64_t underFirst = part.m_First - top;
    const bool oneStep = underFirst <= jitter + runStep;
    const bool ordinaryStep = underFirst <= std::max(jitter + runStep, kOrdinarySteps * runStep);
    const bool leads = back ? (oneStep && s(j) - top > jitter + kOrdinarySteps * runStep) ||
                                  (ordinaryStep && level > part.m_First + jitter && s(j) >= level)
                            : oneStep && j == m && level - top <= scale.latest;
    run.m_LeadsPart = run.m_InAGap && partsDensity && top <= part.m_First && leads;
    // Below the part's first packet for more than a short run, or in a
    // pause of a dense part: where no packet of the part can have come
    // from. (Among the part's packets, a run of any length may be packets
    // left low in place: whether it jumps back up tells.)
    const int64_t tight = jitter + kOrdinarySteps * partStep;
    if (run.m_InAGap && gapBelow > tight) {
        // In a gap, the part's packets above the run start where those
        // above its first do, past any at its last timestamp.
        const auto above = top < s(k) || (below != levels.end() && *below == top)
                               ? std::upper_bound(levels.begin(), levels.end(), top)
                               : below;
        const int64_t gapAbove = above == levels.end() ? -1 : *above - top;
        run.m_InAPause = gapAbove > tight && gapBelow + gapAbove > pause;
    }
    run.m_Apart = (s(k) + jitter < part.m_First && count > kLeftLowPackets) || afterAPause;
    // Looked for only where it tells the run's sequence from packets left
    // in place, and no further than the part's own packets outweigh the
    // run's: past the level for more packets than its part holds, the run's
    // own sequence is the file's (a new recording after a short one),
    // whatever pause it makes then.
    if (back && run.m_FromRun && !run.m_Apart && !run.m_InPlace && !(run.m_InAGap && run.m_FromLevel) &&
        runStep <= jitter + kOrdinarySteps * partStep) {
        const int64_t ordinary = jitter + kOrdinarySteps * partStep;
        int64_t e = j + 1;
        for (; e < m && (e - j <= parts || e - k <= kJumpBackPackets) && !run.m_JumpsBack; ++e) {
            const int64_t jump = s(e) - s(e - 1);
            run.m_JumpsBack = jump > jitter && s(k) + jump + jitter >= level && s(k) + jump <= level + ordinary &&
                              s(e - 1) + jitter >= s(e - 2) && (e + 1 == m || s(e + 1) + jitter >= s(e));
        }
        run.m_CutBeforeBack = !run.m_JumpsBack && e == m;
    }
    // The low packets go on in sequence, from a further step back too,
    // for more than a short run or to the end of the file, never coming
    // back to the level. (The packet after the run may stand out of
    // step: a damaged one.)
    run.m_LowGoesOn = count > kOwnSequencePackets || j + 1 >= m;
    for (int64_t i = j + 1, from = j; !back && !run.m_LowGoesOn && i < m && low(i); ++i) {
        if (s(i) + jitter < s(from) && i > j + 1)
            break;
        from = i;
        run.m_LowGoesOn = i + 1 == m || i - k >= kOwnSequencePackets;
    }
    // One channel's packets among the others', written late: looked for
    // only where it decides (the file would not come back otherwise and the
    // run is no damage).
    if (back && count > 1 && !run.m_OneStamp && !run.m_InAGap && run.m_FromLevel && !run.m_DamagedLow &&
        !NevRunComesBack(run)) {
        const int64_t n = count - 1;
        const double spread = 1.0 + 6.0 / std::sqrt(static_cast<double>(n));
        const auto held =
            std::upper_bound(levels.begin(), levels.end(), top) - std::upper_bound(levels.begin(), levels.end(), s(k));
        // Nearer where the part began than the level (where a clock started
        // again lands), far is also beyond what a recording's density
        // drifts: a new recording passing the level at its own density is
        // no channels' packets held.
        const double far = run.m_NearerLevel ? spread : std::max(spread, kDensityDrift);
        run.m_AfterDenser = static_cast<double>(held) > static_cast<double>(count) * far;
        if (run.m_AfterDenser && j + 1 < m) {
            std::vector<int64_t> steps;
            steps.reserve(static_cast<size_t>(n));
            for (int64_t i = k + 1, from = s(k); i < j; ++i)
                if (low(i) && s(i) + jitter >= from) {
                    steps.push_back(s(i) - from);
                    from = s(i);
                }
            const int64_t runMedian = Median(steps);
            steps.clear();
            bool inSequence = true;
            for (int64_t i = j + 1; i <= j + n && i < m && inSequence; ++i) {
                inSequence = s(i) + jitter >= s(i - 1);
                steps.push_back(std::max<int64_t>(0, s(i) - s(i - 1)));
            }
            const auto afterMedian = static_cast<double>(Median(steps));
            run.m_AfterDenser = inSequence && afterMedian * far < static_cast<double>(runMedian) &&
                                afterMedian <= static_cast<double>(partStep) * spread;
        }
    }
    run.m_ComesBack = NevRunComesBack(run);
    // Does it carry on from the part's last odd run that the file came back
    // to the level after?
    const NevPartSoFar::LastOdd& odd = part.m_LastOdd;
    // The packets between them, the recording before's last ones, were held
    // no longer than a writer holds packets; and where one packet before
    // them (no density of its own) is followed by a run denser than the
    // jitter, it stands an ordinary step of the run's own before it, not
    // within the jitter alone (a zeroed or damaged packet stands as near the
    // new clock's zero).
    if (odd.m_From > part.m_Start && !odd.m_CanBeLate && s(k) + jitter >= odd.m_Top &&
        level - s(odd.m_To) <= scale.latest) {
        const int64_t step = odd.m_Step >= 0 ? odd.m_Step : runStep;
        const int64_t slack = odd.m_Step >= 0 || runStep > jitter ? jitter : 0;
        run.m_AfterItsStart = s(k) - odd.m_Top <= slack + kOrdinarySteps * step &&
                              runStep <= jitter + kOrdinarySteps * step && step <= jitter + kOrdinarySteps * runStep;
        run.m_SinceItsStart = k - odd.m_To;
    }
    DescribeHighBefore(stamps, k, j, part, scale, run);
    return run;
}

NevClockPlan PlanNevClock(const std::vector<int32_t>& stamps, const std::vector<NevPacketRun>& skipped,
                          uint32_t resolution)
{
    NevClockPlan plan;
    const Scale scale(resolution);
    const int64_t jitter = scale.jitter;
    const auto m = static_cast<int64_t>(stamps.size());
    auto s = [&](int64_t k) { return int64_t{stamps[static_cast<size_t>(k)]}; };
    // The packet of the k-th timestamp read: k plus the packets skipped
    // before it, those of the runs before the first run that more than k
    // packets read come before.
    std::vector<int64_t> skippedBefore(skipped.size() + 1, 0);
    for (size_t r = 0; r < skipped.size(); ++r)
        skippedBefore[r + 1] = skippedBefore[r] + skipped[r].m_Count;
    auto packet = [&](int64_t k) {
        size_t lo = 0, hi = skipped.size();
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (skipped[mid].m_First - skippedBefore[mid] <= k)
                lo = mid + 1;
            else
                hi = mid;
        }
        return k + skippedBefore[lo];
    };
    NevPartSoFar part;
    auto addOdd = [&](int64_t from, int64_t to, int64_t before, int64_t after, bool partStart = false) {
        plan.m_Odd.push_back({packet(from), to - from, s(from), before, after, partStart});
        plan.m_OddPackets += to - from;
        ++plan.m_OddRuns;
        ++part.m_OddRuns;
        part.m_OddPackets += to - from;
    };
    auto popOdd = [&] {
        plan.m_OddPackets -= plan.m_Odd.back().m_Count;
        --plan.m_OddRuns;
        --part.m_OddRuns;
        part.m_OddPackets -= plan.m_Odd.back().m_Count;
        plan.m_Odd.pop_back();
    };
    // Beyond the runs the report lists, only those a later step can still
    // take back are kept: those that start within the reach of the search
    // for high packets before packet k (a file out of time order holds runs
    // by the hundred thousand).
    auto settle = [&](int64_t k) {
        constexpr size_t kKept = kNevListedOddRuns + 64;
        if (plan.m_Odd.size() <= kKept || k <= kEarlyPackets + 1)
            return;
        const int64_t reach = packet(k - kEarlyPackets - 1);
        auto end = plan.m_Odd.begin() + static_cast<std::ptrdiff_t>(kNevListedOddRuns);
        while (end != plan.m_Odd.end() && end->m_First < reach)
            ++end;
        plan.m_Odd.erase(plan.m_Odd.begin() + static_cast<std::ptrdiff_t>(kNevListedOddRuns), end);
    };
    part.m_First = m > 0 ? s(0) : 0;
    auto take = [&](int64_t k) {
        part.m_LevelBefore = part.m_Level;
        part.m_WidestBefore = part.m_Widest;
        if (part.m_Level >= 0)
            part.m_Widest = std::max(part.m_Widest, s(k) - part.m_Level);
        part.m_Level = s(k);
        part.m_Levels.push_back(part.m_Levels.empty() ? part.m_Level : std::max(part.m_Levels.back(), part.m_Level));
        part.m_LastTaken = k;
    };
    for (int64_t k = 0; k < m;) {
        if (part.m_Level < 0) {
            take(k);
            ++k;
            continue;
        }
        if (s(k) + jitter >= part.m_Level) {
            // Packets in sequence, most of a file: taken with the part's
            // state in locals.
            int64_t level = part.m_Level;
            int64_t widest = part.m_Widest;
            int64_t levelBefore = part.m_LevelBefore;
            int64_t widestBefore = part.m_WidestBefore;
            int64_t highest = part.m_Levels.back();
            for (; k < m && s(k) + jitter >= level; ++k) {
                levelBefore = level;
                widestBefore = widest;
                widest = std::max(widest, s(k) - level);
                level = s(k);
                highest = std::max(highest, level);
                part.m_Levels.push_back(highest);
            }
            part.m_Level = level;
            part.m_Widest = widest;
            part.m_LevelBefore = levelBefore;
            part.m_WidestBefore = widestBefore;
            part.m_LastTaken = k - 1;
            continue;
        }
        settle(k);
        int64_t j = k;
        const NevLowRun run = DescribeNevLowRun(stamps, k, part, resolution, &j);
        const NevRunReading reading = ClassifyNevLowRun(run);
        const NevPartSoFar::LastOdd odd = part.m_LastOdd;
        part.m_LastOdd = {};
        if (reading.m_Class == NevRunClass::RestartAtItsStart) {
            // The run the restart's packets carry on from was the new part's
            // start, and the packets between it and k the old part's last
            // ones, written late.
            popOdd();
            plan.m_Restarts.push_back(packet(odd.m_From));
            part.m_Start = odd.m_From;
            part.m_First = s(odd.m_From);
            part.m_Levels.clear();
            part.m_Widest = 0;
            part.m_Level = -1;
            part.m_OddRuns = 0;
            part.m_OddPackets = 0;
            for (int64_t i = odd.m_From; i < odd.m_To; ++i)
                if (part.m_Level < 0 || s(i) + jitter >= part.m_Level)
                    take(i);
            addOdd(odd.m_To, k, part.m_Level, s(k));
            take(k);
            ++k;
            continue;
        }
        if (reading.m_Class == NevRunClass::LateBlock || reading.m_Class == NevRunClass::LeftInPlace ||
            reading.m_Class == NevRunClass::NoSequence) {
            addOdd(k, j, part.m_Level, j < m ? s(j) : -1);
            if (run.m_Ends == NevLowRun::Ends::AtLevel && run.m_FromLevel)
                part.m_LastOdd = {k, j, run.m_Top, run.m_Count > 1 ? run.m_Step : -1,
                                  run.m_Count > 1 && run.m_InAGap && run.m_NearLevel};
            if (run.m_Ends == NevLowRun::Ends::FileEnd && run.m_Count > 1) {
                // Had the clock restarted there, they would be a recording
                // of their own.
                plan.m_Odd.back().m_EndsTheFile = true;
                plan.m_Odd.back().m_FollowingFrom = packet(k);
            } else if (run.m_Ends == NevLowRun::Ends::AtLevel && run.m_Count > 1 &&
                       ((run.m_FromRun && !run.m_InAGap && !run.m_DamagedLow) || run.m_DamagedAboveRun)) {
                // Its own sequence went on past the level among the part's
                // packets, or a bit above all of it, cleared, puts it back:
                // had the clock restarted at it, the run and the packets
                // after it would be a recording of their own.
                plan.m_Odd.back().m_FollowingFrom = packet(k);
            }
            k = j;
            continue;
        }
        if (reading.m_Class != NevRunClass::Restart) {
            // Packets h..k-1 were taken as in sequence; they are the odd ones
            // (and no run among them, the last runs of the list).
            // (With them packet k and the one after it where the run carries
            // on from a later one, packet f: damaged.)
            const int64_t h = k - reading.m_HighCount;
            const int64_t f = k + run.m_CarriesOnFrom;
            const int64_t first = packet(h);
            while (!plan.m_Odd.empty() && plan.m_Odd.back().m_First >= first)
                popOdd();
            // A run named before that reaches into them ends where they
            // begin: no packet is named twice.
            if (!plan.m_Odd.empty() && plan.m_Odd.back().m_First + plan.m_Odd.back().m_Count > first) {
                NevOddRun& before = plan.m_Odd.back();
                plan.m_OddPackets -= before.m_First + before.m_Count - first;
                part.m_OddPackets -= before.m_First + before.m_Count - first;
                before.m_Count = first - before.m_First;
                before.m_After = s(h);
            }
            while (!part.m_Levels.empty() && part.m_Levels.back() > s(f) + jitter)
                part.m_Levels.pop_back();
            // The packet before them is the last in sequence, or the last
            // of a run named before them.
            const bool beforeOdd = h > part.m_Start && !plan.m_Odd.empty() &&
                                   plan.m_Odd.back().m_First + plan.m_Odd.back().m_Count > packet(h - 1);
            addOdd(h, f, h > part.m_Start ? s(h - 1) : -1, s(f), h == part.m_Start && part.m_Start > 0);
            plan.m_Odd.back().m_BeforeOdd = beforeOdd;
            // Early packets: had the clock restarted after them, they would
            // be a recording's last ones, and the packets from k on the next
            // recording's.
            if (reading.m_Class == NevRunClass::EarlyBefore && reading.m_HighCount > 1)
                plan.m_Odd.back().m_FollowingFrom = packet(f);
            if (h == part.m_Start)
                part.m_First = s(f);
            part.m_Level = -1;
            take(f);
            k = f + 1;
            continue;
        }
        // A restart. Its packet before, far from the level before it, one
        // flipped bit from standing at the start of the new part, is the new
        // part's first packet, damaged high.
        int64_t first = k;
        const bool loneOdd = !plan.m_Odd.empty() && plan.m_Odd.back().m_Count == 1 &&
                             plan.m_Odd.back().m_First == packet(k - 1);
        if (k - 1 > part.m_Start && (part.m_LastTaken == k - 1 || loneOdd)) {
            const bool taken = part.m_LastTaken == k - 1;
            const int64_t d = s(k - 1);
            const int64_t before = taken ? part.m_LevelBefore : part.m_Level;
            const int64_t far = std::max(scale.second, 2 * (taken ? part.m_WidestBefore : part.m_Widest));
            if (before >= 0 && d > s(k) + jitter && std::abs(d - before) > far && OneBitAtOrBelow(d, s(k) + jitter)) {
                first = k - 1;
                if (!taken)
                    popOdd();
                addOdd(first, k, -1, s(k), true);
            }
        }
        plan.m_Restarts.push_back(packet(first));
        part.m_Start = first;
        part.m_First = s(k);
        part.m_Levels.clear();
        part.m_OddRuns = 0;
        part.m_OddPackets = 0;
        part.m_Widest = 0;
        part.m_Level = -1;
        take(k);
        ++k;
    }
    // The packets that stay in a clock that may not be theirs: up to the
    // next restart or the end of the file.
    const int64_t packets = m > 0 ? packet(m - 1) + 1 : 0;
    if (plan.m_Odd.size() > kNevListedOddRuns)
        plan.m_Odd.resize(kNevListedOddRuns);
    for (NevOddRun& o : plan.m_Odd) {
        if (o.m_FollowingFrom < 0)
            continue;
        const auto next = std::upper_bound(plan.m_Restarts.begin(), plan.m_Restarts.end(), o.m_FollowingFrom);
        o.m_ToTheEnd = next == plan.m_Restarts.end();
        o.m_Following = (o.m_ToTheEnd ? packets : *next) - o.m_FollowingFrom;
    }
    return plan;
}
