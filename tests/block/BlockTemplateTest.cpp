#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "analyses/AnalysisTypes.h"
#include "analyses/ParameterList.h"
#include "analyses/ParameterNames.h"
#include "block/PageFile.h"
#include "graphics/Graph.h"
#include "graphics/Text.h"
#include "platform/Archive.h"
#include "platform/MemoryStatus.h"
#include "tests/block/BlockFixture.h"
#include "tests/document/ByteBuilder.h"
#include "tests/support/RoomForSnapshots.h"
#include "tests/support/cache/TestCache.h"

namespace {

std::vector<unsigned char> Store(CBlock& block, int fullState = 0)
{
    std::vector<unsigned char> bytes;
    g_bSerializeFullState = fullState;
    CArchive ar(CArchive::store, bytes);
    block.Serialize(ar);
    ar.Close();
    g_bSerializeFullState = 0;
    return bytes;
}

void Load(CBlock& block, const std::vector<unsigned char>& bytes, int fullState = 0)
{
    g_bSerializeFullState = fullState;
    try {
        CArchive ar(bytes.data(), bytes.size());
        block.Serialize(ar);
    } catch (...) {
        g_bSerializeFullState = 0;
        throw;
    }
    g_bSerializeFullState = 0;
}

// Where two streams first differ, for readable failures.
std::string FirstDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    const auto [x, y] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (x == a.end() && y == b.end())
        return "same";
    return "differ at byte " + std::to_string(x - a.begin()) + " of " + std::to_string(a.size()) + "/" +
           std::to_string(b.size());
}

std::vector<unsigned char> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class BlockTemplateTest : public BlockTest {
protected:
    BlockTemplateTest()
    {
        m_Dir = TestDiskFolder(std::string("template-test-") +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        CBlock::SetSnapshotFolder(m_Dir.string() + "/", 77);
    }
    ~BlockTemplateTest() override { std::filesystem::remove_all(m_Dir); }
    std::string PathOf(const char* name) const { return (m_Dir / name).string(); }
    // A block of the fake analysis with its undo snapshots on, computed
    // once with two graphs; null when that computation failed.
    std::unique_ptr<CBlock> ComputedBlockWithSnapshots()
    {
        UseFakeAnalysis(0);
        FakeGraphs(2);
        auto block = MakeBlock(0);
        block->m_SnapshotsEnabled = 1;
        if (block->Recalculate() != 1)
            block.reset();
        return block;
    }
    // A block of the rate histogram over `vars`, its undo snapshots on,
    // computed once, the test's messages and stops cleared first.
    std::unique_ptr<CBlock> RateBlockWithSnapshots(std::vector<CPar*> vars)
    {
        m_App.m_Messages.clear();
        m_App.m_CancelOnPump = 0;
        m_App.m_TickStep = 0;
        m_View.m_Vars = std::move(vars);
        auto block = MakeBlock(0);
        block->m_SnapshotsEnabled = 1;
        if (block->Recalculate() != 1)
            block.reset();
        return block;
    }
    std::filesystem::path m_Dir;
};

} // namespace

TEST_F(BlockTemplateTest, RateHistogramStreamFollowsTheLayout)
{
    auto block = MakeBlock(0);
    block->m_DrawGrid = 0;
    block->m_NumColumns = 3;
    block->m_WHRatio = 1.5;
    block->m_ColumnsPerPage = 5;
    block->m_RowsPerPage = 6;
    block->m_MultiPage = 1;
    block->m_TitleText = "My title";
    const std::vector<unsigned char> actual = Store(*block);

    std::vector<unsigned char> expected;
    CArchive ar(CArchive::store, expected);
    block->CParent::Serialize(ar);
    block->m_CellMargins.Serialize(ar);
    block->GetModelGraph()->Serialize(ar);
    ByteBuilder b;
    b.U16(0).I32(0).U16(0).I32(3).F64(1.5).I32(0).I32(0).I32(1).I32(5).I32(6);
    b.F64(block->GetColumnLabel()->m_FontSpec.size).F64(0.0).F64(0.0).F64(0.0);
    b.Str("My title");
    const std::string info = "<BeginExtraParameters>m_GlobalZMin=1.7976931348623157e+308&"
                             "m_GlobalZMax=-1.7976931348623157e+308&m_ColorScaleFixedMin=0.0000000000000000e+000&"
                             "m_ColorScaleFixedMax=1.0000000000000000e+002&m_ColorScaleMinType=0&"
                             "m_ColorScaleMaxType=0&LeftLabelVert=1&TopLabelVert=0&";
    ASSERT_GE(info.size(), 255u);
    b.U8(0xFF).U16(static_cast<uint16_t>(info.size()));
    b.v.insert(b.v.end(), info.begin(), info.end());
    ar.Write(b.v.data(), b.v.size());
    ar.WriteObjectArray(block->m_Params);
    ar.Close();
    EXPECT_EQ(block->m_TemplateInfo, info);
    EXPECT_EQ(FirstDifference(actual, expected), "same");
    // The first parameter is the first object of class "CPar" in the stream.
    const std::string cpar = "CPar";
    EXPECT_NE(std::search(actual.begin(), actual.end(), cpar.begin(), cpar.end()), actual.end());
}

TEST_F(BlockTemplateTest, EveryDefaultTemplateWritesReadsAndWritesTheSameBytes)
{
    for (int type = 0; type < kAnalysisTypeCount; ++type) {
        auto block = MakeBlock(type);
        const auto first = Store(*block);
        // The fuzzer's seeds are these templates (fuzz/corpus/qtp).
        if (const char* corpus = std::getenv("QEL_QTP_CORPUS_DIR"))
            std::ofstream(std::string(corpus) + "/" + GetAnalysisShortName(type) + ".qtp", std::ios::binary)
                .write(reinterpret_cast<const char*>(first.data()), static_cast<std::streamsize>(first.size()));
        auto copy = std::make_unique<CBlock>(DRect(1.0, 1.0, 7.0, 7.0), 0);
        Load(*copy, first);
        EXPECT_EQ(copy->m_Type, type);
        const auto second = Store(*copy);
        auto again = std::make_unique<CBlock>(DRect(1.0, 1.0, 7.0, 7.0), 0);
        Load(*again, second);
        EXPECT_EQ(FirstDifference(Store(*again), second), "same") << GetAnalysisShortName(type);
        EXPECT_EQ(FirstDifference(second, first), "same") << GetAnalysisShortName(type);
    }
}

TEST_F(BlockTemplateTest, GraphTextStoredFarAwayReadsBackInPlace)
{
    // A text's stored rectangle is only where it was drawn; far from the
    // origin its small measured height is lost in the sum. Read back, the
    // text is placed by its anchor and its measured size alone, so a
    // written stream reads and writes the same bytes.
    const struct {
        const char* text;
        int orientation;
        double storedTop;
    } cases[] = {{"", 0, 1.0e17}, {"", 0, 2.5}, {"x", 1, 3.0e16}, {"label", 0, -7.0e15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storedTop);
        auto block = MakeBlock(0);
        CGraph* graph = block->GetModelGraph();
        auto* text = new CText(DRect(1.0, 1.0, 2.0, 2.0), graph, c.text, c.orientation, 1.0, 96.0);
        text->m_XAlign = ALIGN_CENTER;
        text->m_YAlign = ALIGN_FAR;
        graph->AddChild(text, 0);
        text->SetParent(graph);
        text->UpdateAnchor();
        text->m_Rect.top = c.storedTop;
        text->m_Rect.bottom = c.storedTop;
        const auto stored = Store(*block);

        auto first = std::make_unique<CBlock>(DRect(1.0, 1.0, 7.0, 7.0), 0);
        Load(*first, stored);
        const auto written = Store(*first);
        auto second = std::make_unique<CBlock>(DRect(1.0, 1.0, 7.0, 7.0), 0);
        Load(*second, written);
        EXPECT_EQ(FirstDifference(Store(*second), written), "same");
        const CElement* placed = second->GetModelGraph()->m_Children.back();
        EXPECT_EQ(placed->m_Rect.top, first->GetModelGraph()->m_Children.back()->m_Rect.top);
        EXPECT_GT(placed->m_Rect.bottom, placed->m_Rect.top);
    }
}

TEST_F(BlockTemplateTest, StreamsFoundByTheFuzzerAreRefusedOrWriteReadAndWriteTheSameBytes)
{
    const struct {
        const char* name;
        bool refused;
    } cases[] = {
        // A text of the graph whose stored rectangle lay far away.
        {"graph_text_far_away.qtp", false},
        // An X axis placed once where its graph was stored and again where it
        // is shown.
        {"axis_placed_twice.qtp", false},
        // A page centred and aligned at its far edge, whose anchor computed
        // back from its rectangle differs from the stored one by rounding.
        {"page_anchor_drifts.qtp", false},
        // A graph nested in a graph, moved by its parent after its axes were
        // made, and one moved by rounding after its own axes were placed.
        {"graph_without_axes.qtp", false},
        {"nested_graph_rounded.qtp", false},
        // A block so wide that its row and column labels lie beyond any page,
        // in a stream that does not name the labels' orientation: refused at
        // the first read as at the second.
        {"labels_beyond_limit.qtp", true},
        // A graph without a Y axis, whose X axis is placed in the graph's
        // data units: the Y axis made for it moved the data range read.
        {"x_axis_in_data_units.qtp", false},
        // A graph in the graph, read with a height no pixel count holds and a
        // Y range of a few subnormals, which its parent then places at no
        // height: its Y axis (made for it, as its record has none, or read)
        // measured no numbers at the height read and, read again at the
        // height placed, measured them.
        {"made_y_axis_placed_later.qtp", false},
        {"y_axis_placed_later.qtp", false},
        // A graph read so far down that the X axis made for it measured no
        // height there, then moved in by its block: read again, the axis
        // measured its height.
        {"made_x_axis_no_height.qtp", false},
        // The same graph read as far out across: the Y axis made for it.
        {"made_y_axis_no_width.qtp", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = ReadFile(std::string(QEL_TEST_DATA_DIR) + "/block/" + c.name);
        ASSERT_FALSE(bytes.empty());
        auto block = std::make_unique<CBlock>(DRect(1.0, 1.0, 7.0, 7.0), 0);
        if (c.refused) {
            EXPECT_THROW(Load(*block, bytes), CArchiveException);
            continue;
        }
        Load(*block, bytes);
        const auto first = Store(*block);
        auto again = std::make_unique<CBlock>(DRect(1.0, 1.0, 7.0, 7.0), 0);
        Load(*again, first);
        EXPECT_EQ(FirstDifference(Store(*again), first), "same");
    }
}

// The graph in the graph of the streams above, with or without its Y axis,
// at each extreme of its data range as read (the range a Y axis made for
// it keeps): what loads writes, reads and writes again the same bytes.
TEST_F(BlockTemplateTest, AGraphInAGraphAtExtremeRangesWritesBackWhatItReads)
{
    // Where the inner graph's data range lies in each stream.
    const struct {
        const char* name;
        size_t data;
    } streams[] = {{"made_y_axis_placed_later.qtp", 0x4a2}, {"y_axis_placed_later.qtp", 0x508}};
    const double extremes[] = {std::numeric_limits<double>::max(),
                               -std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::min(),
                               std::numeric_limits<double>::denorm_min(),
                               -std::numeric_limits<double>::denorm_min(),
                               0.0,
                               -0.0,
                               1e300,
                               -1e300,
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()};
    const char* fields[] = {"left", "top", "right", "bottom"};
    for (const auto& s : streams) {
        SCOPED_TRACE(s.name);
        const auto stream = ReadFile(std::string(QEL_TEST_DATA_DIR) + "/block/" + s.name);
        ASSERT_GT(stream.size(), s.data + 32);
        double top = 0;
        std::memcpy(&top, stream.data() + s.data + 8, sizeof top);
        ASSERT_EQ(top, 1.33634806931829e-309) << "the inner graph's data range is not where it was";
        for (int field = 0; field < 4; ++field) {
            for (double value : extremes) {
                SCOPED_TRACE(std::string("data ") + fields[field] + " " + std::to_string(value));
                auto bytes = stream;
                std::memcpy(bytes.data() + s.data + size_t(field) * 8, &value, sizeof value);
                auto block = std::make_unique<CBlock>(DRect(1.0, 1.0, 7.0, 7.0), 0);
                try {
                    Load(*block, bytes);
                } catch (const CArchiveException&) {
                    continue; // refused
                }
                const auto first = Store(*block);
                auto again = std::make_unique<CBlock>(DRect(1.0, 1.0, 7.0, 7.0), 0);
                Load(*again, first);
                EXPECT_EQ(FirstDifference(Store(*again), first), "same");
            }
        }
    }
}

TEST_F(BlockTemplateTest, SnapshotWithResultsWritesReadsAndWritesTheSameBytes)
{
    UseFakeAnalysis(0);
    FakeGraphs(2);
    auto block = MakeBlock(0);
    ASSERT_EQ(block->Recalculate(), 1);
    const auto first = Store(*block, 1);
    auto copy = std::make_unique<CBlock>(DRect(1.0, 1.0, 7.0, 7.0), 0);
    copy->m_pDoc = m_Doc.get();
    copy->SetView(&m_View);
    Load(*copy, first, 1);
    EXPECT_EQ(copy->m_Results.size(), block->m_Results.size());
    EXPECT_EQ(FirstDifference(Store(*copy, 1), first), "same");
}

TEST_F(BlockTemplateTest, InformationString)
{
    m_Doc->SetPathName("/data/a.qel", false);
    struct Case {
        int dataFile, names;
        const char* start;
        const char* dataFileBack;
        std::vector<std::string> namesBack;
    } cases[] = {
        {0, 0, "<BeginExtraParameters>m_GlobalZMin=", "", {}},
        {1, 0, "/data/a.qel|<BeginExtraParameters>", "/data/a.qel", {}},
        {0, 1, "|Neuron01a,Neuron02a,<BeginExtraParameters>", "", {"Neuron01a", "Neuron02a"}},
        {1, 1, "/data/a.qel|Neuron01a,Neuron02a,<Begin", "/data/a.qel", {"Neuron01a", "Neuron02a"}},
    };
    for (const Case& c : cases) {
        auto block = MakeBlock(0);
        ASSERT_EQ(block->SaveTemplate(PathOf("t.qtp").c_str(), c.dataFile, c.names), 1);
        EXPECT_EQ(block->m_TemplateInfo.rfind(c.start, 0), 0u) << block->m_TemplateInfo;
        EXPECT_NE(block->m_TemplateInfo.find("LeftLabelVert=1&TopLabelVert=0&"), std::string::npos);
        auto loaded = std::make_unique<CBlock>(DRect(1.0, 1.0, 7.0, 7.0), 0);
        ASSERT_EQ(loaded->LoadTemplateFile(PathOf("t.qtp")), 1);
        EXPECT_EQ(loaded->GetTemplateDataFile(), c.dataFileBack);
        std::vector<std::string> names;
        loaded->GetTemplateVariableNames(names);
        EXPECT_EQ(names, c.namesBack);
    }
}

TEST_F(BlockTemplateTest, ExtraParametersAreReadByNameAndMalformedPiecesIgnored)
{
    auto block = MakeBlock(0);
    block->m_TemplateInfo = "x|<BeginExtraParameters>=5&m_GlobalZMin=&m_GlobalZMax=2.5e+001&"
                            "m_GlobalZMax=9&m_ColorScaleMinType=2&Unknown=3&TopLabelVert=1&";
    block->m_GlobalZMin = -1.0;
    block->ReadExtraParameters();
    EXPECT_EQ(block->m_GlobalZMin, -1.0);
    EXPECT_EQ(block->m_GlobalZMax, 25.0);
    EXPECT_EQ(block->m_ColorScaleMinType, 2);
    EXPECT_EQ(block->GetColumnLabel()->m_Orientation, 1);
    EXPECT_EQ(FindStringInArray({"a", "b", "b"}, "b"), 1);
    EXPECT_EQ(FindStringInArray({}, "b"), -1);
    EXPECT_EQ(FindStringInArray({"B"}, "b"), -1);
}

TEST_F(BlockTemplateTest, PageSettingsAndLabelSizesAreLimitedOnLoad)
{
    struct Case {
        int multiPage, perPage, rowsPerPage;
        double labelSize;
        int multiPageBack, perPageBack, rowsPerPageBack;
        double labelSizeBack;
    } cases[] = {
        {7, 0, 5000, 0.0, 0, 1, 1000, 8.0},
        {1, 5000, 0, 1000.0, 1, 1000, 1, 8.0},
        {-1, 3, 4, 10.0, 0, 3, 4, 10.0},
    };
    for (const Case& c : cases) {
        auto block = MakeBlock(0);
        block->m_MultiPage = c.multiPage;
        block->m_ColumnsPerPage = c.perPage;
        block->m_RowsPerPage = c.rowsPerPage;
        block->GetColumnLabel()->m_FontSpec.size = c.labelSize;
        const auto bytes = Store(*block);
        auto loaded = std::make_unique<CBlock>(DRect(1.0, 1.0, 7.0, 7.0), 0);
        Load(*loaded, bytes);
        EXPECT_EQ(loaded->m_MultiPage, c.multiPageBack);
        EXPECT_EQ(loaded->m_ColumnsPerPage, c.perPageBack);
        EXPECT_EQ(loaded->m_RowsPerPage, c.rowsPerPageBack);
        EXPECT_EQ(loaded->GetColumnLabel()->m_FontSpec.size, c.labelSizeBack);
        EXPECT_EQ(loaded->GetRowLabel()->m_FontSpec.size, c.labelSizeBack);
    }
}

TEST_F(BlockTemplateTest, RangeFromTheDocumentForRateHistogramsWithRangeTypeZero)
{
    m_Doc->m_StartTick = 10 * 20000;
    m_Doc->m_EndTick = 70 * 20000;
    struct Case {
        bool fewParameters;
        double xMin, xMax;
    } cases[] = {{false, 10.0, 70.0}, {true, 1.0, 2.0}};
    for (const Case& c : cases) {
        auto block = MakeBlock(0);
        ASSERT_NE(block->FindParameter(ParameterName::FromText("XMin/XMax type")), nullptr);
        SetParameterInt(block->m_Params, ParameterName::FromText("XMin/XMax type"), 0);
        SetParameterDouble(block->m_Params, ParameterName::FromText("XMin (sec)"), 1.0);
        SetParameterDouble(block->m_Params, ParameterName::FromText("XMax (sec)"), 2.0);
        if (c.fewParameters) {
            std::vector<CPar*> kept;
            for (CPar* p : block->m_Params) {
                const bool keep = p->m_Name == "XMin/XMax type" || p->m_Name == "XMin (sec)" ||
                                  p->m_Name == "XMax (sec)";
                if (keep)
                    kept.push_back(p);
                else
                    delete p;
            }
            block->m_Params = kept;
        }
        const auto bytes = Store(*block);
        auto loaded = std::make_unique<CBlock>(DRect(1.0, 1.0, 7.0, 7.0), 0);
        loaded->m_pDoc = m_Doc.get();
        Load(*loaded, bytes);
        EXPECT_DOUBLE_EQ(GetParameterDouble(loaded->m_Params, ParameterName::FromText("XMin (sec)"), -1.0), c.xMin);
        EXPECT_DOUBLE_EQ(GetParameterDouble(loaded->m_Params, ParameterName::FromText("XMax (sec)"), -1.0), c.xMax);
    }
}

TEST_F(BlockTemplateTest, BadTemplatesLeaveTheBlockAsItWas)
{
    auto source = MakeBlock(2);
    const auto good = Store(*source);
    std::vector<std::vector<unsigned char>> bad = {
        std::vector<unsigned char>(good.begin(), good.begin() + static_cast<long>(good.size() / 2)),
        std::vector<unsigned char>(good.begin(), good.end() - 1),
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    };
    // An unknown class name where the parameters start.
    std::vector<unsigned char> renamed = good;
    const std::string cpar = "CPar";
    auto at = std::search(renamed.begin(), renamed.end(), cpar.begin(), cpar.end());
    ASSERT_NE(at, renamed.end());
    at[1] = 'Q';
    bad.push_back(renamed);
    // Places no window has: far beyond any page, or not a number.
    source->m_Rect.right = 1e9;
    bad.push_back(Store(*source));
    source->m_Rect.right = 7.0;
    source->GetModelGraph()->m_DataRect.left = std::numeric_limits<double>::quiet_NaN();
    bad.push_back(Store(*source));
    for (const auto& bytes : bad) {
        auto block = MakeBlock(0);
        block->m_TitleText = "kept";
        const auto before = Store(*block);
        const std::string path = PathOf("bad.qtp");
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        m_App.m_Messages.clear();
        EXPECT_EQ(block->LoadTemplateFile(path), 0);
        ASSERT_FALSE(Messages().empty());
        EXPECT_NE(Messages().front().find("Unable to restore template from file"), std::string::npos);
        EXPECT_EQ(FirstDifference(Store(*block), before), "same");
    }
    // The message names the cause.
    EXPECT_NE(Messages().front().find("has no valid position"), std::string::npos) << Messages().front();
}

TEST_F(BlockTemplateTest, FailedSaveReportsAndKeepsTheOldFile)
{
    auto block = MakeBlock(0);
    const std::string path = PathOf("keep.qtp");
    ASSERT_EQ(block->SaveTemplate(path.c_str(), 0, 0), 1);
    const auto before = ReadFile(path);
    m_App.m_Messages.clear();
    // A file nobody may write is not replaced.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    block->m_TitleText = "changed";
    EXPECT_EQ(block->SaveTemplate(path.c_str(), 0, 0), 0);
    ASSERT_FALSE(Messages().empty());
    EXPECT_NE(Messages().front().find("Unable to save template"), std::string::npos);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(block->SaveTemplate(PathOf("no/such/folder/x.qtp").c_str(), 0, 0), 0);
}

TEST_F(BlockTemplateTest, DefaultTemplatesAreSavedAndLoadedForTheType)
{
    GetCoreOptions().m_TemplateDir = m_Dir.string();
    GetCoreOptions().m_SaveAllParsInDefaultTemplate = 1;
    std::filesystem::create_directories(m_Dir / "Default");
    auto block = MakeBlock(4);
    block->m_TitleText = "Saved default";
    block->SetTitleText("Saved default");
    ASSERT_EQ(block->SaveDefaultTemplate(), 1);
    auto fresh = std::make_unique<CBlock>(DRect(1.0, 1.0, 7.0, 7.0), 4);
    ASSERT_EQ(fresh->LoadDefaultTemplate(), 1);
    EXPECT_EQ(fresh->m_TitleText, "Saved default");
    EXPECT_EQ(FirstDifference(Store(*fresh), Store(*block)), "same");
}

// The start-up preparation writes every type's default template from its
// defaults and says nothing: nobody is asked anything while Qel starts.
TEST_F(BlockTemplateTest, PreparedDefaultTemplatesAreWrittenSilentlyAndLoad)
{
    const std::string dir = (m_Dir / "Default").string() + "/";
    std::filesystem::create_directories(dir);
    m_App.m_Messages.clear();
    const mode_t mask = ::umask(022);
    CBlock::PrepareDefaultTemplates(dir);
    ::umask(mask);
    EXPECT_TRUE(m_App.m_Messages.empty()) << m_App.m_Messages.front().text;
    for (int type = 0; type < kAnalysisTypeCount; ++type) {
        const std::string path = dir + GetAnalysisShortName(type) + ".qtp";
        CBlock block(DRect(1.0, 1.0, 7.5, 9.0), 0);
        ASSERT_EQ(block.LoadTemplateFile(path), 1) << type;
        EXPECT_EQ(block.m_Type, type);
        EXPECT_FALSE(block.m_Params.empty()) << type;
        // Qel's own files: the user's alone.
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0) << type;
        EXPECT_EQ(st.st_mode & 07777, 0600u) << type;
    }
}

// ---------------------------------------------------------------------------
// Undo and redo

TEST_F(BlockTemplateTest, NoSnapshotBeforeTheFirstDrawing)
{
    auto block = MakeBlock(0);
    block->SaveUndoSnapshot(0);
    EXPECT_FALSE(block->CanUndo());
    block->Undo();
    EXPECT_FALSE(block->CanRedo());
}

TEST_F(BlockTemplateTest, UndoThenRedoRestoresResultsWithoutRecalculating)
{
    auto block = ComputedBlockWithSnapshots();
    ASSERT_NE(block, nullptr) << "the first computation failed";
    const auto withTwo = Store(*block, 1);
    block->SaveUndoSnapshot(0);
    ASSERT_TRUE(block->CanUndo());
    EXPECT_EQ(block->m_UndoFiles.front(),
              FormatString("%s77_%u_1.tmp", CBlock::GetSnapshotFolder().c_str(), block->m_CreationTick));
    FakeGraphs(3);
    ASSERT_EQ(block->Recalculate(), 1);
    const auto withThree = Store(*block, 1);
    const int calls = s_Fake.calls;

    block->Undo();
    EXPECT_EQ(FirstDifference(Store(*block, 1), withTwo), "same");
    EXPECT_FALSE(block->CanUndo());
    ASSERT_TRUE(block->CanRedo());
    block->Redo();
    EXPECT_EQ(FirstDifference(Store(*block, 1), withThree), "same");
    EXPECT_EQ(s_Fake.calls, calls);
    EXPECT_EQ(block->m_Results.size(), 3u);

    // A new edit keeps the redo list.
    block->Undo();
    block->SaveUndoSnapshot(0);
    EXPECT_EQ(block->m_RedoFiles.size(), 1u);
    for (const auto& f : block->m_UndoFiles)
        EXPECT_TRUE(std::filesystem::exists(f));
    const auto files = block->m_UndoFiles;
    block.reset();
    for (const auto& f : files)
        EXPECT_FALSE(std::filesystem::exists(f));
}

TEST_F(BlockTemplateTest, LowFreeSpaceSuppressesSnapshots)
{
    struct Case {
        std::uint64_t available, total;
        bool queryWorks;
        bool taken;
    } cases[] = {
        {4, 100, true, false},
        {6, 100, true, true},
        {0, 0, true, true},
        {0, 100, false, true},
    };
    // A snapshot not taken leaves no file, and its step says so.
    const auto files = [this] {
        return std::distance(std::filesystem::directory_iterator(m_Dir), std::filesystem::directory_iterator());
    };
    for (const Case& c : cases) {
        auto block = MakeBlock(0);
        block->m_SnapshotsEnabled = 1;
        block->m_FreeSpaceQuery = [c](const std::string&, std::uint64_t& a, std::uint64_t& t) {
            a = c.available;
            t = c.total;
            return c.queryWorks;
        };
        block->SaveUndoSnapshot(0);
        EXPECT_EQ(files(), c.taken ? 1 : 0) << c.available;
        ASSERT_EQ(block->m_UndoFiles.size(), 1u);
        EXPECT_EQ(block->m_UndoFiles.front().empty(), !c.taken) << c.available;
    }
    // Six percent free, but the results would leave less than four.
    UseFakeAnalysis(0);
    s_Fake.graphs.assign(1, FakeGraphResult{m_Neuron1, 0.0, 1.0, 100});
    const auto before = files();
    auto block = MakeBlock(0);
    block->m_SnapshotsEnabled = 1;
    ASSERT_EQ(block->Recalculate(), 1);
    block->m_FreeSpaceQuery = [](const std::string&, std::uint64_t& a, std::uint64_t& t) {
        t = 10000;
        a = 600;
        return true;
    };
    block->SaveUndoSnapshot(0);
    EXPECT_EQ(files(), before);
    EXPECT_EQ(block->m_UndoFiles, std::vector<std::string>{""});
}

// A snapshot that could not be written is said when it is taken, again
// after the computation of the change it was for, and at the Undo or Redo
// that lacks it; that step does nothing else, and the next one takes the
// page before it (never skipped to silently).
TEST_F(BlockTemplateTest, AnUndoOrRedoWithoutItsSnapshotSaysSo)
{
    auto block = ComputedBlockWithSnapshots();
    ASSERT_NE(block, nullptr) << "the first computation failed";
    const auto withTwo = Store(*block, 1);
    block->SaveUndoSnapshot(0);
    FakeGraphs(3);
    ASSERT_EQ(block->Recalculate(), 1);
    const auto withThree = Store(*block, 1);
    // The disk fills up.
    bool full = true;
    block->m_FreeSpaceQuery = [&full](const std::string&, std::uint64_t& a, std::uint64_t& t) {
        t = 100;
        a = full ? 1 : 50;
        return true;
    };
    const char* undoNote = "Undo will not bring back the page before this change: there was no room to keep it.";
    m_View.m_StatusTexts.clear();
    block->SaveUndoSnapshot(0);
    EXPECT_EQ(m_View.m_StatusTexts, std::vector<std::string>{undoNote});
    FakeGraphs(4);
    ASSERT_EQ(block->Recalculate(), 1);
    const auto withFour = Store(*block, 1);
    ASSERT_FALSE(m_View.m_StatusTexts.empty());
    EXPECT_EQ(m_View.m_StatusTexts.back(), undoNote) << "again after the computation";

    m_View.m_StatusTexts.clear();
    ASSERT_TRUE(block->CanUndo());
    block->Undo();
    EXPECT_EQ(FirstDifference(Store(*block, 1), withFour), "same");
    EXPECT_EQ(m_View.m_StatusTexts,
              std::vector<std::string>{"Nothing was undone: there was no room to keep the page before that change."});
    EXPECT_FALSE(block->CanRedo());
    // The undo before it takes its own page, and the page it leaves could
    // not be kept for Redo either.
    m_View.m_StatusTexts.clear();
    ASSERT_TRUE(block->CanUndo());
    block->Undo();
    EXPECT_EQ(FirstDifference(Store(*block, 1), withTwo), "same");
    EXPECT_EQ(m_View.m_StatusTexts,
              std::vector<std::string>{"Redo will not bring back the page before this undo: there was no room to keep it."});
    m_View.m_StatusTexts.clear();
    ASSERT_TRUE(block->CanRedo());
    block->Redo();
    EXPECT_EQ(FirstDifference(Store(*block, 1), withTwo), "same");
    EXPECT_EQ(m_View.m_StatusTexts,
              std::vector<std::string>{"Nothing was redone: there was no room to keep the page before that undo."});
    EXPECT_FALSE(block->CanRedo());
    (void)withThree;
    full = false;
}

// Where no disk folder took the snapshots and they are kept in memory (a
// tmpfs), a snapshot takes the memory it holds: it is written only where the
// memory has room for it, else its step says it lacks its page.
TEST_F(BlockTemplateTest, ASnapshotKeptInMemoryIsWrittenOnlyWhereTheMemoryHoldsIt)
{
    const std::filesystem::path memory =
        std::filesystem::path("/dev/shm") / ("qel-snapshots-" + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::create_directories(memory, ec);
    struct statfs kind {};
    if (ec || ::statfs(memory.c_str(), &kind) != 0 || kind.f_type != TMPFS_MAGIC) {
        std::filesystem::remove_all(memory, ec);
        GTEST_SKIP() << "no folder in memory on this system";
    }
    CBlock::SetSnapshotFolder(memory.string(), 77);
    auto block = ComputedBlockWithSnapshots();
    ASSERT_NE(block, nullptr) << "the first computation failed";
    const auto files = [&] {
        return std::distance(std::filesystem::directory_iterator(memory), std::filesystem::directory_iterator());
    };
    // As any ask, it leaves the margin free: a room of the snapshot's
    // bytes and less than the margin beside them does not hold it.
    constexpr int64_t kMarginMB = kRoomMarginBytes >> 20;
    for (const int64_t roomMB : {int64_t{0}, kMarginMB - 1, kMarginMB + 1, int64_t{1000}}) {
        SCOPED_TRACE(roomMB);
        const bool holds = roomMB > kMarginMB;
        const auto before = files();
        SetMemoryStatusSource([roomMB] { return MemoryStatus{2048, roomMB, 0}; });
        block->SaveUndoSnapshot(0);
        SetMemoryStatusSource({});
        EXPECT_EQ(files(), before + (holds ? 1 : 0));
        ASSERT_FALSE(block->m_UndoFiles.empty());
        EXPECT_EQ(block->m_UndoFiles.front().empty(), !holds);
    }
    block.reset();
    std::filesystem::remove_all(memory, ec);
}

namespace {

// The files of a folder and their bytes, by name.
std::map<std::string, std::vector<unsigned char>> FolderBytes(const std::filesystem::path& folder)
{
    std::map<std::string, std::vector<unsigned char>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = ReadFile(entry.path().string());
    return files;
}

// The block's grid list with one parameter changed, applied as the grid's
// Apply (and F5) applies it.
void ApplyChanged(CBlock& block, ParameterName name, double value)
{
    CParList list;
    block.FillParameterList(list);
    for (CPar* par : list)
        if (par && par->m_Name == name.Text())
            par->m_Value = value;
    block.ApplyParameterList(list);
    DeleteParameters(list);
}

} // namespace

// A change that is refused (an invalid parameter, a computation refused
// for memory) or stopped changes nothing: no undo step is left for it, the
// snapshot folder holds what it held before byte for byte, nothing is said
// about undo over its refusal, and Undo then takes back the change before
// it. An invalid parameter is refused before any snapshot is written.
TEST_F(BlockTemplateTest, ARefusedOrStoppedChangeLeavesNoUndoStepAndNoSnapshot)
{
    enum class End { InvalidBin, NoMemory, Stopped };
    const struct {
        const char* name;
        End end;
        bool snapshotRoom; // the disk holds the snapshot
    } rows[] = {
        {"an invalid Bin", End::InvalidBin, true},
        {"an invalid Bin, no room for the snapshot", End::InvalidBin, false},
        {"refused for memory", End::NoMemory, true},
        {"refused for memory, no room for the snapshot", End::NoMemory, false},
        {"stopped", End::Stopped, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto block = RateBlockWithSnapshots({m_Neuron1, m_Neuron2});
        ASSERT_TRUE(block);
        const auto first = Store(*block, 1);
        // A change that computes: its step is the one Undo takes after the
        // refused one.
        ApplyChanged(*block, ParamName::kBinSec, 0.01);
        ASSERT_EQ(block->m_UndoFiles.size(), 1u);
        const auto second = Store(*block, 1);
        const auto undoFiles = block->m_UndoFiles;
        const auto folder = FolderBytes(m_Dir);
        const int counter = block->m_SnapshotCounter;
        block->m_FreeSpaceQuery = [room = row.snapshotRoom](const std::string&, std::uint64_t& a, std::uint64_t& t) {
            t = std::uint64_t{1} << 40;
            a = room ? t / 2 : 1;
            return true;
        };
        m_View.m_StatusTexts.clear();
        m_View.m_TakenBack.clear();
        switch (row.end) {
        case End::InvalidBin:
            ApplyChanged(*block, ParamName::kBinSec, 1e-9);
            EXPECT_EQ(block->m_SnapshotCounter, counter) << "no snapshot written";
            break;
        case End::NoMemory:
            SetMemoryStatusSource([] { return MemoryStatus{2048, 0, 0}; });
            ApplyChanged(*block, ParamName::kBinSec, 0.002);
            SetMemoryStatusSource({});
            break;
        case End::Stopped:
            m_App.m_TickStep = 1000;
            m_App.m_CancelOnPump = 1;
            ApplyChanged(*block, ParamName::kBinSec, 0.002);
            m_App.m_CancelOnPump = 0;
            m_App.m_TickStep = 0;
            EXPECT_TRUE(block->LastCalculationStopped());
            break;
        }
        EXPECT_EQ(FirstDifference(Store(*block, 1), second), "same") << "the page as it was";
        EXPECT_EQ(block->m_UndoFiles, undoFiles) << "no undo step for the refused change";
        EXPECT_TRUE(FolderBytes(m_Dir) == folder) << "the snapshots as they were";
        for (const std::string& text : m_View.m_StatusTexts) {
            if (std::find(m_View.m_TakenBack.begin(), m_View.m_TakenBack.end(), text) == m_View.m_TakenBack.end()) {
                EXPECT_EQ(text.find("Undo"), std::string::npos) << text;
            }
        }
        block->Undo();
        EXPECT_EQ(FirstDifference(Store(*block, 1), first), "same") << "Undo takes back the change before";
    }
}

// Every snapshot's entry of what its page took goes with its file: 1,000
// edits undone and redone (and edits whose sheet was cancelled) leave no
// more entries than snapshots.
TEST_F(BlockTemplateTest, WhatASnapshotsPageTookGoesWithTheSnapshot)
{
    // In memory where this system has such a folder: a disk's writes wait
    // for the disk at every snapshot.
    const std::filesystem::path memory =
        std::filesystem::path("/dev/shm") / ("qel-snapshot-bytes-" + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::create_directories(memory, ec);
    struct statfs kind {};
    const bool inMemory = !ec && ::statfs(memory.c_str(), &kind) == 0 && kind.f_type == TMPFS_MAGIC;
    if (inMemory)
        CBlock::SetSnapshotFolder(memory.string(), 77);
    auto block = ComputedBlockWithSnapshots();
    ASSERT_NE(block, nullptr) << "the first computation failed";
    const auto snapshots = [&] {
        size_t n = 0;
        for (const auto* list : {&block->m_UndoFiles, &block->m_RedoFiles})
            for (const std::string& name : *list)
                n += name.empty() ? 0 : 1;
        return n;
    };
    for (int edit = 0; edit < 1000; ++edit) {
        block->SaveUndoSnapshot(0);
        block->Undo();
        block->Redo();
        if (edit % 10 == 0) {
            block->SaveUndoSnapshot(0);
            block->DiscardLastUndoSnapshot();
        }
    }
    EXPECT_LE(block->m_SnapshotBytes.size(), snapshots());
    block.reset();
    std::filesystem::remove_all(memory, ec);
}

// A change applied through the parameter list (the grid's Apply, F5, a
// script) next to the rules for its undo step: a range on Auto computes over
// the document whatever the list holds, and a refused or stopped change of
// more than the parameters (the type, the layout, the title) keeps the way
// back to the page before.
namespace {

// The grid's Apply of the block's own list with the range type and the two
// range values set as the row says.
void ApplyRange(CBlock& block, int rangeType, double xmin, double xmax, double bin = 0.0)
{
    CParList list;
    block.FillParameterList(list);
    ParList params(list.begin(), list.end());
    SetParameterChoice(params, ParamName::kXMinXMaxType, rangeType);
    SetParameterDouble(params, ParamName::kXMinSec, xmin);
    SetParameterDouble(params, ParamName::kXMaxSec, xmax);
    if (bin > 0.0)
        SetParameterDouble(params, ParamName::kBinSec, bin);
    block.ApplyParameterList(list);
    DeleteParameters(list);
}

} // namespace

// Range type 0 ("the data's range"): the computation takes the range of the
// data whatever XMin and XMax the list carries (FollowAutoXRange), so a list
// whose XMin/XMax are stale or crossed still computes.
TEST_F(BlockTemplateTest, AnAutoRangeApplyWithStaleXMinXMaxComputes)
{
    const struct {
        const char* name;
        double xmin, xmax;
        double bin = 0.0;
    } rows[] = {
        {"a day-long file's Auto range 0..86400 s, Bin 1 ms (86.4 M bins there)", 0.0, 86400.0, 0.001},
        {"a 30 h file's Auto range 0..108000 s", 0.0, 108000.0},
        {"valid stale range 10..50", 10.0, 50.0},
        {"crossed range 50..10", 50.0, 10.0},
        {"empty range 0..0", 0.0, 0.0},
        {"range narrower than a bin 5..5.0001", 5.0, 5.0001},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto block = RateBlockWithSnapshots({m_Neuron1});
        ASSERT_TRUE(block);
        const double start = m_Doc->TicksToSeconds(m_Doc->m_StartTick);
        const double end = m_Doc->TicksToSeconds(m_Doc->m_EndTick);
        m_Doc->m_LastError.clear();
        ApplyRange(*block, 0, row.xmin, row.xmax, row.bin);
        EXPECT_EQ(m_Doc->m_LastError, "");
        EXPECT_FALSE(block->m_Results.empty()) << "the page computed";
        EXPECT_EQ(GetParameterInt(block->m_Params, ParamName::kXMinXMaxType, -1), 0);
        EXPECT_EQ(GetParameterDouble(block->m_Params, ParamName::kXMinSec, -1), start);
        EXPECT_EQ(GetParameterDouble(block->m_Params, ParamName::kXMaxSec, -1), end);
        EXPECT_EQ(block->m_UndoFiles.size(), 1u) << "the change is one undo step";
        // (The test's default-template folder is missing: a computed page's
        // "save default template" note is its sign here, not a fault.)
        for (const std::string& m : Messages())
            if (m.rfind("Unable to save default template", 0) != 0)
                ADD_FAILURE() << "message: " << m;
    }
}


// A grid Apply whose Bin is refused (or whose computation is stopped) but
// which also changed what the computation's give-back does not put back: the
// analysis type, the block's layout (columns), its title. What the window
// shows after the refusal is the page before, or else Undo takes the user
// back to it.
TEST_F(BlockTemplateTest, ARefusedApplyThatChangedMoreThanTheParametersCanBeUndone)
{
    enum class Also { Type, Columns, Title };
    enum class End { InvalidBin, Stopped, NoMemory };
    const struct {
        const char* name;
        Also also;
        End end;
    } rows[] = {
        {"type 0->1, invalid Bin", Also::Type, End::InvalidBin},
        {"type 0->1, refused for memory", Also::Type, End::NoMemory},
        {"columns 3, refused for memory", Also::Columns, End::NoMemory},
        {"columns 3, invalid Bin", Also::Columns, End::InvalidBin},
        {"columns 3, stopped", Also::Columns, End::Stopped},
        {"title, invalid Bin", Also::Title, End::InvalidBin},
        {"title, stopped", Also::Title, End::Stopped},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto block = RateBlockWithSnapshots({m_Neuron1, m_Neuron2});
        ASSERT_TRUE(block);
        const auto before = Store(*block, 1);
        const int typeBefore = block->m_Type;
        const int columnsBefore = block->m_NumColumns;

        CParList list;
        std::unique_ptr<CBlock> other;
        if (row.also == Also::Type) {
            other = MakeBlock(1);
            other->FillParameterList(list);
        } else {
            block->FillParameterList(list);
        }
        ParList params(list.begin(), list.end());
        SetParameterDouble(params, ParamName::kBinSec, row.end == End::InvalidBin ? 1e-9 : 0.002);
        for (CPar* par : list) {
            if (!par)
                continue;
            if (row.also == Also::Columns && par->m_Name == ParamName::kNumColumns.Text()) {
                par->m_IntValue = 3;
                par->SelectChoice(3);
            }
            if (row.also == Also::Title && par->m_Name == ParamName::kTitle.Text())
                par->m_Text = "A new title";
        }
        if (row.end == End::Stopped) {
            m_App.m_TickStep = 1000;
            m_App.m_CancelOnPump = 1;
        }
        if (row.end == End::NoMemory)
            SetMemoryStatusSource([] { return MemoryStatus{2048, 0, 0}; });
        block->ApplyParameterList(list);
        SetMemoryStatusSource({});
        m_App.m_CancelOnPump = 0;
        m_App.m_TickStep = 0;
        DeleteParameters(list);
        if (row.end == End::Stopped) {
            EXPECT_TRUE(block->LastCalculationStopped());
        }

        const bool shownAsBefore = Store(*block, 1) == before;
        const int typeAfter = block->m_Type;
        const int columnsAfter = block->m_NumColumns;
        const size_t steps = block->m_UndoFiles.size();
        if (!shownAsBefore) {
            block->Undo();
            EXPECT_TRUE(Store(*block, 1) == before)
                << "refused change left type " << typeAfter << " (was " << typeBefore << "), columns "
                << columnsAfter << " (was " << columnsBefore << "), " << steps
                << " undo steps; Undo does not bring the page before back";
        }
    }
}

// The grid's first change of a window just made: the grid's copy of the
// block differs from the block's own where the user changed nothing (a
// layout entry as the grid shows its digits, a title the template kept
// apart from its parameter). What the user changed tells whether the change
// is more than the parameters: a refused or stopped change of the Bin alone
// leaves no step and no snapshot; one of the columns too keeps its step.
TEST_F(BlockTemplateTest, TheGridsChangeIsToldByTheRowsTheUserChanged)
{
    enum class Copy { AsTheBlocks, WidthAsShown, TitleKeptApart };
    enum class End { InvalidBin, NoMemory, Stopped };
    const struct {
        const char* name;
        Copy copy;
        End end;
        bool userChangedColumns;
    } rows[] = {
        {"the block's own copy, an invalid Bin", Copy::AsTheBlocks, End::InvalidBin, false},
        {"the width as shown, an invalid Bin", Copy::WidthAsShown, End::InvalidBin, false},
        {"the width as shown, refused for memory", Copy::WidthAsShown, End::NoMemory, false},
        {"the width as shown, stopped", Copy::WidthAsShown, End::Stopped, false},
        {"a title kept apart, an invalid Bin", Copy::TitleKeptApart, End::InvalidBin, false},
        {"a title kept apart, stopped", Copy::TitleKeptApart, End::Stopped, false},
        {"the width as shown, the columns changed too, an invalid Bin", Copy::WidthAsShown, End::InvalidBin, true},
        {"the width as shown, the columns changed too, stopped", Copy::WidthAsShown, End::Stopped, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto block = RateBlockWithSnapshots({m_Neuron1, m_Neuron2});
        ASSERT_TRUE(block);
        block->m_Anchor.right = block->m_Anchor.left + 6.123456789;
        if (row.copy == Copy::TitleKeptApart)
            block->m_TitleText = "Rates of <FileName>";
        const std::vector<CPar*> pageA = block->m_Results;
        const double binA = GetParameterDouble(block->m_Params, ParamName::kBinSec, 0.0);
        const auto folder = FolderBytes(m_Dir);
        const auto anchorA = block->m_Anchor;
        const std::string titleA = block->m_TitleText;

        CParList list;
        block->FillParameterList(list);
        std::vector<bool> changed(list.size(), false);
        for (size_t i = 0; i < list.size(); ++i) {
            CPar* par = list[i];
            if (row.copy == Copy::WidthAsShown && par->m_Name == "Width")
                par->m_Value = 6.123;
            if (par->m_Name == ParamName::kBinSec.Text()) {
                par->m_Value = row.end == End::InvalidBin ? 1e-9 : 0.002;
                changed[i] = true;
            }
            if (row.userChangedColumns && par->m_Name == ParamName::kNumColumns.Text()) {
                par->m_IntValue = 3;
                par->SelectChoice(3);
                changed[i] = true;
            }
        }
        if (row.end == End::Stopped) {
            m_App.m_TickStep = 1000;
            m_App.m_CancelOnPump = 1;
        }
        if (row.end == End::NoMemory)
            SetMemoryStatusSource([] { return MemoryStatus{2048, 0, 0}; });
        block->ApplyEditedParameterList(list, changed);
        SetMemoryStatusSource({});
        m_App.m_CancelOnPump = 0;
        m_App.m_TickStep = 0;
        DeleteParameters(list);

        EXPECT_EQ(block->m_Results, pageA) << "the page as it was";
        EXPECT_EQ(GetParameterDouble(block->m_Params, ParamName::kBinSec, 0.0), binA);
        if (row.userChangedColumns) {
            ASSERT_EQ(block->m_UndoFiles.size(), 1u) << "the way back from the columns";
            EXPECT_FALSE(block->m_UndoFiles.front().empty());
            block->Undo();
            EXPECT_EQ(block->m_NumColumns, 0);
        } else {
            EXPECT_TRUE(block->m_UndoFiles.empty()) << "no undo step";
            EXPECT_TRUE(FolderBytes(m_Dir) == folder) << "no snapshot";
            // What the user did not change is the block's own, to the last digit.
            EXPECT_EQ(block->m_Anchor.left, anchorA.left);
            EXPECT_EQ(block->m_Anchor.right, anchorA.right);
            EXPECT_EQ(block->m_TitleText, titleA);
        }
    }
}

// One rule of room on a disk for the snapshots and the page file: a snapshot
// is written where the page file would write the page (5 % of the disk kept
// free, at most 64 MB), whatever the disk's size.
TEST_F(BlockTemplateTest, ASnapshotAsksForRoomByThePageFilesRule)
{
    constexpr std::uint64_t MB = std::uint64_t{1} << 20;
    constexpr std::uint64_t GB = MB << 10;
    const struct {
        const char* name;
        std::uint64_t available, total;
        bool taken;
    } rows[] = {
        {"4 TB with 150 GB free (3.7 %)", 150 * GB, 4096 * GB, true},
        {"4 TB with 65 MB free", 65 * MB, 4096 * GB, true},
        {"4 TB with 63 MB free", 63 * MB, 4096 * GB, false},
        {"200 MB with 138 MB free", 138 * MB, 200 * MB, true},
        {"200 MB with 9 MB free", 9 * MB, 200 * MB, false},
        {"100 bytes with 4 free", 4, 100, false},
        {"100 bytes with 6 free", 6, 100, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto block = MakeBlock(0);
        block->m_SnapshotsEnabled = 1;
        block->m_FreeSpaceQuery = [row](const std::string&, std::uint64_t& a, std::uint64_t& t) {
            a = row.available;
            t = row.total;
            return true;
        };
        block->SaveUndoSnapshot(0);
        ASSERT_EQ(block->m_UndoFiles.size(), 1u);
        EXPECT_EQ(!block->m_UndoFiles.front().empty(), row.taken);
        EXPECT_EQ(row.taken, DiskHoldsMore(row.available, row.total, 0)) << "the page file's answer";
        block->DeleteUndoFiles();
    }
}

// A snapshot the disk fails to write is not one there was no room for: its
// step says that it was not written, once as it is taken (and again after
// the computation that follows it), and its Undo says so too.
TEST_F(BlockTemplateTest, ASnapshotNotWrittenIsNotCalledNoRoom)
{
    auto block = ComputedBlockWithSnapshots();
    ASSERT_NE(block, nullptr) << "the first computation failed";
    AssumeRoomForSnapshots(*block);
    // A folder under a file: every file made there fails (ENOTDIR).
    std::ofstream(m_Dir / "file") << "a file, not a folder";
    CBlock::SetSnapshotFolder((m_Dir / "file" / "snapshots").string(), 77);
    const char* note = "Undo will not bring back the page before this change: it could not be written.";
    m_View.m_StatusTexts.clear();
    block->SaveUndoSnapshot(0);
    EXPECT_EQ(m_View.m_StatusTexts, std::vector<std::string>{note});
    ASSERT_EQ(block->m_UndoFiles.size(), 1u);
    FakeGraphs(3);
    ASSERT_EQ(block->Recalculate(), 1);
    EXPECT_EQ(m_View.m_StatusTexts, (std::vector<std::string>{note, note})) << "again after the computation";
    // A later step, written, says nothing of it.
    CBlock::SetSnapshotFolder(m_Dir.string(), 77);
    m_View.m_StatusTexts.clear();
    block->SaveUndoSnapshot(0);
    ASSERT_EQ(block->Recalculate(), 1);
    EXPECT_TRUE(m_View.m_StatusTexts.empty()) << m_View.m_StatusTexts.front();
    block->Undo();
    m_View.m_StatusTexts.clear();
    block->m_RedoFiles.clear();
    block->Undo();
    EXPECT_EQ(m_View.m_StatusTexts,
              std::vector<std::string>{"Nothing was undone: the page before that change could not be written."});
    EXPECT_FALSE(block->CanUndo());
}
