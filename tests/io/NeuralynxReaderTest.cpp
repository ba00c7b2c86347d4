// Neuralynx recordings: folders of files built from the record layouts,
// their header values, the per-kind readers and the import's questions.
#include "document/ReaderKind.h"
#include "io/import/neuralynx/NeuralynxReader.h"
#include "tests/io/ImportTestUtil.h"
#include "tests/io/NeuralynxFiles.h"

#include <cstring>
#include <filesystem>

namespace {

class NeuralynxReaderTest : public ImportTest {
protected:
    std::unique_ptr<CQelDoc> Import(const std::string& picked) { return Open(picked, ReaderKind::Neuralynx); }

    CNeuralynxOptions& m_Lynx = m_Options.m_Neuralynx;
};

TEST_F(NeuralynxReaderTest, AFolderOfSpikeContinuousAndEventFiles)
{
    LynxFile tt;
    tt.header = "######## Neuralynx\r\n-SamplingFrequency 32000\r\n-ADBitVolts 0.000000061 0.000000061 "
                "0.000000061 0.000000061\r\n";
    tt.Spike(4, 1000000, 1);
    tt.Spike(4, 1000100, 0);
    tt.Spike(4, 1000200, 3);
    tt.Spike(4, 2000000, 1);
    LynxFile csc;
    csc.header = "######## Neuralynx\r\n-SamplingFrequency 512\r\n-ADBitVolts 0.000001\r\n";
    csc.Csc(0, 0, 512, 512);
    csc.Csc(1000000, 0, 512, 512, 7);
    LynxFile ev;
    ev.header = "######## Neuralynx\r\n";
    ev.Event(500000, static_cast<int16_t>(0x8000), "Start");
    ev.Event(600000, -1, "");
    m_Lynx.m_LynxImportWaves = 1;
    const std::string picked = Write("TT5.ntt", tt.Build());
    Write("CSC1.ncs", csc.Build());
    Write("Events.nev", ev.Build());
    auto doc = Import(picked);
    ASSERT_TRUE(doc) << Messages();
    // 20 us ticks: 1,000,000 us is tick 50000 at 50 kHz.
    EXPECT_DOUBLE_EQ(doc->m_TimestampFrequency, 50000.0);
    EXPECT_EQ(Find(doc->m_Neurons, "TT5_tt_01")->m_Timestamps, (std::vector<int32_t>{50000, 100000}));
    EXPECT_EQ(Find(doc->m_Neurons, "TT5_tt_03")->m_Timestamps, (std::vector<int32_t>{50010}));
    EXPECT_TRUE(Find(doc->m_Neurons, "TT5_tt_00"));
    const CPar* w = Find(doc->m_Waveforms, "TT5_tt_01_Y");
    ASSERT_TRUE(w);
    EXPECT_NEAR(w->m_ADFactor, 0.000061, 1e-12);
    EXPECT_DOUBLE_EQ(w->m_Y, 32000.0);
    EXPECT_EQ(w->m_Samples.at(5), 205); // channel 2 (Y), point 5
    const CPar* ad = Find(doc->m_Continuous, "CSC1_ad_000");
    ASSERT_TRUE(ad);
    EXPECT_EQ(ad->m_Samples.size(), 1024u);
    EXPECT_NEAR(ad->m_ADFactor, 0.001, 1e-12);
    EXPECT_EQ(ad->m_Samples.at(512), 7);
    const CPar* marker = Find(doc->m_Markers, "EvMarker");
    ASSERT_TRUE(marker);
    ASSERT_EQ(marker->m_SubValues.size(), 2u);
    EXPECT_EQ(marker->m_SubValues[0]->m_Strings, (std::vector<std::string>{"FFFF8000", "FFFFFFFF"}));
    EXPECT_EQ(marker->m_SubValues[1]->m_Strings.at(0), "Start");

    // Without unit 0, and with only three -ADBitVolts values: no waveforms.
    m_Lynx.m_LynxImpZero = 0;
    tt.header = "-SamplingFrequency 32000\r\n-ADBitVolts 0.000000061 0.000000061 0.000000061\r\n";
    Write("TT5.ntt", tt.Build());
    doc = Import(picked);
    ASSERT_TRUE(doc);
    EXPECT_FALSE(Find(doc->m_Neurons, "TT5_tt_00"));
    EXPECT_TRUE(doc->m_Waveforms.empty());
}

TEST_F(NeuralynxReaderTest, HeaderValuesAndLists)
{
    const std::string h = "-SamplingFrequency    32556.5\r\n-ADBitVolts 0.5 0.25 0 7\r\n-Zero 0.0\r\n-Text abc\r\n"
                          "-Short 1";
    double v = 0.0;
    EXPECT_TRUE(ReadNeuralynxHeaderValue(h, "-SamplingFrequency", v));
    EXPECT_DOUBLE_EQ(v, 32556.5);
    EXPECT_TRUE(ReadNeuralynxHeaderValue(h, "-Zero", v));
    EXPECT_DOUBLE_EQ(v, 0.0);
    EXPECT_FALSE(ReadNeuralynxHeaderValue(h, "-Missing", v));
    EXPECT_FALSE(ReadNeuralynxHeaderValue(h, "-Short", v)); // two characters or fewer after the key
    std::vector<double> list;
    EXPECT_EQ(ReadNeuralynxHeaderList(h, "-ADBitVolts", list), 2); // stops at the 0
    EXPECT_EQ(list, (std::vector<double>{0.5, 0.25}));
    EXPECT_EQ(NeuralynxResolution(2), 20);
    EXPECT_EQ(NeuralynxResolution(7), 1);
}

TEST_F(NeuralynxReaderTest, AnInvertedInputIsReadWithTheSignalsOwnPolarity)
{
    struct Case {
        const char* line;
        bool csc;          // the continuous channel (the first of the line)
        bool w, x;         // the stereotrode's two channels
    } cases[] = {
        {"", false, false, false},
        {"-InputInverted False\r\n", false, false, false},
        {"-InputInverted True\r\n", true, true, true},
        {"-InputInverted\tTRUE\r\n", true, true, true},
        {"-InputInverted True False\r\n", true, true, false},
        {"-InputInverted False True\r\n", false, false, true},
    };
    m_Lynx.m_LynxImportWaves = 1;
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "rec" + std::to_string(n++);
        std::filesystem::create_directories(PathOf(name));
        LynxFile csc;
        csc.header = std::string("-SamplingFrequency 512\r\n-ADBitVolts 0.000001\r\n") + c.line;
        csc.Csc(0, 0, 512, 512, -32768);
        LynxFile st;
        st.header = std::string("-SamplingFrequency 30000\r\n-ADBitVolts 0.001 0.002\r\n") + c.line;
        st.Spike(2, 100, 1);
        Write(name + "/ST1.nst", st.Build());
        auto doc = Import(Write(name + "/CSC1.ncs", csc.Build()));
        ASSERT_TRUE(doc) << c.line << Messages();
        const CPar* ad = Find(doc->m_Continuous, "CSC1_ad_000");
        const CPar* w = Find(doc->m_Waveforms, "ST1_st_01_W");
        const CPar* x = Find(doc->m_Waveforms, "ST1_st_01_X");
        ASSERT_TRUE(ad && w && x) << c.line;
        // The factor stays positive; the samples carry the sign, -32768 saturating.
        EXPECT_NEAR(ad->m_ADFactor, 0.001, 1e-12) << c.line;
        EXPECT_EQ(ad->m_Samples.at(0), c.csc ? 32767 : -32768) << c.line;
        EXPECT_EQ(ad->m_Samples.at(5), c.csc ? 32763 : -32763) << c.line;
        EXPECT_NEAR(ad->RawToMV(ad->m_Samples.at(5)), (c.csc ? 1 : -1) * 32763 * 0.001, 1e-9) << c.line;
        EXPECT_NEAR(w->m_ADFactor, 1.0, 1e-12);
        EXPECT_NEAR(x->m_ADFactor, 2.0, 1e-12);
        EXPECT_EQ(w->m_Samples.at(5), c.w ? -5 : 5) << c.line;
        EXPECT_EQ(x->m_Samples.at(5), c.x ? -105 : 105) << c.line;
    }
}

TEST_F(NeuralynxReaderTest, StereotrodeSamplesAndBadUnits)
{
    LynxFile st;
    st.header = "-SamplingFrequency 30000\r\n-ADBitVolts 0.001 0.002\r\n";
    st.Spike(2, 100, 2);
    m_Lynx.m_LynxImportWaves = 1;
    auto doc = Import(Write("ST1.nst", st.Build()));
    ASSERT_TRUE(doc) << Messages();
    const CPar* x = Find(doc->m_Waveforms, "ST1_st_02_X");
    ASSERT_TRUE(x);
    EXPECT_EQ(x->m_Samples.at(5), 105); // byte 48 + 2 x (5 x 2 + 1) = 70 of the record
    EXPECT_NEAR(x->m_ADFactor, 2.0, 1e-12);

    st.Spike(2, 200, 64);
    EXPECT_FALSE(Import(Write("ST1.nst", st.Build())));
    EXPECT_EQ(LastMessage(), "Unable to load file 'ST1.nst':\n\nInvalid unit number(64)\n\n");
}

TEST_F(NeuralynxReaderTest, ContinuousFrequencyFromTheFirstTwoRecords)
{
    struct Case {
        uint64_t gapUs;
        double rate;
    };
    for (const Case& c : {Case{15700, 32556.0}, Case{16500, 512.0 / 0.0165}}) {
        std::filesystem::remove_all(m_Dir);
        std::filesystem::create_directories(m_Dir);
        LynxFile csc;
        csc.header = "-SamplingFrequency 32556\r\n";
        csc.Csc(1000000, 3, 32556, 512);
        csc.Csc(1000000 + c.gapUs, 3, 32556, 512);
        csc.Csc(1000000 + 2 * c.gapUs, 3, 32556, 0); // no samples: no fragment
        auto doc = Import(Write("CSC4.ncs", csc.Build()));
        ASSERT_TRUE(doc) << Messages();
        const CPar* v = Find(doc->m_Continuous, "CSC4_ad_003");
        ASSERT_TRUE(v);
        EXPECT_NEAR(v->m_Y, c.rate, 1e-6) << c.gapUs;
        EXPECT_EQ(v->m_Samples.size(), 1024u);
    }
    LynxFile back;
    back.header = "-SamplingFrequency 1000\r\n";
    back.Csc(5000, 0, 1000, 10);
    back.Csc(4000, 0, 1000, 10);
    EXPECT_FALSE(Import(Write("CSC9.ncs", back.Build())));
    EXPECT_EQ(LastMessage(), "Timestamp of the record 2 in file CSC9.ncs\nis smaller than one of the previous "
                             "timestamps in the same file.\n\nUnable to load file");
}

TEST_F(NeuralynxReaderTest, HeadersNamesAndLimits)
{
    LynxFile shortFile;
    shortFile.withHeader = false;
    shortFile.records.Zeros(10000);
    EXPECT_FALSE(Import(Write("Short.nts", shortFile.Build())));
    EXPECT_EQ(LastMessage(), "Unable to load file:\n\nFile 'Short.nts' is too short to be a valid Neuralynx data file");

    // Without headers the same kind of file is read from its first byte.
    std::filesystem::remove(PathOf("Short.nts"));
    m_Lynx.m_LynxHeader = 0;
    LynxFile nts;
    nts.withHeader = false;
    nts.records.UInt64(2000).UInt64(4000);
    auto doc = Import(Write("Stamps.nts", nts.Build()));
    ASSERT_TRUE(doc) << Messages();
    EXPECT_EQ(Find(doc->m_Neurons, "Stamps")->m_Timestamps, (std::vector<int32_t>{100, 200}));

    // An unknown .dat name is skipped with a message; the import goes on.
    Write("notes.dat", std::string("x"));
    doc = Import(PathOf("Stamps.nts"));
    ASSERT_TRUE(doc);
    EXPECT_NE(Messages().find("File notes.dat is not named as a Neuralynx .dat file"), std::string::npos)
        << Messages();

    // 2,145,483,648 ticks of 20 us and beyond do not fit.
    nts.records.UInt64(uint64_t{2145483648} * 20);
    Write("Stamps.nts", nts.Build());
    EXPECT_FALSE(Import(PathOf("Stamps.nts")));
    EXPECT_NE(LastMessage().find("Timestamp exceeds 32-bit resolution."), std::string::npos) << LastMessage();
}

TEST_F(NeuralynxReaderTest, MClustFiles)
{
    m_Lynx.m_LynxUseTT = 0;
    LynxFile tt;
    tt.header = "-SamplingFrequency 32000\r\n";
    tt.Spike(4, 1000000, 1);
    Write("TT1.ntt", tt.Build());
    CBinaryFileBuilder t;
    t.Bytes(std::string("%%BEGINHEADER\n% MClust\n%%ENDHEADER\n"));
    t.UInt8(0).UInt8(0).UInt8(0).UInt8(0x64); // 100 x 100 us
    Write("TT1_1.t", t);
    auto doc = Import(PathOf("TT1.ntt"));
    ASSERT_TRUE(doc) << Messages();
    EXPECT_FALSE(Find(doc->m_Neurons, "TT1_tt_01")); // the raw spikes are not read
    ASSERT_TRUE(Find(doc->m_Neurons, "TT1_1"));
    EXPECT_EQ(Find(doc->m_Neurons, "TT1_1")->m_Timestamps, (std::vector<int32_t>{500}));

    // Picking a .t file while raw files are preferred asks first.
    m_Lynx.m_LynxUseTT = 1;
    m_App.m_Answer = kAnswerYes;
    doc = Import(PathOf("TT1_1.t"));
    ASSERT_TRUE(doc);
    EXPECT_EQ(m_Lynx.m_LynxUseTT, 0);
    EXPECT_FALSE(m_App.m_Questions.empty());

    // The reader reports the switch; the options it was handed keep their
    // value until the caller keeps the report, and a later reader of the
    // same open (a merge) already goes by the switch.
    ImportOptions handed;
    handed.m_Neuralynx.m_LynxUseTT = 1;
    CQelDoc direct;
    ASSERT_TRUE(ImportNeuralynx(direct, PathOf("TT1_1.t"), handed));
    EXPECT_EQ(handed.m_Neuralynx.m_LynxUseTT, 1);
    EXPECT_EQ(handed.m_Changes.m_LynxUseTT, 0);
    EXPECT_EQ(handed.LynxUseTT(), 0);
    const size_t asked = m_App.m_Questions.size();
    CQelDoc again;
    ASSERT_TRUE(ImportNeuralynx(again, PathOf("TT1_1.t"), handed));
    EXPECT_EQ(m_App.m_Questions.size(), asked); // no second question
    handed.KeepChanges();
    EXPECT_EQ(handed.m_Neuralynx.m_LynxUseTT, 0);
    EXPECT_EQ(handed.m_Changes.m_LynxUseTT, -1);
}

// Current acquisition systems write absolute microseconds (since 1970,
// about 1.6 x 10^15). With "LynxUseMinTSAsBeg" on, the earliest timestamp of
// the folder comes off every timestamp before the 50-day test; off, the
// refusal names the option and where it is.
TEST_F(NeuralynxReaderTest, AbsoluteTimestampsReadFromTheEarliestWithTheOption)
{
    const uint64_t t0 = 1600000000123456; // the earliest: the first continuous record
    LynxFile csc;
    csc.header = "######## Neuralynx Data File Header\r\n-SamplingFrequency 1000\r\n-ADBitVolts 0.000001\r\n";
    csc.Csc(t0, 0, 1000, 512, 10);
    csc.Csc(t0 + 512000, 0, 1000, 512, 600);
    LynxFile se;
    se.header = "######## Neuralynx Data File Header\r\n-SamplingFrequency 32000\r\n";
    se.Spike(1, t0 + 1000, 1);
    se.Spike(1, t0 + 300020, 1);
    LynxFile ev;
    ev.header = "######## Neuralynx Data File Header\r\n";
    ev.Event(t0 + 40, 1, "Start");
    Write("CSC1.ncs", csc.Build());
    Write("SE1.nse", se.Build());
    const std::string picked = Write("Events.nev", ev.Build());

    auto doc = Import(picked);
    EXPECT_FALSE(doc);
    EXPECT_NE(LastMessage().find("Timestamp corresponds to the time which is more than 50 days.\n\nThe timestamps "
                                 "of the file are probably absolute times. Check \"Use minimum file timestamp as the "
                                 "beginning of the recording session\" in View > Data Import Options > Neuralynx "
                                 "Files and reload the files."),
              std::string::npos)
        << LastMessage();

    m_Lynx.m_LynxUseMinTSAsBeg = 1;
    doc = Import(picked);
    ASSERT_TRUE(doc) << Messages();
    // 20 us ticks from t0.
    const CPar* ad = Find(doc->m_Continuous, "CSC1_ad_000");
    ASSERT_TRUE(ad);
    EXPECT_EQ(ad->m_Timestamps.front(), 0);
    EXPECT_EQ(ad->m_Samples.size(), 1024u);
    EXPECT_EQ(ad->m_Samples.at(512), 600);
    EXPECT_EQ(Find(doc->m_Neurons, "SE1_se_01")->m_Timestamps, (std::vector<int32_t>{50, 15001}));
    EXPECT_EQ(Find(doc->m_Markers, "EvMarker")->m_Timestamps, (std::vector<int32_t>{2}));
    EXPECT_EQ(doc->m_StartTick, 0);
    // Past the end of the last record (1,024,000 us); the upkeep may add one.
    EXPECT_GE(doc->m_EndTick, 1024000 / 20 + 1);
    EXPECT_LE(doc->m_EndTick, 1024000 / 20 + 2);

    // The earliest timestamp can be any file's: here the event's.
    ev.records = {};
    ev.Event(t0 - 2000, 1, "Before");
    Write("Events.nev", ev.Build());
    doc = Import(picked);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_EQ(Find(doc->m_Markers, "EvMarker")->m_Timestamps, (std::vector<int32_t>{0}));
    EXPECT_EQ(Find(doc->m_Continuous, "CSC1_ad_000")->m_Timestamps.front(), 100);
    EXPECT_EQ(Find(doc->m_Neurons, "SE1_se_01")->m_Timestamps, (std::vector<int32_t>{150, 15101}));

    // What lies more than 50 days after the earliest is refused all the same.
    ev.Event(t0 + (uint64_t{1001} << 32), 1, "Late");
    Write("Events.nev", ev.Build());
    EXPECT_FALSE(Import(picked));
    EXPECT_NE(LastMessage().find("'Events.nev':\n\nTimestamp corresponds to the time which is more than 50 days after "
                                 "the earliest timestamp of the recording."),
              std::string::npos)
        << LastMessage();

    // A continuous record earlier than its file's first goes back in time,
    // as without the option.
    std::filesystem::remove_all(m_Dir);
    std::filesystem::create_directories(m_Dir);
    LynxFile back;
    back.header = csc.header;
    back.Csc(t0, 0, 1000, 512);
    back.Csc(t0 - 100000, 0, 1000, 512);
    EXPECT_FALSE(Import(Write("CSC2.ncs", back.Build())));
    EXPECT_EQ(LastMessage(), "Timestamp of the record 2 in file CSC2.ncs\nis smaller than one of the previous "
                             "timestamps in the same file.\n\nUnable to load file");
}

// A file read with the other file type choice says that it does not look
// like a file of that type, rather than failing on a value read from the
// wrong bytes.
TEST_F(NeuralynxReaderTest, AFileOfTheOtherTypeSaysSo)
{
    LynxFile se;
    se.header = "######## Neuralynx Data File Header\r\n-SamplingFrequency 32000\r\n";
    se.Spike(1, 1000, 1);
    const std::string withHeader = Write("SE1.nse", se.Build());
    m_Lynx.m_LynxHeader = 0;
    EXPECT_FALSE(Import(withHeader));
    EXPECT_EQ(LastMessage(), "Unable to load file 'SE1.nse':\n\nThe file does not look like a Neuralynx file of the "
                             "chosen type, \"Old Files (prior to version 1.25)\": it begins with a text header.\n\n"
                             "Check the Neuralynx File Type in View > Data Import Options > Neuralynx Files and "
                             "reload the files.");
    std::filesystem::remove(withHeader);

    // Records without a header, enough of them to pass for one.
    LynxFile old;
    old.withHeader = false;
    for (int i = 0; i < 200; ++i)
        old.Spike(1, 1000 + 100 * static_cast<uint64_t>(i), 1);
    const std::string headerless = Write("SE2.nse", old.Build());
    auto doc = Import(headerless);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_EQ(Find(doc->m_Neurons, "SE2_se_01")->m_Timestamps.size(), 200u);
    m_Lynx.m_LynxHeader = 1;
    EXPECT_FALSE(Import(headerless));
    EXPECT_EQ(LastMessage(), "Unable to load file 'SE2.nse':\n\nThe file does not look like a Neuralynx file of the "
                             "chosen type, \"New Files (version 1.25 and higher)\": it does not begin with a text "
                             "header.\n\nCheck the Neuralynx File Type in View > Data Import Options > Neuralynx "
                             "Files and reload the files.");
}

// A file that ends inside a record opens with its whole records, as
// before, and the data-error report says which file is cut and how much of
// it was read; whole files beside it give no line.
TEST_F(NeuralynxReaderTest, AFileCutInsideARecordIsReported)
{
    LynxFile csc;
    csc.header = "-SamplingFrequency 1000\r\n";
    for (int r = 0; r < 3; ++r)
        csc.Csc(1000 + 512000 * static_cast<uint64_t>(r), 0, 1000, 512);
    LynxFile se;
    se.header = "-SamplingFrequency 32000\r\n";
    LynxFile tt;
    tt.header = "-SamplingFrequency 32000\r\n";
    for (int i = 0; i < 3; ++i) {
        se.Spike(1, 2000 + 100 * static_cast<uint64_t>(i), 1);
        tt.Spike(4, 2000 + 100 * static_cast<uint64_t>(i), 2);
    }
    LynxFile ev;
    ev.header = "-FileType Event\r\n";
    ev.Event(3000, 1, "A");
    ev.Event(4000, 2, "B");
    LynxFile nts;
    nts.header = "-FileType Timestamps\r\n";
    nts.records.UInt64(5000).UInt64(6000).UInt64(7000);
    LynxFile nvt;
    nvt.header = "-FileType Video\r\n";
    nvt.Video(8000, 1, 2);
    nvt.Video(9000, 3, 4);
    struct Case {
        const char* name;
        const LynxFile* file;
        int64_t cut;        // bytes taken off the end
        const char* report; // "" for a whole file
        size_t count;       // what is read of the file
    } cases[] = {
        {"CSC1.ncs", &csc, 0, "", 1536},
        {"CSC1.ncs", &csc, 1, "File CSC1.ncs ends inside record 3: the file is cut short, and only its first 2 whole "
                              "records (of 1044 bytes) were read.\r\n", 1024},
        {"CSC1.ncs", &csc, 1040, "File CSC1.ncs ends inside record 3: the file is cut short, and only its first 2 "
                                 "whole records (of 1044 bytes) were read.\r\n", 1024},
        {"SE1.nse", &se, 50, "File SE1.nse ends inside record 3: the file is cut short, and only its first 2 whole "
                             "records (of 112 bytes) were read.\r\n", 2},
        {"TT1.ntt", &tt, 300, "File TT1.ntt ends inside record 3: the file is cut short, and only its first 2 whole "
                              "records (of 304 bytes) were read.\r\n", 2},
        {"Events.nev", &ev, 100, "File Events.nev ends inside record 2: the file is cut short, and only its first 1 "
                                 "whole records (of 184 bytes) were read.\r\n", 1},
        {"Stamps.nts", &nts, 3, "File Stamps.nts ends inside record 3: the file is cut short, and only its first 2 "
                                "whole records (of 8 bytes) were read.\r\n", 2},
        {"VT1.nvt", &nvt, 1000, "File VT1.nvt ends inside record 2: the file is cut short, and only its first 1 "
                                "whole records (of 1828 bytes) were read.\r\n", 1},
    };
    // A whole file of another kind beside the cut one.
    LynxFile beside;
    beside.header = "-SamplingFrequency 1000\r\n";
    beside.Csc(1000, 7, 1000, 512);
    for (const Case& c : cases) {
        std::filesystem::remove_all(m_Dir);
        std::filesystem::create_directories(m_Dir);
        m_Host.m_DataErrors.clear();
        Write("CSC7.ncs", beside.Build());
        const std::string bytes = c.file->Build().Str();
        const std::string picked = Write(c.name, bytes.substr(0, bytes.size() - static_cast<size_t>(c.cut)));
        auto doc = Import(picked);
        ASSERT_TRUE(doc) << c.name << " " << Messages();
        size_t count = 0;
        if (const CPar* v = Find(doc->m_Continuous, "CSC1_ad_000"))
            count = v->m_Samples.size();
        else if (const CPar* n = Find(doc->m_Neurons, "SE1_se_01"))
            count = n->m_Timestamps.size();
        else if (const CPar* t = Find(doc->m_Neurons, "TT1_tt_02"))
            count = t->m_Timestamps.size();
        else if (const CPar* m = Find(doc->m_Markers, "EvMarker"))
            count = m->m_Timestamps.size();
        else if (const CPar* p = Find(doc->m_Neurons, "Stamps"))
            count = p->m_Timestamps.size();
        else if (const CPar* x = Find(doc->m_Continuous, "PositionX"))
            count = x->m_Samples.size();
        EXPECT_EQ(count, c.count) << c.name << " cut " << c.cut;
        EXPECT_EQ(Find(doc->m_Continuous, "CSC7_ad_007")->m_Samples.size(), 512u);
        if (*c.report) {
            ASSERT_EQ(m_Host.m_DataErrors.size(), 1u) << c.name << " cut " << c.cut;
            EXPECT_EQ(m_Host.m_DataErrors[0], c.report);
        } else {
            EXPECT_TRUE(m_Host.m_DataErrors.empty()) << c.name;
        }
    }

    // Two cut files: one report, a line for each.
    std::filesystem::remove_all(m_Dir);
    std::filesystem::create_directories(m_Dir);
    m_Host.m_DataErrors.clear();
    const std::string a = csc.Build().Str();
    const std::string b = se.Build().Str();
    Write("CSC1.ncs", a.substr(0, a.size() - 1));
    Write("SE1.nse", b.substr(0, b.size() - 1));
    ASSERT_TRUE(Import(PathOf("CSC1.ncs"))) << Messages();
    ASSERT_EQ(m_Host.m_DataErrors.size(), 1u);
    EXPECT_NE(m_Host.m_DataErrors[0].find("File SE1.nse ends inside record 3"), std::string::npos);
    EXPECT_NE(m_Host.m_DataErrors[0].find("File CSC1.ncs ends inside record 3"), std::string::npos);
}

// Blackrock systems write NEV files too (2.x "NEURALEV", 3.0 "BREVENTS"):
// beside a Neuralynx file they are no part of its recording. They are left
// out, each with a line that names it and says what it is.
TEST_F(NeuralynxReaderTest, BlackrockNevFilesOfTheFolderAreLeftOut)
{
    LynxFile tt;
    tt.header = "-SamplingFrequency 32000\r\n";
    tt.Spike(4, 1000000, 1);
    tt.Spike(4, 2000000, 1);
    // Past the Neuralynx header's length, with timestamps far beyond 50 days
    // where an event record would have its own.
    const std::string filler(20000, '\x7F');
    const std::string picked = Write("TT1.ntt", tt.Build());
    Write("20231027-125608-001.nev", "NEURALEV" + filler);
    Write("20231027-125608-002.nev", "BREVENTS" + filler);
    for (const int fromEarliest : {0, 1}) {
        m_Lynx.m_LynxUseMinTSAsBeg = fromEarliest;
        m_Host.m_DataErrors.clear();
        m_App.m_Messages.clear();
        auto doc = Import(picked);
        ASSERT_TRUE(doc) << fromEarliest << ": " << Messages();
        const CPar* unit = Find(doc->m_Neurons, "TT1_tt_01");
        ASSERT_TRUE(unit);
        EXPECT_EQ(unit->m_Timestamps.size(), 2u);
        EXPECT_TRUE(doc->m_Markers.empty());
        // Nothing was repaired: a note, not the data report.
        EXPECT_TRUE(m_Host.m_DataErrors.empty()) << fromEarliest;
        ASSERT_EQ(m_App.m_Messages.size(), 1u) << fromEarliest << Messages();
        EXPECT_EQ(m_App.m_Messages[0].icon, kIconInformation);
        EXPECT_EQ(m_App.m_Messages[0].text,
                  "Notes on file " + picked +
                      ":\n\nFile 20231027-125608-001.nev is a Blackrock (Cyberkinetics) NEV 2.x file, not a "
                      "Neuralynx event file, and is left out.\n"
                      "File 20231027-125608-002.nev is a Blackrock NEV 3.0 file, not a Neuralynx event file, and is "
                      "left out.");
    }
    // A Neuralynx event file of the folder is still read.
    m_Lynx.m_LynxUseMinTSAsBeg = 0;
    LynxFile ev;
    ev.Event(1500000, 1, "Start");
    Write("Events.nev", ev.Build());
    auto doc = Import(picked);
    ASSERT_TRUE(doc) << Messages();
    ASSERT_TRUE(Find(doc->m_Markers, "EvMarker"));
}

// An empty file holds no recording: picked alone, it is refused with the
// reason; beside files that are read, picked or not, it is left out with a
// note.
TEST_F(NeuralynxReaderTest, EmptyFilesAreRefusedOrLeftOut)
{
    for (const char* name : {"TT1.ntt", "CSC1.ncs", "Events.nev", "Stamps.nts"}) {
        std::filesystem::remove_all(m_Dir);
        std::filesystem::create_directories(m_Dir);
        m_App.m_Messages.clear();
        EXPECT_FALSE(Import(Write(name, std::string()))) << name;
        EXPECT_EQ(LastMessage(), std::string("Unable to load file:\n\nFile '") + name + "' is empty.") << name;
        EXPECT_EQ(m_App.m_Messages.size(), 1u) << Messages();
        // By its extension, as File > Open does (".nev" names the
        // Cyberkinetics reader there).
        if (std::string(name).ends_with(".nev"))
            continue;
        EXPECT_FALSE(Open(PathOf(name))) << name;
        EXPECT_EQ(LastMessage(), std::string("Unable to load file:\n\nFile '") + name + "' is empty.") << name;
    }
    std::filesystem::remove_all(m_Dir);
    std::filesystem::create_directories(m_Dir);
    LynxFile tt;
    tt.header = "-SamplingFrequency 32000\r\n";
    tt.Spike(4, 1000000, 1);
    const std::string good = Write("TT1.ntt", tt.Build());
    const std::string empty = Write("CSC1.ncs", std::string());
    for (const std::string& picked : {good, empty}) {
        m_Host.m_DataErrors.clear();
        m_App.m_Messages.clear();
        auto doc = Import(picked);
        ASSERT_TRUE(doc) << picked << Messages();
        EXPECT_TRUE(Find(doc->m_Neurons, "TT1_tt_01"));
        EXPECT_TRUE(m_Host.m_DataErrors.empty()) << m_Host.m_DataErrors[0];
        ASSERT_EQ(m_App.m_Messages.size(), 1u) << Messages();
        EXPECT_EQ(m_App.m_Messages[0].icon, kIconInformation);
        EXPECT_EQ(m_App.m_Messages[0].text, "Notes on file " + picked + ":\n\nFile CSC1.ncs is empty and is left out.");
    }
}

// A file with a Neuralynx extension that cannot be a Neuralynx file (a
// ".dat" of another name, one too short for the header, one without the
// header text) is left out with a note: it does not end the import of the
// folder. Picked alone, such a file is still refused with its reason.
TEST_F(NeuralynxReaderTest, StrayFilesOfTheFolderAreLeftOutWithANote)
{
    LynxFile tt;
    tt.header = "-SamplingFrequency 32000\r\n";
    tt.Spike(4, 1000000, 1);
    const std::string picked = Write("TT1.ntt", tt.Build());
    Write("notes.dat", "time,cell,rate\n1,2,3\n4,5,6\n");
    Write("Notes.nev", "These are the notes of the session.\n");
    Write("SE9.nse", std::string(1, 'x'));
    // Long enough for a header, but records where the header should be.
    Write("CSC7.ncs", std::string(20000, '\x01'));
    Write("ntsdata.dat", std::string(20000, 'x'));
    m_App.m_Messages.clear();
    auto doc = Import(picked);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_TRUE(Find(doc->m_Neurons, "TT1_tt_01"));
    EXPECT_TRUE(m_Host.m_DataErrors.empty()) << m_Host.m_DataErrors[0];
    ASSERT_EQ(m_App.m_Messages.size(), 1u) << Messages();
    EXPECT_EQ(m_App.m_Messages[0].icon, kIconInformation);
    const std::string dat = " is not named as a Neuralynx .dat file (whose name begins with TT, ST, SE, CSC or "
                            "EVENT) and is left out.";
    EXPECT_EQ(m_App.m_Messages[0].text,
              "Notes on file " + picked + ":\n\nFile notes.dat" + dat + "\nFile ntsdata.dat" + dat +
                  "\nFile 'SE9.nse' is too short to be a valid Neuralynx data file and is left out."
                  "\nFile CSC7.ncs does not look like a Neuralynx file of the chosen type, \"New Files (version 1.25 "
                  "and higher)\": it does not begin with a text header. It is left out."
                  "\nFile 'Notes.nev' is too short to be a valid Neuralynx data file and is left out.");

    // Alone, the picked file's reason refuses it.
    std::filesystem::remove(picked);
    m_App.m_Messages.clear();
    EXPECT_FALSE(Import(PathOf("SE9.nse")));
    EXPECT_EQ(Messages(), "Unable to load file:\n\nFile 'SE9.nse' is too short to be a valid Neuralynx data file|");
}

// Every header of the Neuralynx systems begins with "######## Neuralynx".
// Beside files that do, a file under a Neuralynx name without that text (a
// text file of notes or settings, long enough for a header; a file of
// records without a header, its first timestamp 0) is left out with a note,
// in both ways of counting time, and the folder opens as it would without
// it. Picked, such a file opens the folder all the same.
TEST_F(NeuralynxReaderTest, FilesWithoutTheHeaderTextOfTheFolderAreLeftOut)
{
    const std::string headerText = "######## Neuralynx Data File Header\r\n";
    LynxFile tt;
    tt.header = headerText + "-SamplingFrequency 32000\r\n";
    tt.Spike(4, 1000000, 1);
    tt.Spike(4, 2000000, 1);
    const std::string picked = Write("TT1.ntt", tt.Build());
    LynxFile ev;
    ev.header = headerText;
    ev.Event(1500000, 1, "Start");
    Write("Events.nev", ev.Build());
    std::string text;
    while (text.size() < 20000)
        text += "Session notes: rat 12, tetrode 4 lowered by 40 um; Timestamps in microseconds.\r\n";
    Write("notes30k.nev", text);
    Write("settings.dat", text);
    LynxFile bare;
    bare.withHeader = false;
    for (int k = 0; k < 20; ++k)
        bare.Csc(static_cast<uint64_t>(k) * 16000, 3, 32000, 512);
    Write("CSC3.ncs", bare.Build());
    const std::string notes = "\n\nFile settings.dat does not begin with the Neuralynx header text (\"######## "
                              "Neuralynx\") that the other files of the folder begin with, and is left out."
                              "\nFile CSC3.ncs does not begin with the Neuralynx header text (\"######## "
                              "Neuralynx\") that the other files of the folder begin with, and is left out."
                              "\nFile notes30k.nev does not begin with the Neuralynx header text (\"######## "
                              "Neuralynx\") that the other files of the folder begin with, and is left out.";
    for (const std::string& open : {picked, PathOf("notes30k.nev"), PathOf("CSC3.ncs"), PathOf("settings.dat")}) {
        for (const int fromEarliest : {0, 1}) {
            SCOPED_TRACE(open + (fromEarliest ? ", from the earliest timestamp" : ""));
            m_Lynx.m_LynxUseMinTSAsBeg = fromEarliest;
            m_Host.m_DataErrors.clear();
            m_App.m_Messages.clear();
            auto doc = Import(open);
            ASSERT_TRUE(doc) << Messages();
            const CPar* unit = Find(doc->m_Neurons, "TT1_tt_01");
            ASSERT_TRUE(unit);
            // 20 us ticks.
            const int32_t first = fromEarliest ? 0 : 50000;
            EXPECT_EQ(unit->m_Timestamps, (std::vector<int32_t>{first, first + 50000}));
            EXPECT_TRUE(Find(doc->m_Markers, "EvMarker"));
            EXPECT_TRUE(doc->m_Continuous.empty());
            EXPECT_TRUE(m_Host.m_DataErrors.empty()) << m_Host.m_DataErrors[0];
            ASSERT_EQ(m_App.m_Messages.size(), 1u) << Messages();
            EXPECT_EQ(m_App.m_Messages[0].icon, kIconInformation);
            EXPECT_EQ(m_App.m_Messages[0].text, "Notes on file " + open + ":" + notes);
        }
    }
}

} // namespace
