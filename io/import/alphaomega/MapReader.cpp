/*
 * Turns an Alpha Omega recording made of typed blocks into document variables, and routes other
 * file types to their importers by extension. After the header check, blocks are walked in file
 * order: definitions fill a channel table, and a channel's records count only after its
 * definition. Times and samples collect per channel on its own clock. After the walk the highest
 * rate becomes the tick frequency, variables are built, and interleaved pairs are split. The
 * reader owns the variables until the final hand-over, so an earlier failure adds none to the
 * document. Damaged parts are gathered into one report.
 */
#include "io/import/alphaomega/MapReader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "document/DataFile.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/BinaryReader.h"
#include "io/GrowingArray.h"
#include "io/import/ImportHelpers.h"
#include "io/import/alphaomega/NdaReader.h"
#include "io/import/alphaomega/SpkIsiReader.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/Helpers.h"

namespace {

// Definitions beyond this count are ignored with one problem line; the import goes on with the
// first 1024.
constexpr int kMaxChannels = 1024;
// Size of the lookup table by channel number. Numbers are read as int16_t, so even the largest,
// 32767, has a slot.
constexpr int kChannelNumbers = 33000;
constexpr int kBoards = 32;
constexpr int kPorts = 32;
// Length of a version 2 header. A version 1 header has 40 bytes, and the buffer's remaining bytes
// are then not interpreted.
constexpr int64_t kHeaderBytes = 60;
constexpr int64_t kZeroBlockBytes = 66;
// Blocks are at most 64 KB; the window holds many of them per read.
constexpr int64_t kWindowBytes = int64_t{4} << 20;

// Digital comes from a zero analog field in the definition. For analog channels, modes 0, 1, 2 and
// 3 give the other four kinds in this order.
enum class AoKind { Digital, Continuous, Level, ExtTrigger, WindowDiscr };


// A fixed ASCII range, unlike std::isprint, so the result does not depend on the locale.
bool IsPrintable(uint8_t c) { return c >= 0x20 && c < 0x7F; }

// A channel's definition and the raw data gathered for it. The arrays grow in step: one time per
// stored record, plus one flag for a digital channel, one start for a continuous channel, or
// WavePoints() samples for a spike channel. MakeVariables relies on this and empties them.
struct AoChannel {
    AoKind m_Kind = AoKind::Digital;
    int m_Number = 0;
    std::string m_Name;   // from the file; empty when it has none
    double m_Rate = 0.0;  // Hz
    double m_Factor = 1.0;
    int m_Words = 0;      // words per record after the code word; -1 when unusable
    int m_Pre = 0;        // pre-trigger samples
    // Values from -999 to 999 mean an unpaired channel. 4096 to 8191 marks the X half of a pair
    // and 8192 to 12287 the Y half; the remainder modulo 4096 is the partner's number within the
    // same board.
    int m_Pairing = 0;
    bool m_Skipped = false; // walked over, never stored (rate 0 or bad sizes)
    // Counts stored records only; those dropped for a negative time or a skipped channel are not
    // included.
    int64_t m_Records = 0;
    CGrowingArray<int32_t> m_Times;  // on the channel's sample clock
    CGrowingArray<int32_t> m_Starts; // continuous: first sample of each record
    CGrowingArray<int16_t> m_Samples;
    CGrowingArray<int16_t> m_Flags;
    // Not owned. It stays valid while the owning unique_ptr moves between lists, because the
    // variable itself does not move.
    CPar* m_Var = nullptr;
    CPar* m_Wave = nullptr;
    // Set for the X half of a pair, whose samples hold both channels interleaved until SplitPairs
    // runs.
    bool m_X = false;

    bool IsSpike() const { return m_Kind == AoKind::Level || m_Kind == AoKind::ExtTrigger || m_Kind == AoKind::WindowDiscr; }
    // Two of the record's words are the 32-bit time; the rest are samples. A record of 38 words
    // has 36 points.
    int WavePoints() const { return m_Words - 2; }
};

struct AoPortWord {
    int32_t m_Time;
    uint16_t m_Value;
    bool m_FromSingle; // '5' block: converted with the port's rate, hex text too
};

// Times stay in milliseconds until the tick frequency is known, which is only after the whole file
// has been walked.
struct AoMark {
    int m_Channel;
    std::vector<int32_t> m_Milliseconds;
};

// Reads blocks through a window of the file, so most blocks cost no read.
// A file smaller than the window gets a window of its own size.
class CBlockWindow {
public:
    explicit CBlockWindow(IQelByteSource& file)
        : m_File(file), m_Buffer(static_cast<size_t>(std::clamp<int64_t>(file.Size(), 0, kWindowBytes)))
    {
    }

    // The n bytes at pos; the caller keeps pos + n within the file.
    const uint8_t* At(int64_t pos, int64_t n)
    {
        // A refill starts at pos, not at an aligned offset, so a block is never split across
        // windows. A block length is 16 bits, at most 65535 bytes, so it fits in a full-size
        // window.
        if (pos < m_Start || pos + n > m_Start + m_Length) {
            const int64_t want = std::min<int64_t>(kWindowBytes, m_File.Size() - pos);
            const int64_t got = m_File.ReadAt(pos, m_Buffer.data(), want);
            if (got < n)
                throw CBinaryReadError("The file ends before the block it announces", pos);
            m_Start = pos;
            m_Length = got;
        }
        // The pointer is good only until the next At call, which may overwrite the buffer. Walk
        // finishes with one block before it asks for the next.
        return m_Buffer.data() + (pos - m_Start);
    }

private:
    IQelByteSource& m_File;
    std::vector<uint8_t> m_Buffer;
    int64_t m_Start = 0;
    int64_t m_Length = 0;
};

// Serves one import: Run is called once, and the tables, problem text and time range gathered by
// the walk are not reset.
class CAoMapReader {
public:
    CAoMapReader(CQelDoc& doc, IQelByteSource& file, const std::string& path, const CAlphaOmegaOptions& o)
        : m_Doc(doc), m_File(file), m_Path(path), m_Options(o), m_Window(file)
    {
        // Zero is a valid table index, so the array must be filled with -1 before the first
        // lookup.
        m_ByNumber.fill(-1);
    }
    int Run();

private:
    bool ReadHeader();
    // False when the import must stop (message shown).
    bool Walk(CImportProgress& progress);
    void Define(const uint8_t* b, int len, int64_t pos);
    void ReadSingle(const uint8_t* b, int len, int64_t pos);
    void ReadMultiplexed(const uint8_t* b, int len, int64_t pos);
    void StoreRecord(AoChannel& c, int32_t time, const uint8_t* samples, int available, int16_t flag, int64_t pos);
    void StorePort(int board, int port, int32_t time, uint16_t value, bool single, int64_t pos);
    // Returns null for a number out of range or not yet defined. Channels are held by unique_ptr,
    // so the pointer survives later growth of m_Channels.
    AoChannel* Defined(int number)
    {
        if (number < 0 || number >= kChannelNumbers || m_ByNumber[static_cast<size_t>(number)] < 0)
            return nullptr;
        return m_Channels[static_cast<size_t>(m_ByNumber[static_cast<size_t>(number)])].get();
    }
    std::string VariableName(const AoChannel& c) const;
    void MakeVariables();
    void SplitPairs();
    // Converts a time on the channel's clock to document ticks. The exact comparison works because
    // m_Frequency is a copy of one of the channel rates. For a slower channel, time 500 at 1000 Hz
    // is converted as 0.5 seconds.
    int32_t Ticks(const AoChannel& c, int32_t time) const
    {
        return c.m_Rate == m_Frequency ? time : m_Doc.SecondsToTicks(time / c.m_Rate);
    }
    void SetRange();

    CQelDoc& m_Doc;
    IQelByteSource& m_File;
    std::string m_Path;
    CAlphaOmegaOptions m_Options;
    CBlockWindow m_Window;
    int m_Version = 2;
    // Value of one sample count: full scale of 32768 counts corresponds to 5000. ReadHeader
    // replaces it for two system names, before any channel copies it.
    double m_Scale = 5000.0 / 32768.0;
    double m_HeaderStart = 0.0;
    double m_HeaderEnd = 0.0;
    int64_t m_DataStart = 0;
    int m_Boards = 0;
    bool m_TooManyReported = false;
    std::vector<std::unique_ptr<AoChannel>> m_Channels;
    // Channel number to index in m_Channels, or -1 when undefined. Indexes stay below 1024, so
    // int16_t is wide enough.
    std::array<int16_t, kChannelNumbers> m_ByNumber{};
    // Indexed by board minus 1 and port. Zero means that no usable rate is known, and port times
    // are then kept unconverted.
    std::array<std::array<double, kPorts>, kBoards> m_PortRate{};
    std::array<std::array<std::vector<AoPortWord>, kPorts>, kBoards> m_PortWords;
    std::vector<AoMark> m_Marks;
    // Channel number to index in m_Marks, so marks group by channel while m_Marks keeps the order
    // of first appearance.
    std::map<int, size_t> m_MarkIndex;
    double m_Frequency = 0.0;
    // Starts at the largest tick so that the first record replaces it. With no records it also
    // lets SetRange accept the header's range.
    int64_t m_Earliest = std::numeric_limits<int32_t>::max();
    int64_t m_Latest = 0;
    std::string m_Problems;
    // What the document receives, in order, once everything is read.
    std::vector<std::unique_ptr<CPar>> m_Markers, m_Events, m_Neurons, m_Continuous, m_Waveforms;
};

// Checks the signature and version, takes the recording times and sample scale, then follows the
// offset of the '0' block to find where data blocks begin. On false a message has been shown.
bool CAoMapReader::ReadHeader()
{
    const int64_t size = m_File.Size();
    std::vector<uint8_t> h(static_cast<size_t>(kHeaderBytes), 0);
    // A file shorter than 60 bytes is read as far as it goes; the zero-filled buffer keeps the
    // later fixed offsets readable.
    const int64_t got = m_File.ReadAt(0, h.data(), std::min(size, kHeaderBytes));
    if (got < 3 || h[2] != 'h') {
        GetAppServices().ShowMessage("%s is not a valid Alpha Omega MAP file.", m_Path.c_str());
        return false;
    }
    const int length = binary::LoadLittleEndian<uint16_t>(h.data());
    if (length != 40 && length != 60) {
        GetAppServices().ShowMessage("%s is not a valid Alpha Omega MAP version 1 or version 2 file.", m_Path.c_str());
        return false;
    }
    m_Version = length == 40 ? 1 : 2;
    const int64_t zeroOffset = binary::LoadLittleEndian<int32_t>(h.data() + 4);
    m_HeaderStart = binary::LoadLittleEndian<double>(h.data() + 20);
    m_HeaderEnd = binary::LoadLittleEndian<double>(h.data() + 28);
    if (m_Version == 2) {
        std::string system;
        // The name occupies at most ten bytes and ends at the first zero or unprintable one.
        // Upper-casing makes the comparison below independent of case.
        for (int i = 41; i < 51 && h[static_cast<size_t>(i)] != 0 && IsPrintable(h[static_cast<size_t>(i)]); ++i)
            system += static_cast<char>(std::toupper(h[static_cast<size_t>(i)]));
        if (system == "TELESPIKE" || system == "NEURONAV")
            m_Scale = 1240.0 / 32768.0;
    }
    uint8_t zero[kZeroBlockBytes] = {};
    // Only the first 8 bytes of the '0' block are needed: its type at offset 2 and the data
    // position at offset 4.
    if (zeroOffset < 0 || zeroOffset + 8 > size || m_File.ReadAt(zeroOffset, zero, 8) < 8 || zero[2] != '0') {
        GetAppServices().ShowMessage("%s is not a valid Alpha Omega MAP file.", m_Path.c_str());
        return false;
    }
    m_DataStart = binary::LoadLittleEndian<int32_t>(zero + 4);
    // A start equal to the file size is accepted. The walk then finds no blocks, and Run reports
    // that there are no channel definitions.
    if (m_DataStart < 0 || m_DataStart > size) {
        GetAppServices().ShowMessage("%s is not a valid Alpha Omega MAP file.", m_Path.c_str());
        return false;
    }
    return true;
}

// Steps from block to block by the 16-bit length at the start of each, and dispatches on the type
// byte at offset 2. Unknown types are stepped over. Nothing is written to the document here, so a
// stop leaves it unchanged.
bool CAoMapReader::Walk(CImportProgress& progress)
{
    const int64_t size = m_File.Size();
    int64_t pos = m_DataStart;
    int percent = -1;
    while (pos < size) {
        // A block cut by the end of the file ends the scan; what came before
        // it stays.
        const int len = size - pos >= 2 ? binary::LoadLittleEndian<uint16_t>(m_Window.At(pos, 2)) : 0;
        if (size - pos < 3 || (len >= 3 && pos + len > size)) {
            AddProblemLine(m_Problems, FormatString("The file ends early, inside the block at file position %lld: the "
                                                    "%lld bytes of blocks before it were read, its %lld bytes are left "
                                                    "out\r\n",
                                                    static_cast<long long>(pos),
                                                    static_cast<long long>(pos - m_DataStart),
                                                    static_cast<long long>(size - pos)));
            break;
        }
        // At least 3 bytes are needed to cover the length and type. A length of 0 would also keep
        // pos in place and loop forever.
        if (len < 3) {
            AddProblemLine(m_Problems, FormatString("Block at file position %lld has length %d; the rest of the file "
                                                    "is not read\r\n",
                                                    static_cast<long long>(pos), len));
            break;
        }
        const uint8_t* b = m_Window.At(pos, len);
        const int64_t blockPos = pos;
        // Advanced before dispatch, so the data readers receive the position after the block,
        // which their messages call the position before which the block lies. Define gets the
        // block's start instead.
        pos += len;
        const int now = static_cast<int>(100 * pos / size);
        // Progress is updated only when the whole percentage changes, not for each of the many
        // small blocks.
        if (now != percent) {
            percent = now;
            if (!progress.Update(percent))
                return false;
        }
        switch (b[2]) {
        case '1':
            // The 33rd board block stops the whole import, whereas excess channels are merely
            // ignored.
            if (m_Boards == kBoards) {
                ShowMessage("Unable to import file %s:\n\nThe number of boards exceeds maximum (%d).", m_Path.c_str(),
                            kBoards);
                return false;
            }
            ++m_Boards;
            break;
        case '2': Define(b, len, blockPos); break;
        case '5':
            if (m_Version == 2)
                ReadSingle(b, len, pos);
            break;
        case '7': ReadMultiplexed(b, len, pos); break;
        case '8':
            if (len >= 10) {
                const int channel = binary::LoadLittleEndian<int16_t>(b + 4);
                // The current size of m_Marks is the index a new entry will get. If the channel is
                // already present, emplace leaves its index alone and the mark joins the existing
                // group.
                auto [it, added] = m_MarkIndex.emplace(channel, m_Marks.size());
                if (added)
                    m_Marks.push_back({channel, {}});
                m_Marks[it->second].m_Milliseconds.push_back(binary::LoadLittleEndian<int32_t>(b + 6));
            }
            break;
        default: break;
        }
    }
    return true;
}

// Parses one channel definition and adds it to the table. Field offsets depend on the channel kind
// and file version, so each branch checks the length for its own fields before reading them. A
// rejected definition leaves the number undefined, and its later records are treated accordingly.
void CAoMapReader::Define(const uint8_t* b, int len, int64_t pos)
{
    const auto ignore = [&](const char* why, int number) {
        AddProblemLine(m_Problems, FormatString("Channel definition %d at file position %lld is ignored: %s\r\n", number,
                                                static_cast<long long>(pos), why));
    };
    if (len < 14) {
        ignore("the block is too short", -1);
        return;
    }
    const bool analog = binary::LoadLittleEndian<int16_t>(b + 8) != 0;
    const int number = binary::LoadLittleEndian<int16_t>(b + 12);
    if (number < 0 || number >= kChannelNumbers) {
        ignore("the channel number is outside 0 to 32999", number);
        return;
    }
    // The first definition wins. Replacing it would change the record size and rate under data
    // already stored.
    if (m_ByNumber[static_cast<size_t>(number)] >= 0) {
        ignore("the channel is defined already", number);
        return;
    }
    if (static_cast<int>(m_Channels.size()) >= kMaxChannels) {
        if (!m_TooManyReported)
            ignore("the file defines more than 1024 channels", number);
        m_TooManyReported = true;
        return;
    }
    auto c = std::make_unique<AoChannel>();
    c->m_Number = number;
    int nameOffset = 0;
    int fixed = 0;
    double rateKHz = 0.0;
    if (!analog) {
        if (len < 22) {
            ignore("the block is too short", number);
            return;
        }
        c->m_Kind = AoKind::Digital;
        rateKHz = binary::LoadLittleEndian<float>(b + 18);
        // A digital record has two words of time and one of flag after its code word.
        c->m_Words = 3;
        nameOffset = 30;
        fixed = 32;
        // In version 1 the name may start two bytes earlier. It is taken from there only if both
        // of those bytes are printable.
        if (m_Version == 1 && len > 29 && IsPrintable(b[28]) && IsPrintable(b[29]))
            nameOffset = 28;
    } else {
        if (len < 28) {
            ignore("the block is too short", number);
            return;
        }
        const int mode = binary::LoadLittleEndian<int16_t>(b + 18);
        rateKHz = binary::LoadLittleEndian<float>(b + 24);
        if (mode == 0) {
            if (len < 32) {
                ignore("the block is too short", number);
                return;
            }
            c->m_Kind = AoKind::Continuous;
            c->m_Words = binary::LoadLittleEndian<int16_t>(b + 28);
            c->m_Pairing = binary::LoadLittleEndian<int16_t>(b + 30);
            nameOffset = 38;
            fixed = 40;
        } else if (mode >= 1 && mode <= 3) {
            if (len < 40) {
                ignore("the block is too short", number);
                return;
            }
            c->m_Kind = mode == 1 ? AoKind::Level : mode == 2 ? AoKind::ExtTrigger : AoKind::WindowDiscr;
            // The two durations are in milliseconds, so multiplying by kHz gives samples. At 24
            // kHz, 0.5 before and 1.0 after the trigger give 12 and 24 samples, and with the two
            // time words a record of 38 words.
            const double pre = std::trunc(static_cast<double>(binary::LoadLittleEndian<float>(b + 32)) * rateKHz);
            const double post = std::trunc(static_cast<double>(binary::LoadLittleEndian<float>(b + 36)) * rateKHz);
            const double words = pre + post + 2.0;
            // Each part, not only their sum, must be a count of words.
            const bool parts = std::fabs(pre) <= 32767.0 && std::fabs(post) <= 32767.0;
            c->m_Words = parts && words >= 2.0 && words <= 32767.0 ? static_cast<int>(words) : -1;
            c->m_Pre = c->m_Words >= 0 ? static_cast<int>(pre) : 0;
            nameOffset = mode == 1 ? 48 : mode == 2 ? 42 : (m_Version == 1 ? 73 : 82);
            fixed = mode == 1 ? 50 : mode == 2 ? 44 : (m_Version == 1 ? 74 : 84);
        } else {
            // An unknown analog mode is dropped without a problem line, and the number stays
            // undefined.
            return;
        }
    }
    // Stored in Hz. A rate that is negative, zero, infinite or NaN becomes 0, the one value tested
    // below.
    c->m_Rate = std::isfinite(rateKHz) && rateKHz > 0.0 ? rateKHz * 1000.0 : 0.0;
    c->m_Factor = c->m_Kind == AoKind::ExtTrigger ? 1.0 : m_Scale;
    // The definition carries a name only if it is longer than its fixed part, by 1 to 119 bytes.
    const int extra = len - fixed;
    if (extra >= 1 && extra <= 119 && nameOffset < len) {
        bool take = true;
        if (m_Version == 1 && c->m_Kind == AoKind::WindowDiscr) {
            // For this kind in version 1, the bytes from 73 up to the one before the last must all
            // be printable, or the channel stays unnamed.
            for (int i = 73; i <= len - 2 && take; ++i)
                take = b[i] != 0 && IsPrintable(b[i]);
        }
        if (take) {
            // Bounded by the block as well as by the name length. For a digital block of 40 bytes,
            // extra is 8 and the offset 30, so at most 9 of the 10 remaining bytes are read; a
            // zero ends the name sooner.
            const int n = std::min(extra + 1, len - nameOffset);
            const char* text = reinterpret_cast<const char*>(b + nameOffset);
            c->m_Name.assign(text, strnlen(text, static_cast<size_t>(n)));
        }
    }
    // A continuous record needs two words for its time alone. With -1 as size, ReadMultiplexed
    // cannot find the next record and gives up the rest of the block.
    if (c->m_Words < 0 || (c->m_Kind == AoKind::Continuous && c->m_Words < 2)) {
        c->m_Words = -1;
        c->m_Skipped = true;
        AddProblemLine(m_Problems, FormatString("Channel %d has a record size that cannot be read; its data are left "
                                                "out\r\n",
                                                number));
    } else if (c->m_Rate <= 0.0) {
        // The word count is kept, so ReadMultiplexed can step over this channel's records and
        // still reach those behind them.
        c->m_Skipped = true;
        AddProblemLine(m_Problems, FormatString("Channel %d has sampling rate 0; its data are left out\r\n", number));
    }
    if (c->m_Kind == AoKind::Digital) {
        // Number 10017 belongs to board 1, and (17 - 1) / 16 gives port 1, since sixteen channels
        // share a port. If they differ in rate, the last one defined sets the port's rate.
        const int board = number / 10000;
        const int port = ((number % 1000) - 1) / 16;
        if (board >= 1 && board <= kBoards && port >= 0 && port < kPorts)
            m_PortRate[static_cast<size_t>(board - 1)][static_cast<size_t>(port)] = c->m_Rate;
    }
    // Skipped channels are entered as well: an undefined number would end the reading of a
    // multiplexed block, or be taken for a port word.
    m_ByNumber[static_cast<size_t>(number)] = static_cast<int16_t>(m_Channels.size());
    m_Channels.push_back(std::move(c));
}

// Appends one record to the channel's arrays; both block readers end here. Available counts the
// samples present at the pointer, and is 0 with a null pointer for digital records, which return
// before samples are touched.
void CAoMapReader::StoreRecord(AoChannel& c, int32_t time, const uint8_t* samples, int available, int16_t flag,
                               int64_t pos)
{
    if (c.m_Skipped)
        return;
    // The file gives the trigger time for these kinds; the stored time is that of the first
    // waveform sample. A trigger at 1000 with 12 pre-trigger samples is stored as 988, while one
    // at 5 becomes negative and is reported below.
    if (c.m_Kind == AoKind::Level || c.m_Kind == AoKind::ExtTrigger)
        time = static_cast<int32_t>(static_cast<int64_t>(time) - c.m_Pre);
    if (time < 0) {
        AddTimestampOverflowError(m_Problems, c.m_Number, pos);
        return;
    }
    ++c.m_Records;
    c.m_Times.Append(time);
    if (c.m_Kind == AoKind::Digital) {
        c.m_Flags.Append(flag);
        return;
    }
    // Continuous records keep what they hold; a spike keeps the waveform's
    // points, cut or filled with zeros.
    const int want = c.m_Kind == AoKind::Continuous ? available : c.WavePoints();
    // The start is the number of samples stored before this record, so it must be taken before the
    // append below.
    if (c.m_Kind == AoKind::Continuous)
        c.m_Starts.Append(static_cast<int32_t>(std::min<int64_t>(c.m_Samples.Size(), std::numeric_limits<int32_t>::max())));
    // Samples go through a small buffer because the bytes in the block may be unaligned and are
    // little-endian. Longer records take several rounds.
    int16_t chunk[1024];
    int done = 0;
    const int have = std::min(available, want);
    while (done < have) {
        const int k = std::min(have - done, 1024);
        for (int i = 0; i < k; ++i)
            chunk[i] = binary::LoadLittleEndian<int16_t>(samples + 2 * (done + i));
        c.m_Samples.Append(chunk, k);
        done += k;
    }
    if (want > have)
        c.m_Samples.AppendZeros(want - have);
}

// Keeps a port word in the file's own time units until MakeVariables. Board counts from 1 and port
// from 0, and callers must have checked both against the table size.
void CAoMapReader::StorePort(int board, int port, int32_t time, uint16_t value, bool single, int64_t pos)
{
    if (time < 0) {
        AddTimestampOverflowError(m_Problems, board * 10000 + 2000 + port, pos);
        return;
    }
    m_PortWords[static_cast<size_t>(board - 1)][static_cast<size_t>(port)].push_back({time, value, single});
}

// Reads a '5' block, which holds a single record. The time lies at the end of the block, so the
// sample count follows from the block length and not from the channel's definition.
void CAoMapReader::ReadSingle(const uint8_t* b, int len, int64_t pos)
{
    if (len < 6)
        return;
    const int number = binary::LoadLittleEndian<int16_t>(b + 4);
    AoChannel* c = Defined(number);
    if (!c) {
        // An undefined number can still name a port: 12003 is board 1, port 3. Other undefined
        // numbers are ignored.
        const int board = number / 10000;
        const int rest = number % 10000;
        if (board >= 1 && board <= kBoards && rest >= 2000 && rest < 2000 + kPorts && len >= 12)
            StorePort(board, rest - 2000, binary::LoadLittleEndian<int32_t>(b + 8), binary::LoadLittleEndian<uint16_t>(b + 6), true, pos);
        return;
    }
    if (c->m_Kind == AoKind::Digital) {
        if (len < 12)
            return;
        // In a 12-byte block the time fills bytes 6 to 9 and the flag bytes 10 and 11.
        StoreRecord(*c, binary::LoadLittleEndian<int32_t>(b + len - 6), nullptr, 0, binary::LoadLittleEndian<int16_t>(b + 10), pos);
        return;
    }
    if (len < 10)
        return;
    // The 10 bytes subtracted are the 6 before the samples and the 4 of the time after them. A
    // block of 82 bytes thus has 36 samples.
    StoreRecord(*c, binary::LoadLittleEndian<int32_t>(b + len - 4), b + 6, (len - 10) / 2, 0, pos);
}

// Reads a '7' block, a run of records from different channels, each led by a code word. Records
// carry no length, so the step to the next one comes from the channel's definition. When a step
// cannot be determined, the rest of the block is dropped, while records already stored stay.
void CAoMapReader::ReadMultiplexed(const uint8_t* b, int len, int64_t pos)
{
    if (len <= 7)
        return;
    const int words = (len - 6) / 2;
    const uint8_t* w0 = b + 6;
    const auto word = [&](int i) { return binary::LoadLittleEndian<int16_t>(w0 + 2 * i); };
    int i = 0;
    while (i < words) {
        const int w = word(i);
        if (w < 0) {
            // The skip counts include the code word itself, so -666 stands alone and -333 is
            // followed by five more words. An unlisted negative code has no known length.
            int skip = 0;
            switch (w) {
            case -111:
            case -222:
            case -444:
            case -882: skip = 2; break;
            case -333: skip = 6; break;
            case -666: skip = 1; break;
            case -557:
            case -558: skip = 3; break;
            default: return;
            }
            i += skip;
            continue;
        }
        AoChannel* c = Defined(w);
        if (!c) {
            const int board = w / 10000;
            // A port code has 2 as its thousands digit, as in 12003 for board 1, port 3. Any other
            // undefined number has no known size, so reading ends here.
            if (board < 1 || (w / 1000) % 10 != 2)
                return;
            if (i + 4 > words) {
                AddProblemLine(m_Problems, FormatString("A port word runs past the end of the block before file "
                                                        "position %lld\r\n",
                                                        static_cast<long long>(pos)));
                return;
            }
            const int port = w % 1000;
            // A port number of 32 or more is not stored, but its four words are still stepped
            // over: code, value and a two-word time.
            if (board <= kBoards && port < kPorts)
                StorePort(board, port, binary::LoadLittleEndian<int32_t>(w0 + 2 * (i + 2)), binary::LoadLittleEndian<uint16_t>(w0 + 2 * (i + 1)), false, pos);
            i += 4;
            continue;
        }
        if (c->m_Words < 0)
            return;
        if (i + 1 + c->m_Words > words) {
            AddProblemLine(m_Problems, FormatString("A record of channel %d runs past the end of the block before file "
                                                    "position %lld\r\n",
                                                    c->m_Number, static_cast<long long>(pos)));
            return;
        }
        if (c->m_Kind == AoKind::Digital) {
            // A digital record puts the time straight after the code and the flag last; in the
            // other kinds the samples come first and the time follows them.
            StoreRecord(*c, binary::LoadLittleEndian<int32_t>(w0 + 2 * (i + 1)), nullptr, 0, word(i + 3), pos);
        } else {
            const int n = c->m_Words - 2;
            StoreRecord(*c, binary::LoadLittleEndian<int32_t>(w0 + 2 * (i + 1 + n)), w0 + 2 * (i + 1), n, 0, pos);
        }
        // The size is never negative here, so the index moves by at least one word and the loop
        // ends.
        i += 1 + c->m_Words;
    }
}

// Names from the file get the channel number only on request, so two channels may share one.
// Unnamed channels get a prefix for their kind, and always the number.
std::string CAoMapReader::VariableName(const AoChannel& c) const
{
    if (!c.m_Name.empty())
        return m_Options.m_AddChanNumber == 1 ? FormatString("%s_%d", c.m_Name.c_str(), c.m_Number) : c.m_Name;
    switch (c.m_Kind) {
    case AoKind::Digital: return FormatString("dio_%d_mk", c.m_Number);
    case AoKind::Continuous: return FormatString("ad_%d", c.m_Number);
    case AoKind::Level: return FormatString("level_%d", c.m_Number);
    case AoKind::ExtTrigger: return FormatString("exttrig_%d", c.m_Number);
    case AoKind::WindowDiscr: return FormatString("wdiscr_%d", c.m_Number);
    }
    return std::string();
}

// Turns the raw data into variables: first channels in table order, then ports, then marks. It
// moves the data out of the channels, so it can run only once. The document's tick frequency must
// be set before, as the conversions go through the document.
void CAoMapReader::MakeVariables()
{
    for (auto& owned : m_Channels) {
        AoChannel& c = *owned;
        // A name that ends in a stray character loses it.
        if (c.m_Records > 0 && c.m_Name.size() >= 2) {
            const unsigned char last = static_cast<unsigned char>(c.m_Name.back());
            if (!(last < 128 && std::isalnum(last)) && last != '_')
                c.m_Name.pop_back();
        }
        if (c.m_Skipped)
            continue;
        std::string name = VariableName(c);
        std::vector<int32_t> times;
        c.m_Times.MoveTo(times);
        for (int32_t& t : times)
            t = Ticks(c, t);
        if (c.m_Kind == AoKind::Continuous) {
            const int a = c.m_Pairing;
            // An unpaired channel without records is left out. A paired one is kept even when
            // empty, because SplitPairs may fill the Y half from the X half.
            if (a / 1000 == 0) {
                if (c.m_Records == 0)
                    continue;
            } else if (a / 4096 == 1 || a / 4096 == 2) {
                c.m_X = a / 4096 == 1;
                name += c.m_X ? "_X" : "_Y";
            } else {
                ShowWarning("Incorrect spike mode for analog channel %s", name.c_str());
                continue;
            }
            auto v = std::make_unique<CPar>(name.c_str(), PAR_CONTINUOUS);
            v->m_Value = m_Frequency;
            v->SetSamplingRate(c.m_Rate);
            v->m_ADFactor = c.m_Factor;
            v->SetChannelNumber(c.m_Number);
            c.m_Starts.MoveTo(v->m_Ends);
            c.m_Samples.MoveTo(v->m_Samples);
            // The starts plus this final total give one entry more than there are timestamps, so
            // record f spans entries f to f + 1. Two records of 100 samples give 0, 100, 200.
            v->m_Ends.push_back(static_cast<int32_t>(v->m_Samples.size()));
            for (size_t f = 0; f < times.size(); ++f) {
                const int64_t n = v->m_Ends[f + 1] - v->m_Ends[f];
                m_Earliest = std::min<int64_t>(m_Earliest, times[f]);
                m_Latest = std::max<int64_t>(m_Latest, times[f] + int64_t{m_Doc.SecondsToTicks(n / c.m_Rate)});
            }
            v->m_Timestamps = std::move(times);
            c.m_Var = v.get();
            m_Continuous.push_back(std::move(v));
            continue;
        }
        if (c.m_Records == 0)
            continue;
        for (int32_t t : times) {
            m_Earliest = std::min<int64_t>(m_Earliest, t);
            int64_t end = t;
            // A spike reaches to the end of its waveform, even if the waveforms themselves are not
            // imported. A digital record has no duration.
            if (c.m_Kind == AoKind::Level || c.m_Kind == AoKind::ExtTrigger || c.m_Kind == AoKind::WindowDiscr)
                end += m_Doc.SecondsToTicks(c.WavePoints() / c.m_Rate);
            m_Latest = std::max(m_Latest, end);
        }
        if (c.m_Kind == AoKind::Digital) {
            auto marker = std::make_unique<CPar>(name.c_str(), m_Frequency, 0);
            auto* field = new CPar("Flag", 0, 0.0, 1.0, 0);
            marker->m_SubValues.push_back(field);
            std::vector<int16_t> flags;
            c.m_Flags.MoveTo(flags);
            field->m_Strings.reserve(flags.size());
            for (int16_t f : flags)
                field->m_Strings.push_back(FormatString("%d", f));
            marker->SetChannelNumber(c.m_Number);
            // Copied, not moved, because the flag events below still pick from these times.
            marker->m_Timestamps = times;
            // The data viewer draws digital inputs by their flag: blue for 0, red else.
            marker->m_ExtraFlag = 1;
            std::vector<std::unique_ptr<CPar>> flagEvents;
            for (const auto& [wanted, flag, suffix] :
                 {std::tuple{m_Options.m_CreateFlagOneEvent == 1, 1, "_flag1"},
                  std::tuple{m_Options.m_CreateZeroFlagEvent == 1, 0, "_flag0"}}) {
                if (!wanted)
                    continue;
                auto ev = std::make_unique<CPar>((name + suffix).c_str(), m_Frequency, 0);
                // Times and flags share their index. Records with a flag other than 0 or 1 appear
                // only in the marker, and a requested event without matches is kept empty.
                for (size_t k = 0; k < times.size(); ++k)
                    if (flags[k] == flag)
                        ev->m_Timestamps.push_back(times[k]);
                ev->SetChannelNumber(c.m_Number);
                flagEvents.push_back(std::move(ev));
            }
            c.m_Var = marker.get();
            m_Markers.push_back(std::move(marker));
            for (auto& ev : flagEvents)
                m_Events.push_back(std::move(ev));
            continue;
        }
        // Spikes: the train, and the waveforms where they are wanted.
        auto train = std::make_unique<CPar>(name.c_str(), m_Frequency, 0);
        train->SetChannelNumber(c.m_Number);
        // Window-discriminator channels always keep their waveforms; the option decides for the
        // other two spike kinds.
        const bool waves = c.m_Kind == AoKind::WindowDiscr || m_Options.m_ImpWavesFromMAP == 1;
        if (waves) {
            auto w = std::make_unique<CPar>(("wf_" + name).c_str(), PAR_WAVEFORMS);
            w->m_Value = m_Frequency;
            w->m_Y = c.m_Rate;
            w->m_PointsPerWave = c.WavePoints();
            w->m_ADFactor = c.m_Factor;
            w->SetChannelNumber(c.m_Number);
            w->m_Timestamps = times;
            c.m_Samples.MoveTo(w->m_Samples);
            c.m_Wave = w.get();
            m_Waveforms.push_back(std::move(w));
        }
        // Frees the samples at once when no waveform variable took them, rather than holding them
        // until the reader ends.
        c.m_Samples.Clear();
        train->m_Timestamps = std::move(times);
        c.m_Var = train.get();
        if (c.m_Kind == AoKind::WindowDiscr)
            m_Events.push_back(std::move(train));
        else
            m_Neurons.push_back(std::move(train));
    }

    for (int board = 0; board < kBoards; ++board) {
        for (int port = 0; port < kPorts; ++port) {
            const std::vector<AoPortWord>& words = m_PortWords[static_cast<size_t>(board)][static_cast<size_t>(port)];
            if (words.empty())
                continue;
            const double rate = m_PortRate[static_cast<size_t>(board)][static_cast<size_t>(port)];
            auto marker = std::make_unique<CPar>(FormatString("Board%d_Port%d", board + 1, port).c_str(), m_Frequency, 0);
            auto* value = new CPar("Value", 0, 0.0, 1.0, 0);
            auto* hex = new CPar("ValueHex", 0, 0.0, 1.0, 0);
            marker->m_SubValues = {value, hex};
            for (const AoPortWord& w : words) {
                // Only times from '5' blocks are on the port's own clock. Those from multiplexed
                // blocks are taken as ticks already.
                const bool convert = w.m_FromSingle && rate > 0.0 && rate != m_Frequency;
                marker->m_Timestamps.push_back(convert ? m_Doc.SecondsToTicks(w.m_Time / rate) : w.m_Time);
                // Both fields get one string per timestamp, so they stay aligned. The value 255
                // reads 00255 here and 00FF in hex.
                value->m_Strings.push_back(FormatString("%05d", w.m_Value));
                // Multiplexed blocks give no hex text; the field keeps its place.
                hex->m_Strings.push_back(w.m_FromSingle ? FormatString("%04X", w.m_Value) : std::string());
            }
            m_Markers.push_back(std::move(marker));
        }
    }

    for (const AoMark& mark : m_Marks) {
        // May be null: marks are kept for channels that were never defined, under a name such as
        // Mark_7.
        const AoChannel* c = Defined(mark.m_Channel);
        std::string name;
        if (c && !c->m_Name.empty())
            name = m_Options.m_AddChanNumber == 1 ? FormatString("%s_mark_%d", c->m_Name.c_str(), mark.m_Channel)
                                                   : c->m_Name + "_mark";
        else
            name = FormatString("Mark_%d", mark.m_Channel);
        auto ev = std::make_unique<CPar>(name.c_str(), m_Frequency, 0);
        ev->SetChannelNumber(mark.m_Channel);
        for (int32_t ms : mark.m_Milliseconds) {
            // Checked as a double before the conversion, since the product can exceed int32_t. At
            // 25000 Hz, 1500 ms is 37500 ticks, but an hour-long time multiplied by a thousand
            // would not fit.
            const double ticks = ms * 0.001 * m_Frequency;
            if (ticks < 0.0 || ticks > std::numeric_limits<int32_t>::max()) {
                AddTimestampOverflowError(m_Problems, mark.m_Channel, 0);
                continue;
            }
            ev->m_Timestamps.push_back(m_Doc.SecondsToTicks(ms * 0.001));
        }
        m_Events.push_back(std::move(ev));
    }
}

// Separates channel pairs whose samples were recorded interleaved under the X channel. The Y
// variable keeps its name, rate and factor but takes its samples, timestamps and record bounds
// from X. X channels without a usable partner stay as they are.
void CAoMapReader::SplitPairs()
{
    for (auto& owned : m_Channels) {
        AoChannel& x = *owned;
        if (!x.m_X || !x.m_Var)
            continue;
        // The partner is on the same board: channel 10002 with pairing 4099 points to 10003.
        const int partnerNumber = (x.m_Number / 10000) * 10000 + (x.m_Pairing % 4096);
        AoChannel* y = Defined(partnerNumber);
        if (!y || y == &x || y->m_Kind != AoKind::Continuous || !y->m_Var)
            continue;
        CPar& xv = *x.m_Var;
        CPar& yv = *y->m_Var;
        const size_t half = xv.m_Samples.size() / 2;
        yv.m_Samples.resize(half);
        // Works in place because the write index never passes the read index. Samples 10, 20, 11,
        // 21 become 10, 11 for X and 20, 21 for Y. An odd last sample is dropped.
        for (size_t k = 0; k < half; ++k) {
            xv.m_Samples[k] = xv.m_Samples[2 * k];
            yv.m_Samples[k] = xv.m_Samples[2 * k + 1];
        }
        xv.m_Samples.resize(half);
        yv.m_Timestamps = xv.m_Timestamps;
        // Bounds counted both channels' samples, so they halve with the data: 0, 4 becomes 0, 2.
        // The last one is then set to the new sample count.
        for (int32_t& start : xv.m_Ends)
            start /= 2;
        xv.m_Ends.back() = static_cast<int32_t>(half);
        yv.m_Ends = xv.m_Ends;
    }
}

// Sets the document's time range in ticks. The header's range is preferred if it is ordered and
// does not start after the first record, and its end is extended to cover later data. Otherwise
// the records' own range is used, and failing that one second from 0.
void CAoMapReader::SetRange()
{
    const int64_t hs = m_Doc.SecondsToTicks(m_HeaderStart);
    const int64_t he = m_Doc.SecondsToTicks(m_HeaderEnd);
    const int64_t kMax = std::numeric_limits<int32_t>::max() - 1;
    int64_t start = 0;
    int64_t end = 0;
    if (std::isfinite(m_HeaderStart) && std::isfinite(m_HeaderEnd) && hs < he && hs <= m_Earliest) {
        start = hs;
        // The end lies one tick past the last: a header end of 10000 with data up to 10250 gives
        // 10251.
        end = std::max(he, m_Latest) + 1;
    } else if (m_Earliest < m_Latest) {
        start = m_Earliest;
        end = m_Latest + 1;
    } else {
        m_Doc.m_StartTick = 0;
        m_Doc.m_EndTick = m_Doc.SecondsToTicks(1.0);
        return;
    }
    if (m_Options.m_ZeroBeg == 1)
        start = 0;
    // The start is held one below the largest int32_t value and the end at that value, so neither
    // cast can overflow.
    m_Doc.m_StartTick = static_cast<int32_t>(std::clamp<int64_t>(start, 0, kMax));
    m_Doc.m_EndTick = static_cast<int32_t>(std::clamp<int64_t>(end, 0, kMax + 1));
}

// Runs the stages in their required order and returns 1 on success. Every early exit comes before
// the hand-over, so the variables built so far are released with the reader.
int CAoMapReader::Run()
{
    if (!ReadHeader())
        return 0;
    try {
        {
            // The inner scope ends the progress object before the messages below can appear.
            CImportProgress progress;
            if (!Walk(progress))
                return 0;
        }
        if (m_Channels.empty()) {
            ShowMessage("No channel definitions in the file.");
            return 0;
        }
        // The fastest clock becomes the document's, so times from slower channels convert without
        // being rounded to a coarser one. Channels that were skipped take part as well.
        for (const auto& c : m_Channels)
            m_Frequency = std::max(m_Frequency, c->m_Rate);
        if (m_Frequency <= 0.0) {
            ShowMessage("Unable to import file %s:\n\nNo channel of the file has a sampling rate.", m_Path.c_str());
            return 0;
        }
        m_Doc.m_TimestampFrequency = m_Frequency;
        MakeVariables();
        // Must follow MakeVariables, which sets the variable pointers and X marks used here for
        // all channels; a partner may stand later in the table.
        SplitPairs();
    } catch (const std::exception& e) {
        return ReportImportException(e, "Unable to load file", m_Path);
    }

    // Hand over per channel in table order, then the ports and the marks.
    const auto take = [](std::vector<std::unique_ptr<CPar>>& from, ParList& to) {
        for (auto& v : from)
            to.push_back(v.release());
        from.clear();
    };
    for (auto& v : m_Continuous) {
        // Joining waits until the pairs are split, because the split relies on bounds that still
        // describe the interleaved records. The statistics come last, as splitting changes the
        // samples.
        v->JoinAdjacentFragments();
        v->UpdateSampleStats();
    }
    for (auto& v : m_Waveforms)
        v->UpdateSampleStats();
    take(m_Markers, m_Doc.m_Markers);
    take(m_Events, m_Doc.m_Events);
    take(m_Neurons, m_Doc.m_Neurons);
    take(m_Continuous, m_Doc.m_Continuous);
    take(m_Waveforms, m_Doc.m_Waveforms);
    SetRange();
    // Shown this late because building the variables can still add lines, for example for marks
    // that overflow.
    if (!m_Problems.empty())
        CQelDoc::ShowDataReport(m_Problems);
    m_Doc.FinishImport();
    m_Doc.m_ReadFromMapFile = 1;
    return 1;
}


} // namespace

// The caller keeps ownership of the byte source, which must stay open for the whole call. The
// reader is a temporary that does not outlive it.
int ImportAlphaOmegaMap(CQelDoc& doc, IQelByteSource& file, const std::string& path, const CAlphaOmegaOptions& options)
{
    return CAoMapReader(doc, file, path, options).Run();
}

int ImportAlphaOmegaMap(CQelDoc& doc, const std::string& path, const CAlphaOmegaOptions& options)
{
    CQelFileSource file;
    // Returns 0 like any other failed import, before a reader is created.
    if (!file.Open(path))
        return 0;
    return ImportAlphaOmegaMap(doc, file, path, options);
}

// Chooses the importer from the last four characters of the path. Any other ending, or none, goes
// to the MAP reader, whose header check then rejects files of a different kind.
int ImportAlphaOmega(CQelDoc& doc, const std::string& path, const CAlphaOmegaOptions& options)
{
    const std::string end = UpperTail(path, 4);
    if (end == ".TXT")
        return ImportAlphaOmegaNda(doc, path);
    if (end == ".MAT")
        return ImportAlphaOmegaMat(doc, path);
    if (end == ".SPK")
        return ImportAlphaOmegaSpk(doc, path, options);
    if (end == ".ISI")
        return ImportAlphaOmegaIsi(doc, path, options);
    return ImportAlphaOmegaMap(doc, path, options);
}
