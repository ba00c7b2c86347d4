#include "io/import/nev/NevReader.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "document/DataFile.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/BinaryReader.h"
#include "io/import/ImportHelpers.h"
#include "io/import/neuroshare/NeuroshareImport.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/Options.h"

namespace {

constexpr int64_t kBasicHeaderBytes = 336;
constexpr int64_t kExtendedHeaderBytes = 32;
constexpr int64_t kDigitalPacketBytes = 20;
constexpr int64_t kChunkBytes = 1048576;

const char* const kNeuroshareHelp =
    "\n - download the latest version of NEV Neuroshare.dll from:\n"
    "   the Neuroshare project's download page (neuroshare.sourceforge.net)\n"
    " - specify the path of nsNEVLibrary.dll in View | Data Import Options | Cyberkinetics.";

// Refusal of the file: the text is shown and nothing joins the document.
struct CNevRefused {
    std::string m_Text;
};

template <class T>
T Load(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::unique_ptr<CPar> MakeContinuous(const std::string& name, double frequency)
{
    auto v = std::make_unique<CPar>(name.c_str(), PAR_CONTINUOUS);
    v->m_Value = frequency;
    v->SetSamplingRate(0.0);
    v->m_ADFactor = 1.0;
    return v;
}

// The five continuous variables of periodic-sampling packets.
struct PeriodicChannels {
    std::array<std::unique_ptr<CPar>, 5> m_Vars;
    int32_t m_First = 0;
    int32_t m_Previous = 0;
    double m_Period = 0.0;
    bool m_Started = false;

    // newFragments: a changed interval between packets starts a fragment.
    void Add(const char* format, double frequency, int32_t tick, const uint8_t* values, bool newFragments,
             const std::string& path)
    {
        if (!m_Started) {
            for (int i = 0; i < 5; ++i) {
                m_Vars[static_cast<size_t>(i)] = MakeContinuous(FormatString(format, i + 1), frequency);
                m_Vars[static_cast<size_t>(i)]->m_Timestamps.push_back(tick);
                m_Vars[static_cast<size_t>(i)]->m_Ends.push_back(0);
            }
            m_Started = true;
            m_First = m_Previous = tick;
            Append(values);
            return;
        }
        Append(values);
        if (m_Period <= 0.0) {
            const int64_t period = int64_t{tick} - m_First;
            if (period <= 0)
                throw CNevRefused{FormatString("Unable to load file %s:\n\nTwo periodic sampling packets have "
                                               "the timestamps %d and %d; the sampling period cannot be found.",
                                               path.c_str(), m_First, tick)};
            m_Period = static_cast<double>(period);
            for (auto& v : m_Vars)
                v->SetSamplingRate(frequency / m_Period);
        } else if (newFragments && static_cast<double>(int64_t{tick} - m_Previous) != m_Period) {
            for (auto& v : m_Vars) {
                v->m_Timestamps.push_back(tick);
                v->m_Ends.push_back(static_cast<int32_t>(v->m_Samples.size() - 1));
            }
        }
        m_Previous = tick;
    }
    void Append(const uint8_t* values)
    {
        for (size_t i = 0; i < 5; ++i)
            m_Vars[i]->m_Samples.push_back(Load<int16_t>(values + 2 * i));
    }
    // The variables with a sampling rate, closed and measured.
    void Finish(ParList& out)
    {
        if (!m_Started || m_Period <= 0.0)
            return;
        for (auto& v : m_Vars) {
            v->m_Ends.push_back(static_cast<int32_t>(v->m_Samples.size()));
            v->UpdateSampleStats();
            v->JoinAdjacentFragments();
            out.push_back(v.release());
        }
    }
};

// Where the clock of a file restarts, and the packets whose timestamps are
// out of step with the packets around them.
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
// ones), which NevLowRun describes; IsLateRun, IsOddRun and IsRestart read
// it. Besides, a short run of packets before the step may be early (or
// damaged high): the packets from the step on carry on from where the file
// was before them; so may one or two packets, one of them more than a
// second above the packet before them, the file going on after them where
// it was before them, and a first packet of the file or of a clock part far
// above the packets that carry on after it. Where both runs would do, the fewer
// packets are the odd ones.
//
// The packet just before a restart is the new part's first one, damaged
// high, where it stands far from the level before it (further than a
// second and than twice the widest step of its part), and one flipped bit
// puts it at or below the first packet after it. Packets of zero bytes
// alone (a page an unclean shutdown left unwritten) carry nothing and are
// not among the timestamps planned.
struct NevOddRun {
    int64_t m_First = 0; // its first packet, from 0
    int64_t m_Count = 0;
    int64_t m_Stamp = 0;   // of its first packet
    int64_t m_Before = -1; // the timestamps of the packets around it; -1: none
    int64_t m_After = -1;
    bool m_PartStart = false; // m_Before < 0 of a clock part after the first
};
struct NevClockPlan {
    std::vector<int64_t> m_Restarts; // packets, from 0, ascending
    std::vector<NevOddRun> m_Odd;     // ascending
    int64_t m_OddPackets = 0;
};

// How many packets at most make a short run of odd ones; a step back whose
// packets keep going from the low time for longer may be a restart.
constexpr int64_t kOddRunPackets = 32;

// How many seconds late at most a writer writes packets (it holds them in
// a buffer of seconds); a run of low packets that no packets returning to
// the level follow, lying further below it, is no late one.
constexpr int64_t kLatestPackets = 30;

// How many mean steps of a part or a run at most (beside the jitter) an
// ordinary step between two of its packets takes.
constexpr int64_t kOrdinarySteps = 8;

// How many mean steps of a part or a run at most a wide step takes.
constexpr int64_t kWideSteps = 64;

// How many mean steps of a part at least (and more than a second) a pause of
// a dense part takes.
constexpr int64_t kPauseSteps = 200;

// A run of packets below the level (where the file was: its last timestamp
// in sequence), and what the packets around it show.
struct NevLowRun {
    enum class Ends {
        AtLevel,  // packets at the level follow it
        StepBack, // a further step back
        FileEnd,
    };
    int64_t m_Count = 0; // its packets in sequence
    Ends m_Ends = Ends::FileEnd;
    bool m_InAGap = false;     // no packet of its part lies between its first and last
    bool m_NearLevel = false;  // above its part's first packet (or of one timestamp), at most 30 s below the level
    bool m_Alone = false;      // one packet below every packet of its part, a further step back after it
    bool m_DamagedLow = false; // one cleared bit (the same in each, or its own in each of two), set again, puts it between the packets around it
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
    // Packets out of place that came up past the level in their sequence:
    // within a short run of its first packet, the file jumps up by as much
    // as puts that first packet back at the level (within an ordinary step
    // of the part's own density; the run no sparser than the part).
    bool m_JumpsBack = false;
    bool m_OneStamp = false;  // all its packets at one timestamp (zeroed ones)
    bool m_InAPause = false;  // in a pause of a dense part, further than an ordinary step from both its ends
    bool m_Apart = false;     // below its part's first packet or among its packets for more than a short run, or after a pause of a dense part
    bool m_LowGoesOn = false; // its packets and the low ones after a further step back go on in sequence for more than a short run, or to the end of the file
};

// Does the file come back to where it was after the run? It does where
// the packet at the level follows from the level after a block taken from a
// gap below, or where the run fits back in place before it (packets left
// low are a short run: one apart from its part, m_Apart, does not fit back),
// and the run's own sequence does not go on there; where both could be (or
// where the run went on past the level and the file then jumps back up:
// m_JumpsBack), only the file's showing that the run is apart from its part
// makes the run's sequence go on. Where neither could be, a run among the
// part's packets that its own sequence can have gone on from (m_NearRun) is
// no late block nor packets left in place: its sequence goes on; one in a
// gap comes back unless it is apart from its part for more than a short run.
bool ComesBack(const NevLowRun& r)
{
    if (r.m_Ends != NevLowRun::Ends::AtLevel)
        return false;
    const bool fits = (r.m_InPlace && !r.m_Apart) || (r.m_InAGap && r.m_FromLevel);
    if (r.m_FromRun)
        return (fits || r.m_JumpsBack) && !r.m_Apart;
    if (fits)
        return true;
    if (!r.m_InAGap)
        return r.m_FromLevel && !r.m_NearRun;
    return !r.m_Apart || r.m_Count <= kOddRunPackets || r.m_OneStamp;
}

// Packets a writer wrote late (a buffered block, a run of zeroed
// timestamps), taken from the gap of the part's packets that they fit,
// whatever their number: the file comes back to the level after them, or
// (at a further step back or the end of the file) they lie above the
// part's first packet and at most 30 s below the level, and not amid a
// pause of a dense part (a block leaves a gap of its own size).
bool IsLateRun(const NevLowRun& r)
{
    return r.m_InAGap && (r.m_Ends == NevLowRun::Ends::AtLevel ? ComesBack(r) : r.m_NearLevel && !r.m_InAPause);
}

// Packets out of place among the part's packets (damaged low, their
// timestamps come out low): one packet (but one alone below its part), a
// run damaged by one cleared bit, or a run after which the file comes back
// to the level.
bool IsOddRun(const NevLowRun& r)
{
    return (r.m_Count < 2 && !r.m_Alone) || r.m_DamagedLow || ComesBack(r);
}

// A restart of the recording system's clock (a file of two recordings): two
// low packets or more (or one alone below its part), neither late nor odd,
// whose own sequence goes on: past the level, or below it for more than a
// short run, or to the end of the file, or on from a further step back (a
// short part). A restart after which a single packet ends the file is not
// taken: one packet tells nothing, and it is placed by its own timestamp.
bool IsRestart(const NevLowRun& r)
{
    if (IsLateRun(r) || IsOddRun(r))
        return false;
    return r.m_Ends == NevLowRun::Ends::AtLevel || r.m_LowGoesOn;
}

// Packets next to one another, from m_First (from 0), m_Count of them.
struct NevPacketRun {
    int64_t m_First = 0;
    int64_t m_Count = 0;
};
// Adds the packet to the runs, ascending.
void AddToRuns(std::vector<NevPacketRun>& runs, int64_t packet)
{
    if (!runs.empty() && runs.back().m_First + runs.back().m_Count == packet)
        ++runs.back().m_Count;
    else
        runs.push_back({packet, 1});
}

// Does one flipped bit of the timestamp put it at or below the limit?
bool OneBitAtOrBelow(int64_t stamp, int64_t limit)
{
    for (int bit = 0; bit < 31; ++bit)
        if ((stamp ^ (int64_t{1} << bit)) <= limit)
            return true;
    return false;
}

// stamps: the timestamps read, in file order; skipped: the packets whose
// timestamp was not read, left out of stamps.
NevClockPlan PlanNevClock(const std::vector<int32_t>& stamps, const std::vector<NevPacketRun>& skipped,
                          uint32_t resolution)
{
    NevClockPlan plan;
    const int64_t jitter = std::max<int64_t>(1, resolution / 100);
    const int64_t second = std::max<int64_t>(1, resolution);
    const int64_t latest = kLatestPackets * second;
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
    auto addOdd = [&](int64_t from, int64_t to, int64_t before, int64_t after, bool partStart = false) {
        plan.m_Odd.push_back({packet(from), to - from, s(from), before, after, partStart});
        plan.m_OddPackets += to - from;
    };
    int64_t partStart = 0;                // the first packet of the current part
    int64_t partFirst = m > 0 ? s(0) : 0; // its first timestamp in sequence
    int64_t level = -1;                   // where the file is: the last timestamp in sequence
    // The part's packets in sequence: their levels, ascending; the last one
    // taken, the level and the widest step before it.
    std::vector<int64_t> levels;
    int64_t lastTaken = -1;
    int64_t levelBefore = -1;
    int64_t widest = 0;
    int64_t widestBefore = 0;
    auto take = [&](int64_t k) {
        levelBefore = level;
        widestBefore = widest;
        if (level >= 0)
            widest = std::max(widest, s(k) - level);
        level = s(k);
        levels.push_back(levels.empty() ? level : std::max(levels.back(), level));
        lastTaken = k;
    };
    // Does the part hold a packet in sequence between the two timestamps?
    auto holdsBetween = [&](int64_t from, int64_t to) {
        const auto it = std::upper_bound(levels.begin(), levels.end(), from);
        return it != levels.end() && *it < to;
    };
    // Do packets from..to-1 share a set bit that, cleared, puts each of them
    // between the packet before them and the one after?
    auto oneBitHigh = [&](int64_t from, int64_t to) {
        for (int bit = 0; bit < 31; ++bit) {
            const int64_t b = int64_t{1} << bit;
            bool all = true;
            for (int64_t i = from; i < to && all; ++i)
                all = (s(i) & b) != 0 && s(i) - b + jitter >= s(from - 1) && s(i) - b <= s(to) + jitter;
            if (all)
                return true;
        }
        return false;
    };
    auto low = [&](int64_t i) { return s(i) + jitter < level; };
    // The low run from packet k on, described; returns the packet after it.
    auto describe = [&](int64_t k, NevLowRun& run) {
        // The low run: packets in sequence among themselves below the
        // level, read past one packet out of step with both neighbours.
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
        run.m_Count = count;
        run.m_Ends = j == m ? NevLowRun::Ends::FileEnd
                     : !low(j) && (j + 1 == m || !low(j + 1)) ? NevLowRun::Ends::AtLevel
                                                              : NevLowRun::Ends::StepBack;
        const bool back = run.m_Ends == NevLowRun::Ends::AtLevel;
        run.m_InAGap = !holdsBetween(s(k), top);
        run.m_OneStamp = top == s(k);
        run.m_NearLevel = (s(k) + jitter >= partFirst || (count > 1 && run.m_OneStamp)) && level - top <= latest;
        // One packet followed by a further step back, below every packet of
        // its part.
        run.m_Alone = count == 1 && !back && j < m && s(k) + jitter < partFirst;
        // One cleared bit, set again, puts each of its packets between the
        // packets around the run, an ordinary step from the level on.
        for (int bit = 0; back && !run.m_InAGap && count <= kOddRunPackets && !run.m_DamagedLow && bit < 31;
             ++bit) {
            const int64_t b = int64_t{1} << bit;
            run.m_DamagedLow = s(k) + b <= level + jitter + 2 * widest;
            for (int64_t i = k; i < j && run.m_DamagedLow; ++i)
                run.m_DamagedLow = (s(i) & b) == 0 && s(i) + b + jitter >= level && s(i) + b <= s(j) + jitter;
        }
        // Or two packets side by side, each damaged by a bit of its own.
        if (back && !run.m_InAGap && !run.m_DamagedLow && j - k == 2) {
            auto oneBitUp = [&](int64_t i) {
                for (int bit = 0; bit < 31; ++bit) {
                    const int64_t b = int64_t{1} << bit;
                    if ((s(i) & b) == 0 && s(i) + b + jitter >= level && s(i) + b <= s(j) + jitter)
                        return true;
                }
                return false;
            };
            run.m_DamagedLow = oneBitUp(k) && oneBitUp(k + 1);
        }
        // The packet at the level after it: an ordinary step (the jitter and
        // a few mean steps) from the level, from the run's last packet?
        const auto parts = static_cast<int64_t>(levels.size());
        const int64_t partStep = parts > 1 ? (levels.back() - levels.front()) / (parts - 1) : 0;
        const int64_t runStep = count > 1 ? (top - s(k)) / (count - 1) : 0;
        // Packets of the part have its density: their mean step is within a
        // few of the part's.
        const bool partsDensity = runStep <= jitter + kOrdinarySteps * partStep && partStep <= jitter + kOrdinarySteps * runStep;
        if (back) {
            const int64_t ordinary = jitter + kOrdinarySteps * std::max(partStep, runStep);
            run.m_FromLevel = s(j) - level <= ordinary;
            run.m_InPlace = (count < 2 || partsDensity) && top - s(k) <= s(j) - level + jitter &&
                            s(j) - level - (top - s(k)) <= jitter + std::max(kOrdinarySteps * partStep, widest);
            run.m_FromRun = s(j) - top <= ordinary;
            run.m_NearRun = s(j) - top <= jitter + kWideSteps * std::max(partStep, runStep);
        }
        // Below the part's first packet, in a pause of a dense part, or among
        // the part's packets for more than a short run: where no packet of
        // the part can have come from.
        const auto below = std::upper_bound(levels.begin(), levels.end(), s(k));
        const int64_t gapBelow = below == levels.begin() ? -1 : s(k) - *(below - 1);
        const auto above = std::upper_bound(levels.begin(), levels.end(), top);
        const int64_t gapAbove = above == levels.end() ? -1 : *above - top;
        const int64_t pause = std::max(second, kPauseSteps * std::max<int64_t>(1, partStep));
        const int64_t tight = jitter + kOrdinarySteps * partStep;
        run.m_InAPause = run.m_InAGap && gapBelow > tight && gapAbove > tight && gapBelow + gapAbove > pause;
        run.m_Apart = (s(k) + jitter < partFirst && count > kOddRunPackets) ||
                      gapBelow > pause ||
                      (!run.m_InAGap && count > kOddRunPackets);
        // Looked for only where it tells the run's sequence from packets left
        // in place.
        if (back && run.m_FromRun && !run.m_Apart && !run.m_InPlace && !(run.m_InAGap && run.m_FromLevel) &&
            runStep <= jitter + kOrdinarySteps * partStep) {
            const int64_t ordinary = jitter + kOrdinarySteps * partStep;
            for (int64_t e = j + 1; e < m && e - k <= kOddRunPackets && !run.m_JumpsBack; ++e) {
                const int64_t jump = s(e) - s(e - 1);
                run.m_JumpsBack = jump > jitter && s(k) + jump + jitter >= level && s(k) + jump <= level + ordinary;
            }
        }
        // The low packets go on in sequence, from a further step back too,
        // for more than a short run or to the end of the file, never coming
        // back to the level. (The packet after the run may stand out of
        // step: a damaged one.)
        run.m_LowGoesOn = count > kOddRunPackets || j + 1 >= m;
        for (int64_t i = j + 1, from = j; !back && !run.m_LowGoesOn && i < m && low(i); ++i) {
            if (s(i) + jitter < s(from) && i > j + 1)
                break;
            from = i;
            run.m_LowGoesOn = i + 1 == m || i - k >= kOddRunPackets;
        }
        return j;
    };
    for (int64_t k = 0; k < m;) {
        if (level < 0 || s(k) + jitter >= level) {
            take(k);
            ++k;
            continue;
        }
        NevLowRun run;
        const int64_t j = describe(k, run);
        const bool late = !IsRestart(run);
        // A run of high packets before k, a step up from the packet before
        // them: did the file stand where packet k carries on from just before
        // them? Against a restart, packets that carry on from the one before
        // them in sequence are the file's own, and where the restart lands
        // amid a pause of a dense part, several high packets are odd only
        // where one bit, cleared, puts each back (damaged high).
        // (Packet k itself may be damaged low, out of step below the packet
        // after it: the run carries on from that one.)
        const int64_t from = k + 1 < m && s(k + 1) > s(k) + jitter && low(k + 1) ? s(k + 1) : s(k);
        int64_t h = k - 1;
        while (h > partStart && k - h <= kOddRunPackets && s(h - 1) > from + jitter)
            --h;
        bool highRun = h > partStart && k - h <= kOddRunPackets && s(h - 1) <= from + jitter &&
                       (!IsRestart(run) || (s(h) > s(h - 1) + jitter && (k - h == 1 || !run.m_InAPause || oneBitHigh(h, k))));
        // Early packets were taken from where the packets after them leave
        // a gap; a restart's packets come up among them.
        for (int64_t i = k; highRun && i <= j && i < m && s(i) + jitter < level; ++i)
            highRun = !(s(i) > s(h) && s(i) < level);
        // One or two packets above the packets on both sides of them, one of
        // them more than a second above, after which the file goes on where it
        // was before them (within the jitter): damaged high.
        for (int64_t d = k - 1; !highRun && lastTaken == k - 1 && d > partStart && k - d <= 2; --d) {
            bool spikes = std::abs(s(d - 1) - from) <= jitter;
            bool far = false;
            for (int64_t i = d; i < k && spikes; ++i) {
                spikes = s(i) > std::max(s(d - 1), from) + jitter;
                far = far || s(i) > s(d - 1) + second;
            }
            if (spikes && far) {
                highRun = true;
                h = d;
            }
        }
        // The first packet of the part, above the packets that carry on in
        // sequence from k for more than a short run (or, a second back or
        // less, to the end of the file).
        if (!highRun && k == partStart + 1) {
            int64_t c = k + 1;
            while (c < m && c - k <= kOddRunPackets && s(c) + jitter >= s(c - 1))
                ++c;
            if (c - k > kOddRunPackets || (c == m && level - s(k) <= second)) {
                highRun = true;
                h = partStart;
            }
        }
        // Where both runs would do, the fewer packets are the odd ones.
        if (late && (!highRun || j - k <= k - h)) {
            addOdd(k, j, level, j < m ? s(j) : -1);
            k = j;
            continue;
        }
        if (highRun) {
            // Packets h..k-1 were taken as in sequence; they are the odd ones
            // (and no run among them, the last runs of the list).
            const int64_t first = packet(h);
            while (!plan.m_Odd.empty() && plan.m_Odd.back().m_First >= first) {
                plan.m_OddPackets -= plan.m_Odd.back().m_Count;
                plan.m_Odd.pop_back();
            }
            while (!levels.empty() && levels.back() > s(k) + jitter)
                levels.pop_back();
            addOdd(h, k, h > partStart ? s(h - 1) : -1, s(k), h == partStart && partStart > 0);
            if (h == partStart)
                partFirst = s(k);
            level = -1;
            take(k);
            ++k;
            continue;
        }
        // A restart. Its packet before, far from the level before it, one
        // flipped bit from standing at the start of the new part, is the new
        // part's first packet, damaged high.
        int64_t first = k;
        const bool loneOdd = !plan.m_Odd.empty() && plan.m_Odd.back().m_Count == 1 &&
                             plan.m_Odd.back().m_First == packet(k - 1);
        if (k - 1 > partStart && (lastTaken == k - 1 || loneOdd)) {
            const bool taken = lastTaken == k - 1;
            const int64_t d = s(k - 1);
            const int64_t before = taken ? levelBefore : level;
            const int64_t far = std::max(second, 2 * (taken ? widestBefore : widest));
            if (before >= 0 && d > s(k) + jitter && std::abs(d - before) > far && OneBitAtOrBelow(d, s(k) + jitter)) {
                first = k - 1;
                if (!taken) {
                    --plan.m_OddPackets;
                    plan.m_Odd.pop_back();
                }
                addOdd(first, k, -1, s(k), true);
            }
        }
        plan.m_Restarts.push_back(packet(first));
        partStart = first;
        partFirst = s(k);
        levels.clear();
        widest = 0;
        level = -1;
        take(k);
        ++k;
    }
    return plan;
}

// The data report's lines on odd packets: one per run, the first twenty.
void AddOutOfOrderLines(const NevClockPlan& plan, const std::string& name, std::string& problems)
{
    constexpr size_t kListed = 20;
    for (size_t r = 0; r < plan.m_Odd.size() && r < kListed; ++r) {
        const NevOddRun& o = plan.m_Odd[r];
        std::string where;
        if (o.m_Before < 0)
            where = FormatString("before %lld, at the start of %s", static_cast<long long>(o.m_After),
                                 o.m_PartStart ? "a clock part" : "the file");
        else if (o.m_After < 0)
            where = FormatString("after %lld, at the end of the file", static_cast<long long>(o.m_Before));
        else
            where = FormatString("between %lld and %lld", static_cast<long long>(o.m_Before),
                                 static_cast<long long>(o.m_After));
        if (o.m_Count == 1)
            AddProblemLine(problems, FormatString("Packet %lld of file %s is out of time order: its timestamp %lld "
                                                  "stands %s. It is placed by its own timestamp; the clock does not "
                                                  "restart there.\r\n",
                                                  static_cast<long long>(o.m_First + 1), name.c_str(),
                                                  static_cast<long long>(o.m_Stamp), where.c_str()));
        else
            AddProblemLine(problems,
                           FormatString("Packets %lld to %lld of file %s (%lld packets) are out of time order: their "
                                        "timestamps, from %lld on, stand %s. They are placed by their own "
                                        "timestamps; the clock does not restart there.\r\n",
                                        static_cast<long long>(o.m_First + 1),
                                        static_cast<long long>(o.m_First + o.m_Count), name.c_str(),
                                        static_cast<long long>(o.m_Count), static_cast<long long>(o.m_Stamp),
                                        where.c_str()));
    }
    if (plan.m_Odd.size() > kListed) {
        int64_t rest = plan.m_OddPackets;
        for (size_t r = 0; r < kListed; ++r)
            rest -= plan.m_Odd[r].m_Count;
        AddProblemLine(problems, FormatString("File %s holds %lld more packets out of time order in %lld more "
                                              "places, placed by their own timestamps.\r\n",
                                              name.c_str(), static_cast<long long>(rest),
                                              static_cast<long long>(plan.m_Odd.size() - kListed)));
    }
}

// The data report's lines on packets of zero bytes alone: one per run of
// them, the first twenty.
void AddBlankLines(const std::vector<NevPacketRun>& blank, const std::string& name, std::string& problems)
{
    constexpr size_t kListed = 20;
    long long restPackets = 0;
    for (size_t r = 0; r < blank.size(); ++r) {
        const auto count = static_cast<long long>(blank[r].m_Count);
        const auto first = static_cast<long long>(blank[r].m_First + 1);
        if (r >= kListed)
            restPackets += count;
        else if (count == 1)
            AddProblemLine(problems, FormatString("Packet %lld of file %s holds only zero bytes: it carries nothing, "
                                                  "and its timestamp takes no part in the file's clock.\r\n",
                                                  first, name.c_str()));
        else
            AddProblemLine(problems, FormatString("Packets %lld to %lld of file %s (%lld packets) hold only zero "
                                                  "bytes: they carry nothing, and their timestamps take no part in "
                                                  "the file's clock.\r\n",
                                                  first, first + count - 1, name.c_str(), count));
    }
    if (blank.size() > kListed)
        AddProblemLine(problems, FormatString("File %s holds %lld more packets of zero bytes alone in %lld more "
                                              "places.\r\n",
                                              name.c_str(), restPackets,
                                              static_cast<long long>(blank.size() - kListed)));
}

class CNevImport {
public:
    CNevImport(CQelDoc& doc, IQelByteSource& file, const std::string& path, const CNevOptions& o)
        : m_Doc(doc), m_File(file), m_Path(path), m_Options(o)
    {
    }
    int Run();

private:
    void LayoutB(const uint8_t* p, int32_t tick);
    void LayoutA(const uint8_t* p, int32_t tick);
    void AddToDocument();

    CQelDoc& m_Doc;
    IQelByteSource& m_File;
    std::string m_Path;
    CNevOptions m_Options;
    bool m_LayoutA = false;
    double m_Frequency = 0.0;
    std::string m_Problems;

    // Neuron slots: layout B by (packet ID, unit), layout A by (first
    // address byte, second address byte, unit); made at their first packet.
    std::map<int, std::unique_ptr<CPar>> m_Neurons;
    std::array<std::unique_ptr<CPar>, 7> m_Events;
    std::unique_ptr<CPar> m_Digital;
    CPar* m_DigitalField = nullptr;
    std::map<std::string, std::unique_ptr<CPar>> m_DioEvents;
    PeriodicChannels m_Periodic;
    // Packets the import options left out: of unit 0, of sampled values.
    bool m_UnsortedLeftOut = false;
    bool m_SamplesLeftOut = false;
};

void CNevImport::LayoutB(const uint8_t* p, int32_t tick)
{
    const int id = Load<uint16_t>(p + 4);
    const int bits = p[6];
    if (id >= 1 && id <= 255) {
        const int unit = bits;
        if (unit > 16 || (unit == 0 && m_Options.m_ImpUnsorted == 0)) {
            m_UnsortedLeftOut = m_UnsortedLeftOut || unit == 0;
            return;
        }
        auto& n = m_Neurons[id * 17 + unit];
        if (!n)
            n = std::make_unique<CPar>(FormatString("nr_%03d_%02d", id, unit).c_str(), m_Frequency, 0);
        n->m_Timestamps.push_back(tick);
        return;
    }
    if (id != 0)
        return;
    if (!m_Events[0]) {
        static const char* const kNames[7] = {"DIO_Changed",     "AD_1_CrossedThr", "AD_2_CrossedThr",
                                              "AD_3_CrossedThr", "AD_4_CrossedThr", "AD_5_CrossedThr",
                                              "Periodic_Sampling"};
        for (int b = 0; b < 7; ++b) {
            const std::string name = m_Options.m_CreateEventsForID0 != 0 ? std::string(kNames[b])
                                                                         : FormatString("ev_%d", b + 1);
            m_Events[static_cast<size_t>(b)] = std::make_unique<CPar>(name.c_str(), m_Frequency, 0);
        }
    }
    for (int b = 0; b < 7; ++b)
        if (bits & (1 << b))
            m_Events[static_cast<size_t>(b)]->m_Timestamps.push_back(tick);
    if (bits & 1) {
        m_Digital->m_Timestamps.push_back(tick);
        m_DigitalField->m_Strings.push_back(FormatString("%05d", static_cast<int>(Load<uint16_t>(p + 8))));
    }
    if ((bits & 64) && m_Options.m_ImpAdc != 0)
        m_Periodic.Add("AD_%d", m_Frequency, tick, p + 10, true, m_Path);
    m_SamplesLeftOut = m_SamplesLeftOut || ((bits & 64) && m_Options.m_ImpAdc == 0);
}

void CNevImport::LayoutA(const uint8_t* p, int32_t tick)
{
    const int a = p[4];
    const int b = p[5];
    if (a != 0 && b != 0) {
        const int unit = p[7];
        if (unit > 16 || (unit == 0 && m_Options.m_ZeroUnits == 0))
            return;
        auto& n = m_Neurons[(a * 256 + b) * 17 + unit];
        if (!n)
            n = std::make_unique<CPar>(FormatString("nr%02d_%02d_%02d", a, b, unit).c_str(), m_Frequency, 0);
        n->m_Timestamps.push_back(tick);
        return;
    }
    if (a != 0 || b != 0)
        return;
    const int bits = p[6];
    if (bits & 1) {
        const std::string name = FormatString("DIO_%05d", static_cast<int>(Load<uint16_t>(p + 8)));
        auto& e = m_DioEvents[name];
        if (!e)
            e = std::make_unique<CPar>(name.c_str(), m_Frequency, 0);
        e->m_Timestamps.push_back(tick);
    }
    if (bits & 64)
        m_Periodic.Add("per_%d", m_Frequency, tick, p + 10, false, m_Path);
    for (int bit = 1; bit <= 5; ++bit) {
        if (!(bits & (1 << bit)))
            continue;
        auto& e = m_Events[static_cast<size_t>(bit)];
        if (!e)
            e = std::make_unique<CPar>(FormatString("ev_%d", bit).c_str(), m_Frequency, 0);
        e->m_Timestamps.push_back(tick);
    }
}

void CNevImport::AddToDocument()
{
    for (auto& [slot, n] : m_Neurons)
        m_Doc.m_Neurons.push_back(n.release());
    for (auto& e : m_Events)
        if (e && !e->m_Timestamps.empty())
            m_Doc.m_Events.push_back(e.release());
    for (auto& [name, e] : m_DioEvents)
        m_Doc.m_Events.push_back(e.release());
    if (!m_Digital->m_Timestamps.empty()) {
        m_Digital->PadMarkerNumbers(0);
        m_Doc.m_Markers.push_back(m_Digital.release());
    }
    m_Periodic.Finish(m_Doc.m_Continuous);
    if (m_UnsortedLeftOut)
        m_Doc.NoteLeftOutByOption(kNevImpUnsorted.label, kNevOptionsPage);
    if (m_SamplesLeftOut)
        m_Doc.NoteLeftOutByOption(kNevImpAdc.label, kNevOptionsPage);
}

int CNevImport::Run()
{
    IAppServices& app = GetAppServices();
    if (m_File.Size() < kBasicHeaderBytes) {
        app.ShowMessage("File is too short to be a valid NEV file");
        return 0;
    }
    std::vector<uint8_t> bytes(kBasicHeaderBytes);
    if (m_File.ReadAt(0, bytes.data(), kBasicHeaderBytes) != kBasicHeaderBytes) {
        app.ShowMessage("Unable to read doc header");
        return 0;
    }
    // Current Blackrock systems write NEV 3.0: another layout of packets and
    // 64-bit times, named for what it is rather than sent to Neuralynx.
    if (std::memcmp(bytes.data(), "BREVENTS", 8) == 0) {
        app.ShowMessage("%s is a NEV 3.0 file, which Velmora does not read; only NEV 2.x files (NEURALEV) can be "
                        "imported.",
                        m_Path.c_str());
        return 0;
    }
    m_LayoutA = bytes[8] == 1;
    if (!m_LayoutA && std::memcmp(bytes.data(), "NEURALEV", 8) != 0) {
        app.ShowMessage("%s is not a valid Cyberkinetics NEV file.\n\nIf you are trying to import a NeuraLynx NEV "
                        "file,\nplease select View | Data Import Options menu command,\npress 'File Extensions...' "
                        "button and assign NEV extension to NeuraLynx.",
                        m_Path.c_str());
        return 0;
    }
    const CBinaryRecord h(std::move(bytes));
    const uint32_t packetSize = h.UInt32At(16);
    const uint32_t resolution = h.UInt32At(20);
    const uint32_t extended = h.UInt32At(332);
    if (packetSize < kDigitalPacketBytes) {
        app.ShowMessage("Unable to load file %s:\n\nThe file header gives a packet size of %u bytes; a packet "
                        "needs at least %d.",
                        m_Path.c_str(), packetSize, static_cast<int>(kDigitalPacketBytes));
        return 0;
    }
    if (resolution == 0) {
        app.ShowMessage("Unable to load file %s:\n\nThe file header gives a timestamp resolution of 0.",
                        m_Path.c_str());
        return 0;
    }
    const int64_t start = kBasicHeaderBytes + kExtendedHeaderBytes * int64_t{extended};
    if (start > m_File.Size()) {
        app.ShowMessage("Unable to read doc header");
        return 0;
    }
    m_Frequency = static_cast<double>(resolution);
    m_Doc.m_TimestampFrequency = m_Frequency;
    m_Doc.m_Comment = h.TextAt(76, 255);
    m_Doc.m_StartTick = 0;
    m_Digital = std::make_unique<CPar>("Digital", m_Frequency, 0);
    auto* field = new CPar("DIO", 0, 0.0, 1.0, 0);
    m_Digital->m_SubValues.push_back(field);
    m_DigitalField = field;

    const int64_t packets = (m_File.Size() - start) / packetSize;
    int64_t largest = 0;
    // A restart of the recording system's clock starts a part of its own,
    // whose clock zero lies one tick after the end of everything before
    // it, so that the parts are not laid over one another (see PlanClock).
    struct ClockPart {
        int64_t m_Start;  // tick of the part's clock 0
        int64_t m_Packet; // its first packet, from 1
        int64_t m_From;   // the timestamps before and at the restart
        int64_t m_To;
    };
    std::vector<ClockPart> parts{{0, 1, 0, 0}};
    try {
        CImportProgress progress;
        const int64_t perChunk = std::max<int64_t>(1, kChunkBytes / packetSize);
        std::vector<uint8_t> chunk(static_cast<size_t>(std::min(packets, perChunk) * packetSize));
        int lastPercent = -1;
        // Each chunk in turn: the first pass reads the timestamps alone, the
        // second the packets.
        auto eachPacket = [&](int pass, auto&& use) {
            for (int64_t done = 0; done < packets;) {
                const int64_t k = std::min(perChunk, packets - done);
                const int64_t want = k * packetSize;
                if (m_File.ReadAt(start + done * packetSize, chunk.data(), want) != want)
                    throw CBinaryReadError("The file could not be read to its end.", start + done * packetSize);
                for (int64_t i = 0; i < k; ++i) {
                    const int64_t number = done + i;
                    if (number % 200 == 0) {
                        const int percent = static_cast<int>((pass * packets + number) * 50 / packets);
                        if (percent != lastPercent)
                            progress.Update(percent);
                        lastPercent = percent;
                    }
                    use(number, chunk.data() + i * packetSize);
                }
                done += k;
            }
        };
        // A packet of zero bytes alone (a page an unclean shutdown left
        // unwritten) carries nothing, and its timestamp is no time.
        auto isBlank = [&](const uint8_t* p) {
            return Load<uint32_t>(p) == 0 && std::all_of(p, p + packetSize, [](uint8_t b) { return b == 0; });
        };
        std::vector<int32_t> stamps;
        std::vector<NevPacketRun> skipped;
        std::vector<NevPacketRun> blank;
        stamps.reserve(static_cast<size_t>(packets));
        eachPacket(0, [&](int64_t number, const uint8_t* p) {
            const uint32_t stamp = Load<uint32_t>(p);
            if (isBlank(p)) {
                AddToRuns(blank, number);
                AddToRuns(skipped, number);
            } else if (stamp > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
                AddToRuns(skipped, number);
            } else {
                stamps.push_back(static_cast<int32_t>(stamp));
            }
        });
        const NevClockPlan plan = PlanNevClock(stamps, skipped, resolution);
        std::vector<int32_t>().swap(stamps);
        const std::string name = std::filesystem::path(m_Path).filename().string();
        AddBlankLines(blank, name, m_Problems);
        AddOutOfOrderLines(plan, name, m_Problems);
        size_t nextRestart = 0;
        int64_t previous = 0;
        eachPacket(1, [&](int64_t number, const uint8_t* p) {
            if (isBlank(p))
                return;
            const uint32_t stamp = Load<uint32_t>(p);
            if (stamp > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
                AddTimestampOverflowError(m_Problems, m_LayoutA ? p[4] : Load<uint16_t>(p + 4),
                                          start + number * packetSize);
                return;
            }
            if (nextRestart < plan.m_Restarts.size() && plan.m_Restarts[nextRestart] == number) {
                parts.push_back({largest + 1, number + 1, previous, stamp});
                ++nextRestart;
            }
            previous = stamp;
            const int64_t placed = parts.back().m_Start + stamp;
            if (placed > std::numeric_limits<int32_t>::max()) {
                AddTimestampOverflowError(m_Problems, m_LayoutA ? p[4] : Load<uint16_t>(p + 4),
                                          start + number * packetSize);
                return;
            }
            const auto tick = static_cast<int32_t>(placed);
            largest = std::max<int64_t>(largest, tick);
            if (m_LayoutA)
                LayoutA(p, tick);
            else
                LayoutB(p, tick);
        });
    } catch (const CNevRefused& r) {
        app.ShowMessage("%s", r.m_Text.c_str());
        return 0;
    } catch (const std::exception& e) {
        if (m_LayoutA && dynamic_cast<const CBinaryReadError*>(&e)) {
            app.ShowMessage("Error reading file %s", m_Path.c_str());
            return 0;
        }
        return ReportImportException(e, FormatString("Unable to load file %s", m_Path.c_str()), m_Path);
    }
    // A partial packet at the end is left, but the report says the file is cut.
    if ((m_File.Size() - start) % packetSize != 0)
        AddProblemLine(m_Problems,
                       FormatString("File %s ends inside packet %lld: the file is cut short, and only its first %lld "
                                    "whole packets (of %u bytes) were read.\r\n",
                                    std::filesystem::path(m_Path).filename().string().c_str(),
                                    static_cast<long long>(packets + 1), static_cast<long long>(packets),
                                    packetSize));
    m_Doc.m_EndTick = static_cast<int32_t>(std::min<int64_t>(m_LayoutA ? largest : largest + 1,
                                                             std::numeric_limits<int32_t>::max()));
    AddToDocument();
    if (parts.size() > 1) {
        const std::string name = std::filesystem::path(m_Path).filename().string();
        for (size_t k = 0; k < parts.size(); ++k) {
            // One interval per part, so that each can be selected.
            const int64_t last = k + 1 < parts.size() ? parts[k + 1].m_Start - 1 : largest;
            auto* part = new CPar(FormatString("ClockPart_%d", static_cast<int>(k + 1)).c_str(), PAR_INTERVALS);
            part->m_Value = m_Frequency;
            part->m_Timestamps = {static_cast<int32_t>(std::min<int64_t>(parts[k].m_Start, largest))};
            part->m_Ends = {static_cast<int32_t>(last)};
            m_Doc.m_Intervals.push_back(part);
            if (k == 0)
                continue;
            AddProblemLine(m_Problems,
                           FormatString("The clock of file %s restarts at packet %lld: its timestamp %lld follows "
                                        "%lld. The packets from there on are placed after the part before, from "
                                        "the part's clock zero at tick %lld on, and the interval ClockPart_%d "
                                        "holds them.\r\n",
                                        name.c_str(), static_cast<long long>(parts[k].m_Packet),
                                        static_cast<long long>(parts[k].m_To), static_cast<long long>(parts[k].m_From),
                                        static_cast<long long>(parts[k].m_Start), static_cast<int>(k + 1)));
        }
    }
    if (!m_Problems.empty())
        CQelDoc::ShowDataReport(m_Problems);
    m_Doc.FinishImport();
    return 1;
}

bool IsAbsolutePath(const std::string& path) { return std::filesystem::path(path).is_absolute(); }

} // namespace

int ReadNevPackets(CQelDoc& doc, IQelByteSource& file, const std::string& path, const CNevOptions& options)
{
    return CNevImport(doc, file, path, options).Run();
}

int ImportNev(CQelDoc& doc, const std::string& path, const CNevOptions& o)
{
    IAppServices& app = GetAppServices();
    CQelFileSource file;
    if (!file.Open(path)) {
        app.ShowMessage("Unable to open file %s", path.c_str());
        return 0;
    }
    if (o.m_UseNeuroshare != 0) {
        const std::string& library = o.m_NeuroshareLibrary;
        std::error_code ec;
        // Only an absolute path: a short or relative name would be looked
        // up along the loader's search path. The file is read all the same,
        // by our own reader: a note, not a failure.
        if (library.size() < 5 || !IsAbsolutePath(library)) {
            app.ShowNote("%s", (FormatString("Invalid Neuroshare DLL path '%s'.\nVelmora will use internal "
                                             "implementation of NEV import.\n\nTo setup NEV Neuroshare import:",
                                             library.c_str()) +
                                kNeuroshareHelp)
                                   .c_str());
        } else if (!std::filesystem::is_regular_file(library, ec)) {
            app.ShowNote("%s", (FormatString("Unable to find Neuroshare DLL '%s'.\nVelmora will use internal "
                                             "implementation of NEV import.\n\nTo setup NEV Neuroshare import:",
                                             library.c_str()) +
                                kNeuroshareHelp)
                                   .c_str());
        } else {
            CNeuroshareOptions ns;
            ns.m_ImportNeuronalEntities = o.m_ImportNeuronalEntities;
            ns.m_CreateNeuronsForSegments = o.m_CreateNeuronsForSegments;
            try {
                return ImportNeuroshare(doc, library, path, o.m_ImpSegmentEntities, o.m_ImpContEntities, ns);
            } catch (const CCallerMessage&) {
                throw;
            } catch (const std::exception& e) {
                CErrorReporting().ReportException("Unable to load file using Neuroshare DLL", e);
                return 0;
            }
        }
    }
    return ReadNevPackets(doc, file, path, o);
}
