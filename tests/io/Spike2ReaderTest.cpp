// Spike2 .smr files built field by field: time base, names, the kinds of
// channel, block chains, and the refusal of damaged files.
#include "document/ReaderKind.h"
#include "io/import/spike2/Spike2Reader.h"
#include "platform/TextCodec.h"
#include "tests/io/ImportTestUtil.h"
#include "tests/io/Spike2Files.h"

#include <cmath>
#include <functional>

namespace {

// Each test describes a recording as an SmrTestFile, has it built and written to disk, opens it
// through the import fixture, and checks the document or the messages. Variables are looked up by
// name, made of the channel's title, its position in the file counted from 1, and its physical
// number, so the order in which channels are added matters. Problems arrive by two routes:
// m_App.m_Messages holds refusals and notes, m_Host.m_DataErrors holds reports about the data.
// Tests that count either one clear it just before opening the file.
class Spike2ReaderTest : public ImportTest {
protected:
    std::unique_ptr<CQelDoc> Import(const SmrTestFile& f, const std::string& name = "rec.smr")
    {
        return Open(Write(name, f.Build()));
    }
    // Fields not set here keep the builder's defaults: blocks of 256 bytes, divider 1, scale 1 and
    // no units.
    static SmrTestChannel Channel(int kind, const std::string& title, int physical)
    {
        SmrTestChannel c;
        c.kind = kind;
        c.title = title;
        c.physical = physical;
        return c;
    }
};

TEST_F(Spike2ReaderTest, TimeBaseOfTheVersions)
{
    struct Case {
        int version;
        int U;
        double base;
        double frequency;
    };
    // The frequency is 1 / (U * base): 2 * 0.00001 s gives 50,000 Hz. The version 5 file stores a
    // base of 0 and still opens, its unit taken as a microsecond: 10 * 0.000001 s gives 100,000
    // Hz. In a version 6 file a base of 0 is refused, as the damaged-file cases show.
    for (const Case& c : {Case{6, 1, 0.000001, 1000000.0}, Case{5, 10, 0.0, 100000.0}, Case{6, 2, 0.00001, 50000.0}}) {
        SmrTestFile f;
        f.version = c.version;
        f.U = c.U;
        f.baseUnit = c.base;
        f.length = 5000;
        f.channels.push_back(Channel(3, "Ev", 1));
        f.channels.back().Times({10, 20});
        auto doc = Import(f);
        ASSERT_TRUE(doc) << Messages();
        EXPECT_DOUBLE_EQ(doc->m_TimestampFrequency, c.frequency) << c.version << " " << c.U;
        EXPECT_EQ(doc->m_StartTick, 0);
        // The last event is at tick 20, so the end has to come from the length in the file header.
        EXPECT_GE(doc->m_EndTick, 5000);
    }
}

TEST_F(Spike2ReaderTest, WaveformChannelNamedAndSampledAsItsHeaderSays)
{
    SmrTestFile f;
    f.length = 100;
    // A channel of kind 0 gives no variable here but still takes a number, which is why EEG, third
    // in the list, is named EEG_03_02.
    f.channels.push_back(Channel(0, "", 0));
    f.channels.push_back(Channel(3, "", 7));
    SmrTestChannel eeg = Channel(1, "EEG", 2);
    eeg.divider = 100;
    eeg.scale = 2.0f;
    // A block is a 20-byte header and its items, here room for four 2-byte samples.
    eeg.blockSize = 20 + 2 * 4;
    eeg.Samples(1000, {1, 2, 3, 4}).Samples(1400, {5, 6}).Samples(5000, {-7});
    f.channels.push_back(eeg);
    f.channels[1].Times({50, 60, 70});
    auto doc = Import(f);
    ASSERT_TRUE(doc) << Messages();
    CPar* v = Find(doc->m_Continuous, "EEG_03_02");
    ASSERT_TRUE(v);
    // One sample every 100 ticks of a microsecond is 10,000 Hz.
    EXPECT_DOUBLE_EQ(v->m_Y, 10000.0);
    // The constant is 1000 / 6553.6, which turns a sample at scale 1 into millivolts.
    EXPECT_DOUBLE_EQ(v->m_ADFactor, 2.0 * 0.152587890625);
    // The second block follows the first without a gap and joins it.
    EXPECT_EQ(v->m_Timestamps, (std::vector<int32_t>{1000, 5000}));
    // Fragment i holds the samples from m_Ends[i] up to m_Ends[i + 1], so there is one more end
    // than there are start times. The joined fragment has samples 0 to 5, the last one sample 6.
    EXPECT_EQ(v->m_Ends, (std::vector<int32_t>{0, 6, 7}));
    EXPECT_EQ(v->m_Samples, (std::vector<int16_t>{1, 2, 3, 4, 5, 6, -7}));
    // The last sample starts at 5000 and lasts 100 ticks, so the document must reach past the
    // header's length of 100.
    EXPECT_GE(doc->m_EndTick, 5100);
    // A channel without a title is named "ch".
    CPar* ev = Find(doc->m_Events, "ch_02_07");
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->m_Timestamps, (std::vector<int32_t>{50, 60, 70}));
}

// Where a recording's clock goes back, a waveform channel's blocks lie over
// one another: the samples stay as read, and a note (never the report of
// repaired data) says so once per channel. Event times that go back are
// sorted as ever, with no line.
TEST_F(Spike2ReaderTest, OverlappingWaveformFragmentsAreNotedOncePerChannel)
{
    SmrTestFile f;
    f.length = 3000;
    SmrTestChannel eeg = Channel(1, "EEG", 2);
    eeg.divider = 100;
    eeg.blockSize = 20 + 2 * 4;
    // The first two blocks join into one fragment covering ticks 1000 to 1600. The third starts at
    // 1200, inside it, so it opens a new fragment, and the fourth continues that one at 1400.
    eeg.Samples(1000, {1, 2, 3, 4}).Samples(1400, {5, 6}).Samples(1200, {7, 8}).Samples(1400, {9});
    f.channels.push_back(eeg);
    SmrTestChannel emg = Channel(1, "EMG", 3);
    emg.divider = 100;
    emg.blockSize = 20 + 2 * 4;
    // Adjacent, a gap, and one sample's end rounded: nothing lies over another.
    emg.Samples(1000, {1, 2}).Samples(1200, {3}).Samples(2000, {4}).Samples(2099, {5});
    f.channels.push_back(emg);
    f.channels.push_back(Channel(3, "Lick", 4));
    f.channels.back().Times({50, 70}).Times({60, 80});
    m_Host.m_DataErrors.clear();
    m_App.m_Messages.clear();
    const std::string path = Write("back.smr", f.Build().Str());
    auto doc = Open(path);
    ASSERT_TRUE(doc) << Messages();
    const CPar* v = Find(doc->m_Continuous, "EEG_01_02");
    ASSERT_TRUE(v) << Messages();
    EXPECT_EQ(v->m_Timestamps.front(), 1000);
    // at() throws if the blocks were merged into a single fragment, where operator[] would read
    // past the end.
    EXPECT_EQ(v->m_Timestamps.at(1), 1200);
    EXPECT_EQ(v->m_Samples, (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(Find(doc->m_Events, "Lick_03_04")->m_Timestamps, (std::vector<int32_t>{50, 60, 70, 80}));
    // The streamed text is evaluated only when the check fails, so element 0 exists whenever it is
    // read.
    EXPECT_TRUE(m_Host.m_DataErrors.empty()) << m_Host.m_DataErrors[0];
    // A single message also shows that EMG, whose last block starts one tick before the previous
    // one ends, got no note.
    ASSERT_EQ(m_App.m_Messages.size(), 1u) << Messages();
    EXPECT_EQ(m_App.m_Messages[0].icon, kIconInformation);
    EXPECT_EQ(m_App.m_Messages[0].text, "Notes on file " + path +
                                            ":\n\nThe fragments of channel EEG_01_02 overlap from tick 1200 on: its "
                                            "timestamps go back.");
}

// The note names a channel once, as the document names its variable ("ADC 3"
// becomes ADC_3_01_02), and never one the document dropped because its block
// times go back (reported there).
TEST_F(Spike2ReaderTest, TheOverlapNoteUsesTheVariablesOwnNameAndOnlyForKeptChannels)
{
    SmrTestFile f;
    f.length = 5000;
    SmrTestChannel adc = Channel(1, "ADC 3", 2);
    adc.divider = 100;
    adc.blockSize = 20 + 2 * 4;
    // The second block starts inside the first, which runs to 1400, yet the fragment starts 1000
    // and 1200 still ascend, so the channel is kept and noted.
    adc.Samples(1000, {1, 2, 3, 4}).Samples(1200, {5, 6});
    f.channels.push_back(adc);
    SmrTestChannel dia = Channel(1, "DIA SMU", 3);
    dia.divider = 100;
    dia.blockSize = 20 + 2 * 4;
    // The fragment starts are 1000, 3000 and 2000. They do not ascend, so the document drops the
    // variable and reports it as a data error, and no overlap note may follow.
    dia.Samples(1000, {1, 2}).Samples(3000, {3, 4}).Samples(2000, {5, 6});
    f.channels.push_back(dia);
    m_Host.m_DataErrors.clear();
    m_App.m_Messages.clear();
    const std::string path = Write("named.smr", f.Build().Str());
    auto doc = Open(path);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_TRUE(Find(doc->m_Continuous, "ADC_3_01_02"));
    EXPECT_FALSE(Find(doc->m_Continuous, "DIA_SMU_02_03"));
    ASSERT_EQ(m_Host.m_DataErrors.size(), 1u);
    EXPECT_NE(m_Host.m_DataErrors[0].find("SMU_02_03':\r\n    fragment start timestamp number 2"), std::string::npos)
        << m_Host.m_DataErrors[0];
    ASSERT_EQ(m_App.m_Messages.size(), 1u) << Messages();
    EXPECT_EQ(m_App.m_Messages[0].text, "Notes on file " + path +
                                            ":\n\nThe fragments of channel ADC_3_01_02 overlap from tick 1200 on: "
                                            "its timestamps go back.");
}

TEST_F(Spike2ReaderTest, MarkerCodesBecomeEventsSharedByName)
{
    SmrTestFile f;
    // Four unused channels push the first Keyboard channel to number 5, so the two channels with
    // equal title and physical number still get different names.
    for (int i = 0; i < 4; ++i)
        f.channels.push_back(Channel(0, "", 0));
    SmrTestChannel keys = Channel(5, "Keyboard", 31);
    // The code picks the suffix: 65 and 66 are printable and give A and B, 7 is not and is written
    // as a number, and 0 gives no suffix. Code 65 occurs in both blocks, and its times must end up
    // in one variable.
    keys.Markers({{100, 65}, {200, 0}, {300, 66}}).Markers({{400, 65}, {500, 7}});
    f.channels.push_back(keys);
    SmrTestChannel text = Channel(8, "Keyboard", 31);
    // Each item is now 8 bytes of time and code plus 12 more, so the reader has to step by 20
    // bytes to stay on the items.
    text.extra = 12;
    text.Markers({{450, 65}});
    f.channels.push_back(text);
    auto doc = Import(f);
    ASSERT_TRUE(doc) << Messages();
    struct Expect {
        const char* name;
        std::vector<int32_t> ticks;
    };
    for (const Expect& e : {Expect{"Keyboard_05_31_A", {100, 400}}, Expect{"Keyboard_05_31", {200}},
                            Expect{"Keyboard_05_31_B", {300}}, Expect{"Keyboard_05_31_7", {500}},
                            Expect{"Keyboard_06_31_A", {450}}}) {
        CPar* v = Find(doc->m_Events, e.name);
        ASSERT_TRUE(v) << e.name << " in " << Messages();
        EXPECT_EQ(v->m_Timestamps, e.ticks) << e.name;
        EXPECT_EQ(v->m_Selected, 1) << e.name;
    }
}

TEST_F(Spike2ReaderTest, SpikeShapeCodesBecomeNeuronsWhateverTheirOrder)
{
    SmrTestFile f;
    SmrTestChannel shapes = Channel(6, "Unit", 4);
    shapes.extra = 64;
    // An item takes 8 + 64 = 72 bytes, and three of them with the 20-byte block header fill the
    // block exactly.
    shapes.blockSize = 20 + 3 * 72;
    // Code 2 comes before code 1, and both return in varying order, so a neuron has to be found by
    // its code and not by the order of first appearance.
    shapes.Markers({{10, 2}, {20, 1}, {30, 2}}).Markers({{40, 1}});
    f.channels.push_back(shapes);
    auto doc = Import(f);
    ASSERT_TRUE(doc) << Messages();
    CPar* two = Find(doc->m_Neurons, "Unit_01_04_2");
    CPar* one = Find(doc->m_Neurons, "Unit_01_04_1");
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->m_Timestamps, (std::vector<int32_t>{20, 40}));
    EXPECT_EQ(two->m_Timestamps, (std::vector<int32_t>{10, 30}));
}

TEST_F(Spike2ReaderTest, HeaderClaimingMoreChannelsThanItsSizeReadsWhatFits)
{
    SmrTestFile f;
    for (int i = 0; i < 20; ++i) {
        f.channels.push_back(Channel(3, "", i));
        f.channels.back().Times({10 * (i + 1)});
    }
    f.channelCount = 40;
    // 2800 bytes hold 20 headers of 140 bytes, so the size limits the claimed 40 channels. Without
    // that limit, block data would be read as channel headers.
    f.headerBytes = 2800;
    auto doc = Import(f);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_TRUE(Find(doc->m_Events, "ch_20_19"));
    EXPECT_FALSE(Find(doc->m_Events, "ch_21_20"));
}

TEST_F(Spike2ReaderTest, OptionsLeaveWaveformsOutAndKeepSelection)
{
    m_Options.m_Spike2.m_ImpAdc = 0;
    m_Options.m_Spike2.m_SelectEvents = 0;
    SmrTestFile f;
    f.channels.push_back(Channel(1, "Wave", 0));
    f.channels.back().Samples(0, {1, 2});
    f.channels.push_back(Channel(2, "Fall", 1));
    f.channels.back().Times({5});
    auto doc = Import(f);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_FALSE(Find(doc->m_Continuous, "Wave_01_00"));
    // The event channel keeps number 2 although the waveform before it was left out, so the
    // options do not change names.
    ASSERT_TRUE(Find(doc->m_Events, "Fall_02_01"));
}

TEST_F(Spike2ReaderTest, CommentLinesJoinedAndCleaned)
{
    SmrTestFile f;
    f.comments = {"", "first", "", std::string("two\x01") + "\xC3" + "x"};
    f.channels.push_back(Channel(3, "E", 0));
    f.channels.back().Times({1});
    auto doc = Import(f);
    ASSERT_TRUE(doc) << Messages();
    // A line with text is added after one space, which explains the leading blank, and empty lines
    // add nothing. The control byte and the stray 8-bit byte each become a space, hence the two
    // blanks before x.
    EXPECT_EQ(doc->m_Comment, " first two  x");
}

TEST_F(Spike2ReaderTest, FloatWaveChannelIsAnEmptyEventWithAProblemLine)
{
    SmrTestFile f;
    f.channels.push_back(Channel(9, "Real", 3));
    // The items are only filler: the variable must stay empty, with the reason reported, while the
    // file as a whole still opens.
    f.channels.back().Times({1, 2});
    auto doc = Import(f);
    ASSERT_TRUE(doc) << Messages();
    CPar* v = Find(doc->m_Events, "Real_01_03");
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->m_Timestamps.empty());
    ASSERT_FALSE(m_Host.m_DataErrors.empty());
    EXPECT_NE(m_Host.m_DataErrors.front().find("Real_01_03 holds floating-point"), std::string::npos);
}

TEST_F(Spike2ReaderTest, DamagedFilesAreRefusedWithAMessage)
{
    struct Case {
        const char* what;
        std::function<void(SmrTestFile&)> change;
        std::string message;
    };
    // Each change spoils one thing in a file that is otherwise good. The 400 headers need two
    // fields, since a size of 280 would only limit the count; 56,000 bytes are far more than the
    // file has. A block size of 12 is below the 20-byte block header, and 100 items of 4 bytes do
    // not fit a block of 256.
    const std::vector<Case> cases = {
        {"no clock", [](SmrTestFile& f) { f.U = 0; }, "Invalid timing information in SMR file."},
        {"no base unit", [](SmrTestFile& f) { f.baseUnit = 0.0; }, "Invalid frequency information in the file"},
        {"no channels", [](SmrTestFile& f) { f.channelCount = 0; }, "Invalid channel number information in the file"},
        {"too many channels", [](SmrTestFile& f) { f.channelCount = 1001; },
         "Invalid channel number information in the file"},
        {"no header size", [](SmrTestFile& f) { f.headerBytes = 0; },
         "Invalid channel size information in the file."},
        {"headers past the end", [](SmrTestFile& f) { f.headerBytes = 140 * 400; f.channelCount = 400; },
         "Unable to read channel headers."},
        {"divider 0", [](SmrTestFile& f) { f.channels[0].divider = 0; }, "sample divider of 0"},
        {"block too small", [](SmrTestFile& f) { f.channels[1].blockSizeField = 12; }, "too small for a block"},
        {"items past the block", [](SmrTestFile& f) { f.channels[1].blocks[0].items = 100; },
         "claims 100 items of 4 bytes"},
        {"negative items", [](SmrTestFile& f) { f.channels[1].blocks[0].items = -1; }, "claims -1 items"},
    };
    for (const Case& c : cases) {
        SmrTestFile f;
        f.channels.push_back(Channel(1, "W", 0));
        f.channels[0].Samples(0, {1, 2, 3});
        f.channels.push_back(Channel(3, "E", 1));
        f.channels[1].Times({4, 5});
        // The changes index the channels and their blocks, so they have to run after both channels
        // are filled.
        c.change(f);
        // Otherwise LastMessage could return the text of the case before and hide a refusal
        // without a message.
        m_App.m_Messages.clear();
        EXPECT_FALSE(Import(f)) << c.what;
        EXPECT_NE(LastMessage().find(c.message), std::string::npos) << c.what << ": " << LastMessage();
    }
}

TEST_F(Spike2ReaderTest, WaveformUnitsOfVoltsMillivoltsAndMicrovoltsGiveMillivolts)
{
    // A sample is scale / 6553.6 of the channel's units.
    const double volts = 2.0 / 6553.6 * 1000.0;
    // Letter case is ignored, so "MV" means millivolts and not megavolts. The micro sign counts
    // both as one byte and as its two UTF-8 bytes. Empty units and units that are not recognised,
    // such as "pA", are read as volts.
    struct Case {
        std::string units;
        double factor;
    } cases[] = {
        {"V", volts},           {"", volts},          {"volt", volts},
        {"mV", volts / 1e3},    {"uV", volts / 1e6},  {"\xB5V", volts / 1e6}, // Windows-1252 micro sign
        {"\xC2\xB5V", volts / 1e6}, {" mV ", volts / 1e3}, {"pA", volts},
        // Units typed by hand: any letter case.
        {"mv", volts / 1e3},    {"MV", volts / 1e3},  {"Mv", volts / 1e3},    {"uv", volts / 1e6},
        {"UV", volts / 1e6},    {"\xC2\xB5v", volts / 1e6}, {"\xB5v", volts / 1e6}, {"v", volts},
        // Spelled in full, with the other prefixes.
        {"mvolt", volts / 1e3}, {"Volts", volts},     {"kV", volts * 1e3},    {"nV", volts / 1e9},
    };
    for (const Case& c : cases) {
        SmrTestFile f;
        f.channels.push_back(Channel(1, "EEG", 2));
        f.channels[0].scale = 2.0f;
        f.channels[0].units = c.units;
        f.channels[0].Samples(0, {100, -200});
        auto doc = Import(f);
        ASSERT_TRUE(doc) << c.units << Messages();
        ASSERT_EQ(doc->m_Continuous.size(), 1u);
        // The ratio makes the tolerance relative. The factors run from about 3e-10 for nV to 305
        // for kV, so one absolute tolerance could not suit both ends.
        EXPECT_NEAR(doc->m_Continuous[0]->m_ADFactor / c.factor, 1.0, 1e-12) << c.units;
    }
}

// A recorded file's unit text, patched in a copy of one small file: its
// length byte, then up to 5 characters. A unit that is not volts (force,
// flow, heart rate) is a note on the file, not a repair of its data.
TEST_F(Spike2ReaderTest, UnitsSpelledInFullAndUnknownUnitsAreNoted)
{
    SmrTestFile f;
    f.channels.push_back(Channel(1, "EEG", 2));
    f.channels[0].scale = 2.0f;
    f.channels[0].units = "V";
    // The second block starts at tick 2, right where the first one ends, so the channel has two
    // blocks and a note made per block would show up twice.
    f.channels[0].Samples(0, {100, -200}).Samples(2, {300});
    const std::string original = f.Build().Str();
    const double volts = 2.0 / 6553.6 * 1000.0;
    // Blanks are ignored even inside the unit, so " n v " is nV. The whole text has to match,
    // though: "mVx" is not taken for mV but read as volts and noted.
    struct Case {
        std::string units;
        double factor;
        bool reported;
    } cases[] = {
        {"mVolt", volts / 1e3, false}, {"uVolt", volts / 1e6, false}, {"\xB5Volt", volts / 1e6, false},
        {"nV", volts / 1e9, false},    {"kV", volts * 1e3, false},    {"KVOLT", volts * 1e3, false},
        {"m V", volts / 1e3, false},   {" n v ", volts / 1e9, false}, {"Volts", volts, false},
        {"pA", volts, true},           {"mVx", volts, true},          {"xV", volts, true},
    };
    for (const Case& c : cases) {
        std::string bytes = original;
        // The file header takes 512 bytes, and the length byte of the units is byte 132 of the
        // first channel header.
        const size_t at = 512 + 132;
        bytes[at] = static_cast<char>(c.units.size());
        // As many bytes are replaced as are put in, so nothing behind the unit text moves and the
        // block offsets stay valid.
        bytes.replace(at + 1, c.units.size(), c.units);
        m_Host.m_DataErrors.clear();
        m_App.m_Messages.clear();
        const std::string path = Write("units.smr", bytes);
        auto doc = Open(path);
        ASSERT_TRUE(doc) << c.units << Messages();
        ASSERT_EQ(doc->m_Continuous.size(), 1u);
        EXPECT_NEAR(doc->m_Continuous[0]->m_ADFactor / c.factor, 1.0, 1e-12) << c.units;
        EXPECT_TRUE(m_Host.m_DataErrors.empty()) << c.units;
        if (!c.reported) {
            EXPECT_TRUE(m_App.m_Messages.empty()) << c.units << Messages();
            continue;
        }
        // One note, the channel named once, not once per block.
        ASSERT_EQ(m_App.m_Messages.size(), 1u) << c.units << Messages();
        EXPECT_EQ(m_App.m_Messages[0].icon, kIconInformation);
        EXPECT_EQ(m_App.m_Messages[0].text,
                  "Notes on file " + path + ":\n\nWaveform channel EEG_01_02 has the unit \"" + c.units +
                      "\", which is not a unit of volts that Velmora knows; its samples are read as volts.");
    }
}

TEST_F(Spike2ReaderTest, SixtyFourBitFilesAndDamagedTitlesGetClearMessages)
{
    // A 64-bit file by any name, not "Invalid channel number information".
    SmrTestFile f;
    f.channels.push_back(Channel(3, "E", 1));
    f.channels[0].Times({4, 5});
    std::string s64 = f.Build().Str();
    // The length of 6 keeps the closing NUL of the signature. Only the start of the file changes,
    // so the reader has to recognise the format from its content, not from its .smr name.
    s64.replace(0, 6, std::string("S64pl\0", 6));
    const std::string path = Write("big.smr", s64);
    EXPECT_FALSE(Open(path));
    EXPECT_EQ(LastMessage(), "Unable to load file " + path + ":\n\nThis is a 64-bit Spike2 file (.smrx format), "
                             "which Velmora does not read: only 32-bit Spike2 files (.smr) can be imported.");

    // Title bytes of a damaged header: a control byte and an 8-bit one.
    f.channels[0].title = std::string("E\x01\xFF", 3);
    // The block size is there to force a refusal whose message quotes the damaged title.
    f.channels[0].blockSizeField = 12;
    EXPECT_FALSE(Import(f));
    const std::string message = LastMessage();
    EXPECT_TRUE(IsValidUtf8(message)) << message;
    // The control byte became a space and the byte FF the two-byte UTF-8 form of the same
    // character; copied as it was, FF would make the message invalid UTF-8.
    EXPECT_NE(message.find("Channel E \xC3\xBF_01_01 has a data block size of 12 bytes"), std::string::npos) << message;
}

TEST_F(Spike2ReaderTest, ShortFilesAndBlocksOutsideTheFile)
{
    // 100 bytes are less than the 512-byte file header. The kind is passed explicitly, so the
    // choice of the reader does not depend on these bytes.
    EXPECT_FALSE(Open(Write("short.smr", std::string(100, 'x')), ReaderKind::Spike2));
    EXPECT_EQ(LastMessage(), "File is too short to be a valid Spike-2 file.");

    SmrTestFile f;
    f.channels.push_back(Channel(3, "E", 1));
    f.channels[0].Times({4, 5}).Times({6});
    // Build works out the links between blocks itself, so a bad one has to be patched in
    // afterwards. The first block starts at 512 + 140 = 652, and the link to the next block is 4
    // bytes into it.
    CBinaryFileBuilder bytes = f.Build();
    // The second block's link points past the end.
    bytes.Patch<int32_t>(512 + 140 + 4, 1 << 30);
    EXPECT_FALSE(Open(Write("cut.smr", bytes)));
    EXPECT_NE(LastMessage().find("lies outside the file"), std::string::npos) << LastMessage();
}

} // namespace
