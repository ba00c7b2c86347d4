// The Stranger .str reader and writer: the layout byte by byte, the round
// trip, and the damaged files the reader refuses.
#include "io/export/StrangerWriter.h"
#include "io/import/StrangerReader.h"
#include "io/StrangerLayout.h"
#include "document/DataFile.h"
#include "io/BinaryReader.h"
#include "tests/io/ImportTestUtil.h"

namespace {

using namespace stranger;

// One variable of a hand-built file. The kind goes into the header as given, so a test can also
// write kinds the reader does not know.
struct StrVar {
    std::string name;
    int32_t kind;
    std::vector<int32_t> ticks; // intervals: starts then ends
};

// Stands for "no override". Zero, small negative and huge numbers stay free for use as damaged
// counts and offsets; only INT32_MIN itself cannot be tried.
constexpr int32_t kAsLaidOut = INT32_MIN;

// A file as the layout says; counts and offsets as laid out unless given.
CBinaryFileBuilder StrangerBytes(const std::vector<StrVar>& vars, int32_t magic = kWrittenMagic, int32_t tick = 25,
                                 int32_t countOverride = kAsLaidOut, int32_t offsetOverride = kAsLaidOut)
{
    CBinaryFileBuilder b;
    // The order and widths are the layout itself: 4 + 128 + 6 * 4 = 156 bytes, counting the two
    // zeros on the next line. A changed width would shift all that follows.
    b.Int32(magic).Text("comment", 128).Int32(tick).Int32(0).Int32(4000).Int32(static_cast<int32_t>(vars.size()));
    b.Int32(0).Int32(0);
    // The data starts behind all the variable headers: at 156 + 56 = 212 for one variable, at 324
    // for three.
    int32_t offset = static_cast<int32_t>(kFileHeaderSize + kVarHeaderSize * vars.size());
    for (const StrVar& v : vars) {
        // An interval is one item made of two values, so {10, 30, 20, 40} counts as 2 items of 8
        // bytes.
        const int32_t n = static_cast<int32_t>(v.kind == kInterval ? v.ticks.size() / 2 : v.ticks.size());
        b.Text(v.name, 32).Int32(v.kind).Int32(countOverride != kAsLaidOut ? countOverride : n);
        b.Int32(offsetOverride != kAsLaidOut ? offsetOverride : offset).Int32(v.kind == kInterval ? 8 : 4).Int32(0).Int32(0);
        // Moves on by the bytes really written, whatever the overrides say, so an override damages
        // the header field and not the data.
        offset += static_cast<int32_t>(v.ticks.size() * 4);
    }
    // Must keep the order of the headers, since the offsets were added up in that order.
    for (const StrVar& v : vars)
        for (int32_t t : v.ticks)
            b.Int32(t);
    return b;
}

// Damaged files come from StrangerBytes and intact ones from the exporter as well, so the reader
// is checked against the layout and not just against its own writer.
class StrangerFileTest : public ImportTest {
protected:
    std::unique_ptr<CQelDoc> Read(const CBinaryFileBuilder& bytes)
    {
        return Open(Write("f.str", bytes), 1);
    }
};

TEST_F(StrangerFileTest, WritesTheLayoutAndReadsItBack)
{
    auto doc = EmptyDoc(40000.0);
    doc->m_StartTick = 0;
    doc->m_EndTick = 9000;
    doc->m_Comment = std::string(200, 'c');
    // Longer than its field, like the comment above. The comment keeps 127 characters of its 128
    // bytes, but a name may fill all 32 with no closing zero, so reading it must stop at the
    // field's width.
    const std::string longName(40, 'n');
    doc->m_Neurons = {Timestamps(longName.c_str(), {10, 20}), Timestamps("sig002a", {5})};
    doc->m_Events = {Timestamps("Start", {100, 200, 300})};
    doc->m_Intervals = {Intervals("AllFile", {0}, {9000}), Intervals("Trials", {100, 500}, {400, 900})};
    const std::string path = PathOf("out.str");
    ASSERT_EQ(ExportStrangerFile(*doc, path), 1);
    EXPECT_TRUE(m_App.m_Messages.empty()) << Messages();

    CQelMemorySink bytes;
    // Written a second time, into memory, to look at the fields; the file on disk serves the round
    // trip further down.
    WriteStrangerFile(*doc, bytes);
    CQelMemorySource src(bytes.m_Bytes.data(), bytes.m_Bytes.size());
    CBinaryReader r(src);
    const CBinaryRecord h = r.ReadRecord(kFileHeaderSize);
    EXPECT_EQ(h.Int32At(kMagic), 270153200);
    EXPECT_EQ(h.Int32At(kTickMicroseconds), 25);
    EXPECT_EQ(h.Int32At(kVarCount), 4); // "AllFile" is left out
    EXPECT_EQ(h.TextAt(kComment, kCommentSize), std::string(127, 'c'));
    // The reads run on from the file header, so their order matters. The headers come as neurons,
    // events, intervals: vh[2] is "Start" and vh[3] is "Trials".
    std::vector<CBinaryRecord> vh;
    for (int i = 0; i < 4; ++i)
        vh.push_back(r.ReadRecord(kVarHeaderSize));
    EXPECT_EQ(vh[0].TextAt(kName, 32), std::string(32, 'n'));
    EXPECT_EQ(vh[2].Int32At(kKind), kEvent);
    EXPECT_EQ(vh[3].Int32At(kKind), kInterval);
    EXPECT_EQ(vh[3].Int32At(kItemBytes), 8);
    // "Trials" lies behind the 6 ticks of the others: 156 + 224 + 24 = 404. Its two intervals add
    // 16 bytes, which makes the file 420 long.
    EXPECT_EQ(vh[3].Int32At(kDataOffset), 156 + 4 * 56 + 4 * (2 + 1 + 3));
    EXPECT_EQ(static_cast<int64_t>(bytes.m_Bytes.size()), 156 + 4 * 56 + 4 * (2 + 1 + 3) + 16);

    auto back = Open(path, 1);
    ASSERT_TRUE(back);
    EXPECT_DOUBLE_EQ(back->m_TimestampFrequency, 40000.0);
    EXPECT_EQ(back->m_Comment, std::string(127, 'c'));
    // The name comes back cut, so a search for longName would find nothing.
    ASSERT_TRUE(Find(back->m_Neurons, std::string(32, 'n')));
    EXPECT_EQ(Find(back->m_Neurons, std::string(32, 'n'))->m_Timestamps, (std::vector<int32_t>{10, 20}));
    EXPECT_EQ(Find(back->m_Events, "Start")->m_Timestamps, (std::vector<int32_t>{100, 200, 300}));
    const CPar* trials = Find(back->m_Intervals, "Trials");
    ASSERT_TRUE(trials);
    EXPECT_EQ(trials->m_Timestamps, (std::vector<int32_t>{100, 500}));
    EXPECT_EQ(trials->m_Ends, (std::vector<int32_t>{400, 900}));
    EXPECT_TRUE(Find(back->m_Intervals, "AllFile")); // made again by the import
    EXPECT_EQ(back->m_EndTick, 9001); // one past the "AllFile" the import adds
}

TEST_F(StrangerFileTest, TickDurationInWholeMicroseconds)
{
    // 1,000,000 / 30,000 = 33.33 microseconds is stored as 33, which reads back as 30303.03 Hz.
    // The export still succeeds and only warns, though times in seconds come back 1% short.
    auto doc = EmptyDoc(30000.0);
    doc->m_EndTick = 100;
    doc->m_Neurons = {Timestamps("a", {1})};
    ASSERT_EQ(ExportStrangerFile(*doc, PathOf("30k.str")), 1);
    EXPECT_NE(LastMessage().find("tick of 33 microseconds"), std::string::npos) << Messages();
    auto back = Open(PathOf("30k.str"), 1);
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->m_TimestampFrequency, 30303.03, 0.01);

    // A tick would last 0.5 or 0.67 microseconds. The second would round to 1, so a test for a
    // rounded duration of 0 would not catch both.
    for (double f : {2000000.0, 1500000.0}) {
        doc->m_TimestampFrequency = f;
        EXPECT_EQ(ExportStrangerFile(*doc, PathOf("fast.str")), 0) << f;
        EXPECT_NE(LastMessage().find("at most 1 MHz"), std::string::npos);
    }
    // A refused export must leave no file behind.
    EXPECT_FALSE(std::filesystem::exists(PathOf("fast.str")));
    // With a valid rate again, the failure below can only come from the missing folder.
    doc->m_TimestampFrequency = 40000.0;
    EXPECT_EQ(ExportStrangerFile(*doc, PathOf("no/such/folder.str")), 0);
    EXPECT_EQ(LastMessage(), "Unable to open file " + PathOf("no/such/folder.str"));
}

TEST_F(StrangerFileTest, HeaderChecks)
{
    const std::vector<StrVar> one = {{"n1", kNeuron, {1, 2, 3}}};
    struct Case {
        const char* what;
        CBinaryFileBuilder bytes;
        const char* message; // empty: accepted
    };
    CBinaryFileBuilder tooShort;
    // 4 + 100 = 104 bytes, less than the 156 of the file header.
    tooShort.Int32(kWrittenMagic).Zeros(100);
    CBinaryFileBuilder truncatedHeaders = StrangerBytes(one);
    // Three headers need 156 + 168 = 324 bytes, but the file has 156 + 56 + 12 = 224.
    truncatedHeaders.Patch<int32_t>(kVarCount, 3);
    // Each message is a part of the expected text. In the "huge count" case 0x7fffffff items of 4
    // bytes would wrap to -4 in 32 bits and could pass for a fit, so the range check cannot rest
    // on a 32-bit product.
    const std::vector<Case> cases = {
        {"magic 270,153,999", StrangerBytes(one, 270153999), ""},
        {"magic 270,154,000", StrangerBytes(one, 270154000), "Invalid Stranger file."},
        {"short file", tooShort, "File is too short to be a valid Stranger data file"},
        {"tick 0", StrangerBytes(one, kWrittenMagic, 0), "Invalid Stranger file: the tick duration"},
        {"tick -5", StrangerBytes(one, kWrittenMagic, -5), "Invalid Stranger file: the tick duration"},
        {"more headers than bytes", truncatedHeaders, "Unable to read var headers"},
        {"count past the end", StrangerBytes(one, kWrittenMagic, 25, 1000000), "lie outside the file"},
        {"huge count", StrangerBytes(one, kWrittenMagic, 25, 0x7fffffff), "lie outside the file"},
        {"negative count", StrangerBytes(one, kWrittenMagic, 25, -3), "lie outside the file"},
        {"offset past the end", StrangerBytes(one, kWrittenMagic, 25, kAsLaidOut, 1 << 30), "lie outside the file"},
        {"negative offset", StrangerBytes(one, kWrittenMagic, 25, kAsLaidOut, -8), "lie outside the file"},
    };
    for (const Case& c : cases) {
        // LastMessage must belong to this case and not to the one before.
        m_App.m_Messages.clear();
        auto doc = Read(c.bytes);
        if (*c.message == '\0') {
            ASSERT_TRUE(doc) << c.what << ": " << Messages();
            EXPECT_EQ(Find(doc->m_Neurons, "n1")->m_Timestamps, (std::vector<int32_t>{1, 2, 3}));
        } else {
            EXPECT_FALSE(doc) << c.what;
            EXPECT_NE(LastMessage().find(c.message), std::string::npos) << c.what << ": " << Messages();
        }
    }
}

TEST_F(StrangerFileTest, OtherKindsAreSkipped)
{
    // The skipped variable still takes up 8 bytes, so "ev" lies at 324 + 8 = 332. The reader has
    // to go by each header's offset and not by the data it has used so far.
    auto doc = Read(StrangerBytes({{"odd", 3, {7, 8}}, {"ev", kEvent, {4}}, {"iv", kInterval, {10, 30, 20, 40}}}));
    ASSERT_TRUE(doc) << Messages();
    EXPECT_FALSE(doc->FindVariable("odd"));
    EXPECT_EQ(Find(doc->m_Events, "ev")->m_Timestamps, (std::vector<int32_t>{4}));
    EXPECT_EQ(Find(doc->m_Intervals, "iv")->m_Ends, (std::vector<int32_t>{20, 40}));
}

} // namespace
