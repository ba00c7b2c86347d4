// The Plexon .spk reader: chips, time words, losses, frames and names.

#include <gtest/gtest.h>

#include "ImportTestUtil.h"
#include "document/DocReaders.h"
#include "io/import/plexon/SpkReader.h"

namespace {

using W = SpkTestFile;

// The tests build a file in memory with SpkTestFile, write it to disk and open it like a user's
// file. Time runs in steps of 400 ticks, 10 ms at 40,000 Hz: a time word carries a counter from 0
// to 999, and a spike or event word adds its own offset to the latest time. A refused file gives a
// null document and a message, while lesser trouble goes to m_Host.m_DataErrors and keeps the
// document.
class SpkTest : public ImportTest {
protected:
    // Null means that the file was refused. A test that reads more than one file gives the later
    // ones names of their own.
    std::unique_ptr<CQelDoc> Read(const SpkTestFile& f, const std::string& name = "f.spk")
    {
        return Open(Write(name, f.bytes));
    }
};

TEST(SpkChips, ChipAndSlotNumbers)
{
    // The codes do not rise with the chip number: 99 is chip 8 although 101 is chip 0. Unknown
    // codes give -1, and so does -101, so the sign is not dropped.
    const std::pair<int, int> chips[] = {{101, 0}, {108, 1}, {200, 4}, {99, 8}, {400, 12}, {5, -1}, {431, -1}, {-101, -1}};
    for (auto [code, chip] : chips)
        EXPECT_EQ(SpkChipIndex(code), chip) << code;
    // A slot is chip * 32 + channel, so 1363 gives 415 = 12 * 32 + 31, the last one. The name
    // codes have gaps: 532 is slot 128, not 400, so subtracting 132 is not enough for the later
    // chips.
    const std::pair<int, int> slots[] = {{132, 0}, {163, 31}, {532, 128}, {131, -1}, {1347, 399}, {1363, 415}, {1364, -1}};
    for (auto [code, slot] : slots)
        EXPECT_EQ(SpkNameSlot(code), slot) << code;
}

TEST_F(SpkTest, TimeWordsAndALoss)
{
    SpkTestFile f;
    // The first spike stands before any time word, at tick 3. The counter then jumps from 0 to 5,
    // which is a loss too, so that spike is cut; 5 to 6 is regular and lets 2010 stay.
    f.Ver().Tim().Int(101, {W::SpikeWord(1, 3), W::TimeWord(5), W::SpikeWord(1, 10), W::TimeWord(6),
                            W::SpikeWord(1, 50), W::TimeWord(8), W::SpikeWord(1, 5)})
        .Cls();
    auto doc = Read(f);
    ASSERT_TRUE(doc) << Messages();
    // 2000 + 10; 2400 + 50 is cut back at 2400 after the step of 2; 3200 + 5.
    ASSERT_EQ(Names(doc->m_Neurons), std::vector<std::string>{"Chan01"});
    EXPECT_EQ(doc->m_Neurons[0]->m_Timestamps, (std::vector<int32_t>{2010, 3205}));
    EXPECT_EQ(doc->m_TimestampFrequency, 40000.0);
    // A frame ends one tick past its last item, here 3205 + 1.
    EXPECT_EQ(Find(doc->m_Events, "FrameEnd")->m_Timestamps, std::vector<int32_t>{3206});
    EXPECT_GE(doc->m_EndTick, 3206);
    EXPECT_EQ(doc->m_Comment, "PLEXON SPK VERSION 1.0");
}

TEST_F(SpkTest, CounterWrapsAndRepeats)
{
    SpkTestFile f;
    // 998 -> 1 is a step of 3 (a loss); 1 -> 2 regular; 2 -> 2 a step of 1000.
    f.Ver().Tim().Int(101, {W::TimeWord(998), W::TimeWord(1), W::SpikeWord(2, 0), W::TimeWord(2),
                            W::SpikeWord(2, 1), W::TimeWord(2), W::SpikeWord(2, 7)});
    auto doc = Read(f);
    ASSERT_TRUE(doc) << Messages();
    // The counter runs modulo 1000, so 998 to 1 is 3 steps, not -997. Time goes from 399,200 to
    // 400,400.
    const int32_t t1 = 998 * 400 + 3 * 400; // 400400
    // The repeat cuts back to the last regular time, t1 + 400: the spike at
    // t1 + 401 goes, the one after the repeat stays.
    const int32_t t2 = t1 + 400 + 1000 * 400;
    // A repeated counter value counts as a full turn, not as a step of 0: 400,800 + 400,000 =
    // 800,800, so the last spike lands on 800,807.
    EXPECT_EQ(doc->m_Neurons[0]->m_Timestamps, (std::vector<int32_t>{t1, t2 + 7}));
    EXPECT_EQ(Find(doc->m_Events, "FrameEnd")->m_Timestamps, std::vector<int32_t>{t2 + 8});
}

TEST_F(SpkTest, LostRecordsCutChipZerosEventsToo)
{
    SpkTestFile f;
    f.Ver().Tim().Int(101, {W::TimeWord(1), W::EventWord(3, 4), W::SpikeWord(0, 9), W::TimeWord(2)});
    f.Int(108, {W::TimeWord(1), W::SpikeWord(0, 1), W::EventWord(2, 2)}); // chip 1's events do not count
    // Word 0 is not 1: a loss, cut back at the last regular time (800).
    f.Int(101, {W::EventWord(3, 300), W::SpikeWord(0, 301), W::TimeWord(3)}, 0);
    auto doc = Read(f);
    ASSERT_TRUE(doc) << Messages();
    // The step from 2 to 3 is regular in itself, so only the record's word 0 brings the cut. The
    // event at 800 + 300 = 1100 and the spike at 1101 both go, and 404 and 409 lie before the cut.
    EXPECT_EQ(Find(doc->m_Events, "Event03")->m_Timestamps, std::vector<int32_t>{404});
    EXPECT_EQ(Find(doc->m_Events, "Event02"), nullptr);
    // Spike words of channel 0 on chips 0 and 1: two Chan00, made unique.
    ASSERT_EQ(doc->m_Neurons.size(), 2u);
    EXPECT_NE(doc->m_Neurons[0]->m_Name, doc->m_Neurons[1]->m_Name);
    EXPECT_EQ(doc->m_Neurons[0]->m_Timestamps, std::vector<int32_t>{409});
}

TEST_F(SpkTest, FramesAndTheFrameIntervals)
{
    SpkTestFile f;
    f.Ver().Tim().Int(101, {W::TimeWord(1), W::SpikeWord(4, 5)});
    // The counter starts afresh with the frame, so this 0 is the frame's own start and not a turn
    // of 1000 steps: the spike is at 40405 + 6 = 40411.
    f.Tim().Int(101, {W::TimeWord(0), W::SpikeWord(4, 6)});
    f.Tim().Cls();
    auto doc = Read(f);
    ASSERT_TRUE(doc) << Messages();
    // Frame 1 ends at 406; frame 2 starts 40,000 after 405 and ends after
    // 40405 + 6; frame 3 starts 40,000 after that and is empty.
    EXPECT_EQ(Find(doc->m_Events, "FrameStart")->m_Timestamps, (std::vector<int32_t>{0, 40405, 80411}));
    EXPECT_EQ(Find(doc->m_Events, "FrameEnd")->m_Timestamps, (std::vector<int32_t>{406, 40412, 80412}));
    // The intervals pair each frame's start with its end. The empty third frame still gets one, a
    // single tick long.
    const CPar* frame = Find(doc->m_Intervals, "Frame");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->m_Timestamps, (std::vector<int32_t>{0, 40405, 80411}));
    EXPECT_EQ(frame->m_Ends, (std::vector<int32_t>{406, 40412, 80412}));
    EXPECT_EQ(Find(doc->m_Neurons, "Chan04")->m_Timestamps, (std::vector<int32_t>{405, 40411}));

    SpkTestFile none;
    // With no TIM record there is no start to pair, so "Frame" exists but stays empty. FrameEnd is
    // still written one past the last spike: 3 * 400 + 1 + 1 = 1202.
    none.Ver().Int(101, {W::TimeWord(3), W::SpikeWord(1, 1)});
    auto noFrames = Read(none, "none.spk");
    ASSERT_TRUE(noFrames) << Messages();
    EXPECT_TRUE(Find(noFrames->m_Intervals, "Frame")->m_Timestamps.empty());
    EXPECT_EQ(Find(noFrames->m_Events, "FrameEnd")->m_Timestamps, std::vector<int32_t>{1202});
    EXPECT_TRUE(Find(noFrames->m_Events, "FrameStart")->m_Timestamps.empty());
    // Before any frame the chips start from zero.
    EXPECT_EQ(noFrames->m_Neurons[0]->m_Timestamps, std::vector<int32_t>{1201});
}

TEST_F(SpkTest, NamesCommentsAndChipTwelve)
{
    SpkTestFile f;
    // The version is cut to 24 bytes and the parts are joined by spaces: 24 + 1 + 5 + 1 = 31
    // characters. The c's then fill the comment up to its limit of 127.
    f.Ver("VERSION TEXT LONGER THAN TWENTY-FOUR BYTES").Cmt("first").Cmt(std::string(300, 'c'));
    // Code 133 is slot 1, chip 0 channel 1, and 1363 is slot 415, chip 12 channel 31. The INT
    // records below reach the same chips through 101 and 400, so a name finds its neuron only
    // while both code tables agree.
    f.Lnt({{"LeftHippo", 133}, {"Twelve", 1363}});
    f.Tim().Int(101, {W::TimeWord(0), W::SpikeWord(1, 1)}).Int(400, {W::TimeWord(0), W::SpikeWord(31, 2)});
    auto doc = Read(f);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_EQ(doc->m_Comment.size(), 127u);
    EXPECT_EQ(doc->m_Comment.substr(0, 31), "VERSION TEXT LONGER THAN first ");
    EXPECT_EQ(Find(doc->m_Neurons, "LeftHippo")->m_Timestamps, std::vector<int32_t>{1});
    EXPECT_EQ(Find(doc->m_Neurons, "Twelve")->m_Timestamps, std::vector<int32_t>{2});
}

TEST_F(SpkTest, RefusedRecords)
{
    struct Case {
        SpkTestFile file;
        const char* message;
    };
    std::vector<Case> cases;
    cases.push_back({SpkTestFile(), "Incorrect chip number"});
    cases.back().file.Ver().Int(5, {W::TimeWord(1)});
    cases.push_back({SpkTestFile(), "Incorrect chip number"});
    cases.back().file.Ver().Int(431, {W::TimeWord(1)});
    cases.push_back({SpkTestFile(), "Incorrect channel in LNT"});
    cases.back().file.Ver().Lnt({{"x", 100}});
    cases.push_back({SpkTestFile(), "Record 1: Invalid record length"});
    // Records are counted from 0, so the CMT after VER is record 1. The explicit length of 4 keeps
    // the tag's closing zero, which a plain literal would lose on its way into a std::string.
    cases.back().file.Ver().Record(std::string("CMT\0", 4), 32001, 0, "");
    cases.push_back({SpkTestFile(), "Record 0: Invalid record length"});
    cases.back().file.Record(std::string("VER\0", 4), -1, 0, "");
    int i = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(Read(c.file, "r" + std::to_string(i++) + ".spk"), nullptr) << c.message;
        EXPECT_EQ(LastMessage(), c.message);
    }
    EXPECT_EQ(Open(Write("tiny.spk", "VER\0ab")), nullptr);
    EXPECT_EQ(LastMessage(), "File is too short to be a valid SPK file");
}

TEST_F(SpkTest, AShortRecordStopsWithAReportAndKeepsTheRest)
{
    SpkTestFile f;
    f.Ver().Tim().Int(101, {W::TimeWord(0), W::SpikeWord(1, 1)});
    // The header claims a length of 200, but three bytes follow. The spike read before it must
    // survive.
    f.bytes.Text("INT", 4).Int16(200).Int16(101).Bytes("abc");
    auto doc = Read(f);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_EQ(doc->m_Neurons[0]->m_Timestamps, std::vector<int32_t>{1});
    ASSERT_EQ(m_Host.m_DataErrors.size(), 1u);
    EXPECT_NE(m_Host.m_DataErrors[0].find("the file ends inside the record"), std::string::npos);
}

TEST_F(SpkTest, TicksPast32BitsAreReportedNotWrapped)
{
    // At about 440,000 ticks a frame, 4,900 frames come to some 2,156,000,000, past what int32_t
    // holds, so the running time needs a wider type until it is checked.
    SpkTestFile f;
    f.Ver();
    // Each frame moves the time by 400,400 ticks plus the gap of 40,000.
    for (int frame = 0; frame < 4900; ++frame)
        f.Tim().Int(101, {W::TimeWord(999), W::TimeWord(0)});
    // Only this spike is reported. Frame marks beyond the range add no error of their own, or the
    // list would hold more than one.
    f.Int(101, {W::SpikeWord(3, 1)});
    auto doc = Read(f);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_TRUE(doc->m_Neurons.empty() || doc->m_Neurons[0]->m_Timestamps.empty());
    ASSERT_EQ(m_Host.m_DataErrors.size(), 1u);
    EXPECT_NE(m_Host.m_DataErrors[0].find("Timestamp for channel 3 at file position"), std::string::npos);
    EXPECT_NE(m_Host.m_DataErrors[0].find("exceeds 2147483647 and cannot be imported\r\n"), std::string::npos);
    // A tick wrapped to 32 bits would show up here as a negative number.
    for (const CPar* var : doc->m_Events)
        for (int32_t t : var->m_Timestamps)
            EXPECT_GE(t, 0);
    EXPECT_EQ(doc->m_EndTick, 2147483647);
}

TEST_F(SpkTest, AnotherKindOfSpkFileGoesToTheAlphaOmegaReader)
{
    std::string seen;
    // The return value of 1 counts as success, which is why Open gives a document although nothing
    // was read into it.
    RegisterDocReader(ReaderKind::AlphaOmegaSpk, [&seen](CQelDoc&, const std::string& path, const ImportOptions&) {
        seen = path;
        return 1;
    });
    const std::string path = Write("ao.spk", "ALPHA OMEGA SPK DATA");
    EXPECT_NE(Open(path), nullptr);
    EXPECT_EQ(seen, path);
    // The registered lambda refers to the local variable seen, so it must be gone before the test
    // returns. The checks above are EXPECT, not ASSERT, so that a failure still gets here.
    RegisterDocReader(ReaderKind::AlphaOmegaSpk, nullptr);
}

TEST_F(SpkTest, EveryTruncationReadsOrRefusesCleanly)
{
    // All the record kinds used in these tests are here, over two frames and two chips, so the
    // cuts fall inside each kind.
    SpkTestFile f;
    f.Ver().Cmt("c").Lnt({{"n", 133}}).Tim().Int(101, {W::TimeWord(1), W::SpikeWord(1, 1), W::EventWord(2, 3)});
    f.Tim().Int(108, {W::TimeWord(7), W::SpikeWord(9, 9)}).Cls();
    const std::string whole = f.bytes.Str();
    for (size_t n = 0; n <= whole.size(); ++n) {
        // Without this a message from an earlier length would hide a refusal that reports nothing.
        m_App.m_Messages.clear();
        auto doc = Open(Write("cut.spk", whole.substr(0, n)));
        if (!doc) {
            EXPECT_FALSE(m_App.m_Messages.empty()) << n;
        }
    }
}

} // namespace
