// DataWave record files built record by record: Discovery spikes, samples,
// positions and markers, WorkBench event trains, Autocut units, sampled
// channels, markers, flags and messages, and how each reader hands the
// other's files over.
#include "io/import/datawave/DataWaveReader.h"
#include "document/DataFile.h"
#include "document/ReaderKind.h"
#include "platform/Format.h"
#include "tests/import/VendorFiles.h"
#include "tests/io/ImportTestUtil.h"

namespace {

// A record body of n bytes with fields written at their offsets.
class BodyBuilder {
public:
    // The body starts as zeros, so a field that a test leaves unset reads as 0. Tests use this for
    // blank text fields, cluster 0 and silent samples.
    explicit BodyBuilder(size_t n) { m_B.Zeros(n); }
    // T sets the width of the field, so callers name it. A bare literal such as 10 would deduce
    // int and patch four bytes, running over the two bytes after a 16-bit field.
    template <class T>
    BodyBuilder& At(size_t offset, T value)
    {
        m_B.Patch<T>(offset, value);
        return *this;
    }
    // Writes the characters without a terminating zero. In a longer field the zeros of the body
    // end the text; "Ab" at offset 4 of a 6-byte body runs right up to its end.
    BodyBuilder& Text(size_t offset, const std::string& text)
    {
        for (size_t i = 0; i < text.size(); ++i)
            m_B.Patch<uint8_t>(offset + i, static_cast<uint8_t>(text[i]));
        return *this;
    }
    const CBinaryFileBuilder& Bytes() const { return m_B; }

private:
    CBinaryFileBuilder m_B;
};

// The static helpers lay out two kinds of file, and a test appends records to them. Body sizes
// passed to BodyBuilder match the described sizes except where a test is about a mismatch.
class DataWaveTest : public ImportTest {
protected:
    // Returns null when the importer returns 0, so a test for a null document is a test for
    // refusal. The discovery flag picks the entry function, not the kind of file, which lets a
    // test give a reader the other's file.
    std::unique_ptr<CQelDoc> Read(const DataWaveTestFile& f, const CDataWaveOptions& o = {}, bool discovery = true)
    {
        // Kept in a local variable because the source is given a pointer into these bytes, which
        // must stay valid until the import returns.
        const CBinaryFileBuilder bytes = f.Build();
        CQelMemorySource source(bytes.Data().data(), bytes.Size());
        auto doc = std::make_unique<CQelDoc>();
        const int read = discovery ? ImportDataWaveCut(*doc, source, "rec.cut", o)
                                   : ImportWorkBenchAct(*doc, source, "rec.act", o);
        return read ? std::move(doc) : nullptr;
    }
    static DataWaveTestFile Discovery(const std::string& application = "Discovery")
    {
        DataWaveTestFile f;
        f.application = application;
        // An 'R' body is a 66-byte header and 200 bytes of samples, room for 100 of 16 bits. A 'T'
        // body is a 4-byte time and 900 bytes of text fields. The descriptor cut test depends on
        // there being seven descriptors here, so adding one changes its numbers.
        f.Describe('S', 6).Describe('E', 6).Describe('U', 6).Describe('R', 66 + 200).Describe('P', 8).Describe('B', 6).Describe('T', 904);
        return f;
    }
    // At returns an lvalue reference to the temporary. The move takes the buffer over into the
    // returned value before the temporary dies, where a plain return would copy it.
    static BodyBuilder Spike(int32_t time, int cluster) { return std::move(BodyBuilder(6).At<int32_t>(0, time).At<int16_t>(4, static_cast<int16_t>(cluster))); }
    static DataWaveTestFile WorkBench()
    {
        DataWaveTestFile f;
        f.workBenchByte = 3;
        f.comment1 = "First";
        // The tab is deliberate: the event train test expects it to come out as a space in the
        // document comment.
        f.comment2 = "Sec\tond";
        f.Describe('A', 600).Describe('B', 600).Describe(0xF0, 20).Describe(0xF2, 8);
        return f;
    }
    // The 16-bit value at offset 4 selects the kind of an 'A' or 'B' record, and 10 is an event.
    // Its time is read from offset 10, not from offset 0, which stays zero here.
    static BodyBuilder Event(int32_t time, int channel, int cluster)
    {
        return std::move(BodyBuilder(600).At<int16_t>(4, 10).At<int32_t>(10, time).At<int16_t>(14, static_cast<int16_t>(channel)).At<int16_t>(16, static_cast<int16_t>(cluster)));
    }
};

TEST_F(DataWaveTest, DiscoverySpikesOfProbesAndClusters)
{
    for (const auto& [application, unsorted] : {std::pair{"Discovery", 1}, std::pair{"", 0}}) {
        DataWaveTestFile f = Discovery(application);
        // The 'S' and 'E' records share probe 3 and cluster 2, so they must merge into one train,
        // nr_03_2. The 'U' record has cluster 0, and its train exists only when unsorted units are
        // imported.
        f.Record('S', 3, Spike(100, 2).Bytes()).Record('E', 3, Spike(200, 2).Bytes()).Record('U', 4, Spike(150, 0).Bytes());
        CDataWaveOptions o;
        o.m_Unsorted = unsorted;
        auto doc = Read(f, o);
        ASSERT_TRUE(doc) << Messages();
        // Record times are taken as ticks of this frequency without scaling, so 100 in the file is
        // 100 in the train.
        EXPECT_DOUBLE_EQ(doc->m_TimestampFrequency, 10000.0);
        EXPECT_EQ(Find(doc->m_Neurons, "nr_03_2")->m_Timestamps, (std::vector<int32_t>{100, 200}));
        EXPECT_EQ(Find(doc->m_Neurons, "nr_04_0") != nullptr, unsorted == 1);
        // The end must lie past the last spike, at tick 200.
        EXPECT_GE(doc->m_EndTick, 201);
    }
}

TEST_F(DataWaveTest, DiscoverySamplesPositionsAndMarkers)
{
    DataWaveTestFile f = Discovery();
    // A block of 100 samples at 10000 per second lasts 100 ticks, so the block at 1100 starts just
    // where the one at 1000 ends, and the two join without a gap.
    for (int32_t start : {1000, 1100}) {
        BodyBuilder r(266);
        r.At<int32_t>(0, start).At<int16_t>(6, 100).At<int32_t>(8, 10000).At<float>(12, 0.002f);
        for (int i = 0; i < 100; ++i)
            r.At<int16_t>(66 + 2 * static_cast<size_t>(i), static_cast<int16_t>(start + i));
        f.Record('R', 5, r.Bytes());
    }
    // The last coordinate byte is 255 to show that the bytes are read as unsigned; a signed read
    // would give -1 in y2_pos.
    f.Record('P', 0, BodyBuilder(8).At<int32_t>(0, 50).At<uint8_t>(4, 1).At<uint8_t>(5, 2).At<uint8_t>(6, 3).At<uint8_t>(7, 255).Bytes());
    f.Record('B', 0, BodyBuilder(6).At<int32_t>(0, 60).Text(4, "Ab").Bytes());
    f.Record('T', 7, BodyBuilder(904).At<int32_t>(0, 70).Text(4, "12").Text(4 + 90, "go").Bytes());
    // No text in any field: this record must add no marker, which is why Tr_Marker holds the time
    // 70 alone.
    f.Record('T', 7, BodyBuilder(904).At<int32_t>(0, 80).Bytes());
    auto doc = Read(f);
    ASSERT_TRUE(doc) << Messages();
    CPar* ad = Find(doc->m_Continuous, "ad_05");
    ASSERT_TRUE(ad);
    EXPECT_EQ(ad->m_Samples.size(), 200u);
    // Sample 150 is number 50 of the second block: 1100 + 50.
    EXPECT_EQ(ad->m_Samples[150], 1150);
    EXPECT_DOUBLE_EQ(ad->m_Y, 10000.0);
    // The 0.002 in the header comes out multiplied by 1000. The comparison is a near one because
    // 0.002f is not exactly 0.002.
    EXPECT_NEAR(ad->m_ADFactor, 2.0, 1e-6);
    CPar* y2 = Find(doc->m_Continuous, "y2_pos");
    ASSERT_TRUE(y2);
    EXPECT_EQ(y2->m_Samples, (std::vector<int16_t>{255}));
    EXPECT_EQ(y2->m_Timestamps, (std::vector<int32_t>{50}));
    CPar* ev = Find(doc->m_Markers, "Ev_Marker");
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->m_SubValues[0]->m_Strings, (std::vector<std::string>{"Ab"}));
    CPar* tr = Find(doc->m_Markers, "Tr_Marker");
    ASSERT_TRUE(tr);
    EXPECT_EQ(tr->m_Timestamps, (std::vector<int32_t>{70}));
    std::vector<std::string> fields;
    for (const CPar* field : tr->m_SubValues)
        fields.push_back(field->m_Name);
    // Fields without text are dropped but the rest keep their numbers. Fields are 30 bytes apart,
    // so the text at 4 + 90 belongs to Field3.
    EXPECT_EQ(fields, (std::vector<std::string>{"Probe", "Field0", "Field3"}));
    // Padded to the widest number, which has one digit.
    EXPECT_EQ(tr->m_SubValues[0]->m_Strings, (std::vector<std::string>{"7"}));
    EXPECT_EQ(tr->m_SubValues[2]->m_Strings, (std::vector<std::string>{"go"}));
}

TEST_F(DataWaveTest, DiscoveryStopsAtUnknownTypesAndBadClusters)
{
    for (int warn : {0, 1}) {
        DataWaveTestFile f = Discovery();
        f.Record('S', 1, Spike(10, 1).Bytes());
        // Written as raw bytes because 'Z' has no descriptor, so its body length is unknown to the
        // reader. What was read before it is kept.
        f.records.UInt8('Z').UInt8(0).Zeros(10);
        CDataWaveOptions o;
        o.m_NoWarning = warn;
        // Messages pile up over both rounds of the loop, so the check is on the growth and not on
        // the total.
        const size_t before = m_App.m_Messages.size();
        auto doc = Read(f, o);
        ASSERT_TRUE(doc);
        EXPECT_TRUE(Find(doc->m_Neurons, "nr_01_1"));
        EXPECT_EQ(m_App.m_Messages.size(), before + (warn == 1 ? 0 : 1));
        if (warn == 0) {
            // 90 is the character code of 'Z'.
            EXPECT_NE(LastMessage().find("Warning: unknown UFF type 90"), std::string::npos);
        }
    }
    DataWaveTestFile bad = Discovery();
    // The good spike at 30 follows the bad cluster and must be missing from the train: reading
    // stops at the bad record instead of skipping it.
    bad.Record('S', 1, Spike(10, 1).Bytes()).Record('S', 1, Spike(20, 64).Bytes()).Record('S', 1, Spike(30, 1).Bytes());
    auto doc = Read(bad);
    ASSERT_TRUE(doc);
    EXPECT_NE(LastMessage().find("Invalid cluster 64"), std::string::npos);
    EXPECT_EQ(Find(doc->m_Neurons, "nr_01_1")->m_Timestamps, (std::vector<int32_t>{10}));
    EXPECT_GE(doc->m_EndTick, 11);
    // The upper bound shows that the rejected spike at 20 did not move the end of the document.
    EXPECT_LE(doc->m_EndTick, 12);
    DataWaveTestFile none = Discovery();
    auto empty = Read(none);
    ASSERT_TRUE(empty);
    EXPECT_GE(empty->m_EndTick, 1);
}

TEST_F(DataWaveTest, DiscoveryCutInsideADescriptorSaysSo)
{
    // Seven descriptors; the file ends inside the last one.
    const CBinaryFileBuilder whole = Discovery().Build();
    // The file header takes 2050 bytes and so does a descriptor, so the seventh starts at 14350
    // and the whole file has 16400 bytes.
    const int64_t last = 2050 + 6 * 2050;
    ASSERT_EQ(static_cast<int64_t>(whole.Size()), last + 2050);
    // The cuts run from a single byte of the descriptor to one byte short of all of it.
    for (const int64_t keep : {int64_t{1}, int64_t{2}, int64_t{8}, int64_t{2049}}) {
        m_Host.m_DataErrors.clear();
        CQelMemorySource source(whole.Data().data(), static_cast<size_t>(last + keep));
        CQelDoc doc;
        // A cut file still imports, with the loss reported as a data error rather than a refusal.
        ASSERT_TRUE(ImportDataWaveCut(doc, source, "rec.cut", CDataWaveOptions())) << keep << Messages();
        ASSERT_EQ(m_Host.m_DataErrors.size(), 1u) << keep;
        EXPECT_EQ(m_Host.m_DataErrors[0],
                  FormatString("The file ends early, inside the record descriptor at file position %lld (%lld of its "
                               "2050 bytes): the 6 descriptors before it were read, no data records follow\r\n",
                               static_cast<long long>(last), static_cast<long long>(keep)));
        EXPECT_TRUE(doc.m_Neurons.empty()) << keep;
    }
    // Whole descriptors and no records: nothing to say.
    m_Host.m_DataErrors.clear();
    EXPECT_TRUE(Read(Discovery()));
    EXPECT_TRUE(m_Host.m_DataErrors.empty());
}

TEST_F(DataWaveTest, DiscoveryRefusals)
{
    DataWaveTestFile f = Discovery();
    // This comes on top of the 266-byte 'R' descriptor. A described size above the limit refuses
    // the whole file, whatever the length of the record that follows.
    f.Describe('R', 40000);
    f.Record('R', 1, BodyBuilder(10).Bytes());
    EXPECT_FALSE(Read(f));
    EXPECT_NE(LastMessage().find("at most 32766 can be read"), std::string::npos);
    DataWaveTestFile shortR = Discovery();
    // The header claims 101 samples where the body has room for 100, (266 - 66) / 2. Such a record
    // is skipped and reading goes on, as the spike after it shows; a bad cluster, by contrast,
    // ends the reading.
    shortR.Record('R', 1, BodyBuilder(266).At<int16_t>(6, 101).Bytes()).Record('S', 2, Spike(5, 1).Bytes());
    auto doc = Read(shortR);
    ASSERT_TRUE(doc);
    EXPECT_FALSE(Find(doc->m_Continuous, "ad_01"));
    EXPECT_TRUE(Find(doc->m_Neurons, "nr_02_1"));
    CBinaryFileBuilder notCut;
    notCut.Zeros(3000);
    EXPECT_FALSE(Open(Write("x.uff", notCut), ReaderKind::DataWaveCut));
    EXPECT_EQ(LastMessage(), PathOf("x.uff") + " is not a binary .CUT file");
    DataWaveTestFile other = Discovery("Other");
    EXPECT_FALSE(Read(other));
    EXPECT_EQ(LastMessage(), "rec.cut is not a Discovery Cut file.");
}

TEST_F(DataWaveTest, EachReaderHandsTheOthersFilesOver)
{
    DataWaveTestFile wb = WorkBench();
    wb.Record('A', 0, Event(5, 3, 1).Bytes());
    auto a = Read(wb, {}, true);
    ASSERT_TRUE(a) << Messages();
    // The name has the WorkBench form, with the type letter, although the call went in through the
    // Discovery reader.
    EXPECT_TRUE(Find(a->m_Neurons, "nr_A_03_1"));
    DataWaveTestFile disc = Discovery("");
    disc.Record('S', 1, Spike(10, 1).Bytes());
    auto b = Read(disc, {}, false);
    ASSERT_TRUE(b) << Messages();
    EXPECT_TRUE(Find(b->m_Neurons, "nr_01_1"));
    // By extension (DataWave in the table) and by the Import Data command.
    EXPECT_TRUE(Open(Write("x.act", wb.Build())));
    EXPECT_TRUE(Open(Write("y.dat", disc.Build()), ReaderKind::WorkBenchAct));
}

TEST_F(DataWaveTest, WorkBenchEventTrains)
{
    // The first option chooses the list and the prefix, neurons with "nr_" or events with "ev_".
    // The second decides whether a train with cluster 0 is made at all.
    for (const auto& [spikes, ev0] : {std::pair{1, 1}, std::pair{0, 0}}) {
        DataWaveTestFile f = WorkBench();
        f.Record('A', 0, Event(5, 3, 1).Bytes()).Record('A', 0, Event(9, 3, 1).Bytes()).Record('B', 0, Event(7, 63, 0).Bytes());
        CDataWaveOptions o;
        o.m_EVSpike = spikes;
        o.m_EV0 = ev0;
        auto doc = Read(f, o, false);
        ASSERT_TRUE(doc) << Messages();
        EXPECT_EQ(doc->m_Comment, " First.  Sec ond");
        const ParList& list = spikes == 1 ? doc->m_Neurons : doc->m_Events;
        CPar* train = Find(list, spikes == 1 ? "nr_A_03_1" : "ev_A_03_1");
        ASSERT_TRUE(train);
        EXPECT_EQ(train->m_Timestamps, (std::vector<int32_t>{5, 9}));
        EXPECT_EQ(Find(list, spikes == 1 ? "nr_B_63_0" : "ev_B_63_0") != nullptr, ev0 == 1);
    }
    DataWaveTestFile bad = WorkBench();
    // Channel 64 is one past the 63 accepted above. It ends the reading, so the valid event at 7
    // is lost too.
    bad.Record('A', 0, Event(5, 3, 1).Bytes()).Record('A', 0, Event(6, 64, 1).Bytes()).Record('A', 0, Event(7, 3, 1).Bytes());
    auto doc = Read(bad, {}, false);
    ASSERT_TRUE(doc);
    EXPECT_NE(LastMessage().find("Warning: invalid channel 64"), std::string::npos);
    EXPECT_EQ(Find(doc->m_Neurons, "nr_A_03_1")->m_Timestamps, (std::vector<int32_t>{5}));
}

TEST_F(DataWaveTest, WorkBenchAutocutSampledMarkersAndMessages)
{
    DataWaveTestFile f = WorkBench();
    // Autocut unit 2: the second times go back once, the first never do.
    const auto autocut = [](int32_t first, int32_t second) {
        // The lambda's deduced return type drops the reference that At returns, so the caller gets
        // a copy. Returning the reference itself would leave it pointing to a dead temporary.
        return BodyBuilder(600).At<int16_t>(4, 4).At<int16_t>(6, 6).At<int32_t>(0, first).At<int32_t>(10, second).At<int16_t>(116, 2);
    };
    f.Record('A', 0, autocut(100, 50).Bytes()).Record('A', 0, autocut(200, 40).Bytes()).Record('A', 0, autocut(300, 60).Bytes());
    // Kind 3: two channels, 200 samples in all at 2000 per second.
    BodyBuilder s(600);
    // The rate of 2000 is shared by the two channels, numbered 4 and 6, so each is expected at
    // 1000 per second with 100 of the 200 samples.
    s.At<int16_t>(4, 3).At<int32_t>(0, 1000).At<float>(8, 2000.0f).At<int16_t>(18, 2).At<int16_t>(20, 4).At<int16_t>(22, 6);
    // The entries at 52 and 54 belong to channels 4 and 6 in turn. With 4.0 at offset 98, the
    // entry 0 gives a factor of 0.004 and the entry 2 halves it to 0.002.
    s.At<int16_t>(52, 0).At<int16_t>(54, 2).At<int32_t>(84, 200).At<float>(98, 4.0f);
    for (int i = 0; i < 200; ++i)
        s.At<int16_t>(118 + 2 * static_cast<size_t>(i), static_cast<int16_t>(i));
    f.Record('A', 0, s.Bytes());
    // A marker: label "Stim-1 #" names field 0.
    f.Record('A', 0, BodyBuilder(600).At<int16_t>(4, 6).At<int32_t>(0, 400).Text(52, "Stim-1 #").Text(212, "7").Text(52 + 32, "x").Bytes());
    // The two-digit value here makes the "7" of the marker before it come out as "07", since
    // numbers are padded to the widest one of the field.
    f.Record('A', 0, BodyBuilder(600).At<int16_t>(4, 6).At<int32_t>(0, 500).Text(52, "Stim-1 #").Text(212, "12").Bytes());
    f.Record('A', 0, BodyBuilder(600).At<int16_t>(4, 2).At<int32_t>(0, 600).Text(6, "flag!").Bytes());
    f.Record(0xF0, 0, BodyBuilder(20).At<int32_t>(0, 700).Text(6, "hello").Bytes());
    f.Record(0xF2, 0, BodyBuilder(8).At<int32_t>(0, 800).Text(6, "k").Bytes());
    auto doc = Read(f, {}, false);
    ASSERT_TRUE(doc) << Messages();
    // The second times run 50, 40, 60 and so cannot form an ordered train; the first times are
    // used instead.
    EXPECT_EQ(Find(doc->m_Neurons, "nr_A_2")->m_Timestamps, (std::vector<int32_t>{100, 200, 300}));
    for (const auto& [name, first, factor] : {std::tuple{"ad_04", 0, 0.004}, std::tuple{"ad_06", 1, 0.002}}) {
        CPar* v = Find(doc->m_Continuous, name);
        ASSERT_TRUE(v) << name;
        EXPECT_EQ(v->m_Samples.size(), 100u);
        EXPECT_EQ(v->m_Samples[0], first);
        // Samples of the two channels alternate in the record: ad_04 gets 0, 2, 4 and ad_06 gets
        // 1, 3, 5.
        EXPECT_EQ(v->m_Samples[1], first + 2);
        EXPECT_DOUBLE_EQ(v->m_Y, 1000.0);
        EXPECT_NEAR(v->m_ADFactor, factor, 1e-12);
    }
    CPar* marker = Find(doc->m_Markers, "Marker");
    ASSERT_TRUE(marker);
    // The "x" at 52 + 32 has no value to go with it and must not make a second field.
    ASSERT_EQ(marker->m_SubValues.size(), 1u);
    // The dash becomes an underscore and the trailing " #" is dropped.
    EXPECT_EQ(marker->m_SubValues[0]->m_Name, "Stim_1");
    EXPECT_EQ(marker->m_SubValues[0]->m_Strings, (std::vector<std::string>{"07", "12"}));
    CPar* flag = Find(doc->m_Markers, "Flag_A");
    ASSERT_TRUE(flag);
    EXPECT_EQ(flag->m_SubValues[0]->m_Strings, (std::vector<std::string>{"flag!"}));
    EXPECT_EQ(Find(doc->m_Markers, "Messages")->m_SubValues[0]->m_Strings, (std::vector<std::string>{"hello"}));
    EXPECT_EQ(Find(doc->m_Markers, "Keystrokes")->m_Timestamps, (std::vector<int32_t>{800}));
}

TEST_F(DataWaveTest, WorkBenchSecondRecordingFollowsOneSecondLater)
{
    DataWaveTestFile f = WorkBench();
    f.Record('A', 0, Event(5000, 3, 1).Bytes());
    // These raw pairs separate the two recordings. 'Q' has no descriptor, yet reading carries on
    // after it.
    f.records.UInt8('Q').UInt8(0).UInt8('Q').UInt8(0);
    f.Record('A', 0, Event(7, 3, 1).Bytes());
    f.Record(0xF2, 0, BodyBuilder(8).At<int32_t>(0, 9).Text(6, "k").Bytes());
    auto doc = Read(f, {}, false);
    ASSERT_TRUE(doc) << Messages();
    // The largest time of the whole file (5000) plus one second.
    EXPECT_EQ(Find(doc->m_Neurons, "nr_A_03_1")->m_Timestamps, (std::vector<int32_t>{5000, 15007}));
    // The keystroke also comes after the break but keeps its time of 9; the shift is expected for
    // the event train and not here.
    EXPECT_EQ(Find(doc->m_Markers, "Keystrokes")->m_Timestamps, (std::vector<int32_t>{9}));
}

TEST_F(DataWaveTest, WorkBenchRefusals)
{
    DataWaveTestFile big = WorkBench();
    // The limit for a WorkBench body is 131072 bytes, higher than the 32766 of the Discovery
    // reader.
    big.Describe('C', 200000);
    big.records.UInt8('C').UInt8(0).Zeros(10);
    EXPECT_FALSE(Read(big, {}, false));
    EXPECT_NE(LastMessage().find("at most 131072 can be read"), std::string::npos);
    DataWaveTestFile many = WorkBench();
    for (int channel = 0; channel < 64; ++channel)
        for (int cluster = 1; cluster < 8; ++cluster)
            for (int type : {'A', 'B'})
                many.Record(type, 0, Event(channel * 8 + cluster, channel, cluster).Bytes());
    // 896 triples are fine; type letters beyond them make more than 4096.
    EXPECT_TRUE(Read(many, {}, false));
    // Nine more letters with 64 * 7 pairs add 4032 triples to the 896, making 4928. Past the limit
    // the file is refused, not read in part.
    for (int type = 'C'; type <= 'K'; ++type) {
        many.Describe(type, 600);
        for (int channel = 0; channel < 64; ++channel)
            for (int cluster = 1; cluster < 8; ++cluster)
                many.Record(type, 0, Event(1, channel, cluster).Bytes());
    }
    EXPECT_FALSE(Read(many, {}, false));
    EXPECT_NE(Messages().find("4096"), std::string::npos);
    DataWaveTestFile notAutocut = WorkBench();
    // Both marks have to be wrong for a refusal: a Discovery file given to this reader would be
    // handed over instead.
    notAutocut.workBenchByte = 0;
    notAutocut.application = "Other";
    EXPECT_FALSE(Read(notAutocut, {}, false));
    EXPECT_EQ(LastMessage(), "rec.act is not an Autocut file");
}

// A file whose records the options left all out holds data: a note names
// the options; with them on, the same file opens with its data.
TEST_F(DataWaveTest, AFileWhoseRecordsTheOptionsLeftOutNamesTheOptions)
{
    DataWaveTestFile unsorted = Discovery();
    unsorted.Record('S', 3, Spike(100, 0).Bytes()).Record('S', 3, Spike(200, 0).Bytes());
    DataWaveTestFile samples = Discovery();
    BodyBuilder r(266);
    r.At<int32_t>(0, 1000).At<int16_t>(6, 100).At<int32_t>(8, 10000).At<float>(12, 0.002f);
    samples.Record('R', 5, r.Bytes());
    DataWaveTestFile positions = Discovery();
    positions.Record('P', 0, BodyBuilder(8).At<int32_t>(0, 50).At<uint8_t>(4, 1).Bytes());
    DataWaveTestFile events = WorkBench();
    events.Record('B', 0, Event(7, 63, 0).Bytes());
    DataWaveTestFile units = WorkBench();
    // The unit number at offset 116 stays zero, which makes this an unsorted unit.
    units.Record('A', 0, BodyBuilder(600).At<int16_t>(4, 4).At<int16_t>(6, 6).At<int32_t>(0, 100).At<int32_t>(10, 50).Bytes());
    // The file is held by reference, so the files above must outlive the table. The option is a
    // pointer to member, so one loop can switch a different setting for each case.
    struct Case {
        const char* name;
        const DataWaveTestFile& file;
        int CDataWaveOptions::*option;
        const char* label;
    };
    const Case cases[] = {
        {"unsorted.cut", unsorted, &CDataWaveOptions::m_Unsorted, "Import Unsorted Units (cluster = 0)"},
        {"samples.cut", samples, &CDataWaveOptions::m_ImpCont, "Import Continuously Recorded Channels"},
        {"positions.cut", positions, &CDataWaveOptions::m_ImpPos, "Import Position Data"},
        {"events.act", events, &CDataWaveOptions::m_EV0, "Import Event Records with Cluster = 0"},
        {"units.act", units, &CDataWaveOptions::m_Unsorted, "Import Unsorted Units (cluster = 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written once and opened twice, so the two rounds differ in the option alone.
        const std::string path = Write(c.name, c.file.Build());
        for (const int on : {0, 1}) {
            // Starting again from the defaults keeps an option set for an earlier case from
            // leaking into this one.
            m_Options.m_DataWave = CDataWaveOptions();
            m_Options.m_DataWave.*c.option = on;
            m_App.m_Messages.clear();
            m_Host.m_DataErrors.clear();
            auto doc = Open(path);
            ASSERT_TRUE(doc) << Messages();
            // The note is a message, not a data error. The streamed front() runs only if the check
            // fails, when the list has an element.
            EXPECT_TRUE(m_Host.m_DataErrors.empty()) << m_Host.m_DataErrors.front();
            // Event records are read as spikes; "StartStop" is always there.
            const bool empty = doc->m_Neurons.empty() && doc->m_Continuous.empty();
            EXPECT_EQ(empty, on == 0);
            if (on) {
                EXPECT_TRUE(m_App.m_Messages.empty()) << Messages();
                continue;
            }
            // Exactly one note is expected, even for the file with two records left out.
            ASSERT_EQ(m_App.m_Messages.size(), 1u) << Messages();
            EXPECT_EQ(m_App.m_Messages[0].text, "Notes on file " + path +
                                                    ":\n\nThe file holds data, but the import option \"" +
                                                    c.label + "\" in View > Data Import Options > DataWave Files "
                                                              "left all of it out.");
        }
    }
}

} // namespace
