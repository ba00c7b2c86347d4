/*
 * Reads the binary .SPK and .ISI spike files into a document. For SPK, CSpkReader::Run walks
 * through sections, each a text header, binary records up to an end record and a closing text
 * line. The records fill per-group and per-port stores, and Finish turns these into neurons,
 * waveforms, events and markers at one common frequency. Rate records have to come before the
 * events that depend on them, and a spike waits in its unit until its waveform or the next spike
 * arrives. ReadIsi is simpler: one loop over short records gathers spike trains, which are then
 * rescaled and handed over.
 */
#include "io/import/alphaomega/SpkIsiReader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

#include "document/DataFile.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/BinaryReader.h"
#include "io/import/ImportHelpers.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/Helpers.h"

namespace {

constexpr int kGroups = 8;
constexpr int kUnits = 4;
constexpr int kPorts = 16;
constexpr int kWavePoints = 100;
// Spike ticks are kept at this rate while reading; Finish converts them once the document's
// frequency is known.
constexpr double kSpkClock = 50000.0;
// Words of the text frames are short; longer ones mean the file is not
// what it claims.
constexpr size_t kMaxWord = 127;
constexpr int64_t kMaxTick = std::numeric_limits<int32_t>::max();

// Refusal of a damaged file: the reader shows the text and returns 0.
struct CSpkDamaged {
    std::string m_Text;
};

// The file ends inside a section's text frame: what was read is kept and the
// report names the place.
struct CSpkCut {
    std::string m_Where;
};

// The ticks of seconds at a frequency, false when they do not fit 32 bits.
bool TicksOf(double seconds, double frequency, int32_t& tick)
{
    // Values from -0.5 are accepted because they round to 0. The upper limit is tested before
    // rounding, so the rounded tick cannot pass the 32-bit maximum.
    const double t = seconds * frequency;
    if (!std::isfinite(t) || t < -0.5 || t >= static_cast<double>(kMaxTick))
        return false;
    tick = RoundToNearest(t);
    return true;
}

// Holds the state of one import. Rates, spike trains, trigger times and port data run on across
// sections, while sync stamps, counters and corrections start afresh with each section header.
class CSpkReader {
public:
    CSpkReader(CQelDoc& doc, IQelByteSource& file, const std::string& path, const CAlphaOmegaOptions& o)
        : m_Doc(doc), m_Reader(file), m_Path(path), m_Options(o)
    {
        // A negative rate stands for a group without a rate record yet; IntervalMs refuses it.
        m_RateKHz.fill(-50.0);
    }
    int Run();

private:
    // Text frames, read as formatted input would: words end at white space.
    bool SkipSpace();
    // The white space that ends a word stays unread, which matters where a fixed number of bytes
    // is skipped afterwards.
    std::string ReadWord();
    int ReadInt();
    void ReadDateTime();
    // False at the end of the file.
    bool ReadSpkSectionHeader();
    void ReadSpkSectionTrailer();
    // 1 to go on, 0 at the end of a section or of the file, -1 after an
    // unknown record kind.
    int ReadSpkRecord();
    // Unit numbers here and in the functions below are indexes from 0; names in the document add
    // 1.
    void QueueSpkSpike(int group, int unit, double ms);
    void CommitSpkSpike(int group, int unit);
    void Commit(int group, int unit);
    void AddSpkSyncStamp(int group, int32_t stamp);
    // The interval of a count on a group's clock; false (with a problem line)
    // when the group has no usable rate yet.
    bool IntervalMs(int group, uint32_t count, double& ms);
    // The report's line for a file that ends inside `where`.
    void AddCutLine(const std::string& where);
    std::string HeaderLine() const { return FormatString("the header line of section %d", m_Section); }
    void Finish();

    CQelDoc& m_Doc;
    CBinaryReader m_Reader;
    std::string m_Path;
    CAlphaOmegaOptions m_Options;
    // Taken from the section header; at 0 the sync records of the section are read but not used.
    int m_SyncFlag = 0;
    // Set when the file stops inside a section's records. It tells this case from a regular
    // section end, since ReadSpkRecord returns 0 for both.
    bool m_Ended = false;
    int m_Section = 0;       // the section being read, from 1
    int64_t m_Records = 0;   // whole records read, end records apart

    // Counts per millisecond, whole numbers taken from the rate in m_GroupRate. IntervalMs adds
    // m_Correction, which has the same unit.
    std::array<double, kGroups> m_RateKHz{};
    // Counts per second; 0 until the group's rate record arrives.
    std::array<double, kGroups> m_GroupRate{};
    std::array<double, kGroups> m_Correction{};
    std::array<int32_t, kGroups> m_Stamp{};
    // Sync stamps seen in this section. A negative value shuts the group out of the
    // synchronisation until the next header.
    std::array<int, kGroups> m_Counter{};
    // Time of the group's latest trigger in seconds, kept as a double so that rounding to ticks
    // happens once, in Finish.
    std::array<double, kGroups> m_TriggerTime{};
    // The second index is 1 for records of kind 0x8 and 0 for kind 0x9, and it ends the event's
    // name.
    std::array<std::array<std::vector<double>, 2>, kGroups> m_Triggers;
    struct Unit {
        // A spike whose interval is known but which has not been added to m_Ticks; m_PendingMs is
        // that interval.
        bool m_Pending = false;
        double m_PendingMs = 0.0;
        std::vector<int32_t> m_Ticks; // at 50,000 per second
        // Runs parallel to m_Samples: each entry owns kWavePoints consecutive samples there.
        std::vector<int32_t> m_WaveTicks;
        std::vector<int16_t> m_Samples;
    };
    std::array<std::array<Unit, kUnits>, kGroups> m_Units;
    struct Port {
        // Intervals and values are added in pairs, so one index serves both.
        std::vector<int32_t> m_Intervals;
        std::vector<uint16_t> m_Values;
    };
    std::array<Port, kPorts> m_Ports;
    std::string m_Problems;
};

bool CSpkReader::SkipSpace()
{
    while (m_Reader.Remaining() > 0) {
        uint8_t c = 0;
        m_Reader.ReadBytes(&c, 1);
        if (!std::isspace(c)) {
            // Steps back by one byte, so that the caller reads the first character that is not
            // white space.
            m_Reader.Seek(m_Reader.Position() - 1);
            return true;
        }
    }
    return false;
}

std::string CSpkReader::ReadWord()
{
    // The place is left empty here; the header and trailer functions know it and fill it in before
    // passing the exception on.
    if (!SkipSpace())
        throw CSpkCut{};
    std::string word;
    while (m_Reader.Remaining() > 0) {
        uint8_t c = 0;
        m_Reader.ReadBytes(&c, 1);
        if (std::isspace(c)) {
            m_Reader.Seek(m_Reader.Position() - 1);
            break;
        }
        // A word of exactly 127 characters is accepted; the next character refuses the file. A
        // word that reaches the end of the file is returned as it is.
        if (word.size() == kMaxWord)
            throw CSpkDamaged{FormatString("Unable to import SPK file: a word of the section frame at file position "
                                           "%lld is longer than %d characters.",
                                           static_cast<long long>(m_Reader.Position()), static_cast<int>(kMaxWord))};
        word += static_cast<char>(c);
    }
    return word;
}

int CSpkReader::ReadInt()
{
    if (!SkipSpace())
        throw CSpkCut{};
    const int64_t at = m_Reader.Position();
    int64_t value = 0;
    bool negative = false;
    int digits = 0;
    while (m_Reader.Remaining() > 0) {
        uint8_t c = 0;
        m_Reader.ReadBytes(&c, 1);
        // A sign counts only as the very first character, which the position test makes sure of;
        // later it ends the number.
        if (digits == 0 && value == 0 && !negative && (c == '-' || c == '+') && m_Reader.Position() == at + 1) {
            negative = c == '-';
            continue;
        }
        if (!std::isdigit(c)) {
            // The character after the number is put back, since ReadDateTime skips the separators
            // itself.
            m_Reader.Seek(m_Reader.Position() - 1);
            break;
        }
        // Nine digits reach 999999999 at most, which fits an int without a further test.
        if (++digits > 9)
            throw CSpkDamaged{FormatString("Unable to import SPK file: a number of the section frame at file position "
                                           "%lld is too long.",
                                           static_cast<long long>(at))};
        value = value * 10 + (c - '0');
    }
    // Reached by text where a number belongs, and also by a sign with nothing after it.
    if (digits == 0)
        throw CSpkDamaged{FormatString("Unable to import SPK file: the section frame at file position %lld holds no "
                                       "number where one is expected.",
                                       static_cast<long long>(at))};
    return static_cast<int>(negative ? -value : value);
}

// Only moves past the text, as the values are not used. "12/31/99 10:20:30" is read as 12, 31, 99
// and then 10, 20, 30, with one byte skipped after the first two numbers of each half.
void CSpkReader::ReadDateTime()
{
    // Three numbers separated by single characters, twice.
    for (int part = 0; part < 2; ++part) {
        for (int k = 0; k < 2; ++k) {
            ReadInt();
            if (m_Reader.Remaining() == 0)
                throw CSpkCut{};
            m_Reader.Skip(1);
        }
        ReadInt();
    }
}

bool CSpkReader::ReadSpkSectionHeader()
{
    // White space at the end of the file is no new section, so the section count must not grow
    // before this test.
    if (!SkipSpace())
        return false;
    ++m_Section;
    try {
        // The header holds one word, the date and time, three more words and the sync flag, in
        // this order.
        ReadWord();
        ReadDateTime();
        for (int k = 0; k < 3; ++k)
            ReadWord();
        m_SyncFlag = ReadInt();
        // The line ends in 3 bytes; without them the flag itself may be cut.
        if (m_Reader.Remaining() < 3)
            throw CSpkCut{};
    } catch (CSpkCut& cut) {
        // The exception is caught by reference, so the bare throw passes on the object with the
        // place filled in.
        cut.m_Where = HeaderLine();
        throw;
    }
    // The flag's following byte was put back by ReadInt, so it is the first of these three. The
    // binary records start right after them.
    m_Reader.Skip(3);
    // The sync stamps are compared within one section only. The rates are not reset, so a section
    // without rate records goes on with the earlier ones.
    m_Stamp.fill(0);
    m_Counter.fill(0);
    m_Correction.fill(0.0);
    return true;
}

void CSpkReader::ReadSpkSectionTrailer()
{
    // A file that ends right after a section's end record lacks nothing.
    if (!SkipSpace())
        return;
    try {
        for (int k = 0; k < 5; ++k)
            ReadWord();
        ReadDateTime();
    } catch (CSpkCut& cut) {
        cut.m_Where = FormatString("the closing line of section %d", m_Section);
        throw;
    }
    // The last section may end with fewer than five bytes, so the skip is limited to what is left.
    m_Reader.Skip(std::min<int64_t>(5, m_Reader.Remaining()));
}

// Shows the file name without its folder. The count in m_Records tells the user how much of the
// data was kept.
void CSpkReader::AddCutLine(const std::string& where)
{
    AddProblemLine(m_Problems, FormatString("File %s ends inside %s: the file is cut short, and only its first %lld "
                                            "whole records were read.\r\n",
                                            std::filesystem::path(m_Path).filename().string().c_str(), where.c_str(),
                                            static_cast<long long>(m_Records)));
}

// Divides the count by the corrected rate: 100 counts at 50 per millisecond give 2 ms. The file
// position in the problem line lies behind the record, which has already been read.
bool CSpkReader::IntervalMs(int group, uint32_t count, double& ms)
{
    const double perMs = m_RateKHz[static_cast<size_t>(group)] + m_Correction[static_cast<size_t>(group)];
    // The second test is a negation so that it refuses NaN too.
    if (m_GroupRate[static_cast<size_t>(group)] <= 0.0 || !(perMs > 0.0)) {
        AddProblemLine(m_Problems, FormatString("An event of group %d at file position %lld comes before a usable "
                                                "sampling rate of its group and is left out\r\n",
                                                group + 1, static_cast<long long>(m_Reader.Position())));
        return false;
    }
    ms = count == 0 ? 0.0 : count / perMs;
    return true;
}

// Adds the waiting interval to the unit's own last spike, so units of a group do not share a
// clock. After tick 50000, which is 1 s, an interval of 2 ms gives 1.002 s and tick 50100. The
// first spike counts from 0.
void CSpkReader::Commit(int group, int unit)
{
    Unit& u = m_Units[static_cast<size_t>(group)][static_cast<size_t>(unit)];
    // Cleared before the range test, so a spike that does not fit is dropped once and not tried
    // again.
    u.m_Pending = false;
    const double last = u.m_Ticks.empty() ? 0.0 : u.m_Ticks.back() / kSpkClock;
    int32_t tick = 0;
    if (!TicksOf(last + u.m_PendingMs * 0.001, kSpkClock, tick)) {
        AddTimestampOverflowError(m_Problems, group + 1, m_Reader.Position());
        return;
    }
    u.m_Ticks.push_back(tick);
}

// Holds the new spike back and first stores the one that was waiting. Each unit therefore has at
// most one spike in waiting.
void CSpkReader::QueueSpkSpike(int group, int unit, double ms)
{
    Unit& u = m_Units[static_cast<size_t>(group)][static_cast<size_t>(unit)];
    if (u.m_Pending)
        Commit(group, unit);
    u.m_PendingMs = ms;
    u.m_Pending = true;
}

// Called when a waveform arrives. Without a waiting spike it does nothing, so repeated calls add
// nothing twice.
void CSpkReader::CommitSpkSpike(int group, int unit)
{
    if (m_Units[static_cast<size_t>(group)][static_cast<size_t>(unit)].m_Pending)
        Commit(group, unit);
}

// Derives small rate corrections from the differences between the groups' sync stamps. It works in
// rounds: the stamps are stored one by one, and the corrections are renewed when each group with a
// rate has the same number of them.
void CSpkReader::AddSpkSyncStamp(int group, int32_t stamp)
{
    if (m_Counter[static_cast<size_t>(group)] < 0)
        return;
    double rate = 0.0;
    for (double r : m_GroupRate) {
        if (r <= 0.0)
            continue;
        // Stamps are comparable only between groups of the same rate. As soon as two rates differ,
        // the stamp is not even counted.
        if (rate > 0.0 && r != rate)
            return;
        rate = r;
    }
    m_Stamp[static_cast<size_t>(group)] = stamp;
    const int counter = ++m_Counter[static_cast<size_t>(group)];
    // The first round is only counted; corrections start with the second.
    if (counter <= 1)
        return;
    // A group that still lacks its stamp of this round puts off the calculation until that stamp
    // arrives.
    for (int g = 0; g < kGroups; ++g)
        if (m_GroupRate[static_cast<size_t>(g)] > 0.0 && m_Counter[static_cast<size_t>(g)] != counter)
            return;
    // The lowest group with at least two stamps is the reference, and its own correction is not
    // changed.
    int reference = -1;
    for (int g = 0; g < kGroups && reference < 0; ++g)
        if (m_Counter[static_cast<size_t>(g)] > 1)
            reference = g;
    // The difference to the reference is spread over the number of stamps. Stamps 1200 and 1000 in
    // the second round give 200 * 0.0001 / 2 = 0.01, so a group at 50 counts per millisecond is
    // then read at 50.01.
    for (int g = reference + 1; g < kGroups; ++g) {
        if (m_GroupRate[static_cast<size_t>(g)] > 0.0)
            m_Correction[static_cast<size_t>(g)] =
                (static_cast<double>(m_Stamp[static_cast<size_t>(g)]) -
                 static_cast<double>(m_Stamp[static_cast<size_t>(reference)])) *
                0.0001 /
                m_Counter[static_cast<size_t>(g)];
    }
}

// Reads a record as a whole before looking at its content, so a record that is ignored still
// leaves the reader at the start of the next one.
int CSpkReader::ReadSpkRecord()
{
    if (m_Reader.Remaining() == 0) {
        AddCutLine(FormatString("section %d before its end record", m_Section));
        m_Ended = true;
        return 0;
    }
    const int64_t at = m_Reader.Position();
    const uint8_t type = m_Reader.ReadUInt8();
    // The upper four bits choose the kind; the lower four carry a group or port number in the
    // kinds that use them.
    const int kind = type >> 4;
    const int low = type & 0x0F;
    int payload = 0;
    // Payload sizes leave out the type byte, which has already been read.
    switch (kind) {
    case 0x3:
    case 0x5:
    case 0x7:
    case 0x8:
    case 0x9: payload = 5; break;
    // One byte for group and unit, then 100 points of 12 bits: 25 blocks of 6 bytes.
    case 0x4: payload = 151; break;
    case 0x6: payload = 13; break;
    case 0xC: payload = 7; break;
    // 0xFF is the end record with one more byte; the other types of this kind are a lone byte.
    case 0xF: payload = type == 0xFF ? 1 : 0; break;
    default: ShowMessage("Unable to import SPK file: unknown record type (%x)", kind); return -1;
    }
    // Sized for the largest payload, that of the waveform record.
    uint8_t p[151] = {};
    // An incomplete record is not interpreted at all. Moving to the end of the file leaves nothing
    // for a later read.
    if (m_Reader.Remaining() < payload) {
        AddCutLine(FormatString("record %lld at file position %lld", static_cast<long long>(m_Records + 1),
                                static_cast<long long>(at)));
        m_Reader.Seek(m_Reader.Size());
        m_Ended = true;
        return 0;
    }
    m_Reader.ReadBytes(p, payload);
    if (type != 0xFF)
        ++m_Records;
    // Offsets count from the first payload byte, so u32(1) passes over the byte behind the type.
    const auto u32 = [&](int offset) { return binary::LoadLittleEndian<uint32_t>(p + offset); };
    switch (kind) {
    case 0x3: {
        if (low >= kGroups)
            break;
        const int32_t hz = static_cast<int32_t>(u32(1));
        m_GroupRate[static_cast<size_t>(low)] = hz;
        // Integer division: 50000 gives 50. A rate below 1000 gives 0, which IntervalMs does not
        // accept unless a correction lifts it above 0.
        m_RateKHz[static_cast<size_t>(low)] = hz / 1000;
        // A new rate after two or more stamps makes the group's earlier stamps useless, so it
        // leaves the synchronisation. With a positive rate its counter then matches no other, and
        // the corrections stay as they are until the next header.
        if (m_Counter[static_cast<size_t>(low)] > 1)
            m_Counter[static_cast<size_t>(low)] = -10;
        break;
    }
    case 0x4: {
        const int w = p[0];
        // The byte is four times the group plus the unit code: 6 gives group index 1 and code 2,
        // which is unit index 1.
        const int group = w / 4;
        // Unit codes 1, 2, 3 are units 1 to 3; code 0 is unit 4.
        const int unit = (w % 4 + 3) % 4;
        if (group >= kGroups)
            break;
        // Has to come first, so that the last tick is the time of the spike this waveform belongs
        // to.
        CommitSpkSpike(group, unit);
        Unit& u = m_Units[static_cast<size_t>(group)][static_cast<size_t>(unit)];
        // Without waveform import the record has done its work by storing the spike. With no
        // stored spike there is no time to give the waveform.
        if (m_Options.m_ImpWaves != 1 || u.m_Ticks.empty())
            break;
        u.m_WaveTicks.push_back(u.m_Ticks.back());
        for (int k = 0; k < kWavePoints; k += 4) {
            // Six bytes in little-endian order form a 48-bit number that holds four points, the
            // first in its lowest 12 bits.
            const uint8_t* b = p + 1 + (k / 4) * 6;
            uint64_t bits = 0;
            for (int i = 5; i >= 0; --i)
                bits = (bits << 8) | b[i];
            for (int j = 0; j < 4; ++j) {
                int v = static_cast<int>((bits >> (12 * j)) & 0xFFF);
                // Extends the sign of the 12-bit value: 0xFFF becomes -1 and 0x800 becomes -2048.
                if (v & 0x800)
                    v -= 0x1000;
                u.m_Samples.push_back(static_cast<int16_t>(v));
            }
        }
        break;
    }
    case 0x5: {
        // Group numbers above 7 are counted as the first group.
        const int group = p[0] > 7 ? 0 : p[0];
        // The lower 28 bits hold the interval and bits 29 and 30 the unit index, which is used
        // directly and not turned round as the waveform's unit code is.
        const uint32_t v = u32(1);
        double ms = 0.0;
        if (IntervalMs(group, v & 0x0FFFFFFF, ms))
            QueueSpkSpike(group, static_cast<int>((v >> 29) & 3), ms);
        break;
    }
    case 0x6:
        // The stamp is the last four bytes of the 13-byte payload.
        if (m_SyncFlag != 0 && p[0] < kGroups)
            AddSpkSyncStamp(p[0], static_cast<int32_t>(u32(9)));
        break;
    case 0x8:
    case 0x9: {
        const int group = low > 7 ? 0 : low;
        double ms = 0.0;
        if (!IntervalMs(group, u32(1) & 0x0FFFFFFF, ms))
            break;
        // Both trigger kinds move the same time of the group, so an interval counts from the
        // previous trigger of either kind.
        double& time = m_TriggerTime[static_cast<size_t>(group)];
        time += ms * 0.001;
        m_Triggers[static_cast<size_t>(group)][kind == 0x8 ? 1 : 0].push_back(time);
        break;
    }
    case 0xC: {
        // The port value is the record's last byte: nothing after it belongs
        // to this record.
        Port& port = m_Ports[static_cast<size_t>(low)];
        port.m_Intervals.push_back(static_cast<int32_t>(u32(1)));
        port.m_Values.push_back(p[6]);
        break;
    }
    case 0xF:
        // Ends the section. The other types of this kind carry nothing and are passed over.
        if (type == 0xFF)
            return 0;
        break;
    // Kind 0x7 lands here: it is known by its length, but its content is not used.
    default: break;
    }
    return 1;
}

// Converts what the records gathered into the document's variables, at one frequency for all of
// them.
void CSpkReader::Finish()
{
    // The highest group rate becomes the document's frequency, so ticks of slower groups are not
    // made coarser than their own clock.
    double frequency = 0.0;
    for (double r : m_GroupRate)
        frequency = std::max(frequency, r);
    // Port events count at 50,000 per second whatever the groups do.
    if (frequency <= 0.0)
        frequency = kSpkClock;
    m_Doc.m_TimestampFrequency = frequency;

    // Moves ticks from 50,000 per second to the document's frequency: at 25,000, tick 100 is 0.002
    // s and becomes 50. At equal rates the ticks stay untouched; those that no longer fit are
    // reported and dropped.
    const auto convert = [&](std::vector<int32_t>& ticks, int channel) {
        if (frequency == kSpkClock)
            return;
        std::vector<int32_t> out;
        out.reserve(ticks.size());
        for (int32_t t : ticks) {
            int32_t tick = 0;
            if (TicksOf(t / kSpkClock, frequency, tick))
                out.push_back(tick);
            else
                AddTimestampOverflowError(m_Problems, channel, 0);
        }
        ticks = std::move(out);
    };

    int64_t first = kMaxTick;
    int64_t last = -1;
    for (int g = 0; g < kGroups; ++g) {
        for (int kind = 0; kind < 2; ++kind) {
            const std::vector<double>& times = m_Triggers[static_cast<size_t>(g)][static_cast<size_t>(kind)];
            if (times.empty())
                continue;
            auto ev = std::make_unique<CPar>(FormatString("Trigger_%d_%d", g + 1, kind).c_str(), frequency, 0);
            for (double s : times) {
                int32_t tick = 0;
                if (TicksOf(s, frequency, tick))
                    ev->m_Timestamps.push_back(tick);
                else
                    AddTimestampOverflowError(m_Problems, g + 1, 0);
            }
            m_Doc.m_Events.push_back(ev.release());
        }
        // Read here because the waveforms need the group's own rate, which may be lower than the
        // document's.
        const double groupRate = m_GroupRate[static_cast<size_t>(g)];
        for (int u = 0; u < kUnits; ++u) {
            Unit& unit = m_Units[static_cast<size_t>(g)][static_cast<size_t>(u)];
            // Comes before the emptiness test, so a unit that loses all its spikes in the
            // conversion makes no neuron.
            convert(unit.m_Ticks, g + 1);
            if (unit.m_Ticks.empty())
                continue;
            const std::string name = FormatString("nr_%d_%d", g + 1, u + 1);
            auto nr = std::make_unique<CPar>(name.c_str(), frequency, 0);
            nr->SetChannelNumber(g + 1);
            nr->SetUnitNumber(u + 1);
            // The range has to be taken before the ticks are moved into the neuron, which leaves
            // the vector without them.
            first = std::min<int64_t>(first, unit.m_Ticks.front());
            last = std::max<int64_t>(last, unit.m_Ticks.back());
            nr->m_Timestamps = std::move(unit.m_Ticks);
            m_Doc.m_Neurons.push_back(nr.release());
            if (m_Options.m_ImpWaves != 1)
                continue;
            auto wf = std::make_unique<CPar>((name + "_wf").c_str(), PAR_WAVEFORMS);
            // m_Value takes the frequency of the timestamps, m_Y the rate at which the points of a
            // waveform were sampled.
            wf->m_Value = frequency;
            wf->m_Y = groupRate > 0.0 ? groupRate : kSpkClock;
            wf->m_PointsPerWave = kWavePoints;
            wf->SetChannelNumber(g + 1);
            wf->SetUnitNumber(u + 1);
            // The convert function above cannot be used here, because it drops ticks without
            // knowing about the samples.
            if (frequency != kSpkClock) {
                // Waveforms whose time leaves the range go with their samples.
                std::vector<int32_t> ticks;
                std::vector<int16_t> samples;
                for (size_t k = 0; k < unit.m_WaveTicks.size(); ++k) {
                    int32_t tick = 0;
                    if (!TicksOf(unit.m_WaveTicks[k] / kSpkClock, frequency, tick))
                        continue;
                    ticks.push_back(tick);
                    // Waveform k owns the samples from 100k up to, but not including, 100(k + 1).
                    samples.insert(samples.end(), unit.m_Samples.begin() + static_cast<ptrdiff_t>(k * kWavePoints),
                                   unit.m_Samples.begin() + static_cast<ptrdiff_t>((k + 1) * kWavePoints));
                }
                unit.m_WaveTicks = std::move(ticks);
                unit.m_Samples = std::move(samples);
            }
            wf->m_Timestamps = std::move(unit.m_WaveTicks);
            wf->m_Samples = std::move(unit.m_Samples);
            // Follows the move of the samples, since the statistics are taken from them.
            wf->UpdateSampleStats();
            m_Doc.m_Waveforms.push_back(wf.release());
        }
    }

    for (int p = 0; p < kPorts; ++p) {
        Port& port = m_Ports[static_cast<size_t>(p)];
        if (port.m_Intervals.empty())
            continue;
        auto marker = std::make_unique<CPar>(FormatString("Port_%d_Events", p).c_str(), frequency, 0);
        auto* value = new CPar("Value", 0, 0.0, 1.0, 0);
        marker->m_SubValues.push_back(value);
        // Port intervals add up in whole ticks of 50,000 per second and in 64 bits, so rounding
        // errors do not pile up.
        int64_t sum = 0;
        for (size_t k = 0; k < port.m_Intervals.size(); ++k) {
            sum += port.m_Intervals[k];
            int32_t tick = 0;
            if (!TicksOf(sum / kSpkClock, frequency, tick)) {
                AddTimestampOverflowError(m_Problems, p, 0);
                // The first time that does not fit ends this port; the events after it are left
                // out as well.
                break;
            }
            // Each timestamp gets one string at the same index, padded to five digits: 7 becomes
            // "00007".
            marker->m_Timestamps.push_back(tick);
            value->m_Strings.push_back(FormatString("%05d", port.m_Values[k]));
        }
        m_Doc.m_Markers.push_back(marker.release());
    }

    // The document starts at 0 when the option asks for it or when there is no spike to take the
    // start from.
    m_Doc.m_StartTick = m_Options.m_ZeroBeg == 1 || first == kMaxTick ? 0 : static_cast<int32_t>(first);
    m_Doc.m_EndTick = static_cast<int32_t>(std::min<int64_t>(last + 1, kMaxTick));
    if (!m_Problems.empty())
        CQelDoc::ShowDataReport(m_Problems);
    m_Doc.FinishImport();
}

// Runs header, records and trailer for each section. A file that is cut short still ends in Finish
// and returns 1 with what was read; a damaged file, an unknown record kind or a stopped progress
// display returns 0 before any variable is handed over.
int CSpkReader::Run()
{
    try {
        CImportProgress progress;
        // At least 1, so the percentage below cannot divide by 0.
        const int64_t length = std::max<int64_t>(1, m_Reader.Size());
        int percent = -1;
        while (!m_Ended && m_Reader.Remaining() > 0) {
            if (!ReadSpkSectionHeader())
                break;
            for (;;) {
                const int r = ReadSpkRecord();
                if (r < 0)
                    return 0;
                const int now = static_cast<int>(100 * m_Reader.Position() / length);
                // The display is updated only when the whole percentage changes, not for each
                // record.
                if (now != percent) {
                    percent = now;
                    if (!progress.Update(percent))
                        return 0;
                }
                // Tested after the progress update, so the end record counts towards it as well.
                if (r == 0)
                    break;
            }
            // At the end of the file there is no closing line to read, and trying would add a
            // second cut message to the report.
            if (!m_Ended)
                ReadSpkSectionTrailer();
        }
    } catch (const CSpkCut& cut) {
        // No return here: the line joins the report and control goes on to Finish.
        AddCutLine(cut.m_Where);
    } catch (const CSpkDamaged& d) {
        GetAppServices().ShowMessage("%s", d.m_Text.c_str());
        return 0;
    } catch (const std::exception& e) {
        return ReportImportException(e, "Unable to load file", m_Path);
    }
    // A spike still waiting for its waveform when the file ends is dropped.
    Finish();
    return 1;
}

// ---------------------------------------------------------------------------

constexpr int kIsiChannels = 8;

// Gathers spike trains in the ticks of each channel's own rate and converts them after the loop,
// when the highest rate is known. The document is not changed until the loop is over and spikes
// were found.
int ReadIsi(CQelDoc& doc, IQelByteSource& file, const std::string& path, const CAlphaOmegaOptions& o)
{
    const int64_t size = file.Size();
    std::array<double, kIsiChannels> rates{};
    std::array<std::array<std::vector<int32_t>, kUnits>, kIsiChannels> trains;
    // Marks units that had a spike record, so a unit still becomes a neuron when its spikes did
    // not fit and its train is empty.
    std::array<std::array<bool, kUnits>, kIsiChannels> made{};
    std::string problems;
    try {
        CImportProgress progress;
        CBinaryReader r(file);
        // The records lie between 52 bytes at the start and 51 at the end, so a file of 103 bytes
        // has no room for one.
        if (size > 103) {
            r.Seek(52);
            int percent = -1;
            while (r.Position() < size - 51 && r.Remaining() >= 5) {
                const int64_t at = r.Position();
                uint8_t rec[5];
                r.ReadBytes(rec, 5);
                // Two bytes of 0xFF together end the data, as does a record of type 1 below.
                if (rec[0] == 0xFF && rec[1] == 0xFF)
                    break;
                const uint32_t value = binary::LoadLittleEndian<uint32_t>(rec + 1);
                const int type = rec[0] >> 4;
                const int channel = rec[0] & 0x0F;
                if (type == 1)
                    break;
                if (type == 6) {
                    // This type is longer than the others by 9 bytes. They have to be skipped, or
                    // the next record would be read from the middle of this one.
                    r.Skip(std::min<int64_t>(9, r.Remaining()));
                } else if (type == 3 && channel < kIsiChannels) {
                    rates[static_cast<size_t>(channel)] = static_cast<int32_t>(value);
                } else if (type == 0 && channel < kIsiChannels) {
                    // Bits 29 and 30 give the unit, the lower 28 bits the interval since the same
                    // unit's previous spike.
                    const int unit = static_cast<int>((value >> 29) & 3);
                    if (rates[static_cast<size_t>(channel)] <= 0.0) {
                        AddProblemLine(problems, FormatString("A spike of channel %d at file position %lld comes "
                                                              "before the channel's sampling rate and is left out\r\n",
                                                              channel + 1, static_cast<long long>(at)));
                    } else {
                        std::vector<int32_t>& train = trains[static_cast<size_t>(channel)][static_cast<size_t>(unit)];
                        made[static_cast<size_t>(channel)][static_cast<size_t>(unit)] = true;
                        // Added in 64 bits, so the sum cannot wrap before the test. A spike that
                        // does not fit leaves the train as it was, and the next interval counts
                        // from the last stored spike.
                        const int64_t tick = (train.empty() ? 0 : int64_t{train.back()}) + (value & 0x0FFFFFFF);
                        if (tick > kMaxTick)
                            AddTimestampOverflowError(problems, channel + 1, at);
                        else
                            train.push_back(static_cast<int32_t>(tick));
                    }
                }
                const int now = static_cast<int>(100 * r.Position() / size);
                if (now != percent) {
                    percent = now;
                    // Stopping here leaves the document as it was.
                    if (!progress.Update(percent))
                        return 0;
                }
            }
        }
    } catch (const std::exception& e) {
        return ReportImportException(e, "Unable to load file", path);
    }
    double frequency = 0.0;
    for (double rate : rates)
        frequency = std::max(frequency, rate);
    bool any = false;
    for (const auto& units : made)
        for (bool m : units)
            any = any || m;
    // Also reached by files too short for records, since the loop above is then passed over.
    if (!any || frequency <= 0.0) {
        ShowMessage("Unable to import file %s:\n\nThe file holds no spike data.", path.c_str());
        return 0;
    }
    doc.m_TimestampFrequency = frequency;
    int64_t first = kMaxTick;
    int64_t last = -1;
    for (int c = 0; c < kIsiChannels; ++c) {
        const double rate = rates[static_cast<size_t>(c)];
        for (int u = 0; u < kUnits; ++u) {
            if (!made[static_cast<size_t>(c)][static_cast<size_t>(u)])
                continue;
            std::vector<int32_t>& train = trains[static_cast<size_t>(c)][static_cast<size_t>(u)];
            // Channels below the highest rate are converted through seconds: at 25,000 against
            // 50,000, tick 100 is 0.004 s and becomes 200.
            if (rate != frequency) {
                for (int32_t& t : train)
                    t = doc.SecondsToTicks(t / rate);
            }
            auto nr = std::make_unique<CPar>(FormatString("nr_%d_%d", c + 1, u + 1).c_str(), frequency, 0);
            nr->SetChannelNumber(c + 1);
            nr->SetUnitNumber(u + 1);
            if (!train.empty()) {
                // Taken after the conversion, so that all channels are compared in the same ticks,
                // and before the train is moved away.
                first = std::min<int64_t>(first, train.front());
                last = std::max<int64_t>(last, train.back());
            }
            nr->m_Timestamps = std::move(train);
            doc.m_Neurons.push_back(nr.release());
        }
    }
    doc.m_StartTick = o.m_ZeroBeg == 1 || first == kMaxTick ? 0 : static_cast<int32_t>(first);
    // One tick past the last spike, held within 32 bits. With no stored spike, last is still -1
    // and the end becomes 0.
    doc.m_EndTick = static_cast<int32_t>(std::min<int64_t>(last + 1, kMaxTick));
    if (!problems.empty())
        CQelDoc::ShowDataReport(problems);
    doc.FinishImport();
    return 1;
}

} // namespace

int ImportAlphaOmegaSpk(CQelDoc& doc, IQelByteSource& file, const std::string& path, const CAlphaOmegaOptions& options)
{
    return CSpkReader(doc, file, path, options).Run();
}

// The local file object lives until the import returns, so the reader can keep a reference to it.
int ImportAlphaOmegaSpk(CQelDoc& doc, const std::string& path, const CAlphaOmegaOptions& options)
{
    CQelFileSource file;
    if (!file.Open(path)) {
        GetAppServices().ShowMessage("Unable to open file %s", path.c_str());
        return 0;
    }
    return ImportAlphaOmegaSpk(doc, file, path, options);
}

int ImportAlphaOmegaIsi(CQelDoc& doc, IQelByteSource& file, const std::string& path, const CAlphaOmegaOptions& options)
{
    return ReadIsi(doc, file, path, options);
}

int ImportAlphaOmegaIsi(CQelDoc& doc, const std::string& path, const CAlphaOmegaOptions& options)
{
    CQelFileSource file;
    if (!file.Open(path)) {
        GetAppServices().ShowMessage("Unable to open file");
        return 0;
    }
    return ImportAlphaOmegaIsi(doc, file, path, options);
}
