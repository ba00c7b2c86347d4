/*
 * Checks ReadFileInfo, which fills a FileInfo from the header of a .qel, .plx or .ddt recording:
 * comment, frequency, duration and a grid of text cells. The tests build the bytes in memory, and
 * Read passes them on with a path whose extension picks the format. Texts and Cell then look cells
 * up by row and column, the first for their text and the second for their colour, look or span.
 * Two further tests cover the formatters for file size and date.
 */
#include "io/FileInfo.h"

#include "tests/support/HeaderFixtures.h"
#include "document/DataFile.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace {

// The detail cells as (row, column) -> text.
std::map<std::pair<int, int>, std::string> Texts(const FileInfo& info)
{
    // Should two cells share a place, the later one wins. The tests look texts up with [], which
    // yields an empty string for a cell that does not exist, so they use count where a missing
    // cell must be told from an empty one.
    std::map<std::pair<int, int>, std::string> texts;
    for (const FileInfoCell& c : info.m_Cells)
        texts[std::pair(c.m_Row, c.m_Column)] = c.m_Text;
    return texts;
}

// Gives the first cell at the place, or null when there is none. The pointer leads into
// info.m_Cells, so it must not be kept across another Read into the same info.
const FileInfoCell* Cell(const FileInfo& info, int row, int column)
{
    for (const FileInfoCell& c : info.m_Cells)
        if (c.m_Row == row && c.m_Column == column)
            return &c;
    return nullptr;
}

// The path is not opened: the data come from the memory source, which refers to the caller's bytes
// for the length of this call. Tests can therefore use paths that do not exist.
bool Read(const char* path, const std::vector<uint8_t>& bytes, FileInfo& info)
{
    CQelMemorySource source(bytes.data(), bytes.size());
    return ReadFileInfo(path, source, info);
}

// What a test chooses about one variable header. points is the sample count that continuous
// variables show, fields the field count of a marker; the other kinds leave both at 0.
struct QelVar {
    int32_t kind;
    std::string name;
    int32_t count;
    int32_t points = 0;
    int32_t fields = 0;
};

// Builds a file header followed by one header for each variable, with no data behind them, since
// the listing needs headers alone. A negative declared writes the true count; another value lets
// the file header promise more variables than follow.
std::vector<uint8_t> QelBytes(int32_t version, double frequency, const std::vector<QelVar>& vars,
                              int32_t declared = -1)
{
    QelFileHeader fh;
    fh.m_Version = version;
    fh.m_Comment = "my comment";
    fh.m_TimestampFrequency = frequency;
    fh.m_StartTick = 0;
    // That is 149,000,000 ticks, which fits 32 bits. A test that passes another frequency gets
    // another duration from the same ticks.
    fh.m_EndTick = 3725 * 40000; // 1:02:05 at 40 kHz
    fh.m_VarCount = declared < 0 ? static_cast<int32_t>(vars.size()) : declared;
    std::vector<uint8_t> bytes(kQelFileHeaderSize);
    EncodeFileHeader(fh, bytes.data());
    for (const QelVar& v : vars) {
        QelVarHeader vh;
        vh.m_Kind = v.kind;
        vh.m_Name = v.name;
        vh.m_Count = v.count;
        vh.m_SampleCount = v.points;
        vh.m_FieldCount = v.fields;
        // The old size is taken before the resize and the pointer after it, because growing the
        // vector may move its bytes.
        const size_t at = bytes.size();
        bytes.resize(at + kQelVarHeaderSize);
        EncodeVarHeader(vh, bytes.data() + at);
    }
    return bytes;
}

} // namespace

TEST(FileInfo, SizeInThousandsOfBytesTruncated)
{
    // The size is divided by 1000 and the rest dropped, so 999,999 bytes give 999. At most two
    // commas are set, which is why 5,000,000,000 thousands appear as 5000,000,000.
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0KB"},
        {999, "0KB"},
        {999999, "999KB"},
        {1000000, "1,000KB"},
        {1234567, "1,234KB"},
        {1234567890, "1,234,567KB"},
        {1000000000, "1,000,000KB"},
        {5000000000000ULL, "5000,000,000KB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(FormatFileSizeKB(bytes), text) << bytes;
}

TEST(FileInfo, DateHasEnglishMonthAndTwoDigitYear)
{
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so 107 and 2 mean March of 07.
    t.tm_year = 107;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 14;
    t.tm_min = 30;
    EXPECT_EQ(FormatFileDate(t), "Mar 05, 07, 14:30");
    t.tm_year = 125;
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = 0;
    t.tm_min = 5;
    EXPECT_EQ(FormatFileDate(t), "Dec 31, 25, 00:05");
}

TEST(FileInfo, QelListsEachKindInItsOwnColumns)
{
    // The order of kinds is mixed on purpose. Every listed kind fills its own columns from row 7
    // down, so sig002a lands in row 8 right under sig001a although it comes last in the file.
    const auto bytes = QelBytes(104, 40000.0,
                                {{QELVAR_NEURON, "sig001a", 120},
                                 {QELVAR_EVENT, "Event001", 7},
                                 {QELVAR_WAVEFORM, "wf", 5},
                                 {QELVAR_MARKER, "Strobed", 4, 0, 3},
                                 {QELVAR_INTERVAL, "AllFile", 1},
                                 {QELVAR_CONTINUOUS, "AD01", 2, 5000},
                                 {QELVAR_NEURON, "sig002a", 80}});
    FileInfo info;
    // The mixed case shows that the extension is compared without regard to case.
    ASSERT_TRUE(Read("x/rec.QeL", bytes, info));
    EXPECT_EQ(info.m_Comment, "my comment");
    EXPECT_EQ(info.m_Frequency, "40000");
    EXPECT_EQ(info.m_Duration, "1:02:05");
    auto t = Texts(info);
    EXPECT_EQ(t[std::pair(6, 1)], "Spike Trains");
    EXPECT_EQ(t[std::pair(6, 8)], "Points");
    EXPECT_EQ(t[std::pair(7, 1)], "sig001a");
    EXPECT_EQ(t[std::pair(7, 2)], "120");
    EXPECT_EQ(t[std::pair(8, 1)], "sig002a");
    EXPECT_EQ(t[std::pair(7, 3)], "Event001");
    EXPECT_EQ(t[std::pair(8, 3)], "Strobed");
    // Markers share the event columns, and their count is shown as markers x fields.
    EXPECT_EQ(t[std::pair(8, 4)], "4x3");
    EXPECT_EQ(t[std::pair(7, 5)], "AllFile");
    EXPECT_EQ(t[std::pair(7, 7)], "AD01");
    EXPECT_EQ(t[std::pair(7, 8)], "5000");
    EXPECT_EQ(info.m_LastRow, 8);
    EXPECT_EQ(Cell(info, 7, 1)->m_Color, MakeColor(238, 238, 255));
    EXPECT_EQ(Cell(info, 7, 5)->m_Color, MakeColor(204, 255, 204));
    EXPECT_EQ(t.count(std::pair(9, 1)), 0u); // the waveform is not listed
}

TEST(FileInfo, QelVersionsOutsideTheShownOnesGiveNothing)
{
    FileInfo info;
    // Versions 105 and 99 lie just outside what is listed. A refused file leaves info empty, so
    // nothing half read can be shown.
    EXPECT_FALSE(Read("a.qel", QelBytes(105, 40000.0, {{QELVAR_NEURON, "n", 1}}), info));
    EXPECT_TRUE(info.m_Cells.empty());
    EXPECT_TRUE(info.m_Comment.empty());
    EXPECT_FALSE(Read("a.qel", QelBytes(99, 40000.0, {}), info));
    auto bytes = QelBytes(101, 40000.0, {});
    bytes[0] = 'X';
    EXPECT_FALSE(Read("a.qel", bytes, info));
    bytes = QelBytes(101, 40000.0, {});
    bytes.resize(543);
    EXPECT_FALSE(Read("a.qel", bytes, info));
}

TEST(FileInfo, QelWithoutFrequencyShowsNoHeaderFields)
{
    FileInfo info;
    // Without a frequency, ticks cannot be turned into time. The comment goes missing along with
    // the duration, but the variables are still listed and the read counts as a success.
    ASSERT_TRUE(Read("a.qel", QelBytes(101, 0.0, {{QELVAR_NEURON, "n", 1}}), info));
    EXPECT_EQ(info.m_Comment, "");
    EXPECT_EQ(info.m_Frequency, "");
    EXPECT_EQ(info.m_Duration, "");
    EXPECT_EQ((Texts(info)[std::pair(7, 1)]), "n");
}

TEST(FileInfo, QelStopsAtAShortHeaderAndBeforeRow1000)
{
    // Declares 5 variables but holds 2.
    FileInfo info;
    // The listing ends quietly where the headers end: two neurons fill rows 7 and 8, and the call
    // still returns true.
    ASSERT_TRUE(Read("a.qel", QelBytes(101, 1000.0, {{QELVAR_NEURON, "a", 1}, {QELVAR_NEURON, "b", 2}}, 5), info));
    EXPECT_EQ(info.m_LastRow, 8);

    std::vector<QelVar> many(1100, QelVar{QELVAR_EVENT, "e", 1});
    many.push_back({QELVAR_NEURON, "late", 1});
    ASSERT_TRUE(Read("a.qel", QelBytes(101, 1000.0, many), info));
    // Rows 7 to 999 take 993 of the 1100 events, and reaching the limit in one column ends the
    // listing for all columns.
    EXPECT_EQ(info.m_LastRow, 999);
    // The first read put "a" into this very cell of the same info, so the check also shows that a
    // new read clears the old cells.
    EXPECT_EQ((Texts(info).count(std::pair(7, 1))), 0u); // the listing stopped before "late"
}

TEST(FileInfo, PlxChannelTableAndEvents)
{
    PlxFixture plx;
    plx.m_SpikeChannels = 3;
    plx.m_LastTimestamp = 40000.0 * 90;
    plx.m_ChannelHeaders = {{"sig001", 1}, {"", 2}, {"third", 3}};
    // The keys are channel and unit, with unit 0 for the unsorted spikes. Channel c goes to row 7
    // + c and unit u to columns 2 + 2u for timestamps and 3 + 2u for waveforms, so unit 4 of
    // channel 3 is found at row 10, column 10.
    plx.m_TsCounts[std::pair(1, 0)] = 10;
    plx.m_TsCounts[std::pair(1, 1)] = 250;
    plx.m_WfCounts[std::pair(1, 1)] = 250;
    plx.m_TsCounts[std::pair(3, 4)] = 7;
    // The keys are event channel numbers. 257, 258 and 259 have fixed names, numbers from 300
    // become a/d channels counted from 01, and 1 is shown as its number.
    plx.m_EventCounts = {{1, 3}, {257, 40}, {258, 1}, {259, 1}, {300, 5}, {301, 6}};
    FileInfo info;
    ASSERT_TRUE(Read("/d/file.plx", plx.Bytes(), info));
    EXPECT_EQ(info.m_Comment, "test recording");
    EXPECT_EQ(info.m_Frequency, "40000");
    EXPECT_EQ(info.m_Duration, "0:01:30");
    auto t = Texts(info);
    EXPECT_EQ(t[std::pair(7, 1)], "DSP Channel");
    EXPECT_EQ(t[std::pair(6, 2)], "Unsorted");
    EXPECT_EQ(Cell(info, 6, 2)->m_Span, 2);
    EXPECT_EQ(t[std::pair(6, 10)], "Unit d");
    EXPECT_EQ(t[std::pair(7, 3)], "Wf");
    EXPECT_EQ(t[std::pair(8, 1)], "sig001");
    EXPECT_EQ(t[std::pair(9, 1)], "2"); // no name: the number
    EXPECT_EQ(t[std::pair(10, 1)], "third");
    EXPECT_EQ(t[std::pair(8, 2)], "10");
    EXPECT_EQ(t[std::pair(8, 4)], "250");
    EXPECT_EQ(t[std::pair(8, 5)], "250");
    EXPECT_EQ(t[std::pair(8, 3)], ""); // zero count: an empty plain cell
    EXPECT_EQ(Cell(info, 8, 3)->m_Look, FileInfoLook::Plain);
    EXPECT_EQ(t[std::pair(10, 10)], "7");
    EXPECT_EQ(Cell(info, 8, 5)->m_Color, MakeColor(255, 204, 204));
    // Events from row n + 9.
    EXPECT_EQ(t[std::pair(12, 1)], "Events");
    EXPECT_EQ(t[std::pair(12, 2)], "Ts");
    const std::vector<std::pair<std::string, std::string>> events = {
        {"1", "3"}, {"Strobed", "40"}, {"Start", "1"}, {"Stop", "1"}, {"a/d_01", "5"}, {"a/d_02", "6"}};
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ((t[std::pair(13 + static_cast<int>(i), 1)]), events[i].first);
        EXPECT_EQ((t[std::pair(13 + static_cast<int>(i), 2)]), events[i].second);
    }
    EXPECT_EQ(Cell(info, 17, 1)->m_Color, MakeColor(238, 221, 255));
    // The heading stands in row 12 and the six events in rows 13 to 18.
    EXPECT_EQ(info.m_LastRow, 18);
}

TEST(FileInfo, PlxWithTooManyChannelsShowsNoTable)
{
    PlxFixture plx;
    // One more than the 128 channels the table can show. The event count set below shows that the
    // event list is dropped together with the table, while the comment is still read. A negative
    // count is treated in the same way.
    plx.m_SpikeChannels = 129;
    plx.m_EventCounts = {{258, 1}};
    FileInfo info;
    ASSERT_TRUE(Read("a.plx", plx.Bytes(), info));
    EXPECT_EQ(info.m_Comment, "test recording");
    EXPECT_TRUE(info.m_Cells.empty());
    plx.m_SpikeChannels = -1;
    ASSERT_TRUE(Read("a.plx", plx.Bytes(), info));
    EXPECT_TRUE(info.m_Cells.empty());
}

TEST(FileInfo, PlxTextFieldsWithoutZeroAreCutAtTheirEnd)
{
    PlxFixture plx;
    plx.m_Comment = std::string(128, 'c');
    plx.m_SpikeChannels = 1;
    plx.m_ChannelHeaders = {{std::string(32, 'n'), 1}};
    auto bytes = plx.Bytes();
    // The comment fills its 128 bytes from byte 8 to 135 without a closing zero. A reader that
    // looked for the zero alone would run on into this byte and add an A to the text.
    bytes[136] = 0x41; // the A/D frequency right after the comment: not zero
    FileInfo info;
    ASSERT_TRUE(Read("a.plx", bytes, info));
    EXPECT_EQ(info.m_Comment, std::string(128, 'c'));
    EXPECT_EQ((Texts(info)[std::pair(8, 1)]), std::string(32, 'n'));
}

TEST(FileInfo, PlxRefusesWrongMagicOldVersionAndShortHeader)
{
    PlxFixture plx;
    FileInfo info;
    plx.m_Version = 100;
    EXPECT_FALSE(Read("a.plx", plx.Bytes(), info));
    // Back to an accepted version, so the refusals below come from the magic and the length alone.
    plx.m_Version = 105;
    auto bytes = plx.Bytes();
    bytes[0] = 'Q';
    EXPECT_FALSE(Read("a.plx", bytes, info));
    bytes = plx.Bytes();
    // One byte short of the 7504 bytes of a PLX file header.
    bytes.resize(7503);
    EXPECT_FALSE(Read("a.plx", bytes, info));
    // Channel headers that end early leave the numbers as labels.
    plx.m_SpikeChannels = 2;
    plx.m_ChannelHeaders = {{"a", 1}, {"b", 2}};
    bytes = plx.Bytes();
    // Takes the end off the second channel header. The first one is whole and keeps its name.
    bytes.resize(bytes.size() - 10);
    ASSERT_TRUE(Read("a.plx", bytes, info));
    EXPECT_EQ((Texts(info)[std::pair(8, 1)]), "a");
    EXPECT_EQ((Texts(info)[std::pair(9, 1)]), "2");
}

TEST(FileInfo, PlxAllChannelsAndEventsFitTheGrid)
{
    PlxFixture plx;
    plx.m_SpikeChannels = 128;
    for (int j = 0; j < 500; ++j)
        plx.m_EventCounts[j] = 1;
    FileInfo info;
    ASSERT_TRUE(Read("a.plx", plx.Bytes(), info));
    // With n = 128 channels the first event stands in row n + 10 and the last of the 500 events
    // 499 rows further, in row 637, well below the limit of 1000.
    EXPECT_EQ(info.m_LastRow, 128 + 10 + 499);
    for (const FileInfoCell& c : info.m_Cells)
        EXPECT_LT(c.m_Row, 1000);
}

TEST(FileInfo, DdtHeaderAndDuration)
{
    // 4 channels of 16-bit samples, 2000 samples each at 1 kHz: 2 s.
    FileInfo info;
    // The duration comes from the bytes behind the data offset: 16000 / (4 channels x 2 bytes) =
    // 2000 samples, divided by 1000 Hz.
    ASSERT_TRUE(Read("c.DDT", MakeDdtBytes(4, 1000.0, 432, "ddt comment", 4 * 2 * 2000), info));
    EXPECT_EQ(info.m_Comment, "ddt comment");
    EXPECT_EQ(info.m_Frequency, "1000");
    EXPECT_EQ(info.m_Duration, "0:00:02");
    auto t = Texts(info);
    EXPECT_EQ(t[std::pair(6, 1)], "Channels");
    EXPECT_EQ(t[std::pair(6, 2)], "4");
}

TEST(FileInfo, DdtWithoutChannelsOrFrequencyShowsNoHeaderFields)
{
    // Channel count and frequency are both divisors in the duration, so a value of zero or less in
    // these cases suppresses the header fields and the cells. The read itself still succeeds.
    for (auto [channels, frequency] : {std::pair{0, 1000.0}, std::pair{-3, 1000.0}, std::pair{2, 0.0}}) {
        FileInfo info;
        EXPECT_TRUE(Read("c.ddt", MakeDdtBytes(channels, frequency, 432, "x", 100), info));
        EXPECT_TRUE(info.m_Comment.empty());
        EXPECT_TRUE(info.m_Frequency.empty());
        EXPECT_TRUE(info.m_Cells.empty());
    }
    // A data offset past the end gives no duration.
    FileInfo info;
    // The offset of 100000 lies beyond the file, which leaves no data to measure. The frequency
    // does not depend on it and is shown.
    ASSERT_TRUE(Read("c.ddt", MakeDdtBytes(1, 1000.0, 100000, "x", 10), info));
    EXPECT_TRUE(info.m_Duration.empty());
    EXPECT_EQ(info.m_Frequency, "1000");
}

TEST(FileInfo, OtherFilesShowNoHeader)
{
    FileInfo info;
    PlxFixture plx;
    // The bytes are a good PLX file in both calls, so the name alone causes the refusal: the last
    // extension is what counts, and a name without a dot has none.
    EXPECT_FALSE(Read("a.plx.bak", plx.Bytes(), info));
    EXPECT_FALSE(Read("plx", plx.Bytes(), info));
    EXPECT_TRUE(info.m_Cells.empty());
}
