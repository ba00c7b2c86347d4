/*
 * Turns the headers of .qel, .plx and .ddt recordings into three short strings and a list of grid
 * cells, without reading the sample data. ReadFileInfo picks a reader by the path's ending; the
 * reader empties the FileInfo, fetches bytes through ReadExact and adds cells through CCellWriter,
 * which also keeps m_LastRow. A true result can come with a partial table, since a variable or
 * channel header cut off by the end of the file only ends that list. Size and date are formatted
 * apart from the readers.
 */
#include "io/FileInfo.h"

#include "platform/Helpers.h"
#include "document/DataFile.h"
#include "io/PlexonLayout.h"
#include "platform/Format.h"
#include "platform/TextCodec.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr COLORREF kNeuronColor = MakeColor(238, 238, 255);
constexpr COLORREF kEventColor = MakeColor(238, 255, 238);
constexpr COLORREF kIntervalColor = MakeColor(204, 255, 204);
constexpr COLORREF kContinuousColor = MakeColor(238, 221, 255);
constexpr COLORREF kWaveformColor = MakeColor(255, 204, 204);

// Exactly n bytes at offset, or false.
bool ReadExact(IQelByteSource& file, int64_t offset, void* dst, int64_t n)
{
    // The offset is compared with the size first, so the subtraction cannot go negative, and n is
    // compared with what remains because offset + n could overflow. With 100 bytes, offset 90 and
    // n 20, the test is 20 <= 10 and nothing is read.
    return offset >= 0 && n >= 0 && offset <= file.Size() && n <= file.Size() - offset &&
           file.ReadAt(offset, dst, n) == n;
}

// Copies through memcpy because a header field may lie at an address not aligned for T. Nothing is
// checked here: the caller must already hold offset + sizeof(T) bytes.
template <class T> T Load(const uint8_t* p, int offset)
{
    T value;
    std::memcpy(&value, p + offset, sizeof(T));
    return value;
}

// A text field up to its first zero byte, or its whole width without one.
std::string LoadText(const uint8_t* p, int offset, int width)
{
    const char* s = reinterpret_cast<const char*>(p + offset);
    return DecodeLegacyText(std::string(s, strnlen(s, static_cast<size_t>(width))));
}

std::string Duration(double seconds)
{
    std::string text;
    FormatSecondsHms(seconds, text);
    return text;
}

bool Positive(double x) { return std::isfinite(x) && x > 0.0; }

// Keeps a reference to the FileInfo, which must outlive the writer. Cells go in through Add alone,
// so that m_LastRow stays in step with them.
class CCellWriter {
public:
    explicit CCellWriter(FileInfo& info) : m_Info(info) {}
    void Header(int row, int column, const std::string& text, int span = 1, int align = FILEINFO_CENTER)
    {
        Add(row, column, span, text, FileInfoLook::Header, 0, align);
    }
    void Colored(int row, int column, const std::string& text, COLORREF color, int align)
    {
        Add(row, column, 1, text, FileInfoLook::Colored, color, align);
    }
    void Plain(int row, int column) { Add(row, column, 1, {}, FileInfoLook::Plain, 0, FILEINFO_LEFT); }

private:
    void Add(int row, int column, int span, const std::string& text, FileInfoLook look, COLORREF color, int align)
    {
        // The braces follow the declaration order of FileInfoCell, so a member added or moved
        // there must be matched here.
        m_Info.m_Cells.push_back({row, column, span, text, look, color, align});
        // Rows do not arrive in order (the .plx reader writes row 7 before row 6), hence the
        // maximum.
        m_Info.m_LastRow = std::max(m_Info.m_LastRow, row);
    }
    FileInfo& m_Info;
};

} // namespace

bool ReadQelFileInfo(IQelByteSource& file, FileInfo& info)
{
    info = FileInfo();
    uint8_t header[kQelFileHeaderSize];
    if (!ReadExact(file, 0, header, sizeof header) || !HasQelMagic(header))
        return false;
    const QelFileHeader fh = DecodeFileHeader(header);
    // Version 105 and later are shown by name, size and date only.
    if (fh.m_Version < kQelVersionMin || fh.m_Version > kQelVersionContinuous)
        return false;
    // Ticks become seconds only through the frequency, so without a usable one the three strings
    // stay empty, yet the table below is still filled.
    if (Positive(fh.m_TimestampFrequency)) {
        info.m_Comment = fh.m_Comment;
        info.m_Frequency = FormatFrequency(fh.m_TimestampFrequency);
        // The cast makes the subtraction run in floating point, so extreme ticks cannot overflow.
        // Ticks 40,000 to 4,040,000 at 40,000 Hz give 100 seconds.
        info.m_Duration =
            Duration((static_cast<double>(fh.m_EndTick) - fh.m_StartTick) / fh.m_TimestampFrequency);
    }

    CCellWriter cells(info);
    const char* heads[] = {"Spike Trains", "Ts", "Events", "Ts", "Intervals", "Intervals", "A/D chan.", "Points"};
    for (int c = 0; c < 8; ++c)
        cells.Header(6, c + 1, heads[c]);
    // The next row of each kind's two columns: neurons, events and markers,
    // intervals, continuous.
    std::array<int, 4> next{7, 7, 7, 7};
    uint8_t varHeader[kQelVarHeaderSize];
    // The declared count is only an upper bound: the loop ends at the first header the file does
    // not hold in full, and a negative count lists nothing.
    for (int64_t i = 0; i < fh.m_VarCount; ++i) {
        if (!ReadExact(file, kQelFileHeaderSize + i * kQelVarHeaderSize, varHeader, sizeof varHeader))
            break;
        const QelVarHeader vh = DecodeVarHeader(varHeader);
        int slot = -1;
        std::string count;
        COLORREF color = 0;
        switch (vh.m_Kind) {
        case QELVAR_NEURON:
            slot = 0, count = FormatString("%d", vh.m_Count), color = kNeuronColor;
            break;
        case QELVAR_EVENT:
            slot = 1, count = FormatString("%d", vh.m_Count), color = kEventColor;
            break;
        case QELVAR_MARKER:
            // A marker shows its count and its fields, so a count of 12 with 3 fields reads
            // "12x3"; markers share the event columns and their row counter.
            slot = 1, count = FormatString("%dx%d", vh.m_Count, vh.m_FieldCount), color = kEventColor;
            break;
        case QELVAR_INTERVAL:
            slot = 2, count = FormatString("%d", vh.m_Count), color = kIntervalColor;
            break;
        case QELVAR_CONTINUOUS:
            slot = 3, count = FormatString("%d", vh.m_SampleCount), color = kContinuousColor;
            break;
        default:
            continue; // waveforms and population vectors are not listed
        }
        const int row = next[static_cast<size_t>(slot)];
        // Rows 7 to 999 hold 993 variables of one kind; one more of that kind ends the listing.
        if (row >= kFileInfoRowLimit)
            break;
        // Slot s owns columns 2s+1 and 2s+2, so intervals (slot 2) fill columns 5 and 6, and each
        // pair grows downward on its own.
        cells.Colored(row, 2 * slot + 1, vh.m_Name, color, FILEINFO_LEFT);
        cells.Colored(row, 2 * slot + 2, count, color, FILEINFO_RIGHT);
        ++next[static_cast<size_t>(slot)];
    }
    return true;
}

bool ReadPlxFileInfo(IQelByteSource& file, FileInfo& info)
{
    info = FileInfo();
    std::vector<uint8_t> header(plx::kFileHeaderSize);
    if (!ReadExact(file, 0, header.data(), plx::kFileHeaderSize))
        return false;
    const uint8_t* h = header.data();
    if (Load<int32_t>(h, plx::kMagicOffset) != plx::kMagic || Load<int32_t>(h, plx::kVersionOffset) < plx::kMinVersion)
        return false;
    const int32_t adFrequency = Load<int32_t>(h, plx::kADFrequencyOffset);
    const int32_t spikeChannels = Load<int32_t>(h, plx::kSpikeChannelCountOffset);
    const double lastTimestamp = Load<double>(h, plx::kLastTimestampOffset);
    info.m_Comment = LoadText(h, plx::kCommentOffset, plx::kCommentSize);
    info.m_Frequency = FormatString("%d", adFrequency);
    // The last timestamp counts ticks of adFrequency: 1,200,000 at 40,000 gives 30 seconds.
    if (Positive(lastTimestamp) && adFrequency > 0)
        info.m_Duration = Duration(lastTimestamp / adFrequency);

    // The count tables have room for 128 channels: a header that declares
    // more is not believed, and no table is shown.
    if (spikeChannels < 0 || spikeChannels > plx::kMaxSpikeChannels)
        return true;
    // Each table is laid out channel by channel with five units apiece: channel 2, unit 3 lies 4 *
    // (2 * 5 + 3) = 52 bytes in. Channels count from 1, and the limit of 128 above keeps the reads
    // inside the 130 rows.
    auto count = [h](int tableOffset, int channel, int unit) {
        return Load<int32_t>(h, tableOffset + 4 * (channel * plx::kCountUnits + unit));
    };

    CCellWriter cells(info);
    cells.Header(7, 1, "DSP Channel");
    const char* units[] = {"Unsorted", "Unit a", "Unit b", "Unit c", "Unit d"};
    for (int u = 0; u < plx::kCountUnits; ++u) {
        cells.Header(6, 2 + 2 * u, units[u], 2);
        cells.Header(7, 2 + 2 * u, "Ts");
        cells.Header(7, 3 + 2 * u, "Wf");
    }
    // Channel names by channel number, from as many channel headers as the file holds.
    std::vector<std::string> names(plx::kMaxSpikeChannels + 1);
    uint8_t channelHeader[plx::kChannelHeaderSize];
    for (int i = 0; i < spikeChannels; ++i) {
        if (!ReadExact(file, plx::kFileHeaderSize + static_cast<int64_t>(i) * plx::kChannelHeaderSize, channelHeader,
                       sizeof channelHeader))
            break;
        const int32_t number = Load<int32_t>(channelHeader, plx::kChannelNumberOffset);
        // A name is filed under the number its header states, not under its position. A number
        // outside 1 to 128 is skipped, as it has no row; of several names for one number the first
        // non-empty one stays.
        if (number >= 1 && number <= plx::kMaxSpikeChannels && names[static_cast<size_t>(number)].empty())
            names[static_cast<size_t>(number)] = LoadText(channelHeader, plx::kChannelNameOffset, plx::kChannelNameSize);
    }
    for (int ch = 1; ch <= spikeChannels; ++ch) {
        const int row = 7 + ch;
        const std::string& name = names[static_cast<size_t>(ch)];
        cells.Header(row, 1, name.empty() ? FormatString("%d", ch) : name, 1, FILEINFO_LEFT);
        for (int u = 0; u < plx::kCountUnits; ++u) {
            const int32_t ts = count(plx::kTimestampCountsOffset, ch, u);
            const int32_t wf = count(plx::kWaveformCountsOffset, ch, u);
            if (ts != 0)
                cells.Colored(row, 2 + 2 * u, FormatString("%d", ts), kNeuronColor, FILEINFO_RIGHT);
            else
                cells.Plain(row, 2 + 2 * u);
            if (wf != 0)
                cells.Colored(row, 3 + 2 * u, FormatString("%d", wf), kWaveformColor, FILEINFO_RIGHT);
            else
                cells.Plain(row, 3 + 2 * u);
        }
    }

    // Channels end on row n + 7, row n + 8 stays empty, and the events follow. With 16 channels,
    // the heading is on row 25 and the first event on row 26.
    const int n = spikeChannels;
    cells.Header(n + 9, 1, "Events", 1, FILEINFO_LEFT);
    cells.Header(n + 9, 2, "Ts");
    int row = n + 10;
    for (int j = 0; j < 500 && row < kFileInfoRowLimit; ++j) {
        const int32_t events = Load<int32_t>(h, plx::kEventCountsOffset + 4 * j);
        if (events <= 0)
            continue;
        std::string label;
        COLORREF color = kEventColor;
        // Entries from 300 up are labelled as a/d channels counted from 1: entry 300 gives
        // "a/d_01".
        if (j >= 300) {
            label = FormatString("a/d_%02d", j - 299);
            color = kContinuousColor;
        } else if (j == plx::kStartChannel) {
            label = "Start";
        } else if (j == plx::kStopChannel) {
            label = "Stop";
        } else if (j == plx::kStrobedChannel) {
            label = "Strobed";
        } else {
            label = FormatString("%d", j);
        }
        cells.Colored(row, 1, label, color, FILEINFO_LEFT);
        cells.Colored(row, 2, FormatString("%d", events), color, FILEINFO_RIGHT);
        ++row;
    }
    return true;
}

bool ReadDdtFileInfo(IQelByteSource& file, FileInfo& info)
{
    info = FileInfo();
    uint8_t h[ddt::kHeaderSize];
    if (!ReadExact(file, 0, h, sizeof h))
        return false;
    const int32_t dataOffset = Load<int32_t>(h, ddt::kDataOffsetOffset);
    const double frequency = Load<double>(h, ddt::kFrequencyOffset);
    const int32_t channels = Load<int32_t>(h, ddt::kChannelCountOffset);
    // Without channels or a frequency there is no duration to tell.
    if (channels <= 0 || !Positive(frequency))
        return true;
    info.m_Comment = LoadText(h, ddt::kCommentOffset, ddt::kCommentSize);
    info.m_Frequency = FormatFrequency(frequency);
    const int64_t length = file.Size();
    if (dataOffset >= 0 && dataOffset <= length) {
        // Samples per channel at two bytes each; a last incomplete set is dropped by the integer
        // division. With 320,000 data bytes and 4 channels, that is 40,000 samples, or 2 seconds
        // at 20,000 Hz.
        const int64_t samples = (length - dataOffset) / channels / 2;
        info.m_Duration = Duration(static_cast<double>(samples) / frequency);
    }
    CCellWriter cells(info);
    cells.Header(6, 1, "Channels");
    cells.Colored(6, 2, FormatString("%d", channels), 0xFFFFFF, FILEINFO_RIGHT);
    return true;
}

bool ReadFileInfo(const std::string& path, IQelByteSource& file, FileInfo& info)
{
    // Emptied here as well, because a short path or an unknown ending returns before any reader
    // runs.
    info = FileInfo();
    if (path.size() < 4)
        return false;
    const std::string tail = UpperTail(path, 4);
    if (tail == ".PLX")
        return ReadPlxFileInfo(file, info);
    if (tail == ".QEL")
        return ReadQelFileInfo(file, info);
    if (tail == ".DDT")
        return ReadDdtFileInfo(file, info);
    return false;
}

std::string FormatFileSizeKB(std::uint64_t bytes)
{
    // Splits the size into groups of three decimal digits and drops the last three: 1,234,567,890
    // bytes give 1, 234 and 567. Later groups are zero-padded, so 1,000,000 bytes read "1,000KB".
    const unsigned long long g = bytes / 1000000000ULL;
    const unsigned long long m = (bytes % 1000000000ULL) / 1000000ULL;
    const unsigned long long k = (bytes % 1000000ULL) / 1000ULL;
    if (g > 0)
        return FormatString("%llu,%03llu,%03lluKB", g, m, k);
    if (m > 0)
        return FormatString("%llu,%03lluKB", m, k);
    return FormatString("%lluKB", k);
}

std::string FormatFileDate(const std::tm& time)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // An out-of-range month falls back to January so that the array index stays valid.
    const int month = (time.tm_mon >= 0 && time.tm_mon < 12) ? time.tm_mon : 0;
    // tm_year counts from 1900, so 107 becomes 2007 and prints as 07.
    return FormatString("%s %02d, %02d, %02d:%02d", months[month], time.tm_mday, (time.tm_year + 1900) % 100,
                        time.tm_hour, time.tm_min);
}

std::string FormatFrequency(double hz)
{
    std::string text = FormatString("%.3f", hz);
    TrimTrailingZeros(text);
    return text;
}
