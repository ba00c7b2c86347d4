// RC Electronics 16-bit and 12-bit recordings and CORTEX trial files built
// from their layouts: names, factors, rates, the interleaving, the refusals,
// and the trials laid end to end.
#include "io/import/cortex/CortexReader.h"
#include "io/import/datamax/DatamaxReader.h"
#include "document/DataFile.h"
#include "tests/import/VendorFiles.h"
#include "tests/io/ImportTestUtil.h"

namespace {

// Each test writes a small file built by the structs of VendorFiles.h, opens it through the
// fixture and compares the resulting document with values worked out from the builder's input.
class DatamaxTest : public ImportTest {
protected:
    // The asker set by MissingIntervalIsAsked captures locals of that test by reference, so it is
    // cleared here before a later test could reach it.
    ~DatamaxTest() override { SetRceIntervalAsker({}); }
    // Two boards, two sweeps at 100 Hz: board 0 records 0 and 2, board 1 record 0.
    static DatamaxTestFile TwoBoards()
    {
        // At 100 Hz the ten samples a channel has in one sweep last 0.1 s. Board 0 interleaves its
        // two channels sample by sample, and the block of board 1 follows it within the same
        // sweep. The second channel holds the negated values of the first, so a mix-up of the two
        // shows as a wrong sign.
        DatamaxTestFile f;
        f.boards = 2;
        f.sweeps = 2;
        // The fields are board, record, rate, range and label. The repeated "Left" and the "no
        // label" entry are there on purpose: they make the reader build names from channel
        // numbers.
        f.channels = {{0, 0, 100, 7, "Left"}, {0, 2, 100, 0, "no label"}, {1, 0, 100, 2, "Left"}};
        for (int sweep = 0; sweep < 2; ++sweep) {
            for (int s = 0; s < 10; ++s) {
                f.data.push_back(static_cast<int16_t>(100 * sweep + s));
                f.data.push_back(static_cast<int16_t>(-(100 * sweep + s)));
            }
            for (int s = 0; s < 10; ++s)
                f.data.push_back(static_cast<int16_t>(1000 + 100 * sweep + s));
        }
        return f;
    }
    // Writes the samples under the same base name as the parameter file, because the reader is
    // given only the .prm path and finds the .dat beside it. Returns the .prm path for opening.
    std::string WritePrm(const std::string& name, const PrmTestFile& prm, const std::vector<int16_t>& frames)
    {
        CBinaryFileBuilder data;
        data.Int16s(frames);
        Write(name + ".dat", data);
        return Write(name + ".prm", prm.Build());
    }
};

TEST_F(DatamaxTest, ChannelsOfTwoBoards)
{
    auto doc = Open(Write("rec.001", TwoBoards().Build()));
    ASSERT_TRUE(doc) << Messages();
    EXPECT_DOUBLE_EQ(doc->m_TimestampFrequency, 100.0);
    EXPECT_EQ(doc->m_Comment, "a recording");
    struct Case {
        const char* name;
        double factor;
        int16_t first, tenth;
    };
    // Range codes 7, 0 and 2 come out as 10, 40 and 4 over 32768. A channel number is 8 times the
    // board plus the record plus 1: board 0 record 2 is 03, and board 1 record 0 is 09, which is
    // added to the second "Left" to keep the names apart.
    for (const Case& c : {Case{"Left", 10.0 / 32768, 0, 100}, Case{"Ch_03", 40.0 / 32768, 0, -100},
                          Case{"Left_ch09", 4.0 / 32768, 1000, 1100}}) {
        CPar* v = Find(doc->m_Continuous, c.name);
        ASSERT_TRUE(v) << c.name;
        EXPECT_DOUBLE_EQ(v->m_ADFactor, c.factor) << c.name;
        ASSERT_EQ(v->m_Samples.size(), 20u) << c.name;
        EXPECT_EQ(v->m_Samples[0], c.first) << c.name;
        // Index 10 is the first sample of the second sweep, where the builder adds 100: 100, -100
        // and 1100 for the three channels.
        EXPECT_EQ(v->m_Samples[10], c.tenth) << c.name;
        // Sweeps are joined without a gap, so a channel has one fragment that starts at tick 0.
        EXPECT_EQ(v->m_Timestamps, (std::vector<int32_t>{0}));
    }
    // The fourth sample of the second channel is -(0 + 3), which holds only if the reader steps by
    // two values through the block of board 0.
    EXPECT_EQ(Find(doc->m_Continuous, "Ch_03")->m_Samples[3], -3);
}

TEST_F(DatamaxTest, BoardsOfTwoRatesShareTheDocumentsClock)
{
    // Board 0 at 30 Hz (3 samples a sweep), board 1 at 50 Hz (5), two sweeps of 0.1 s.
    DatamaxTestFile f;
    f.boards = 2;
    f.sweeps = 2;
    // The blocks of one sweep now differ in length, 3 values and then 5, so the start of a board's
    // block can't be computed from one common sample count.
    f.channels = {{0, 0, 30, 1, "Slow"}, {1, 0, 50, 1, "Fast"}};
    for (int sweep = 0; sweep < 2; ++sweep) {
        for (int s = 0; s < 3; ++s)
            f.data.push_back(static_cast<int16_t>(10 * sweep + s));
        for (int s = 0; s < 5; ++s)
            f.data.push_back(static_cast<int16_t>(100 + 10 * sweep + s));
    }
    auto doc = Open(Write("rates.001", f.Build()));
    ASSERT_TRUE(doc) << Messages();
    // The document runs at the rate of board 0, although board 1 is faster.
    EXPECT_DOUBLE_EQ(doc->m_TimestampFrequency, 30.0);
    // 0.2 s is 6 ticks; the list upkeep ends one tick past "StartStop".
    EXPECT_EQ(doc->m_EndTick, 7);
    const CPar* slow = Find(doc->m_Continuous, "Slow");
    const CPar* fast = Find(doc->m_Continuous, "Fast");
    ASSERT_TRUE(slow && fast);
    EXPECT_EQ(fast->m_Samples, (std::vector<int16_t>{100, 101, 102, 103, 104, 110, 111, 112, 113, 114}));
    // m_Y keeps the channel's own sampling rate, while m_Value is the document's frequency for
    // both channels. Point times of the fast channel depend on the two being kept apart.
    EXPECT_DOUBLE_EQ(fast->m_Y, 50.0);
    EXPECT_DOUBLE_EQ(fast->m_Value, 30.0);
    EXPECT_DOUBLE_EQ(slow->m_Value, 30.0);
    // The second sweep of each board starts 0.1 s in.
    EXPECT_DOUBLE_EQ(fast->GetContPointTime(5), 0.1);
    // Point 5 of the fast channel is 5 / 50 s and point 3 of the slow one is 3 / 30 s, both 0.1 s.
    EXPECT_DOUBLE_EQ(slow->GetContPointTime(3), 0.1);
    for (const char* name : {"StartStop", "AllFile"}) {
        // The first letter selects the list: "StartStop" is an event variable whose last timestamp
        // closes the recording, "AllFile" an interval variable whose last end does. Either way the
        // span is 6 ticks at 30 Hz, or 0.2 s.
        const CPar* v = name[0] == 'S' ? Find(doc->m_Events, name) : Find(doc->m_Intervals, name);
        ASSERT_TRUE(v) << name;
        const int32_t end = name[0] == 'S' ? v->m_Timestamps.back() : v->m_Ends.back();
        EXPECT_DOUBLE_EQ(doc->TicksToSeconds(end - v->m_Timestamps.front()), 0.2) << name;
    }
}

TEST_F(DatamaxTest, PathEndingsRoute)
{
    PrmTestFile prm;
    // Three active channels are stored in frames of four values, so this is a single frame whose
    // last value is padding.
    const std::string path = WritePrm("x", prm, {2048, 2049, 2050, 0});
    CQelDoc doc;
    EXPECT_TRUE(ImportDatamaxDat(doc, path));
    CQelDoc dat;
    // The .dat exists and belongs to a readable pair, so the refusal rests on the path's ending
    // alone.
    EXPECT_FALSE(ImportDatamaxDat(dat, PathOf("x.dat")));
    EXPECT_EQ(LastMessage(), "Please try to open the corresponding .prm file");
}

TEST_F(DatamaxTest, DamagedHeadersAreRefused)
{
    struct Case {
        std::function<void(DatamaxTestFile&)> change;
        const char* message;
    };
    // Every case changes one field of a fresh, readable recording. The last one gives the second
    // channel of board 0 a rate of 200 beside 100: rates may differ between boards but not within
    // one.
    const std::vector<Case> cases = {
        {[](DatamaxTestFile& f) { f.boards = 0; }, "The file declares 0 boards"},
        {[](DatamaxTestFile& f) { f.boards = 9; }, "The file declares 9 boards"},
        {[](DatamaxTestFile& f) { f.channels[0].rate = 0; }, "only boards of one rate above 0"},
        {[](DatamaxTestFile& f) { f.channels[1].rate = 200; }, "only boards of one rate above 0"},
    };
    for (const Case& c : cases) {
        DatamaxTestFile f = TwoBoards();
        c.change(f);
        EXPECT_FALSE(Open(Write("bad.001", f.Build())));
        EXPECT_NE(LastMessage().find(c.message), std::string::npos) << LastMessage();
    }
    CBinaryFileBuilder shortFile;
    // The signature is right but the file is only 107 bytes long, so the length check gives the
    // message.
    shortFile.Bytes("DATAMAX").Zeros(100);
    EXPECT_FALSE(Open(Write("short.001", shortFile)));
    EXPECT_EQ(LastMessage(), "File is too short to be a valid RC DATAMAX file");
}

TEST_F(DatamaxTest, SweepsStopAtTheEndOfTheFile)
{
    DatamaxTestFile f = TwoBoards();
    // The header promises 1000 sweeps while the data still holds two. The reader keeps the 2 x 10
    // samples of each channel and reports the shortfall as a data error instead of refusing the
    // file.
    f.sweeps = 1000;
    auto doc = Open(Write("long.001", f.Build()));
    ASSERT_TRUE(doc) << Messages();
    EXPECT_EQ(Find(doc->m_Continuous, "Left")->m_Samples.size(), 20u);
    ASSERT_FALSE(m_Host.m_DataErrors.empty());
    EXPECT_NE(m_Host.m_DataErrors[0].find("holds 2 of its 1000 sweeps"), std::string::npos);
}

TEST_F(DatamaxTest, PrmIntervalsAndFrames)
{
    struct Case {
        int unit, interval, active;
        std::vector<int> kinds;
        double frequency;
        std::vector<std::string> names;
        int frame;
    };
    // Unit 0 counts the interval in microseconds, 1 in milliseconds and 2 in seconds: 250 of unit
    // 0 gives 4000 Hz, 2 of unit 1 gives 500 Hz. The frame is the active count rounded up to a
    // power of two, so 3 active channels take 4 values and 5 take 8.
    for (const Case& c : {Case{1, 2, 3, {3, 3, 3}, 500.0, {"Ch_01", "Ch_02", "Ch_03"}, 4},
                          Case{2, 1, 2, {3, 0, 3}, 1.0, {"Ch_01", "Ch_03"}, 2},
                          Case{0, 100, 1, {3, 3}, 10000.0, {"Ch_01"}, 1},
                          Case{0, 250, 5, {2, 3}, 4000.0, {"Ch_02"}, 8}}) {
        PrmTestFile prm;
        prm.unit = c.unit;
        prm.interval = c.interval;
        prm.active = c.active;
        prm.kinds = c.kinds;
        std::vector<int16_t> frames;
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < c.frame; ++k)
                frames.push_back(static_cast<int16_t>(2048 + 10 * j + k));
        auto doc = Open(WritePrm("p", prm, frames));
        ASSERT_TRUE(doc) << Messages();
        EXPECT_DOUBLE_EQ(doc->m_TimestampFrequency, c.frequency);
        EXPECT_EQ(doc->m_Comment, "12-bit test");
        ASSERT_EQ(doc->m_Continuous.size(), c.names.size());
        for (size_t i = 0; i < c.names.size(); ++i) {
            CPar* v = Find(doc->m_Continuous, c.names[i]);
            ASSERT_TRUE(v) << c.names[i];
            EXPECT_DOUBLE_EQ(v->m_ADFactor, 10.0 / 2048);
            // A name takes the channel's place in the kinds table, but its samples come from its
            // place among the channels read. With kinds 3, 0, 3 the channel Ch_03 is second in the
            // frame and reads 1, 11, 21.
            EXPECT_EQ(v->m_Samples, (std::vector<int16_t>{static_cast<int16_t>(i), static_cast<int16_t>(10 + i),
                                                           static_cast<int16_t>(20 + i)}));
        }
    }
}

// A data file cut inside a frame keeps its whole frames and says where it
// ends; a data file of whole frames says nothing.
TEST_F(DatamaxTest, PrmDataCutInsideAFrameIsReported)
{
    PrmTestFile prm; // 3 active channels of kind 3: frames of 4 values, 8 bytes
    std::vector<int16_t> values(3000);
    // The pattern repeats with every frame of four values, so a channel reads the same number
    // throughout. A reader that lost the frame boundary would break the comparison of last and
    // first sample below.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<int16_t>(2048 + i % 4);
    CBinaryFileBuilder whole;
    whole.Int16s(values);
    // 4003 and 4007 bytes are 500 frames plus 3 or 7 bytes, the second one byte short of a full
    // frame. 4000 and 6000 end exactly on a frame.
    for (const size_t bytes : {size_t{4003}, size_t{4007}, size_t{4000}, size_t{6000}}) {
        // The host collects errors across passes, so the count checked below needs an empty list.
        m_Host.m_DataErrors.clear();
        CBinaryFileBuilder data;
        data.Bytes(whole.Data().data(), bytes);
        Write("cut.dat", data);
        auto doc = Open(Write("cut.prm", prm.Build()));
        ASSERT_TRUE(doc) << bytes << ": " << Messages();
        const size_t frames = bytes / 8;
        ASSERT_EQ(doc->m_Continuous.size(), 3u);
        for (const CPar* v : doc->m_Continuous) {
            ASSERT_EQ(v->m_Samples.size(), frames) << bytes;
            EXPECT_EQ(v->m_Samples.back(), v->m_Samples.front()) << bytes;
        }
        if (bytes % 8 == 0) {
            EXPECT_TRUE(m_Host.m_DataErrors.empty()) << bytes;
            continue;
        }
        ASSERT_EQ(m_Host.m_DataErrors.size(), 1u) << bytes;
        // Frames are counted from 1 in the message: with 500 whole frames the file ends inside
        // frame 501.
        EXPECT_NE(m_Host.m_DataErrors[0].find("File cut.dat ends inside frame " + std::to_string(frames + 1) +
                                              ": the file is cut short, and only its first " +
                                              std::to_string(frames) + " whole frames (of 8 bytes) were read."),
                  std::string::npos)
            << m_Host.m_DataErrors[0];
    }
}

// An empty .dat beside its .prm holds no frame: refused as every other
// empty data file, not opened as a second of empty channels.
TEST_F(DatamaxTest, PrmBesideAnEmptyDatIsRefused)
{
    PrmTestFile prm; // 3 active channels
    const std::string path = WritePrm("empty", prm, {});
    EXPECT_FALSE(Open(path));
    // The whole message list is compared, so a second message beside the refusal would fail the
    // test too.
    EXPECT_EQ(Messages(), "Unable to load file:\n\nFile 'empty.dat' is empty.|");
    EXPECT_TRUE(m_Host.m_DataErrors.empty());
}

TEST_F(DatamaxTest, MissingIntervalIsAsked)
{
    PrmTestFile prm;
    prm.interval = 0;
    prm.kinds = {3, 2, 3};
    // Eight values make two whole frames of four, which leaves the missing interval as the only
    // reason to refuse the file.
    const std::string path = WritePrm("ask", prm, std::vector<int16_t>(8, 2048));
    // No asker is set yet, so the zero interval ends the import with a message.
    EXPECT_FALSE(Open(path));
    EXPECT_EQ(LastMessage(), "Sampling interval for the RCE file is not specified in the .PRM file.");
    int asked = 0;
    SetRceIntervalAsker([&](int proposed, double& entered) {
        ++asked;
        EXPECT_EQ(proposed, 100);
        // The fraction is dropped: 50.9 counts as 50 microseconds, which gives the 20000 Hz
        // expected below.
        entered = 50.9;
        return true;
    });
    auto doc = Open(path);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_EQ(asked, 1);
    EXPECT_DOUBLE_EQ(doc->m_TimestampFrequency, 20000.0);
    EXPECT_EQ(doc->m_Continuous.size(), 3u);
    // While a script or an automation call runs nobody is asked: the reason
    // goes to the caller.
    for (const bool script : {true, false}) {
        // One flag is set at a time, so each has to suppress the question by itself. The asker
        // from above stays installed, and the unchanged count proves that it was not called.
        m_App.m_RunningScripts = script ? 1 : 0;
        m_App.m_AutomationCallActive = !script;
        EXPECT_FALSE(Open(path));
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(LastMessage(), "Sampling interval for the RCE file is not specified in the .PRM file.\n\nOpen " +
                                     path + " from the File menu to enter it.");
    }
    // Both flags must be cleared, or the askers below would never be reached.
    m_App.m_RunningScripts = 0;
    m_App.m_AutomationCallActive = false;
    // Returning false stands for a cancelled question: the file is not opened, and no message is
    // added because the user already knows why.
    SetRceIntervalAsker([](int, double&) { return false; });
    const size_t messages = m_App.m_Messages.size();
    EXPECT_FALSE(Open(path));
    EXPECT_EQ(m_App.m_Messages.size(), messages);
    // Here the question is answered, but with a value that can't be an interval, so the refusal
    // does carry a message.
    SetRceIntervalAsker([](int, double& entered) {
        entered = -5;
        return true;
    });
    EXPECT_FALSE(Open(path));
    EXPECT_NE(LastMessage().find("must be above 0"), std::string::npos);
}

// ---------------------------------------------------------------------------

class CortexTest : public ImportTest {
protected:
    // Feeds the built bytes to ImportCortex from memory, without a file or the choice of a reader
    // by path. Returns null when the import is refused, so that tests can assert on the pointer.
    std::unique_ptr<CQelDoc> Read(const std::vector<CortexTrial>& trials)
    {
        const CBinaryFileBuilder bytes = BuildCortex(trials);
        CQelMemorySource source(bytes.Data().data(), bytes.Size());
        auto doc = std::make_unique<CQelDoc>();
        if (!ImportCortex(*doc, source, "rec.1"))
            return nullptr;
        return doc;
    }
};

TEST_F(CortexTest, ResolutionGivesTheFrequency)
{
    // The resolution is in ticks per millisecond: 40 gives 40000 Hz. Zero is taken as 1, not as a
    // frequency of 0.
    for (const auto& [resolution, frequency] : {std::pair{0, 1000.0}, std::pair{40, 40000.0}, std::pair{1, 1000.0}}) {
        CortexTrial t;
        t.resolution = resolution;
        t.times = {5};
        t.codes = {1};
        auto doc = Read({t});
        ASSERT_TRUE(doc) << Messages();
        EXPECT_DOUBLE_EQ(doc->m_TimestampFrequency, frequency);
    }
}

TEST_F(CortexTest, TrialsLieEndToEndOneSecondApart)
{
    CortexTrial first;
    // There are four times but only three codes, so the time 1600 has no code and must not
    // lengthen the trial.
    first.times = {100, 700, 1500, 1600};
    first.codes = {1, 23, 1001};
    CortexTrial second;
    second.condition = -3;
    second.times = {10};
    second.codes = {2};
    auto doc = Read({first, second});
    ASSERT_TRUE(doc) << Messages();
    // The last coded time of the first trial is 1500, and the second trial starts 1000 ticks
    // later, one second at 1000 Hz. A trial stops one tick after its last coded time: 1501, and
    // 2500 + 10 + 1 = 2511.
    EXPECT_EQ(Find(doc->m_Events, "TrialStart")->m_Timestamps, (std::vector<int32_t>{0, 2500}));
    EXPECT_EQ(Find(doc->m_Events, "TrialStop")->m_Timestamps, (std::vector<int32_t>{1501, 2511}));
    // Codes 1, 2 and 1001 become neurons named after the code, with at least two digits, while 23
    // goes to the strobed marker below.
    EXPECT_EQ(Find(doc->m_Neurons, "nr_01")->m_Timestamps, (std::vector<int32_t>{100}));
    EXPECT_EQ(Find(doc->m_Neurons, "nr_02")->m_Timestamps, (std::vector<int32_t>{2510}));
    EXPECT_EQ(Find(doc->m_Neurons, "nr_1001")->m_Timestamps, (std::vector<int32_t>{1500}));
    CPar* strobed = Find(doc->m_Markers, "Strobed");
    ASSERT_TRUE(strobed);
    EXPECT_EQ(strobed->m_SubValues[0]->m_Strings, (std::vector<std::string>{"23"}));
    CPar* trial = Find(doc->m_Markers, "Trial");
    ASSERT_TRUE(trial);
    EXPECT_EQ(trial->m_Timestamps, (std::vector<int32_t>{0, 2500}));
    EXPECT_EQ(trial->m_SubValues[0]->m_Name, "Condition");
    // The fourth field is the trial number, which both trials leave at the default 4. It is
    // written with three digits.
    EXPECT_EQ(trial->m_SubValues[3]->m_Strings, (std::vector<std::string>{"004", "004"}));
    EXPECT_GE(doc->m_EndTick, 2511);
}

TEST_F(CortexTest, EyeChannelsAndMissingStrobes)
{
    CortexTrial t;
    t.eyeInterval = 5;
    t.times = {3};
    t.codes = {1001};
    // The two eye channels alternate: 10 and 11 belong to the first, 20 and 21 to the second. An
    // interval of 5 ms makes 200 samples a second.
    t.eye = {10, 20, 11, 21};
    // These bytes follow the eye data and must be stepped over, or the header of the second trial
    // would be read 6 bytes too early.
    t.skipped = 6;
    auto doc = Read({t, t});
    ASSERT_TRUE(doc) << Messages();
    EXPECT_FALSE(Find(doc->m_Markers, "Strobed"));
    EXPECT_FALSE(Find(doc->m_Neurons, "nr_01"));
    for (const auto& [name, samples] : {std::pair{"eog_01", std::vector<int16_t>{10, 11, 10, 11}},
                                         std::pair{"eog_02", std::vector<int16_t>{20, 21, 20, 21}}}) {
        CPar* v = Find(doc->m_Continuous, name);
        ASSERT_TRUE(v) << name;
        EXPECT_DOUBLE_EQ(v->m_Y, 200.0);
        EXPECT_DOUBLE_EQ(v->m_ADFactor, 4.8828125);
        EXPECT_EQ(v->m_Samples, samples);
        // The only time is 3, so the second trial starts at 1003 and opens a new fragment there.
        // m_Ends lists the index of each fragment's first sample, followed by the total of 4.
        EXPECT_EQ(v->m_Timestamps, (std::vector<int32_t>{0, 1003}));
        EXPECT_EQ(v->m_Ends, (std::vector<int32_t>{0, 2, 4}));
    }
}

TEST_F(CortexTest, CodesBeyondTheTimesAndCutTrials)
{
    // This trial takes 40 bytes: a header of 26, three times of 4 and one code of 2. Two of them
    // end at 80, where the 10 zeros begin, too few for another header.
    CortexTrial t;
    t.times = {5, 6, 7};
    t.codes = {1};
    CBinaryFileBuilder bytes = BuildCortex({t, t});
    bytes.Zeros(10);
    CQelMemorySource source(bytes.Data().data(), bytes.Size());
    CQelDoc doc;
    ASSERT_TRUE(ImportCortex(doc, source, "rec.1")) << Messages();
    // Times 6 and 7 have no code and are dropped. The second trial therefore starts at 5 + 1000
    // and its spike lies at 1010.
    EXPECT_EQ(Find(doc.m_Neurons, "nr_01")->m_Timestamps, (std::vector<int32_t>{5, 1010}));
    ASSERT_FALSE(m_Host.m_DataErrors.empty());
    EXPECT_NE(m_Host.m_DataErrors[0].find("file position 80"), std::string::npos) << m_Host.m_DataErrors[0];
    // Cuts the file at each length from 0 to one byte short. The result is left unchecked, since
    // early cuts are refused and later ones keep whole trials; the loop exercises the reader's
    // bounds at every position.
    for (size_t n = 0; n < bytes.Size(); ++n) {
        CQelMemorySource cut(bytes.Data().data(), n);
        CQelDoc other;
        ImportCortex(other, cut, "cut.1");
    }
    EXPECT_FALSE(Open(Write("tiny.3", std::string(10, 'x'))));
    EXPECT_EQ(LastMessage(), "File is too short to be a valid Cortex data file");
    // A first trial whose data the file lacks in part: the trial is incomplete.
    const std::string firstCut = PathOf("first.3");
    CBinaryFileBuilder first = BuildCortex({t});
    Write("first.3", std::string(reinterpret_cast<const char*>(first.Data().data()), first.Size() - 3));
    EXPECT_FALSE(Open(firstCut));
    EXPECT_EQ(LastMessage(), "Unable to import file " + firstCut +
                                 ":\n\nThe first trial is incomplete: the file ends 3 bytes before the end of its data.");
    // With at least one whole trial the leftover bytes don't prevent opening, in contrast to the
    // cut first trial above.
    EXPECT_TRUE(Open(Write("whole.3", bytes)));
}

} // namespace
