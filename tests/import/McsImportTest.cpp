// The Multi Channel Systems import over a scripted data server: time
// rounding, channel names, spike, analog and trigger streams, sweeps, the
// limits, and the backend of this platform.
#include "io/import/mcs/McsImport.h"
#include "io/import/mcs/McsServer.h"
#include "tests/io/ImportTestUtil.h"

#include <optional>

namespace {

// One spike, analog sample set or trigger. Triggers leave the samples empty because only their
// time is used.
struct ScriptedEvent {
    McsTime time;
    int32_t channelId = 0;
    int16_t unit = 0;
    std::vector<int16_t> samples; // waveform, or one value per channel
};

// ids and hardware may be shorter than names: a channel without an entry uses its index instead.
struct ScriptedStream {
    std::string kind;
    std::vector<std::string> names;
    std::vector<int32_t> ids;
    std::vector<int32_t> hardware;
    int32_t adZero = 0;
    int16_t unitLetter = 'V';
    double step = 0.001;
    std::vector<ScriptedEvent> events;
    int32_t channelCount = -1; // the names' count unless set
};

// What the server will answer, together with a log of the calls made to it. The fixture owns it,
// so the log can still be read after the import has destroyed its server.
struct ScriptedFile {
    int16_t openResult = 1;
    std::string comment = "mcs file";
    int32_t rate = 10000000; // thousandths of a hertz: 10 kHz
    std::vector<ScriptedStream> streams;
    // An empty entry plays a sweep whose time can't be read. Both lists need the same length,
    // because the sweep count is taken from starts alone and ends is indexed with it.
    std::vector<std::optional<McsTime>> starts;
    std::vector<std::optional<McsTime>> ends;
    std::vector<std::string> calls;
};

// Stands on the first event as soon as it is built, so it needs a list that isn't empty, and its
// getters must not be called once Next has returned false. It refers to the list without copying
// it.
class ScriptedEventCursor : public IMcsEvent {
public:
    ScriptedEventCursor(const std::vector<ScriptedEvent>& events) : m_Events(events) {}
    McsTime Time() override { return Now().time; }
    // Steps first and then tests: with three events it returns true, true, false.
    bool Next() override { return ++m_At < m_Events.size(); }
    int32_t ChannelId() override { return Now().channelId; }
    int16_t UnitId() override { return Now().unit; }
    int32_t SampleCount() override { return static_cast<int32_t>(Now().samples.size()); }
    bool Waveform(std::vector<int16_t>& samples) override
    {
        // The caller sets the number of samples by sizing the vector. A longer waveform is cut to
        // it, and a shorter one leaves the remaining elements as they were.
        std::copy_n(Now().samples.begin(), std::min(samples.size(), Now().samples.size()), samples.begin());
        return true;
    }
    bool ChannelValues(std::vector<int16_t>& values) override
    {
        std::copy_n(Now().samples.begin(), std::min(values.size(), Now().samples.size()), values.begin());
        return true;
    }

private:
    const ScriptedEvent& Now() const { return m_Events[m_At]; }
    const std::vector<ScriptedEvent>& m_Events;
    size_t m_At = 0;
};

class ScriptedChannel : public IMcsChannel {
public:
    ScriptedChannel(int32_t hardware, int32_t id) : m_Hardware(hardware), m_Id(id) {}
    int32_t HardwareNumber() override { return m_Hardware; }
    int32_t Id() override { return m_Id; }

private:
    int32_t m_Hardware, m_Id;
};

class ScriptedStreamObject : public IMcsStream {
public:
    explicit ScriptedStreamObject(const ScriptedStream& s) : m_S(s) {}
    std::string Kind() override { return m_S.kind; }
    int32_t ChannelCount() override
    {
        // An explicit count lets a stream claim more channels than it has names, as the test of
        // the limit does with 1025.
        return m_S.channelCount >= 0 ? m_S.channelCount : static_cast<int32_t>(m_S.names.size());
    }
    int32_t AdZero() override { return m_S.adZero; }
    int16_t UnitLetter() override { return m_S.unitLetter; }
    double ValuePerStep() override { return m_S.step; }
    std::unique_ptr<IMcsChannel> Channel(int16_t k) override
    {
        const size_t i = static_cast<size_t>(k);
        return std::make_unique<ScriptedChannel>(i < m_S.hardware.size() ? m_S.hardware[i] : k,
                                                 i < m_S.ids.size() ? m_S.ids[i] : k);
    }
    std::string ChannelName(int16_t k) override
    {
        return static_cast<size_t>(k) < m_S.names.size() ? m_S.names[static_cast<size_t>(k)] : "x";
    }
    std::unique_ptr<IMcsEvent> FirstEvent() override
    {
        // Null for a stream without events, since a cursor must always stand on one.
        return m_S.events.empty() ? nullptr : std::make_unique<ScriptedEventCursor>(m_S.events);
    }

private:
    const ScriptedStream& m_S;
};

// Keeps a reference to the test's ScriptedFile, so a test can change the script between two
// imports.
class ScriptedServer : public IMcsServer {
public:
    explicit ScriptedServer(ScriptedFile& f) : m_F(f) {}
    int16_t Open(const std::string& path) override
    {
        m_F.calls.push_back("open " + path);
        return m_F.openResult;
    }
    void Close() override { m_F.calls.push_back("close"); }
    std::string Comment() override { return m_F.comment; }
    int32_t SamplingRate() override { return m_F.rate; }
    // Reports one stream more than the script has, so each import also meets a stream that comes
    // back as null and has to pass over it.
    int32_t StreamCount() override { return static_cast<int32_t>(m_F.streams.size()) + 1; }
    std::unique_ptr<IMcsStream> Stream(int32_t j) override
    {
        // The last stream comes back as none.
        if (static_cast<size_t>(j) >= m_F.streams.size())
            return nullptr;
        return std::make_unique<ScriptedStreamObject>(m_F.streams[static_cast<size_t>(j)]);
    }
    int32_t SweepCount() override { return static_cast<int32_t>(m_F.starts.size()); }
    void PrepareSweeps() override { m_F.calls.push_back("sweeps"); }
    std::optional<McsTime> SweepStart(int32_t j) override { return m_F.starts[static_cast<size_t>(j)]; }
    std::optional<McsTime> SweepEnd(int32_t j) override { return m_F.ends[static_cast<size_t>(j)]; }

private:
    ScriptedFile& m_F;
};

// Splits a time into the seconds, milliseconds and microseconds McsTime is made of: 1234567
// becomes 1, 234 and 567.
McsTime Us(int32_t microseconds)
{
    return McsTime{microseconds / 1000000, static_cast<int16_t>((microseconds / 1000) % 1000),
                   static_cast<int16_t>(microseconds % 1000)};
}

class McsImportTest : public ImportTest {
protected:
    McsImportTest()
    {
        // The factory captures this fixture and is kept outside it, so the destructor has to clear
        // it.
        SetMcsServerFactory([this](std::string&) { return std::make_unique<ScriptedServer>(m_File); });
    }
    ~McsImportTest() override { SetMcsServerFactory({}); }
    std::unique_ptr<CQelDoc> Import(const CMcsOptions& o = {})
    {
        auto doc = std::make_unique<CQelDoc>();
        // A refused import gives null, and its document is dropped with whatever was already read
        // into it.
        return ImportMcs(*doc, "rec.mcd", o) ? std::move(doc) : nullptr;
    }
    ScriptedFile m_File;
};

TEST(McsTicks, SpikesRoundHalfUpTriggersRoundDown)
{
    struct Case {
        double microseconds;
        double f;
        bool roundDown;
        int64_t tick;
    };
    // 2.99999 rounded down stays 2, and 2.5 rounds up to 3. At 30000 Hz a time of 33 microseconds
    // is 0.99 ticks and rounds to 1.
    for (const Case& c : {Case{2.99999, 1000000.0, true, 2}, Case{2.5, 1000000.0, false, 3},
                          Case{2.49, 1000000.0, false, 2}, Case{1000000.0, 30000.0, true, 30000},
                          Case{33.0, 30000.0, false, 1}}) {
        EXPECT_EQ(McsTicks(c.microseconds, c.f, c.roundDown), c.tick) << c.microseconds << " " << c.f;
    }
}

TEST(McsChannelNames, DigitsSuffixesAndHardwareNumbers)
{
    struct Case {
        const char* server;
        bool analog;
        int move, useId;
        const char* name;
    };
    // A name that starts with a digit gets a prefix, "adch_" for analog and "ch_" otherwise. The
    // option moves a final A or B to the front, except when it is the whole name. The hardware
    // number 7 is added last, so "El_B" becomes "BEl_" and then "BEl__7".
    for (const Case& c : {Case{"12A", true, 0, 0, "adch_12A"}, Case{"12A", true, 1, 0, "Aadch_12"},
                          Case{"12", false, 0, 0, "ch_12"}, Case{"B", true, 1, 0, "B"},
                          Case{"El_B", false, 1, 1, "BEl__7"}, Case{"Fp1", true, 0, 1, "Fp1_7"}}) {
        CMcsOptions o;
        o.m_MoveABSuffix = c.move;
        o.m_UseChannelID = c.useId;
        EXPECT_EQ(McsChannelName(c.server, c.analog, 7, o), c.name) << c.server;
    }
}

TEST_F(McsImportTest, SpikeStreamsPerChannelAndUnit)
{
    ScriptedStream s;
    s.kind = "spikes";
    s.names = {"21", "Ref"};
    s.ids = {100, 200};
    s.adZero = 10;
    s.step = 0.000002;
    // Events name their channel by id, not by index: 100 is "21" and 200 is "Ref". No channel has
    // the id 999, so that event is left out. At 10 kHz the time 250 is 2.5 ticks and rounds up to
    // 3.
    s.events = {{Us(100), 100, 1, {10, 20, 30}}, {Us(250), 200, 1, {11, 12}}, {Us(300), 100, 2, {15, 16, 17}},
                {Us(400), 100, 1, {13, 14, 15, 16}}, {Us(500), 999, 1, {1}}};
    m_File.streams = {s};
    for (int byUnit : {1, 0}) {
        CMcsOptions o;
        o.m_UseUnitIDs = byUnit;
        auto doc = Import(o);
        ASSERT_TRUE(doc) << Messages();
        EXPECT_DOUBLE_EQ(doc->m_TimestampFrequency, 10000.0);
        EXPECT_EQ(doc->m_Comment, "mcs file");
        if (byUnit) {
            EXPECT_EQ(Find(doc->m_Neurons, "ch_21_unit_1")->m_Timestamps, (std::vector<int32_t>{1, 4}));
            EXPECT_EQ(Find(doc->m_Neurons, "ch_21_unit_2")->m_Timestamps, (std::vector<int32_t>{3}));
            CPar* w = Find(doc->m_Waveforms, "ch_21_unit_1_wf");
            ASSERT_TRUE(w);
            // The first spike fixes 3 points; the later one is cut to them.
            EXPECT_EQ(w->m_PointsPerWave, 3);
            // The zero level of 10 is subtracted from each sample: 10, 20, 30 become 0, 10, 20,
            // and the later 13, 14, 15 become 3, 4, 5.
            EXPECT_EQ(w->m_Samples, (std::vector<int16_t>{0, 10, 20, 3, 4, 5}));
            // The step passes through a float on its way in, which changes its last digits. The
            // expected value repeats that conversion, as the comparison allows only a tiny
            // difference.
            EXPECT_DOUBLE_EQ(w->m_ADFactor, static_cast<double>(static_cast<float>(0.000002)) * 1000000.0);
            CPar* ref = Find(doc->m_Waveforms, "Ref_unit_1_wf");
            ASSERT_TRUE(ref);
            EXPECT_EQ(ref->m_PointsPerWave, 2);
            EXPECT_EQ(Find(doc->m_Neurons, "Ref_unit_1")->m_Timestamps, (std::vector<int32_t>{3}));
        } else {
            // Without unit ids the spikes of units 1 and 2 are merged into one variable in time
            // order.
            EXPECT_EQ(Find(doc->m_Neurons, "ch_21")->m_Timestamps, (std::vector<int32_t>{1, 3, 4}));
            ASSERT_TRUE(Find(doc->m_Waveforms, "ch_21_wf"));
        }
    }
}

TEST_F(McsImportTest, AnalogStreamsAndFragments)
{
    ScriptedStream s;
    s.kind = "analog";
    s.names = {"12A", "3"};
    s.adZero = 32768;
    s.unitLetter = 'v';
    s.step = 0.5;
    // Ticks 1, 2, then 4: a gap of 2 starts a new fragment.
    s.events = {{Us(100), 0, 0, {static_cast<int16_t>(-32767), 5}}, {Us(200), 0, 0, {0, 6}},
                {Us(400), 0, 0, {1, 7}}};
    m_File.streams = {s};
    CMcsOptions o;
    o.m_MoveABSuffix = 1;
    auto doc = Import(o);
    ASSERT_TRUE(doc) << Messages();
    CPar* a = Find(doc->m_Continuous, "Aadch_12");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->m_Timestamps, (std::vector<int32_t>{1, 4}));
    // The first fragment starts at sample 0 and the second at sample 2; the closing 3 is the
    // total.
    EXPECT_EQ(a->m_Ends, (std::vector<int32_t>{0, 2, 3}));
    EXPECT_EQ(a->m_Samples, (std::vector<int16_t>{1, -32768, -32767}));
    EXPECT_DOUBLE_EQ(a->m_ADFactor, 500.0);
    ASSERT_TRUE(Find(doc->m_Continuous, "adch_3"));
    CMcsOptions noCont;
    noCont.m_ImportCont = 0;
    auto none = Import(noCont);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->m_Continuous.empty());
}

// Analog streams that "Import Continuous Variables" left out: a document
// without them says which option left the file's data out.
TEST_F(McsImportTest, AFileWhoseStreamsTheOptionLeftOutNamesTheOption)
{
    ScriptedStream s;
    s.kind = "analog";
    s.names = {"3"};
    s.events = {{Us(100), 0, 0, {5}}, {Us(200), 0, 0, {6}}};
    m_File.streams = {s};
    for (const int on : {0, 1}) {
        m_Options.m_Mcs.m_ImportCont = on;
        // Messages and errors pile up across passes, so both lists are emptied before the counts
        // below.
        m_App.m_Messages.clear();
        m_Host.m_DataErrors.clear();
        CQelDoc doc;
        // Leaving all the data out by option still counts as success, so the return value is 1 in
        // both passes.
        ASSERT_EQ(doc.ImportMcs("rec.mcd", m_Options), 1) << Messages();
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(m_Host.m_DataErrors.empty()) << m_Host.m_DataErrors.front();
        EXPECT_EQ(doc.m_Continuous.empty(), on == 0);
        if (on) {
            EXPECT_TRUE(m_App.m_Messages.empty()) << Messages();
            continue;
        }
        ASSERT_EQ(m_App.m_Messages.size(), 1u) << Messages();
        EXPECT_EQ(m_App.m_Messages[0].text,
                  "Notes on file rec.mcd:\n\nThe file holds data, but the import option \"Import Continuous "
                  "Variables\" in View > Data Import Options > Multichannel Systems Files left all of it out.");
    }
}

TEST_F(McsImportTest, TriggerStreamsAndSweeps)
{
    ScriptedStream t;
    t.kind = "trigger";
    ScriptedStream first = t;
    // The times are out of order and must come out sorted. Triggers round down: 350 is 3.5 ticks
    // and gives 3, 199 is 1.99 and gives 1.
    first.events = {{Us(350), 0, 0, {}}, {Us(199), 0, 0, {}}};
    ScriptedStream third = t;
    third.events = {{Us(1000), 0, 0, {}}};
    ScriptedStream spikes;
    spikes.kind = "Spikes"; // kind names are compared exactly
    spikes.names = {"1"};
    spikes.events = {{Us(100), 0, 0, {1}}};
    m_File.streams = {first, t, third, spikes};
    m_File.starts = {Us(0), Us(5000)};
    m_File.ends = {Us(4000), Us(9000)};
    for (int empty : {0, 1}) {
        CMcsOptions o;
        o.m_CreateEventsForEmptyTriggers = empty;
        auto doc = Import(o);
        ASSERT_TRUE(doc) << Messages();
        EXPECT_EQ(Find(doc->m_Events, "Trigger")->m_Timestamps, (std::vector<int32_t>{1, 3}));
        // The empty second stream keeps its number whether or not it gets a variable, so the third
        // stream is "Trigger_2" in both passes.
        EXPECT_EQ(Find(doc->m_Events, "Trigger_1") != nullptr, empty == 1);
        EXPECT_EQ(Find(doc->m_Events, "Trigger_2")->m_Timestamps, (std::vector<int32_t>{10}));
        EXPECT_EQ(Find(doc->m_Events, "Sweep_Start")->m_Timestamps, (std::vector<int32_t>{0, 50}));
        EXPECT_EQ(Find(doc->m_Events, "Sweep_Stop")->m_Timestamps, (std::vector<int32_t>{40, 90}));
        EXPECT_TRUE(doc->m_Neurons.empty());
    }
    // One sweep end that can't be read drops the sweep events altogether, even though all the
    // starts are known. The import itself still succeeds and closes the server.
    m_File.ends[1].reset();
    auto doc = Import();
    ASSERT_TRUE(doc);
    EXPECT_FALSE(Find(doc->m_Events, "Sweep_Start"));
    EXPECT_EQ(m_File.calls.back(), "close");
}

TEST_F(McsImportTest, RefusalsAndThePlatformBackend)
{
    ScriptedStream wide;
    wide.kind = "spikes";
    // One channel above the limit, declared by the count alone; the stream has no names or events.
    wide.channelCount = 1025;
    m_File.streams = {wide};
    EXPECT_FALSE(Import());
    EXPECT_NE(LastMessage().find("at most 1024 can be read"), std::string::npos);
    m_File.openResult = 0;
    EXPECT_FALSE(Import());
    EXPECT_EQ(LastMessage(), "Unable to open MCS data file.");
    // With no factory set the import falls back on the platform's own backend, which refuses with
    // a message of its own.
    SetMcsServerFactory({});
    EXPECT_FALSE(Open(Write("rec.mcd", std::string("MCSSTRM "))));
    EXPECT_EQ(LastMessage(), "Multi Channel Systems .mcd files cannot be read on this platform.");
    // A factory that returns no server plays a library that can't be started, a different case
    // from a server that fails to open the file.
    SetMcsServerFactory([](std::string&) { return std::unique_ptr<IMcsServer>(); });
    EXPECT_FALSE(Open(Write("rec.mcd", std::string("MCSSTRM "))));
    EXPECT_EQ(LastMessage(), "Unable to initialize MCStream library.\nPlease make sure that MCStream.dll is registered.");
}

} // namespace
