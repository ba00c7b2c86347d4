// Alpha Omega .SPK and .ISI files, NDA text and MAT files and .LSM lists:
// spike intervals on each group's clock, waveforms, triggers, ports, the
// running clock of the triples and the files a list names.
#include "io/import/alphaomega/MapReader.h"
#include "io/import/alphaomega/NdaReader.h"
#include "io/import/alphaomega/SpkIsiReader.h"
#include "document/DataFile.h"
#include "tests/import/VendorFiles.h"
#include "tests/io/ImportTestUtil.h"

#include <matio.h>

namespace {

// Checks the importers for Alpha Omega SPK, ISI, NDA text, MAT and LSM list files on small inputs
// made by the tests. SPK and ISI bytes are read straight from memory, while NDA text and MAT files
// are first written to disk because their importers take a path. The formats share one idea that
// runs through the expected numbers: events are stored as intervals, and the reader adds them up
// into ticks of the document's clock. Refusals show in the last message, and parts left out in
// m_Host.m_DataErrors.
class AlphaOmegaSpikeTest : public ImportTest {
protected:
    // The name passed along is only a label. The test file belongs to the caller and outlives the
    // import, so the source can point into its bytes.
    std::unique_ptr<CQelDoc> ReadSpk(const AoSpkTestFile& f, const CAlphaOmegaOptions& o = {})
    {
        CQelMemorySource source(f.b.Data().data(), f.b.Size());
        auto doc = std::make_unique<CQelDoc>();
        if (!ImportAlphaOmegaSpk(*doc, source, "rec.spk", o))
            return nullptr;
        return doc;
    }
    // Runs with default options. The name rec.isi is repeated in the refusal text that the ISI
    // tests compare.
    std::unique_ptr<CQelDoc> ReadIsi(const CBinaryFileBuilder& bytes)
    {
        CQelMemorySource source(bytes.Data().data(), bytes.Size());
        auto doc = std::make_unique<CQelDoc>();
        if (!ImportAlphaOmegaIsi(*doc, source, "rec.isi", CAlphaOmegaOptions()))
            return nullptr;
        return doc;
    }
    // Writes the text to rec.txt first, and a later call in the same test uses that same file name
    // again. The document does not depend on the file once the import is done.
    std::unique_ptr<CQelDoc> ReadNda(const std::string& text)
    {
        auto doc = std::make_unique<CQelDoc>();
        if (!ImportAlphaOmegaNda(*doc, Write("rec.txt", text)))
            return nullptr;
        return doc;
    }
    // A matrix for WriteMat. The values run down the columns, as MATLAB stores them, and there
    // must be rows times columns of them: 3 by 3 values 5, 40, 0, 1, 2, 1, 10, 5, 7 have 5, 1, 10
    // as their first row.
    struct MatVar {
        const char* name;
        size_t rows, columns;
        std::vector<double> values;
    };
    // Writes the variables in the given order as a MAT file of the wanted format and returns its
    // path, ready to be opened.
    std::string WriteMat(const std::string& name, mat_ft version, const std::vector<MatVar>& vars)
    {
        const std::string path = PathOf(name);
        mat_t* mat = Mat_CreateVer(path.c_str(), nullptr, version);
        EXPECT_NE(mat, nullptr);
        for (const MatVar& v : vars) {
            size_t dims[2] = {v.rows, v.columns};
            std::vector<double> data = v.values;
            // With 0 as the last argument matio makes its own copy of the data, so Mat_VarFree
            // releases that copy and the vector frees its own memory.
            matvar_t* var = Mat_VarCreate(v.name, MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims, data.data(), 0);
            Mat_VarWrite(mat, var, MAT_COMPRESSION_NONE);
            Mat_VarFree(var);
        }
        // Closing completes the file on disk, so it has to happen before the path is handed to a
        // reader.
        Mat_Close(mat);
        return path;
    }
};

// Numbers in the records count from zero and names from one: group 0 with unit 3 becomes nr_1_4.
TEST_F(AlphaOmegaSpikeTest, WaveformUnitCodesAndPackedSamples)
{
    AoSpkTestFile f;
    // 2047 and -2048 are the ends of the signed 12-bit range, and -1 has all bits set, so a slip
    // in unpacking or in extending the sign shows up here.
    std::vector<int> samples = {-1, 2047, -2048, 5};
    f.Section().Rate(0, 50000).Announce(0, 3, 50).Wave(0, 0, samples).EndSection();
    auto doc = ReadSpk(f);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_DOUBLE_EQ(doc->m_TimestampFrequency, 50000.0);
    CPar* nr = Find(doc->m_Neurons, "nr_1_4");
    ASSERT_TRUE(nr);
    EXPECT_EQ(nr->m_Timestamps, (std::vector<int32_t>{50}));
    CPar* wf = Find(doc->m_Waveforms, "nr_1_4_wf");
    ASSERT_TRUE(wf);
    // A waveform has 100 points here although the test supplies four values; only those four are
    // compared.
    ASSERT_EQ(wf->m_Samples.size(), 100u);
    EXPECT_EQ(std::vector<int16_t>(wf->m_Samples.begin(), wf->m_Samples.begin() + 4),
              (std::vector<int16_t>{-1, 2047, -2048, 5}));
    EXPECT_EQ(wf->m_Timestamps, (std::vector<int32_t>{50}));
}

// A spike is announced first and its waveform follows. When another announcement comes instead,
// the first spike is still kept, but without a waveform.
TEST_F(AlphaOmegaSpikeTest, SecondAnnouncementCommitsTheFirst)
{
    AoSpkTestFile f;
    f.Section().Rate(0, 50000).Announce(0, 0, 100).Announce(0, 0, 50).Wave(0, 1, {}).EndSection();
    for (int waves : {1, 0}) {
        CAlphaOmegaOptions o;
        o.m_ImpWaves = waves;
        auto doc = ReadSpk(f, o);
        ASSERT_TRUE(doc) << Messages();
        ASSERT_TRUE(Find(doc->m_Neurons, "nr_1_1"));
        // The intervals 100 and 50 add up to ticks 100 and 150. Both spikes count whether or not
        // waveforms are imported.
        EXPECT_EQ(Find(doc->m_Neurons, "nr_1_1")->m_Timestamps, (std::vector<int32_t>{100, 150}));
        CPar* wf = Find(doc->m_Waveforms, "nr_1_1_wf");
        EXPECT_EQ(wf != nullptr, waves == 1);
        if (wf) {
            // Only the second announcement was followed by a wave record, so the waveform variable
            // holds tick 150 and nothing for 100.
            EXPECT_EQ(wf->m_Timestamps, (std::vector<int32_t>{150}));
        }
    }
}

// Intervals are counted at the rate of their own group, while the document runs at the fastest
// rate found, so the slower group's ticks have to be scaled up: 25 becomes 50.
TEST_F(AlphaOmegaSpikeTest, GroupsOfTwoRatesMeetOnTheFastestClock)
{
    // 25 samples at 25 kHz and 50 samples at 50 kHz are both 1 ms: tick 50.
    AoSpkTestFile f;
    f.Section().Rate(0, 25000).Rate(1, 50000).Announce(0, 0, 25).Announce(1, 0, 50).Wave(0, 1, {}).Wave(1, 1, {});
    f.EndSection();
    auto doc = ReadSpk(f);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_DOUBLE_EQ(doc->m_TimestampFrequency, 50000.0);
    EXPECT_EQ(Find(doc->m_Neurons, "nr_1_1")->m_Timestamps, (std::vector<int32_t>{50}));
    EXPECT_EQ(Find(doc->m_Neurons, "nr_2_1")->m_Timestamps, (std::vector<int32_t>{50}));
    EXPECT_DOUBLE_EQ(Find(doc->m_Waveforms, "nr_1_1_wf")->m_Y, 25000.0);
}

// Triggers of one group run on a common clock, whichever trigger fires. A port adds up its own
// intervals and is not moved by the triggers.
TEST_F(AlphaOmegaSpikeTest, TriggersShareTheirGroupsClockAndPortsSumTheirIntervals)
{
    AoSpkTestFile f;
    f.Section().Rate(0, 50000).Trigger(0, 0, 50).Trigger(1, 0, 100).Port(3, 10, 7).Port(3, 20, 8).Port(3, 30, 9);
    f.Announce(0, 0, 5).Wave(0, 1, {}).EndSection();
    auto doc = ReadSpk(f);
    ASSERT_TRUE(doc) << Messages();
    ASSERT_TRUE(Find(doc->m_Events, "Trigger_1_0"));
    EXPECT_EQ(Find(doc->m_Events, "Trigger_1_0")->m_Timestamps, (std::vector<int32_t>{50}));
    // Trigger 1 comes 100 after trigger 0, which fired at 50, so it lands on 150. A clock of its
    // own would have given 100.
    EXPECT_EQ(Find(doc->m_Events, "Trigger_1_1")->m_Timestamps, (std::vector<int32_t>{150}));
    CPar* port = Find(doc->m_Markers, "Port_3_Events");
    ASSERT_TRUE(port);
    // The intervals 10, 20 and 30 sum to 10, 30 and 60. Had the triggers before them counted, the
    // first would be 160.
    EXPECT_EQ(port->m_Timestamps, (std::vector<int32_t>{10, 30, 60}));
    EXPECT_EQ(port->m_SubValues[0]->m_Strings, (std::vector<std::string>{"00007", "00008", "00009"}));
}

// Without a rate an interval cannot be turned into time, so the spike is left out and reported.
TEST_F(AlphaOmegaSpikeTest, SpikesBeforeAnyRateAreReportedNotNegative)
{
    AoSpkTestFile f;
    f.Section().Announce(0, 0, 100).Wave(0, 1, {}).Rate(0, 50000).Announce(0, 0, 10).Wave(0, 1, {}).EndSection();
    auto doc = ReadSpk(f);
    ASSERT_TRUE(doc) << Messages();
    ASSERT_FALSE(m_Host.m_DataErrors.empty());
    EXPECT_NE(m_Host.m_DataErrors[0].find("before a usable sampling rate"), std::string::npos);
    // The dropped interval of 100 must not advance the clock either: the first spike after the
    // rate is at 10, not 110.
    EXPECT_EQ(Find(doc->m_Neurons, "nr_1_1")->m_Timestamps, (std::vector<int32_t>{10}));
}

// An unknown record type or an overlong word in the text lines makes the reader refuse the file,
// instead of keeping what came before as it does with a cut file.
TEST_F(AlphaOmegaSpikeTest, RefusedSpkFiles)
{
    AoSpkTestFile unknown;
    unknown.Section().Rate(0, 50000).Raw(0x17);
    EXPECT_FALSE(ReadSpk(unknown));
    EXPECT_EQ(LastMessage(), "Unable to import SPK file: unknown record type (1)");
    AoSpkTestFile longWord;
    // 300 characters without a break cannot be a word of the header text, whose limit is 127.
    longWord.b.Bytes(std::string(300, 'x'));
    EXPECT_FALSE(ReadSpk(longWord));
    EXPECT_NE(LastMessage().find("longer than 127"), std::string::npos);
    // Cut anywhere: a message or a document, never a crash.
    AoSpkTestFile f;
    f.Section(1).Rate(0, 50000).Announce(0, 0, 100).Wave(0, 1, {1, 2}).Trigger(0, 0, 5).Port(1, 4, 2).EndSection();
    // Steps of seven bytes put the cuts in the text lines as well as in the records. The result is
    // ignored, because refusing and opening are both allowed.
    for (size_t n = 0; n < f.b.Size(); n += 7) {
        CQelMemorySource source(f.b.Data().data(), n);
        CQelDoc doc;
        ImportAlphaOmegaSpk(doc, source, "cut.spk", CAlphaOmegaOptions());
    }
}

// A file cut in its text lines or its records opens with what came before the
// cut, and the report says where the file ends.
TEST_F(AlphaOmegaSpikeTest, CutSpkFilesKeepWhatWasReadAndSayWhere)
{
    AoSpkTestFile f;
    f.Section();
    // Sizes are noted while the file grows, so the cuts below can be placed relative to the end of
    // the header and the end of the first section.
    const size_t header = f.b.Size();
    f.Rate(0, 50000).Announce(0, 0, 100).Wave(0, 1, {}).EndSection();
    const size_t first = f.b.Size();
    // The second section has no rate record and starts with the same interval of 100. The expected
    // ticks 100 and 200 show that both the rate and the running clock carry over from the first
    // section.
    f.Section().Announce(0, 0, 100).Wave(0, 1, {}).EndSection();
    const std::string whole = f.b.Str();
    const std::string prefix = "File cut.spk ends inside ";
    struct Case {
        size_t size;
        std::string line; // empty: no report
        std::vector<int32_t> ticks;
    } cases[] = {
        {20, "the header line of section 1: the file is cut short, and only its first 0 whole records were read.", {}},
        {header - 3, "the header line of section 1: the file is cut short, and only its first 0 whole records were read.",
         {}},
        {header, "section 1 before its end record: the file is cut short, and only its first 0 whole records were read.",
         {}},
        {header + 12 + 100, "record 3 at file position " + std::to_string(header + 12) +
                                ": the file is cut short, and only its first 2 whole records were read.",
         {}},
        {first - 10, "the closing line of section 1: the file is cut short, and only its first 3 whole records were read.",
         {100}},
        {first + 10, "the header line of section 2: the file is cut short, and only its first 3 whole records were read.",
         {100}},
        {whole.size(), "", {100, 200}},
    };
    for (const Case& c : cases) {
        m_Host.m_DataErrors.clear();
        // Open goes through a real file and the choice of reader, so the file name in the report
        // is also checked.
        auto doc = Open(Write("cut.spk", whole.substr(0, c.size)));
        ASSERT_TRUE(doc) << c.size << ": " << Messages();
        CPar* nr = Find(doc->m_Neurons, "nr_1_1");
        // A missing neuron stands for an empty list, because cuts before the first finished spike
        // create no variable.
        EXPECT_EQ(nr ? nr->m_Timestamps : std::vector<int32_t>{}, c.ticks) << c.size;
        if (c.line.empty()) {
            EXPECT_TRUE(m_Host.m_DataErrors.empty()) << m_Host.m_DataErrors[0];
            continue;
        }
        ASSERT_EQ(m_Host.m_DataErrors.size(), 1u) << c.size;
        // The expected line is searched for within the entry, so other text around it does not
        // matter.
        EXPECT_NE(m_Host.m_DataErrors[0].find(prefix + c.line), std::string::npos)
            << c.size << ": " << m_Host.m_DataErrors[0];
    }
}

// No reader kind is given, so the choice is left to Open, and nr_1_1 shows that the file reached
// the Alpha Omega reader.
TEST_F(AlphaOmegaSpikeTest, SpkFilesOfOtherMakersReachThisReader)
{
    AoSpkTestFile f;
    f.Section().Rate(0, 50000).Announce(0, 0, 100).Wave(0, 1, {}).EndSection();
    auto doc = Open(Write("x.spk", f.b));
    ASSERT_TRUE(doc) << Messages();
    EXPECT_TRUE(Find(doc->m_Neurons, "nr_1_1"));
}

// Rates are set per group by type 3 records, 1000 for group 0 and 500 for group 1, and the
// document takes the faster one.
TEST_F(AlphaOmegaSpikeTest, IsiRecordsAndRates)
{
    AoIsiTestFile f;
    // Group 9 was given no rate, so its spike is dropped and nr_10_1 must not exist.
    f.Record(3, 0, 1000).Record(3, 1, 500).Spike(0, 0, 10).Spike(0, 0, 20).Spike(1, 1, 5).Spike(9, 0, 3);
    f.Record(6, 0, 0);
    // Nine bytes follow the type 6 record. The reader has to step over them, or the spike behind
    // them would not come out at tick 31.
    f.b.Zeros(9);
    // The type 5 record changes nothing for group 0: its clock goes on from 30 to 31. The spike
    // after the type 1 record is not read, or 1031 would be in the list.
    f.Record(5, 0, 0).Spike(0, 0, 1).Record(1, 0, 0).Spike(0, 0, 1000);
    auto doc = ReadIsi(f.Build());
    ASSERT_TRUE(doc) << Messages();
    EXPECT_DOUBLE_EQ(doc->m_TimestampFrequency, 1000.0);
    EXPECT_EQ(Find(doc->m_Neurons, "nr_1_1")->m_Timestamps, (std::vector<int32_t>{10, 30, 31}));
    // Five samples at 500 Hz are 10 ms, which is tick 10 on the 1000 Hz clock.
    EXPECT_EQ(Find(doc->m_Neurons, "nr_2_2")->m_Timestamps, (std::vector<int32_t>{10}));
    EXPECT_FALSE(Find(doc->m_Neurons, "nr_10_1"));
}

// An empty file and one of 103 zero bytes get the same refusal, because neither holds a spike.
TEST_F(AlphaOmegaSpikeTest, IsiWithoutDataIsRefused)
{
    for (size_t size : {size_t{0}, size_t{103}}) {
        CBinaryFileBuilder b;
        b.Zeros(size);
        EXPECT_FALSE(ReadIsi(b));
        EXPECT_EQ(LastMessage(), "Unable to import file rec.isi:\n\nThe file holds no spike data.");
    }
    AoIsiTestFile early;
    // The only spike comes before the rate of its group and cannot be placed in time, so the file
    // counts as having no data.
    early.Spike(0, 0, 10).Record(3, 0, 1000);
    EXPECT_FALSE(ReadIsi(early.Build()));
}

// The text is a run of triples of channel, unit and interval, with lines in quotes as settings.
// All triples share one clock: 5 1 100 followed by 6 2 250 puts the second one at 350.
TEST_F(AlphaOmegaSpikeTest, NdaTriples)
{
    struct Case {
        std::string text;
        double frequency;
        std::vector<std::pair<std::string, std::vector<int32_t>>> vars;
    };
    // A unit of 0.0001 s gives a document clock of 10000 ticks a second.
    const std::string units = "\"TIME_UNITS = 0.0001\"\n";
    // STARTDATA sets the clock in either spelling: 1000 + 100 is 1100, then 5000 + 10 is 5010. MAP
    // gives channel 40 a name, while 33 keeps its number. Channel 0 neither makes a variable nor
    // moves the clock, so 5 + 100 is 105, and an unfinished triple at the end is ignored. A unit
    // of zero is passed over in favour of the next usable one.
    const std::vector<Case> cases = {
        {units + "5 1 100 6 2 250\n", 10000.0, {{"nr_5_1", {100}}, {"nr_6_2", {350}}}},
        {units + "\"STARTDATA = 1000\"\n5 1 100\n\"StartData = 5000\"\n5 1 10\n", 10000.0, {{"nr_5_1", {1100, 5010}}}},
        {units + "\"MAP 40 Lever\"\n40 3 10\n33 3 10\n", 10000.0, {{"ev_Lever_3", {10}}, {"ev_33_3", {20}}}},
        {units + "1A x 5, 0 1 7\t5 1 100 6\n", 10000.0, {{"nr_1A_x", {5}}, {"nr_5_1", {105}}}},
        {"\"time_units = 0\"\n\"TIME_UNITS = 0.001\"\n2 2 3\r\n", 1000.0, {{"nr_2_2", {3}}}},
        // A UTF-8 byte-order mark before the first line.
        {"\xEF\xBB\xBF" + units + "5 1 100\n", 10000.0, {{"nr_5_1", {100}}}},
    };
    for (const Case& c : cases) {
        auto doc = ReadNda(c.text);
        ASSERT_TRUE(doc) << c.text << Messages();
        EXPECT_DOUBLE_EQ(doc->m_TimestampFrequency, c.frequency);
        for (const auto& [name, ticks] : c.vars) {
            // The prefix of the expected name tells which list to search: nr for neurons, ev for
            // events.
            CPar* v = name.compare(0, 2, "nr") == 0 ? Find(doc->m_Neurons, name) : Find(doc->m_Events, name);
            ASSERT_TRUE(v) << name << " in " << c.text;
            EXPECT_EQ(v->m_Timestamps, ticks) << name;
        }
    }
}

// A missing time unit refuses the file, while an overlong line or word leaves a document with what
// could be read.
TEST_F(AlphaOmegaSpikeTest, NdaRefusalsAndLimits)
{
    EXPECT_FALSE(ReadNda("5 1 100\n"));
    EXPECT_EQ(LastMessage(), "Did not find 'TIME_UNITS' in NDA file.");
    auto doc = ReadNda("\"TIME_UNITS = 0.001\"\n5 1 10\n" + std::string(20000, '7') + "\n5 1 10\n");
    ASSERT_TRUE(doc);
    EXPECT_EQ(LastMessage(), "Line 3 is too long.");
    // Reading ends at the long line: had the triple after it been read, there would be a second
    // spike at 20.
    EXPECT_EQ(Find(doc->m_Neurons, "nr_5_1")->m_Timestamps, (std::vector<int32_t>{10}));
    auto words = ReadNda("\"TIME_UNITS = 0.001\"\n" + std::string(200, '1') + " 1 10\n5 1 10\n");
    ASSERT_TRUE(words);
    // After a long word the reading goes on, but the triple it belongs to adds no time. The next
    // spike is at 10 rather than 20.
    EXPECT_EQ(Find(words->m_Neurons, "nr_5_1")->m_Timestamps, (std::vector<int32_t>{10}));
    ASSERT_FALSE(m_Host.m_DataErrors.empty());
    EXPECT_NE(m_Host.m_DataErrors.back().find("longer than 127"), std::string::npos);
}

// The numbers follow the rules of the text files, taken from the rows of Data and started at
// Absolute_time. Both MAT formats must give the same result.
TEST_F(AlphaOmegaSpikeTest, MatFilesOfBothVersions)
{
    for (mat_ft version : {MAT_FT_MAT5, MAT_FT_MAT73}) {
        const std::string path = WriteMat("rec.mat", version,
                                          {{"TIME_UNITS", 1, 1, {0.001}},
                                           {"Absolute_time", 1, 1, {100.7}},
                                           {"Data", 3, 3, {5, 40, 0, 1, 2, 1, 10, 5, 7}}});
        auto doc = std::make_unique<CQelDoc>();
        ASSERT_TRUE(ImportAlphaOmegaMat(*doc, path)) << Messages();
        EXPECT_DOUBLE_EQ(doc->m_TimestampFrequency, 1000.0);
        // The fraction of the starting time is dropped: 100.7 counts as 100, so the first row ends
        // at 110 and the second, 5 later, at 115.
        EXPECT_EQ(Find(doc->m_Neurons, "nr_5_1")->m_Timestamps, (std::vector<int32_t>{110}));
        EXPECT_EQ(Find(doc->m_Events, "ev_40_2")->m_Timestamps, (std::vector<int32_t>{115}));
    }
    const std::string zeros = WriteMat("zeros.mat", MAT_FT_MAT5,
                                       {{"TIME_UNITS", 1, 1, {0.001}}, {"Absolute_time", 1, 1, {0}},
                                        {"Data", 2, 3, {0, 0, 1, 1, 5, 5}}});
    CQelDoc doc;
    // Rows with channel 0 make no variable, yet the import succeeds with an empty document.
    EXPECT_TRUE(ImportAlphaOmegaMat(doc, zeros));
    EXPECT_TRUE(doc.m_Neurons.empty());
    const std::string noUnit = WriteMat("nounit.mat", MAT_FT_MAT5,
                                        {{"TIME_UNITS", 1, 1, {0}}, {"Absolute_time", 1, 1, {0}},
                                         {"Data", 1, 3, {1, 1, 5}}});
    const size_t messages = m_App.m_Messages.size();
    CQelDoc other;
    // A zero time unit is refused without a message, which is why the messages are counted before
    // the call and compared after it.
    EXPECT_FALSE(ImportAlphaOmegaMat(other, noUnit));
    EXPECT_EQ(m_App.m_Messages.size(), messages);
    // Reached by its extension too.
    EXPECT_TRUE(Open(WriteMat("ext.MAT", MAT_FT_MAT5,
                              {{"TIME_UNITS", 1, 1, {0.001}}, {"Absolute_time", 1, 1, {0}}, {"Data", 1, 3, {1, 1, 5}}})));
}

// Lists may name files with Windows or Unix paths, so both separators are recognised on any
// platform. The folder keeps its last separator, and only the last dot starts the extension:
// w.tar.isi splits into w.tar and .isi.
TEST_F(AlphaOmegaSpikeTest, ListPathsSplitAtBothSeparators)
{
    struct Case {
        const char* path;
        const char* drive;
        const char* folder;
        const char* name;
        const char* extension;
    };
    for (const Case& c : {Case{"D:\\a\\x.qel", "D:", "\\a\\", "x", ".qel"},
                          Case{"/data/Sub/y.Map", "", "/data/Sub/", "y", ".Map"}, Case{"z", "", "", "z", ""},
                          Case{"c:dir/w.tar.isi", "c:", "dir/", "w.tar", ".isi"}}) {
        const CListPathParts p = SplitListPath(c.path);
        EXPECT_EQ(p.m_Drive, c.drive) << c.path;
        EXPECT_EQ(p.m_Folder, c.folder) << c.path;
        EXPECT_EQ(p.m_Name, c.name) << c.path;
        EXPECT_EQ(p.m_Extension, c.extension) << c.path;
    }
}

// A listed path whose folder does not exist is looked for by its name next to the list, which is
// how D:\elsewhere\a.isi is found.
TEST_F(AlphaOmegaSpikeTest, ListFilesMergeTheFilesTheyName)
{
    AoIsiTestFile f;
    f.Record(3, 0, 1000).Spike(0, 0, 10);
    Write("a.isi", f.Build());
    Write("B.isi", f.Build());
    // Of these entries only a.isi and B.isi may count. The empty line, the repeated b.isi in other
    // case, the missing file and the list itself must not add a third one.
    const std::string list = Write("list.lsm", std::string("D:\\elsewhere\\a.isi\r\nB.isi\r\n\r\nb.isi\r\nmissing.isi\r\n"
                                                            "list.LSM\r\n"));
    auto doc = Open(list);
    ASSERT_TRUE(doc) << Messages();
    // Each merged file leaves an interval variable numbered in order, so File01 and File02 without
    // File03 means exactly two were taken.
    EXPECT_TRUE(doc->FindIntervalVariable("File01"));
    EXPECT_TRUE(doc->FindIntervalVariable("File02"));
    EXPECT_FALSE(doc->FindIntervalVariable("File03"));
    // A byte-order mark is no part of the first file's name.
    auto marked = Open(Write("marked.lsm", std::string("\xEF\xBB\xBF" "a.isi\r\nB.isi\r\n")));
    ASSERT_TRUE(marked) << Messages();
    EXPECT_TRUE(marked->FindIntervalVariable("File02"));
    // A list of which no file can be found is refused, and the message gives the full path of the
    // list.
    EXPECT_FALSE(Open(Write("none.lsm", std::string("nothing.isi\n"))));
    EXPECT_EQ(LastMessage(), "Unable to find any of the files listed in " + PathOf("none.lsm") + ".");
}

} // namespace
