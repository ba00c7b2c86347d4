// The text readers (columns of numbers, a timestamp table, name/timestamp
// pairs) and the text export.
#include "io/export/TextExport.h"
#include "document/ReaderKind.h"
#include "io/import/TextImport.h"
#include "tests/io/ImportTestUtil.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/support/FifoGuard.h"
#include "tests/support/MemoryGroupChild.h"

namespace {

class TextImportTest : public ImportTest {
protected:
    TextImportTest() { GetCoreOptions().m_DeafultTSFrequency = 1000.0; }
    std::unique_ptr<CQelDoc> Import(const std::string& text, ReaderKind pending)
    {
        return Open(Write("in.txt", text), pending);
    }
    std::string ReadBack(const std::string& path) const
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::vector<int16_t> Samples(const CPar* v) { return v ? v->m_Samples : std::vector<int16_t>{}; }

    CTextImportOptions& m_Text = m_Options.m_Text;
};

// ---- Columns of numbers ----

TEST_F(TextImportTest, ColumnsSplitAtAnyMixOfSeparators)
{
    for (const char* text : {"1,2,3\n4,5,6\n", "1 2\t3\r\n4\t 5 ,6\r\n", "1,,2  3\n4 5,,6"}) {
        m_App.m_Messages.clear();
        auto doc = Import(text, ReaderKind::TextColumns);
        ASSERT_TRUE(doc) << text << Messages();
        ASSERT_EQ(doc->m_Continuous.size(), 3u) << text;
        EXPECT_EQ(Samples(Find(doc->m_Continuous, "Cont_01")), (std::vector<int16_t>{1, 4}));
        EXPECT_EQ(Samples(Find(doc->m_Continuous, "Cont_03")), (std::vector<int16_t>{3, 6}));
        EXPECT_EQ(doc->m_Comment, "Data from text file " + PathOf("in.txt"));
    }
}

TEST_F(TextImportTest, ColumnScaleKeepsWholeNumbersAndScalesTheRest)
{
    struct Case {
        std::vector<double> values;
        std::vector<int16_t> samples;
        double factor;
    };
    const std::vector<Case> cases = {
        {{3, -200, 32766}, {3, -200, 32766}, 1.0},                      // whole, modest range
        {{0, 0}, {0, 0}, 1.0},                                          // zeros
        {{1, -1, 0}, {32767, -32767, 0}, 1.0 / 32767.0},                 // |max| 1: scaled
        {{2, 32767}, {2, 32767}, 1.0},                                   // 32767 itself: 32767/32767
        {{0.5, -2}, {8191, -32767}, 2.0 / 32767.0},                      // a fraction
        {{40000, 10}, {32767, 8}, 40000.0 / 32767.0},                    // beyond 16 bits
    };
    for (const Case& c : cases) {
        std::string text;
        for (double v : c.values)
            text += FormatString("%.17g\n", v);
        auto doc = Import(text, ReaderKind::TextColumns);
        ASSERT_TRUE(doc) << Messages();
        const CPar* v = doc->m_Continuous.at(0);
        EXPECT_EQ(v->m_Samples, c.samples) << text;
        EXPECT_NEAR(v->m_ADFactor, c.factor, 1e-12) << text;
    }
}

TEST_F(TextImportTest, ColumnsTimeBaseAndNames)
{
    m_Text.m_ContTextStart = 2.0;
    m_Text.m_ContTextStep = 0.0001; // 10 kHz, above the default frequency
    m_Text.m_FirstLineHoldsNames = 1;
    auto doc = Import("left right\n1 2\n\n3 4\n", ReaderKind::TextColumns);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_DOUBLE_EQ(doc->m_TimestampFrequency, 10000.0);
    const CPar* left = Find(doc->m_Continuous, "left");
    ASSERT_TRUE(left);
    EXPECT_EQ(left->m_Timestamps, (std::vector<int32_t>{20000}));
    EXPECT_EQ(left->m_Ends, (std::vector<int32_t>{0, 2}));
    EXPECT_DOUBLE_EQ(left->m_Y, 10000.0);
    // Four lines counted, blank one included: 2 + 5 x 0.0001 s, plus one
    // tick, and one past the "AllFile" interval the import adds.
    EXPECT_EQ(doc->m_EndTick, 20005 + 1 + 1);
}

TEST_F(TextImportTest, ColumnsErrorsAndTheCountQuestion)
{
    auto doc = Import("a b\n1 2\n", ReaderKind::TextColumns);
    EXPECT_FALSE(doc);
    EXPECT_EQ(LastMessage(), "Unable to convert string to number on line 1 (a)");

    doc = Import("1 2\n3 x\n", ReaderKind::TextColumns);
    EXPECT_FALSE(doc);
    EXPECT_EQ(LastMessage(), "Unable to convert string to number on line 2 (x)");

    m_App.m_Answer = kAnswerNo;
    doc = Import("1 2\n3 4 5\n", ReaderKind::TextColumns);
    EXPECT_FALSE(doc);
    ASSERT_FALSE(m_App.m_Questions.empty());
    EXPECT_EQ(m_App.m_Questions.back(), "Too few numbers on the line 2 (3 4 5).\nDo you want Velmora to ignore this error?");

    m_App.m_Answer = kAnswerYes;
    doc = Import("1 2\n3\n5 6 7\n", ReaderKind::TextColumns);
    ASSERT_TRUE(doc);
    EXPECT_EQ(Samples(Find(doc->m_Continuous, "Cont_01")), (std::vector<int16_t>{1, 3, 5}));
    EXPECT_EQ(Samples(Find(doc->m_Continuous, "Cont_02")), (std::vector<int16_t>{2, 6}));

    doc = Import(std::string(131072, '1') + "\n", ReaderKind::TextColumns);
    EXPECT_FALSE(doc);
    EXPECT_EQ(LastMessage(), "A line in file exceeds the line length limit (128,000 characters)");

    std::string wide;
    for (int i = 0; i < 1025; ++i)
        wide += "1 ";
    doc = Import(wide, ReaderKind::TextColumns);
    EXPECT_FALSE(doc);
    EXPECT_EQ(LastMessage(), "The number of columns in the file exceeds the limit (1024 columns)");

}

// A zero-byte file is refused with the reason by every text reader, and by
// File > Open of a .txt file, rather than opening as an empty document.
TEST_F(TextImportTest, ZeroByteFilesAreRefused)
{
    for (const ReaderKind kind :
         {ReaderKind::TextColumns, ReaderKind::TimestampTextFile, ReaderKind::TextPairs, ReaderKind::None}) {
        m_App.m_Messages.clear();
        EXPECT_FALSE(Import("", kind)) << static_cast<int>(kind);
        EXPECT_EQ(LastMessage(), "File " + PathOf("in.txt") + " has zero length") << static_cast<int>(kind);
        EXPECT_EQ(m_App.m_Messages.size(), 1u) << Messages();
    }
}

// ---- Timestamp table ----

TEST_F(TextImportTest, TableOfTimestamps)
{
    // Names row of three; a fourth field in a data row makes "nr_004".
    auto doc = Import("a\tb\tc\n 0.5 \t\t1\t2\r\n0.25\t1.5\t\t3\n", ReaderKind::TimestampTextFile);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_EQ(Find(doc->m_Neurons, "a")->m_Timestamps, (std::vector<int32_t>{250, 500}));
    EXPECT_EQ(Find(doc->m_Neurons, "b")->m_Timestamps, (std::vector<int32_t>{1500}));
    EXPECT_EQ(Find(doc->m_Neurons, "c")->m_Timestamps, (std::vector<int32_t>{1000}));
    ASSERT_TRUE(Find(doc->m_Neurons, "nr_004"));
    EXPECT_EQ(Find(doc->m_Neurons, "nr_004")->m_Timestamps, (std::vector<int32_t>{2000, 3000}));
    EXPECT_EQ(doc->m_EndTick, 3001 + 1); // and one past "AllFile"

    doc = Import("a\n12,5\n", ReaderKind::TimestampTextFile);
    EXPECT_FALSE(doc);
    EXPECT_EQ(LastMessage(), "Unable to convert 12,5 to number.\nRow 1, Column 0.");
}

TEST_F(TextImportTest, TableRowsAreReadWhole)
{
    // A row far longer than 8,190 characters stays one row.
    std::string names;
    std::string row;
    for (int k = 0; k < 1000; ++k) {
        names += FormatString("n%d\t", k);
        row += "1.000000000\t";
    }
    auto doc = Import(names + "\n" + row + "\n2\n", ReaderKind::TimestampTextFile);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_EQ(Find(doc->m_Neurons, "n999")->m_Timestamps, (std::vector<int32_t>{1000}));
    EXPECT_EQ(Find(doc->m_Neurons, "n0")->m_Timestamps, (std::vector<int32_t>{1000, 2000}));

    std::string tooMany;
    for (int k = 0; k <= 1024; ++k)
        tooMany += "x\t";
    EXPECT_FALSE(Import(tooMany + "\n1\n", ReaderKind::TimestampTextFile));
    EXPECT_EQ(LastMessage(), "The number of columns exceeds maximum of 1024 (row 0 of the file).");
    std::string farField(1024, '\t');
    EXPECT_FALSE(Import("a\n" + farField + "1\n", ReaderKind::TimestampTextFile));
    EXPECT_EQ(LastMessage(), "The number of columns exceeds maximum of 1024 (row 1 of the file).");
}

// ---- Pairs ----

TEST_F(TextImportTest, PairsWithTheDialogFrequency)
{
    GetCoreOptions().m_DeafultTSFrequency = 20000.0;
    m_Text.m_DialogFrequency = 1000.0;
    m_Text.m_FrequencyGiven = 1;
    auto doc = Import("sig1 0.5\nsig2\t0.25\r\nsig1 1.0", ReaderKind::TextPairs);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_DOUBLE_EQ(doc->m_TimestampFrequency, 1000.0);
    EXPECT_DOUBLE_EQ(GetCoreOptions().m_DeafultTSFrequency, 1000.0);
    EXPECT_EQ(m_Text.m_FrequencyGiven, 0);
    EXPECT_EQ(Find(doc->m_Neurons, "sig1")->m_Timestamps, (std::vector<int32_t>{500, 1000}));

    // The one shot is reported taken, with the default frequency it sets;
    // the reader itself writes no option. A second file of the same open (a
    // merge) goes by the reported default, not by the dialog again, and the
    // caller's KeepChanges makes it the application's default.
    {
        ImportOptions handed;
        handed.m_Text.m_DialogFrequency = 500.0;
        handed.m_Text.m_FrequencyGiven = 1;
        CQelDoc first;
        ASSERT_TRUE(ImportTextPairs(first, Write("one.txt", "a 1"), handed));
        EXPECT_DOUBLE_EQ(first.m_TimestampFrequency, 500.0);
        EXPECT_EQ(handed.m_Changes.m_DialogFrequencyTaken, 1);
        EXPECT_DOUBLE_EQ(handed.m_Changes.m_DefaultFrequency, 500.0);
        EXPECT_EQ(handed.m_Text.m_FrequencyGiven, 1);
        EXPECT_DOUBLE_EQ(GetCoreOptions().m_DeafultTSFrequency, 1000.0);
        handed.m_Text.m_DialogFrequency = 2000.0; // as if changed in between
        CQelDoc second;
        ASSERT_TRUE(ImportTextPairs(second, Write("two.txt", "a 1"), handed));
        EXPECT_DOUBLE_EQ(second.m_TimestampFrequency, 500.0);
        handed.m_Text.m_ContTextStep = 0.01; // a columns file goes by it too
        CQelDoc third;
        ASSERT_TRUE(ImportTextColumns(third, Write("three.txt", "1\n"), handed));
        EXPECT_DOUBLE_EQ(third.m_TimestampFrequency, 500.0);
        handed.KeepChanges();
        EXPECT_EQ(handed.m_Text.m_FrequencyGiven, 0);
        EXPECT_DOUBLE_EQ(handed.m_Changes.m_DefaultFrequency, 0.0);
        EXPECT_DOUBLE_EQ(GetCoreOptions().m_DeafultTSFrequency, 500.0);
        GetCoreOptions().m_DeafultTSFrequency = 1000.0;
    }
    EXPECT_EQ(Find(doc->m_Neurons, "sig2")->m_Timestamps, (std::vector<int32_t>{250}));
    EXPECT_EQ(doc->m_EndTick, 1001 + 1); // and one past "AllFile"

    // An odd word count ends with a name: the variable still exists.
    doc = Import("a 1 lonely", ReaderKind::TextPairs);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(Find(doc->m_Neurons, "lonely"));

    doc = Import("a 1 b 2,5", ReaderKind::TextPairs);
    EXPECT_FALSE(doc);
    EXPECT_EQ(LastMessage(), "Unable to convert string '2,5' to number.\nPair number 2.");
}

// A file of times alone, one a line, opened as a text file is read as the
// pairs it holds: every other time the name of a variable of one timestamp.
// The reader says so; a pairs file whose names are channel numbers does not
// get the note.
TEST_F(TextImportTest, AFileOfTimesAloneSaysWhatThePairsReadingMadeOfIt)
{
    const std::string path = Write("times.txt", "0.1\n0.2\n0.3\n0.4\n0.5\n");
    auto doc = Open(path, ReaderKind::TextPairs);
    ASSERT_TRUE(doc) << Messages();
    std::string names;
    size_t timestamps = 0;
    for (const CPar* var : doc->m_Neurons) {
        names += var->m_Name + " ";
        timestamps += var->m_Timestamps.size();
    }
    EXPECT_EQ(doc->m_Neurons.size(), 3u) << names;
    EXPECT_EQ(timestamps, 2u) << names;
    ASSERT_EQ(m_App.m_Messages.size(), 1u) << Messages();
    EXPECT_EQ(m_App.m_Messages[0].icon, kIconInformation);
    EXPECT_EQ(m_App.m_Messages[0].text,
              "The text file " + path + " was read as pairs <name> <timestamp>, and every name in it is a number: "
              "it gave 3 variables of one timestamp each, every other number the name of one.\n\n"
              "A file that holds times alone is read as a table of timestamps (File > Import Data > Text File, "
              "Multicolumn Table of Timestamps) once its first line names the variable.");

    m_App.m_Messages.clear();
    doc = Import("1 0.5\n2 0.7\n1 0.9\n", ReaderKind::TextPairs);
    ASSERT_TRUE(doc) << Messages();
    ASSERT_EQ(doc->m_Neurons.size(), 2u);
    EXPECT_EQ(doc->m_Neurons[0]->m_Timestamps.size() + doc->m_Neurons[1]->m_Timestamps.size(), 3u);
    EXPECT_TRUE(m_App.m_Messages.empty()) << Messages();
}

// Such a file makes a variable of every two lines, each of them objects
// under the size a single allocation asks at: the reader counts them at the
// memory gate, so that no group is filled past its limit by them. Groups in
// 10 MB steps around what 10,000 variables need, from the margin every ask
// leaves up (pieces asked ahead by an earlier read may come unasked within
// it).
TEST_F(TextImportTest, VariablesOfAPairsFileMeetTheMemoryGate)
{
    std::string text;
    for (int i = 1; i <= 20000; ++i)
        text += std::to_string(i) + ".000125\n";
    const std::string path = Write("times.txt", text);
    std::string outcomes;
    bool done = false;
    bool refused = false;
    for (int64_t mb = 40; mb <= 90; mb += 10) {
        const GroupOutcome outcome =
            RunInMemoryGroup(mb << 20, [&] { return Open(path, ReaderKind::TextPairs) != nullptr; });
        outcomes += std::to_string(mb) + " MB " + (std::ostringstream() << outcome).str() + "; ";
        EXPECT_NE(outcome, GroupOutcome::Killed) << "in a group of " << mb << " MB";
        done = done || outcome == GroupOutcome::Done;
        refused = refused || outcome == GroupOutcome::Refused;
    }
    EXPECT_TRUE(done && refused) << outcomes;
}

TEST_F(TextImportTest, NumbersInTicksAreTruncatedAndRangeChecked)
{
    m_Text.m_InTicks = 1;
    auto doc = Import("a 12.9 a 30.2", ReaderKind::TextPairs);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_EQ(Find(doc->m_Neurons, "a")->m_Timestamps, (std::vector<int32_t>{12, 30}));
    for (const char* big : {"a 3e9", "a -3e9", "a 1e400"}) {
        EXPECT_FALSE(Import(big, ReaderKind::TextPairs)) << big;
        EXPECT_NE(LastMessage().find("Pair number 1."), std::string::npos) << LastMessage();
    }
    m_Text.m_InTicks = 0;
    EXPECT_FALSE(Import("a\n5e6\n", ReaderKind::TimestampTextFile)); // 5e9 ticks at 1 kHz
    EXPECT_EQ(LastMessage(), "Unable to convert 5e6 to a timestamp: the time is outside the range of 32-bit time "
                             "ticks.\nRow 1, Column 0.");
}

// ---- Every reader ----

TEST_F(TextImportTest, LeadingByteOrderMarkIsPassedOver)
{
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        std::string text;
        ReaderKind pending;
        int names;
        const char* first; // the first variable's name
        size_t count;      // its values
    };
    const std::vector<Case> cases = {
        {bom + "1 2\n3 4\n", ReaderKind::TextColumns, 0, "Cont_01", 2},
        {bom + "sig1 sig2\n1 2\n", ReaderKind::TextColumns, 1, "sig1", 1},
        {bom + "sig1\tsig2\n0.5\t0.25\n", ReaderKind::TimestampTextFile, 0, "sig1", 1},
        {bom + "sig1 0.5 sig2 0.25 sig1 1.0", ReaderKind::TextPairs, 0, "sig1", 2},
        {bom, ReaderKind::TextPairs, 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        m_Text.m_FirstLineHoldsNames = c.names;
        auto doc = Import(c.text, c.pending);
        ASSERT_TRUE(doc) << c.text << Messages();
        const ParList& list = c.pending == ReaderKind::TextColumns ? doc->m_Continuous : doc->m_Neurons;
        if (!c.first) {
            EXPECT_TRUE(list.empty()) << c.text;
            continue;
        }
        ASSERT_FALSE(list.empty()) << c.text;
        EXPECT_EQ(list.front()->m_Name, c.first) << c.text;
        const size_t values = c.pending == ReaderKind::TextColumns ? list.front()->m_Samples.size()
                                                                : list.front()->m_Timestamps.size();
        EXPECT_EQ(values, c.count) << c.text;
        EXPECT_EQ(doc->m_Neurons.size() + doc->m_Continuous.size(), 2u) << c.text;
    }
}

// ---- Export ----

TEST_F(TextImportTest, ExportLayout)
{
    auto doc = EmptyDoc(1000.0);
    doc->m_Neurons = {Timestamps("n1", {1000, 2000, 3000}), Timestamps("n2", {1, 2, 3, 4, 5})};
    doc->m_Intervals = {Intervals("Trials", {0, 500}, {250, 750})};
    auto* cont = new CPar("lfp", PAR_CONTINUOUS);
    cont->m_Value = 1000.0;
    cont->m_Y = 100.0;
    cont->m_ADFactor = 0.5;
    cont->m_Timestamps = {0, 5000};
    cont->m_Ends = {0, 2, 3};
    cont->m_Samples = {2, 4, -6};
    doc->m_Continuous = {cont};

    const std::string path = PathOf("out.txt");
    ASSERT_EQ(SaveAsTextFile(*doc, path, CTextExportKinds{true, false, false, false, false}), 1);
    EXPECT_EQ(ReadBack(path), "n1\tn2\n"
                              "1.000000\t0.001000\n2.000000\t0.002000\n3.000000\t0.003000\n"
                              " \t0.004000\n \t0.005000");

    ASSERT_EQ(SaveAsTextFile(*doc, path, CTextExportKinds{false, false, true, false, true}), 1);
    EXPECT_EQ(ReadBack(path), "Trials_start\tTrials_end\tlfp_ts\tlfp_val\n"
                              "0.000000\t0.250000\t0.000000\t1.00000\n"
                              "0.500000\t0.750000\t0.010000\t2.00000\n"
                              " \t \t5.000000\t-3.00000");

    ASSERT_EQ(SaveAsTextFile(*doc, path, CTextExportKinds{false, true, false, false, false}), 1);
    EXPECT_EQ(ReadBack(path), ""); // no events: an empty file

    EXPECT_EQ(SaveAsTextFile(*doc, PathOf("missing/out.txt")), 0);
    EXPECT_EQ(LastMessage(), "Unable to open file " + PathOf("missing/out.txt") + ": No such file or directory.");
}

// A pipe or a character device takes the text as the other text exports
// write it (standard output that is a pipe, a FIFO that a process reads,
// /dev/null); what else is no regular file is refused with the reason every
// save gives.
TEST_F(TextImportTest, AnExportOntoAPipeIsWrittenAndOntoASocketOrFolderRefused)
{
    auto doc = EmptyDoc(1000.0);
    doc->m_Neurons = {Timestamps("n1", {10})};
    CFifoGuard fifo(PathOf("fifo.txt"));
    ASSERT_TRUE(fifo.Made());
    // A socket's path must be short: in a folder of its own under /tmp.
    char socketFolder[] = "/tmp/qel-sock-XXXXXX";
    ASSERT_NE(::mkdtemp(socketFolder), nullptr);
    const std::string socketPath = std::string(socketFolder) + "/s.sock";
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string folder = PathOf("folder");
    std::filesystem::create_directories(folder);
    const struct {
        std::string path;
        std::string message; // empty: written
    } cases[] = {{fifo.Path(), "Unable to save file " + fifo.Path() + ": it is a pipe that nothing reads."},
                 {socketPath, "Unable to save file " + socketPath + ": it is not a regular file."},
                 {folder, "Unable to save file " + folder + ": it is a folder."},
                 {"/dev/null", ""}};
    for (const auto& c : cases) {
        m_App.m_Messages.clear();
        EXPECT_EQ(SaveAsTextFile(*doc, c.path), c.message.empty() ? 1 : 0) << c.path;
        EXPECT_EQ(LastMessage(), c.message) << c.path;
    }
    // Standard output that is a pipe (/dev/stdout is /proc/self/fd/1), and a
    // FIFO that a process reads.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const int reader = ::open(fifo.Path().c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    for (const auto& [path, from] : {std::pair<std::string, int>{"/proc/self/fd/" + std::to_string(ends[1]), ends[0]},
                                     std::pair<std::string, int>{fifo.Path(), reader}}) {
        m_App.m_Messages.clear();
        EXPECT_EQ(SaveAsTextFile(*doc, path), 1) << path << ": " << LastMessage();
        char bytes[64] = {};
        EXPECT_GT(::read(from, bytes, sizeof bytes - 1), 0) << path;
        EXPECT_EQ(std::string(bytes), "n1\n0.010000") << path;
    }
    ::close(reader);
    ::close(ends[0]);
    ::close(ends[1]);
    ::close(sock);
    ::unlink(socketPath.c_str());
    ::rmdir(socketFolder);
    EXPECT_FALSE(fifo.Fired());
}

TEST_F(TextImportTest, ExportedTableImportsBack)
{
    auto doc = EmptyDoc(1000.0);
    doc->m_Neurons = {Timestamps("n1", {10, 20, 30}), Timestamps("n2", {5})};
    const std::string path = PathOf("table.txt");
    ASSERT_EQ(SaveAsTextFile(*doc, path), 1);
    auto back = Open(path, ReaderKind::TimestampTextFile);
    ASSERT_TRUE(back) << Messages();
    EXPECT_EQ(Find(back->m_Neurons, "n1")->m_Timestamps, (std::vector<int32_t>{10, 20, 30}));
    EXPECT_EQ(Find(back->m_Neurons, "n2")->m_Timestamps, (std::vector<int32_t>{5}));
}

} // namespace
