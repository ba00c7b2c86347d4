// The .plx reader: names, factors, waveforms, continuous fragments, the
// header and block checks, the memory rules and both ways of reading.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ImportTestUtil.h"
#include "io/import/plexon/PlxReader.h"
#include "platform/MemoryPolicy.h"

namespace {

// The room every ask of the memory gate leaves free: the reader plans by
// what lies above it.
constexpr int64_t kMarginMB = kRoomMarginBytes >> 20;

class PlxTest : public ImportTest {
protected:
    std::unique_ptr<CQelDoc> Read(const PlxTestFile& file, const std::string& name = "f.plx")
    {
        return Open(Write(name, file.Build()));
    }

    // Everything the reader put into the document, as text.
    static std::string Dump(const CQelDoc& doc)
    {
        std::string out = FormatString("freq %g start %d end %d comment '%s'\n", doc.m_TimestampFrequency,
                                       doc.m_StartTick, doc.m_EndTick, doc.m_Comment.c_str());
        const std::pair<const char*, const ParList*> lists[] = {
            {"neuron", &doc.m_Neurons},   {"event", &doc.m_Events},     {"wave", &doc.m_Waveforms},
            {"cont", &doc.m_Continuous}, {"marker", &doc.m_Markers},   {"interval", &doc.m_Intervals}};
        for (const auto& [kind, list] : lists) {
            for (const CPar* v : *list) {
                out += FormatString("%s %s ch %d unit %d ppw %d ad %.9g y %g ts", kind, v->m_Name.c_str(),
                                    v->m_Channel, v->m_Unit, v->m_PointsPerWave, v->m_ADFactor, v->m_Y);
                for (int32_t t : v->m_Timestamps)
                    out += " " + std::to_string(t);
                out += " ends";
                for (int32_t e : v->m_Ends)
                    out += " " + std::to_string(e);
                out += " samples";
                for (int16_t s : v->m_Samples)
                    out += " " + std::to_string(s);
                for (const CPar* f : v->m_SubValues) {
                    out += " [" + f->m_Name;
                    for (const std::string& s : f->m_Strings)
                        out += "|" + s;
                    out += "]";
                }
                out += "\n";
            }
        }
        return out;
    }

    // Several units with waveforms, events, strobed words and two slow
    // channels, one of them with a gap.
    static PlxTestFile Mixed()
    {
        PlxTestFile f;
        f.dsp = {{"DSP001", 1, 20}, {"DSP002", 2, 0}};
        f.events = {{"Start", 3}, {"Strobed", 257}};
        f.slow = {{"AD01", 1, 1000, 5, 1000}, {"AD02", 2, 1000, 0, 0}};
        f.Spike(100, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8});
        f.Spike(150, 1, 0, {-1, -2, -3, -4, -5, -6, -7, -8});
        f.Continuous(160, 1, {10, 11, 12, 13});
        f.Spike(200, 2, 2, {9, 9, 9});
        f.Event(250, 3, 0);
        f.Strobed(260, 0x0123);
        f.Continuous(280, 2, {20, 21});
        f.Spike(300, 1, 1, {8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 99});
        f.Continuous(320, 1, {14, 15, 16, 17}); // 160 + 4 samples * 40 ticks: adjacent
        f.Continuous(1000, 2, {22, 23});        // a gap
        f.Event(1100, 3, 4);
        f.Spike(1200, 7, 3);                     // no waveform, no DSP header
        return f;
    }
};

TEST_F(PlxTest, NamesOfNeuronsWaveformsAndEvents)
{
    PlxTestFile f;
    f.Spike(10, 5, 2, {1, 2});
    f.Spike(20, 5, 0, {3, 4});
    f.Event(30, 3, 0);
    f.Event(40, 3, 4);
    f.Event(50, 9, 0);
    f.Spike(60, 6, 27);
    f.events = {{"Start", 3}};
    auto doc = Read(f);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_EQ(Names(doc->m_Neurons), (std::vector<std::string>{"sig005b", "sig005i", "sig006_27"}));
    EXPECT_EQ(Names(doc->m_Waveforms), (std::vector<std::string>{"sig005b_wf", "sig005i_wf"}));
    EXPECT_NE(Find(doc->m_Events, "Start"), nullptr);
    EXPECT_NE(Find(doc->m_Events, "Start_4"), nullptr);
    EXPECT_NE(Find(doc->m_Events, "Event009"), nullptr);
    CPar* b = Find(doc->m_Neurons, "sig005b");
    EXPECT_EQ(b->m_Channel, 5);
    EXPECT_EQ(b->m_Unit, 2);
    EXPECT_EQ(b->m_Timestamps, std::vector<int32_t>{10});

    f.dsp = {{"DSP005", 5, 0}};
    auto named = Read(f, "named.plx");
    ASSERT_TRUE(named);
    EXPECT_NE(Find(named->m_Neurons, "DSP005b"), nullptr);
    EXPECT_NE(Find(named->m_Waveforms, "DSP005b_wf"), nullptr);
    EXPECT_NE(Find(named->m_Neurons, "DSP005i"), nullptr);
}

TEST(PlexonNames, UnitSuffixesAndChannelGains)
{
    const std::vector<PlxDspHeader> dsp = {{"Left", 4, 0}, {"Right", 8, 25}};
    struct Case {
        int channel, unit;
        const char* name;
        int gain;
    } cases[] = {{5, 1, "sig005a", 1}, {5, 26, "sig005z", 1}, {5, 0, "sig005i", 1}, {4, 3, "Leftc", 1},
                 {8, 2, "Rightb", 25}, {12, 30, "sig012_30", 1}, {12, -1, "sig012_65535", 1}};
    for (const Case& c : cases) {
        std::string name;
        int gain = -7;
        MakePlexonSpikeName(dsp, c.channel, c.unit, name, gain);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(gain, c.gain) << c.name;
    }
    std::string event;
    MakePlexonEventName({{"Lever", 2}}, 2, 0, event);
    EXPECT_EQ(event, "Lever");
    MakePlexonEventName({{"Lever", 2}}, 12, 3, event);
    EXPECT_EQ(event, "Event012_3");
    EXPECT_EQ(IsPlexonSpikeType(1) + IsPlexonSpikeType(2) + IsPlexonSpikeType(3), 3);
    EXPECT_EQ(IsPlexonSpikeType(4) + IsPlexonSpikeType(0), 0);
}

TEST_F(PlxTest, WaveformAndContinuousFactors)
{
    struct Case {
        int version, bits, spikeMax, headerPreamp, dspGain;
        double expected;
    } cases[] = {
        // Before 103 the header's bits and magnitudes are not read: 12 bits, 3000 mV.
        {102, 16, 10000, 500, 20, 3000.0 / (20 * 2048.0 * 1000)},
        // 103 and 104: the header's bits and magnitude, the default pre-amplifier gain.
        {104, 16, 10000, 500, 20, 10000.0 / (20 * 32768.0 * 1000)},
        // 105 and later: the header's pre-amplifier gain unless it is 0.
        {105, 12, 3000, 500, 20, 3000.0 / (20 * 2048.0 * 500)},
        {106, 12, 3000, 0, 20, 3000.0 / (20 * 2048.0 * 1000)},
        // No positive DSP gain: gain 1.
        {106, 12, 3000, 500, 0, 3000.0 / (1 * 2048.0 * 500)},
    };
    for (const Case& c : cases) {
        PlxTestFile f;
        f.version = c.version;
        f.bitsPerSpikeSample = c.bits;
        f.spikeMaxMV = c.spikeMax;
        f.spikePreampGain = c.headerPreamp;
        f.dsp = {{"D", 1, c.dspGain}};
        f.Spike(5, 1, 1, {1});
        auto doc = Read(f, "v" + std::to_string(c.version) + ".plx");
        ASSERT_TRUE(doc) << Messages();
        ASSERT_EQ(doc->m_Waveforms.size(), 1u);
        EXPECT_DOUBLE_EQ(doc->m_Waveforms[0]->m_ADFactor, c.expected) << c.version;
    }
    // Without a DSP header the gain is 1 too.
    PlxTestFile bare;
    bare.Spike(5, 1, 1, {1});
    auto doc = Read(bare, "bare.plx");
    EXPECT_DOUBLE_EQ(doc->m_Waveforms[0]->m_ADFactor, 3000.0 / (1 * 2048.0 * 1000));

    // Slow channels: max / (2^(bits-1) x preamp x gain); preamp above 1 from
    // the header, else the NIDAQ default; gain 1 when not positive.
    PlxTestFile slow;
    slow.bitsPerSlowSample = 16;
    slow.slowMaxMV = 10000;
    slow.slow = {{"A", 1, 1000, 4, 50}, {"B", 2, 1000, -3, 1}};
    slow.Continuous(0, 1, {1});
    slow.Continuous(0, 2, {1});
    m_Plexon.m_Plx_PreamplifierGain_NIDAQ = 200;
    auto s = Read(slow, "slow.plx");
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(Find(s->m_Continuous, "A")->m_ADFactor, 10000.0 / (32768.0 * 50 * 4));
    EXPECT_DOUBLE_EQ(Find(s->m_Continuous, "B")->m_ADFactor, 10000.0 / (32768.0 * 200 * 1));
    EXPECT_EQ(Find(s->m_Continuous, "A")->m_Y, 1000.0);
}

TEST_F(PlxTest, WaveformsArePaddedOrCutToThePointsPerWaveform)
{
    PlxTestFile f;
    f.pointsPerWave = 4;
    f.Spike(1, 1, 1, {5, 6});
    f.Spike(2, 1, 1, {1, 2, 3, 4, 5, 6});
    f.Spike(3, 1, 1); // no samples: a timestamp of the neuron only
    auto doc = Read(f);
    ASSERT_TRUE(doc) << Messages();
    const CPar& wave = *doc->m_Waveforms[0];
    EXPECT_EQ(wave.m_PointsPerWave, 4);
    EXPECT_EQ(wave.m_Timestamps, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(wave.m_Samples, (std::vector<int16_t>{5, 6, 0, 0, 1, 2, 3, 4}));
    EXPECT_EQ(doc->m_Neurons[0]->m_Timestamps, (std::vector<int32_t>{1, 2, 3}));

    // A header asking for a million points keeps what a block can hold.
    f.pointsPerWave = 1000000;
    auto big = Read(f, "big.plx");
    ASSERT_TRUE(big) << Messages();
    EXPECT_EQ(big->m_Waveforms[0]->m_PointsPerWave, 512);
    EXPECT_EQ(big->m_Waveforms[0]->m_Samples.size(), 1024u);

    // Waveforms off: no waveform variable.
    m_Plexon.m_ImpWf = 0;
    auto off = Read(f, "off.plx");
    EXPECT_TRUE(off->m_Waveforms.empty());
}

TEST_F(PlxTest, ContinuousBlocksBecomeFragmentsJoinedWhenAdjacent)
{
    PlxTestFile f;
    f.slow = {{"AD", 1, 1000, 1, 1000}};
    f.Continuous(0, 1, {1, 2});
    f.Continuous(80, 1, {3, 4}); // 40 ticks a sample: adjacent
    f.Continuous(400, 1, {5});
    GetCoreOptions().m_ContVarMergeFragments = 1;
    auto doc = Read(f);
    ASSERT_TRUE(doc) << Messages();
    const CPar& cont = *doc->m_Continuous[0];
    EXPECT_EQ(cont.m_Timestamps, (std::vector<int32_t>{0, 400}));
    EXPECT_EQ(cont.m_Ends, (std::vector<int32_t>{0, 4, 5}));
    EXPECT_EQ(cont.m_Samples, (std::vector<int16_t>{1, 2, 3, 4, 5}));

    GetCoreOptions().m_ContVarMergeFragments = 0;
    auto apart = Read(f, "apart.plx");
    EXPECT_EQ(apart->m_Continuous[0]->m_Timestamps, (std::vector<int32_t>{0, 80, 400}));

    m_Plexon.m_ImpSlow = 0;
    auto none = Read(f, "none.plx");
    EXPECT_TRUE(none->m_Continuous.empty());
}

// Where the second half of a recording's clock goes back, a slow channel's
// blocks lie over one another: the samples stay as read, and a note, never
// the report of repaired data, says so once per channel. Spike and event timestamps are sorted as ever, with no line; a
// channel whose blocks follow one another, with or without gaps, gets none.
TEST_F(PlxTest, OverlappingSlowChannelFragmentsAreNotedOncePerChannel)
{
    PlxTestFile f;
    f.slow = {{"AD01", 1, 1000, 1, 1000}, {"AD02", 2, 1000, 1, 1000}};
    f.Continuous(0, 1, {1, 2});
    f.Continuous(80, 1, {3, 4});
    f.Continuous(0, 2, {1});
    f.Spike(100, 1, 1);
    f.Event(120, 3, 0);
    f.Continuous(1000, 2, {2});
    // The clock goes back.
    f.Continuous(40, 1, {5, 6});
    f.Spike(60, 1, 1);
    f.Event(70, 3, 0);
    f.Continuous(120, 1, {7});
    f.Continuous(2000, 2, {3});
    m_Host.m_DataErrors.clear();
    m_App.m_Messages.clear();
    const std::string path = Write("back.plx", f.Build());
    auto doc = Open(path);
    ASSERT_TRUE(doc) << Messages();
    const CPar* ad = Find(doc->m_Continuous, "AD01");
    ASSERT_TRUE(ad);
    EXPECT_EQ(ad->m_Samples, (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(ad->m_Timestamps.front(), 0);
    EXPECT_EQ(ad->m_Timestamps.at(1), 40);
    EXPECT_EQ(Find(doc->m_Continuous, "AD02")->m_Samples, (std::vector<int16_t>{1, 2, 3}));
    ASSERT_EQ(doc->m_Neurons.size(), 1u);
    EXPECT_EQ(doc->m_Neurons[0]->m_Timestamps, (std::vector<int32_t>{60, 100}));
    EXPECT_TRUE(m_Host.m_DataErrors.empty()) << m_Host.m_DataErrors[0];
    ASSERT_EQ(m_App.m_Messages.size(), 1u) << Messages();
    EXPECT_EQ(m_App.m_Messages[0].icon, kIconInformation);
    EXPECT_EQ(m_App.m_Messages[0].text, "Notes on file " + path +
                                            ":\n\nThe fragments of channel AD01 overlap from tick 40 on: its "
                                            "timestamps go back.");
    m_App.m_Messages.clear();
    ASSERT_TRUE(Read(Mixed()));
    EXPECT_TRUE(m_App.m_Messages.empty()) << Messages();
}

// The note names only what the document keeps: a channel whose block
// timestamps go back is dropped by the document's own check (and reported
// there), so the note is silent on it. Blocks that follow one another, each
// starting where the one before ends with its timestamp cut to a whole tick,
// are no overlap at any rate of the clock: two rounded timestamps may lie a
// tick apart, more than half a sample at 32 kHz on a 40 kHz clock.
TEST_F(PlxTest, TheOverlapNoteNamesOnlyKeptChannelsAndAllowsATickOfRounding)
{
    PlxTestFile f;
    f.slow = {{"AD01", 1, 1000, 1, 1000}, {"FP11", 2, 1000, 1, 1000}, {"FP12", 3, 32000, 1, 1000}};
    f.Continuous(0, 1, {1, 2});
    f.Continuous(40, 1, {3}); // back: AD01 overlaps from tick 40 on
    f.Continuous(1000, 2, {1, 2});
    f.Continuous(3000, 2, {3, 4});
    f.Continuous(2000, 2, {5, 6}); // a start before the one before: dropped
    // 3 samples a block, 1.25 ticks a sample: 0, 3.75, 7.5, 11.25, 15 cut.
    for (int32_t ts : {0, 3, 7, 11, 15})
        f.Continuous(ts, 3, {1, 2, 3});
    m_Host.m_DataErrors.clear();
    m_App.m_Messages.clear();
    const std::string path = Write("kept.plx", f.Build());
    auto doc = Open(path);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_TRUE(Find(doc->m_Continuous, "AD01"));
    EXPECT_FALSE(Find(doc->m_Continuous, "FP11"));
    ASSERT_TRUE(Find(doc->m_Continuous, "FP12"));
    EXPECT_EQ(Find(doc->m_Continuous, "FP12")->m_Samples.size(), 15u);
    ASSERT_EQ(m_Host.m_DataErrors.size(), 1u);
    EXPECT_NE(m_Host.m_DataErrors[0].find("Continuous variable 'FP11'"), std::string::npos) << m_Host.m_DataErrors[0];
    ASSERT_EQ(m_App.m_Messages.size(), 1u) << Messages();
    EXPECT_EQ(m_App.m_Messages[0].text, "Notes on file " + path +
                                            ":\n\nThe fragments of channel AD01 overlap from tick 40 on: its "
                                            "timestamps go back.");
}

TEST_F(PlxTest, AContinuousChannelWithoutHeaderIsReportedOnce)
{
    PlxTestFile f;
    f.slow = {{"AD", 1, 1000, 1, 1000}};
    for (int i = 0; i < 5; ++i) {
        f.Continuous(i * 1000, 3, {1, 2});
        f.Continuous(i * 1000, 4, {1, 2});
    }
    auto doc = Read(f);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_TRUE(doc->m_Continuous.empty());
    ASSERT_EQ(m_Host.m_DataErrors.size(), 1u);
    EXPECT_EQ(m_Host.m_DataErrors[0],
              "Unable to import continuous variable with channel number 3.\nDid not find variable header\r\n"
              "Unable to import continuous variable with channel number 4.\nDid not find variable header\r\n");
}

TEST_F(PlxTest, HeaderChecks)
{
    struct Case {
        const char* name;
        std::function<void(PlxTestFile&)> change;
        const char* message;
    } cases[] = {
        {"version", [](PlxTestFile& f) { f.version = 100; },
         "Unable to import file: unsupported old version (1.00) of Plexon data file"},
        {"frequency", [](PlxTestFile& f) { f.frequency = 1000001; },
         "Unable to import file: A/D frequency is invalid (1000001)"},
        {"zero frequency", [](PlxTestFile& f) { f.frequency = 0; },
         "Unable to import file: A/D frequency is invalid (0)"},
        {"counts", [](PlxTestFile& f) { f.slowCount = -5; },
         "Unable to import file: invalid (negative) number of channels in the file header"},
        {"points", [](PlxTestFile& f) { f.pointsPerWave = 1000001; },
         "Unable to import file: invalid number of points in the waveform in file header"},
        {"headers", [](PlxTestFile& f) { f.dspCount = 3; },
         "Unable to import file: file is too short to contain all the channel headers."},
    };
    for (const Case& c : cases) {
        PlxTestFile f;
        c.change(f);
        EXPECT_EQ(Read(f, std::string(c.name) + ".plx"), nullptr) << c.name;
        EXPECT_EQ(LastMessage(), c.message);
    }
    std::string bytes = PlxTestFile().Build().Str();
    EXPECT_EQ(Open(Write("short.plx", bytes.substr(0, 7503))), nullptr);
    EXPECT_EQ(LastMessage(), "File is too short to be a valid Plexon data file");
    bytes[0] = 'X';
    EXPECT_EQ(Open(Write("magic.plx", bytes)), nullptr);
    EXPECT_EQ(LastMessage(), "Unable to import file: invalid Plexon data file");
    EXPECT_EQ(Open(PathOf("missing.plx")), nullptr);
    EXPECT_EQ(LastMessage(), "Unable to read data from file: file '" + PathOf("missing.plx") + "' does not exist.");
}

TEST_F(PlxTest, BlockChecksRefuseTheFile)
{
    struct Case {
        PlxTestFile::Block block;
        const char* message;
    } cases[] = {
        {{6, 0, 5, 1, 0, 0, 0, {}}, "Unable to import file: invalid record type 6 at file position 7552."},
        {{1, 0, 5, 10001, 0, 0, 0, {}}, "Unable to import file: invalid channel number 10001 at file position 7552"},
        {{1, 0, 5, -1, 0, 0, 0, {}}, "Unable to import file: invalid channel number -1 at file position 7552"},
        {{1, 0, 5, 1, 1, 2, 300, {}}, "Unable to import file: invalid buffer size 600 at file position 8752"},
        {{1, 0, 5, 1, 1, 1, -4, {}}, "Unable to import file: invalid buffer size -4 at file position 7544"},
    };
    int i = 0;
    for (const Case& c : cases) {
        PlxTestFile f;
        f.Spike(1, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8}); // 16 + 16 bytes from 7504
        f.blocks.push_back(c.block);
        EXPECT_EQ(Read(f, "b" + std::to_string(i++) + ".plx"), nullptr) << c.message;
        EXPECT_EQ(LastMessage(), c.message);
    }
}

TEST_F(PlxTest, AFileCutShortKeepsWhatWasReadAndNamesTheShortChannels)
{
    PlxTestFile f;
    f.headerCounts = true;
    f.Spike(100, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8}); // 7504 to 7536
    f.Event(150, 3, 0);                           // to 7552
    f.Spike(200, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8}); // to 7584
    f.Spike(300, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8}); // to 7616
    const std::string whole = f.Build().Str();
    const std::string cut = "The file ends inside the data block at file position %d: the file is cut short, and "
                            "only the blocks before it were imported.\r\n";
    const std::string spikes = "Spike channel 1 unit 1 (sig001a): read %d of the 3 timestamps (%d missing) and "
                               "read %d of the 3 waveforms (%d missing) that the file header counts\r\n";
    struct Case {
        size_t length;
        std::vector<int32_t> spikeTimes;
        std::vector<int32_t> eventTimes;
        std::string report;
    } cases[] = {
        {7616, {100, 200, 300}, {150}, ""},
        // Inside the last block's header, inside its samples, at its start.
        {7592, {100, 200}, {150}, FormatString(cut.c_str(), 7584) + FormatString(spikes.c_str(), 2, 1, 2, 1)},
        {7604, {100, 200}, {150}, FormatString(cut.c_str(), 7584) + FormatString(spikes.c_str(), 2, 1, 2, 1)},
        {7584, {100, 200}, {150}, FormatString(spikes.c_str(), 2, 1, 2, 1)},
        // Inside the event block: the event channel is short too.
        {7540, {100}, {}, FormatString(cut.c_str(), 7536) + FormatString(spikes.c_str(), 1, 2, 1, 2) +
                              "Event channel 3 (Event003): read 0 of the 1 events (1 missing) that the file header "
                              "counts\r\n"},
    };
    for (const Case& c : cases) {
        m_Host.m_DataErrors.clear();
        auto doc = Open(Write("cut.plx", whole.substr(0, c.length)));
        ASSERT_TRUE(doc) << c.length << " " << Messages();
        EXPECT_TRUE(m_App.m_Messages.empty()) << Messages();
        const CPar* neuron = Find(doc->m_Neurons, "sig001a");
        const CPar* wave = Find(doc->m_Waveforms, "sig001a_wf");
        ASSERT_TRUE(neuron && wave) << c.length;
        EXPECT_EQ(neuron->m_Timestamps, c.spikeTimes) << c.length;
        EXPECT_EQ(wave->m_Timestamps, c.spikeTimes) << c.length;
        EXPECT_EQ(wave->m_Samples.size(), 8 * c.spikeTimes.size()) << c.length;
        const CPar* event = Find(doc->m_Events, "Event003");
        EXPECT_EQ(event ? event->m_Timestamps : std::vector<int32_t>{}, c.eventTimes) << c.length;
        if (c.report.empty()) {
            EXPECT_TRUE(m_Host.m_DataErrors.empty()) << c.length;
        } else {
            ASSERT_EQ(m_Host.m_DataErrors.size(), 1u) << c.length;
            EXPECT_EQ(m_Host.m_DataErrors[0], c.report) << c.length;
        }
    }

    // Read twice (1 MB against 2 MB free): the same report, once.
    PlxTestFile big;
    big.headerCounts = true;
    big.slow = {{"Big", 9, 1000, 1, 1000}};
    for (int i = 0; i < 2100; ++i)
        big.Continuous(i * 20000, 9, std::vector<int16_t>(256, 1));
    for (int32_t t : {100, 200, 300})
        big.Spike(t, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8});
    const std::string bigBytes = big.Build().Str();
    m_Memory.m_AvailableMB = 2 + kMarginMB;
    m_Host.m_DataErrors.clear();
    auto twice = Open(Write("cut2.plx", bigBytes.substr(0, bigBytes.size() - 8)));
    ASSERT_TRUE(twice) << Messages();
    EXPECT_EQ(Find(twice->m_Neurons, "sig001a")->m_Timestamps, (std::vector<int32_t>{100, 200}));
    EXPECT_EQ(Find(twice->m_Continuous, "Big")->m_Samples.size(), 2100u * 256);
    ASSERT_EQ(m_Host.m_DataErrors.size(), 1u);
    EXPECT_EQ(m_Host.m_DataErrors[0], FormatString(cut.c_str(), static_cast<int>(bigBytes.size() - 32)) +
                                          FormatString(spikes.c_str(), 2, 1, 2, 1));

    // A cut inside a continuous block: its samples are missing.
    PlxTestFile slow;
    slow.headerCounts = true;
    slow.slow = {{"AD01", 1, 1000, 1, 1000}};
    slow.Continuous(0, 1, {1, 2, 3, 4});
    slow.Continuous(4, 1, {5, 6, 7, 8}); // from 7504 + 296 + 24 = 7824
    const std::string slowBytes = slow.Build().Str();
    m_Memory.m_AvailableMB = 8000;
    m_Host.m_DataErrors.clear();
    auto partial = Open(Write("cut3.plx", slowBytes.substr(0, slowBytes.size() - 2)));
    ASSERT_TRUE(partial) << Messages();
    EXPECT_EQ(Find(partial->m_Continuous, "AD01")->m_Samples, (std::vector<int16_t>{1, 2, 3, 4}));
    ASSERT_EQ(m_Host.m_DataErrors.size(), 1u);
    EXPECT_EQ(m_Host.m_DataErrors[0], FormatString(cut.c_str(), 7824) +
                                          "Continuous channel 1 (AD01): read 4 of the 8 samples (4 missing) that the "
                                          "file header counts\r\n");
}

TEST_F(PlxTest, TheHeaderCountsOnlySizeTheArrays)
{
    // Whatever the header counts (nothing, exactly, too many, too few, more
    // than the file can hold, a negative count) the document is the same,
    // the sample statistics are those of the samples, and no array keeps
    // much more room than its values.
    PlxTestFile counted = Mixed();
    counted.headerCounts = true;
    const std::string exact = counted.Build().Str();
    const std::string none = Mixed().Build().Str();
    auto patched = [&exact](std::vector<std::pair<size_t, int32_t>> values) {
        std::string bytes = exact;
        for (const auto& [at, value] : values)
            std::memcpy(bytes.data() + at, &value, sizeof value);
        return bytes;
    };
    const size_t ts11 = 256 + 4 * 6, wf11 = 2856 + 4 * 6, ev3 = 5456 + 4 * 3, ad1 = 5456 + 4 * 301;
    const std::pair<const char*, std::string> cases[] = {
        {"exact", exact},
        {"too many", patched({{ts11, 50}, {wf11, 50}, {ad1, 400}, {ev3, 9}})},
        {"too few", patched({{ts11, 1}, {wf11, 1}, {ad1, 1}})},
        {"beyond the file", patched({{ts11, 2'000'000'000}, {wf11, 2'000'000'000}})},
        {"negative", patched({{ev3, -1}})},
    };
    auto ref = Open(Write("none.plx", none));
    ASSERT_TRUE(ref) << Messages();
    for (const auto& [name, bytes] : cases) {
        auto doc = Open(Write("counts.plx", bytes));
        ASSERT_TRUE(doc) << name << " " << Messages();
        EXPECT_EQ(Dump(*doc), Dump(*ref)) << name;
        for (const ParList* list : {&doc->m_Neurons, &doc->m_Waveforms, &doc->m_Continuous}) {
            for (CPar* v : *list) {
                EXPECT_LE(v->m_Timestamps.capacity() * 3, v->m_Timestamps.size() * 4) << name << " " << v->m_Name;
                EXPECT_LE(v->m_Samples.capacity() * 3, v->m_Samples.size() * 4) << name << " " << v->m_Name;
                if (v->m_Samples.empty())
                    continue;
                const double read[] = {v->m_MinRaw, v->m_MaxRaw, v->m_MeanMV};
                v->m_MinRaw = v->m_MaxRaw = v->m_MeanMV = std::nan("");
                v->UpdateSampleStats();
                EXPECT_EQ(read[0], v->m_MinRaw) << name << " " << v->m_Name;
                EXPECT_EQ(read[1], v->m_MaxRaw) << name << " " << v->m_Name;
                EXPECT_EQ(read[2], v->m_MeanMV) << name << " " << v->m_Name;
            }
        }
    }
}

TEST_F(PlxTest, ArraysTakenFromThePreparedHeapHoldTheSameDocument)
{
    // Under the program's memory policy the heap brings in the pages of the
    // counted arrays before the blocks are read, and the arrays are not
    // touched again when reserved: the document must be the same, one pass
    // or two, counts exact, too many or too few.
    ApplyMemoryPolicy();
    // 1 MB of continuous data, so that little free memory means two passes.
    PlxTestFile plain = Mixed();
    plain.slow.push_back({"Big", 9, 1000, 1, 1000});
    for (int i = 0; i < 2100; ++i)
        plain.Continuous(5000 + i * 20000, 9, std::vector<int16_t>(256, static_cast<int16_t>(i)));
    PlxTestFile counted = plain;
    counted.headerCounts = true;
    std::string tooMany = counted.Build().Str();
    std::string tooFew = tooMany;
    const int32_t many = 50, few = 1;
    for (const size_t at : {256 + 4 * 6, 2856 + 4 * 6, 5456 + 4 * 301}) {
        std::memcpy(tooMany.data() + at, &many, sizeof many);
        std::memcpy(tooFew.data() + at, &few, sizeof few);
    }
    auto ref = Read(plain, "ref.plx");
    ASSERT_TRUE(ref) << Messages();
    for (const auto& [name, bytes] : {std::pair<const char*, std::string>{"exact", counted.Build().Str()},
                                      {"too many", tooMany},
                                      {"too few", tooFew}}) {
        for (const int64_t available : {int64_t{8000}, 2 + kMarginMB}) {
            m_Memory.m_AvailableMB = available; // 2 above the gate's margin: two passes
            auto doc = Open(Write("prepared.plx", bytes));
            ASSERT_TRUE(doc) << name << " " << Messages();
            EXPECT_EQ(Dump(*doc), Dump(*ref)) << name << " " << available;
        }
    }
    m_Memory.m_AvailableMB = 8000;
    ReleaseFreeMemory();
}

TEST_F(PlxTest, ABadTimestampEndsTheReadingButKeepsWhatCameBefore)
{
    PlxTestFile f;
    f.Spike(100, 1, 1);
    f.Spike(200, 1, 1);
    f.Spike(-5, 1, 1);
    f.Spike(300, 1, 1);
    auto doc = Read(f);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_EQ(doc->m_Neurons[0]->m_Timestamps, (std::vector<int32_t>{100, 200}));
    EXPECT_EQ(m_App.m_Messages.at(0).text, "Negative timestamp (or timestamp exceeding 32-bit number maximum)\n-5 at "
                                           "file position 7552.\n\nSkipping the rest of the file.");

    f.blocks[2].timestamp = 250;
    f.blocks[2].upperByte = 1;
    m_App.m_Messages.clear();
    auto upper = Read(f, "upper.plx");
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper->m_Neurons[0]->m_Timestamps, (std::vector<int32_t>{100, 200}));
    EXPECT_EQ(m_App.m_Messages.at(0).text, "Timestamp at file position 7552 exceeds maximum timestamp supported by "
                                           "Velmora.\n\nSkipping the rest of the file.");
}

TEST_F(PlxTest, AFileOfOnlyTheHeaderGivesAnEmptyDocument)
{
    PlxTestFile f;
    f.comment = "just the header";
    const std::string path = Write("empty.plx", f.Build());
    ASSERT_EQ(std::filesystem::file_size(path), 7504u);
    auto doc = Open(path);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_EQ(doc->m_Comment, "just the header");
    EXPECT_EQ(doc->m_TimestampFrequency, 40000.0);
    EXPECT_EQ(doc->m_PointsBeforeThreshold, 2);
    EXPECT_TRUE(doc->m_Neurons.empty());
    EXPECT_TRUE(doc->m_Markers.empty());
    EXPECT_EQ(Names(doc->m_Intervals), std::vector<std::string>{"AllFile"});
    EXPECT_DOUBLE_EQ(doc->m_FileSizeMB, 7504e-6);
}

TEST_F(PlxTest, TwoPassReadingGivesTheSameDocument)
{
    const PlxTestFile f = Mixed();
    // A file larger than a third of the free memory is read twice.
    PlxTestFile big = f;
    // 1 MB of continuous data makes the size in MB 1.
    big.slow.push_back({"Big", 9, 1000, 1, 1000});
    for (int i = 0; i < 2100; ++i)
        big.Continuous(5000 + i * 20000, 9, std::vector<int16_t>(256, static_cast<int16_t>(i)));
    m_Memory.m_AvailableMB = 2 + kMarginMB;
    auto two = Read(big, "two.plx");
    m_Memory.m_AvailableMB = 8000;
    auto ref = Read(big, "ref.plx");
    ASSERT_TRUE(two) << Messages();
    ASSERT_TRUE(ref);
    EXPECT_EQ(Dump(*two), Dump(*ref));
    EXPECT_EQ(Find(two->m_Continuous, "Big")->m_Samples.size(), 2100u * 256);
}

TEST_F(PlxTest, AFileTooBigForMemoryDropsWhatItMust)
{
    const PlxTestFile f = Mixed();
    std::string path = Write("f.plx", f.Build());
    // Make it look like 50 MB against no free memory at all.
    std::filesystem::resize_file(path, 50 * 1048576);
    m_Memory.m_AvailableMB = 0;
    auto doc = Open(path);
    // The padding is a run of zero blocks of type 0: refused, after the messages.
    EXPECT_EQ(doc, nullptr);
    EXPECT_EQ(m_App.m_Messages.at(0).text, "File is too big to fit into RAM.\nVelmora will try to import sorted "
                                           "timestamps, events and A/D data only.");
    // The read goes on with less: a note, not a failure.
    EXPECT_EQ(m_App.m_Messages.at(0).icon, kIconInformation);
    m_App.m_Messages.clear();
    m_Plexon.m_ImpADBig = 0;
    Open(path);
    EXPECT_EQ(m_App.m_Messages.at(0).text,
              "File is too big to fit into RAM.\nVelmora will try to import sorted timestamps and events only.");
    EXPECT_EQ(m_App.m_Messages.at(0).icon, kIconInformation);
    m_App.m_Messages.clear();
    m_Plexon = CPlexonImportOptions();
    m_Plexon.m_Unsorted = m_Plexon.m_ImpWf = m_Plexon.m_ImpSlow = 0;
    Open(path);
    EXPECT_EQ(m_App.m_Messages.size(), 1u) << Messages(); // only the refusal of the padding
}

TEST_F(PlxTest, TooBigForMemoryKeepsSortedUnitsEventsAndContinuous)
{
    PlxTestFile f = Mixed();
    // Enough real blocks to pass a megabyte.
    for (int i = 0; i < 70000; ++i)
        f.Spike(2000 + i * 10, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8});
    m_Memory.m_AvailableMB = 2 + kMarginMB;
    auto doc = Read(f);
    // 2 MB > 2 + 40 is false: all kept, but read in two passes.
    ASSERT_TRUE(doc) << Messages();
    EXPECT_FALSE(doc->m_Waveforms.empty());
    m_Memory.m_AvailableMB = -40;
    auto small = Read(f, "small.plx");
    ASSERT_TRUE(small) << Messages();
    EXPECT_TRUE(small->m_Waveforms.empty());
    EXPECT_EQ(Find(small->m_Neurons, "DSP001i"), nullptr);
    EXPECT_NE(Find(small->m_Neurons, "DSP001a"), nullptr);
    EXPECT_EQ(small->m_Continuous.size(), 2u);
    EXPECT_NE(Find(small->m_Events, "Start"), nullptr);
}

// The reduced read of a file too big for memory (sorted units, events and
// continuous channels) meets the memory gate as the whole read does: the
// arrays it keeps are asked for before any is made, so it opens what fits
// and stops with "Not enough memory" where that does not fit either. Here
// 46 MB of unsorted waveforms are left out and two continuous channels of
// 6 MB each are kept.
TEST_F(PlxTest, TheReducedReadOpensWhatFitsOrSaysNotEnoughMemory)
{
    PlxTestFile f;
    f.pointsPerWave = 32;
    f.dsp = {{"DSP001", 1, 1}};
    f.slow = {{"AD01", 1, 1000, 1, 1000}, {"AD02", 2, 1000, 1, 1000}};
    f.blocks.reserve(600000 + 2 * 6000);
    const std::vector<int16_t> wave(32, 5);
    for (int i = 0; i < 600000; ++i)
        f.Spike(1000 + i * 200, 1, 0, wave);
    const std::vector<int16_t> samples(500, 7);
    for (int i = 0; i < 6000; ++i)
        for (int ch = 1; ch <= 2; ++ch)
            f.Continuous(1000 + i * 20000, ch, samples);
    const std::string path = Write("big.plx", f.Build());
    const std::string reduced = "File is too big to fit into RAM.\nVelmora will try to import sorted timestamps, "
                                "events and A/D data only.";

    m_Memory.m_AvailableMB = 10;
    EXPECT_EQ(Open(path), nullptr);
    ASSERT_EQ(m_App.m_Messages.size(), 2u) << Messages();
    EXPECT_EQ(m_App.m_Messages[0].text, reduced);
    EXPECT_NE(m_App.m_Messages[1].text.find("Not enough memory"), std::string::npos) << Messages();

    m_App.m_Messages.clear();
    m_Memory.m_AvailableMB = 48;
    auto doc = Open(path);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_EQ(m_App.m_Messages.at(0).text, reduced);
    EXPECT_TRUE(doc->m_Waveforms.empty());
    ASSERT_EQ(doc->m_Continuous.size(), 2u);
    EXPECT_EQ(doc->m_Continuous[0]->m_Samples.size(), 3000000u);
}

TEST_F(PlxTest, CancelLeavesNoDocument)
{
    PlxTestFile f;
    for (int i = 0; i < 1000; ++i)
        f.Spike(i, 1, 1);
    // The progress pumps once when it begins, again at the 100th block:
    // Esc pressed then stops the reader.
    m_App.m_CancelOnPump = 2;
    EXPECT_EQ(Read(f), nullptr);
    EXPECT_TRUE(m_App.m_Messages.empty()) << Messages();
    EXPECT_FALSE(m_App.m_ProgressActive);
    EXPECT_EQ(m_App.m_WaitCursorDepth, 0);
}

TEST_F(PlxTest, EveryTruncationReadsOrRefusesCleanly)
{
    PlxTestFile mixed = Mixed();
    mixed.headerCounts = true;
    const std::string whole = mixed.Build().Str();
    // Around the end of the file header and through every block.
    const size_t blocks = 7504 + 2 * 1020 + 4 * 296;
    for (size_t n = 7490; n <= whole.size(); n = (n == 7520 ? blocks - 8 : n + 1)) {
        m_App.m_Messages.clear();
        m_Host.m_DataErrors.clear();
        auto doc = Open(Write("cut.plx", whole.substr(0, n)));
        if (!doc) {
            EXPECT_FALSE(m_App.m_Messages.empty()) << n;
        }
        // Past the channel headers every cut opens, and says what is missing.
        if (n >= blocks) {
            EXPECT_TRUE(doc) << n << " " << Messages();
            EXPECT_EQ(m_Host.m_DataErrors.size(), n < whole.size() ? 1u : 0u) << n;
        }
    }
}

} // namespace
