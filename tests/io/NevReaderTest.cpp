// NEV files of both packet layouts built field by field: neurons, digital
// events and the "Digital" marker, periodic samples with their fragments,
// the options, and the refusal of damaged headers.
#include "document/ReaderKind.h"
#include "io/import/nev/NevReader.h"
#include "tests/io/ImportTestUtil.h"
#include "tests/io/NevFiles.h"

#include <functional>

namespace {

class NevReaderTest : public ImportTest {
protected:
    std::unique_ptr<CQelDoc> Import(const NevTestFile& f) { return Open(Write("rec.nev", f.Build()), ReaderKind::Nev); }
};

TEST_F(NevReaderTest, LaterLayoutNeuronsEventsAndMarker)
{
    NevTestFile f;
    f.comment = "session one";
    f.Neural(100, 5, 0).Neural(110, 5, 2).Neural(120, 256, 1).Neural(130, 7, 17).Neural(140, 255, 16);
    f.Digital(150, 1, 5).Digital(160, 1 | 4, 12345).Digital(170, 4, 0);
    auto doc = Import(f);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_DOUBLE_EQ(doc->m_TimestampFrequency, 30000.0);
    EXPECT_EQ(doc->m_Comment, "session one");
    // The reader ends at the last tick + 1; the post-import step may add a tick.
    EXPECT_GE(doc->m_EndTick, 171);
    EXPECT_LE(doc->m_EndTick, 172);
    struct Expect {
        const char* name;
        std::vector<int32_t> ticks;
    };
    for (const Expect& e : {Expect{"nr_005_00", {100}}, Expect{"nr_005_02", {110}}, Expect{"nr_255_16", {140}}}) {
        CPar* v = Find(doc->m_Neurons, e.name);
        ASSERT_TRUE(v) << e.name;
        EXPECT_EQ(v->m_Timestamps, e.ticks);
    }
    EXPECT_EQ(doc->m_Neurons.size(), 3u) << "unit 17 and packet ID 256 add nothing";
    ASSERT_TRUE(Find(doc->m_Events, "DIO_Changed"));
    EXPECT_EQ(Find(doc->m_Events, "DIO_Changed")->m_Timestamps, (std::vector<int32_t>{150, 160}));
    EXPECT_EQ(Find(doc->m_Events, "AD_2_CrossedThr")->m_Timestamps, (std::vector<int32_t>{160, 170}));
    EXPECT_FALSE(Find(doc->m_Events, "AD_1_CrossedThr"));
    EXPECT_FALSE(Find(doc->m_Events, "Periodic_Sampling"));
    CPar* digital = Find(doc->m_Markers, "Digital");
    ASSERT_TRUE(digital);
    ASSERT_EQ(digital->m_SubValues.size(), 1u);
    EXPECT_EQ(digital->m_SubValues[0]->m_Name, "DIO");
    EXPECT_EQ(digital->m_SubValues[0]->m_Strings, (std::vector<std::string>{"00005", "12345"}));
}

TEST_F(NevReaderTest, OptionsOfTheLaterLayout)
{
    m_Options.m_Nev.m_ImpUnsorted = 0;
    m_Options.m_Nev.m_CreateEventsForID0 = 0;
    m_Options.m_Nev.m_ImpAdc = 0;
    NevTestFile f;
    f.Neural(100, 5, 0).Neural(110, 5, 1).Digital(120, 1 | 64, 3).Digital(130, 64, 3);
    auto doc = Import(f);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_FALSE(Find(doc->m_Neurons, "nr_005_00"));
    EXPECT_TRUE(Find(doc->m_Neurons, "nr_005_01"));
    EXPECT_TRUE(Find(doc->m_Events, "ev_1"));
    EXPECT_TRUE(Find(doc->m_Events, "ev_7"));
    EXPECT_TRUE(doc->m_Continuous.empty());
}

TEST_F(NevReaderTest, PeriodicPacketsGiveFragmentsAtGaps)
{
    NevTestFile f;
    int16_t k = 0;
    for (uint32_t t : {100u, 110u, 120u, 150u, 160u}) {
        f.Digital(t, 64, 0, {k, static_cast<int16_t>(k + 10), 0, 0, static_cast<int16_t>(-k)});
        ++k;
    }
    auto doc = Import(f);
    ASSERT_TRUE(doc) << Messages();
    ASSERT_EQ(doc->m_Continuous.size(), 5u);
    CPar* ad1 = Find(doc->m_Continuous, "AD_1");
    CPar* ad2 = Find(doc->m_Continuous, "AD_2");
    ASSERT_TRUE(ad1 && ad2);
    EXPECT_DOUBLE_EQ(ad1->m_Y, 3000.0);
    EXPECT_EQ(ad1->m_Timestamps, (std::vector<int32_t>{100, 150}));
    EXPECT_EQ(ad1->m_Ends, (std::vector<int32_t>{0, 3, 5}));
    EXPECT_EQ(ad1->m_Samples, (std::vector<int16_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(ad2->m_Samples, (std::vector<int16_t>{10, 11, 12, 13, 14}));
    EXPECT_DOUBLE_EQ(ad1->m_ADFactor, 1.0);
}

TEST_F(NevReaderTest, OnePeriodicPacketMakesNoContinuousVariable)
{
    NevTestFile f;
    f.Digital(100, 64, 0, {1, 2, 3, 4, 5});
    auto doc = Import(f);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_TRUE(doc->m_Continuous.empty());
}

TEST_F(NevReaderTest, FirstLayoutAddressesDigitalValuesAndPeriodicSamples)
{
    NevTestFile f;
    f.major = 1;
    f.magic = "OLDMAGIC"; // the first layout has no magic test
    f.packetSize = 20;
    f.NeuralA(100, 3, 4, 0).NeuralA(110, 3, 4, 2).NeuralA(120, 3, 0, 1);
    f.DigitalA(130, 1, 3).DigitalA(140, 1, 12).DigitalA(150, 1 | 2 | 32, 3);
    f.DigitalA(160, 64, 0, {7, 0, 0, 0, 0}).DigitalA(170, 64, 0, {8, 0, 0, 0, 0}).DigitalA(200, 64, 0, {9, 0, 0, 0, 0});
    auto doc = Import(f);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_GE(doc->m_EndTick, 200);
    EXPECT_LE(doc->m_EndTick, 201);
    EXPECT_TRUE(Find(doc->m_Neurons, "nr03_04_00"));
    EXPECT_TRUE(Find(doc->m_Neurons, "nr03_04_02"));
    EXPECT_EQ(doc->m_Neurons.size(), 2u);
    ASSERT_TRUE(Find(doc->m_Events, "DIO_00003"));
    EXPECT_EQ(Find(doc->m_Events, "DIO_00003")->m_Timestamps, (std::vector<int32_t>{130, 150}));
    EXPECT_EQ(Find(doc->m_Events, "DIO_00012")->m_Timestamps, (std::vector<int32_t>{140}));
    EXPECT_TRUE(Find(doc->m_Events, "ev_1"));
    EXPECT_TRUE(Find(doc->m_Events, "ev_5"));
    CPar* per1 = Find(doc->m_Continuous, "per_1");
    ASSERT_TRUE(per1);
    EXPECT_DOUBLE_EQ(per1->m_Y, 3000.0);
    EXPECT_EQ(per1->m_Ends, (std::vector<int32_t>{0, 3})) << "the first layout makes no fragments at gaps";
    EXPECT_EQ(per1->m_Samples, (std::vector<int16_t>{7, 8, 9}));

    m_Options.m_Nev.m_ZeroUnits = 0;
    auto without = Import(f);
    ASSERT_TRUE(without);
    EXPECT_FALSE(Find(without->m_Neurons, "nr03_04_00"));
}

TEST_F(NevReaderTest, TimestampsPast31BitsAreReportedNotWrapped)
{
    NevTestFile f;
    f.Neural(100, 1, 1).Neural(0x80000000u, 1, 1).Neural(200, 1, 1);
    auto doc = Import(f);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_EQ(Find(doc->m_Neurons, "nr_001_01")->m_Timestamps, (std::vector<int32_t>{100, 200}));
    ASSERT_FALSE(m_Host.m_DataErrors.empty());
    EXPECT_NE(m_Host.m_DataErrors.front().find("exceeds 2147483647"), std::string::npos);
}

TEST_F(NevReaderTest, DamagedFilesAreRefusedWithAMessage)
{
    struct Case {
        const char* what;
        std::function<void(NevTestFile&)> change;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no magic", [](NevTestFile& f) { f.magic = "NEURALYN"; }, "is not a valid Cyberkinetics NEV file"},
        {"packet size 0", [](NevTestFile& f) { f.packetSize = 0; }, "packet size of 0 bytes"},
        {"packet size 12", [](NevTestFile& f) { f.packetSize = 12; }, "packet size of 12 bytes"},
        {"resolution 0", [](NevTestFile& f) { f.resolution = 0; }, "timestamp resolution of 0"},
        {"headers past the end", [](NevTestFile& f) { f.extendedCount = 1000; f.extendedWritten = 1; },
         "Unable to read doc header"},
        {"period 0", [](NevTestFile& f) { f.Digital(500, 64, 0).Digital(500, 64, 0); }, "sampling period"},
    };
    for (const Case& c : cases) {
        NevTestFile f;
        f.Neural(100, 1, 1);
        c.change(f);
        m_App.m_Messages.clear();
        EXPECT_FALSE(Import(f)) << c.what;
        EXPECT_NE(LastMessage().find(c.message), std::string::npos) << c.what << ": " << LastMessage();
    }
    EXPECT_FALSE(Open(Write("short.nev", std::string(200, 'x')), ReaderKind::Nev));
    EXPECT_EQ(LastMessage(), "File is too short to be a valid NEV file");
}

// Current Blackrock systems write "BREVENTS" (NEV 3.0): named for what it is,
// not sent to Neuralynx, by the import command, the extension and the
// Neuralynx reader alike.
TEST_F(NevReaderTest, NevThreeFilesAreNamedAsSuch)
{
    NevTestFile f;
    f.magic = "BREVENTS";
    f.major = 3;
    f.Neural(100, 1, 1);
    const std::string path = Write("blackrock.nev", f.Build());
    const std::string expected =
        path + " is a NEV 3.0 file, which Velmora does not read; only NEV 2.x files (NEURALEV) can be imported.";
    EXPECT_FALSE(Open(path, ReaderKind::Nev));
    EXPECT_EQ(LastMessage(), expected);
    m_App.m_Messages.clear();
    EXPECT_FALSE(Open(path));
    EXPECT_EQ(Messages(), expected + "|");
    m_App.m_Messages.clear();
    EXPECT_FALSE(Open(path, ReaderKind::Neuralynx));
    EXPECT_EQ(Messages(), expected + "|");
}

// A file cut inside a packet keeps its whole packets and says where it ends.
TEST_F(NevReaderTest, FileCutInsideAPacketKeepsItsWholePacketsAndSaysSo)
{
    struct Case {
        int major;
        size_t cut; // bytes taken off the end
        const char* neuron;
        std::vector<int32_t> ticks;
        const char* line;
    } cases[] = {
        {2, 10, "nr_001_01", {100, 200}, "File cut.nev ends inside packet 3: the file is cut short, and only its first 2 "
                                         "whole packets (of 104 bytes) were read."},
        {2, 103, "nr_001_01", {100, 200}, "File cut.nev ends inside packet 3"},
        {1, 50, "nr01_01_01", {100, 200}, "File cut.nev ends inside packet 3"},
        {2, 0, "nr_001_01", {100, 200, 300}, nullptr},
    };
    for (const Case& c : cases) {
        NevTestFile f;
        f.major = c.major;
        for (uint32_t t : {100u, 200u, 300u}) {
            if (c.major == 1)
                f.NeuralA(t, 1, 1, 1);
            else
                f.Neural(t, 1, 1);
        }
        std::string bytes = f.Build().Str();
        bytes.resize(bytes.size() - c.cut);
        m_Host.m_DataErrors.clear();
        auto doc = Open(Write("cut.nev", bytes), ReaderKind::Nev);
        ASSERT_TRUE(doc) << c.cut << Messages();
        ASSERT_TRUE(Find(doc->m_Neurons, c.neuron)) << c.cut;
        EXPECT_EQ(Find(doc->m_Neurons, c.neuron)->m_Timestamps, c.ticks) << c.cut;
        if (!c.line) {
            EXPECT_TRUE(m_Host.m_DataErrors.empty()) << m_Host.m_DataErrors[0];
            continue;
        }
        ASSERT_EQ(m_Host.m_DataErrors.size(), 1u) << c.cut;
        EXPECT_NE(m_Host.m_DataErrors[0].find(c.line), std::string::npos) << m_Host.m_DataErrors[0];
    }
}

// A timestamp that goes back by more than a second of the file's clock is a
// restart of the recording system's clock: each part keeps its own spikes,
// its clock zero placed one tick after the end of the part before, an
// interval per part lets each be selected, and the data report says where
// the clock restarts. Packets a few ticks out of order (neighbours swapped,
// as real files hold them) and a clock that pauses and goes on are read as
// they stand, sorted, with no part and no line; a packet further out of step
// with its neighbours is placed by its own timestamp and named. Every NEV 2.x
// layout and the first one.
TEST_F(NevReaderTest, AClockThatRestartsKeepsEachPartApart)
{
    struct Case {
        std::vector<uint32_t> neural; // timestamps of the packets in file order
        std::vector<int32_t> ticks;   // of the unit
        std::vector<int32_t> parts;   // starts and ends of ClockPart_n, pairwise
        const char* line;
    } cases[] = {
        // Back from 120,560 to 288, near the clock's zero.
        {{90000, 120000, 120560, 288, 600, 30288},
         {90000, 120000, 120560, 120849, 121161, 150849},
         {0, 120560, 120561, 150849},
         "The clock of file rec.nev restarts at packet 4: its timestamp 288 follows 120560. The packets from there on "
         "are placed after the part before, from the part's clock zero at tick 120561 on, and the interval "
         "ClockPart_2 holds them.\r\n"},
        // Two restarts: three parts.
        {{100000, 40000, 100, 200},
         {100000, 140001, 140102, 140202},
         {0, 100000, 100001, 140001, 140002, 140202},
         "restarts at packet 3: its timestamp 100 follows 40000. The packets from there on are placed after the part "
         "before, from the part's clock zero at tick 140002 on, and the interval ClockPart_3 holds them."},
        // Neighbours swapped, 1 and 30 ticks apart: no restart, no line.
        {{118000, 118896, 118895, 119000, 119030, 119500, 119470, 120000},
         {118000, 118895, 118896, 119000, 119030, 119470, 119500, 120000},
         {},
         nullptr},
        // A step back of a whole second, and the next packet back where the
        // file was: no restart, but the odd packet is named.
        {{118000, 119470, 150000, 120000, 150100},
         {118000, 119470, 120000, 150000, 150100},
         {},
         "Packet 4 of file rec.nev is out of time order: its timestamp 120000 is out of step with the "
         "clock, which stood at 150000 before it; the packet after it is stamped 150100."},
        // A clock that pauses and goes on.
        {{100, 200, 90000, 90001}, {100, 200, 90000, 90001}, {}, nullptr},
    };
    struct Layout {
        int major;
        int minor;
    };
    for (const Layout layout : {Layout{2, 1}, Layout{2, 2}, Layout{2, 3}, Layout{1, 0}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "NEV " << layout.major << "." << layout.minor << ", packets from "
                                            << c.neural.front());
            NevTestFile f;
            f.major = layout.major;
            f.minor = layout.minor;
            if (layout.major == 1)
                f.packetSize = 20;
            for (uint32_t t : c.neural) {
                if (layout.major == 1)
                    f.NeuralA(t, 1, 1, 1);
                else
                    f.Neural(t, 1, 1);
            }
            m_Host.m_DataErrors.clear();
            auto doc = Import(f);
            ASSERT_TRUE(doc) << Messages();
            const CPar* unit = Find(doc->m_Neurons, layout.major == 1 ? "nr01_01_01" : "nr_001_01");
            ASSERT_TRUE(unit);
            EXPECT_EQ(unit->m_Timestamps, c.ticks);
            EXPECT_GE(doc->m_EndTick, c.ticks.back());
            std::vector<int32_t> parts;
            for (size_t k = 1; k <= c.parts.size() / 2; ++k) {
                const CPar* part = Find(doc->m_Intervals, "ClockPart_" + std::to_string(k));
                ASSERT_TRUE(part) << k;
                ASSERT_EQ(part->m_Timestamps.size(), 1u);
                ASSERT_EQ(part->m_Ends.size(), 1u);
                parts.push_back(part->m_Timestamps[0]);
                parts.push_back(part->m_Ends[0]);
            }
            EXPECT_EQ(parts, c.parts);
            if (!c.line) {
                EXPECT_FALSE(Find(doc->m_Intervals, "ClockPart_1"));
                EXPECT_TRUE(m_Host.m_DataErrors.empty()) << m_Host.m_DataErrors[0];
                continue;
            }
            EXPECT_FALSE(Find(doc->m_Intervals, "ClockPart_" + std::to_string(c.parts.size() / 2 + 1)));
            ASSERT_EQ(m_Host.m_DataErrors.size(), 1u);
            EXPECT_NE(m_Host.m_DataErrors[0].find(c.line), std::string::npos) << m_Host.m_DataErrors[0];
        }
    }
}

// One damaged packet moves nothing else: a packet whose timestamp is out of
// step with the packets around it (a high bit flipped, a packet late in the
// file, a swapped pair), or a short run of them, is placed by its own
// timestamp and named in the data report; only a step back whose packets keep
// going from the low time is a restart of the clock, however soon after the
// start it comes, and then no spike of either part is lost as a repeat.
TEST_F(NevReaderTest, AnOddPacketIsPlacedByItsOwnTimestampAndARestartIsTakenOnlyWhereTheClockKeepsGoing)
{
    // A unit firing every 300 ticks (a hundredth of a second), 60 packets.
    std::vector<uint32_t> clean;
    for (uint32_t k = 0; k < 60; ++k)
        clean.push_back(1000 + 300 * k);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint32_t>&)> damage;
        std::vector<int32_t> parts; // starts and ends of ClockPart_n, pairwise
        const char* line;           // nullptr: no report
    };
    const std::vector<Case> cases = {
        {"bit 24 flipped", [](std::vector<uint32_t>& t) { t[30] |= 1u << 24; }, {},
         "Packet 31 of file rec.nev is out of time order: its timestamp 16787216 is out of step with the "
         "clock, which stood at 9700 before it; the packet after it is stamped 10300. It is placed by its own timestamp; the clock does not restart there.\r\n"},
        {"bit 30 flipped", [](std::vector<uint32_t>& t) { t[30] |= 1u << 30; }, {},
         "Packet 31 of file rec.nev is out of time order: its timestamp 1073751824 is out of step with the "
         "clock, which stood at 9700 before it; the packet after it is stamped 10300."},
        {"a packet half a second late",
         [](std::vector<uint32_t>& t) {
             const uint32_t late = t[5];
             t.erase(t.begin() + 5);
             t.insert(t.begin() + 55, late);
         },
         {},
         "Packet 56 of file rec.nev is out of time order: its timestamp 2500 is out of step with the clock, "
         "which stood at 17500 before it; the packet after it is stamped 17800."},
        {"a swapped pair", [](std::vector<uint32_t>& t) { std::swap(t[20], t[40]); }, {},
         "Packet 21 of file rec.nev is out of time order: its timestamp 13000 is out of step with the clock, "
         "which stood at 6700 before it; the packet after it is stamped 7300. It is placed by its own timestamp; the "
         "clock does not restart there.\r\nPacket 41 of file rec.nev is out of time order: its timestamp 7000 is out "
         "of step with the clock, which stood at 12700 before it; the packet after it is stamped 13300."},
        {"three packets damaged low", [](std::vector<uint32_t>& t) { t[10] = 5; t[11] = 6; t[12] = 7; }, {},
         "Packets 11 to 13 of file rec.nev (3 packets) are out of time order: their timestamps, from 5 on, are out "
         "of step with the clock, which stood at 3700 before them; the packet after them is stamped 4900."},
        {"the same, the packet after them just below the one before them",
         [](std::vector<uint32_t>& t) { t[10] = 5; t[11] = 6; t[12] = 7; t[13] = t[9] - 100; }, {},
         "Packets 11 to 13 of file rec.nev (3 packets) are out of time order: their timestamps, from 5 on, are out "
         "of step with the clock, which stood at 3700 before them; the packet after them is stamped 3600."},
        // Where two runs meet, the packet before the second is one of the
        // first: the report gives where the clock stood, not that packet's
        // stamp.
        {"a packet half a second late just before three packets damaged low",
         [](std::vector<uint32_t>& t) {
             const uint32_t late = t[5];
             t.erase(t.begin() + 5);
             t.insert(t.begin() + 40, late);
             t[41] = 5;
             t[42] = 6;
             t[43] = 7;
         },
         {},
         "Packet 41 of file rec.nev is out of time order: its timestamp 2500 is out of step with the clock, which "
         "stood at 13000 before it; the packet after it is stamped 5. It is placed by its own timestamp; the clock does "
         "not restart there.\r\nPackets 42 to 44 of file rec.nev (3 packets) are out of time order: their timestamps, "
         "from 5 on, are out of step with the clock, which stood at 13000 before them; the packet after them is stamped "
         "14200. They are placed by their own timestamps; the clock does not restart there.\r\n"},
        // A packet high among packets damaged low, just after one of them
        // that is named: the packet before it is no clock, and the report
        // says what it is.
        {"a packet high just after one damaged low",
         [](std::vector<uint32_t>& t) {
             t[30] = 5;
             t[31] = 700;
             t[32] = 6;
             t[33] = 7;
         },
         {},
         "Packet 31 of file rec.nev is out of time order: its timestamp 5 is out of step with the clock, which stood "
         "at 9700 before it; the packet after it is stamped 700. It is placed by its own timestamp; the clock does "
         "not restart there.\r\nPacket 32 of file rec.nev is out of time order: its timestamp 700 is out of step with "
         "the packet before it, stamped 5 (itself out of time order), and the packet after it, stamped 6. It is "
         "placed by its own timestamp; the clock does not restart there.\r\n"},
        // Where the packets after a run stay in a clock that may not be
        // theirs, the report says how many and from where.
        {"eight packets early, the file going on where it was",
         [](std::vector<uint32_t>& t) {
             for (uint32_t k = 0; k < 8; ++k)
                 t.insert(t.begin() + 30 + k, 40000 + 300 * k);
         },
         {},
         "Packets 31 to 38 of file rec.nev (8 packets) are out of time order: their timestamps, from 40000 on, are "
         "out of step with the clock, which stood at 9700 before them; the packet after them is stamped 10000. They are "
         "placed by their own timestamps; the clock does not restart there. The 30 packets from packet 39 to the end of the file stay in the clock of the "
         "packets before packet 39; had the clock restarted there, they would be a recording of their own.\r\n"},
        {"three packets at the end of the file, written late",
         [](std::vector<uint32_t>& t) {
             for (int k = 0; k < 3; ++k) {
                 const uint32_t late = t[5];
                 t.erase(t.begin() + 5);
                 t.push_back(late);
             }
         },
         {},
         "Packets 58 to 60 of file rec.nev (3 packets) are out of time order: their timestamps, from 2500 on, stand "
         "after 18700, at the end of the file. They are placed by their own timestamps; the clock does not restart "
         "there. The file ends before it comes back to where it was: the 3 packets from packet 58 to the end of the "
         "file stay in the clock of the packets before packet 58; had the clock restarted there, they would be a "
         "recording of their own.\r\n"},
        {"a restart to near zero", [](std::vector<uint32_t>& t) { for (size_t k = 30; k < t.size(); ++k) t[k] -= 9900; },
         {0, 9700, 9701, 18501},
         "The clock of file rec.nev restarts at packet 31: its timestamp 100 follows 9700."},
        {"a restart to tick 10 after half a second",
         [](std::vector<uint32_t>& t) {
             t.clear();
             for (uint32_t k = 0; k < 50; ++k) t.push_back(10 + 300 * k);
             for (uint32_t k = 0; k < 40; ++k) t.push_back(10 + 300 * k);
         },
         {0, 14710, 14711, 26421},
         "The clock of file rec.nev restarts at packet 51: its timestamp 10 follows 14710."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> stamps = clean;
        c.damage(stamps);
        NevTestFile f;
        f.minor = 3;
        for (uint32_t t : stamps)
            f.Neural(t, 1, 1);
        m_Host.m_DataErrors.clear();
        auto doc = Import(f);
        ASSERT_TRUE(doc) << Messages();
        const CPar* unit = Find(doc->m_Neurons, "nr_001_01");
        ASSERT_TRUE(unit);
        EXPECT_EQ(unit->m_Timestamps.size(), stamps.size()) << "no spike is lost";
        std::vector<int32_t> parts;
        for (size_t k = 1; k <= c.parts.size() / 2; ++k) {
            const CPar* part = Find(doc->m_Intervals, "ClockPart_" + std::to_string(k));
            ASSERT_TRUE(part) << k;
            parts.push_back(part->m_Timestamps.at(0));
            parts.push_back(part->m_Ends.at(0));
        }
        EXPECT_EQ(parts, c.parts);
        EXPECT_FALSE(Find(doc->m_Intervals, "ClockPart_" + std::to_string(c.parts.size() / 2 + 1)));
        if (c.parts.empty()) {
            // Every packet stands at its own timestamp.
            std::vector<int32_t> own(stamps.begin(), stamps.end());
            std::sort(own.begin(), own.end());
            EXPECT_EQ(unit->m_Timestamps, own);
        } else {
            EXPECT_EQ(unit->m_Timestamps.back(), c.parts.back());
        }
        ASSERT_EQ(m_Host.m_DataErrors.size(), 1u);
        EXPECT_NE(m_Host.m_DataErrors[0].find(c.line), std::string::npos) << m_Host.m_DataErrors[0];
    }
}

// Packets of zero bytes alone (a page an unclean shutdown left unwritten)
// carry nothing and their timestamp 0 is no step back of the clock: the data
// report names them, a line a run, the first twenty runs, then a count.
TEST_F(NevReaderTest, PacketsOfZeroBytesAloneAreNamedAndTakeNoPartInTheClock)
{
    NevTestFile f;
    f.minor = 3;
    std::vector<int32_t> ticks;
    for (uint32_t k = 0; k < 60; ++k) {
        f.Neural(90000 + 300 * k, 1, 1);
        ticks.push_back(static_cast<int32_t>(90000 + 300 * k));
        // 24 single packets of zero bytes, then a run of three.
        if (k >= 10 && k < 34)
            f.Digital(0, 0, 0);
    }
    f.Digital(0, 0, 0).Digital(0, 0, 0).Digital(0, 0, 0);
    f.Neural(90000 + 300 * 60, 1, 1);
    ticks.push_back(90000 + 300 * 60);
    auto doc = Import(f);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_EQ(Find(doc->m_Neurons, "nr_001_01")->m_Timestamps, ticks);
    EXPECT_FALSE(Find(doc->m_Intervals, "ClockPart_1"));
    EXPECT_FALSE(Find(doc->m_Events, "DIO_Changed"));
    EXPECT_FALSE(Find(doc->m_Markers, "Digital"));
    ASSERT_EQ(m_Host.m_DataErrors.size(), 1u);
    const std::string& report = m_Host.m_DataErrors[0];
    EXPECT_NE(report.find("Packet 12 of file rec.nev holds only zero bytes: it carries nothing, and its timestamp "
                          "takes no part in the file's clock.\r\nPacket 14 of file rec.nev holds only zero bytes"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("Packet 50 of file rec.nev holds only zero bytes"), std::string::npos) << report;
    EXPECT_EQ(report.find("Packet 52 of file rec.nev"), std::string::npos) << report;
    EXPECT_NE(report.find("File rec.nev holds 7 more packets of zero bytes alone in 5 more places.\r\n"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("out of time order"), std::string::npos) << report;

    // A file of such packets alone.
    NevTestFile blank;
    blank.Digital(0, 0, 0).Digital(0, 0, 0);
    m_Host.m_DataErrors.clear();
    doc = Import(blank);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_FALSE(Find(doc->m_Markers, "Digital"));
    ASSERT_EQ(m_Host.m_DataErrors.size(), 1u);
    EXPECT_NE(m_Host.m_DataErrors[0].find("Packets 1 to 2 of file rec.nev (2 packets) hold only zero bytes: they "
                                          "carry nothing, and their timestamps take no part in the file's clock."),
              std::string::npos)
        << m_Host.m_DataErrors[0];
}

TEST_F(NevReaderTest, HeaderOnlyFileGivesTheDefaultVariables)
{
    NevTestFile f;
    auto doc = Import(f);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_TRUE(doc->m_Neurons.empty());
    EXPECT_TRUE(Find(doc->m_Intervals, "AllFile"));
}

TEST_F(NevReaderTest, ShortOrRelativeLibraryPathFallsBackToOurReader)
{
    m_Options.m_Nev.m_UseNeuroshare = 1;
    NevTestFile f;
    f.Neural(100, 2, 1);
    for (const char* library : {"a.so", "libs/nsNEVLibrary.so", "/no/such/nsNEVLibrary.so"}) {
        m_Options.m_Nev.m_NeuroshareLibrary = library;
        m_App.m_Messages.clear();
        auto doc = Import(f);
        ASSERT_TRUE(doc) << library;
        EXPECT_TRUE(Find(doc->m_Neurons, "nr_002_01")) << library;
        const std::string expected = library[0] == '/' ? "Unable to find Neuroshare DLL" : "Invalid Neuroshare DLL path";
        EXPECT_EQ(Messages().rfind(expected, 0), 0u) << Messages();
        EXPECT_NE(Messages().find("will use internal implementation"), std::string::npos);
    }
}

} // namespace
