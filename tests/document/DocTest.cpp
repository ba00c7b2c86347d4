// The document as a data holder: time base, IDocData, lookups, views,
// construction and destruction.

#include "tests/document/DocTestUtil.h"

#include "analyses/ParameterList.h"
#include "document/DocReaders.h"
#include "document/ReaderKind.h"
#include "io/ReaderOptions.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Exercises CQelDoc directly: time conversion, derived variable lists, interval filters, views,
// file readers and lifetime. Many tests put variables straight into the kind lists and then call
// FinishImport or UpdateVariableLists, which derive the combined lists, the selection and the
// default indexes that the queries depend on. Calls that leave the document are observed through
// the records kept by m_App and m_Host. Core options, registered readers and the lists watcher are
// set outside the document, so the tests that register a reader or watcher take it out again at
// the end.
class DocTest : public DocTestBase {};

// A new document spans 400000 ticks, 10 seconds at 40000 per second. Both default variables end at
// that tick, and m_EndTick lies one past it.
TEST_F(DocTest, NewDocumentHoldsStartStopAndAllFile)
{
    // Has to be set before OnNewDocument, which takes the new document's frequency from it.
    GetCoreOptions().m_DeafultTSFrequency = 40000.0;
    CQelDoc doc;
    ASSERT_EQ(doc.OnNewDocument(ImportOptions()), 1);

    EXPECT_DOUBLE_EQ(doc.m_TimestampFrequency, 40000.0);
    ASSERT_EQ(doc.m_Events.size(), 1u);
    EXPECT_EQ(doc.m_Events[0]->m_Name, "StartStop");
    EXPECT_EQ(doc.m_Events[0]->m_Timestamps, (std::vector<int32_t>{0, 400000}));
    EXPECT_DOUBLE_EQ(doc.m_Events[0]->m_Value, 40000.0);
    ASSERT_EQ(doc.m_Intervals.size(), 1u);
    EXPECT_EQ(doc.m_Intervals[0]->m_Name, "AllFile");
    EXPECT_EQ(doc.m_Intervals[0]->m_Timestamps, (std::vector<int32_t>{0}));
    EXPECT_EQ(doc.m_Intervals[0]->m_Ends, (std::vector<int32_t>{400000}));
    EXPECT_EQ(doc.m_StartTick, 0);
    EXPECT_EQ(doc.m_EndTick, 400001);
    EXPECT_TRUE(doc.m_SelectedVars.empty());
    EXPECT_EQ(doc.m_DefaultTimestampIndex, 0);
    // "None" takes the first place in the filter list, so filter numbers run one ahead of the
    // positions in m_Intervals: filter 1 is "AllFile", at position 0.
    EXPECT_EQ(doc.m_IntervalFilterList, "None\nAllFile [1x2]\n");
    EXPECT_EQ(doc.m_TimestampVarList, "StartStop [2]\n");
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(m_Host.m_DataErrors.empty());
}

TEST_F(DocTest, SecondsAndTicksRoundHalvesUpwards)
{
    auto doc = EmptyDoc(2.0);
    EXPECT_EQ(doc->SecondsToTicks(0.75), 2);
    EXPECT_EQ(doc->SecondsToTicks(-0.75), -1);
    EXPECT_EQ(doc->SecondsToTicks(0.7), 1);
    EXPECT_DOUBLE_EQ(doc->TicksToSeconds(3), 1.5);
    EXPECT_DOUBLE_EQ(doc->TickDuration(), 0.5);
    // 0.8 s is 1.6 ticks, which rounds to 2 ticks and so back to 1.0 s.
    EXPECT_DOUBLE_EQ(doc->RoundToTick(0.8), 1.0);
    // Later conversions must use the new frequency: 0.0015 s is now 1.5 ticks and rounds to 2.
    doc->SetTimestampFrequency(1000.0);
    EXPECT_EQ(doc->SecondsToTicks(0.0015), 2);
}

// The sign of the answer tells on which side a value leaves the 32-bit range. Both limits
// themselves still count as inside; one step further gives 1 or -1.
TEST_F(DocTest, CheckTickRangeBounds)
{
    auto doc = EmptyDoc(1.0);
    EXPECT_EQ(doc->CheckTickRange(2147483647.0), 0);
    EXPECT_EQ(doc->CheckTickRange(-2147483648.0), 0);
    EXPECT_EQ(doc->CheckTickRange(2147483648.0), 1);
    EXPECT_EQ(doc->CheckTickRange(-2147483649.0), -1);
}

// Reads a filled document through its IDocData interface, with counts, lookups by index and by
// name, list texts and default indexes.
TEST_F(DocTest, DocDataAnswersThroughTheInterface)
{
    auto doc = EmptyDoc(1000.0);
    doc->m_Neurons = {Timestamps("n1", {10, 20, 30}, 1000.0)};
    doc->m_Events = {Timestamps("ev", {5}, 1000.0)};
    doc->m_Intervals = {Intervals("win", {0}, {100}, 1000.0)};
    auto* pv = new CPar("pv", PAR_POPVECTOR);
    doc->m_PopVectors = {pv};
    doc->m_StartTick = 0;
    doc->m_EndTick = 2000;
    // Puts "AllFile" in front of the intervals, which is why "win" is found at index 1 below.
    doc->FinishImport();

    IDocData& data = *doc;
    EXPECT_DOUBLE_EQ(data.GetTimestampFrequency(), 1000.0);
    EXPECT_EQ(data.GetStartTick(), 0);
    // "AllFile" reaches the old end tick; the second rebuild goes one past it.
    EXPECT_EQ(data.GetEndTick(), 2001);
    EXPECT_DOUBLE_EQ(data.GetStartTime(), 0.0);
    EXPECT_DOUBLE_EQ(data.GetEndTime(), 2.001);
    EXPECT_DOUBLE_EQ(data.TicksToSeconds(500), 0.5);
    // Half a tick, rounded up to 1 here as well.
    EXPECT_EQ(data.SecondsToTicks(0.0005), 1);
    EXPECT_DOUBLE_EQ(data.GetTickDuration(), 0.001);
    EXPECT_EQ(data.CheckTickRange(1e10), 1);
    EXPECT_EQ(data.GetIntervalFilterList(), "None\nAllFile [1x2]\nwin [1x2]\n");

    EXPECT_EQ(data.GetIntervalCount(), 2);
    EXPECT_EQ(data.GetInterval(1)->m_Name, "win");
    EXPECT_EQ(data.GetTimestampVarCount(), 2);
    EXPECT_EQ(data.GetTimestampVar(0)->m_Name, "n1");
    EXPECT_EQ(data.GetReferenceVarCount(), 2);
    // The two combined lists hold the same variables in different orders: neurons come first among
    // the timestamp variables, events first among the reference variables.
    EXPECT_EQ(data.GetReferenceVar(0)->m_Name, "ev");
    EXPECT_EQ(data.GetPopVectorCount(), 1);
    EXPECT_EQ(data.GetPopVector(0), pv);
    // Outside the lists: null, never a read past the end.
    for (int index : {-1, 2, 1000}) {
        EXPECT_EQ(data.GetInterval(index), nullptr) << index;
        EXPECT_EQ(data.GetTimestampVar(index), nullptr) << index;
        EXPECT_EQ(data.GetReferenceVar(index), nullptr) << index;
    }
    EXPECT_EQ(data.GetPopVector(1), nullptr);
    EXPECT_EQ(data.GetPopVector(-1), nullptr);

    EXPECT_EQ(data.GetIntervalVariableIndex("win"), 1);
    // Names are matched with regard to case.
    EXPECT_EQ(data.GetIntervalVariableIndex("Win"), -1);
    EXPECT_EQ(data.FindTimestampVariable("ev"), doc->m_Events[0]);
    // "win" exists, but as an interval variable, and this lookup covers timestamp variables.
    EXPECT_EQ(data.FindTimestampVariable("win"), nullptr);
    EXPECT_EQ(data.GetDefaultTimestampVarIndex(), 0);
    // The same variable, n1, is the default in both lists. Its index is 1 here because "ev"
    // precedes it in the reference order.
    EXPECT_EQ(data.GetDefaultReferenceIndex(), 1);
    EXPECT_EQ(data.GetReferenceVarList(), "ev [1]\nn1 [3]\n");
    EXPECT_EQ(data.GetTimestampVarList(), "n1 [3]\nev [1]\n");
    // The population vector holds one weight per timestamp variable.
    EXPECT_EQ(pv->m_Values.size(), 2u);
}

// Matlab calls and the online pause are passed on to the application, whose call log shows the
// arguments as they arrived.
TEST_F(DocTest, DocDataForwardsToTheApplication)
{
    auto doc = EmptyDoc(1000.0);
    IDocData& data = *doc;
    std::vector<CPar*> results;
    data.SendResultsToMatlab(results, "m", 3, 2);
    data.RunMatlabCommand("plot(1)");
    EXPECT_TRUE(m_App.HasCall("matlabcmd plot(1)"));
    EXPECT_EQ(m_App.CountCalls("matlab m mode 3 first 2"), 1);

    data.WaitIfOnline();
    EXPECT_EQ(m_App.CountCalls("sleep"), 0);
    // Before the delay is set and the file marked as growing, WaitIfOnline returned without a
    // sleep; now it has to sleep for exactly this value.
    GetCoreOptions().m_OnlineDelay = 35;
    doc->m_FileGrowing = 1;
    data.WaitIfOnline();
    EXPECT_TRUE(m_App.HasCall("sleep 35"));
}

// The first variable with more than one timestamp wins: counts {1, 1, 0, 5} give 3 and {2, 3} give
// 0. Where no count exceeds one, {1, 0, 1} gives 2, the last variable that is not empty, and {0,
// 0} gives -1.
TEST_F(DocTest, DefaultTimestampIndexRule)
{
    struct Case {
        std::vector<int> counts;
        int expected;
    } cases[] = {{{1, 1, 0, 5}, 3}, {{1, 0, 1}, 2}, {{0, 0}, -1}, {{2, 3}, 0}};
    for (const Case& c : cases) {
        auto doc = EmptyDoc(1.0);
        for (size_t i = 0; i < c.counts.size(); ++i) {
            std::vector<int32_t> ticks;
            for (int k = 0; k < c.counts[i]; ++k)
                ticks.push_back(k + 1);
            std::string name = "n" + std::to_string(i);
            doc->m_Neurons.push_back(Timestamps(name.c_str(), ticks));
        }
        // Mode 3 adds no "StartStop" that would count as well.
        doc->UpdateVariableLists(SELECT_NEURONS_EVENTS);
        EXPECT_EQ(doc->m_DefaultTimestampIndex, c.expected) << ::testing::PrintToString(c.counts);
        // Both indexes agree because the document has neurons alone, so the reference order equals
        // the timestamp order.
        EXPECT_EQ(doc->m_DefaultReferenceIndex, c.expected) << ::testing::PrintToString(c.counts);
    }
}

// A variable's kind follows from the list that holds it. One variable of each kind is placed, and
// the combined lists must then show them in their fixed orders.
TEST_F(DocTest, VariableKindsAndMembership)
{
    auto doc = EmptyDoc(1.0);
    CPar* neuron = Timestamps("n", {1});
    CPar* event = Timestamps("e", {1});
    CPar* marker = Timestamps("m", {1});
    CPar* interval = Intervals("i", {0}, {1});
    auto* wave = new CPar("w", PAR_WAVEFORMS);
    auto* cont = new CPar("c", PAR_CONTINUOUS);
    auto* pv = new CPar("p", PAR_POPVECTOR);
    doc->m_Neurons = {neuron};
    doc->m_Events = {event};
    doc->m_Markers = {marker};
    doc->m_Intervals = {interval};
    doc->m_Waveforms = {wave};
    doc->m_Continuous = {cont};
    doc->m_PopVectors = {pv};
    doc->FinishImport();

    EXPECT_EQ(doc->GetVariableKind(neuron), VARKIND_NEURON);
    EXPECT_EQ(doc->GetVariableKind(event), VARKIND_EVENT);
    EXPECT_EQ(doc->GetVariableKind(interval), VARKIND_INTERVAL);
    EXPECT_EQ(doc->GetVariableKind(pv), VARKIND_POPVECTOR);
    EXPECT_EQ(doc->GetVariableKind(wave), VARKIND_WAVEFORM);
    EXPECT_EQ(doc->GetVariableKind(cont), VARKIND_CONTINUOUS);
    EXPECT_EQ(doc->GetVariableKind(marker), VARKIND_MARKER);
    EXPECT_EQ(doc->GetVariableKind(nullptr), VARKIND_NONE);
    // Has a valid type but is in none of the document's lists, so it has no kind and is not a
    // member.
    CPar stranger("x", PAR_TIMESTAMPS);
    EXPECT_EQ(doc->GetVariableKind(&stranger), VARKIND_NONE);
    EXPECT_EQ(doc->HasVariable(marker), 1);
    EXPECT_EQ(doc->HasVariable(&stranger), 0);
    EXPECT_EQ(doc->HasVariable(nullptr), 0);

    EXPECT_EQ(Names(doc->m_DisplayVars),
              (std::vector<std::string>{"n", "e", "m", "AllFile", "i", "w", "p", "c"}));
    EXPECT_EQ(doc->m_AllVars, doc->m_DisplayVars);
    // Events and markers come before neurons here, unlike in the display order.
    EXPECT_EQ(Names(doc->m_ReferenceVars), (std::vector<std::string>{"e", "m", "n"}));
    EXPECT_EQ(doc->FindVariable("w"), wave);
    EXPECT_EQ(doc->FindVariable("W"), nullptr);
    EXPECT_EQ(doc->FindIntervalVariable("i"), interval);
    EXPECT_EQ(doc->FindTimestampOrIntervalVariable("i"), interval);
    EXPECT_EQ(doc->FindTimestampOrIntervalVariable("m"), marker);
    // After an import the neuron is the selected variable; the other kinds start out unselected.
    EXPECT_EQ(doc->GetSelectedVarCount(), 1);
    EXPECT_EQ(doc->GetSelectedVar(0), neuron);
    EXPECT_EQ(doc->GetSelectedVar(1), nullptr);
    // Comparing addresses shows that the caller gets the document's own list and not a copy of it.
    EXPECT_EQ(&doc->GetKindList(3), &doc->m_Continuous);
    EXPECT_EQ(neuron->m_IsNeuron, 1);
    EXPECT_EQ(event->m_IsNeuron, 0);
}

// The two characters after the first three are read as a channel number: "sig02a" is channel 2 and
// "sig10b" channel 10. Both ends of the requested range are included.
TEST_F(DocTest, SelectChannelsReadsTheFourthAndFifthCharacters)
{
    auto doc = EmptyDoc(1.0);
    for (const char* name : {"sig01a", "sig02a", "sig10b", "sig5", "ab"})
        doc->m_Neurons.push_back(Timestamps(name, {1}));
    doc->UpdateVariableLists(SELECT_NEURONS);
    // This is sig01a, kept to check its flag after the selection has been replaced three times.
    CPar* before = doc->m_SelectedVars[0];

    EXPECT_EQ(doc->SelectChannels(1, 2), 2);
    EXPECT_EQ(Names(doc->m_SelectedVars), (std::vector<std::string>{"sig01a", "sig02a"}));
    // Names shorter than five characters never match.
    EXPECT_EQ(doc->SelectChannels(0, 99), 3);
    EXPECT_EQ(Names(doc->m_SelectedVars), (std::vector<std::string>{"sig01a", "sig02a", "sig10b"}));
    // "sig5" does not count as channel 5, because it has only four characters. The call finds
    // nothing and returns 0.
    EXPECT_EQ(doc->SelectChannels(5, 5), 0);
    EXPECT_EQ(before->m_Selected, 1); // flags are not touched
}

// The value 1.0 makes a variable a neuron and 0.0 an event. The same object moves between the two
// lists, so pointers to it stay valid, and m_IsNeuron changes with it.
TEST_F(DocTest, SetNeuronTypeMovesBetweenNeuronsAndEvents)
{
    auto doc = EmptyDoc(1.0);
    CPar* var = Timestamps("x", {1, 2});
    doc->m_Events = {var};
    doc->UpdateVariableLists(SELECT_NEURONS);
    doc->SetNeuronType(var, 1.0);
    EXPECT_EQ(doc->GetVariableKind(var), VARKIND_NEURON);
    EXPECT_EQ(var->m_IsNeuron, 1);
    doc->SetNeuronType(var, 1.0); // already a neuron: stays
    // Asking for the type it already has must not enter the variable a second time.
    EXPECT_EQ(doc->m_Neurons.size(), 1u);
    doc->SetNeuronType(var, 0.0);
    EXPECT_EQ(doc->GetVariableKind(var), VARKIND_EVENT);
    EXPECT_EQ(var->m_IsNeuron, 0);
}

// The old contents must leave no trace in the new range: the end drops from 600000 to 100,
// although the removed neuron reached 500000.
TEST_F(DocTest, ResetDocumentLeavesOnlyTheDefaults)
{
    auto doc = EmptyDoc(1000.0);
    doc->m_Neurons = {Timestamps("n", {5, 500000})};
    doc->m_EndTick = 600000;
    doc->UpdateVariableLists(SELECT_NEURONS);
    doc->ResetDocument(100.0);
    EXPECT_EQ(doc->m_StartTick, 0);
    EXPECT_EQ(doc->m_EndTick, 100);
    EXPECT_TRUE(doc->m_Neurons.empty());
    EXPECT_EQ(Names(doc->m_AllVars), (std::vector<std::string>{"StartStop", "AllFile"}));
}

// Covers three cases of a document's end: with a live automation object, with online state, and
// with an automation object that was deleted earlier. The inner blocks force the destructor to run
// before the checks.
TEST_F(DocTest, DestructionReleasesTheAutomationObjectAndTellsTheApplication)
{
    m_Host.m_CreateAutoObjects = true;
    {
        CQelDoc doc;
        ASSERT_NE(doc.GetAutoObject(), nullptr);
        doc.OnNewDocument(ImportOptions());
    }
    EXPECT_EQ(m_Host.m_AutoLog, (std::vector<std::string>{"released"}));
    EXPECT_TRUE(m_App.HasCall("docclosed"));

    struct Online : IDocOnlineState {
        explicit Online(bool& released) : m_Released(released) {}
        // Writes through a reference, so the flag has to be declared outside the block and outlive
        // the document that owns this object.
        ~Online() override { m_Released = true; }
        bool& m_Released;
    };
    bool released = false;
    m_Host.m_CreateAutoObjects = false;
    {
        CQelDoc doc;
        doc.m_PlexonOnline = 1;
        doc.m_pOnlineState = std::make_unique<Online>(released);
    }
    EXPECT_TRUE(released);

    // An automation object that went first is not touched again.
    m_Host.m_CreateAutoObjects = true;
    {
        CQelDoc doc;
        IDocAutoObject* autoObject = doc.GetAutoObject();
        ASSERT_NE(autoObject, nullptr);
        // Must precede the delete; otherwise the document would keep a pointer to freed memory and
        // use it in its destructor.
        doc.DetachAutoObject();
        delete autoObject;
    }
    // Still the one entry from the first document, so the detached object was not released again
    // through this one.
    EXPECT_EQ(m_Host.m_AutoLog.size(), 1u);
}

// The flag m_PlexonOnline keeps a path out of the recent files even if the caller asks for it to
// be added. The path itself is still stored.
TEST_F(DocTest, OnlinePathsStayOutOfTheRecentFiles)
{
    auto doc = EmptyDoc(1.0);
    doc->SetPathName("/data/rat1.qel", true);
    EXPECT_EQ(doc->GetTitle(), "rat1.qel");
    doc->m_PlexonOnline = 1;
    doc->SetPathName("Plexon Server", true);
    EXPECT_EQ(m_Host.m_RecentFiles, (std::vector<std::string>{"/data/rat1.qel"}));
    EXPECT_EQ(doc->GetPathName(), "Plexon Server");
}

TEST_F(DocTest, ViewsAndResultRefresh)
{
    auto doc = EmptyDoc(1.0);
    FakeDocWindows windows(*doc);
    FakeDocView& graph = windows.Open(DocViewKind::Graph, "graph");
    FakeDocView& otherGraph = windows.Open(DocViewKind::Graph, "graph2");
    FakeDocView& numbers = windows.Open(DocViewKind::NumericResults, "numbers");
    FakeDocView& summary = windows.Open(DocViewKind::ResultsSummary, "summary");
    FakeDocView& otherNumbers = windows.Open(DocViewKind::NumericResults, "numbers2");
    // The source link decides who is refreshed: views fed by the first graph must react, while the
    // one fed by the second graph must not.
    numbers.m_ResultSource = &graph;
    summary.m_ResultSource = &graph;
    otherNumbers.m_ResultSource = &otherGraph;

    EXPECT_EQ(doc->HasView(&graph), 1);
    EXPECT_EQ(doc->HasView(nullptr), 0);
    doc->RefreshResultViews(&graph, 7);
    EXPECT_EQ(numbers.m_Refreshes, (std::vector<int>{7}));
    EXPECT_EQ(summary.m_Refreshes, (std::vector<int>{7}));
    EXPECT_TRUE(otherNumbers.m_Refreshes.empty());
    EXPECT_TRUE(graph.m_Refreshes.empty());

    // The view passed as sender is left out, as it already knows of its own change; the other
    // views receive the hint.
    doc->UpdateAllViews(&graph, HINT_SELECTION_CHANGED);
    EXPECT_TRUE(graph.m_Hints.empty());
    EXPECT_EQ(numbers.m_Hints, (std::vector<int>{HINT_SELECTION_CHANGED}));
}

// The lists open meanwhile hear of a change of the variables before any
// view does, once for each change of their names or of the variables
// themselves, never for a notice that changes neither; and of a document
// about to close.
TEST_F(DocTest, OpenListsHearOfAChangeOfTheVariablesBeforeTheViews)
{
    auto doc = EmptyDoc(1.0);
    doc->m_Neurons = {Timestamps("n1", {1}), Timestamps("n2", {2})};
    // Completed before the watcher is installed, so that the first row starts from lists that are
    // already up to date.
    doc->FinishImport();
    FakeDocWindows windows(*doc);
    FakeDocView& graph = windows.Open(DocViewKind::Graph, "graph");
    std::vector<std::string> heard;
    // Noting how many hints the graph has received at this moment proves the order: 0 means the
    // lists were told before the view.
    SetDocListsWatcher([&] { heard.push_back("lists, the views had " + std::to_string(graph.m_Hints.size())); });
    // Runs one step from clean records: make the change, rebuild the lists, then notify the views.
    // The returned text says who was told, and a second call of the watcher shows up as "(twice)".
    const auto change = [&](const char* what, const std::function<void()>& make, int hint) {
        heard.clear();
        graph.m_Hints.clear();
        make();
        doc->UpdateVariableLists(SELECT_KEEP);
        doc->UpdateAllViews(nullptr, hint);
        return std::string(what) + ": " + (heard.empty() ? "nothing" : heard.front()) +
               (heard.size() > 1 ? " (twice)" : "");
    };
    // The rows share one document and run in order, so a variable added in one row is still there
    // in the next. The hint alone decides nothing: an "added" notice without a new variable must
    // stay silent, while a "values changed" notice with a new unit must not.
    const struct {
        const char* what;
        std::function<void()> make;
        int hint;
        const char* heard;
    } rows[] = {
        {"a notice of a variable added when none was", [] {}, HINT_VARIABLES_ADDED, "nothing"},
        {"a variable added", [&] { doc->m_Neurons.push_back(Timestamps("n3", {3})); }, HINT_VARIABLES_ADDED,
         "lists, the views had 0"},
        {"a variable renamed", [&] { doc->m_Neurons[0]->m_Name = "first"; }, HINT_VARIABLE_RENAMED,
         "lists, the views had 0"},
        {"a notice of a rename when none was", [] {}, HINT_VARIABLE_RENAMED, "nothing"},
        {"values changed", [&] { doc->m_Neurons[0]->m_Timestamps.push_back(5); }, HINT_VALUES_CHANGED, "nothing"},
        {"a unit added with new values, as an online fetch adds it",
         [&] { doc->m_Neurons.push_back(Timestamps("unit9", {4})); }, HINT_VALUES_CHANGED, "lists, the views had 0"},
        {"a notice of a recalculation", [] {}, HINT_ANALYSIS_RECALCULATED, "nothing"},
        {"the selection changed", [] {}, HINT_SELECTION_CHANGED, "nothing"},
        {"a variable deleted", [&] {
             // This is "unit9" from an earlier row. It is deleted before its pointer leaves the
             // list, since nothing else here keeps it.
             delete doc->m_Neurons.back();
             doc->m_Neurons.pop_back();
         },
         HINT_VARIABLES_DELETED, "lists, the views had 0"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(change(row.what, row.make, row.hint), std::string(row.what) + ": " + row.heard);
    heard.clear();
    doc->OnCloseDocument();
    EXPECT_EQ(heard.size(), 1u) << "a document about to close";
    // The watcher holds references to this test's local variables and must not outlive them.
    SetDocListsWatcher({});
}

// Import calls are dispatched to the function registered for the reader kind. Without one, the
// import returns 0 and shows a message.
TEST_F(DocTest, ReadersAreReachedThroughTheirRegistration)
{
    auto doc = EmptyDoc(1.0);
    EXPECT_EQ(doc->ImportPlx("/tmp/a.plx", ImportOptions()), 0);
    ASSERT_EQ(m_App.m_Messages.size(), 1u);

    std::string seen;
    const ImportOptions options;
    const ImportOptions* handed = nullptr;
    RegisterDocReader(ReaderKind::Plx,
                      [&seen, &handed](CQelDoc& target, const std::string& path, const ImportOptions& o) {
                          seen = path;
                          handed = &o;
                          target.FinishImport();
                          return 1;
                      });
    EXPECT_EQ(doc->ImportPlx("/tmp/a.plx", options), 1);
    EXPECT_EQ(seen, "/tmp/a.plx");
    EXPECT_EQ(handed, &options); // the caller's options, not a copy
    // Registrations outlast the document, and this function refers to local variables, so it is
    // taken out before the test ends.
    RegisterDocReader(ReaderKind::Plx, nullptr);

    // A file that is not there: a clear refusal, never a success.
    size_t before = m_App.m_Messages.size();
    // Either way of opening the missing file returns 0 and adds one message, hence the two extra
    // messages counted below.
    EXPECT_EQ(doc->ImportFile("/tmp/x.qel", 0, options), 0);
    EXPECT_EQ(doc->OnOpenDocument("/tmp/x.qel", ReaderKind::None, options), 0);
    EXPECT_EQ(m_App.m_Messages.size(), before + 2);

    // A file-type code reaches the reader of its kind; codes outside the
    // table read nothing.
    RegisterDocReader(ReaderKind::Nev, [](CQelDoc&, const std::string&, const ImportOptions&) { return 1; });
    EXPECT_EQ(doc->ImportFile("/tmp/x.nev", 9, options), 1);
    // The first code past the end of the table. It must read nothing although a reader is
    // registered, and so must -1.
    EXPECT_EQ(doc->ImportFile("/tmp/x.nev", kFileTypeCount, options), 0);
    EXPECT_EQ(doc->ImportFile("/tmp/x.nev", -1, options), 0);
    RegisterDocReader(ReaderKind::Nev, nullptr);
}

// With merge files given to the application, OnNewDocument hands over to the merge reader instead
// of adding its default variables. The registered reader adds nothing, so the document stays
// empty.
TEST_F(DocTest, CommandLineMergeReplacesTheEmptyDocument)
{
    m_App.m_MergeFiles = {"/tmp/a.plx", "/tmp/b.plx"};
    int merges = 0;
    // Returns the running count: the first call gives 1, which also reports success, and a second
    // call would show in both checks.
    RegisterDocReader(ReaderKind::MergeFiles,
                      [&merges](CQelDoc&, const std::string&, const ImportOptions&) { return ++merges; });
    CQelDoc doc;
    EXPECT_EQ(doc.OnNewDocument(ImportOptions()), 1);
    EXPECT_EQ(merges, 1);
    EXPECT_TRUE(doc.m_AllVars.empty());
    RegisterDocReader(ReaderKind::MergeFiles, nullptr);
}

// Filter 0 stands for no filter, 1 is "AllFile", 2 is "a" and 3 is "b". A range passes if a single
// interval of the filter contains it, both ends included.
TEST_F(DocTest, IsInIntervalFilter)
{
    auto doc = EmptyDoc(1.0);
    doc->m_Intervals = {Intervals("a", {100, 300}, {200, 400}), Intervals("b", {}, {})};
    doc->m_EndTick = 1000;
    doc->FinishImport();
    ASSERT_EQ(Names(doc->m_Intervals), (std::vector<std::string>{"AllFile", "a", "b"}));
    EXPECT_EQ(doc->IsInIntervalFilter(0, 10, 0), 1);
    // A filter number beyond the list acts like no filter and lets the range through.
    EXPECT_EQ(doc->IsInIntervalFilter(0, 10, 99), 1);
    EXPECT_EQ(doc->IsInIntervalFilter(100, 200, 2), 1);
    // One tick past the end of 100 to 200 is enough to fail.
    EXPECT_EQ(doc->IsInIntervalFilter(150, 201, 2), 0);
    EXPECT_EQ(doc->IsInIntervalFilter(300, 350, 2), 1);
    EXPECT_EQ(doc->IsInIntervalFilter(250, 260, 2), 0);
    EXPECT_EQ(doc->IsInIntervalFilter(0, 10, 3), 0); // no intervals
}

// Sets one mark per timestamp, 1 if it passes both the interval filter and the time limits, and
// returns how many passed.
TEST_F(DocTest, MarkSelectedTimestamps)
{
    auto doc = EmptyDoc(1.0);
    doc->m_Intervals = {Intervals("f", {100, 300}, {200, 400})};
    doc->m_EndTick = 1000;
    doc->FinishImport();
    CPar* var = Timestamps("t", {50, 100, 200, 201, 350, 500, 600});
    // The variable is not placed in a document list, so the test has to free it.
    std::unique_ptr<CPar> owner(var);

    std::vector<int> marks;
    // The upper limit is included: 500 passes and 600 does not.
    EXPECT_EQ(doc->MarkSelectedTimestamps(marks, var, 0, -1, 500), 6);
    EXPECT_EQ(marks, (std::vector<int>{1, 1, 1, 1, 1, 1, 0}));
    marks.clear();
    EXPECT_EQ(doc->MarkSelectedTimestamps(marks, var, 0, -1, -1), 7);
    marks.clear();
    // Of the seven times, 100 and 200 lie on the ends of the first interval and 350 inside the
    // second. 201 misses by one tick.
    EXPECT_EQ(doc->MarkSelectedTimestamps(marks, var, 2, -1, -1), 3); // filter "f" (after AllFile)
    EXPECT_EQ(marks, (std::vector<int>{0, 1, 1, 0, 1, 0, 0}));
    marks.clear();
    EXPECT_EQ(doc->MarkSelectedTimestamps(marks, var, 2, 150, 1000), 2);
    marks.clear();
    // The pair -1, -1 means no limits, but after a start of 0 the -1 is an end before the start,
    // and nothing passes.
    EXPECT_EQ(doc->MarkSelectedTimestamps(marks, var, 0, 0, -1), 0);
}

// FilterTimeInRange returns seconds and GetIntervalFilterCoverage a fraction of the range. Filters
// 2 to 6 are "a" to "e", one ahead of their positions in m_Intervals.
TEST_F(DocTest, FilterTimeAndCoverage)
{
    auto doc = EmptyDoc(1000.0);
    doc->m_Intervals = {Intervals("a", {100, 900}, {200, 1500}, 1000.0),
                        Intervals("b", {100}, {2000}, 1000.0), Intervals("c", {}, {}, 1000.0),
                        Intervals("d", {150}, {400}, 1000.0), Intervals("e", {50}, {199}, 1000.0)};
    doc->m_EndTick = 3000;
    doc->FinishImport();
    ASSERT_EQ(Names(doc->m_Intervals), (std::vector<std::string>{"AllFile", "a", "b", "c", "d", "e"}));

    // Of "a", 100 to 200 lies fully inside and 900 to 1500 is cut at 1000: 100 + 100 ticks are 0.2
    // s.
    EXPECT_DOUBLE_EQ(doc->FilterTimeInRange(2, 0, 1000, -1, -1), 0.2);
    EXPECT_DOUBLE_EQ(doc->FilterTimeInRange(3, 300, 1000, -1, -1), 0.7);
    // An empty filter counts as the full range here, whereas the coverage below gives 0 for the
    // same filter.
    EXPECT_DOUBLE_EQ(doc->FilterTimeInRange(4, 0, 1000, -1, -1), 1.0);
    EXPECT_DOUBLE_EQ(doc->FilterTimeInRange(0, 0, 5000, -1, -1), 3.001); // end tick 3001
    // The last two arguments narrow the range further: 200 to 500 leaves 300 ticks.
    EXPECT_DOUBLE_EQ(doc->FilterTimeInRange(0, 0, 1000, 200, 500), 0.3);
    EXPECT_DOUBLE_EQ(doc->FilterTimeInRange(0, 0, 1000, 500, 500), 0.0);
    EXPECT_DOUBLE_EQ(doc->FilterTimeInRange(0, 10, 10, -1, -1), 0.0);

    // Coverage counts ticks, with the end of the range left out and the end of an interval
    // included. Of the 100 ticks 100 to 199, "d" holds 150 to 199, which is 0.5.
    EXPECT_DOUBLE_EQ(doc->GetIntervalFilterCoverage(100, 200, 5), 0.5);
    EXPECT_DOUBLE_EQ(doc->GetIntervalFilterCoverage(100, 200, 6), 1.0);
    EXPECT_DOUBLE_EQ(doc->GetIntervalFilterCoverage(0, 1000, 4), 0.0);
    EXPECT_DOUBLE_EQ(doc->GetIntervalFilterCoverage(0, 1000, 0), 0.0);
    EXPECT_DOUBLE_EQ(doc->GetIntervalFilterCoverage(300, 200, 2), 0.0);
    // "a" holds 100 to 200, which are 101 ticks, and 900 to 999, another 100: 201 of 1000.
    EXPECT_DOUBLE_EQ(doc->GetIntervalFilterCoverage(0, 1000, 2), 0.201);
}

// The document can be created from its class name given as text, and the object that comes back
// identifies itself as a CQelDoc.
TEST_F(DocTest, RegisteredForDynamicCreation)
{
    std::unique_ptr<CObject> object(CRuntimeClass::CreateObject("CQelDoc"));
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->IsKindOf(QEL_RUNTIME_CLASS(CQelDoc)));
}

} // namespace
