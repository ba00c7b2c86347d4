#pragma once
// NEV recordings whose true reading is known, over what the reader's clock
// plan reads: how dense the packets are (1 to 3,000 a second, the first 0-1 s
// after the clock's zero, pauses of several seconds in sparse ones), restarts
// of the clock (up to three, each landing 0-5 s after zero, the recordings
// shorter or longer than the one before), blocks written late, damaged
// timestamps (one flipped bit), pages of zero bytes, runs of zeroed
// timestamps and files cut short. The truth of a case: every packet placed by
// its own timestamp, and the packets from each restart on after everything
// before it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/Format.h"
#include "tests/io/NevFiles.h"

struct NevTruthCase {
    std::string kind; // the class of the case
    std::string what; // its parameters
    std::string bytes;
    std::vector<size_t> restarts; // the packets (from 0) where the clock truly restarts
    // Why the file alone cannot tell the truth, if it cannot: a restart whose
    // packets stand above the ones before it (no step back to see).
    std::string untold;
};

// The classes of cases, in the order of the table.
inline const std::vector<std::string>& NevTruthKinds()
{
    static const std::vector<std::string> kinds = {
        "clean",          "restarts",        "late block",       "late block before a restart",
        "damaged first",  "damaged last before a restart",       "damaged first after a restart",
        "damaged mid-file", "zero pages",    "zeroed run",       "truncated"};
    return kinds;
}

namespace nevtruth {

constexpr double kTicks = 30000.0; // the files' timestamp resolution
constexpr size_t kHeader = 336;
constexpr size_t kPacket = 104;

using Packets = std::vector<NevPacket>;

inline double Uniform(std::mt19937& r, double lo, double hi)
{
    return std::uniform_real_distribution<double>(lo, hi)(r);
}
inline double LogUniform(std::mt19937& r, double lo, double hi)
{
    return std::exp(Uniform(r, std::log(lo), std::log(hi)));
}
inline size_t Between(std::mt19937& r, size_t lo, size_t hi)
{
    return std::uniform_int_distribution<size_t>(lo, hi)(r);
}

// One recording of `count` packets, `rate` a second on average, the first
// `first` seconds after the clock's zero; a sparse one pauses now and then
// for 0.5-4 s.
inline Packets Part(std::mt19937& r, size_t count, double rate, double first)
{
    Packets out;
    std::exponential_distribution<double> gap(rate);
    double t = first;
    for (size_t k = 0; k < count; ++k) {
        // One unit fires once a tick at most.
        const auto stamp = std::max(static_cast<uint32_t>(t * kTicks), out.empty() ? 0 : out.back().stamp + 1);
        out.push_back({stamp, 1 + static_cast<int>(r() % 4), 1 + static_cast<int>(r() % 3)});
        t += gap(r);
        if (rate < 100 && Uniform(r, 0, 1) < 0.05)
            t += Uniform(r, 0.5, 4.0);
    }
    return out;
}

// The packets from `first` on, `count` of them (at most to the end),
// written `late` seconds late, or at the end of the recording.
inline void WriteLate(Packets& p, size_t first, size_t count, double late)
{
    count = std::min(count, p.size() - first);
    const double most = double(UINT32_MAX - p[first + count - 1].stamp);
    NevWriteLate(p, first, count, static_cast<uint32_t>(std::min(late * kTicks, most)));
}

inline std::string Bytes(const std::vector<Packets>& parts)
{
    NevTestFile f;
    f.minor = 3;
    f.packetSize = kPacket;
    for (const Packets& part : parts)
        for (const NevPacket& q : part)
            f.Neural(q.stamp, q.id, q.unit);
    return f.Build().Str();
}

inline std::vector<size_t> Restarts(const std::vector<Packets>& parts)
{
    std::vector<size_t> out;
    size_t at = 0;
    for (size_t k = 0; k + 1 < parts.size(); ++k)
        out.push_back(at += parts[k].size());
    return out;
}

// Recordings of one density: 1 to 4 of them (0-3 restarts), each with at
// least `least` packets.
inline std::vector<Packets> Recordings(std::mt19937& r, size_t parts, size_t most, std::string& what,
                                       size_t least = 2)
{
    const double rate = LogUniform(r, 1, 3000);
    what += FormatString("%.0f packets/s", rate);
    std::vector<Packets> out;
    for (size_t k = 0; k < parts; ++k) {
        const auto count = static_cast<size_t>(LogUniform(r, static_cast<double>(least), static_cast<double>(most)));
        const double first = k == 0 ? Uniform(r, 0, 1) : Uniform(r, 0, 5);
        out.push_back(Part(r, count, rate, first));
        what += FormatString(", part of %zu from %.3f s", count, first);
    }
    return out;
}

inline void FlipBit(std::string& bytes, size_t packet, int bit)
{
    char* p = bytes.data() + kHeader + packet * kPacket;
    uint32_t stamp = 0;
    std::memcpy(&stamp, p, 4);
    stamp ^= 1u << bit;
    std::memcpy(p, &stamp, 4);
}

} // namespace nevtruth

// Case `seed` of class `kind` (one of NevTruthKinds), of at most some
// `most` packets a recording.
inline NevTruthCase NevTruthMake(const std::string& kind, unsigned seed, size_t most = 20000)
{
    using namespace nevtruth;
    std::mt19937 r(seed * 7919u + static_cast<unsigned>(std::hash<std::string>{}(kind) % 100000));
    NevTruthCase c;
    c.kind = kind;
    std::vector<Packets> parts;
    auto restartFile = [&](size_t least) { parts = Recordings(r, 2 + r() % 3, most, c.what, least); };
    auto anyFile = [&] { parts = Recordings(r, 1 + (r() % 3 == 0 ? 1 + r() % 3 : 0), most, c.what, 40); };
    auto done = [&] {
        c.bytes = Bytes(parts);
        c.restarts = Restarts(parts);
    };
    auto bit = [&] { return static_cast<int>(r() % 31); };
    if (kind == "clean") {
        parts = Recordings(r, 1, most, c.what);
        done();
    } else if (kind == "restarts") {
        restartFile(2);
        done();
    } else if (kind == "late block" || kind == "late block before a restart") {
        anyFile();
        if (kind == "late block before a restart" && parts.size() == 1)
        {
            const size_t count = Between(r, 40, most);
            const double first = Uniform(r, 0, 5);
            parts.push_back(Part(r, count, 30, first));
            c.what += FormatString(", part of %zu at 30 packets/s from %.3f s", count, first);
        }
        Packets& p = parts[r() % (parts.size() - (kind == "late block" ? 0 : 1))];
        const auto count = std::min(p.size() / 2, static_cast<size_t>(LogUniform(r, 1, 200)));
        const double late = kind == "late block" ? LogUniform(r, 0.02, 10) : 1e6;
        const size_t first = kind == "late block" ? Between(r, 0, p.size() - count) : p.size() - count - Between(r, 0, 3);
        WriteLate(p, first, std::max<size_t>(count, 1), late);
        c.what += FormatString("; %zu packets from %zu written %.2f s late", count, first, late);
        done();
    } else if (kind == "damaged first") {
        anyFile();
        done();
        const int b = bit();
        FlipBit(c.bytes, 0, b);
        c.what += FormatString("; bit %d of packet 1", b);
    } else if (kind == "damaged last before a restart" || kind == "damaged first after a restart") {
        restartFile(2);
        done();
        const size_t restart = c.restarts[r() % c.restarts.size()];
        const size_t at = kind == "damaged first after a restart" ? restart : restart - 1;
        const int b = bit();
        FlipBit(c.bytes, at, b);
        c.what += FormatString("; bit %d of packet %zu", b, at + 1);
    } else if (kind == "damaged mid-file") {
        anyFile();
        done();
        const size_t count = (c.bytes.size() - kHeader) / kPacket;
        const size_t at = Between(r, 1, count - 2);
        const int b = bit();
        FlipBit(c.bytes, at, b);
        c.what += FormatString("; bit %d of packet %zu", b, at + 1);
    } else if (kind == "zero pages") {
        anyFile();
        done();
        const size_t pages = c.bytes.size() / 4096;
        if (pages > 1) {
            const size_t first = Between(r, 1, pages - 1);
            const size_t count = std::min<size_t>(Between(r, 1, 3), pages - first);
            const bool tail = r() % 4 == 0;
            const size_t end = tail ? c.bytes.size() : (first + count) * 4096;
            std::fill(c.bytes.begin() + static_cast<std::ptrdiff_t>(first * 4096),
                      c.bytes.begin() + static_cast<std::ptrdiff_t>(end), '\0');
            c.what += FormatString("; zero bytes from page %zu to byte %zu", first, end);
        }
    } else if (kind == "zeroed run") {
        anyFile();
        done();
        const size_t packets = (c.bytes.size() - kHeader) / kPacket;
        const auto count = std::min(packets - 1, static_cast<size_t>(LogUniform(r, 1, 64)));
        const size_t first = Between(r, 1, packets - count);
        for (size_t k = first; k < first + count; ++k)
            std::memset(c.bytes.data() + kHeader + k * kPacket, 0, 4);
        c.what += FormatString("; timestamps of packets %zu to %zu zeroed", first + 1, first + count);
    } else if (kind == "truncated") {
        anyFile();
        done();
        const size_t cut = Between(r, kHeader + 2 * kPacket, c.bytes.size() - 1);
        c.bytes.resize(cut);
        const size_t packets = (cut - kHeader) / kPacket;
        std::erase_if(c.restarts, [&](size_t k) { return k >= packets; });
        c.what += FormatString("; cut at byte %zu", cut);
    }
    // A restart shows where the timestamps step back, below the packets
    // before it; a single packet after it tells nothing.
    const size_t packets = (c.bytes.size() - kHeader) / kPacket;
    for (size_t k = 1; k < parts.size() && k <= c.restarts.size(); ++k) {
        uint32_t before = 0;
        for (const NevPacket& q : parts[k - 1])
            before = std::max(before, q.stamp);
        const uint32_t lowAfter = parts[k].size() > 1 ? std::min(parts[k][0].stamp, parts[k][1].stamp) : parts[k][0].stamp;
        if (lowAfter + static_cast<uint32_t>(kTicks / 100) >= before)
            c.untold = "a restart lands above the packets before it";
        else if (c.restarts[k - 1] + 1 == packets)
            c.untold = "one packet after a restart";
    }
    return c;
}

// Each unit's spikes in the true reading of a case: a spike at the tick of
// the unit's spike before it (zeroed timestamps) is a repeat.
inline std::map<std::string, std::vector<int32_t>> NevTruthUnits(const NevTruthCase& c)
{
    auto units = NevOwnTimestamps(c.bytes, c.restarts);
    for (auto& [name, ticks] : units)
        ticks.erase(std::unique(ticks.begin(), ticks.end()), ticks.end());
    return units;
}
