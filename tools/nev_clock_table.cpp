// A developer's tool (slow, not a test; built with
// -DQEL_BUILD_NEV_CLOCK_TABLE=ON): reads damaged copies of a NEV recording
// made like a real one (blocks written late, zero pages, flipped bits, short
// and long runs, late packets at the end, a restart of the clock with damaged
// packets after it) and writes one line per case to $NEV_TABLE_OUT: case,
// duration in s, clock parts, spikes, spikes not where the expected reading
// has them, equal to it (yes/no). The expected reading places every packet
// by its own timestamp (blank packets carry nothing), with the restart where
// the case says. With $NEV_TABLE_DIR set, the NEV 2.2 copies of the late and
// zero-page cases and our reading of each unit are kept there for a check
// with neo, beside a file with one packet 0.3 s late (late.nev) and one of
// its header alone (header.nev). Copied into tests/io of an older tree, it
// builds there with test_io and prints the same table of that commit.
//
// Its second table (NevClockTable.Truth) reads the generated recordings of
// tests/io/NevTruth.h, whose true reading is known, and counts per class the
// readings equal to the truth and, apart, the false restarts (readings that
// restart the clock at a packet where the truth does not, moving every
// packet after it; "moved" in $NEV_TABLE_OUT): $NEV_TRUTH_CASES cases a class (100 unless
// set) of up to $NEV_TRUTH_MOST packets a recording (20,000 unless set); the
// table goes to standard output, the cases read otherwise to $NEV_TABLE_OUT.
// With NevFiles.h and NevTruth.h of this tree copied beside it, it builds in
// an older tree too and reads the same files with that commit's reader (the
// last line's checksum of the files says so). $NEV_TRUTH_ONLY=class:case
// reads that case alone and prints its data report and timestamps;
// $NEV_TRUTH_DEBUG prints where each wrong reading first differs;
// $NEV_TRUTH_CLASSES=class;class reads those classes alone.
#include "document/ReaderKind.h"
#include "platform/Format.h"
#include "tests/io/ImportTestUtil.h"
#include "tests/io/NevFiles.h"
#include "tests/io/NevTruth.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr uint32_t kSecond = 30000;
constexpr size_t kPacketBytes = 104;
constexpr size_t kHeaderBytes = 336;

struct NevPacket {
    uint32_t stamp;
    int id;
    int unit;
};
using Packets = std::vector<NevPacket>;
using Units = std::map<std::string, std::vector<int32_t>>;

Packets Recording(uint32_t from, uint32_t to, unsigned seed, int electrodes)
{
    std::mt19937 random(seed);
    Packets out;
    for (int id = 1; id <= electrodes; ++id)
        for (int unit = 1; unit <= 3; ++unit)
            for (uint32_t t = from + random() % 480; t < to; t += 1 + random() % 480)
                out.push_back({t, id, unit});
    std::stable_sort(out.begin(), out.end(), [](const NevPacket& a, const NevPacket& b) { return a.stamp < b.stamp; });
    return out;
}

std::string Bytes(const Packets& packets, int minor)
{
    NevTestFile f;
    f.minor = minor;
    f.packetSize = kPacketBytes;
    if (minor == 2)
        f.electrodes = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const NevPacket& p : packets)
        f.Neural(p.stamp, p.id, p.unit);
    return f.Build().Str();
}

void WriteLate(Packets& packets, size_t first, size_t count, uint32_t late)
{
    const Packets block(packets.begin() + static_cast<std::ptrdiff_t>(first),
                        packets.begin() + static_cast<std::ptrdiff_t>(first + count));
    packets.erase(packets.begin() + static_cast<std::ptrdiff_t>(first),
                  packets.begin() + static_cast<std::ptrdiff_t>(first + count));
    const uint32_t until = block.back().stamp + late;
    auto at = std::find_if(packets.begin() + static_cast<std::ptrdiff_t>(first), packets.end(),
                           [&](const NevPacket& p) { return p.stamp > until; });
    packets.insert(at, block.begin(), block.end());
}

size_t PacketAt(const Packets& packets, uint32_t tick)
{
    return static_cast<size_t>(std::find_if(packets.begin(), packets.end(),
                                            [&](const NevPacket& p) { return p.stamp >= tick; }) -
                               packets.begin());
}

size_t Spikes(const Units& u)
{
    size_t n = 0;
    for (const auto& [name, t] : u)
        n += t.size();
    return n;
}

// Spikes of `want` that `got` does not have where `want` has them.
size_t Missing(const Units& got, const Units& want)
{
    size_t n = 0;
    for (const auto& [name, w] : want) {
        auto it = got.find(name);
        if (it == got.end()) {
            n += w.size();
            continue;
        }
        std::vector<int32_t> common;
        std::set_intersection(w.begin(), w.end(), it->second.begin(), it->second.end(), std::back_inserter(common));
        n += w.size() - common.size();
    }
    return n;
}

class NevClockTable : public ImportTest {
protected:
    std::ofstream m_Out{std::getenv("NEV_TABLE_OUT") ? std::getenv("NEV_TABLE_OUT") : "/dev/null"};
    const char* m_Keep = std::getenv("NEV_TABLE_DIR");

    void Row(const std::string& what, const std::string& bytes, const Units& want, const std::string& bytes22 = "")
    {
        m_Host.m_DataErrors.clear();
        auto doc = Open(Write("rec.nev", bytes), ReaderKind::Nev);
        if (!doc) {
            m_Out << what << "\trefused\t\t\t\tno\n";
            return;
        }
        Units got;
        for (CPar* n : doc->m_Neurons)
            got[n->m_Name] = n->m_Timestamps;
        int parts = 0;
        while (Find(doc->m_Intervals, "ClockPart_" + std::to_string(parts + 1)))
            ++parts;
        const size_t missing = Missing(got, want);
        m_Out << what << "\t" << FormatString("%.3f", doc->m_EndTick / double(kSecond)) << "\t" << std::max(parts, 1)
              << "\t" << Spikes(got) << "\t" << missing << "\t" << (got == want ? "yes" : "no") << "\n";
        if (m_Keep && !bytes22.empty()) {
            std::string name;
            for (char c : what)
                name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
            std::ofstream(std::string(m_Keep) + "/" + name + ".nev", std::ios::binary) << bytes22;
            auto doc22 = Open(Write("rec22.nev", bytes22), ReaderKind::Nev);
            Units got22;
            for (CPar* n : doc22->m_Neurons)
                got22[n->m_Name] = n->m_Timestamps;
            std::ofstream ours(std::string(m_Keep) + "/" + name + ".ours");
            for (const auto& [unit, ticks] : got22) {
                ours << unit;
                for (int32_t t : ticks)
                    ours << " " << t;
                ours << "\n";
            }
        }
    }
};

TEST_F(NevClockTable, Print)
{
    // A recording of 35 s, 24 units, some 3,000 packets a second.
    const Packets clean = Recording(30, 35 * kSecond, 1, 8);
    const std::string cleanBytes = Bytes(clean, 3);
    const Units cleanUnits = NevOwnTimestamps(cleanBytes);
    Row("clean 35 s", cleanBytes, cleanUnits);
    const size_t middle = PacketAt(clean, 35 * kSecond / 2);
    auto late = [&](const std::string& what, const std::function<void(Packets&)>& damage) {
        Packets p = clean;
        damage(p);
        Row(what, Bytes(p, 3), cleanUnits, Bytes(p, 2));
    };
    for (size_t count : {33u, 64u, 128u})
        for (double d : {0.02, 0.1, 0.3, 0.6, 0.9})
            late(FormatString("block %zu late %.2f s", count, d),
                 [&](Packets& p) { WriteLate(p, middle, count, static_cast<uint32_t>(d * kSecond)); });
    const size_t page = (kHeaderBytes + middle * kPacketBytes) / 4096 * 4096;
    const size_t lastPage = cleanBytes.size() / 4096 * 4096 - 4096;
    for (const auto& [what, at, size] :
         {std::tuple{"zero page mid-file", page, size_t{4096}}, std::tuple{"zero page at 4096 (first second)", size_t{4096}, size_t{4096}},
          std::tuple{"zero page 17 s in, 3 pages", page + 4096 * 3, size_t{3 * 4096}},
          std::tuple{"zero tail (last page on)", lastPage, cleanBytes.size() - lastPage}}) {
        std::string b = cleanBytes;
        std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(at), size, '\0');
        std::string b22 = Bytes(clean, 2);
        std::fill_n(b22.begin() + static_cast<std::ptrdiff_t>(at), size, '\0');
        Row(what, b, NevOwnTimestamps(b), b22);
    }
    for (int bit = 10; bit <= 30; ++bit) {
        Packets p = clean;
        p.front().stamp ^= 1u << bit;
        const std::string b = Bytes(p, 3);
        Row(FormatString("first packet bit %d", bit), b, NevOwnTimestamps(b));
    }
    for (size_t count : {31u, 32u, 33u}) {
        late(FormatString("run of %zu late 1.5 s", count),
             [&](Packets& p) { WriteLate(p, middle, count, 3 * kSecond / 2); });
        Packets p = clean;
        for (size_t k = middle; k < middle + count; ++k)
            p[k].stamp &= ~(1u << 19); // damaged low: a high bit cleared
        const std::string b = Bytes(p, 3);
        Row(FormatString("run of %zu damaged low (bit 19 cleared)", count), b, NevOwnTimestamps(b));
    }
    for (size_t count : {2u, 5u, 16u, 32u, 40u})
        for (double d : {0.3, 0.9, 2.0, 10.0})
            late(FormatString("late run at end: %zu packets %.1f s", count, d), [&](Packets& p) {
                const uint32_t until = p.back().stamp - static_cast<uint32_t>(d * kSecond);
                WriteLate(p, PacketAt(p, until) - count, count, 40 * kSecond);
            });

    // The previous round's cases: single bits flipped mid-file, one late
    // packet, a swapped pair, short runs.
    for (int bit = 0; bit <= 30; ++bit)
        for (size_t at : {size_t{5000}, middle, clean.size() - 5000}) {
            Packets p = clean;
            p[at].stamp ^= 1u << bit;
            const std::string b = Bytes(p, 3);
            Row(FormatString("mid-file flip bit %d at packet %zu", bit, at), b, NevOwnTimestamps(b));
        }
    if (m_Keep) {
        // The files of the automation check: one packet 0.3 s late, and a
        // file of its header alone.
        Packets p = clean;
        WriteLate(p, middle, 1, 3 * kSecond / 10);
        std::ofstream(std::string(m_Keep) + "/late.nev", std::ios::binary) << Bytes(p, 3);
        std::ofstream(std::string(m_Keep) + "/header.nev", std::ios::binary) << cleanBytes.substr(0, kHeaderBytes);
    }
    for (double d : {0.02, 0.3, 0.9, 1.35, 3.0, 10.0})
        late(FormatString("one packet %.2f s late", d), [&](Packets& p) { WriteLate(p, middle, 1, static_cast<uint32_t>(d * kSecond)); });
    for (double d : {0.3, 1.0, 3.0}) {
        Packets p = clean;
        const size_t other = PacketAt(p, p[middle].stamp + static_cast<uint32_t>(d * kSecond));
        std::swap(p[middle], p[other]);
        const std::string b = Bytes(p, 3);
        Row(FormatString("swapped pair %.1f s apart", d), b, NevOwnTimestamps(b));
    }
    for (size_t count : {2u, 5u, 16u})
        for (double d : {0.3, 1.35, 3.0})
            late(FormatString("short run of %zu late %.2f s", count, d),
                 [&](Packets& p) { WriteLate(p, middle, count, static_cast<uint32_t>(d * kSecond)); });

    // Restarts: reset.nev in shape (a first recording to 120,560, then from
    // 288 for 20 s), and a restart to tick 10 after half a second.
    Packets reset = Recording(40, 120560, 5, 8);
    reset.push_back({120560, 1, 1});
    const size_t restart = reset.size();
    {
        Packets second = Recording(289, 288 + 20 * kSecond, 6, 8);
        second.insert(second.begin(), {288, 2, 1});
        reset.insert(reset.end(), second.begin(), second.end());
    }
    const std::string resetBytes = Bytes(reset, 3);
    Row("reset: clean", resetBytes, NevOwnTimestamps(resetBytes, restart));
    for (size_t after = 0; after <= 5; ++after)
        for (int bit = 10; bit <= 30; ++bit) {
            Packets p = reset;
            p[restart + after].stamp ^= 1u << bit;
            const std::string b = Bytes(p, 3);
            Row(FormatString("reset: packet %zu after the restart bit %d", after, bit), b, NevOwnTimestamps(b, restart));
        }
    {
        Packets early = Recording(10, 15000, 7, 8);
        const size_t at = early.size();
        Packets second = Recording(10, 20 * kSecond, 8, 8);
        early.insert(early.end(), second.begin(), second.end());
        const std::string b = Bytes(early, 3);
        Row("restart to tick 10 after 0.5 s", b, NevOwnTimestamps(b, at));
    }
}

TEST_F(NevClockTable, Truth)
{
    const char* cases = std::getenv("NEV_TRUTH_CASES");
    const char* most = std::getenv("NEV_TRUTH_MOST");
    const unsigned perKind = cases ? static_cast<unsigned>(std::atoi(cases)) : 100;
    const size_t packets = most ? static_cast<size_t>(std::atoll(most)) : 20000;
    uint64_t sum = 1469598103934665603ull; // of every file's bytes: the same files in every tree
    const char* classes = std::getenv("NEV_TRUTH_CLASSES");
    for (const std::string& kind : NevTruthKinds()) {
        if (classes && (";" + std::string(classes) + ";").find(";" + kind + ";") == std::string::npos)
            continue;
        unsigned equal = 0;
        unsigned told = 0;
        unsigned toldEqual = 0;
        unsigned falseRestarts = 0;
        for (unsigned seed = 1; seed <= perKind; ++seed) {
            const char* only = std::getenv("NEV_TRUTH_ONLY");
            if (only && FormatString("%s:%u", kind.c_str(), seed) != only)
                continue;
            const NevTruthCase c = NevTruthMake(kind, seed, packets);
            for (char b : c.bytes)
                sum = (sum ^ static_cast<unsigned char>(b)) * 1099511628211ull;
            m_Host.m_DataErrors.clear();
            auto doc = Open(Write("rec.nev", c.bytes), ReaderKind::Nev);
            Units got;
            int parts = 0;
            if (doc) {
                for (CPar* n : doc->m_Neurons)
                    got[n->m_Name] = n->m_Timestamps;
                while (Find(doc->m_Intervals, "ClockPart_" + std::to_string(parts + 1)))
                    ++parts;
            }
            const bool same = doc && got == NevTruthUnits(c) && std::max(parts, 1) == static_cast<int>(c.restarts.size()) + 1;
            equal += same ? 1 : 0;
            // A false restart: the reading restarts the clock at a packet
            // where the truth does not, moving every packet after it.
            bool moved = false;
            for (const std::string& e : m_Host.m_DataErrors)
                for (size_t at = e.find("restarts at packet "); at != std::string::npos;
                     at = e.find("restarts at packet ", at + 1)) {
                    const auto packet = std::strtoull(e.c_str() + at + 19, nullptr, 10);
                    moved = moved || std::find(c.restarts.begin(), c.restarts.end(), packet - 1) == c.restarts.end();
                }
            falseRestarts += moved ? 1 : 0;
            told += c.untold.empty() ? 1 : 0;
            toldEqual += same && c.untold.empty() ? 1 : 0;
            if (only) {
                for (const std::string& e : m_Host.m_DataErrors)
                    std::cout << e;
                for (size_t k = 0; k < (c.bytes.size() - 336) / 104; ++k) {
                    uint32_t v = 0;
                    std::memcpy(&v, c.bytes.data() + 336 + k * 104, 4);
                    std::cout << k << " " << v << (std::find(c.restarts.begin(), c.restarts.end(), k) != c.restarts.end() ? " restart" : "") << "\n";
                }
            }
            if (!same && std::getenv("NEV_TRUTH_DEBUG")) {
                const auto truth = NevTruthUnits(c);
                for (const auto& [name, t] : truth) {
                    const auto& g = got[name];
                    size_t i = 0;
                    while (i < t.size() && i < g.size() && t[i] == g[i])
                        ++i;
                    if (i < t.size() || i < g.size())
                        std::cout << name << " at " << i << " of " << t.size() << "/" << g.size() << ": "
                                  << (i < t.size() ? t[i] : -1) << " vs " << (i < g.size() ? g[i] : -1) << "\n";
                }
            }
            m_Out << kind << "\t" << seed << "\t" << (same ? "yes" : moved ? "moved" : "no") << "\t" << std::max(parts, 1) << "\t"
                  << c.restarts.size() + 1 << "\t" << c.what << "\t" << c.untold << "\n";
        }
        std::cout << kind << "\t" << equal << "/" << perKind << "\tof those the file can tell: " << toldEqual << "/"
                  << told << "\tfalse restarts: " << falseRestarts << std::endl;
    }
    std::cout << "files " << FormatString("%016llx", static_cast<unsigned long long>(sum)) << std::endl;
}

} // namespace
