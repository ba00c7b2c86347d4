#pragma once
// NEV recordings whose true reading is known, over what the reader's clock
// plan reads: how dense the packets are (1 to 3,000 a second, the first 0-1 s
// after the clock's zero, pauses of several seconds in sparse ones, each
// recording of a file its own density), restarts of the clock (up to three,
// each landing 0-5 s after zero, the recordings shorter or longer than the
// one before, landing inside a pause of a dense one, short recordings of 1-40
// packets between two), blocks written late, damaged timestamps (one flipped
// bit, in one packet or in 1 % and 0.1 % of a million), runs of packets whose
// timestamps came out low left in place, pages of zero bytes, runs of zeroed
// timestamps, files cut short, several channels at one tick and digital
// input packets beside the spikes; and a new recording's first packets
// written late, longer runs left low, one channel's packets written late
// among the others', a restart inside a late block, a restart followed at
// once by a pause in a sparse recording, several short recordings in a row
// and a file cut inside a run left low. The truth of a case: every packet placed
// by its own timestamp, and the packets from each restart on after
// everything before it.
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
        "damaged mid-file", "zero pages",    "zeroed run",       "truncated",
        "low run left in place",             "restart inside a pause",  "short recording between restarts",
        "channels at one tick",              "digital packets",         "own density per recording",
        "1 % bits off in 1 M packets",       "0.1 % bits off in 1 M packets",
        "late start of a recording",         "low run of 33-64 left in place",  "one channel late among the others",
        "restart inside a late block",       "restart then a pause, sparse",    "several short recordings in a row",
        "file cut inside a low run"};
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

// The file of the recordings one after another: NevTestFile's header and
// packets (ID 0: a digital input packet, its unit the input value), written
// at once.
inline std::string Bytes(const std::vector<Packets>& parts)
{
    NevTestFile f;
    f.minor = 3;
    f.packetSize = kPacket;
    std::string out = f.Build().Str();
    NevTestFile neural = f, digital = f;
    neural.Neural(0, 0, 0);
    digital.Digital(0, 1, 0);
    const std::string spike = neural.packets.Str(), input = digital.packets.Str();
    size_t count = 0;
    for (const Packets& part : parts)
        count += part.size();
    out.reserve(out.size() + count * kPacket);
    for (const Packets& part : parts)
        for (const NevPacket& q : part) {
            std::string p = q.id == 0 ? input : spike;
            std::memcpy(p.data(), &q.stamp, 4);
            const auto id = static_cast<uint16_t>(q.id);
            if (q.id == 0) {
                const auto dio = static_cast<uint16_t>(q.unit);
                std::memcpy(p.data() + 8, &dio, 2);
            } else {
                std::memcpy(p.data() + 4, &id, 2);
                p[6] = static_cast<char>(q.unit);
            }
            out += p;
        }
    return out;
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

// A pause of `seconds` in the recording before packet `at`.
inline void Pause(Packets& p, size_t at, double seconds)
{
    for (size_t k = at; k < p.size(); ++k)
        p[k].stamp += static_cast<uint32_t>(seconds * kTicks);
}

// Some `share` of the packets at the tick of the packet before them, of
// another channel (as 20-27 % of the packets of real files are).
inline void ShareTicks(std::mt19937& r, Packets& p, double share)
{
    const double each = share / (1 - share);
    bool shared = false;
    for (size_t k = 1; k < p.size(); ++k) {
        shared = !shared && Uniform(r, 0, 1) < each;
        if (shared)
            p[k] = {p[k - 1].stamp, p[k - 1].id % 4 + 1, 1 + static_cast<int>(r() % 3)};
    }
}

// Digital input packets (ID 0) beside the spikes, some `share` of them, at
// the tick of the packet before them or between it and the next.
inline void AddDigital(std::mt19937& r, Packets& p, double share)
{
    Packets out;
    out.reserve(p.size() * 2);
    for (size_t k = 0; k < p.size(); ++k) {
        out.push_back(p[k]);
        if (Uniform(r, 0, 1) < share / (1 - share)) {
            const uint32_t next = k + 1 < p.size() ? p[k + 1].stamp : p[k].stamp + 1;
            const uint32_t stamp = p[k].stamp + static_cast<uint32_t>(r() % std::max<uint32_t>(1, next - p[k].stamp));
            out.push_back({stamp, 0, static_cast<int>(r() % 65536)});
        }
    }
    p = std::move(out);
}

inline uint32_t Stamp(const std::string& bytes, size_t packet)
{
    uint32_t stamp = 0;
    std::memcpy(&stamp, bytes.data() + kHeader + packet * kPacket, 4);
    return stamp;
}
inline void SetStamp(std::string& bytes, size_t packet, uint32_t stamp)
{
    std::memcpy(bytes.data() + kHeader + packet * kPacket, &stamp, 4);
}

inline void FlipBit(std::string& bytes, size_t packet, int bit)
{
    char* p = bytes.data() + kHeader + packet * kPacket;
    uint32_t stamp = 0;
    std::memcpy(&stamp, p, 4);
    stamp ^= 1u << bit;
    std::memcpy(p, &stamp, 4);
}

// Packets first..first+count-1 of the case's file with timestamps that came
// out 0.05 s, 0.5 s or 2 s low, or below 1,000 ticks, left where they stand.
inline void LeaveLow(std::mt19937& r, NevTruthCase& c, size_t first, size_t count)
{
    const int how = static_cast<int>(r() % 4);
    const double low[] = {0.05, 0.5, 2.0};
    for (size_t k = first; k < first + count; ++k) {
        const uint32_t stamp = Stamp(c.bytes, k);
        const auto by = how < 3 ? static_cast<uint32_t>(low[how] * kTicks) : 0;
        SetStamp(c.bytes, k, how < 3 ? (stamp > by ? stamp - by : 0) : static_cast<uint32_t>(r() % 1000));
    }
    c.what += how < 3 ? FormatString("; packets %zu to %zu %.2f s low", first + 1, first + count, low[how])
                      : FormatString("; packets %zu to %zu below 1,000 ticks", first + 1, first + count);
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
    } else if (kind == "low run left in place" || kind == "low run of 33-64 left in place") {
        // Runs of 2-32 (or 33-64) packets whose timestamps came out 0.05 s,
        // 0.5 s or 2 s low, or below 1,000 ticks, left where they stand in a
        // file of one clock.
        parts = Recordings(r, 1, most, c.what, kind[7] == 'o' ? 130 : 40);
        done();
        const size_t packets = parts[0].size();
        const bool longer = kind[7] == 'o';
        for (size_t runs = 1 + r() % 3; runs-- > 0;) {
            const size_t count = std::min(packets - 2, longer ? Between(r, 33, 64) : Between(r, 2, 32));
            LeaveLow(r, c, Between(r, 1, packets - count - 1), count);
        }
    } else if (kind == "file cut inside a low run") {
        // A file of one clock cut inside a run of 2-64 packets left low.
        parts = Recordings(r, 1, most, c.what, 130);
        done();
        const size_t packets = parts[0].size();
        const size_t count = Between(r, 2, 64);
        const size_t first = Between(r, packets / 2, packets - count - 1);
        LeaveLow(r, c, first, count);
        const size_t kept = first + Between(r, 1, count);
        c.bytes.resize(kHeader + kept * kPacket);
        c.what += FormatString("; cut after packet %zu", kept);
    } else if (kind == "late start of a recording") {
        // Two or three recordings of their own densities (1-3,000 packets
        // a second); the second or third one's first 10-100 packets written
        // 0.3-6 s late, after its own later packets.
        const size_t n = 2 + r() % 2;
        for (size_t k = 0; k < n; ++k) {
            const double rate = LogUniform(r, 1, 3000);
            const auto count = static_cast<size_t>(LogUniform(r, 150, std::max(200.0, static_cast<double>(most))));
            const double first = k == 0 ? Uniform(r, 0, 1) : Uniform(r, 0, 5);
            parts.push_back(Part(r, count, rate, first));
            c.what += FormatString("%spart of %zu at %.0f packets/s from %.3f s", k ? ", " : "", count, rate, first);
        }
        Packets& p = parts[1 + r() % (n - 1)];
        const size_t count = Between(r, 10, 100);
        const double late = Uniform(r, 0.3, 6);
        WriteLate(p, 0, count, late);
        c.what += FormatString("; a recording's first %zu packets written %.2f s late", count, late);
        done();
    } else if (kind == "one channel late among the others") {
        // A dense recording (300-3,000 packets a second) in which one
        // channel's packets over 0.5-5 s were written 0.02-0.5 s late among
        // the other channels' (its buffer flushed late).
        const double rate = LogUniform(r, 300, 3000);
        const auto count = static_cast<size_t>(LogUniform(r, 2000, std::max(2001.0, static_cast<double>(most))));
        parts.push_back(Part(r, count, rate, Uniform(r, 0, 1)));
        Packets& p = parts[0];
        const int channel = 1 + static_cast<int>(r() % 4);
        const double span = Uniform(r, 0.5, 5), late = LogUniform(r, 0.02, 0.5);
        const uint32_t from = p[p.size() / 4].stamp, to = from + static_cast<uint32_t>(span * kTicks);
        auto written = [&](const NevPacket& q) {
            const bool held = q.id == channel && q.stamp >= from && q.stamp < to;
            return q.stamp + (held ? static_cast<uint32_t>(late * kTicks) : 0);
        };
        std::stable_sort(p.begin(), p.end(), [&](const NevPacket& a, const NevPacket& b) { return written(a) < written(b); });
        c.what += FormatString("%.0f packets/s, %zu packets; channel %d from %.2f s for %.2f s written %.3f s late", rate,
                               count, channel, from / kTicks, span, late);
        done();
    } else if (kind == "restart inside a late block") {
        // The old recording's last 1-200 packets written after the new
        // recording's first 1-60 (a writer's block straddling the restart).
        parts = Recordings(r, 2, most, c.what, 250);
        const size_t held = std::min(parts[0].size() / 2, Between(r, 1, 200));
        const size_t early = std::min(parts[1].size() / 2, Between(r, 1, 60));
        Packets tail(parts[0].end() - static_cast<std::ptrdiff_t>(held), parts[0].end());
        parts[0].resize(parts[0].size() - held);
        parts[1].insert(parts[1].begin() + static_cast<std::ptrdiff_t>(early), tail.begin(), tail.end());
        c.what += FormatString("; the first part's last %zu packets after the second's first %zu", held, early);
        done();
    } else if (kind == "restart then a pause, sparse") {
        // A sparse recording (3-20 packets a second), the clock restarting
        // to 0.0003-1 s; the new recording pauses 10-40 s after its first 1-3
        // packets, past where the one before ended.
        const double rate = LogUniform(r, 3, 20);
        const auto count = static_cast<size_t>(LogUniform(r, 60, std::max(61.0, static_cast<double>(most) / 10)));
        parts.push_back(Part(r, count, rate, Uniform(r, 0, 1)));
        const auto second = static_cast<size_t>(LogUniform(r, 40, std::max(41.0, static_cast<double>(most) / 10)));
        const double landing = Uniform(r, 0.0003, 1);
        parts.push_back(Part(r, second, rate, landing));
        const size_t before = Between(r, 1, 3);
        const double pause = parts[0].back().stamp / kTicks + Uniform(r, 10, 40);
        Pause(parts[1], before, pause);
        c.what += FormatString("%.0f packets/s, part of %zu, part of %zu from %.4f s pausing %.1f s after %zu", rate,
                               count, second, landing, pause, before);
        done();
    } else if (kind == "several short recordings in a row") {
        // A recording, then 2-4 short ones of 1-40 packets, then a long one,
        // each of its own density.
        const size_t shorts = 2 + r() % 3;
        for (size_t k = 0; k < shorts + 2; ++k) {
            const double rate = LogUniform(r, 1, 3000);
            const bool isShort = k > 0 && k <= shorts;
            const auto count = isShort ? Between(r, 1, 40)
                                       : static_cast<size_t>(LogUniform(r, 40, std::max(41.0, static_cast<double>(most))));
            const double first = k == 0 ? Uniform(r, 0, 1) : Uniform(r, 0, 5);
            parts.push_back(Part(r, count, rate, first));
            c.what += FormatString("%spart of %zu at %.0f packets/s from %.3f s", k ? ", " : "", count, rate, first);
        }
        done();
    } else if (kind == "restart inside a pause") {
        // A dense recording pausing for 1-5 s, the clock restarting into the
        // pause, and maybe a third recording.
        const double rate = LogUniform(r, 300, 3000);
        const size_t count = static_cast<size_t>(LogUniform(r, 100, static_cast<double>(most)));
        parts.push_back(Part(r, count, rate, Uniform(r, 0, 1)));
        const size_t tail = std::min(count - 50, static_cast<size_t>(LogUniform(r, 1, 2000)));
        const size_t at = count - tail;
        const double pause = Uniform(r, 1, 5);
        Pause(parts[0], at, pause);
        const double from = parts[0][at - 1].stamp / kTicks, landing = Uniform(r, from + 0.05, from + pause - 0.05);
        const auto second = static_cast<size_t>(LogUniform(r, 40, static_cast<double>(most)));
        parts.push_back(Part(r, second, LogUniform(r, 300, 3000), landing));
        c.what += FormatString("%.0f packets/s, part of %zu pausing %.2f s from %.3f s %zu packets before its end, "
                               "part of %zu from %.3f s",
                               rate, count, pause, from, tail, second, landing);
        if (r() % 2 == 0) {
            const auto third = static_cast<size_t>(LogUniform(r, 40, static_cast<double>(most)));
            const double first = Uniform(r, 0, 5);
            parts.push_back(Part(r, third, LogUniform(r, 300, 3000), first));
            c.what += FormatString(", part of %zu from %.3f s", third, first);
        }
        done();
    } else if (kind == "short recording between restarts") {
        // A start stopped at once and started again: 1-40 packets between
        // two restarts, each recording its own density.
        for (size_t k = 0; k < 3; ++k) {
            const double rate = LogUniform(r, 1, 3000);
            const auto count = k == 1 ? Between(r, 1, 40) : static_cast<size_t>(LogUniform(r, 40, static_cast<double>(most)));
            const double first = k == 0 ? Uniform(r, 0, 1) : Uniform(r, 0, 5);
            parts.push_back(Part(r, count, rate, first));
            c.what += FormatString("%spart of %zu at %.0f packets/s from %.3f s", k ? ", " : "", count, rate, first);
        }
        done();
    } else if (kind == "channels at one tick" || kind == "digital packets") {
        // Several channels at one tick (20-27 % of the packets), or digital
        // input packets beside the spikes (5-30 %), with a block written
        // late in one case of two.
        anyFile();
        const double share = kind == "channels at one tick" ? Uniform(r, 0.20, 0.27) : Uniform(r, 0.05, 0.3);
        for (Packets& p : parts)
            kind == "channels at one tick" ? ShareTicks(r, p, share) : AddDigital(r, p, share);
        c.what += FormatString("; %.0f %% %s", 100 * share, kind == "channels at one tick" ? "at a shared tick" : "digital");
        if (r() % 2 == 0) {
            Packets& p = parts[r() % parts.size()];
            const auto count = std::min(p.size() / 2, static_cast<size_t>(LogUniform(r, 1, 200)));
            const double late = LogUniform(r, 0.02, 10);
            const size_t first = Between(r, 0, p.size() - count);
            WriteLate(p, first, std::max<size_t>(count, 1), late);
            c.what += FormatString("; %zu packets from %zu written %.2f s late", count, first, late);
        }
        done();
    } else if (kind == "own density per recording") {
        for (size_t k = 0, n = 2 + r() % 3; k < n; ++k) {
            const double rate = LogUniform(r, 1, 3000);
            const auto count = static_cast<size_t>(LogUniform(r, 2, static_cast<double>(most)));
            const double first = k == 0 ? Uniform(r, 0, 1) : Uniform(r, 0, 5);
            parts.push_back(Part(r, count, rate, first));
            c.what += FormatString("%spart of %zu at %.0f packets/s from %.3f s", k ? ", " : "", count, rate, first);
        }
        done();
    } else if (kind == "1 % bits off in 1 M packets" || kind == "0.1 % bits off in 1 M packets") {
        // One clock of 50 recordings' length (a million packets with the
        // usual 20,000), one bit of 1 % or 0.1 % of the timestamps flipped.
        const double rate = LogUniform(r, 1000, 3000);
        parts.push_back(Part(r, 50 * most, rate, Uniform(r, 0, 1)));
        done();
        const double share = kind[0] == '1' ? 0.01 : 0.001;
        const auto flips = static_cast<size_t>(share * static_cast<double>(parts[0].size()));
        for (size_t n = 0; n < flips; ++n)
            FlipBit(c.bytes, Between(r, 0, parts[0].size() - 1), bit());
        c.what += FormatString("%.0f packets/s, %zu packets, %zu bits flipped", rate, parts[0].size(), flips);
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
