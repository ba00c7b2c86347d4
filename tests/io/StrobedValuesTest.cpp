// Strobed words: the marker fields, the events per word and the position
// variables built from the words of the video tracker.

#include <gtest/gtest.h>

#include "ImportTestUtil.h"
#include "io/import/plexon/StrobedValues.h"

namespace {

// Most tests call ProcessStrobedValues directly on a bare document and look at the markers, events
// and continuous variables it adds; the last one goes through a whole file. In a word, bit 15
// selects the input, bit 14 marks a position, bits 13 to 10 give its index and bits 9 to 0 its
// value.
class StrobedTest : public ImportTest {
protected:
    // At 1000 Hz a tick is one millisecond, so the latency of 75 ms is 75 ticks in the expected
    // times.
    StrobedTest() { m_Doc.m_TimestampFrequency = 1000.0; }

    // ts and words run in parallel, one tick for each word. The options come from m_Plexon, so a
    // test sets them before the call.
    void Process(const std::vector<int32_t>& ts, const std::vector<int32_t>& words, int positionsOnly = 0)
    {
        ProcessStrobedValues(m_Doc, ts, words, positionsOnly, m_Plexon);
    }
    // A missing field gives a text with its name rather than an empty list, so it cannot be taken
    // for a field without values.
    static std::vector<std::string> Field(const CPar& marker, const std::string& name)
    {
        for (const CPar* f : marker.m_SubValues)
            if (f->m_Name == name)
                return f->m_Strings;
        return {"(no field " + name + ")"};
    }

    // Results add up here over several calls within one test; each test starts with a new one.
    CQelDoc m_Doc;
};

TEST_F(StrobedTest, FieldsOfAPositionWord)
{
    m_Plexon.m_PLX_GenerateBitFields = 1;
    // 0x4C64 is 19556: bit 14 is set, (0x4C64 >> 10) & 15 is 3 and the low ten bits are 100. Index
    // 3 is the variable Centroid2_Y.
    Process({500}, {0x4C64});
    ASSERT_EQ(Names(m_Doc.m_Markers), std::vector<std::string>{"Strobed"});
    const CPar& m = *m_Doc.m_Markers[0];
    EXPECT_EQ(m.m_Timestamps, std::vector<int32_t>{500});
    EXPECT_EQ(Field(m, "DIO"), std::vector<std::string>{"19556"});
    EXPECT_EQ(Field(m, "Bit_14"), std::vector<std::string>{"1"});
    EXPECT_EQ(Field(m, "Bits_13_10"), std::vector<std::string>{"3"});
    // Padded with a blank to four characters, the width of the largest value, 1023.
    EXPECT_EQ(Field(m, "Bits_9_0"), std::vector<std::string>{" 100"});
    // One sample 100 of Centroid2_Y at the tick less the latency (75 ms).
    ASSERT_EQ(Names(m_Doc.m_Continuous), std::vector<std::string>{"Centroid2_Y"});
    const CPar& pos = *m_Doc.m_Continuous[0];
    EXPECT_EQ(pos.m_Timestamps, std::vector<int32_t>{425});
    // The index of each fragment's first sample, closed by the total count, so one sample gives 0
    // and 1.
    EXPECT_EQ(pos.m_Ends, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(pos.m_Samples, std::vector<int16_t>{100});
    EXPECT_EQ(pos.m_ADFactor, 1.0);
    EXPECT_EQ(pos.m_Y, 1000.0);
}

TEST_F(StrobedTest, BitFieldsGoUnlessAsked)
{
    Process({500}, {0x4C64});
    const CPar& m = *m_Doc.m_Markers[0];
    ASSERT_EQ(m.m_SubValues.size(), 1u);
    EXPECT_EQ(m.m_SubValues[0]->m_Name, "DIO");
    // The positions were built from the fields all the same.
    EXPECT_EQ(m_Doc.m_Continuous.size(), 1u);
}

TEST_F(StrobedTest, TheSecondInputAndEventsPerWord)
{
    m_Plexon.m_SE_Create = 1;
    // 0x8005 is the value 5 on the second input: bit 15 picks the marker "Strobed_1" and the
    // suffix of the event, and is left out of the number. Bit 14 is clear, so no positions arise.
    Process({10, 20, 30}, {0x8005, 5, 0x8005});
    ASSERT_EQ(Names(m_Doc.m_Markers), (std::vector<std::string>{"Strobed", "Strobed_1"}));
    EXPECT_EQ(Field(*m_Doc.m_Markers[1], "DIO"), (std::vector<std::string>{"00005", "00005"}));
    EXPECT_EQ(m_Doc.m_Markers[1]->m_Timestamps, (std::vector<int32_t>{10, 30}));
    EXPECT_EQ(Field(*m_Doc.m_Markers[0], "DIO"), std::vector<std::string>{"00005"});
    ASSERT_EQ(Names(m_Doc.m_Events), (std::vector<std::string>{"SE00005_1", "SE00005"}));
    EXPECT_EQ(m_Doc.m_Events[0]->m_Timestamps, (std::vector<int32_t>{10, 30}));
    EXPECT_EQ(m_Doc.m_Events[1]->m_Timestamps, std::vector<int32_t>{20});
}

TEST_F(StrobedTest, WordFormatsAndEventNames)
{
    // Format 1 is hexadecimal, 2 octal, and the unknown 7 falls back to decimal. The length is a
    // least width, so 300 is not cut to two digits. Only the low 16 bits count: 0x18005 prints as
    // 0x8005 = 32773.
    struct Case {
        int format, length;
        const char* prefix;
        int word;
        std::string field, event;
    } cases[] = {{0, 5, "SE", 255, "00255", "SE00255"},
                 {1, 4, "SE", 255, "00ff", "SE00ff"},
                 {2, 3, "W", 8, "010", "W010"},
                 {7, 2, "SE", 300, "300", "SE300"},
                 {0, 5, "SE", 0x18005, "32773", "SE32773"},
                 // The width comes from a settings file: at most 32 digits.
                 {0, 1000, "", 1, std::string(31, '0') + "1", std::string(31, '0') + "1"}};
    for (const Case& c : cases) {
        CPlexonImportOptions o;
        o.m_SE_Format = c.format;
        o.m_SE_Length = c.length;
        o.m_SE_Prefix = c.prefix;
        EXPECT_EQ(FormatStrobedWord(c.word, c.format, c.length), c.field);
        EXPECT_EQ(MakeStrobedEventName(c.word, o), c.event);
    }
    EXPECT_EQ(MakeStrobedFieldFormat(1, 4), "%04x");
    // A negative length becomes 0, or the minus sign would end up in the printf format as a flag.
    EXPECT_EQ(MakeStrobedFieldFormat(2, -3), "%00o");
    // The same options must reach both the marker field and the event name when whole words are
    // processed.
    m_Plexon.m_SE_Create = 1;
    m_Plexon.m_SE_Format = 1;
    m_Plexon.m_SE_Length = 4;
    Process({7}, {255});
    EXPECT_EQ(Field(*m_Doc.m_Markers[0], "DIO"), std::vector<std::string>{"00ff"});
    EXPECT_EQ(Names(m_Doc.m_Events), std::vector<std::string>{"SE00ff"});
}

TEST_F(StrobedTest, VideoFramesShareTheirFirstWordsTime)
{
    // No latency, so the ticks below are those of the words themselves.
    m_Plexon.m_Plx_Position_Latency = 0.0;
    // Index 0 value 1 at 100 ms; index 1 value 2 five ms later (same frame);
    // index 0 value 3 fifteen ms after that (a new frame).
    const int x = 0x4000, y = 0x4000 | (1 << 10);
    // The y word at 105 takes the frame's time of 100. The last word has bit 14 clear and adds no
    // sample, though it comes a tick after a position.
    Process({100, 105, 120, 121}, {x | 1, y | 2, x | 3, 0x0007});
    ASSERT_EQ(Names(m_Doc.m_Continuous), (std::vector<std::string>{"Centroid1_X", "Centroid1_Y"}));
    EXPECT_EQ(m_Doc.m_Continuous[0]->m_Timestamps, (std::vector<int32_t>{100, 120}));
    EXPECT_EQ(m_Doc.m_Continuous[0]->m_Samples, (std::vector<int16_t>{1, 3}));
    EXPECT_EQ(m_Doc.m_Continuous[0]->m_Ends, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(m_Doc.m_Continuous[1]->m_Timestamps, std::vector<int32_t>{100});
}

TEST_F(StrobedTest, WordsBeforeTheLatencyGiveNoSamples)
{
    // 75 ms latency: a frame at 50 ms would lie before the recording.
    Process({50, 200}, {0x4000 | 7, 0x4000 | (15 << 10) | 9});
    ASSERT_EQ(Names(m_Doc.m_Continuous), std::vector<std::string>{"Pos_15"});
    EXPECT_EQ(m_Doc.m_Continuous[0]->m_Timestamps, std::vector<int32_t>{125});
}

TEST_F(StrobedTest, NoWords)
{
    Process({}, {});
    EXPECT_TRUE(m_Doc.m_Markers.empty());
    EXPECT_TRUE(m_Doc.m_Continuous.empty());
    // With decoding off, the marker is added even when it is empty; with decoding on, as above,
    // nothing is.
    m_Plexon.m_PlxExtractPositionData = 0;
    Process({}, {});
    ASSERT_EQ(Names(m_Doc.m_Markers), std::vector<std::string>{"Strobed"});
    EXPECT_TRUE(m_Doc.m_Markers[0]->m_Timestamps.empty());
}

TEST_F(StrobedTest, SimpleFormWithoutDecoding)
{
    m_Plexon.m_PlxExtractPositionData = 0;
    m_Plexon.m_SE_Create = 1;
    // Bit 15 stays part of the number, so 0x8005 is 32773 in the one marker. No events come
    // either, although m_SE_Create is set.
    Process({1, 2}, {0x8005, 0x4C64});
    ASSERT_EQ(Names(m_Doc.m_Markers), std::vector<std::string>{"Strobed"});
    EXPECT_EQ(Field(*m_Doc.m_Markers[0], "DIO"), (std::vector<std::string>{"32773", "19556"}));
    EXPECT_TRUE(m_Doc.m_Events.empty());
    EXPECT_TRUE(m_Doc.m_Continuous.empty());
}

TEST_F(StrobedTest, PositionDataOnlyAddsOnlyPositions)
{
    m_Plexon.m_SE_Create = 1;
    // 0xCC64 is 0x4C64 with bit 15 set: the same position on the second input. The last argument
    // holds back the markers, and the events too in spite of m_SE_Create.
    Process({500, 600}, {0x4C64, 0xCC64}, 1);
    EXPECT_TRUE(m_Doc.m_Markers.empty());
    EXPECT_TRUE(m_Doc.m_Events.empty());
    // Both inputs carry positions: two variables of one name.
    EXPECT_EQ(Names(m_Doc.m_Continuous), (std::vector<std::string>{"Centroid2_Y", "Centroid2_Y"}));
}

TEST_F(StrobedTest, AStrobedPlxFileEndsWithUniqueNames)
{
    PlxTestFile f;
    f.events = {{"Strobed", 257}};
    f.Strobed(40000, 0x4C64);
    // Second input, index 3, value 101. It goes to "Strobed_1", so the field of "Strobed" holds
    // only the first and third words.
    f.Strobed(80000, 0xCC65);
    f.Strobed(90000, 0x0010);
    auto doc = Open(Write("strobed.plx", f.Build()));
    ASSERT_TRUE(doc) << Messages();
    EXPECT_EQ(Names(doc->m_Markers), (std::vector<std::string>{"Strobed", "Strobed_1"}));
    EXPECT_EQ(Field(*Find(doc->m_Markers, "Strobed"), "DIO"), (std::vector<std::string>{"19556", "00016"}));
    // Position variables of both inputs, made unique by the document.
    EXPECT_EQ(doc->m_Continuous.size(), 2u);
    // ProcessStrobedValues leaves equal names, as the test before shows, so they are told apart
    // only in the opened document.
    EXPECT_NE(doc->m_Continuous[0]->m_Name, doc->m_Continuous[1]->m_Name);
    EXPECT_TRUE(doc->m_Events.empty() || Find(doc->m_Events, "Strobed") == nullptr);
}

} // namespace
