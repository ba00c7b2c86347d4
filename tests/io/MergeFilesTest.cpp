// Merging data files into one document: shifted and absolute times, joining
// namesakes, the stops, and the list rules.
#include "io/merge/MergeFiles.h"
#include "tests/io/ImportTestUtil.h"
#include "tests/io/NevFiles.h"

namespace {

// Builds small documents in memory, saves them as files, merges them and checks what the merged
// document holds. File makes a document with a chosen end tick, Save writes it out and gives back
// the path, and Merge puts the paths into the application's list and has a new document consume
// it. Range, Count and the inherited Find then look variables up by name. Merge options are read
// from the fixture's m_Options, so a test sets them before it calls Merge. The merged document is
// also reachable through a global pointer that successive merges share.
class MergeFilesTest : public ImportTest {
protected:
    // The documents of the test body are destroyed before the fixture, so the global pointer is
    // cleared here and the next test does not start with it.
    ~MergeFilesTest() override { SetMergedDocument(nullptr); }

    // Saves a document built by the test as a .qel file that opens with the
    // end tick it was given: its "AllFile" ends one tick before.
    std::string Save(const std::string& name, std::unique_ptr<CQelDoc> doc)
    {
        // The start and end ticks have to be final before Save. File(1000) gets an "AllFile" from
        // 0 to 999 and opens again with end tick 1000.
        doc->m_Intervals.push_back(Intervals("AllFile", {doc->m_StartTick}, {doc->m_EndTick - 1}, 40000.0));
        const std::string path = PathOf(name);
        EXPECT_EQ(doc->SaveToPath(path), 1) << Messages();
        return path;
    }
    // The frequency goes to both the document and its event, so a file of another tick unit needs
    // just the second argument.
    std::unique_ptr<CQelDoc> File(int32_t endTick, double frequency = 40000.0)
    {
        auto doc = EmptyDoc(frequency);
        doc->m_EndTick = endTick;
        // A timestamp, so the import adds no "StartStop" that moves the end.
        doc->m_Events = {Timestamps("Mark", {1}, frequency)};
        return doc;
    }
    // One fragment: m_Timestamps holds its start tick, and m_Ends holds a leading 0 and then the
    // running sample count at the end of the fragment. m_Y is the sampling rate, which decides
    // whether namesakes can be joined.
    static CPar* Continuous(const char* name, double rate, std::vector<int16_t> samples, int32_t start)
    {
        auto* v = new CPar(name, PAR_CONTINUOUS);
        v->m_Value = 40000.0;
        v->m_Y = rate;
        v->m_Timestamps = {start};
        // The size is read before the next line moves the samples away.
        v->m_Ends = {0, static_cast<int32_t>(samples.size())};
        v->m_Samples = std::move(samples);
        return v;
    }
    // Runs a merge as File > New does with a list pending.
    std::unique_ptr<CQelDoc> Merge(std::vector<std::string> files)
    {
        // The list is the only way the file names reach the document: OnNewDocument takes them
        // from the application, not as an argument.
        m_App.MergeFileList() = std::move(files);
        auto doc = std::make_unique<CQelDoc>();
        if (!doc->OnNewDocument(m_Options))
            return nullptr;
        // A successful merge leaves the global pointer on the new document and uses the list up,
        // so a later File > New would not merge again.
        EXPECT_EQ(GetMergedDocument(), doc.get());
        EXPECT_TRUE(m_App.MergeFileList().empty());
        return doc;
    }
    static int Count(const ParList& list, const char* name)
    {
        return static_cast<int>(std::count_if(list.begin(), list.end(), [name](const CPar* v) { return v->m_Name == name; }));
    }
    // Gives the start and end of an interval variable that holds exactly one interval. A missing
    // variable, or one with more intervals, gives -1 for both, which the tests use to show that a
    // file was not merged.
    static std::pair<int32_t, int32_t> Range(const CQelDoc& doc, const char* name)
    {
        for (const CPar* v : doc.m_Intervals)
            if (v->m_Name == name && v->m_Timestamps.size() == 1 && v->m_Ends.size() == 1)
                return {v->m_Timestamps[0], v->m_Ends[0]};
        return {-1, -1};
    }

    // A reference into m_Options, so a change made here is seen by the next Merge.
    CMergeOptions& m_Merge = m_Options.m_Merge;
};

TEST_F(MergeFilesTest, ShiftedFilesFollowEachOtherAfterTheGap)
{
    auto a = File(400000);
    a->m_Neurons = {Timestamps("sig001a", {100, 399000}, 40000.0)};
    // Replaces the "Mark" event that File put in; the neuron still gives the file a timestamp.
    a->m_Events = {Timestamps("Start", {50}, 40000.0)};
    a->m_Continuous = {Continuous("lfp", 1000.0, {1, 2, 3}, 0), Continuous("wide", 1000.0, {7}, 0)};
    auto b = File(200000);
    b->m_Neurons = {Timestamps("sig001a", {10, 20}, 40000.0), Timestamps("Start", {30}, 40000.0)};
    b->m_Continuous = {Continuous("lfp", 1000.0, {4, 5}, 0), Continuous("wide", 2000.0, {8}, 0)};
    auto doc = Merge({Save("a.qel", std::move(a)), Save("b.qel", std::move(b))});
    ASSERT_TRUE(doc) << Messages();

    EXPECT_EQ(Range(*doc, "File01"), std::make_pair(0, 400000));
    // The second file moves by the first one's end plus the gap: 400000 + 40000 = 440000, the gap
    // being one second at 40000 ticks per second. Its end is 440000 + 200000, and one tick more.
    EXPECT_EQ(Range(*doc, "File02"), std::make_pair(440000, 640001));
    // The list upkeep raises the end past File02's end (640001) and
    // stretches the first file's "AllFile" to one tick before it.
    EXPECT_EQ(doc->m_EndTick, 640002);
    EXPECT_EQ(Range(*doc, "AllFile"), std::make_pair(0, 640001));
    // Both files were saved with an "AllFile"; the merged document keeps a single one.
    EXPECT_EQ(Count(doc->m_Intervals, "AllFile"), 1);
    EXPECT_EQ(Find(doc->m_Neurons, "sig001a")->m_Timestamps,
              (std::vector<int32_t>{100, 399000, 440010, 440020}));
    // An event and a neuron of one name stay apart; the later gets a number.
    EXPECT_EQ(Find(doc->m_Events, "Start")->m_Timestamps, (std::vector<int32_t>{50}));
    ASSERT_TRUE(Find(doc->m_Neurons, "Start1"));
    EXPECT_EQ(Find(doc->m_Neurons, "Start1")->m_Timestamps, (std::vector<int32_t>{440030}));
    // Same rate: one variable of two fragments; another rate: a new variable.
    const CPar* lfp = Find(doc->m_Continuous, "lfp");
    ASSERT_TRUE(lfp);
    EXPECT_EQ(lfp->m_Samples, (std::vector<int16_t>{1, 2, 3, 4, 5}));
    // The joined variable has a start tick per fragment, the second moved by 440000. In m_Ends,
    // samples 0 to 2 belong to the first fragment and 3 to 4 to the second.
    EXPECT_EQ(lfp->m_Timestamps, (std::vector<int32_t>{0, 440000}));
    EXPECT_EQ(lfp->m_Ends, (std::vector<int32_t>{0, 3, 5}));
    EXPECT_TRUE(Find(doc->m_Continuous, "wide1"));
}

TEST_F(MergeFilesTest, AbsoluteTimesAndTheStops)
{
    // Without the shift, files keep their own ticks, so a file can only follow if its range begins
    // after the data merged so far.
    m_Merge.m_NoShift = 1;
    auto a = File(400000);
    a->m_Neurons = {Timestamps("n", {100}, 40000.0)};
    auto late = File(900000);
    late->m_StartTick = 500000;
    late->m_Neurons = {Timestamps("n", {600000}, 40000.0)};
    auto early = File(300000);
    early->m_Neurons = {Timestamps("x", {10}, 40000.0)};
    const std::string pa = Save("a.qel", std::move(a));
    const std::string pl = Save("late.qel", std::move(late));
    const std::string pe = Save("early.qel", std::move(early));

    auto doc = Merge({pa, pl});
    ASSERT_TRUE(doc);
    // 600000 stays as it was saved; a shifted merge would have added 440000 to it.
    EXPECT_EQ(Find(doc->m_Neurons, "n")->m_Timestamps, (std::vector<int32_t>{100, 600000}));
    EXPECT_EQ(Range(*doc, "File02"), std::make_pair(500000, 900000));

    // This file starts at 0, before the first one's end at 400000. It is refused with a message,
    // but the merge still succeeds with the first file's data alone.
    doc = Merge({pa, pe});
    ASSERT_TRUE(doc);
    EXPECT_NE(LastMessage().find("Unable to merge file early.qel.\n\nThe file time range should be after"),
              std::string::npos)
        << Messages();
    EXPECT_FALSE(Find(doc->m_Neurons, "x"));
    EXPECT_EQ(Range(*doc, "File01"), std::make_pair(0, 400000));

    // Shifting is on again, so the time range is no obstacle and the differing tick frequency,
    // 20000 against 40000, is what stops the merge.
    m_Merge.m_NoShift = 0;
    const std::string p20 = Save("b20.qel", File(1000, 20000.0));
    doc = Merge({pa, p20});
    ASSERT_TRUE(doc);
    EXPECT_EQ(LastMessage(), "Unable to merge files with different timestamp units.");
}

TEST_F(MergeFilesTest, ListRules)
{
    const std::string pa = Save("a.qel", File(1000));
    const std::string pb = Save("b.qel", File(1000));
    // A file that cannot be read leaves a gap in the numbering.
    auto doc = Merge({pa, PathOf("missing.qel"), pb});
    ASSERT_TRUE(doc);
    EXPECT_EQ(Range(*doc, "File01").first, 0);
    EXPECT_EQ(Range(*doc, "File02").first, -1);
    // The number follows the place in the list, while the shift counts only files that were read:
    // 1000 + 40000 = 41000, with no second gap for the missing file.
    EXPECT_EQ(Range(*doc, "File03"), std::make_pair(1000 + 40000, 1000 + 40000 + 1000 + 1));

    doc = Merge({pa});
    ASSERT_TRUE(doc);
    EXPECT_EQ(Range(*doc, "File01"), std::make_pair(0, 1000));

    // An unreadable first file fails the whole merge, unlike a later one. The pointer set by the
    // merge before must be gone too, and the list is emptied even on failure.
    m_App.MergeFileList() = {PathOf("missing.qel"), pa};
    auto failed = std::make_unique<CQelDoc>();
    EXPECT_EQ(failed->OnNewDocument(m_Options), 0);
    EXPECT_EQ(GetMergedDocument(), nullptr);
    EXPECT_TRUE(m_App.MergeFileList().empty());

    // Online pseudo paths are no files to merge.
    doc = Merge({pa, "/x/Plexon Server"});
    ASSERT_TRUE(doc);
    EXPECT_NE(LastMessage().find("online servers cannot be merged"), std::string::npos);
}

TEST_F(MergeFilesTest, ShiftsThatPassTheTickRangeStopBeforeAnythingMoves)
{
    // The shift itself, 2000000000 + 40000, still fits a 32-bit tick, but the spike at 300000000
    // would land on 2300040000, past the limit of 2147483647.
    auto a = File(2000000000);
    a->m_Neurons = {Timestamps("n", {5}, 40000.0)};
    auto b = File(400000000);
    b->m_Neurons = {Timestamps("n", {300000000}, 40000.0)};
    auto doc = Merge({Save("a.qel", std::move(a)), Save("b.qel", std::move(b))});
    ASSERT_TRUE(doc);
    EXPECT_NE(LastMessage().find("would pass the largest time tick"), std::string::npos) << Messages();
    // The first file's variable has no part of the second file's data, so the range is checked
    // before anything is joined.
    EXPECT_EQ(Find(doc->m_Neurons, "n")->m_Timestamps, (std::vector<int32_t>{5}));
    EXPECT_EQ(Range(*doc, "File02").first, -1);
}

TEST_F(MergeFilesTest, MismatchedWaveformsAndMarkersStayApart)
{
    auto wave = [](const char* name, int ppw, double factor) {
        auto* v = new CPar(name, PAR_WAVEFORMS);
        v->m_Value = 40000.0;
        v->m_Y = 40000.0;
        v->m_PointsPerWave = ppw;
        v->m_ADFactor = factor;
        v->m_Timestamps = {10};
        // One timestamp needs m_PointsPerWave samples, so the sample count must equal timestamps
        // times points.
        v->m_Samples.assign(static_cast<size_t>(ppw), 1);
        return v;
    };
    // The single field holds one string per timestamp. The name of the field is what differs
    // between the two "m" markers.
    auto marker = [](const char* name, const char* field) {
        auto* v = new CPar(name, 40000.0, 0);
        v->m_Timestamps = {20};
        auto* f = new CPar(field, 0, 0.0, 1.0, 0);
        f->m_Strings = {"v"};
        v->m_SubValues.push_back(f);
        return v;
    };
    // Each kind has one pair that matches and one that does not: "w" has 4 points against 8, and
    // "m" has the field "code" against "other".
    auto a = File(1000);
    a->m_Waveforms = {wave("w", 4, 0.5), wave("same", 4, 0.5)};
    a->m_Markers = {marker("m", "code"), marker("k", "code")};
    auto b = File(1000);
    b->m_Waveforms = {wave("w", 8, 0.5), wave("same", 4, 0.5)};
    b->m_Markers = {marker("m", "other"), marker("k", "code")};
    auto doc = Merge({Save("a.qel", std::move(a)), Save("b.qel", std::move(b))});
    ASSERT_TRUE(doc) << Messages();
    EXPECT_TRUE(Find(doc->m_Waveforms, "w1"));
    // The files end at tick 1000, so the shift is 1000 + 40000 = 41000 and the second wave moves
    // from 10 to 41010.
    EXPECT_EQ(Find(doc->m_Waveforms, "same")->m_Timestamps, (std::vector<int32_t>{10, 41010}));
    EXPECT_EQ(Find(doc->m_Waveforms, "same")->m_Samples.size(), 8u);
    EXPECT_TRUE(Find(doc->m_Markers, "m1"));
    EXPECT_EQ(Find(doc->m_Markers, "k")->m_SubValues.at(0)->m_Strings, (std::vector<std::string>{"v", "v"}));
}

TEST_F(MergeFilesTest, MapListsGoInStartTimeOrder)
{
    std::vector<std::string> files;
    for (double start : {10.0, 5.0, 7.0}) {
        CBinaryFileBuilder b;
        b.UInt8(0).UInt8(0).UInt8('h').PadTo(20);
        // The start time sits at byte 20, right after the padding. The three files are f10, f5 and
        // f7, so neither list order nor name order gives the expected result.
        b.Double(start).PadTo(60);
        files.push_back(Write(FormatString("f%g.map", start), b));
    }
    // The first path gets an upper-case extension, and the file is written again under that name
    // for file systems that tell the two apart.
    files[0] = files[0].substr(0, files[0].size() - 4) + ".MAP";
    Write("f10.MAP", [] {
        CBinaryFileBuilder b;
        b.UInt8(0).UInt8(0).UInt8('h').PadTo(20);
        b.Double(10.0).PadTo(60);
        return b;
    }());
    EXPECT_TRUE(OrderMergeListByStartTime(files));
    EXPECT_EQ(files, (std::vector<std::string>{PathOf("f5.map"), PathOf("f7.map"), PathOf("f10.MAP")}));

    // A file that cannot be opened makes the ordering fail, and the message names its path.
    std::vector<std::string> missing = {PathOf("f10.MAP"), PathOf("none.map")};
    EXPECT_FALSE(OrderMergeListByStartTime(missing));
    EXPECT_EQ(LastMessage(), "Unable to open file " + PathOf("none.map"));
}

// A file of a merge that holds no data adds nothing to the merged
// document, which holds the other file's data: a note says that of the
// file, first or later, and nothing of an empty document. A file whose
// data an option left out says which option.
TEST_F(MergeFilesTest, AFileWithoutDataAddsNothingAndTheReportSaysSo)
{
    NevTestFile full;
    full.Neural(100, 1, 1).Neural(200, 1, 1);
    const std::string data = Write("data.nev", full.Build());
    const std::string header = Write("header.nev", NevTestFile().Build());
    NevTestFile unsorted;
    unsorted.Neural(100, 1, 0);
    const std::string leftOut = Write("unsorted.nev", unsorted.Build());
    // Affects only the spike of unit 0 in the last merge; the spikes of data.nev have unit 1 and
    // are still imported.
    m_Options.m_Nev.m_ImpUnsorted = 0;
    // Both orders are run because the first file is treated specially: one that is readable but
    // empty must not fail the merge as an unreadable one does.
    for (const auto& files : {std::vector<std::string>{data, header}, std::vector<std::string>{header, data}}) {
        SCOPED_TRACE(files.front());
        // Errors and messages pile up over merges, and the checks below count those of one merge.
        m_Host.m_DataErrors.clear();
        m_App.m_Messages.clear();
        auto doc = Merge(files);
        ASSERT_TRUE(doc) << Messages();
        EXPECT_EQ(doc->m_Neurons.size(), 1u);
        // front() on an empty list is not reached, since the streamed text is evaluated only when
        // the check fails.
        EXPECT_TRUE(m_Host.m_DataErrors.empty()) << m_Host.m_DataErrors.front();
        ASSERT_EQ(m_App.m_Messages.size(), 1u) << Messages();
        EXPECT_EQ(m_App.m_Messages[0].icon, kIconInformation);
        EXPECT_EQ(m_App.m_Messages[0].text, "File header.nev holds no data and adds nothing to the merged document.");
    }
    m_Host.m_DataErrors.clear();
    m_App.m_Messages.clear();
    auto doc = Merge({data, leftOut});
    ASSERT_TRUE(doc) << Messages();
    EXPECT_EQ(doc->m_Neurons.size(), 1u);
    EXPECT_TRUE(m_Host.m_DataErrors.empty()) << m_Host.m_DataErrors.front();
    ASSERT_EQ(m_App.m_Messages.size(), 1u) << Messages();
    EXPECT_EQ(m_App.m_Messages[0].text, "Notes on file " + leftOut +
                                            ":\n\nThe file holds data, but the import option \"Import Unsorted "
                                            "Units (unit = 0)\" in View > Data Import Options > Cyberkinetics Files "
                                            "left all of it out.");
}

} // namespace
