/*
 * Builds the small document and the replaceable analysis that the block tests run on, and puts the
 * global state back afterwards. The constructor saves the options and snapshot settings, then
 * fills the document; MakeBlock attaches blocks to it and to the fake view. UseFakeAnalysis swaps
 * a type's compute function for FakeCompute, which takes its orders from the static s_Fake, and
 * the destructor undoes the swaps. ResultsHash condenses a result tree into one number for
 * comparing pages.
 */
#include "tests/block/BlockFixture.h"
#include "tests/support/RoomForSnapshots.h"
#include "tests/support/cache/TestCache.h"

#include "platform/ContentHash.h"

#include <unistd.h>

// Static because the compute function is a plain function pointer and has no fixture object to
// ask.
FakeAnalysis BlockTest::s_Fake;

namespace {

// Builds one graph result whose column holds yMin in the first row and yMax in the others: 0 to 1
// with 10 rows gives one 0 and nine 1s. With a single row only yMin is in the column, though
// m_High is still yMax, and with no rows the column is empty.
CPar* MakeResult(const char* name, CPar* var, double yMin, double yMax, int rows)
{
    auto* column = new CPar(name, 0, 0.0, 1.0, 0);
    column->m_Values.assign(static_cast<size_t>(rows), yMax);
    if (rows > 0)
        column->m_Values.front() = yMin;
    auto* result = new CPar(name, PAR_LIST);
    result->m_pVar = var;
    result->m_SubValues.push_back(column);
    result->m_SubValues.push_back(new CPar("XMin", 0.0));
    result->m_SubValues.push_back(new CPar("XMax", static_cast<double>(rows)));
    result->m_Low = yMin;
    result->m_High = yMax;
    result->m_Extra1 = (yMin + yMax) / 2.0;
    return result;
}

// Stands in for an analysis. A failure leaves the results and firstGraph untouched and puts its
// text in the document.
int FakeCompute(CQelDoc& doc, ParList&, ParList& results, int* firstGraph, IAnalysisView*, CBlock*)
{
    FakeAnalysis& f = BlockTest::s_Fake;
    ++f.calls;
    // The hook runs before the failure flag is read, so it can still decide how this computation
    // ends.
    if (f.during)
        f.during();
    if (f.fail) {
        doc.m_LastError = f.error;
        return 0;
    }
    // The bin columns come first, so their number is also the index of the first graph: with 2
    // columns the graphs start at results[2].
    for (int i = 0; i < f.binColumns; ++i) {
        auto* values = new CPar("Bin left", 0, 0.0, 1.0, 0);
        values->m_Values.assign(12, 0.0);
        auto* bins = new CPar("Bin left", PAR_LIST);
        bins->m_SubValues.push_back(values);
        results.push_back(bins);
    }
    *firstGraph = f.binColumns;
    int k = 0;
    for (const FakeGraphResult& g : f.graphs)
        results.push_back(MakeResult(("Graph " + std::to_string(k++)).c_str(), g.var, g.yMin, g.yMax, g.rows));
    return 1;
}

} // namespace

BlockTest::BlockTest()
    : m_SavedOptions(GetCoreOptions()), m_SavedSnapshotFolder(TestPagesFolder()),
      m_SavedSnapshotTick(GetAppServices().TickCount())
{
    // Snapshots go to a folder of the test program's own, never to the
    // one the blocks would choose in the user's cache.
    CBlock::SetSnapshotFolder(m_SavedSnapshotFolder, m_SavedSnapshotTick);
    // The static outlives each test, so settings and the call count of the previous one are
    // dropped here.
    s_Fake = FakeAnalysis();
    GetCoreOptions().m_UseDefAxisLabels = 1;
    // The test's name is part of the folder's, so tests with different names do not share
    // templates.
    m_TemplateFolder = TestDiskFolder(std::string("block-templates-") +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    GetCoreOptions().m_TemplateDir = m_TemplateFolder.string();
    m_Doc = std::make_unique<CQelDoc>();
    CQelDoc& doc = *m_Doc;
    doc.m_TimestampFrequency = 20000.0;
    doc.m_StartTick = 0;
    doc.m_EndTick = 20000 * 100;
    // The times are multiples of the step, below the end tick: a step of 20000 gives 99 events,
    // one a second from 1 s to 99 s.
    auto timestamps = [&](const char* name, int step) {
        auto* var = new CPar(name, doc.m_TimestampFrequency, 0);
        for (int t = step; t < doc.m_EndTick; t += step)
            var->m_Timestamps.push_back(t);
        return var;
    };
    m_Neuron1 = timestamps("Neuron01a", 997);
    m_Neuron2 = timestamps("Neuron02a", 1511);
    m_Event = timestamps("Event1", 20000);
    doc.m_Neurons = {m_Neuron1, m_Neuron2};
    doc.m_Events = {m_Event};
    m_Trials = new CPar("Trials", PAR_INTERVALS);
    m_Trials->m_Value = doc.m_TimestampFrequency;
    // At 20000 ticks a second these are the intervals 1 to 2 s and 5 to 6 s.
    m_Trials->m_Timestamps = {20000, 100000};
    m_Trials->m_Ends = {40000, 120000};
    doc.m_Intervals = {m_Trials};
    m_Continuous = new CPar("AD01", PAR_CONTINUOUS);
    m_Continuous->m_Value = doc.m_TimestampFrequency;
    m_Continuous->m_Timestamps = {0};
    m_Continuous->m_Y = 1000.0;
    m_Continuous->m_Samples.assign(1000, 5);
    m_Continuous->m_Ends = {0};
    doc.m_Continuous = {m_Continuous};
    // Called once the document holds its variables, since the lists are built from them.
    doc.UpdateVariableLists(SELECT_NEURONS);
    m_View.m_Vars = {m_Neuron1, m_Neuron2};
}

BlockTest::~BlockTest()
{
    // Undone from the last to the first: if a type was replaced twice, the second entry holds the
    // fake, and only the first holds the real function.
    for (auto it = m_Replaced.rbegin(); it != m_Replaced.rend(); ++it)
        SetAnalysisCompute(it->first, it->second);
    GetCoreOptions() = m_SavedOptions;
    // A test may set a snapshot folder of its own and remove it: the tests
    // after it take their snapshots in the program's.
    CBlock::SetSnapshotFolder(m_SavedSnapshotFolder, m_SavedSnapshotTick);
    // With an error code a folder that can't be removed is ignored; an exception leaving a
    // destructor would end the program.
    std::error_code ec;
    std::filesystem::remove_all(m_TemplateFolder, ec);
}

std::unique_ptr<CBlock> BlockTest::MakeBlock(int type, const DRect& rect)
{
    auto block = std::make_unique<CBlock>(rect, type);
    block->SetView(&m_View);
    block->SetFunction(type, m_Doc.get());
    block->SetDefaultAxisTitles();
    block->ResolveVariableParameters(m_Doc.get(), 1, 1);
    AssumeRoomForSnapshots(*block);
    return block;
}

void BlockTest::UseFakeAnalysis(int type)
{
    // SetAnalysisCompute hands back the function it replaces, which is kept for the destructor.
    m_Replaced.emplace_back(type, SetAnalysisCompute(type, &FakeCompute));
}

void BlockTest::FakeGraphs(int n)
{
    s_Fake.graphs.assign(static_cast<size_t>(n), FakeGraphResult{m_Neuron1, 0.0, 1.0, 10});
}

std::vector<std::string> BlockTest::Messages() const
{
    std::vector<std::string> texts;
    for (const auto& m : m_App.m_Messages)
        texts.push_back(m.text);
    return texts;
}

namespace {

// Walks the tree depth first. A null entry adds nothing itself but is still part of the count.
void AddResults(CContentHash& hash, const std::vector<CPar*>& results)
{
    const std::uint64_t count = results.size();
    hash.Add(&count, sizeof count);
    for (const CPar* p : results) {
        if (!p)
            continue;
        auto add = [&hash](const auto& array) {
            // The length goes in before the data, so "ab" followed by "c" differs from "a"
            // followed by "bc".
            const std::uint64_t size = array.size();
            hash.Add(&size, sizeof size);
            if (size > 0)
                hash.Add(array.data(), size * sizeof(array[0]));
        };
        add(p->m_Name);
        add(p->m_Text);
        const double numbers[] = {p->m_Value, p->m_X, p->m_Y, p->m_Low, p->m_High, p->m_Extra1, p->m_Extra2};
        hash.Add(numbers, sizeof numbers);
        add(p->m_Values);
        add(p->m_Timestamps);
        add(p->m_Ends);
        add(p->m_Samples);
        // The address of the variable is hashed, not its content, so hashes can be compared only
        // within one run of the program.
        hash.Add(&p->m_pVar, sizeof p->m_pVar);
        AddResults(hash, p->m_SubValues);
    }
}

} // namespace

std::uint64_t ResultsHash(const std::vector<CPar*>& results)
{
    CContentHash hash;
    AddResults(hash, results);
    return hash.Value();
}
