// The Spike2, NEV, Neuralynx and ABF readers against independent readers,
// neo's Spike2RawIO, BlackrockRawIO, NeuralynxRawIO and AxonRawIO (Debian's
// python3-neo), on the same bytes: every timestamp and sample, with scaling.
// Skips only where neo is not installed.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "document/ReaderKind.h"
#include "io/import/neuralynx/NeuralynxReader.h"
#include "tests/io/ImportTestUtil.h"
#include "tests/io/NeuralynxFiles.h"
#include "tests/io/NevFiles.h"
#include "tests/io/Spike2Files.h"
#include "platform/Format.h"
#include "tests/support/RunProgram.h"

namespace {

// Each test has neo read a recording through a Python script, parses the text that the script
// prints into a RecordingDump, opens the same file with the program's own reader and compares the
// two. The test files are built from generated packets, except for the ABF recordings, which come
// from the test data directory. The two sides name channels, split units and scale values
// differently, so a test first translates neo's names and units and then compares. The file must
// be on disk before NEO_OR_SKIP runs, and the dump is filled only if that macro does not leave the
// test. The random generators have fixed seeds, so a run can be repeated.
struct RecordingSignal {
    // gain is in the unit neo scales to for that format, volts for Spike2 and microvolts for
    // Neuralynx, so the tests convert it before comparing.
    double rate = 0, gain = 0, offset = 0;
    // Raw integer values for the 16-bit formats, which the tests compare exactly; the
    // floating-point ABF file gives scaled values here, hence double.
    std::vector<double> samples;
    std::vector<double> starts; // seconds, one per segment
};
// One train per neo unit, in the order of the script's output. The form of name and id depends on
// the format, so each test takes the unit number out of them in its own way.
struct RecordingTrain {
    std::string name;
    std::string id;
    std::vector<int64_t> ts;
    // Flattened by spike, then channel, then point: a tetrode with 32 points per channel has 128
    // values for each spike.
    std::vector<int64_t> wf;
};
// The two vectors run in parallel: labels[i] belongs to ts[i].
struct RecordingEvents {
    std::vector<int64_t> ts;
    std::vector<std::string> labels;
};
// Looking up a missing name with operator[] adds an empty entry instead of failing. Tests either
// check count() first or rely on the empty entry to mean that neo reported nothing.
struct RecordingDump {
    std::map<std::string, RecordingSignal> signals;
    std::vector<RecordingTrain> spikes;
    std::map<std::string, RecordingEvents> events;
};

// Reads until extraction fails, which is at the end of the row or at the first word that is not a
// T. A row with nothing left gives an empty vector. Strings split at white space, so a label must
// be a single word.
template <class T>
std::vector<T> RestOfLine(std::istringstream& line)
{
    std::vector<T> out;
    T v;
    while (line >> v)
        out.push_back(v);
    return out;
}

// Works as a small state machine over rows: "signal", "spike" and "event" open an entry, and the
// data rows after them go to the entry opened last. Rows that begin with an unknown word are
// ignored.
RecordingDump ParseRecording(const std::string& text)
{
    RecordingDump d;
    std::istringstream in(text);
    std::string row, word, last;
    RecordingSignal* signal = nullptr;
    std::vector<RecordingSignal*> stream; // the signals whose segment starts come next
    while (std::getline(in, row)) {
        std::istringstream line(row);
        line >> word;
        if (word == "signal") {
            std::string name;
            line >> name;
            // Pointers into a std::map stay valid while further signals are inserted, so both
            // signal and stream may keep them. The spikes are in a vector that can move its
            // elements, and are therefore reached through back().
            signal = &d.signals[name];
            stream.push_back(signal);
            line >> signal->rate >> signal->gain >> signal->offset;
        } else if (word == "samples" && signal) {
            signal->samples = RestOfLine<double>(line);
        } else if (word == "starts") {
            // One "starts" row serves all signals since the previous such row: after signal A,
            // signal B and "starts 0 7.2", both hold {0, 7.2}. Clearing the list keeps the next
            // group from overwriting them.
            const std::vector<double> starts = RestOfLine<double>(line);
            for (RecordingSignal* member : stream)
                member->starts = starts;
            stream.clear();
        } else if (word == "spike") {
            d.spikes.emplace_back();
            line >> d.spikes.back().name >> d.spikes.back().id;
            // Tells the later "ts" and "wf" rows that they belong to the newest train; for an
            // event channel the same variable holds the channel's name.
            last = "spike";
        } else if (word == "event") {
            line >> last;
            // Creates the entry at once, so a channel without events still appears in the dump
            // with empty vectors.
            d.events[last];
        } else if (word == "ts" && last == "spike") {
            d.spikes.back().ts = RestOfLine<int64_t>(line);
        } else if (word == "wf" && last == "spike") {
            d.spikes.back().wf = RestOfLine<int64_t>(line);
        } else if (word == "ts") {
            d.events[last].ts = RestOfLine<int64_t>(line);
        } else if (word == "labels") {
            d.events[last].labels = RestOfLine<std::string>(line);
        }
    }
    return d;
}

// Widens our 32-bit timestamps so that they compare directly with neo's 64-bit ones; narrowing
// neo's instead could hide a difference.
std::vector<int64_t> Wide(const std::vector<int32_t>& v) { return {v.begin(), v.end()}; }
// A double holds every int16_t exactly, so comparing the results with == is an exact test of the
// samples.
std::vector<double> Values(const std::vector<int16_t>& v) { return {v.begin(), v.end()}; }

class NeoRecordingCrossCheck : public ImportTest {
protected:

    // neo's reading; false (and the test skips) when neo is missing.
    bool ReadWithNeo(const std::string& kind, const std::string& path, RecordingDump& out)
    {
        std::string text;
        // The script is found relative to the test data directory, in its sibling directory io.
        const std::string script = std::string(QEL_TEST_DATA_DIR) + "/../io/neo_recording_dump.py";
        const int status = RunProgram({"/usr/bin/python3", script, kind, path}, text);
        // Only these two results count as neo being unavailable. Any other nonzero status is
        // recorded as a failure with the program's output, and the function still returns true, so
        // a broken script fails the test instead of skipping it.
        if (status == 3 || status == -1)
            return false;
        EXPECT_EQ(status, 0) << text;
        out = ParseRecording(text);
        return true;
    }
};

// A macro rather than a function because GTEST_SKIP returns from the function it stands in: inside
// a helper it would leave only the helper and the test would go on with an empty dump.
#define NEO_OR_SKIP(kind, path, dump)                                                                  \
    if (!ReadWithNeo(kind, path, dump))                                                                \
    GTEST_SKIP() << "python3-neo is not installed (apt-get install python3-neo); no cross-check"

TEST_F(NeoRecordingCrossCheck, Spike2Channels)
{
    std::mt19937 random(7);
    SmrTestFile f;
    // Blocks that follow each other without a gap keep neo to one segment,
    // whose end (the last waveform block) bounds the events it reports.
    SmrTestChannel wave;
    wave.title = "EEG";
    wave.physical = 2;
    wave.divider = 50;
    wave.scale = 3.5f;
    // A block holds 20 bytes ahead of its data and 64 two-byte samples, 148 bytes in all.
    wave.blockSize = 20 + 2 * 64;
    for (int b = 0; b < 20; ++b) {
        std::vector<int16_t> samples(64);
        // The generator's result is unsigned, so it is cast to int before the subtraction;
        // otherwise 5 - 30000 would wrap. The samples range from -30000 to 29999 and fit in
        // int16_t.
        for (int16_t& s : samples)
            s = static_cast<int16_t>(static_cast<int>(random() % 60000) - 30000);
        // A block lasts 64 * 50 = 3200 ticks and the next one starts exactly there. The last
        // starts at 19 * 3200 = 60800, later than every event, marker and spike below, so neo
        // reports all of them.
        wave.Samples(b * 64 * 50, samples);
    }
    SmrTestChannel events;
    events.kind = 3;
    events.title = "Lever";
    events.physical = 4;
    std::vector<int32_t> times;
    // The step is 1 to 3000 ticks, never 0, so the times strictly increase and hold no duplicates.
    for (int32_t t = 37; t < 60000; t += 1 + static_cast<int32_t>(random() % 3000))
        times.push_back(t);
    // Depends on the number of times, so it is set after the loop; all of them then fit in one
    // block.
    events.blockSize = 20 + 4 * static_cast<int>(times.size());
    events.Times(times);
    SmrTestChannel marks;
    marks.kind = 5;
    marks.title = "Keys";
    marks.physical = 31;
    marks.blockSize = 20 + 8 * 40;
    SmrTestChannel shapes;
    shapes.kind = 6;
    shapes.title = "Unit";
    shapes.physical = 5;
    shapes.extra = 8;
    // Each of the 40 records takes 16 bytes, the 8 of a plain marker and the 8 set as extra above.
    shapes.blockSize = 20 + 16 * 40;
    std::vector<std::pair<int32_t, int32_t>> codes, units;
    for (int i = 0; i < 40; ++i) {
        // Marker codes are 0, 7 or 14, so the special case of code 0 is covered as well as codes
        // of one and two digits. The spike codes on the next line run from 1 to 3.
        codes.push_back({100 + 1500 * i, static_cast<int32_t>(random() % 3) * 7});
        units.push_back({120 + 1500 * i, 1 + static_cast<int32_t>(random() % 3)});
    }
    marks.Markers(codes);
    shapes.Markers(units);
    f.channels = {wave, events, marks, shapes};
    const std::string path = Write("neo.smr", f.Build());
    RecordingDump neo;
    NEO_OR_SKIP("spike2", path, neo);
    auto doc = Open(path);
    ASSERT_TRUE(doc) << Messages();

    ASSERT_EQ(neo.signals.count("EEG"), 1u);
    const RecordingSignal& s = neo.signals["EEG"];
    // Our names join the title, the channel's one-based position in the file and its physical
    // number: EEG stands first and has physical channel 2.
    CPar* eeg = Find(doc->m_Continuous, "EEG_01_02");
    ASSERT_TRUE(eeg);
    EXPECT_DOUBLE_EQ(eeg->m_Y, s.rate);
    // neo scales to volts, we to millivolts.
    EXPECT_NEAR(eeg->m_ADFactor, s.gain * 1000.0, 1e-12);
    EXPECT_EQ(Values(eeg->m_Samples), s.samples);
    ASSERT_EQ(s.starts.size(), 1u);
    // The 20 blocks without gaps must merge into a single fragment that starts at tick 0.
    EXPECT_EQ(eeg->m_Timestamps, (std::vector<int32_t>{0}));

    EXPECT_EQ(Wide(Find(doc->m_Events, "Lever_02_04")->m_Timestamps), neo.events["Lever"].ts);

    // neo keeps one marker channel with the code as its label; we make one
    // event per code (code 0: the channel's name itself).
    const RecordingEvents& keys = neo.events["Keys"];
    std::map<std::string, std::vector<int64_t>> byCode;
    // Regroups neo's single channel by label: times 100, 1600, 3100 with labels 0, 7, 0 become
    // {100, 3100} under "0" and {1600} under "7". at() throws if there are fewer labels than
    // times.
    for (size_t i = 0; i < keys.ts.size(); ++i)
        byCode[keys.labels.at(i)].push_back(keys.ts[i]);
    // With no codes the loop below would check nothing and still pass.
    ASSERT_FALSE(byCode.empty());
    for (const auto& [code, ts] : byCode) {
        const std::string name = code == "0" ? "Keys_03_31" : "Keys_03_31_" + code;
        ASSERT_TRUE(Find(doc->m_Events, name)) << name;
        EXPECT_EQ(Wide(Find(doc->m_Events, name)->m_Timestamps), ts) << name;
    }
    // Spike shapes: one neo unit per code, "ch<index>#<code>".
    int units_seen = 0;
    for (const RecordingTrain& t : neo.spikes) {
        const std::string code = t.id.substr(t.id.find('#') + 1);
        CPar* n = Find(doc->m_Neurons, "Unit_04_05_" + code);
        ASSERT_TRUE(n) << t.id;
        EXPECT_EQ(Wide(n->m_Timestamps), t.ts) << t.id;
        ++units_seen;
    }
    // The codes are 1 to 3, so three units must have been compared; this also fails if neo
    // returned no spikes at all.
    EXPECT_EQ(units_seen, 3);
}

TEST_F(NeoRecordingCrossCheck, Spike2SamplingRateWithAdcSteps)
{
    SmrTestFile f;
    // With a divider of 25, one sample takes 4 * 25 = 100 clock ticks, and the expected 10000 Hz
    // corresponds to ticks of 1 us. Counting only the 25 ticks gives neo's 40000 Hz.
    f.A = 4;
    SmrTestChannel wave;
    wave.title = "W";
    wave.divider = 25;
    wave.Samples(0, {1, 2, 3});
    f.channels = {wave};
    const std::string path = Write("steps.smr", f.Build());
    RecordingDump neo;
    NEO_OR_SKIP("spike2", path, neo);
    auto doc = Open(path);
    ASSERT_TRUE(doc) << Messages();
    // The sampling step counts A clock ticks per divider unit (the file
    // header's ADC step); neo leaves A out, so its rate is A times ours.
    EXPECT_DOUBLE_EQ(Find(doc->m_Continuous, "W_01_00")->m_Y, 10000.0);
    EXPECT_DOUBLE_EQ(neo.signals["W"].rate, 40000.0);
}

TEST_F(NeoRecordingCrossCheck, NevLaterLayout)
{
    std::mt19937 random(11);
    NevTestFile f;
    f.minor = 2;
    f.electrodes = {1, 2, 9};
    uint32_t t = 50;
    int periodic = 0;
    for (int i = 0; i < 400; ++i) {
        // Every packet gets a later time than the one before, so file order is time order and no
        // two packets share a timestamp.
        t += 1 + random() % 200;
        const int pick = static_cast<int>(random() % 10);
        if (pick < 6) {
            const int ids[3] = {1, 2, 9};
            // C++ leaves open which of the two arguments draws first, so the file may differ
            // between compilers. The checks do not mind, because their expected values come from
            // neo's reading of the same file.
            f.Neural(t, ids[random() % 3], static_cast<int>(random() % 4));
        } else if (pick < 8) {
            // One reason bit per packet: neo files a packet under its whole
            // reason value, we under each bit.
            f.Digital(t, 1, static_cast<int>(random() % 65536));
        } else if (pick == 8) {
            // Sets one of bits 1 to 5, which gives the reasons 2, 4, 8, 16 and 32; bit n stands
            // for analog channel n.
            f.Digital(t, 1 << (1 + random() % 5), 0);
        } else if (periodic++ < 40) {
            // At most 40 periodic packets are written. After that such a draw adds no packet,
            // although the time has still moved on.
            f.Digital(t, 64, 0, {1, 2, 3, 4, 5});
        }
    }
    const std::string path = Write("neo.nev", f.Build());
    RecordingDump neo;
    NEO_OR_SKIP("blackrock", path, neo);
    auto doc = Open(path, ReaderKind::Nev);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_DOUBLE_EQ(doc->m_TimestampFrequency, 30000.0);
    size_t neurons = 0;
    for (const RecordingTrain& train : neo.spikes) {
        // "ch<electrode>#<unit>"
        const int electrode = std::stoi(train.name.substr(2));
        // std::stoi stops at the first character that is not a digit, so "ch9#2" yields electrode
        // 9 from "9#2" and unit 2 from the text after '#', and our name is nr_009_02.
        const int unit = std::stoi(train.name.substr(train.name.find('#') + 1));
        // neo may list a unit without spikes, for which we have no neuron; it must not be counted,
        // or the comparison of the counts after the loop would fail.
        if (train.ts.empty())
            continue;
        const std::string name = FormatString("nr_%03d_%02d", electrode, unit);
        ASSERT_TRUE(Find(doc->m_Neurons, name)) << name;
        EXPECT_EQ(Wide(Find(doc->m_Neurons, name)->m_Timestamps), train.ts) << name;
        ++neurons;
    }
    // The loop shows that each of neo's units is among ours; equal counts show that we have no
    // others.
    EXPECT_EQ(neurons, doc->m_Neurons.size());
    const struct {
        const char* neo;
        const char* ours;
    } events[] = {{"digital_input_port", "DIO_Changed"},        {"analog_input_channel_1", "AD_1_CrossedThr"},
                  {"analog_input_channel_3", "AD_3_CrossedThr"}, {"analog_input_channel_5", "AD_5_CrossedThr"},
                  {"periodic_sampling_events", "Periodic_Sampling"}};
    for (const auto& e : events) {
        const RecordingEvents& n = neo.events[e.neo];
        CPar* v = Find(doc->m_Events, e.ours);
        // An entry that is empty, or was only just created by the lookup, means neo saw no such
        // packet, and then we must not have made a variable either.
        if (n.ts.empty()) {
            EXPECT_FALSE(v) << e.ours;
            continue;
        }
        ASSERT_TRUE(v) << e.ours;
        EXPECT_EQ(Wide(v->m_Timestamps), n.ts) << e.ours;
    }
    // The digital values: neo's labels, our "Digital" marker's field.
    CPar* digital = Find(doc->m_Markers, "Digital");
    ASSERT_TRUE(digital);
    const RecordingEvents& dio = neo.events["digital_input_port"];
    // Equal sizes make the indexing below valid and also show that the analog and periodic packets
    // added no rows to the "Digital" marker.
    ASSERT_EQ(digital->m_SubValues[0]->m_Strings.size(), dio.labels.size());
    for (size_t i = 0; i < dio.labels.size(); ++i)
        EXPECT_EQ(std::stoi(digital->m_SubValues[0]->m_Strings[i]), std::stoi(dio.labels[i])) << i;
}

// A block of packets written late by a buffered writer and a page of zero
// bytes: neo's BlackrockRawIO (a NEV 2.2 file: one segment) gives each unit
// the timestamps of its packets as they stand; we give them sorted, in one
// clock part.
TEST_F(NeoRecordingCrossCheck, NevLateBlockAndZeroPage)
{
    std::vector<NevPacket> packets = NevRecording(30, 30000, 4);
    const size_t middle = packets.size() / 2;
    // The two calls disturb the order at different places, half and one eighth of the way through
    // the packets.
    NevWriteLate(packets, middle, 64, 9000);
    NevWriteLate(packets, middle / 4, 128, 3000);
    NevTestFile f;
    f.minor = 2;
    f.electrodes = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const NevPacket& p : packets)
        f.Neural(p.stamp, p.id, p.unit);
    std::string bytes = f.Build().Str();
    // Rounds the size down to a page boundary, goes back three pages and clears one. For 1,000,000
    // bytes that is 999,424 - 12,288 = 987,136, so bytes 987,136 to 991,231 become zero. The file
    // must be longer than three pages, or the unsigned subtraction wraps.
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 4096 * 4096 - 3 * 4096), 4096, '\0');
    const std::string path = Write("late.nev", bytes);
    RecordingDump neo;
    NEO_OR_SKIP("blackrock", path, neo);
    auto doc = Open(path, ReaderKind::Nev);
    ASSERT_TRUE(doc) << Messages();
    // Timestamps that step back because of late packets must not be taken for a restart of the
    // clock, which would split the recording into parts.
    EXPECT_FALSE(Find(doc->m_Intervals, "ClockPart_1"));
    size_t units = 0;
    for (RecordingTrain& train : neo.spikes) {
        if (train.ts.empty())
            continue;
        const int electrode = std::stoi(train.name.substr(2));
        const int unit = std::stoi(train.name.substr(train.name.find('#') + 1));
        const std::string name = FormatString("nr_%03d_%02d", electrode, unit);
        ASSERT_TRUE(Find(doc->m_Neurons, name)) << name;
        // neo keeps file order, in which the late blocks step back in time. Sorting in place is
        // why the loop takes the train by non-const reference.
        std::sort(train.ts.begin(), train.ts.end());
        EXPECT_EQ(Wide(Find(doc->m_Neurons, name)->m_Timestamps), train.ts) << name;
        ++units;
    }
    EXPECT_EQ(units, doc->m_Neurons.size());
    // A fixed number besides the comparison above, so that units missing from both readings do not
    // go unnoticed.
    EXPECT_EQ(units, 24u);
}

TEST_F(NeoRecordingCrossCheck, NeuralynxFolder)
{
    std::mt19937 random(5);
    // What neo needs to know of the recording system; our reader takes only
    // the values it looks for.
    const std::string common = "######## Neuralynx Data File Header\r\n-FileVersion 3.4\r\n-ApplicationName Cheetah "
                               "\"6.4.1\"\r\n-HardwareSubSystemType DigitalLynxSX\r\n-InputInverted False\r\n"
                               "-TimeCreated 2020/01/01 00:00:00\r\n-TimeClosed 2020/01/01 00:10:00\r\n";
    std::string features;
    // Eight features match the 32 bytes, eight values of 4 bytes, that LynxFile::Spike leaves
    // between the cell number and the samples.
    for (int k = 0; k < 8; ++k)
        features += FormatString("-Feature F%d %d %d\r\n", k, k, k % 4);
    LynxFile csc;
    csc.header = common + "-AcqEntName CSC3\r\n-FileType CSC\r\n-RecordSize 1044\r\n-SamplingFrequency 1000\r\n"
                          "-ADBitVolts 0.000000030518\r\n-ADChannel 3\r\n";
    // 512 samples at 1000 Hz last 512,000 us; a gap after the fourth record.
    for (int r = 0; r < 8; ++r)
        csc.Csc(1000000 + 512000 * static_cast<uint64_t>(r) + (r >= 4 ? 3000000 : 0), 3, 1000, 512,
                static_cast<int16_t>(random() % 20000));
    LynxFile tt;
    tt.header = common + "-AcqEntName TT2\r\n-FileType Spike\r\n-RecordSize 304\r\n-SamplingFrequency 32000\r\n"
                         "-ADBitVolts 0.000000061 0.000000061 0.000000061 0.000000061\r\n-ADChannel 4 5 6 7\r\n"
                         "-WaveformLength 32\r\n" + features;
    LynxFile se;
    se.header = common + "-AcqEntName SE1\r\n-FileType Spike\r\n-RecordSize 112\r\n-SamplingFrequency 32000\r\n"
                         "-ADBitVolts 0.000000061\r\n-ADChannel 9\r\n-WaveformLength 32\r\n" + features;
    // neo reports spikes and events inside the signal's segments only: all
    // of them fall in the first.
    uint64_t us = 1100000;
    for (int i = 0; i < 60; ++i) {
        // A step is at most 30,099 us, so the 60th spike is no later than 2,905,940. The first
        // segment ends at 1,000,000 + 4 * 512,000 = 3,048,000, after all of them.
        us += 100 + random() % 30000;
        tt.Spike(4, us, static_cast<int>(random() % 3));
        // The 7 us shift gives the two electrodes different times, so spikes taken from the wrong
        // file would show up.
        se.Spike(1, us + 7, static_cast<int>(random() % 2));
    }
    LynxFile ev;
    ev.header = common + "-FileType Event\r\n-RecordSize 184\r\n";
    ev.Event(1500000, 4, "Start");
    ev.Event(1700000, 8, "Lever");
    ev.Event(1900000, 4, "Start");
    Write("CSC3.ncs", csc.Build());
    Write("TT2.ntt", tt.Build());
    Write("SE1.nse", se.Build());
    // Our reader is handed this one file and has to find the others beside it, while neo is given
    // the folder.
    const std::string picked = Write("Events.nev", ev.Build());
    RecordingDump neo;
    NEO_OR_SKIP("neuralynx", m_Dir.string(), neo);
    // Starts from default options, so that only the ones set below differ.
    m_Options.m_Neuralynx = CNeuralynxOptions();
    m_Options.m_Neuralynx.m_LynxRes = 0; // 1 us ticks: ours are neo's raw timestamps
    m_Options.m_Neuralynx.m_LynxImportWaves = 1;
    auto doc = Open(picked, ReaderKind::Neuralynx);
    ASSERT_TRUE(doc) << Messages();

    ASSERT_EQ(neo.signals.count("CSC3"), 1u);
    const RecordingSignal& s = neo.signals["CSC3"];
    CPar* ad = Find(doc->m_Continuous, "CSC3_003");
    ASSERT_TRUE(ad);
    EXPECT_DOUBLE_EQ(ad->m_Y, s.rate);
    // neo scales to microvolts, we to millivolts.
    EXPECT_NEAR(ad->m_ADFactor, s.gain / 1000.0, 1e-12);
    EXPECT_EQ(Values(ad->m_Samples), s.samples);
    ASSERT_EQ(ad->m_Timestamps.size(), s.starts.size());
    // neo's segment starts count from the recording's first timestamp, the
    // first record here; ours are the records' own.
    EXPECT_EQ(ad->m_Timestamps.front(), 1000000);
    // The second start belongs to the fifth record, 4 * 512,000 + 3,000,000 = 5,048,000 us after
    // the first, which neo gives as 5.048 s.
    for (size_t i = 0; i < s.starts.size(); ++i)
        EXPECT_NEAR(ad->m_Timestamps[i] - 1000000, s.starts[i] * 1e6, 0.5) << i;

    // neo has one train per electrode channel and unit, all channels of a
    // tetrode with the same times; we one neuron per unit and one waveform
    // variable per channel.
    int checked = 0;
    for (const RecordingTrain& t : neo.spikes) {
        if (t.ts.empty())
            continue;
        // The electrode type is told by the waveform length: four channels of 32 points make 128
        // values per spike, a single electrode has 32.
        const bool tetrode = t.wf.size() == t.ts.size() * 128;
        const int unit = std::stoi(t.id);
        const std::string base = tetrode ? FormatString("TT2_tt_%02d", unit) : FormatString("SE1_se_%02d", unit);
        CPar* n = Find(doc->m_Neurons, base);
        ASSERT_TRUE(n) << base;
        EXPECT_EQ(Wide(n->m_Timestamps), t.ts) << base;
        const int channels = tetrode ? 4 : 1;
        static const char* const kSuffix[4] = {"_W", "_X", "_Y", "_Z"};
        for (int k = 0; k < channels; ++k) {
            CPar* w = Find(doc->m_Waveforms, base + kSuffix[k]);
            ASSERT_TRUE(w) << base << kSuffix[k];
            // neo interleaves the channels of each spike, while we keep a variable per channel.
            // For spike 2, channel 1, point 5 of the tetrode, our index is 2 * 32 + 5 = 69 and
            // neo's is (2 * 4 + 1) * 32 + 5 = 293; both hold 100 * 1 + 5 = 105.
            for (size_t i = 0; i < t.ts.size(); ++i)
                for (size_t p = 0; p < 32; ++p)
                    ASSERT_EQ(w->m_Samples[i * 32 + p], t.wf[(i * channels + k) * 32 + p]) << base << " " << i;
        }
        ++checked;
    }
    // Guards against a pass with few or no trains compared. A tetrode unit counts once for each of
    // its channels in neo.
    EXPECT_GE(checked, 4);

    // Events: neo one channel per (event ID, TTL), we one marker.
    CPar* marker = Find(doc->m_Markers, "EvMarker");
    ASSERT_TRUE(marker);
    std::vector<int64_t> all;
    for (const auto& [name, e] : neo.events) {
        all.insert(all.end(), e.ts.begin(), e.ts.end());
        for (size_t i = 0; i < e.ts.size(); ++i) {
            // Searching by time finds the right row because the three events have different
            // timestamps.
            const auto at = std::find(marker->m_Timestamps.begin(), marker->m_Timestamps.end(), e.ts[i]);
            ASSERT_NE(at, marker->m_Timestamps.end());
            const size_t row = static_cast<size_t>(at - marker->m_Timestamps.begin());
            // Field 1 of the marker holds the event text. Field 0 holds the TTL value as
            // hexadecimal text, which is why it is parsed with base 16 before it is looked for in
            // neo's channel name.
            EXPECT_EQ(marker->m_SubValues[1]->m_Strings[row], e.labels[i]);
            EXPECT_NE(name.find(FormatString("ttl=%d", std::stoi(marker->m_SubValues[0]->m_Strings[row], nullptr, 16))),
                      std::string::npos);
        }
    }
    // Appending channel by channel leaves the times out of order, with both "Start" events
    // together and "Lever" apart from them. Comparing the sorted list also shows that our marker
    // has no extra rows.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(Wide(marker->m_Timestamps), all);
}

// A folder as current acquisition systems write it: absolute microseconds
// near 10^15, eight continuous channels, ten single electrodes and events.
// With "LynxUseMinTSAsBeg" on, every sample is neo's and every timestamp is
// neo's less the earliest of the folder.
TEST_F(NeoRecordingCrossCheck, NeuralynxFolderWithAbsoluteTimestamps)
{
    std::mt19937 random(11);
    // Far beyond the 32-bit range of our timestamps; they fit only once the earliest time is
    // subtracted.
    const uint64_t t0 = 1599999999871234; // the earliest: both first continuous records
    const std::string common = "######## Neuralynx Data File Header\r\n-FileVersion 3.4\r\n-ApplicationName Cheetah "
                               "\"6.4.1\"\r\n-HardwareSubSystemType DigitalLynxSX\r\n-InputInverted False\r\n"
                               "-TimeCreated 2020/09/13 12:26:39\r\n-TimeClosed 2020/09/13 12:36:39\r\n";
    std::string features;
    for (int k = 0; k < 8; ++k)
        features += FormatString("-Feature F%d %d %d\r\n", k, k, k % 4);
    for (int ch = 1; ch <= 8; ++ch) {
        LynxFile csc;
        csc.header = common + FormatString("-AcqEntName CSC%d\r\n-FileType CSC\r\n-RecordSize 1044\r\n"
                                           "-SamplingFrequency 2000\r\n-ADBitVolts 0.000000030518\r\n-ADChannel %d\r\n",
                                           ch, ch);
        // 512 samples at 2000 Hz last 256,000 us.
        for (int r = 0; r < 6; ++r)
            csc.Csc(t0 + 256000 * static_cast<uint64_t>(r), ch, 2000, 512, static_cast<int16_t>(random() % 20000));
        Write(FormatString("CSC%d.ncs", ch), csc.Build());
    }
    for (int e = 1; e <= 10; ++e) {
        LynxFile se;
        // The electrodes use channel numbers 9 to 18, apart from the 1 to 8 of the continuous
        // channels.
        se.header = common + FormatString("-AcqEntName SE%d\r\n-FileType Spike\r\n-RecordSize 112\r\n"
                                          "-SamplingFrequency 32000\r\n-ADBitVolts 0.000000061\r\n-ADChannel %d\r\n"
                                          "-WaveformLength 32\r\n",
                                          e, 8 + e) +
                    features;
        uint64_t us = t0 + 20000;
        for (int i = 0; i < 40; ++i) {
            // The 40th spike comes at most 20,000 + 40 * 30,099 = 1,223,960 us after t0, within
            // the 6 * 256,000 = 1,536,000 us of signal outside which neo would drop it.
            us += 100 + random() % 30000;
            se.Spike(1, us, static_cast<int>(random() % 3));
        }
        Write(FormatString("SE%d.nse", e), se.Build());
    }
    LynxFile ev;
    ev.header = common + "-FileType Event\r\n-RecordSize 184\r\n";
    ev.Event(t0 + 100000, 4, "Start");
    // The odd microsecond would be lost if large timestamps were rounded anywhere on the way.
    ev.Event(t0 + 700001, 8, "Lever");
    const std::string picked = Write("Events.nev", ev.Build());
    RecordingDump neo;
    NEO_OR_SKIP("neuralynx", m_Dir.string(), neo);
    m_Options.m_Neuralynx = CNeuralynxOptions();
    m_Options.m_Neuralynx.m_LynxRes = 0; // 1 us ticks
    m_Options.m_Neuralynx.m_LynxUseMinTSAsBeg = 1;
    auto doc = Open(picked, ReaderKind::Neuralynx);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_EQ(doc->m_StartTick, 0);

    const int64_t earliest = static_cast<int64_t>(t0);
    for (int ch = 1; ch <= 8; ++ch) {
        const std::string name = FormatString("CSC%d", ch);
        ASSERT_EQ(neo.signals.count(name), 1u) << name;
        const RecordingSignal& s = neo.signals[name];
        CPar* ad = Find(doc->m_Continuous, FormatString("CSC%d_%03d", ch, ch));
        ASSERT_TRUE(ad) << name;
        EXPECT_DOUBLE_EQ(ad->m_Y, s.rate);
        EXPECT_EQ(Values(ad->m_Samples), s.samples) << name;
        ASSERT_EQ(ad->m_Timestamps.size(), s.starts.size()) << name;
        EXPECT_EQ(ad->m_Timestamps.front(), 0) << name;
        // neo's starts count from the same earliest timestamp, in seconds.
        for (size_t i = 0; i < s.starts.size(); ++i)
            EXPECT_NEAR(ad->m_Timestamps[i], s.starts[i] * 1e6, 1.0) << name << " " << i;
    }
    int checked = 0;
    std::set<std::string> electrodes;
    for (const RecordingTrain& t : neo.spikes) {
        if (t.ts.empty())
            continue;
        // neo names a train "ch<entity>#<channel>#<unit>".
        const std::string electrode = t.name.substr(2, t.name.find('#') - 2);
        // For "chSE3#11#0" the name is the three characters between "ch" and the first '#', SE3.
        // The set counts each electrode once, however many units it has, so the check after the
        // loop shows that all ten were read.
        electrodes.insert(electrode);
        const std::string base = FormatString("%s_se_%02d", electrode.c_str(), std::stoi(t.id));
        CPar* n = Find(doc->m_Neurons, base);
        ASSERT_TRUE(n) << base << " " << t.name;
        // neo's segment starts are relative, but its spike and event times stay absolute, so the
        // earliest time is subtracted only from the latter.
        std::vector<int64_t> expected;
        for (int64_t v : t.ts)
            expected.push_back(v - earliest);
        EXPECT_EQ(Wide(n->m_Timestamps), expected) << base;
        ++checked;
    }
    EXPECT_GE(checked, 20);
    EXPECT_EQ(electrodes.size(), 10u);
    CPar* marker = Find(doc->m_Markers, "EvMarker");
    ASSERT_TRUE(marker);
    std::vector<int64_t> all;
    for (const auto& [name, e] : neo.events)
        for (int64_t v : e.ts)
            all.push_back(v - earliest);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(Wide(marker->m_Timestamps), all);
    // Literal values confirm the shift independently of neo, whose times could otherwise be wrong
    // or missing on both sides of the comparison.
    EXPECT_EQ(all, (std::vector<int64_t>{100000, 700001}));
}

TEST_F(NeoRecordingCrossCheck, AbfRecordings)
{
    const std::string dir = std::string(QEL_TEST_DATA_DIR) + "/abf/";
    RecordingDump neo;
    // Only this first read may skip the test. Once it has succeeded neo is known to be installed,
    // so the second read below must succeed.
    NEO_OR_SKIP("axon", dir + "pclamp11_4ch_abf1.abf", neo);
    auto doc = Open(dir + "pclamp11_4ch_abf1.abf");
    ASSERT_TRUE(doc) << Messages();
    for (int c = 0; c < 4; ++c) {
        const RecordingSignal& s = neo.signals[FormatString("IN%d", c)];
        CPar* v = Find(doc->m_Continuous, FormatString("Channel_%02d", c));
        ASSERT_TRUE(v) << c;
        EXPECT_DOUBLE_EQ(v->m_Y, s.rate);
        EXPECT_DOUBLE_EQ(v->m_ADFactor, s.gain);
        EXPECT_EQ(Values(v->m_Samples), s.samples) << c;
        // Sweep starts: ours in whole ticks, each channel a quarter tick
        // after the one before it (rounded), neo's the sweep's own.
        ASSERT_EQ(v->m_Timestamps.size(), s.starts.size());
        // The fourth channel lags by three quarters of a tick, which rounds to a whole one, 50 us
        // at 20000 Hz. The extra 0.001 absorbs floating-point error.
        for (size_t e = 0; e < s.starts.size(); ++e)
            EXPECT_NEAR(v->m_Timestamps[e] / doc->m_TimestampFrequency, s.starts[e], 1.001 / 20000.0) << c;
    }

    // 32-bit floats: we keep 16-bit samples whose factor maps the largest
    // magnitude to 32767, so every value comes back within one step.
    ASSERT_TRUE(ReadWithNeo("axon", dir + "File_axon_7.abf", neo));
    // ReadWithNeo replaces the whole dump, so no signals of the first recording remain when the
    // second is compared.
    doc = Open(dir + "File_axon_7.abf");
    ASSERT_TRUE(doc) << Messages();
    const RecordingSignal& s = neo.signals["IN1"];
    CPar* v = Find(doc->m_Continuous, "Channel_01");
    ASSERT_TRUE(v);
    EXPECT_NEAR(v->m_Y, s.rate, 1e-9);
    ASSERT_EQ(v->m_Samples.size(), s.samples.size());
    // The tolerance is one step of the 16-bit scale: with a largest magnitude of 65.534 the factor
    // is 65.534 / 32767 = 0.002. ASSERT stops at the first bad sample instead of reporting each
    // one.
    for (size_t j = 0; j < s.samples.size(); ++j)
        ASSERT_NEAR(v->RawToMV(v->m_Samples[j]), s.samples[j], v->m_ADFactor) << j;
    ASSERT_EQ(v->m_Timestamps.size(), s.starts.size());
    for (size_t e = 0; e < s.starts.size(); ++e)
        EXPECT_NEAR(v->m_Timestamps[e] / doc->m_TimestampFrequency, s.starts[e], 1.0 / doc->m_TimestampFrequency);
}

} // namespace
