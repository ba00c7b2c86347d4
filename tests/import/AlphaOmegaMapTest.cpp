// Alpha Omega .MAP files built block by block: versions and scales, the
// kinds of channel, port words, marks, pairs, the document's range, the
// refusals and the damaged blocks that are stepped over.
#include "io/import/alphaomega/MapReader.h"
#include "document/DataFile.h"
#include "document/ReaderKind.h"
#include "platform/Format.h"
#include "tests/import/VendorFiles.h"
#include "tests/io/ImportTestUtil.h"

namespace {

// Builds small Alpha Omega MAP files in memory, imports them and checks the document that comes
// out. A test chains channel definitions and data blocks onto a MapTestFile, and Read turns the
// built bytes into a CQelDoc, or into null when the import is refused. Tests that need a real file
// write the bytes to disk and go through Open instead. Refusals are checked by the last message,
// while damage that is stepped over is looked for in m_Host.m_DataErrors. The test that counts
// those reports over several imports clears the list before each one.
class AlphaOmegaMapTest : public ImportTest {
protected:
    // The name "rec.map" is only a label for messages, since the bytes come from memory; the
    // refusal text for too many boards repeats it. Null means the importer returned false, so
    // callers assert on the result before using it.
    std::unique_ptr<CQelDoc> Read(const MapTestFile& f, const CAlphaOmegaOptions& o = {})
    {
        // The source is given a pointer into this builder's storage, so the builder has to stay
        // alive until the import has returned.
        const CBinaryFileBuilder bytes = f.Build();
        CQelMemorySource source(bytes.Data().data(), bytes.Size());
        auto doc = std::make_unique<CQelDoc>();
        if (!ImportAlphaOmegaMap(*doc, source, "rec.map", o))
            return nullptr;
        return doc;
    }
    // Gives the texts of a marker's field k, one for each timestamp in the markers tested here.
    // There is no range check: the marker must have more than k fields. Field 0 holds the flag or
    // the decimal port value, and field 1 of a port marker holds the hex text.
    static std::vector<std::string> Field(const CPar* marker, size_t k) { return marker->m_SubValues[k]->m_Strings; }
};

// The system name counts in version 2 but not in version 1: NEURONAV in version 1 still gets 5000,
// while NeuroNav and TeleSpike in version 2 get 1240 and another name falls back to 5000.
TEST_F(AlphaOmegaMapTest, ScaleFollowsVersionAndSystemName)
{
    struct Case {
        int version;
        const char* system;
        double scale;
    };
    for (const Case& c : {Case{1, "NEURONAV", 5000.0}, Case{2, "NeuroNav", 1240.0}, Case{2, "TeleSpike", 1240.0},
                          Case{2, "MAPSYS", 5000.0}}) {
        MapTestFile f;
        f.version = c.version;
        f.system = c.system;
        f.Continuous(5, 1.0f, 5, 0, "Eeg").Multiplexed(MapWords().Samples(5, {1, 2, 3}, 100));
        auto doc = Read(f);
        ASSERT_TRUE(doc) << Messages();
        CPar* v = Find(doc->m_Continuous, "Eeg");
        ASSERT_TRUE(v) << c.system;
        // The factor is the full scale spread over the 32768 steps of one sign of a 16-bit sample,
        // so 1240 gives about 0.0378 for one step and 5000 about 0.1526.
        EXPECT_DOUBLE_EQ(v->m_ADFactor, c.scale / 32768.0) << c.version << " " << c.system;
        EXPECT_EQ(v->m_Samples, (std::vector<int16_t>{1, 2, 3}));
        EXPECT_EQ(v->m_Timestamps, (std::vector<int32_t>{100}));
        // The channel is defined at 1.0 kHz, and being the fastest and only one it sets the
        // document's clock to 1000 ticks a second.
        EXPECT_DOUBLE_EQ(doc->m_TimestampFrequency, 1000.0);
    }
}

// Three ways to be turned away before any data is read, each with its own message: a wrong first
// block length, a wrong first block type, and a sound header with no channels behind it.
TEST_F(AlphaOmegaMapTest, HeaderRefusals)
{
    MapTestFile f;
    f.Digital(10012, 1.0f);
    CBinaryFileBuilder bytes = f.Build();
    // Bytes 0 and 1 hold the length of the first block. One builder serves both bad files, so
    // a.map is written while the length is still 50.
    bytes.Patch<uint16_t>(0, 50);
    const std::string wrongLength = Write("a.map", bytes);
    // The length goes back to 60 first; otherwise b.map would be refused for its length and the
    // type check at byte 2 would not be reached.
    bytes.Patch<uint16_t>(0, 60);
    bytes.Patch<uint8_t>(2, 'x');
    const std::string wrongType = Write("b.map", bytes);
    EXPECT_FALSE(Open(wrongLength));
    EXPECT_EQ(LastMessage(), wrongLength + " is not a valid Alpha Omega MAP version 1 or version 2 file.");
    EXPECT_FALSE(Open(wrongType));
    EXPECT_EQ(LastMessage(), wrongType + " is not a valid Alpha Omega MAP file.");
    EXPECT_FALSE(Open(Write("c.map", MapTestFile().Build())));
    EXPECT_EQ(LastMessage(), "No channel definitions in the file.");
}

// A digital channel gives a marker with the flag as text, plus events split by flag: ticks 10, 20
// and 30 with flags 1, 0 and 1 put 10 and 30 in the _flag1 event and 20 in _flag0.
TEST_F(AlphaOmegaMapTest, DigitalChannelGivesMarkerAndFlagEvents)
{
    struct Case {
        std::string name;
        int addNumber;
        int zeroFlag;
        std::string marker;
    };
    // The cases cover the naming rule: the channel's own name, that name with the number appended
    // when m_AddChanNumber is on, and a made-up dio_10012_mk when the name is empty. The last one
    // also turns the _flag0 event off.
    for (const Case& c : {Case{"Lever", 0, 1, "Lever"}, Case{"Lever", 1, 1, "Lever_10012"},
                          Case{"", 0, 0, "dio_10012_mk"}}) {
        MapTestFile f;
        f.Digital(10012, 1.0f, c.name).Multiplexed(MapWords().Digital(10012, 10, 1).Digital(10012, 20, 0).Digital(10012, 30, 1));
        CAlphaOmegaOptions o;
        o.m_AddChanNumber = c.addNumber;
        o.m_CreateZeroFlagEvent = c.zeroFlag;
        auto doc = Read(f, o);
        ASSERT_TRUE(doc) << Messages();
        CPar* m = Find(doc->m_Markers, c.marker);
        ASSERT_TRUE(m) << c.marker;
        EXPECT_EQ(m->m_Timestamps, (std::vector<int32_t>{10, 20, 30}));
        EXPECT_EQ(Field(m, 0), (std::vector<std::string>{"1", "0", "1"}));
        // Digital inputs are drawn by their flag in the data viewer.
        EXPECT_EQ(m->m_ExtraFlag, 1);
        EXPECT_EQ(doc->m_ReadFromMapFile, 1);
        CPar* one = Find(doc->m_Events, c.marker + "_flag1");
        ASSERT_TRUE(one);
        EXPECT_EQ(one->m_Timestamps, (std::vector<int32_t>{10, 30}));
        CPar* zero = Find(doc->m_Events, c.marker + "_flag0");
        // The _flag0 event must be missing when the option is off, even though the data holds a
        // zero flag at tick 20.
        EXPECT_EQ(zero != nullptr, c.zeroFlag == 1);
        if (zero) {
            EXPECT_EQ(zero->m_Timestamps, (std::vector<int32_t>{20}));
        }
    }
}

// The channel number of a port word carries its board and port: 22005 ends up in Board2_Port5 and
// 22000 in Board2_Port0.
TEST_F(AlphaOmegaMapTest, PortWordsReachTheirBoardAndPort)
{
    MapTestFile f;
    // Board 2, port 0 runs at 1 kHz; the document at 2 kHz.
    f.Digital(20001, 1.0f, "Din").Continuous(5, 2.0f, 3, 0, "Eeg");
    // The time of a multiplexed port word is already in document ticks, so 40 stays 40 although
    // the board runs at half the document's rate.
    f.Multiplexed(MapWords().Port(22005, 0x1F, 40).Samples(5, {7}, 8));
    // The value comes first and the time after it. Tick 50 at the port's 1 kHz is 50 ms, which is
    // tick 100 on the document's 2 kHz clock.
    f.Single(22000, {0x2A, 50, 0});
    auto doc = Read(f);
    ASSERT_TRUE(doc) << Messages();
    CPar* port5 = Find(doc->m_Markers, "Board2_Port5");
    ASSERT_TRUE(port5);
    EXPECT_EQ(port5->m_Timestamps, (std::vector<int32_t>{40}));
    // Field 0 is the value in decimal, padded to five digits: 0x1F is 31, hence 00031.
    EXPECT_EQ(Field(port5, 0), (std::vector<std::string>{"00031"}));
    // Single-channel port words are converted with the port's rate and carry hex texts.
    CPar* port0 = Find(doc->m_Markers, "Board2_Port0");
    ASSERT_TRUE(port0);
    EXPECT_EQ(port0->m_Timestamps, (std::vector<int32_t>{100}));
    EXPECT_EQ(Field(port0, 1), (std::vector<std::string>{"002A"}));
    // No word was sent for board 1, so a marker for it would mean the board number was taken apart
    // wrongly.
    EXPECT_FALSE(Find(doc->m_Markers, "Board1_Port0"));
}

// Three kinds of spike channel in one file: the first two become neurons and the third, wdiscr_6,
// becomes an event. The loop runs with waveform import on and then off.
TEST_F(AlphaOmegaMapTest, SpikeChannelsAndWaveforms)
{
    for (int mapWaves : {1, 0}) {
        MapTestFile f;
        // 10 kHz, 0.2 ms before and 0.2 ms after: 2 + 2 + 2 words a record.
        f.Spike(1, 3, 10.0f, 0.2f, 0.2f, "Unit1.").Spike(2, 4, 10.0f, 0.2f, 0.2f).Spike(3, 6, 10.0f, 0.2f, 0.2f);
        f.Multiplexed(MapWords().Samples(3, {1, 2, 3, 4}, 100).Samples(4, {5, 6, 7, 8}, 200).Samples(6, {9, 9, 9, 9}, 300));
        CAlphaOmegaOptions o;
        o.m_ImpWavesFromMAP = mapWaves;
        auto doc = Read(f, o);
        ASSERT_TRUE(doc) << Messages();
        // The trigger time less the pre-trigger samples; a stray last character goes.
        CPar* level = Find(doc->m_Neurons, "Unit1");
        ASSERT_TRUE(level);
        // 0.2 ms at 10 kHz is 2 samples, so the trigger at 100 becomes 98. The wdiscr_6 event
        // below is not shifted and keeps 300.
        EXPECT_EQ(level->m_Timestamps, (std::vector<int32_t>{98}));
        ASSERT_TRUE(Find(doc->m_Neurons, "exttrig_4"));
        EXPECT_EQ(Find(doc->m_Neurons, "exttrig_4")->m_Timestamps, (std::vector<int32_t>{198}));
        ASSERT_TRUE(Find(doc->m_Events, "wdiscr_6"));
        EXPECT_EQ(Find(doc->m_Events, "wdiscr_6")->m_Timestamps, (std::vector<int32_t>{300}));
        // This waveform is expected in both rounds, so m_ImpWavesFromMAP does not govern it;
        // wf_Unit1 depends on the option.
        CPar* wd = Find(doc->m_Waveforms, "wf_wdiscr_6");
        ASSERT_TRUE(wd);
        // Two samples before the trigger and two after make four points.
        EXPECT_EQ(wd->m_PointsPerWave, 4);
        EXPECT_EQ(Find(doc->m_Waveforms, "wf_Unit1") != nullptr, mapWaves == 1);
        // With waveform import off this variable may be absent, so its samples are compared only
        // when it exists.
        if (CPar* w = Find(doc->m_Waveforms, "wf_exttrig_4")) {
            EXPECT_DOUBLE_EQ(w->m_ADFactor, 1.0);
            EXPECT_EQ(w->m_Samples, (std::vector<int16_t>{5, 6, 7, 8}));
        }
    }
}

// The two definitions refer to each other: the small parts added to 4096 and 8192, 3 and 1, are
// the last digits of the partner's number. Both share the name Pos, and the importer adds _X and
// _Y.
TEST_F(AlphaOmegaMapTest, PairedChannelsSplitTheirSamples)
{
    MapTestFile f;
    f.Continuous(10001, 1.0f, 6, 4096 + 3, "Pos").Continuous(10003, 1.0f, 6, 8192 + 1, "Pos");
    // Data is sent under 10001 alone, with the two signals interleaved. The record {1, 2, 3, 4}
    // gives 1 and 3 to X, and 2 and 4 to Y.
    f.Multiplexed(MapWords().Samples(10001, {1, 2, 3, 4}, 10).Samples(10001, {5, 6, 7, 8}, 20));
    auto doc = Read(f);
    ASSERT_TRUE(doc) << Messages();
    CPar* x = Find(doc->m_Continuous, "Pos_X");
    CPar* y = Find(doc->m_Continuous, "Pos_Y");
    ASSERT_TRUE(x && y);
    EXPECT_EQ(x->m_Samples, (std::vector<int16_t>{1, 3, 5, 7}));
    EXPECT_EQ(y->m_Samples, (std::vector<int16_t>{2, 4, 6, 8}));
    EXPECT_EQ(x->m_Timestamps, y->m_Timestamps);
    EXPECT_EQ(y->m_Ends, x->m_Ends);
    // Ends count values of one channel, not interleaved words: two records of four words leave
    // four values in each half, so the last end is 4, not 8.
    EXPECT_EQ(x->m_Ends.back(), 4);
}

// A pairing value that cannot be used costs only its own channel: Odd is reported and dropped
// although it has a sample, and the document still opens.
TEST_F(AlphaOmegaMapTest, BadPairingIsReportedAndLeftOut)
{
    MapTestFile f;
    f.Continuous(7, 1.0f, 3, 2000, "Odd").Continuous(8, 1.0f, 3, 0, "Quiet").Digital(10001, 1.0f, "Din");
    f.Multiplexed(MapWords().Samples(7, {1}, 5).Digital(10001, 6, 1));
    auto doc = Read(f);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_NE(Messages().find("Incorrect spike mode for analog channel Odd"), std::string::npos);
    EXPECT_FALSE(Find(doc->m_Continuous, "Odd"));
    // Quiet is a valid definition with no samples, and a channel without data gives no variable.
    EXPECT_FALSE(Find(doc->m_Continuous, "Quiet"));
}

// The range comes from the header's start and end when they differ, and from the data when they
// are equal. With neither, it is one second: 0 to 1000 at 1 kHz.
TEST_F(AlphaOmegaMapTest, DocumentRange)
{
    struct Case {
        double start, end;
        int zeroBeg;
        bool data;
        int32_t first, last;
    };
    // 1 kHz; data from tick 2000 to 50,000 (a one-sample record at each).
    for (const Case& c : {Case{0.0, 100.0, 0, true, 0, 100001}, Case{5.0, 5.0, 0, true, 2000, 50002},
                          Case{5.0, 5.0, 1, true, 0, 50002}, Case{0.0, 0.0, 0, false, 0, 1000}}) {
        MapTestFile f;
        f.start = c.start;
        f.end = c.end;
        f.Continuous(5, 1.0f, 3, 0, "Eeg").Digital(10001, 1.0f, "Din");
        if (c.data)
            f.Multiplexed(MapWords().Samples(5, {1}, 2000).Samples(5, {1}, 50000));
        CAlphaOmegaOptions o;
        o.m_ZeroBeg = c.zeroBeg;
        auto doc = Read(f, o);
        ASSERT_TRUE(doc) << Messages();
        EXPECT_EQ(doc->m_StartTick, c.first) << c.start << " " << c.end;
        // The end may be the expected tick or the one after it; the start has to match exactly.
        EXPECT_GE(doc->m_EndTick, c.last) << c.start << " " << c.end;
        EXPECT_LE(doc->m_EndTick, c.last + 1) << c.start << " " << c.end;
    }
}

// The file holds a digital channel, so it cannot be refused for lacking channel definitions. 33
// boards is the smallest count over the limit of 32.
TEST_F(AlphaOmegaMapTest, BoardsBeyondThirtyTwoAreRefused)
{
    MapTestFile f;
    f.Digital(10001, 1.0f);
    for (int b = 0; b < 33; ++b)
        f.Board();
    EXPECT_FALSE(Read(f));
    EXPECT_EQ(LastMessage(), "Unable to import file rec.map:\n\nThe number of boards exceeds maximum (32).");
}

// The same file is read as version 1 and as version 2. The single-channel block counts only in
// version 2, while multiplexed blocks and marks work in both.
TEST_F(AlphaOmegaMapTest, SingleBlocksOnlyInVersionTwoAndMarks)
{
    for (int version : {1, 2}) {
        MapTestFile f;
        f.version = version;
        f.Continuous(5, 1.0f, 3, 0, "Eeg").Digital(10001, 1.0f, "Din");
        // The last two words of the single block are its time, so it brings three samples. With
        // the multiplexed one that makes 4 in version 2, against 1 in version 1.
        f.Single(5, {4, 5, 6, 5, 0}).Multiplexed(MapWords().Samples(5, {1}, 10));
        // Channel 5 is defined, so its mark takes the channel's name. Channel 99 is not, and its
        // mark is kept under the number as Mark_99.
        f.Mark(5, 250).Mark(99, 500);
        auto doc = Read(f);
        ASSERT_TRUE(doc) << Messages();
        CPar* v = Find(doc->m_Continuous, "Eeg");
        ASSERT_TRUE(v);
        EXPECT_EQ(v->m_Samples.size(), version == 2 ? 4u : 1u) << version;
        ASSERT_TRUE(Find(doc->m_Events, "Eeg_mark"));
        EXPECT_EQ(Find(doc->m_Events, "Eeg_mark")->m_Timestamps, (std::vector<int32_t>{250}));
        ASSERT_TRUE(Find(doc->m_Events, "Mark_99"));
        EXPECT_EQ(doc->m_ReadFromMapFile, 1);
    }
}

// Each damaged piece is left out with a line in the report, and the one sound sample of channel 5
// still arrives.
TEST_F(AlphaOmegaMapTest, DamagedDefinitionsAndBlocksAreSteppedOver)
{
    MapTestFile f;
    // The first definition of a number wins, so the second channel 5 is dropped with its 2 kHz
    // rate. The last definition has a number below the allowed range.
    f.Continuous(5, 1.0f, 3, 0, "Eeg").Continuous(5, 2.0f, 3, 0, "Again").Continuous(-2, 1.0f, 3, 0, "Negative");
    f.Continuous(9, 0.0f, 3, 0, "NoRate");
    // A record longer than its block, then a block whose length would not advance.
    f.Multiplexed(MapWords().Samples(5, {1}, 10).Samples(9, {2}, 20).Raw({5, 1}));
    CBinaryFileBuilder bytes = f.Build();
    // The bad block is appended to the finished bytes because its length is written by hand: it
    // says 2 while the block takes 4 bytes.
    bytes.UInt16(2).UInt8('7').UInt8(0);
    auto doc = std::make_unique<CQelDoc>();
    CQelMemorySource source(bytes.Data().data(), bytes.Size());
    ASSERT_TRUE(ImportAlphaOmegaMap(*doc, source, "rec.map", CAlphaOmegaOptions()));
    ASSERT_FALSE(m_Host.m_DataErrors.empty());
    // One report gathers the complaints of the whole import, so all five texts are looked for in
    // the first entry.
    const std::string& report = m_Host.m_DataErrors[0];
    EXPECT_NE(report.find("channel is defined already"), std::string::npos) << report;
    EXPECT_NE(report.find("outside 0 to 32999"), std::string::npos) << report;
    EXPECT_NE(report.find("sampling rate 0"), std::string::npos) << report;
    EXPECT_NE(report.find("runs past the end of the block"), std::string::npos) << report;
    EXPECT_NE(report.find("has length 2"), std::string::npos) << report;
    CPar* v = Find(doc->m_Continuous, "Eeg");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->m_Samples, (std::vector<int16_t>{1}));
    EXPECT_FALSE(Find(doc->m_Continuous, "NoRate"));
    EXPECT_FALSE(Find(doc->m_Continuous, "Again"));
}

// The return value is not looked at: a cut file may be refused or opened, and the test passes if
// every call comes back. Cutting at steps of three bytes, from an empty file on, lands inside
// headers, lengths and records.
TEST_F(AlphaOmegaMapTest, TruncatedFilesNeverCrash)
{
    MapTestFile f;
    f.Continuous(5, 1.0f, 5, 0, "Eeg").Digital(10001, 1.0f, "Din").Spike(3, 6, 10.0f, 0.2f, 0.2f);
    f.Multiplexed(MapWords().Samples(5, {1, 2, 3}, 100).Digital(10001, 5, 1).Samples(6, {1, 2, 3, 4}, 7));
    f.Single(6, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0});
    const CBinaryFileBuilder whole = f.Build();
    for (size_t n = 0; n < whole.Size(); n += 3) {
        CQelMemorySource source(whole.Data().data(), n);
        CQelDoc doc;
        ImportAlphaOmegaMap(doc, source, "rec.map", CAlphaOmegaOptions());
    }
}

TEST_F(AlphaOmegaMapTest, FileCutInsideABlockKeepsWhatCameBefore)
{
    MapTestFile f;
    f.Digital(10001, 1.0f, "Din").Multiplexed(MapWords().Digital(10001, 5, 1));
    // Blocks are added at the end, so the size built so far is also the file position at which the
    // next block will start. The report must name this position.
    const size_t before = f.Build().Size();
    f.Multiplexed(MapWords().Digital(10001, 9, 1));
    const CBinaryFileBuilder whole = f.Build();
    // Cut after one, two and three bytes of the last block, and one byte short of its end.
    for (const size_t size : {before + 1, before + 2, before + 3, whole.Size() - 1}) {
        m_Host.m_DataErrors.clear();
        CQelMemorySource source(whole.Data().data(), size);
        CQelDoc doc;
        ASSERT_TRUE(ImportAlphaOmegaMap(doc, source, "rec.map", CAlphaOmegaOptions())) << size << Messages();
        const CPar* din = Find(doc.m_Markers, "Din");
        ASSERT_TRUE(din) << size;
        EXPECT_EQ(din->m_Timestamps, (std::vector<int32_t>{5})) << size;
        ASSERT_EQ(m_Host.m_DataErrors.size(), 1u) << size;
        const std::string& report = m_Host.m_DataErrors[0];
        // Finding the text at position 0 means the report starts with it, rather than merely
        // containing it.
        EXPECT_EQ(report.rfind(FormatString("The file ends early, inside the block at file position %zu: ", before), 0),
                  0u)
            << report;
        // The count is what remains of the cut block: a cut at before + 2 must say that 2 bytes
        // are left out.
        EXPECT_NE(report.find(FormatString("its %zu bytes are left out", size - before)), std::string::npos) << report;
    }
    // The complete file must bring no report, so those of the cut files are cleared first.
    m_Host.m_DataErrors.clear();
    EXPECT_TRUE(Read(f));
    EXPECT_TRUE(m_Host.m_DataErrors.empty());
}

TEST_F(AlphaOmegaMapTest, EndingPicksTheReader)
{
    MapTestFile f;
    f.Digital(10001, 1.0f, "Din").Multiplexed(MapWords().Digital(10001, 5, 1));
    // .MAP by the extension table, anything else through the Alpha Omega command.
    EXPECT_TRUE(Open(Write("a.MAP", f.Build())));
    EXPECT_TRUE(Open(Write("a.xyz", f.Build()), ReaderKind::AlphaOmega));
    // The Alpha Omega command also looks at the ending: a .TXT file goes to the NDA text reader,
    // whose triple 1 1 5 becomes nr_1_1, while the unknown .xyz above was read as MAP.
    const std::string text = Write("b.TXT", std::string("\"TIME_UNITS = 0.001\"\n1 1 5\n"));
    auto doc = Open(text, ReaderKind::AlphaOmega);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_TRUE(Find(doc->m_Neurons, "nr_1_1"));
}

} // namespace
