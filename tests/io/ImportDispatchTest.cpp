// The way a file reaches its reader: the extension table, the type codes,
// the type question, and the helpers every reader shares.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>

#include "ImportTestUtil.h"
#include "tests/support/PlexonFiles.h"
#include "tests/io/Spike2Files.h"
#include "tests/io/NevFiles.h"
#include "tests/io/NeuralynxFiles.h"
#include "io/import/ImportFileType.h"
#include "io/import/ImportHelpers.h"
#include "platform/AppServices.h"

namespace {

TEST(ImportTables, TheDefaultExtensionTable)
{
    const std::vector<FileAssoc> expected = {
        {"QEL", 0},  {"PLX", 1},  {"DDT", 2},  {"ACT", 8},  {"EDT", 8},  {"DAT", 8},  {"CUT", 8},  {"UFF", 8},
        {"SMR", 10}, {"MCD", 11}, {"NEV", 9},  {"T", 12},   {"SPK", 24}, {"MAP", 3},  {"ISI", 4},  {"NDA", 5},
        {"MAT", 6},  {"LSM", 7},  {"ITC", 23}, {"TXT", 22}, {"PRM", 19}, {"NTT", 13}, {"NST", 14}, {"NSE", 15},
        {"NCS", 16}, {"NVT", 17}, {"STR", 25}, {"NTS", 26}, {"ABF", 27}};
    // The extensions of a newer reader follow these, marked added later
    // (platform/FileTypeCodes.h checks that); these keep their places and codes.
    const std::vector<FileAssoc> table = DefaultFileAssociations();
    // Asserted and not merely expected, because the comparison below takes as many entries from
    // the table as expected holds and would run past the end of a shorter one.
    ASSERT_GE(table.size(), expected.size());
    // The comparison is in order, so a moved entry fails as well as a changed code. Entries behind
    // the expected ones are not compared here.
    EXPECT_EQ(std::vector<FileAssoc>(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(expected.size())),
              expected);
    // Runs over the whole table, including the entries behind the expected ones: an extension
    // whose code had no reader would lead nowhere.
    for (const FileAssoc& entry : table)
        EXPECT_NE(ReaderOfFileType(entry.m_ImportFileType), ReaderKind::None) << entry.m_Extension;
}

TEST(ImportTables, TypeNamesInCodeOrder)
{
    const std::vector<std::string>& names = ImportFileTypeNames();
    // The names are indexed by type code, so a missing or extra name would shift those after it.
    // The assertion also keeps the lookups below inside the vector.
    ASSERT_EQ(names.size(), static_cast<size_t>(kImportFileTypeCount));
    // A sample of codes, not the full list. Several codes may share one reader, as 13 and 26 do,
    // while 19 and 20 have similar names but different readers.
    const struct {
        int code;
        const char* name;
        ReaderKind reader;
    } spots[] = {{0, "Velmora Data File", ReaderKind::OwnFormat},
                 {1, "Plexon .PLX File", ReaderKind::Plx},
                 {2, "Plexon .DDT File", ReaderKind::PlexonDdt},
                 {7, "Alpha Omega .LSM File", ReaderKind::FileList},
                 {8, "DataWave File", ReaderKind::WorkBenchAct},
                 {13, "Neuralynx Tetrode File (.NTT)", ReaderKind::Neuralynx},
                 {19, "RCE 12-bit File", ReaderKind::DatamaxPrm},
                 {20, "RCE 16-bit File", ReaderKind::DatamaxDat},
                 {22, "Text File (pairs <channel> <timestamp>)", ReaderKind::TextPairs},
                 {24, "Plexon .SPK File", ReaderKind::PlexonSpk},
                 {25, "Stranger .STR File", ReaderKind::StrangerFile},
                 {26, "Neuralynx Timestamp File (.NTS)", ReaderKind::Neuralynx},
                 {27, "Axon Instruments ABF File", ReaderKind::Abf}};
    for (const auto& spot : spots) {
        EXPECT_EQ(names[static_cast<size_t>(spot.code)], spot.name);
        EXPECT_EQ(ReaderOfFileType(spot.code), spot.reader) << spot.code;
    }
    // The first code below and the first above the valid range give None, so callers can pass a
    // code on without checking it first.
    EXPECT_EQ(ReaderOfFileType(-1), ReaderKind::None);
    EXPECT_EQ(ReaderOfFileType(kImportFileTypeCount), ReaderKind::None);
}

TEST(ImportHelpers, LabelToVariableName)
{
    // Blanks, colons and number signs are dropped; other characters that are not letters, digits
    // or underscores become an underscore. The rule works on bytes: the accented letter is two
    // bytes in UTF-8 and gives two underscores.
    const std::pair<const char*, const char*> cases[] = {{"Ch #1: left-eye", "Ch1left_eye"},
                                                         {"", ""},
                                                         {"a b:c#d", "abcd"},
                                                         {"x.y/z", "x_y_z"},
                                                         {"caf\xC3\xA9", "caf__"},
                                                         {"Unit_3", "Unit_3"}};
    for (auto [label, name] : cases)
        EXPECT_EQ(LabelToVariableName(label), name) << label;
}

TEST(ImportHelpers, ProblemTextStopsNearEightThousandCharacters)
{
    // Ten characters below 8000, so there is still room by the rule, and the line is added whole
    // although it carries the text past the limit. The closing line follows at once.
    std::string text(7990, 'x');
    AddTimestampOverflowError(text, 3, 1234);
    const std::string line = "Timestamp for channel 3 at file position 1234 exceeds 2147483647 and cannot be imported\r\n";
    EXPECT_EQ(text, std::string(7990, 'x') + line + "More errors during file import...");
    // From here on the text is over the limit, and both functions must leave it as it is.
    // Otherwise a badly damaged file would add the closing line again and again.
    const std::string full = text;
    AddTimestampOverflowError(text, 4, 5);
    AddProblemLine(text, "another\r\n");
    EXPECT_EQ(text, full);

    std::string small;
    // The file position is larger than 32 bits can hold and must be printed in full.
    AddTimestampOverflowError(small, 7, 5000000000LL);
    EXPECT_EQ(small, "Timestamp for channel 7 at file position 5000000000 exceeds 2147483647 and cannot be imported\r\n");
    // At 7,999 characters a line is still added.
    std::string edge(7999, 'y');
    AddProblemLine(edge, "z\r\n");
    EXPECT_EQ(edge, std::string(7999, 'y') + "z\r\nMore errors during file import...");
}

// Adds nothing to ImportTest but a suite name of its own.
class DispatchTest : public ImportTest {};

TEST_F(DispatchTest, IsNevFile)
{
    // A file needs the extension, in upper or lower case, the eight-byte mark at its start and at
    // least one byte more. Each of the refused files lacks one of these, so each condition is
    // tested by itself.
    const std::string nev = Write("a.nev", "NEURALEV and more");
    const std::string upper = Write("B.NEV", "NEURALEV and more");
    const std::string other = Write("c.nev", "NEURALYNX event file");
    const std::string exact = Write("d.nev", "NEURALEV");
    const std::string wrongExt = Write("e.dat", "NEURALEV and more");
    EXPECT_TRUE(IsNevFile(nev));
    EXPECT_TRUE(IsNevFile(upper));
    EXPECT_FALSE(IsNevFile(other));
    EXPECT_FALSE(IsNevFile(exact)); // not longer than 8 bytes
    EXPECT_FALSE(IsNevFile(wrongExt));
    // A file that cannot be opened is simply not a NEV file; the caller gets false and needs no
    // check of its own.
    EXPECT_FALSE(IsNevFile(PathOf("missing.nev")));
}

TEST_F(DispatchTest, ExtensionsReachThePlexonReaders)
{
    PlxTestFile plx;
    plx.Spike(10, 1, 1);
    DdtTestFile ddt;
    ddt.samples = {1, 2};
    SpkTestFile spk;
    spk.Ver().Int(101, {SpkTestFile::TimeWord(1), SpkTestFile::SpikeWord(2, 3)});
    auto a = Open(Write("a.plx", plx.Build()));
    // The mixed case in this name and the upper case in d.SPK show that the table's upper-case
    // extensions match any spelling.
    auto b = Open(Write("b.Plx", plx.Build()));
    auto c = Open(Write("c.ddt", ddt.Build()));
    auto d = Open(Write("d.SPK", spk.bytes));
    ASSERT_TRUE(a && b && c && d) << Messages();
    EXPECT_EQ(Names(a->m_Neurons), std::vector<std::string>{"sig001a"});
    EXPECT_EQ(Names(b->m_Neurons), std::vector<std::string>{"sig001a"});
    EXPECT_EQ(Names(c->m_Continuous), (std::vector<std::string>{"Ch01", "Ch02"}));
    EXPECT_EQ(Names(d->m_Neurons), std::vector<std::string>{"Chan02"});
    // The import commands: PLX for anything but .ddt, SPK by its code.
    auto e = Open(Write("e.dat", plx.Build()), 5);
    auto f = Open(Write("f.xyz", spk.bytes), 4);
    ASSERT_TRUE(e && f) << Messages();
    EXPECT_EQ(Names(e->m_Neurons), std::vector<std::string>{"sig001a"});
    EXPECT_EQ(Names(f->m_Neurons), std::vector<std::string>{"Chan02"});
    // The code of an import command is used up by the opening. If it stayed, the next file opened
    // in the plain way would go to the wrong reader.
    EXPECT_EQ(m_App.GetPendingImportType(), 0);
}

TEST_F(DispatchTest, TheTypeQuestionForAnUnknownFile)
{
    PlxTestFile plx;
    plx.Spike(10, 1, 2);
    const std::string path = Write("recording.unknown", plx.Build());
    std::vector<std::string> asked;
    int answer = 1;
    // The callback holds references to asked and answer, so the test can change the answer between
    // openings. It is kept outside the fixture and has to be taken out again before these locals
    // go away, which the empty one at the end does.
    SetFileTypeAsker([&](const std::string& p) {
        asked.push_back(p);
        return answer;
    });
    auto doc = Open(path);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_EQ(asked, std::vector<std::string>{path});
    EXPECT_EQ(Names(doc->m_Neurons), std::vector<std::string>{"sig001b"});

    // Cancel: no document and no message.
    answer = -1;
    // The messages are cleared so that the check for silence covers this opening alone.
    m_App.m_Messages.clear();
    EXPECT_EQ(Open(path), nullptr);
    EXPECT_TRUE(m_App.m_Messages.empty());

    // A type that cannot be read here says so.
    answer = 11; // MCS File
    EXPECT_EQ(Open(path), nullptr);
    EXPECT_EQ(LastMessage(), "Multi Channel Systems .mcd files cannot be read on this platform.");

    // Another pending code reads the magic first, then asks.
    answer = 1; // Plexon .PLX File
    asked.clear();
    ASSERT_TRUE(Open(path, 6 + 100));
    // The question came once although a command's code was set, and that code is used up
    // afterwards too.
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(m_App.GetPendingImportType(), 0);

    SetFileTypeAsker({});
    // With nobody to ask, the opening ends in a message that names the path.
    EXPECT_EQ(Open(path), nullptr);
    EXPECT_EQ(LastMessage(), "Velmora unable to determine the type of the file:\n" + path);
}

TEST_F(DispatchTest, NobodyIsAskedWhileAScriptOrAnotherProgramWaits)
{
    PlxTestFile plx;
    plx.Spike(10, 1, 2);
    // The bytes are a good PLX file and the callback would answer with that type, so the file
    // would open if the question were asked. Getting no document shows that it was not.
    const std::string path = Write("cols.csv", plx.Build());
    int asked = 0;
    SetFileTypeAsker([&](const std::string&) {
        ++asked;
        return 1;
    });
    struct Case {
        int scripts;
        bool automation;
    };
    // Either condition alone must be enough to hold the question back, so they are tried one at a
    // time. A question would leave the script or the calling program waiting for an answer that
    // nobody gives.
    for (const Case c : {Case{1, false}, Case{0, true}}) {
        m_App.m_RunningScripts = c.scripts;
        m_App.m_AutomationCallActive = c.automation;
        m_App.m_Messages.clear();
        EXPECT_EQ(Open(path), nullptr);
        EXPECT_EQ(LastMessage(), "Velmora cannot tell the type of the file " + path +
                                     " from its extension; open it from the File menu to choose a type.");
    }
    EXPECT_EQ(asked, 0);
    // Both conditions are lifted before the next part. Otherwise they would explain why nobody is
    // asked, and the count of 0 would say nothing about the file's mark.
    m_App.m_RunningScripts = 0;
    m_App.m_AutomationCallActive = false;

    // A 64-bit Spike2 file says what it is under any name, and asks nothing.
    const std::string smrx = Write("rec.smrx", std::string("S64pl\0", 6) + std::string(600, '\x01'));
    const std::string renamed = Write("rec.anything", std::string("S64pl\0", 6) + std::string(600, '\x01'));
    for (const std::string& file : {smrx, renamed}) {
        EXPECT_EQ(Open(file), nullptr);
        EXPECT_NE(LastMessage().find("This is a 64-bit Spike2 file (.smrx format)"), std::string::npos)
            << LastMessage();
    }
    EXPECT_EQ(asked, 0);
    SetFileTypeAsker({});
}

// The mark is looked for before an extension's reader or an import command's
// reader runs: each of these once said only what its own reader missed.
TEST_F(DispatchTest, SixtyFourBitSpike2FilesSaySoUnderEveryName)
{
    const std::string smrx = std::string("S64pl\0", 6) + std::string(600, '\x01');
    for (const char* name : {"rec.txt", "rec.plx", "rec.abf", "rec.qel", "rec.dat", "rec.nev", "rec.mat", "rec.ncs",
                             "rec.spk", "rec.ddt", "rec.1", "rec.001"}) {
        m_App.m_Messages.clear();
        EXPECT_EQ(Open(Write(name, smrx)), nullptr) << name;
        EXPECT_NE(LastMessage().find("This is a 64-bit Spike2 file (.smrx format)"), std::string::npos)
            << name << ": " << LastMessage();
        // Exactly one message: the reader that belongs to the extension must not run afterwards
        // and add a complaint of its own.
        EXPECT_EQ(m_App.m_Messages.size(), 1u) << name << ": " << Messages();
    }
    m_App.m_Messages.clear();
    // Names the reader outright, as an import command does, and the mark still comes first.
    EXPECT_EQ(Open(Write("rec.bin", smrx), ReaderKind::Plx), nullptr);
    EXPECT_NE(LastMessage().find("This is a 64-bit Spike2 file"), std::string::npos) << LastMessage();

    // A text file whose first channel is named S64 stays a text file, also
    // when it ends with a DOS end-of-file byte, a form feed or a zero.
    for (const char* channel : {"S64", "S640", "S64_a"}) {
        // The last ending is built from a count and a character because a literal holding just a
        // zero byte would become an empty string.
        for (const std::string& end : {std::string(), std::string("\x1A"), std::string("\x0C"), std::string(1, '\0')}) {
            m_App.m_Messages.clear();
            const std::string text = std::string(channel) + " 0.5\r\n" + channel + " 1.25\r\nother 2\r\n" + end;
            const auto doc = Open(Write("pairs.txt", text));
            ASSERT_TRUE(doc) << channel << " " << end.size() << ": " << Messages();
            // The channel may be stored among the neurons or the events. This test does not care
            // which, so it looks in both.
            const CPar* v = Find(doc->m_Neurons, channel);
            if (!v)
                v = Find(doc->m_Events, channel);
            ASSERT_TRUE(v) << channel << " " << end.size() << ": " << Messages();
            // The times 0.5 and 1.25. The byte at the end of the file must not add a third or make
            // the last line unreadable.
            EXPECT_EQ(v->m_Timestamps.size(), 2u) << channel;
        }
    }
}

TEST_F(DispatchTest, InstruTechFilesAreRefused)
{
    EXPECT_EQ(Open(Write("x.itc", "ITC DATA")), nullptr);
    // rfind with position 0 returns 0 only if the message starts with this text. What follows it
    // is not compared.
    EXPECT_EQ(LastMessage().rfind("Import of Instrutech files is not supported in this version of Velmora.\n"
                                  "Please contact Velmora technical support ",
                                  0),
              0u);
    // The same bytes under an extension of another reader, sent by the command's code. The code
    // decides, so the refusal is the same.
    EXPECT_EQ(Open(Write("y.dat", "ITC DATA"), 16), nullptr);
    // The messages were not cleared in between: one from each of the two openings.
    EXPECT_EQ(m_App.m_Messages.size(), 2u);
}

TEST_F(DispatchTest, TypeCodesOutsideTheTableReadNothing)
{
    // Calls ImportFile directly, because the extension table yields valid codes and would not lead
    // to the ones tried here.
    CQelDoc doc;
    const std::string path = Write("x.plx", PlxTestFile().Build());
    EXPECT_EQ(doc.ImportFile(path, kImportFileTypeCount, m_Options), 0);
    EXPECT_EQ(doc.ImportFile(path, -1, m_Options), 0);
    EXPECT_TRUE(m_App.m_Messages.empty());
    // The same path with a valid code succeeds, so the two refusals above were due to the code and
    // not to the file.
    EXPECT_EQ(doc.ImportFile(path, 1, m_Options), 1);
}

// A file that holds nothing but its header opens as an empty document, and
// a note says that the file holds no data, whatever its reader: nothing was
// repaired, so no report of repaired data says it.
TEST_F(ImportTest, AFileOfOnlyItsHeaderOpensEmptyAndSaysItHoldsNoData)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"header.nev", NevTestFile().Build().Str()},
        {"header.plx", PlxTestFile().Build().Str()},
        {"header.smr",
         [] {
             // Built in a lambda that is called on the spot, because this file needs several
             // statements and the table entry wants one value.
             SmrTestFile f;
             SmrTestChannel eeg;
             eeg.title = "EEG";
             f.channels.push_back(eeg); // a channel header, no block
             return f.Build().Str();
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Host.m_DataErrors.clear();
        m_App.m_Messages.clear();
        auto doc = Open(Write(c.name, c.bytes));
        ASSERT_TRUE(doc) << Messages();
        EXPECT_TRUE(doc->m_Neurons.empty());
        EXPECT_TRUE(doc->m_Continuous.empty());
        // The text after << is evaluated only when the expectation fails, so front() is not called
        // on an empty list.
        EXPECT_TRUE(m_Host.m_DataErrors.empty()) << m_Host.m_DataErrors.front();
        ASSERT_EQ(m_App.m_Messages.size(), 1u);
        // Shown as information and not as an error, since the file was read as it should be.
        EXPECT_EQ(m_App.m_Messages[0].icon, kIconInformation);
        EXPECT_EQ(m_App.m_Messages[0].text, std::string("File ") + c.name + " holds no data: the document is empty.");
    }
}

// A file whose data the import options left all out holds data: a note
// names the options and the page that holds them, and no report says that
// the file holds no data. With the options on, the same file opens with its
// data and without a word.
TEST_F(ImportTest, AFileWhoseDataTheOptionsLeftOutNamesTheOptions)
{
    const std::string view = " in View > Data Import Options > ";
    NevTestFile unsorted;
    // The last argument is the unit, and 0 means unsorted. With nothing but such spikes in the
    // file, turning the option off leaves nothing to import.
    unsorted.Neural(100, 1, 0).Neural(200, 2, 0);
    SmrTestFile smr;
    smr.channels.resize(1);
    smr.channels[0].kind = 1;
    smr.channels[0].title = "EEG";
    smr.channels[0].Samples(0, {1, 2, 3});
    LynxFile csc;
    csc.header = "######## Neuralynx\r\n-SamplingFrequency 512\r\n";
    csc.Csc(0, 0, 512, 512);
    LynxFile tt;
    tt.header = "######## Neuralynx\r\n-SamplingFrequency 32000\r\n";
    tt.Spike(4, 1000000, 0);
    tt.Spike(4, 1000100, 0);
    PlxTestFile plxUnsorted;
    plxUnsorted.dsp = {{"DSP001", 1, 0}};
    plxUnsorted.Spike(100, 1, 0);
    plxUnsorted.Spike(200, 1, 0);
    // Copied after both spikes were added, so this file holds unsorted spikes and a continuous
    // channel. Either kind would keep the document from being empty, so both options have to be
    // off and the note has to name both.
    PlxTestFile plxBoth = plxUnsorted;
    plxBoth.slow = {{"AD01", 1, 1000, 5, 1000}};
    plxBoth.Continuous(160, 1, {10, 11, 12, 13});
    LynxFile events;
    events.header = "######## Neuralynx\r\n";
    struct Case {
        const char* name; // in a folder of its own
        std::string bytes;
        // Sets the options of the case to 0 or 1 and touches no others.
        std::function<void(ImportOptions&, int)> set;
        // Begins with a blank and with option or options, so that it fits straight into the
        // sentence of the note.
        std::string named;
        std::string besideEvents; // an event file of its header alone beside it
    };
    const Case cases[] = {
        {"unsorted.nev", unsorted.Build().Str(), [](ImportOptions& o, int on) { o.m_Nev.m_ImpUnsorted = on; },
         " option \"Import Unsorted Units (unit = 0)\"" + view + "Cyberkinetics Files", {}},
        {"eeg.smr", smr.Build().Str(), [](ImportOptions& o, int on) { o.m_Spike2.m_ImpAdc = on; },
         " option \"Import Continuously Recorded Channels\"" + view + "CED Files", {}},
        {"TestFile.Ncs", csc.Build().Str(), [](ImportOptions& o, int on) { o.m_Neuralynx.m_ImpAdc = on; },
         " option \"Import Continuously Recorded Channels\"" + view + "Neuralynx Files", {}},
        {"CSC1.ncs", csc.Build().Str(), [](ImportOptions& o, int on) { o.m_Neuralynx.m_ImpAdc = on; },
         " option \"Import Continuously Recorded Channels\"" + view + "Neuralynx Files", events.Build().Str()},
        {"TT1.ntt", tt.Build().Str(), [](ImportOptions& o, int on) { o.m_Neuralynx.m_LynxImpZero = on; },
         " option \"Import Unsorted Units (Cluster = 0)\"" + view + "Neuralynx Files", {}},
        {"unsorted.plx", plxUnsorted.Build().Str(), [](ImportOptions& o, int on) { o.m_Plexon.m_Unsorted = on; },
         " option \"Import Unsorted Units\"" + view + "Plexon Files", {}},
        {"both.plx", plxBoth.Build().Str(),
         [](ImportOptions& o, int on) {
             o.m_Plexon.m_Unsorted = on;
             o.m_Plexon.m_ImpSlow = on;
         },
         " options \"Import Unsorted Units\" and \"Import Continuously Recorded Channels\"" + view + "Plexon Files",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folders keep the event file of one case out of the sight of the others. The .ncs
        // data are tried both without and with such a neighbour, and the note must be the same.
        std::filesystem::create_directories(m_Dir / c.name);
        const std::string path = Write(std::string(c.name) + "/" + c.name, c.bytes);
        if (!c.besideEvents.empty())
            Write(std::string(c.name) + "/Events.nev", c.besideEvents);
        // The same path is opened twice, first with the options off and then on, so nothing but
        // the options can explain the difference.
        for (const int on : {0, 1}) {
            SCOPED_TRACE(on ? "options on" : "options off");
            // Starts from the defaults on each pass, so a setting of an earlier case cannot carry
            // over.
            m_Options = ImportOptions();
            c.set(m_Options, on);
            m_App.m_Messages.clear();
            m_Host.m_DataErrors.clear();
            auto doc = Open(path);
            ASSERT_TRUE(doc) << Messages();
            EXPECT_TRUE(m_Host.m_DataErrors.empty()) << m_Host.m_DataErrors.front();
            const bool empty = doc->m_Neurons.empty() && doc->m_Continuous.empty();
            if (on) {
                EXPECT_FALSE(empty);
                // With the options on there must be no note at all, not even one about other data
                // left out.
                EXPECT_TRUE(m_App.m_Messages.empty()) << Messages();
                continue;
            }
            EXPECT_TRUE(empty);
            ASSERT_EQ(m_App.m_Messages.size(), 1u) << Messages();
            // The note is compared whole and names the full path, unlike the note on a file
            // without data, which gives the file name alone.
            EXPECT_EQ(m_App.m_Messages[0].text,
                      "Notes on file " + path + ":\n\nThe file holds data, but the import" + c.named +
                          " left all of it out.");
        }
    }
}

// A Neuralynx event file of its header alone and a text file of one line of
// names open without a word: the one has a marker, the other its variables.
TEST_F(ImportTest, AnEventFileOfItsHeaderAndATextFileOfNamesOpenWithoutAWord)
{
    LynxFile ev;
    ev.header = "######## Neuralynx\r\n";
    std::filesystem::create_directories(m_Dir / "events");
    const std::string events = Write("events/Events.nev", ev.Build());
    // One name and no timestamp: the variable exists but is empty. That must not count as a file
    // without data, or the note tested above would appear.
    const std::string name = Write("name.txt", std::string("unit1\r\n"));
    const std::string names = Write("names.txt", std::string("unit1\tunit2\r\n"));
    // The event file by the Neuralynx import command: by its extension a
    // .nev file goes to the Cyberkinetics reader. The text files as pairs
    // (by their extension) and as a table of timestamps.
    for (const auto& [path, reader] : {std::pair{events, ReaderKind::Neuralynx}, std::pair{name, ReaderKind::None},
                                       std::pair{names, ReaderKind::TimestampTextFile}}) {
        SCOPED_TRACE(path);
        // Cleared on each pass, so that a message is blamed on the file named by the trace.
        m_App.m_Messages.clear();
        m_Host.m_DataErrors.clear();
        auto doc = Open(path, reader);
        ASSERT_TRUE(doc) << Messages();
        EXPECT_TRUE(m_App.m_Messages.empty()) << Messages();
        EXPECT_TRUE(m_Host.m_DataErrors.empty()) << m_Host.m_DataErrors.front();
    }
}

} // namespace
