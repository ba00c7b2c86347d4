// How the NEV reader reads the clock of recordings made like real ones (24
// units on 8 electrodes, some 3,000 packets a second) when the file is
// damaged as files are: a block of packets written late by a buffered
// writer, a page of zero bytes left by an unclean shutdown, late packets at
// the end of the file, one flipped bit in the first packet of the file or of
// a clock part, or in a packet just after a real restart of the clock.
#include "document/ReaderKind.h"
#include "io/import/nev/NevClockPlan.h"
#include "platform/Format.h"
#include "tests/io/ImportTestUtil.h"
#include "tests/io/NevFiles.h"
#include "tests/io/NevTruth.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kSecond = 30000; // the fixtures' timestamp resolution
constexpr size_t kPacketBytes = 104;
constexpr size_t kHeaderBytes = 336;

using Packets = std::vector<NevPacket>;

// Blackrock's reset.nev in shape: a first recording to 120,560, then the
// clock restarts and a second one goes on from 288 for two seconds.
Packets RestartRecording(size_t* restart)
{
    Packets first = NevRecording(40, 120560, 5, 2);
    first.push_back({120560, 1, 1});
    Packets second = NevRecording(289, 288 + 2 * kSecond, 6, 2);
    second.insert(second.begin(), {288, 2, 1});
    *restart = first.size();
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::string Bytes(const Packets& packets, int minor = 3)
{
    NevTestFile f;
    f.minor = minor;
    f.packetSize = kPacketBytes;
    for (const NevPacket& p : packets)
        f.Neural(p.stamp, p.id, p.unit);
    return f.Build().Str();
}

// The clock parts of a reading whose clock restarts at packet `restart`
// (from 0): the second part's zero one tick after the end of the first.
std::vector<int32_t> PartsOf(const Packets& packets, size_t restart)
{
    uint32_t first = 0, second = 0;
    for (size_t k = 0; k < packets.size(); ++k) {
        uint32_t& end = k < restart ? first : second;
        end = std::max(end, packets[k].stamp);
    }
    const auto zero = static_cast<int32_t>(first + 1);
    return {0, static_cast<int32_t>(first), zero, zero + static_cast<int32_t>(second)};
}

int32_t LastTick(const std::map<std::string, std::vector<int32_t>>& units)
{
    int32_t last = 0;
    for (const auto& [name, ticks] : units)
        last = std::max(last, ticks.back());
    return last;
}

// The first packet at or after the tick.
size_t PacketAt(const Packets& packets, uint32_t tick)
{
    return static_cast<size_t>(std::find_if(packets.begin(), packets.end(),
                                            [&](const NevPacket& p) { return p.stamp >= tick; }) -
                               packets.begin());
}

class NevClockPlanTest : public ImportTest {
protected:
    struct Reading {
        std::map<std::string, std::vector<int32_t>> units;
        std::vector<int32_t> parts; // starts and ends of ClockPart_n, pairwise
        int32_t end = 0;
        std::string report;
    };
    Reading Read(const std::string& bytes)
    {
        m_Host.m_DataErrors.clear();
        auto doc = Open(Write("rec.nev", bytes), ReaderKind::Nev);
        Reading r;
        EXPECT_TRUE(doc) << Messages();
        if (!doc)
            return r;
        for (CPar* n : doc->m_Neurons)
            r.units[n->m_Name] = n->m_Timestamps;
        for (int k = 1; const CPar* part = Find(doc->m_Intervals, "ClockPart_" + std::to_string(k)); ++k) {
            r.parts.push_back(part->m_Timestamps.at(0));
            r.parts.push_back(part->m_Ends.at(0));
        }
        r.end = doc->m_EndTick;
        for (const std::string& e : m_Host.m_DataErrors)
            r.report += e;
        return r;
    }
};

// A step back of under a second is sorted where it stands unless the packets
// after it start again near the clock's zero and carry on: a block of 33 to
// 128 packets written 0.02-0.9 s late, a page of zero bytes (mid-file, at
// the start, at the end) and a run of late packets at the end of the file
// are no restart, and every packet stands at its own timestamp, as in the
// clean file. A run of exactly 32 packets (the most a short run holds) that
// returns is odd, however late.
TEST_F(NevClockPlanTest, ALateBlockAZeroPageOrLatePacketsAtTheEndMoveNothing)
{
    const Packets clean = NevRecording(30, 3 * kSecond, 1);
    const std::string cleanBytes = Bytes(clean);
    const Reading cleanReading = Read(cleanBytes);
    ASSERT_TRUE(cleanReading.parts.empty());
    ASSERT_TRUE(cleanReading.report.empty()) << cleanReading.report;
    const size_t middle = PacketAt(clean, 3 * kSecond / 2);
    struct Case {
        std::string what;
        std::function<void(Packets&)> late;      // damage to the packets
        std::function<void(std::string&)> bytes; // then to the bytes
        bool asClean;                            // every unit as in the clean file
        const char* line;
    };
    std::vector<Case> cases;
    for (size_t count : {33u, 64u, 128u})
        for (double late : {0.02, 0.3, 0.9})
            cases.push_back({FormatString("%zu packets %.2f s late", count, late),
                             [=](Packets& p) { NevWriteLate(p, middle, count, static_cast<uint32_t>(late * kSecond)); },
                             nullptr, true, "are out of time order"});
    // Pages of zero bytes: mid-file, in the first second, and the file's
    // last bytes from the start of a page on.
    const size_t page = (kHeaderBytes + middle * kPacketBytes) / 4096 * 4096;
    const size_t lastPage = cleanBytes.size() / 4096 * 4096 - 4096;
    for (const auto& [at, size] : {std::pair{page, size_t{4096}}, std::pair{size_t{4096}, size_t{4096}},
                                   std::pair{lastPage, cleanBytes.size() - lastPage}})
        cases.push_back({FormatString("%zu zero bytes from byte %zu", size, at), nullptr,
                         [=](std::string& b) { std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(at), size, '\0'); },
                         false, "hold only zero bytes"});
    cases.push_back({"32 packets 1.5 s late", [=](Packets& p) { NevWriteLate(p, middle, 32, 3 * kSecond / 2); }, nullptr,
                     true, "(32 packets) are out of time order"});
    for (size_t count : {2u, 5u, 32u, 40u})
        for (double late : {0.5, 2.0})
            cases.push_back({FormatString("%zu packets %.1f s late at the end", count, late),
                             [=](Packets& p) {
                                 const uint32_t until = p.back().stamp - static_cast<uint32_t>(late * kSecond);
                                 NevWriteLate(p, PacketAt(p, until) - count, count, 3 * kSecond);
                             },
                             nullptr, true, "at the end of the file"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Packets packets = clean;
        if (c.late)
            c.late(packets);
        std::string bytes = Bytes(packets);
        if (c.bytes)
            c.bytes(bytes);
        const Reading r = Read(bytes);
        const auto own = NevOwnTimestamps(bytes);
        EXPECT_EQ(r.parts, std::vector<int32_t>{}) << "no clock part";
        EXPECT_TRUE(r.units == own) << "every packet stands at its own timestamp";
        EXPECT_EQ(r.end - LastTick(own), cleanReading.end - LastTick(cleanReading.units));
        if (c.asClean) {
            EXPECT_TRUE(r.units == cleanReading.units) << "as in the clean file";
        }
        EXPECT_EQ(r.report.find("restarts"), std::string::npos) << r.report;
        EXPECT_NE(r.report.find(c.line), std::string::npos) << r.report;
    }
}

// A damaged first packet is an odd packet like any other: one flipped bit
// (10-30) in the first packet of a file leaves every other packet where it
// was; in the first packet of a clock part it leaves the restart at that
// packet, and the part's other packets where they were.
TEST_F(NevClockPlanTest, AFlippedBitInTheFirstPacketOfAFileOrOfAClockPartMovesNothingElse)
{
    const Packets clean = NevRecording(30, kSecond, 2);
    size_t restart = 0;
    const Packets reset = RestartRecording(&restart);
    ASSERT_EQ(Read(Bytes(reset)).parts, PartsOf(reset, restart));
    for (int bit = 10; bit <= 30; ++bit) {
        SCOPED_TRACE(testing::Message() << "bit " << bit);
        Packets packets = clean;
        packets.front().stamp ^= 1u << bit;
        std::string bytes = Bytes(packets);
        Reading r = Read(bytes);
        EXPECT_EQ(r.parts, std::vector<int32_t>{});
        EXPECT_TRUE(r.units == NevOwnTimestamps(bytes));
        EXPECT_NE(r.report.find("Packet 1 of file rec.nev is out of time order"), std::string::npos) << r.report;
        EXPECT_EQ(r.report.find("restarts"), std::string::npos) << r.report;

        // The first packet after the restart: its timestamp 288 becomes
        // 288 + 2^bit, below the end of the part before or more than a
        // second above it.
        if (288 + (1u << bit) > 120560 && 288 + (1u << bit) <= 120560 + kSecond)
            continue;
        packets = reset;
        packets[restart].stamp ^= 1u << bit;
        bytes = Bytes(packets);
        r = Read(bytes);
        EXPECT_EQ(r.parts, PartsOf(packets, restart));
        EXPECT_TRUE(r.units == NevOwnTimestamps(bytes, restart));
        EXPECT_NE(r.report.find(FormatString("restarts at packet %zu:", restart + 1)), std::string::npos) << r.report;
        EXPECT_NE(r.report.find(FormatString("Packet %zu of file rec.nev is out of time order", restart + 1)),
                  std::string::npos)
            << r.report;
    }
}

// A damaged packet among the first ones after a real restart does not hide
// the restart: the packets after the step carry on from near the clock's
// zero, and the damaged one among them is the odd one. Both parts keep
// every spike.
TEST_F(NevClockPlanTest, ADamagedPacketJustAfterARestartLeavesTheRestart)
{
    size_t restart = 0;
    const Packets reset = RestartRecording(&restart);
    ASSERT_EQ(Read(Bytes(reset)).parts, PartsOf(reset, restart));
    for (size_t after = 1; after <= 5; ++after)
        for (int bit : {10, 17, 20, 24, 30}) {
            SCOPED_TRACE(testing::Message() << "packet " << after << " after the restart, bit " << bit);
            Packets packets = reset;
            packets[restart + after].stamp ^= 1u << bit;
            const std::string bytes = Bytes(packets);
            const Reading r = Read(bytes);
            EXPECT_EQ(r.parts, PartsOf(packets, restart));
            EXPECT_TRUE(r.units == NevOwnTimestamps(bytes, restart));
            EXPECT_NE(r.report.find(FormatString("restarts at packet %zu:", restart + 1)), std::string::npos)
                << r.report;
            EXPECT_NE(r.report.find(FormatString("Packet %zu of file rec.nev is out of time order", restart + after + 1)),
                      std::string::npos)
                << r.report;
        }
}

// The truth of a file of recordings one after another (a restart before
// each after the first).
NevTruthCase Recordings(const std::vector<Packets>& parts)
{
    NevTruthCase c;
    c.bytes = nevtruth::Bytes(parts);
    c.restarts = nevtruth::Restarts(parts);
    return c;
}

// A sparse recording: some 40 packets a second, the first 0.143 s after the
// clock's zero, pauses of up to 4 s; and a dense one of 1,000 a second.
Packets Sparse(size_t count, unsigned seed, double first = 0.143)
{
    std::mt19937 random(seed);
    return nevtruth::Part(random, count, 40, first);
}
Packets Dense(size_t count, unsigned seed, double first = 0.001)
{
    std::mt19937 random(seed);
    return nevtruth::Part(random, count, 1000, first);
}

// Moves the packets from `from` on alike, so that packet `at` stands at
// `stamp`.
void Place(Packets& packets, size_t at, uint32_t stamp, size_t from = 0)
{
    const uint32_t shift = stamp - packets[at].stamp;
    for (size_t k = from; k < packets.size(); ++k)
        packets[k].stamp += shift;
}

class NevClockTruthTest : public NevClockPlanTest {
protected:
    Reading ExpectTruth(const NevTruthCase& c, const std::string& what)
    {
        SCOPED_TRACE(what);
        Reading r = Read(c.bytes);
        EXPECT_EQ(r.parts.size() / 2, c.restarts.empty() ? 0 : c.restarts.size() + 1) << r.report;
        EXPECT_TRUE(r.units == NevTruthUnits(c)) << r.report;
        for (size_t restart : c.restarts)
            EXPECT_NE(r.report.find(FormatString("restarts at packet %zu:", restart + 1)), std::string::npos)
                << r.report;
        return r;
    }
};

// A restart is told by the low packets going on in sequence, wherever they
// start: a sparse recording followed by its own first 40 to 1,157 packets,
// by a recording landing 0.11-3 s after the clock's zero, longer or shorter
// than the first, or by two of them.
TEST_F(NevClockTruthTest, ARestartOfASparseRecordingIsToldWhereverItLands)
{
    const Packets first = Sparse(1400, 11);
    for (size_t count : {40u, 100u, 400u, 1157u})
        ExpectTruth(Recordings({first, Packets(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(count))}),
                    FormatString("followed by its own first %zu packets", count));
    for (double landing : {0.11, 0.3, 0.5, 1.0, 3.0})
        for (size_t count : {60u, 3000u}) {
            ExpectTruth(Recordings({first, Sparse(count, 12, landing)}),
                        FormatString("a second one of %zu packets from %.2f s", count, landing));
            ExpectTruth(Recordings({first, Sparse(count, 12, landing), Sparse(200, 13, landing / 2)}),
                        FormatString("two restarts, to %.2f s and %.2f s", landing, landing / 2));
        }
}

// The last packet before a restart stands where it stands, however far above
// the packet before it: a sparse recording whose last packet comes 1.0001 s
// after the one before it, then the clock restarting to tick 10 or 288.
TEST_F(NevClockTruthTest, TheLastPacketBeforeARestartStaysInItsPart)
{
    for (size_t count : {200u, 445u})
        for (uint32_t restart : {10u, 288u}) {
            Packets before = Sparse(count, 21);
            before.push_back({before.back().stamp + 30003, 1, 1});
            Packets after = Sparse(300, 22, restart / 30000.0);
            after.front().stamp = restart;
            ExpectTruth(Recordings({before, after}), FormatString("%zu packets, restart to %u", count, restart));
        }
}

// A block of packets written late is late whatever its length, as the
// packets after it go on from where they were before it: 33 to 200 packets
// 1.5-10 s late, in a dense and a sparse recording; so is a run of 33
// zeroed timestamps.
TEST_F(NevClockTruthTest, ALongBlockWrittenLateIsNoRestart)
{
    const Packets dense = Dense(16000, 31);
    const Packets sparse = Sparse(1400, 32);
    for (size_t count : {33u, 64u, 200u})
        for (double late : {1.5, 4.0, 10.0})
            for (const Packets* clean : {&dense, &sparse}) {
                Packets p = *clean;
                nevtruth::WriteLate(p, p.size() / 3, count, late);
                ExpectTruth(Recordings({p}), FormatString("%zu of %zu packets %.1f s late", count, p.size(), late));
            }
    for (const Packets* clean : {&dense, &sparse}) {
        NevTruthCase c = Recordings({*clean});
        for (size_t k = 300; k < 333; ++k)
            std::memset(c.bytes.data() + kHeaderBytes + k * kPacketBytes, 0, 4);
        ExpectTruth(c, FormatString("33 of %zu timestamps zeroed", clean->size()));
    }
}

// A block of up to 32 packets written late just before a real restart stays
// in the part before it; the restart is where the second recording starts.
TEST_F(NevClockTruthTest, ALateBlockJustBeforeARestartLeavesTheRestartWhereItIs)
{
    for (size_t count : {1u, 5u, 32u})
        for (const bool sparse : {false, true}) {
            Packets before = sparse ? Sparse(1400, 41) : Dense(8000, 41);
            nevtruth::WriteLate(before, before.size() - count - 100, count, 1e6);
            ExpectTruth(Recordings({before, sparse ? Sparse(500, 42, 0.3) : Dense(3000, 42, 0.3)}),
                        FormatString("%zu packets, %s", count, sparse ? "sparse" : "dense"));
        }
}

// A few packets whose timestamps came out low, left where they stand in a
// dense recording of 35 s, some 3,000 packets a second, are odd packets, and
// the file keeps one clock: 2 to 32 packets 0.05 s, 0.5 s or 2 s low or
// below 1,000 ticks, and one channel's packets of a second written 0.3 s
// late among the other channels'. Every packet stands at its own timestamp.
TEST_F(NevClockTruthTest, PacketsThatCameOutLowLeaveOneClock)
{
    const Packets clean = NevRecording(30, 35 * kSecond, 1);
    struct Case {
        size_t first; // from 0
        size_t count;
        double low; // seconds; 0: below 1,000 ticks
    };
    const std::vector<Case> cases = {{7389, 3, 0.05}, {6000, 8, 0},    {52000, 2, 0.05}, {52000, 16, 0.5},
                                     {90000, 31, 2.0}, {20000, 32, 0.05}, {30000, 5, 0},  {70000, 32, 0}};
    for (const Case& c : cases) {
        NevTruthCase t = Recordings({clean});
        for (size_t k = c.first; k < c.first + c.count; ++k)
            nevtruth::SetStamp(t.bytes, k,
                               c.low > 0 ? nevtruth::Stamp(t.bytes, k) - static_cast<uint32_t>(c.low * kSecond)
                                         : static_cast<uint32_t>((k * 7919) % 1000));
        const Reading r =
            ExpectTruth(t, FormatString("packets %zu to %zu %s", c.first + 1, c.first + c.count,
                                        c.low > 0 ? FormatString("%.2f s low", c.low).c_str() : "below 1,000 ticks"));
        EXPECT_NE(r.report.find(FormatString("Packets %zu to %zu of file rec.nev", c.first + 1, c.first + c.count)),
                  std::string::npos)
            << r.report;
        EXPECT_EQ(r.report.find("restarts"), std::string::npos) << r.report;
    }
    // Electrode 3's packets from 10 s to 11 s written 0.3 s late.
    Packets late = clean;
    auto written = [](const NevPacket& p) {
        const bool held = p.id == 3 && p.stamp >= 10 * kSecond && p.stamp < 11 * kSecond;
        return p.stamp + (held ? 3 * kSecond / 10 : 0);
    };
    std::stable_sort(late.begin(), late.end(),
                     [&](const NevPacket& a, const NevPacket& b) { return written(a) < written(b); });
    ExpectTruth(Recordings({late}), "one electrode's packets of a second written 0.3 s late");
}

// A restart landing inside a pause of a dense recording, whose packets come
// up past where the recording before it ended, is a restart: some 2,400
// packets a second pausing for 3 s, then 34 packets within 0.008 s (several
// channels at a tick), the clock restarting into the pause, a recording of
// 131 packets that comes up past the old level after 37 of them, then a
// third recording.
TEST_F(NevClockTruthTest, ARestartIntoAPauseOfADenseRecordingIsARestart)
{
    std::mt19937 random(51);
    Packets first = nevtruth::Part(random, 3300, 2400, 0.001);
    const uint32_t resumed = first[first.size() - 35].stamp + 3 * kSecond;
    for (size_t k = 0; k < 34; ++k)
        first[first.size() - 34 + k].stamp = resumed + static_cast<uint32_t>(7 * k);
    Packets second = nevtruth::Part(random, 131, 2400, 0);
    Place(second, 37, first.back().stamp + 10);
    ASSERT_LT(second.front().stamp, resumed);
    const Packets third = nevtruth::Part(random, 2000, 2400, 0.2);
    ExpectTruth(Recordings({first, second}), "two recordings");
    ExpectTruth(Recordings({first, second, third}), "three recordings");
}

// A short recording between two restarts (a start stopped at once and
// started again) is a clock part of its own where it stands apart from the
// recording after it: 3, 8 or 17 packets from 1 s on between a dense
// recording of 35 s (or one pausing for 2 s) and one from the clock's zero.
TEST_F(NevClockTruthTest, AShortRecordingBetweenTwoRestartsIsAPartOfItsOwn)
{
    const Packets before = NevRecording(30, 35 * kSecond, 1);
    Packets paused = NevRecording(30, 8 * kSecond, 2);
    nevtruth::Pause(paused, paused.size() / 2, 2.0);
    const Packets after = NevRecording(30, 5 * kSecond, 3);
    for (size_t count : {3u, 8u, 17u}) {
        const Packets all = NevRecording(kSecond, 2 * kSecond, 4);
        const Packets shortOne(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count));
        ExpectTruth(Recordings({before, shortOne, after}), FormatString("%zu packets after 35 s", count));
        ExpectTruth(Recordings({paused, shortOne, after}), FormatString("%zu packets after a pause", count));
    }
}

// A new recording whose first packets stand among the last ones of the
// recording before it, then pause for as long as puts them back where they
// would stand had they come out low, shows no restart: 40, 60 or 200
// packets at 40 a second among a recording of 8 a second, then a pause of
// 0.3 s past where they would fit back. The file reads as packets left low
// in place would: one clock, nothing moved by a restart the truth does not
// have, and the packets named.
TEST_F(NevClockTruthTest, ANewRecordingsFirstPacketsThatFitBackInPlaceMoveNothing)
{
    std::mt19937 random(61);
    const Packets before = nevtruth::Part(random, 400, 8, 0.5);
    const uint32_t level = before.back().stamp;
    for (size_t count : {40u, 60u, 200u}) {
        Packets after = nevtruth::Part(random, count + 300, 40, 0);
        const uint32_t span = after[count - 1].stamp - after[0].stamp;
        const uint32_t landing = level - span - kSecond / 4;
        for (NevPacket& p : after)
            p.stamp += landing;
        const uint32_t resumed = level + span + 3 * kSecond / 10;
        nevtruth::Pause(after, count, static_cast<double>(resumed - after[count].stamp) / kSecond);
        SCOPED_TRACE(FormatString("%zu packets at 40 a second among 8 a second", count));
        const Reading r = Read(Recordings({before, after}).bytes);
        EXPECT_EQ(r.report.find("restarts at packet"), std::string::npos) << r.report;
        EXPECT_NE(r.report.find(FormatString("Packets %zu to ", before.size() + 1)), std::string::npos) << r.report;
    }
}

// A restart inside a block a writer wrote late: the old recording's last
// packets written after the new one's first. The clock restarts where the
// new recording starts, and the old one's last packets are odd ones of the
// new part, named: a recording of 123 packets, the next one's first packet,
// the old one's last 2, then 4,561 packets at 1.8 a second; and the old
// recording's last 5-150 packets after the new one's first 1-40, sparse and
// dense.
TEST_F(NevClockTruthTest, ARestartInsideALateBlockIsWhereTheNewRecordingStarts)
{
    struct Case {
        double rate; // packets a second of both recordings
        size_t before, after; // their packets
        size_t held;          // the old recording's last ones, written late
        size_t early;         // after the new one's first ones
        double landing;       // the new recording's first packet, s
    };
    const std::vector<Case> cases = {{1.8, 123, 4562, 2, 1, 1.2}, {40, 1400, 600, 5, 12, 3.3},
                                     {40, 1400, 600, 150, 40, 0.5}, {1000, 8000, 3000, 100, 30, 0.3},
                                     {1000, 8000, 3000, 20, 2, 2.1}};
    for (const Case& c : cases) {
        std::mt19937 random(71);
        Packets before = nevtruth::Part(random, c.before, c.rate, 0.4);
        Packets after = nevtruth::Part(random, c.after, c.rate, c.landing);
        const Packets tail(before.end() - static_cast<std::ptrdiff_t>(c.held), before.end());
        before.resize(before.size() - c.held);
        after.insert(after.begin() + static_cast<std::ptrdiff_t>(c.early), tail.begin(), tail.end());
        const size_t first = before.size() + c.early + 1; // the tail's first packet, from 1
        const Reading r = ExpectTruth(Recordings({before, after}),
                                      FormatString("%.1f packets a second, the old recording's last %zu after the "
                                                   "new one's first %zu",
                                                   c.rate, c.held, c.early));
        EXPECT_NE(r.report.find(c.held == 1 ? FormatString("Packet %zu of file rec.nev", first)
                                            : FormatString("Packets %zu to %zu of file rec.nev", first,
                                                           first + c.held - 1)),
                  std::string::npos)
            << r.report;
    }
}

// A file cut short inside a run of packets left low in place, where the run
// could as well be damage as a new recording: at the recording's density,
// nearer where the file is than where its clock started, and not past a
// short run. It keeps one clock, the run's packets named: 2-30 packets
// 0.05 s, 0.5 s or 2 s low in recordings of 3,000, 230 and 40 packets a
// second (at 230 a second, the run 0.05 s low comes back up past where the
// file was and goes on in its own sequence until the cut). A new recording
// of 20 packets from 0.3 s at the end of the file is a restart.
TEST_F(NevClockTruthTest, AFileCutInsideARunLeftLowKeepsOneClock)
{
    std::mt19937 random(81);
    const Packets dense = NevRecording(30, 35 * kSecond, 1);
    const Packets middle = nevtruth::Part(random, 8000, 230, 0.7);
    const Packets sparse = Sparse(1400, 81);
    struct Case {
        const Packets* clean;
        size_t first; // from 0
        size_t count; // left low, the file cut after them
        double low;   // seconds
    };
    const std::vector<Case> cases = {{&dense, 52000, 20, 0.5},  {&dense, 90000, 2, 2.0}, {&dense, 70000, 30, 0.05},
                                     {&middle, 4270, 25, 0.05}, {&middle, 6000, 14, 0.05}, {&middle, 5000, 30, 2.0},
                                     {&sparse, 900, 12, 0.05},  {&sparse, 900, 20, 0.5},  {&sparse, 1200, 6, 2.0}};
    for (const Case& c : cases) {
        NevTruthCase t =
            Recordings({Packets(c.clean->begin(), c.clean->begin() + static_cast<std::ptrdiff_t>(c.first + c.count))});
        for (size_t k = c.first; k < c.first + c.count; ++k)
            nevtruth::SetStamp(t.bytes, k, nevtruth::Stamp(t.bytes, k) - static_cast<uint32_t>(c.low * kSecond));
        const Reading r = ExpectTruth(t, FormatString("%zu packets a recording, the file cut after %zu packets "
                                                      "%.2f s low",
                                                      c.clean->size(), c.count, c.low));
        EXPECT_EQ(r.report.find("restarts"), std::string::npos) << r.report;
        EXPECT_TRUE(r.report.find(FormatString("Packets %zu to", c.first + 1)) != std::string::npos ||
                    r.report.find(FormatString("Packet %zu of", c.first + 1)) != std::string::npos)
            << r.report;
    }
    for (const Packets* clean : {&dense, &middle, &sparse}) {
        const Packets before(clean->begin(), clean->begin() + static_cast<std::ptrdiff_t>(clean->size() / 2));
        ExpectTruth(Recordings({before, clean == &dense ? Dense(20, 82, 0.3) : Sparse(20, 82, 0.3)}),
                    FormatString("%zu packets, then a new recording of 20 packets from 0.3 s", before.size()));
    }
}

// A generated case: its class, its seed, and what its file shows.
struct GeneratedCase {
    const char* kind;
    unsigned seed;
    const char* shows;
};

// Generated recordings the file tells, of the shapes the rules above meet:
// the packets of a new recording's first step back and those after it,
// where neither packets left low nor a block written late would stand.
TEST_F(NevClockTruthTest, GeneratedRestartsTheFileShowsAreRead)
{
    const std::vector<GeneratedCase> cases = {
        {"short recording between restarts", 14,
         "a recording of 2 a second after 6 packets of 21 a second, pausing later for about as long as it stepped "
         "back"},
        {"short recording between restarts", 270, "the same, 7 packets of 71 a second before it"},
        {"own density per recording", 52, "a recording of 2 a second after one of 6 a second"},
        {"damaged first after a restart", 34, "a recording's first 57 packets among the packets before them"},
        {"truncated", 280, "a recording's first 47 packets among the packets before them"},
    };
    for (const GeneratedCase& c : cases) {
        const NevTruthCase t = NevTruthMake(c.kind, c.seed);
        ASSERT_TRUE(t.untold.empty()) << c.kind << " " << c.seed;
        ExpectTruth(t, FormatString("%s %u (%s): %s", c.kind, c.seed, t.what.c_str(), c.shows));
    }
}

// Where two readings fit the bytes, the one that moves nothing: a new
// recording's first packets among the packets before them that then jump
// back up to where they would stand had they been the recording before's,
// left low in place (the file shows no restart there). No packet is moved
// by a restart the truth does not have, and the report names the packets
// that stay in the clock before.
TEST_F(NevClockTruthTest, GeneratedRestartsTheFileCannotTellMoveNothing)
{
    const std::vector<GeneratedCase> cases = {
        {"short recording between restarts", 107, "a recording's first 63 packets jump back up where they fit in place"},
        {"short recording between restarts", 113, "a recording's first 48 packets jump back up where they fit in place"},
        {"damaged last before a restart", 284, "a recording's first 67 packets jump back up where they fit in place"},
        {"late block before a restart", 80, "a recording's first 43 packets jump back up where they fit in place"},
    };
    for (const GeneratedCase& c : cases) {
        const NevTruthCase t = NevTruthMake(c.kind, c.seed);
        SCOPED_TRACE(FormatString("%s %u (%s): %s", c.kind, c.seed, t.what.c_str(), c.shows));
        const Reading r = Read(t.bytes);
        for (size_t at = r.report.find("restarts at packet "); at != std::string::npos;
             at = r.report.find("restarts at packet ", at + 1)) {
            const auto packet = std::strtoull(r.report.c_str() + at + 19, nullptr, 10);
            EXPECT_NE(std::find(t.restarts.begin(), t.restarts.end(), packet - 1), t.restarts.end()) << r.report;
        }
        EXPECT_NE(r.report.find("are out of time order"), std::string::npos) << r.report;
    }
}

// The stamp with its lowest set bit from `from` on cleared.
uint32_t Cleared(uint32_t stamp, int from)
{
    for (int bit = from; bit < 31; ++bit)
        if (stamp & (1u << bit))
            return stamp & ~(1u << bit);
    return stamp;
}

// Damaged packets side by side in a dense recording of 35 s, some 3,000
// packets a second, leave one clock: two packets each damaged low by a bit
// of its own (bits 14 to 17), and a packet 1,024 ticks high followed by one
// more than a second high (bit 20 to 25 set).
TEST_F(NevClockTruthTest, TwoDamagedPacketsSideBySideLeaveOneClock)
{
    const Packets clean = NevRecording(30, 35 * kSecond, 1);
    for (size_t at : {61000u, 90000u}) {
        NevTruthCase low = Recordings({clean});
        nevtruth::SetStamp(low.bytes, at, Cleared(nevtruth::Stamp(low.bytes, at), 16));
        nevtruth::SetStamp(low.bytes, at + 1, Cleared(nevtruth::Stamp(low.bytes, at + 1), 14));
        ExpectTruth(low, FormatString("packets %zu and %zu damaged low", at + 1, at + 2));
        for (int bit : {20, 25}) {
            NevTruthCase high = Recordings({clean});
            nevtruth::SetStamp(high.bytes, at, nevtruth::Stamp(high.bytes, at) + 1024);
            nevtruth::SetStamp(high.bytes, at + 1, nevtruth::Stamp(high.bytes, at + 1) | (1u << bit));
            ExpectTruth(high, FormatString("packets %zu and %zu damaged high (bit %d)", at + 1, at + 2, bit));
        }
    }
}

// Damaged packets a few apart in the same dense recording (as in a file with
// one timestamp in a hundred one bit off) leave one clock and every other
// packet in place: two packets damaged low with a sound one between them; a
// packet damaged high by a small bit followed at once by one damaged low; two
// side by side damaged high by small bits of their own; one damaged low
// between two damaged high.
TEST_F(NevClockTruthTest, DamagedPacketsAFewApartLeaveOneClock)
{
    const Packets clean = NevRecording(30, 35 * kSecond, 1);
    // The stamp with its lowest clear bit from `from` on set.
    auto set = [](uint32_t stamp, int from) {
        for (int bit = from; bit < 31; ++bit)
            if (!(stamp & (1u << bit)))
                return stamp | (1u << bit);
        return stamp;
    };
    struct Damage {
        size_t offset; // from the case's packet
        bool high;
        int bit; // the lowest bit it may flip
    };
    const std::vector<std::pair<const char*, std::vector<Damage>>> shapes = {
        {"two low, a sound packet between", {{0, false, 17}, {2, false, 11}}},
        {"high by a small bit, then low", {{0, true, 9}, {1, false, 22}}},
        {"two high by small bits side by side", {{0, true, 10}, {1, true, 11}}},
        {"low between two high", {{0, true, 15}, {1, false, 17}, {2, true, 25}}},
    };
    for (size_t at : {61000u, 90000u})
        for (const auto& [shape, damage] : shapes) {
            NevTruthCase c = Recordings({clean});
            for (const Damage& d : damage) {
                const uint32_t stamp = nevtruth::Stamp(c.bytes, at + d.offset);
                nevtruth::SetStamp(c.bytes, at + d.offset, d.high ? set(stamp, d.bit) : Cleared(stamp, d.bit));
            }
            const Reading r = ExpectTruth(c, FormatString("%s, from packet %zu", shape, at + 1));
            EXPECT_EQ(r.report.find("restarts"), std::string::npos) << r.report;
        }
}

// A fixed sample of generated recordings whose true reading is known, over
// packet densities, restarts, late blocks, damaged packets, zero pages,
// zeroed runs, cut files, packets left in place with low timestamps,
// restarts into a pause, short recordings between restarts, channels at one
// tick, digital packets and recordings of their own densities: in each
// class at least as many readings equal the truth as this sample had when
// it was made (the others are sparse recordings whose restart fits a pause
// of the part before it, or whose damaged packet stands less than a pause
// away from its level). The cases a file alone cannot tell (a restart
// landing above the packets before it, one packet after a restart) are left
// out, and so are the classes of a million packets a case.
TEST_F(NevClockTruthTest, GeneratedRecordingsReadAsTheyWereMade)
{
    // Of the cases the file can tell, the readings equal to the truth.
    const std::map<std::string, unsigned> least = {
        {"clean", 12},           {"restarts", 5},          {"late block", 11}, {"late block before a restart", 8},
        {"damaged first", 8},    {"damaged last before a restart", 5},         {"damaged first after a restart", 2},
        {"damaged mid-file", 10}, {"zero pages", 11},      {"zeroed run", 11}, {"truncated", 10},
        {"low run left in place", 11}, {"restart inside a pause", 3}, {"short recording between restarts", 5},
        {"channels at one tick", 10}, {"digital packets", 10}, {"own density per recording", 2}};
    for (const std::string& kind : NevTruthKinds()) {
        if (!least.contains(kind))
            continue; // a million packets a case: the clock table's
        unsigned told = 0, equal = 0;
        std::string wrong;
        for (unsigned seed = 1; seed <= 12; ++seed) {
            const NevTruthCase c = NevTruthMake(kind, seed, 2000);
            if (!c.untold.empty())
                continue;
            ++told;
            m_Host.m_DataErrors.clear();
            const Reading r = Read(c.bytes);
            if (r.units == NevTruthUnits(c) && r.parts.size() / 2 == (c.restarts.empty() ? 0 : c.restarts.size() + 1))
                ++equal;
            else
                wrong += FormatString("\n  case %u: %s", seed, c.what.c_str());
        }
        EXPECT_GE(equal, least.at(kind)) << kind << ": " << equal << " of " << told << wrong;
    }
}

// A restart followed at once by a pause of the new recording is a restart:
// a dense recording thinned to every 40th packet (some 8 a second), the clock
// restarting after its packet 120 (15 s) to tick 10, 3,000 or 30,000, the next
// recording's first 2 packets followed by a pause of 27 s, past where the
// recording before ended. And a recording of 3 packets at 1 s between two
// restarts (the thinned recording of 35 s before it) is a part of its own.
TEST_F(NevClockTruthTest, ARestartFollowedAtOnceByAPauseIsARestart)
{
    std::mt19937 random(91);
    Packets dense = nevtruth::Part(random, 320 * 35, 320, 0.001);
    nevtruth::Pause(dense, dense.size() * 3 / 4, 1.5);
    Packets thin;
    for (size_t k = 0; k < dense.size(); k += 40)
        thin.push_back(dense[k]);
    for (uint32_t to : {10u, 3000u, 30000u}) {
        const Packets before(thin.begin(), thin.begin() + 120);
        Packets after(thin.begin() + 120, thin.end());
        const uint32_t shift = after.front().stamp - to;
        for (NevPacket& p : after)
            p.stamp -= shift;
        nevtruth::Pause(after, 2, 27);
        ExpectTruth(Recordings({before, after}), FormatString("restarting to tick %u", to));
    }
    const Packets shortOne = {{30000, 1, 1}, {30300, 2, 1}, {30900, 1, 2}};
    const Packets after = NevRecording(30, 40 * kSecond, 92, 2);
    ExpectTruth(Recordings({thin, shortOne, after}), "3 packets between two restarts");
}

// The file shows no restart where a new recording's first packets were
// written late: after them the file comes back to where the new recording
// stood and goes on. A recording of 20 s, the clock restarting to tick 288
// half way into a second one whose first 33, 40, 64 or 100 packets were
// written 6 s late (after its own later packets), in a dense recording (some
// 750 packets a second) and a sparse one (some 20 a second, pausing now and
// then): two clock parts, the late packets named, every packet at its own
// timestamp in its own part.
TEST_F(NevClockTruthTest, ANewRecordingsFirstPacketsWrittenLateAreNoSecondRestart)
{
    std::mt19937 random(71);
    const Packets sparseFirst = nevtruth::Part(random, 400, 20, 0.3);
    const Packets sparseSecond = nevtruth::Part(random, 600, 20, 288.0 / kSecond);
    const Packets denseFirst = NevRecording(30, 20 * kSecond, 71, 2);
    Packets denseSecond = NevRecording(289, 288 + 20 * kSecond, 72, 2);
    denseSecond.insert(denseSecond.begin(), {288, 1, 1});
    for (const bool sparse : {false, true})
        for (size_t count : {33u, 40u, 64u, 100u}) {
            Packets second = sparse ? sparseSecond : denseSecond;
            NevWriteLate(second, 0, count, 6 * kSecond);
            const Reading r = ExpectTruth(Recordings({sparse ? sparseFirst : denseFirst, second}),
                                          FormatString("%s, the first %zu packets 6 s late", sparse ? "sparse" : "dense", count));
            EXPECT_NE(r.report.find(FormatString("(%zu packets) are out of time order", count)), std::string::npos)
                << r.report;
        }
}

// Packets left in place with low timestamps jump back up to where the file
// was, however many they are: runs of 33, 40, 48 and 64 packets 0.05 s, 0.5 s
// or 2 s low or below 1,000 ticks, in a dense recording of 35 s (320 packets
// a second, pausing once) and in one of 3,000 packets a second, read as one
// clock with the run named.
TEST_F(NevClockTruthTest, LongerRunsLeftLowInPlaceLeaveOneClock)
{
    std::mt19937 random(81);
    Packets dense = nevtruth::Part(random, 320 * 35, 320, 0.001);
    nevtruth::Pause(dense, dense.size() * 3 / 4, 1.5);
    const Packets denser = NevRecording(30, 35 * kSecond, 1);
    for (const Packets* clean : {static_cast<const Packets*>(&dense), &denser})
        for (size_t count : {33u, 40u, 48u, 64u})
            for (double low : {0.05, 0.5, 2.0, 0.0}) {
                NevTruthCase t = Recordings({*clean});
                const size_t from = clean->size() * 3 / 4 - 2000;
                for (size_t k = from; k < from + count; ++k)
                    nevtruth::SetStamp(t.bytes, k,
                                       low > 0 ? nevtruth::Stamp(t.bytes, k) - static_cast<uint32_t>(low * kSecond)
                                               : static_cast<uint32_t>((k * 7919) % 1000));
                const Reading r = ExpectTruth(t, FormatString("%zu of %zu packets %.2f s low", count, clean->size(), low));
                // (Those of a run 0.05 s low that came up within the jitter
                // of the level are in time order again.)
                EXPECT_NE(r.report.find(FormatString("Packets %zu to ", from + 1)), std::string::npos) << r.report;
            }
}

// A file that ends in packets at random below 1,000 ticks (a writer's
// damage, cut off): however its runs are read, no packet is named in two
// runs of the data report, where packets named out of step are taken again
// as early ones before a later run.
TEST(NevClockPlanNaming, NoPacketIsNamedTwice)
{
    std::mt19937 random(91);
    for (const size_t packets : {480u, 4000u})
        for (const size_t count : {12u, 35u, 64u}) {
            std::vector<int32_t> stamps;
            for (size_t k = 0; k < packets; ++k)
                stamps.push_back(k + count >= packets ? static_cast<int32_t>(random() % 1000)
                                                      : static_cast<int32_t>(25000 + 120 * k + random() % 100));
            const NevClockPlan plan = PlanNevClock(stamps, {}, kSecond);
            int64_t named = 0;
            for (size_t r = 0; r < plan.m_Odd.size(); ++r) {
                named += plan.m_Odd[r].m_Count;
                if (r > 0) {
                    EXPECT_GE(plan.m_Odd[r].m_First, plan.m_Odd[r - 1].m_First + plan.m_Odd[r - 1].m_Count)
                        << packets << " packets, the last " << count << " at random: packet "
                        << plan.m_Odd[r].m_First + 1 << " named twice";
                }
            }
            EXPECT_EQ(named, plan.m_OddPackets) << packets << " packets, the last " << count << " at random";
        }
}

// Cases one step from the rules for packets out of order among themselves
// and for one channel written late: packets left low just before a restart,
// or a short recording before a sparse one, leave the restart; one
// channel's packets flushed at once a few packets before the file ends, and
// a dense file with one packet in five a few hundredths of a second low,
// keep one clock.
TEST(NevClockPlanNeighbours, RestartsStayAndOneClockStaysOneStepFromTheRules)
{
    for (const int64_t low : {4, 8, 16})
        for (const int32_t by : {1500, 15000, 60000}) {
            std::vector<int32_t> s;
            for (int32_t i = 1; i <= 1000; ++i)
                s.push_back(100 * i);
            for (int64_t i = 1000 - low; i < 1000; ++i)
                s[static_cast<size_t>(i)] = std::max(0, s[static_cast<size_t>(i)] - by);
            for (int32_t i = 0; i < 7; ++i)
                s.push_back(30000 + 750 * i);
            for (int32_t i = 0; i < 200; ++i)
                s.push_back(130000 + 750 * i);
            EXPECT_EQ(PlanNevClock(s, {}, kSecond).m_Restarts, std::vector<int64_t>{1000})
                << low << " packets " << by << " ticks low before the restart";
        }
    for (const int32_t between : {2, 5, 12}) {
        std::vector<int32_t> s;
        for (int32_t i = 1; i <= 900; ++i)
            s.push_back(100 * i);
        for (int32_t i = 0; i < between; ++i)
            s.push_back(60000 + 200 * i);
        const auto second = static_cast<int64_t>(s.size());
        for (int32_t i = 0; i < 10; ++i)
            s.push_back(20000 + 750 * i);
        for (int32_t i = 0; i < 300; ++i)
            s.push_back(100000 + 750 * i);
        // (The short recording itself may be named out of order: it does
        // not go on.)
        const std::vector<int64_t> restarts = PlanNevClock(s, {}, kSecond).m_Restarts;
        EXPECT_NE(std::find(restarts.begin(), restarts.end(), second), restarts.end())
            << between << " packets between the restarts";
    }
    for (const size_t after : {3u, 5u, 8u, 12u, 40u}) {
        std::mt19937 random(7);
        std::vector<std::pair<int32_t, int>> packets; // tick, channel
        for (int32_t t = 0; t < 120000;) {
            t += 5 + static_cast<int32_t>(random() % 41);
            packets.push_back({t, static_cast<int>(random() % 3)});
        }
        std::vector<int32_t> s, held;
        size_t i = 0;
        for (; packets[i].first < 90000; ++i)
            (packets[i].second == 0 && packets[i].first >= 60000 ? held : s).push_back(packets[i].first);
        s.insert(s.end(), held.begin(), held.end());
        for (size_t e = 0; e < after; ++e)
            s.push_back(packets[i + e].first);
        EXPECT_TRUE(PlanNevClock(s, {}, kSecond).m_Restarts.empty())
            << held.size() << " packets of one channel flushed, the file ending " << after << " packets after";
    }
    std::mt19937 random(5);
    std::vector<int32_t> all;
    for (int32_t k = 0, t = 0; k < 8597; ++k) {
        t += 1 + static_cast<int32_t>(random() % 40);
        all.push_back(std::max(0, random() % 5 == 0 ? t - 700 - static_cast<int32_t>(random() % 3000) : t));
    }
    EXPECT_TRUE(PlanNevClock(std::vector<int32_t>(all.begin() + 8457, all.end()), {}, kSecond).m_Restarts.empty())
        << "one packet in five 0.02-0.12 s low";
    // A sparser last recording that passes where the first ended 2-20
    // packets before the file ends.
    for (const int32_t step : {200, 300, 500, 700})
        for (const int32_t after : {2, 3, 5, 8, 20}) {
            std::vector<int32_t> s;
            for (int32_t i = 1; i <= 2000; ++i)
                s.push_back(100 * i);
            int32_t t = 50;
            for (const int32_t level = s.back(); t < level; t += step)
                s.push_back(t);
            for (int32_t i = 0; i < after; ++i, t += step)
                s.push_back(t);
            EXPECT_EQ(PlanNevClock(s, {}, kSecond).m_Restarts, std::vector<int64_t>{2000})
                << "a step of " << step << ", " << after << " packets past the level";
        }
    // A sparse recording whose packets 25-40 came out below 1,000 ticks
    // (out of order among themselves) and 42-62 came out low, left in
    // place; and a dense one with 49 packets below 1,000 ticks, one of them
    // with a bit set above the level.
    const std::vector<int32_t> jumble = {832, 993, 692, 870, 406, 604, 6, 848, 308, 798, 371, 762, 398, 151, 247, 102};
    for (const int32_t step : {600, 1000, 1400, 2000, 3000})
        for (const int32_t low : {30000, 60000, 90000}) {
            std::vector<int32_t> s;
            for (int32_t i = 0; i < 100; ++i)
                s.push_back(100000 + step * i);
            std::copy(jumble.begin(), jumble.end(), s.begin() + 25);
            for (size_t i = 42; i < 63; ++i)
                s[i] -= low;
            EXPECT_TRUE(PlanNevClock(s, {}, kSecond).m_Restarts.empty()) << "a step of " << step << ", " << low;
        }
    const std::vector<int32_t> dense = {657, 738, 270, 818, 382, 538, 859, 526, 850, 787, 368, 538, 900,
                                        101, 313, 51,  451, 149, 423, 753, 749, 663, 497, 331, 7,   62,
                                        525, 12,  687, 329, 532, 851, 958, 849, 747, 714, 33,  119, 836,
                                        502, 171, 752, 108, 55,  787, 201, 455, 412, 490};
    for (const int32_t high : {3000, 12117}) {
        std::vector<int32_t> s;
        for (int32_t i = 0; i < 700; ++i)
            s.push_back(100000 + 36 * i);
        const int32_t level = s[99];
        std::copy(dense.begin(), dense.end(), s.begin() + 100);
        s[112] = level + high;
        EXPECT_TRUE(PlanNevClock(s, {}, kSecond).m_Restarts.empty()) << high << " ticks above the level";
    }
    // A restart below a run of packets left low just before it: a sparse
    // recording, going on to the end of the file or pausing past the level.
    const std::vector<int32_t> belowOne = {
        61404, 61571, 61708, 61718, 61802, 62031, 62061, 62194, 62262, 62353, 62372, 16834, 16834, 17182,
        17224, 17439, 17629, 17856, 17901, 18012, 18081, 18119, 18201, 15400, 17119, 18603, 18704, 19086,
        17202, 18926, 19109, 19557, 21091, 22012, 22944, 23308, 24951, 26889, 27426, 28661, 28843, 29253,
        30135, 30323, 30474, 32385, 37322, 37409, 38455, 38551, 38618, 41266, 42937};
    EXPECT_EQ(PlanNevClock(belowOne, {}, kSecond).m_Restarts, std::vector<int64_t>{23});
    for (const int32_t first : {0, 3000})
        for (const int32_t pause : {30000, 60000}) {
            std::vector<int32_t> s;
            for (int32_t i = 0; i < 2520; ++i)
                s.push_back(100 + 10 * i);
            for (size_t i = 2520 - 11; i < 2520; ++i)
                s[i] -= 15000;
            int32_t t = first;
            for (int32_t i = 0; i < 5; ++i, t += 3000)
                s.push_back(t);
            t += pause;
            for (int32_t i = 0; i < 60; ++i, t += 3000)
                s.push_back(t);
            EXPECT_EQ(PlanNevClock(s, {}, kSecond).m_Restarts, std::vector<int64_t>{2520})
                << "from tick " << first << ", a pause of " << pause;
        }
}

// One channel's packets written a little late among the other channels'
// (its buffer flushed late) leave one clock: in a recording of eight
// electrodes (some 3,000 packets a second), electrode 2's packets over 2 or
// 5 s held and written every 0.1 s, 0.02-0.2 s after each tenth of a second
// they hold.
TEST_F(NevClockTruthTest, OneChannelWrittenLateAmongTheOthersLeavesOneClock)
{
    const Packets clean = NevRecording(30, 35 * kSecond, 1);
    const int electrode = 2;
    const auto from = static_cast<uint32_t>(12 * kSecond);
    for (double span : {2.0, 5.0})
        for (double late : {0.02, 0.05, 0.2}) {
            const auto to = from + static_cast<uint32_t>(span * kSecond);
            auto written = [&](const NevPacket& q) {
                const bool held = q.id == electrode && q.stamp >= from && q.stamp < to;
                const uint32_t flush = from + ((q.stamp - from) / (kSecond / 10) + 1) * (kSecond / 10);
                return held ? flush + static_cast<uint32_t>(late * kSecond) : q.stamp;
            };
            Packets p = clean;
            std::stable_sort(p.begin(), p.end(),
                             [&](const NevPacket& a, const NevPacket& b) { return written(a) < written(b); });
            const Reading r =
                ExpectTruth(Recordings({p}), FormatString("%.0f s written %.2f s late", span, late));
            EXPECT_EQ(r.report.find("restarts"), std::string::npos) << r.report;
        }
}

// A few channels of a dense recording (one unit of twelve, or three) held
// for 0.3-1 s early in the recording, nearer where it began than where the
// writer flushed them, 0.05-1 s late: far sparser than the recording over
// their span, and than the packets after them, as no recording's density
// drifts. One clock; before and after a restart.
TEST_F(NevClockTruthTest, ChannelsWrittenLateEarlyInADenseRecordingLeaveOneClock)
{
    std::mt19937 random(1541);
    const Packets before = nevtruth::Part(random, 3000, 1000, 0.001);
    const Packets clean = nevtruth::Part(random, 9000, 1500, 0.01);
    for (const int channels : {1, 3})
        for (const double span : {0.3, 1.0})
            for (const double late : {0.05, 0.3, 1.0})
                for (const double early : {0.3, 0.7}) {
                    const auto from = clean.front().stamp + static_cast<uint32_t>(early * (span + late) * kSecond);
                    const auto to = from + static_cast<uint32_t>(span * kSecond);
                    auto written = [&](const NevPacket& q) {
                        const bool held = q.stamp >= from && q.stamp < to && q.unit == q.id - 1 &&
                                          (channels == 3 || q.id == 2);
                        return held ? to + static_cast<uint32_t>(late * kSecond) : q.stamp;
                    };
                    Packets p = clean;
                    std::stable_sort(p.begin(), p.end(),
                                     [&](const NevPacket& a, const NevPacket& b) { return written(a) < written(b); });
                    const std::string what = FormatString("%d of 12 channels, %.1f s from %.2f s written %.2f s late",
                                                          channels, span, from / double(kSecond), late);
                    const Reading r = ExpectTruth(Recordings({p}), what);
                    EXPECT_EQ(r.report.find("restarts"), std::string::npos) << what << "\n" << r.report;
                    ExpectTruth(Recordings({before, p}), what + ", after a restart");
                }
}

// A new recording that goes on in its own sequence past where the one before
// ended, with no jump back, is a restart however its density drifts: a
// recording of 4 s at 1,000 packets a second, the clock restarting to 0.01 s,
// the next recording at 800 a second for 3 s, then 1,000 (and one more
// restart after it to 0.02 s, at 1,000 a second); the packets after the level
// denser than the run below it, as one channel written late would leave.
TEST_F(NevClockTruthTest, ARecordingWhoseDensityDriftsAfterARestartIsARestart)
{
    std::mt19937 random(154);
    const Packets first = nevtruth::Part(random, 4000, 1000, 0.001);
    Packets second = nevtruth::Part(random, 2400, 800, 0.01);
    const Packets denser = nevtruth::Part(random, 3000, 1000, second.back().stamp / double(kSecond) + 0.001);
    second.insert(second.end(), denser.begin(), denser.end());
    const Packets third = nevtruth::Part(random, 3000, 1000, 0.02);
    ExpectTruth(Recordings({first, second}), "800 packets a second for 3 s, then 1,000");
    ExpectTruth(Recordings({first, second, third}), "and a third recording");
}

// A restart whose new recording pauses a few dozen packets later, past where
// the one before ended, is a restart, not packets damaged by one cleared bit
// (every packet of the run below that bit, the run starting a step from the
// clock's zero: the bit tells nothing): a NEV 2.1 file of 20 packets a second
// to 8.8 s, the clock restarting to one step, a pause after 40 packets and 160
// packets after it; and the same at 2.3 at 1,000 packets a second to 4.4 s.
TEST_F(NevClockTruthTest, ARestartFollowedAFewDozenPacketsLaterByAPauseIsARestart)
{
    for (const int minor : {1, 3}) {
        const uint32_t step = minor == 1 ? 1500 : 30;
        const uint32_t level = step + (minor == 1 ? 262144 : 131072) - 100;
        const uint32_t before = minor == 1 ? 170 : 4000;
        Packets first, second;
        for (uint32_t k = 0; k < before; ++k)
            first.push_back({level - (before - 1 - k) * step, 1 + static_cast<int>(k % 4), 1});
        for (uint32_t k = 0; k < 200; ++k)
            second.push_back({step + k * step + (k < 40 ? 0 : level + 30000), 1 + static_cast<int>(k % 4), 2});
        NevTruthCase c = Recordings({first, second});
        c.bytes[9] = static_cast<char>(minor);
        ExpectTruth(c, FormatString("NEV 2.%d, a step of %u ticks", minor, step));
    }
}

// A restart whose recording pauses a few dozen packets later, the packets
// after the pause standing above where the recording before ended: a NEV 2.1
// file of 20 packets a second to 9.7 s, the clock restarting to 1 s, a pause
// of 8.5-30 s after 40 packets and 160 packets after it. Where one bit cleared
// in each of the 40 packets would put them between the level and the packets
// after the pause, the file shows no restart the damage would not show too:
// one clock, and the data report names the 200 packets a restart would move.
TEST_F(NevClockTruthTest, ARestartLandingFarFromZeroThatPausesIsARestartOrNamed)
{
    constexpr uint32_t step = 1500;
    Packets first, second;
    for (uint32_t k = 1; k <= 194; ++k)
        first.push_back({k * step, 1 + static_cast<int>(k % 4), 1});
    for (const double pause : {8.5, 10.0, 30.0}) {
        second.clear();
        for (uint32_t k = 0; k < 200; ++k)
            second.push_back({kSecond + k * step, 1 + static_cast<int>(k % 4), 2});
        nevtruth::Pause(second, 40, pause);
        NevTruthCase c = Recordings({first, second});
        c.bytes[9] = 1;
        // Bit 18 (8.7 s) cleared in each of the 40 packets puts them there.
        const bool oneBitFits = second[40].stamp >= second[39].stamp + (1u << 18);
        SCOPED_TRACE(FormatString("a pause of %.1f s", pause));
        if (!oneBitFits) {
            ExpectTruth(c, "a restart");
            continue;
        }
        const Reading r = Read(c.bytes);
        EXPECT_EQ(r.report.find("restarts"), std::string::npos) << r.report;
        EXPECT_NE(r.report.find("The 200 packets from packet 195 to the end of the file stay in the clock of the "
                                "packets before packet 195; had the clock restarted there, they would be a recording "
                                "of their own."),
                  std::string::npos)
            << r.report;
    }
}

// A restart a few dozen packets before a long pause, in a sparse recording
// as pause_correct.nev thinned to every 40th packet is (some 35 packets a
// second, pausing 27 s after 4 s): the clock restarting to 0.05-0.15 s 200
// packets before the end, 61 packets before the pause. The packets after the
// pause stand far above where the recording before ended, and one cleared bit
// above every packet of the run would put it there too, but the run starts
// where a clock started again lands, an ordinary step from zero.
TEST_F(NevClockTruthTest, ARestartAFewDozenPacketsBeforeALongPauseIsARestart)
{
    for (const uint32_t to : {1500u, 3000u, 4500u}) {
        std::mt19937 random(40);
        auto thinned = [&](size_t count, uint32_t from) {
            Packets out;
            uint32_t t = from;
            for (size_t k = 0; k < count; ++k, t += 600 + static_cast<uint32_t>(random() % 500))
                out.push_back({t, 1 + static_cast<int>(k % 4), 1 + static_cast<int>(k % 3)});
            return out;
        };
        const Packets first = thinned(80, 274);
        Packets second = thinned(200, to);
        nevtruth::Pause(second, 61, 27);
        ExpectTruth(Recordings({first, second}), FormatString("a restart to tick %u", to));
    }
}

// A new recording's first packets written late in a sparse recording (some 2
// packets a second, pausing now and then), after its own later packets, are
// no second restart, however far below the part's first packet the last of
// them stands (a step of a sparse recording is more than its mean step a
// third of the time): a recording of 400 packets, the clock restarting to
// 0.3 s, the next recording's first 39 packets written 6.24 s late, and a
// pause of 10 s after them.
TEST_F(NevClockTruthTest, ASparseNewRecordingsFirstPacketsWrittenLateAreNoSecondRestart)
{
    for (unsigned seed = 1; seed <= 8; ++seed) {
        std::mt19937 random(seed);
        const Packets first = nevtruth::Part(random, 400, 2, 0.4);
        Packets second = nevtruth::Part(random, 600, 2, 0.3);
        NevWriteLate(second, 0, 39, static_cast<uint32_t>(6.24 * kSecond));
        // The packets after the late ones, which stand below the packet
        // before them.
        size_t k = 1;
        while (second[k].stamp >= second[k - 1].stamp)
            ++k;
        const uint32_t level = second[k - 1].stamp;
        while (k < second.size() && second[k].stamp < level)
            ++k;
        nevtruth::Pause(second, k, 10);
        ExpectTruth(Recordings({first, second}), FormatString("seed %u", seed));
    }
}

// The same in a dense recording whose later packets written first span less
// than a hundredth of a second: a recording of 1,300 packets a second, the
// clock restarting to 3 ms, the next recording's first 50 packets (1,100 a
// second) written after 19 of its later ones (15 ticks apart, 2 ms after
// the 50th), and a pause of 3.7 s after them.
TEST_F(NevClockTruthTest, ADenseNewRecordingsFirstPacketsWrittenLateBeforeAPauseAreNoSecondRestart)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 random(seed);
        const Packets first = nevtruth::Part(random, 6000, 1300, 1.0);
        Packets second = nevtruth::Part(random, 2000, 1100, 0.0034);
        for (uint32_t k = 50; k < 69; ++k)
            second[k].stamp = second[49].stamp + 60 + 15 * (k - 50);
        std::rotate(second.begin(), second.begin() + 50, second.begin() + 69);
        nevtruth::Pause(second, 69, 3.7);
        ExpectTruth(Recordings({first, second}), FormatString("seed %u", seed));
    }
}

// A restart to the clock's zero whose first few dozen packets end a little
// below where the recording before began (420 ticks: more than a hundredth
// of a second and one step of their own, less than eight), then pause for
// longer than that recording lasted, is a restart: a recording of 5,000
// packets at 700 a second, the clock restarting to 0.1 ms, 46 packets at
// 1,000 a second and a pause of 29.5 s.
TEST_F(NevClockTruthTest, ARestartEndingJustBelowWhereTheRecordingBeforeBeganThenPausingIsARestart)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 random(seed);
        Packets first = nevtruth::Part(random, 5000, 700, 0);
        Packets second = nevtruth::Part(random, 2000, 1000, 0.0001);
        nevtruth::Pause(second, 46, 29.5);
        Place(first, 0, second[45].stamp + 420);
        ExpectTruth(Recordings({first, second}), FormatString("seed %u", seed));
    }
}

// A restart whose first packets end a few of their own steps (more than one
// beside the jitter, fewer than eight) below where a short recording began
// is a restart, where the short recording shows no later packets of the
// new one standing above its first (it spans no more than the jitter) or
// the file does not go on from its last packet: a recording of 2,000
// packets at 700 a second from 3.7 s, then 12 packets within 6 ticks
// followed by 41 packets at 400 a second ending 450 ticks below them and a
// pause of 0.8 s;
// or 3 packets spanning 655 ticks followed by 90 packets at 340 a second
// ending 495 ticks below them, the recording going on 93 ticks below the
// short one's last packet.
TEST_F(NevClockTruthTest, ARestartEndingAFewStepsBelowAShortRecordingIsARestart)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 random(seed);
        const Packets before = nevtruth::Part(random, 2000, 700, 3.7);
        Packets burst;
        for (uint32_t k = 0; k < 12; ++k)
            burst.push_back({42000 + k / 2, 1 + static_cast<int>(k % 4), 1});
        Packets after = nevtruth::Part(random, 600, 400, 0);
        Place(after, 40, 42000 - 450);
        nevtruth::Pause(after, 41, 0.8);
        ExpectTruth(Recordings({before, burst, after}), FormatString("after a burst, seed %u", seed));

        const Packets three = {{20053, 1, 1}, {20383, 2, 1}, {20708, 3, 1}};
        Packets next = nevtruth::Part(random, 600, 340, 0);
        Place(next, 89, 20053 - 495);
        Place(next, 90, 20708 - 93, 90);
        ExpectTruth(Recordings({before, three, next}), FormatString("after three packets, seed %u", seed));
    }
}

// Packets left low in place that land in a pause of the recording are one
// clock, however many they are: a recording of 320 packets a second pausing
// 27 s after 3 s, the 62, 100 or 200 packets from the 40th after the pause
// 2 s low.
TEST_F(NevClockTruthTest, PacketsLeftLowThatLandInAPauseLeaveOneClock)
{
    std::mt19937 random(27);
    Packets clean = nevtruth::Part(random, 320 * 8, 320, 0.001);
    nevtruth::Pause(clean, 960, 27);
    for (size_t count : {62u, 100u, 200u}) {
        NevTruthCase t = Recordings({clean});
        for (size_t k = 1000; k < 1000 + count; ++k)
            nevtruth::SetStamp(t.bytes, k, nevtruth::Stamp(t.bytes, k) - 2 * kSecond);
        const Reading r = ExpectTruth(t, FormatString("%zu packets 2 s low", count));
        EXPECT_NE(r.report.find("Packets 1001 to "), std::string::npos) << r.report;
    }
}

// Where a restart may be missed in the middle of a file, the data report
// names the recording left in the clock before, not only the run out of
// order: a recording of 10 s at 1,000 packets a second, the clock restarting
// to 9 s, the next recording at 300 a second up to where the first ended,
// then 1,000 a second (read as one channel's packets written late among the
// others').
TEST_F(NevClockTruthTest, ARestartMissedMidFileNamesTheRecordingLeftInTheClockBefore)
{
    std::mt19937 random(155);
    const Packets first = nevtruth::Part(random, 10000, 1000, 0.001);
    Packets second = nevtruth::Part(random, 300, 300, 9.0);
    const Packets denser = nevtruth::Part(random, 3000, 1000, second.back().stamp / double(kSecond) + 0.001);
    second.insert(second.end(), denser.begin(), denser.end());
    const Reading r = Read(Recordings({first, second}).bytes);
    EXPECT_EQ(r.report.find("restarts"), std::string::npos) << r.report;
    EXPECT_NE(r.report.find("Packets 10001 to "), std::string::npos) << r.report;
    EXPECT_NE(r.report.find("The 3300 packets from packet 10001 to the end of the file stay in the clock of the "
                            "packets before packet 10001; had the clock restarted there, they would be a recording "
                            "of their own."),
              std::string::npos)
        << r.report;
}

// Shapes from the README's list of those read wrong read as it says, and the
// data report says what it says of each; where it names packets out of time
// order between two others, it says where the clock stood before them (or
// the stamp of the packet before them, where that one is itself out of time
// order) and how the packet after them is stamped. (The reading is the one
// the file cannot tell from another, not the truth.)
TEST_F(NevClockPlanTest, TheShapesReadWrongReadAsTheReadmeSays)
{
    // Packets at `rate` a second, exponential steps from tick `first` on.
    std::mt19937 random(27);
    auto steady = [&](size_t count, double rate, double first) {
        std::exponential_distribution<double> step(rate / kSecond);
        Packets out;
        double t = first;
        for (size_t k = 0; k < count; ++k) {
            t += step(random);
            out.push_back({static_cast<uint32_t>(t), 1 + static_cast<int>(k % 8), 1});
        }
        return out;
    };
    auto join = [](std::vector<Packets> parts) {
        Packets out;
        for (const Packets& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    struct Row {
        std::string what;
        Packets packets;
        size_t parts; // clock parts read (0: one clock)
        std::vector<std::string> said;
    };
    const std::string own = "had the clock restarted there, they would be a recording of their own.";
    const Packets dense = steady(3000, 1000, 30);
    std::vector<Row> rows;
    {
        const Packets next = steady(2000, 1000, 10);
        Packets later;
        for (uint32_t k = 0; k < 19; ++k)
            later.push_back({next[49].stamp + 450 + 15 * k, 1 + static_cast<int>(k % 8), 1});
        const Packets rest = steady(1900, 1000, later.back().stamp + 3.7 * kSecond);
        rows.push_back({"a new recording's first 50 packets written after later ones 15 ms above them, then a pause",
                        join({dense, later, Packets(next.begin(), next.begin() + 50), rest}),
                        3,
                        {"restarts at packet 3001:", "restarts at packet 3020:"}});
    }
    {
        Packets shortOne;
        for (uint32_t k = 0; k < 6; ++k)
            shortOne.push_back({50000 + 40 * k, 1 + static_cast<int>(k), 1});
        Packets next = steady(40, 1000, 0);
        Place(next, 39, 50000 - 250);
        rows.push_back({"a short recording of 6 packets, then a restart ending 250 ticks below it and a pause",
                        join({dense, shortOne, next, steady(1000, 1000, 50200 + 3 * kSecond)}),
                        2,
                        {"restarts at packet 3001:", "Packets 3007 to 3046 of file rec.nev (40 packets) are out of "
                                                     "time order"}});
    }
    rows.push_back({"a restart 12 packets before the end, 2 s into a 3 s recording",
                    join({dense, steady(12, 1000, 2 * kSecond)}),
                    0,
                    {"Packets 3001 to 3012 of file rec.nev (12 packets) are out of time order", own}});
    {
        Packets next = steady(2000, 1000, 10);
        NevWriteLate(next, 0, 50, kSecond / 100);
        rows.push_back({"a dense recording's first 50 packets written 10 ms late", join({dense, next}), 3,
                        {"restarts at packet 3001:"}});
    }
    {
        const Packets sparse = steady(110, 8, 1900);
        const Packets next = steady(3, 8, 5 * kSecond);
        const Packets after = steady(130, 8, next.back().stamp + 27 * kSecond);
        rows.push_back({"a sparse recording, a restart, 3 packets and a pause of 27 s", join({sparse, next, after}),
                        0, {"Packets 111 to 113 of file rec.nev (3 packets) are out of time order"}});
    }
    {
        // 10 packets at some 2 a second (5.2 s), the next recording from 3.8 s
        // (72 % of their span) on at their density.
        const std::vector<uint32_t> stamps = {1766,   27246,  38428,  39677,  77721,  93208,  107083, 124318,
                                              140189, 156727, 115008, 116125, 125035, 147161, 188365, 203516,
                                              233134, 280076, 299422, 300419, 301496, 302601, 367344, 389966};
        Packets p;
        for (size_t k = 0; k < 310; ++k)
            p.push_back({k < stamps.size() ? stamps[k] : p.back().stamp + 15000, 1 + static_cast<int>(k % 8), 1});
        rows.push_back({"a restart at 72 % of a short sparse recording's span", p, 0,
                        {"Packets 11 to 14 of file rec.nev (4 packets) are out of time order", own}});
    }
    {
        Packets cleared = steady(6000, 1000, 30 + (1 << 24));
        for (size_t k = 2000; k < 2100; ++k)
            cleared[k].stamp &= ~(1u << 24);
        rows.push_back({"100 packets with bit 24 cleared", cleared, 2, {"restarts at packet 2001:"}});
    }
    {
        Packets first = steady(300, 100, 30);
        NevWriteLate(first, 40, 160, 2 * kSecond);
        const uint32_t stamp = first[10].stamp;
        first[10].stamp = stamp + kSecond / 50;
        first[11].stamp = stamp;
        rows.push_back({"300 packets, 160 written 2 s late, a pair out of step, then a restart",
                        join({first, steady(1000, 100, 10)}),
                        0,
                        {"Packets 141 to 300 of file rec.nev (160 packets) are out of time order",
                         "Packets 301 to "}});
    }
    {
        const Packets before = steady(3000, 1000, 30);
        const Packets next = steady(990, 300, 10);
        rows.push_back({"a restart into a recording 0.3 times as dense, then as dense as before",
                        join({before, next, steady(1000, 1000, next.back().stamp)}),
                        0,
                        {"Packets 3001 to ", own}});
    }
    {
        Packets next = steady(100, 300, 10);
        NevWriteLate(next, 0, 60, kSecond / 2);
        next[30].stamp += 900;
        rows.push_back({"a recording's first 60 of 100 packets written 0.5 s late, one of them 30 ms high, a restart",
                        join({steady(2000, 300, 30), next, steady(1000, 300, 10)}),
                        4,
                        {"restarts at packet 2001:", "restarts at packet 2101:"}});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Reading r = Read(Bytes(row.packets));
        EXPECT_EQ(r.parts.size() / 2, row.parts) << r.report;
        for (const std::string& said : row.said)
            EXPECT_NE(r.report.find(said), std::string::npos) << said << "\n" << r.report;
        EXPECT_EQ(r.report.find("stand between"), std::string::npos) << r.report;
        EXPECT_EQ(r.report.find("stands between"), std::string::npos) << r.report;
        const std::string step = " out of step with the clock, which stood at ";
        for (size_t at = r.report.find(step); at != std::string::npos; at = r.report.find(step, at + 1)) {
            long long stood = 0, after = 0;
            const int read = std::sscanf(r.report.c_str() + at + step.size(),
                                         "%lld before %*[a-z]; the packet after %*[a-z] is stamped %lld", &stood, &after);
            EXPECT_EQ(read, 2) << r.report.substr(at, 120);
            if (read == 2) {
                EXPECT_GE(stood, 0) << r.report;
                EXPECT_GE(after, 0) << r.report;
            }
        }
    }
}

// Cases one step from the rules for a restart inside a late block and for
// runs left low in place: a zeroed packet long before a real restart is no
// new recording's first packet (the packets between it and the restart are
// more than a writer holds), and five packets left low in a sparse file of
// five packets before them jump back up to where the file was later than
// the part's own count of packets.
TEST_F(NevClockTruthTest, GeneratedCasesOneStepFromTheRulesReadAsTheyWereMade)
{
    const std::vector<std::pair<const char*, unsigned>> cases = {
        {"zeroed run", 253},
        {"zeroed run", 289},
        {"low run left in place", 190},
        {"low run left in place", 282},
        // The file cut inside packets at random below 1,000 ticks.
        {"file cut inside a low run", 120},
        // A third recording only 1.45 times sparser than the second passes
        // its level 145 packets before the file ends, from where its clock
        // started again: no channel a writer held.
        {"restart inside a pause", 191}};
    for (const auto& [kind, seed] : cases) {
        const NevTruthCase c = NevTruthMake(kind, seed);
        ExpectTruth(c, FormatString("%s %u: %s", kind, seed, c.what.c_str()));
    }
}

} // namespace
