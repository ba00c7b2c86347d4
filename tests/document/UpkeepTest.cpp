// Names, sorting, the derived lists, adding and deleting variables and
// closing the windows that hold variables.

#include "tests/document/DocTestUtil.h"

namespace {

class UpkeepTest : public DocTestBase {};

TEST(ValidName, SpecialCharactersBecomeWords)
{
    // A character with a word gets an underscore on each side of it, but none after it at the end
    // of the name. So "rate (Hz)" turns its space into _, the ( into _lp_ and the final ) into
    // _rp, which leaves two underscores in a row.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a+b", "a_plus_b"},
        {"x-", "x_minus"},
        {"rate (Hz)", "rate__lp_Hz_rp"},
        {"sig 1#", "sig_1_num"},
        {"a%", "a_percent"},
        {"%a", "_percent_a"},
        {"[x]", "_lb_x_rb"},
        {"a!b$c&d*e/f@g~h", "a_bang_b_dollar_c_amp_d_ast_e_slash_f_at_g_tilde_h"},
        {"1st", "1st"},        // a leading digit is the list rebuild's business
        {"a__b", "a__b"},      // nothing is collapsed
        {"a.b,c", "a_b_c"},
        {"\xC3\xA9", "_"},     // one non-ASCII letter, one underscore
        {"\xC3\xA9t\xC3\xA9", "_t_"},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string name = c.in;
        CQelDoc::MakeValidName(name);
        EXPECT_EQ(name, c.out) << c.in;
    }
}

TEST_F(UpkeepTest, ListRebuildCleansNames)
{
    auto doc = EmptyDoc(1.0);
    // The rebuild drops one trailing underscore and puts nr_ before a leading digit: 12ab__
    // becomes 12ab_ and then nr_12ab_. A name of underscores alone, or an empty one, becomes
    // variable. Two entries end up as variable and two as nr_1a, so the rebuild alone does not
    // make names unique.
    std::vector<std::pair<std::string, std::string>> neurons = {
        {"12ab__", "nr_12ab_"}, {"___", "variable"}, {"", "variable"}, {"Neuron_01", "Neuron_01"},
        {"1a", "nr_1a"},        {"nr_1a", "nr_1a"},  {"a b+c", "a_b_c"}, {"x_", "x"},
    };
    for (const auto& [name, expected] : neurons) {
        doc->m_Neurons.push_back(Timestamps("", {1}));
        doc->m_Neurons.back()->m_Name = name;
    }
    doc->m_Events = {Timestamps("5x", {2})};
    doc->m_Markers = {Timestamps("7", {3})};
    // The space becomes an underscore, which is dropped as a trailing one, so "9 " ends as int_9.
    // Each list has its own prefix for names that start with a digit.
    doc->m_Intervals = {Intervals("9 ", {0}, {1})};
    doc->m_Waveforms = {new CPar("0w", PAR_WAVEFORMS)};
    doc->m_Continuous = {new CPar("3", PAR_CONTINUOUS)};
    doc->m_PopVectors = {new CPar("4", PAR_POPVECTOR)};
    // The rebuild sorts m_Neurons, so this copy of the pointers keeps the order of the input table
    // for the comparison by index.
    std::vector<CPar*> vars = doc->m_Neurons;
    doc->UpdateVariableLists(SELECT_NEURONS);

    for (size_t i = 0; i < neurons.size(); ++i)
        EXPECT_EQ(vars[i]->m_Name, neurons[i].second) << "'" << neurons[i].first << "'";
    EXPECT_EQ(doc->m_Events[0]->m_Name, "ev_5x");
    EXPECT_EQ(doc->m_Markers[0]->m_Name, "mk_7");
    EXPECT_EQ(doc->m_Intervals[0]->m_Name, "int_9");
    EXPECT_EQ(doc->m_Waveforms[0]->m_Name, "wf_0w");
    EXPECT_EQ(doc->m_Continuous[0]->m_Name, "ad_3");
    EXPECT_EQ(doc->m_PopVectors[0]->m_Name, "pv_4");
}

TEST_F(UpkeepTest, LongNamesAreCutBeforeTheNumber)
{
    auto doc = EmptyDoc(1.0);
    std::string longName(70, 'a');
    doc->m_Neurons = {Timestamps("x", {1})};
    doc->m_Neurons[0]->m_Name = longName;
    doc->UpdateVariableLists(SELECT_NEURONS);
    EXPECT_EQ(doc->m_Neurons[0]->m_Name, std::string(64, 'a')); // the rebuild keeps 64

    // The rebuild has just cut the stored name to 64 characters, so the long one is put back to
    // make it taken. MakeUniqueName then keeps 60 characters and appends the number, which stays
    // within the 64.
    doc->m_Neurons[0]->m_Name = longName;
    EXPECT_EQ(doc->MakeUniqueName(longName), std::string(60, 'a') + "1");
    EXPECT_EQ(doc->MakeUniqueName("free"), "free");
    std::string unique;
    doc->MakeUniqueName("AllFile", unique);
    EXPECT_EQ(unique, "AllFile1");
    // The first argument is a position in the list of all variables to leave out. The one neuron
    // is at 0 and AllFile at 1; -1 leaves out none, so the name counts as used.
    EXPECT_EQ(doc->IsNameUnused(-1, "AllFile"), 0);
    EXPECT_EQ(doc->IsNameUnused(1, "AllFile"), 1); // skips the variable itself
}

TEST_F(UpkeepTest, SortingIsByteWise)
{
    auto doc = EmptyDoc(1.0);
    // Byte values decide, not the alphabet or the numbers: B is 66, _ is 95 and a is 97, and a10
    // comes before a2 because 1 is less than 2 at the second character.
    for (const char* name : {"a2", "a10", "a1", "B1", "_z"})
        doc->m_Neurons.push_back(Timestamps(name, {1}));
    doc->UpdateVariableLists(SELECT_NEURONS);
    EXPECT_EQ(Names(doc->m_Neurons), (std::vector<std::string>{"B1", "_z", "a1", "a10", "a2"}));
}

TEST_F(UpkeepTest, ChannelOptionOrdersNeuronsAndWaveforms)
{
    GetCoreOptions().m_SortUsingChannelNumbers = 1;
    auto doc = EmptyDoc(1.0);
    // The order is by channel, then by unit: c (1, 1), b (1, 2), d (2, 0), a (3, 1). The names
    // alone would give a, b, c, d, so the two settings of the option cannot yield the same list.
    struct Unit {
        const char* name;
        int channel;
        int unit;
    } units[] = {{"a", 3, 1}, {"b", 1, 2}, {"c", 1, 1}, {"d", 2, 0}};
    for (const Unit& u : units) {
        CPar* neuron = Timestamps(u.name, {1});
        neuron->m_Channel = u.channel;
        neuron->m_Unit = u.unit;
        doc->m_Neurons.push_back(neuron);
        auto* wave = new CPar((std::string("w") + u.name).c_str(), PAR_WAVEFORMS);
        wave->m_Channel = u.channel;
        wave->m_Unit = u.unit;
        doc->m_Waveforms.push_back(wave);
    }
    doc->UpdateVariableLists(SELECT_NEURONS);
    EXPECT_EQ(Names(doc->m_Neurons), (std::vector<std::string>{"c", "b", "d", "a"}));
    EXPECT_EQ(Names(doc->m_Waveforms), (std::vector<std::string>{"wc", "wb", "wd", "wa"}));

    GetCoreOptions().m_SortUsingChannelNumbers = 0;
    doc->UpdateVariableLists(SELECT_NEURONS);
    EXPECT_EQ(Names(doc->m_Neurons), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(UpkeepTest, StartStopOnlyWithoutNeuronAndEventTimestamps)
{
    auto doc = EmptyDoc(1000.0);
    auto* cont = new CPar("lfp", PAR_CONTINUOUS);
    // m_Value is the tick rate and m_Y the sample rate, so here one sample takes one tick. Four
    // samples from tick 100 fill ticks 100 to 103, and m_Ends {0, 4} bounds the single fragment.
    cont->m_Value = 1000.0;
    cont->m_Y = 1000.0;
    cont->m_Timestamps = {100};
    cont->m_Samples = {1, 2, 3, 4};
    cont->m_Ends = {0, 4};
    doc->m_Continuous = {cont};
    doc->m_EndTick = 0;
    doc->UpdateVariableLists(SELECT_NEURONS);
    ASSERT_EQ(doc->m_Events.size(), 1u);
    EXPECT_EQ(doc->m_Events[0]->m_Name, "StartStop");
    EXPECT_EQ(doc->m_EndTick, 104); // one past the last sample at tick 103
    EXPECT_EQ(doc->m_Events[0]->m_Timestamps, (std::vector<int32_t>{0, 104}));

    auto doc2 = EmptyDoc(1000.0);
    doc2->m_Neurons = {Timestamps("empty", {})};
    doc2->m_Events = {Timestamps("one", {7})};
    doc2->UpdateVariableLists(SELECT_NEURONS);
    EXPECT_EQ(Names(doc2->m_Events), (std::vector<std::string>{"one"}));
    EXPECT_TRUE(doc2->m_SelectedVars.empty()); // the empty neuron is not selected
}

TEST_F(UpkeepTest, EndTickRules)
{
    auto doc = EmptyDoc(1000.0);
    // An end tick of 0 with no data becomes the start plus one second, which is 1000 ticks at this
    // rate.
    doc->m_EndTick = 0;
    doc->UpdateVariableLists(SELECT_NEURONS);
    EXPECT_EQ(doc->m_EndTick, 1000);

    auto late = EmptyDoc(1000.0);
    late->m_StartTick = 5000;
    late->m_EndTick = 40000;
    late->m_Neurons = {Timestamps("n", {6000, 7000})};
    late->UpdateVariableLists(SELECT_NEURONS);
    EXPECT_EQ(late->m_EndTick, 40000);

    auto before = EmptyDoc(1000.0);
    before->m_StartTick = 5000;
    // An end before the start is replaced the same way: 5000 plus one second of 1000 ticks gives
    // 6000.
    before->m_EndTick = 4000;
    before->UpdateVariableLists(SELECT_NEURONS);
    EXPECT_EQ(before->m_EndTick, 6000);

    // The last timestamp of the largest tick does not overflow.
    auto full = EmptyDoc(1.0);
    // Where data sets the end tick, it is one past the last timestamp, but 2147483647 is the
    // largest int32_t, so here the end stays on the timestamp itself.
    full->m_Neurons = {Timestamps("n", {2147483647})};
    full->UpdateVariableLists(SELECT_NEURONS);
    EXPECT_EQ(full->m_EndTick, 2147483647);
}

TEST_F(UpkeepTest, AllFileFollowsTheEndTick)
{
    auto doc = EmptyDoc(1.0);
    doc->m_EndTick = 0;
    // A single-interval AllFile is stretched rather than joined by a second one. The timestamp
    // 4999 moves the end tick to 5000, and the interval then ends one tick before it, at 4999.
    doc->m_Intervals = {Intervals("AllFile", {0}, {1000})};
    doc->m_Neurons = {Timestamps("n", {4999})};
    doc->UpdateVariableLists(SELECT_NEURONS);
    ASSERT_EQ(doc->m_Intervals.size(), 1u);
    EXPECT_EQ(doc->m_EndTick, 5000);
    EXPECT_EQ(doc->m_Intervals[0]->m_Ends, (std::vector<int32_t>{4999}));

    auto two = EmptyDoc(1.0);
    // With two intervals AllFile is not stretched, so its ends stay as given.
    two->m_Intervals = {Intervals("AllFile", {0, 2000}, {1000, 3000})};
    two->m_Neurons = {Timestamps("n", {4999})};
    two->UpdateVariableLists(SELECT_NEURONS);
    ASSERT_EQ(two->m_Intervals.size(), 1u);
    EXPECT_EQ(two->m_Intervals[0]->m_Ends, (std::vector<int32_t>{1000, 3000}));
}

TEST_F(UpkeepTest, SelectionModes)
{
    auto doc = EmptyDoc(1.0);
    CPar* full = Timestamps("full", {1, 2});
    CPar* empty = Timestamps("none", {});
    CPar* event = Timestamps("ev", {3});
    CPar* interval = Intervals("win", {0}, {5});
    doc->m_Neurons = {full, empty};
    doc->m_Events = {event};
    doc->m_Intervals = {interval};
    doc->UpdateVariableLists(SELECT_NEURONS);
    EXPECT_EQ(doc->m_SelectedVars, (ParList{full}));

    // Unlike SELECT_NEURONS, this mode also takes the neuron without timestamps and sets its flag.
    doc->UpdateVariableLists(SELECT_NEURONS_EVENTS);
    EXPECT_EQ(doc->m_SelectedVars, (ParList{full, empty, event}));
    EXPECT_EQ(empty->m_Selected, 1);

    // Flags decide in mode 2, in list order: neurons, events, markers, intervals.
    for (CPar* var : doc->m_AllVars)
        var->m_Selected = 0;
    interval->m_Selected = 1;
    event->m_Selected = 1;
    doc->UpdateVariableLists(SELECT_FROM_FLAGS);
    EXPECT_EQ(doc->m_SelectedVars, (ParList{event, interval}));

    // Mode 0 keeps the list and sets the flags from it.
    doc->m_SelectedVars = {interval, full};
    doc->UpdateVariableLists(SELECT_KEEP);
    // The order given, interval before neuron, is not rearranged, and the event loses the flag it
    // had from the step before.
    EXPECT_EQ(doc->m_SelectedVars, (ParList{interval, full}));
    EXPECT_EQ(full->m_Selected, 1);
    EXPECT_EQ(event->m_Selected, 0);
    EXPECT_TRUE(m_App.HasCall("varselbar"));
}

TEST_F(UpkeepTest, AddVariablesNamesAndPlacesThem)
{
    auto doc = EmptyDoc(1000.0);
    doc->m_EndTick = 0;
    doc->m_Neurons = {Timestamps("Neuron01", {1, 2}, 1000.0)};
    doc->FinishImport();
    FakeDocWindows windows(*doc);
    FakeDocView& summary = windows.Open(DocViewKind::FileSummary, "summary");
    FakeDocView& graph = windows.Open(DocViewKind::Graph, "graph");
    FakeDocView& waves = windows.Open(DocViewKind::WaveformData, "waves");

    ParList vars = {Timestamps("Neuron01", {30, 10, 20}, 1000.0)};
    // The document takes over the variables and empties the caller's list. The result is the
    // position of the new variable in m_TimestampVars: Neuron011, the old name with 1 appended,
    // stands behind the neuron, at 1. Its timestamps are sorted on the way in.
    int index = doc->AddVariables(vars, 0);
    EXPECT_TRUE(vars.empty());
    ASSERT_EQ(Names(doc->m_TimestampVars), (std::vector<std::string>{"Neuron01", "Neuron011"}));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(doc->m_TimestampVars[1]->m_Timestamps, (std::vector<int32_t>{10, 20, 30}));
    EXPECT_EQ(doc->GetVariableKind(doc->m_TimestampVars[1]), VARKIND_EVENT);
    EXPECT_TRUE(doc->IsModified());
    // Without notify-all only the data sheets hear of it.
    EXPECT_EQ(summary.m_Hints, (std::vector<int>{HINT_VARIABLES_ADDED}));
    EXPECT_EQ(waves.m_Hints, (std::vector<int>{HINT_VARIABLES_ADDED}));
    EXPECT_TRUE(graph.m_Hints.empty());

    auto* wave = new CPar("spikes (ch 1)", PAR_WAVEFORMS);
    wave->m_Value = 1000.0;
    wave->m_Y = 10000.0;
    wave->m_PointsPerWave = 11; // 1 ms: one tick
    wave->m_Timestamps = {5000};
    wave->m_Samples.assign(11, 0);
    auto* cont = new CPar("lfp", PAR_CONTINUOUS);
    cont->m_Value = 1000.0;
    cont->m_Y = 1000.0;
    cont->m_Samples = {10, 30};
    cont->m_Timestamps = {0};
    cont->m_Ends = {0, 2};
    auto* stray = new CPar("number", 2.5);
    vars = {wave, cont, stray};
    // No timestamp variable is in this batch, and the result is 0. The wave starts at tick 5000
    // and covers one tick, so it moves the end tick to 5001. The 1 extends the notice to the
    // graph, whose single hint comes from this call.
    EXPECT_EQ(doc->AddVariables(vars, 1), 0);
    // Made valid on the way in, then cleaned by the list rebuild.
    EXPECT_EQ(wave->m_Name, "spikes_lp_ch_1_rp");
    EXPECT_EQ(doc->m_Waveforms, (ParList{wave}));
    EXPECT_EQ(doc->m_Continuous, (ParList{cont}));
    EXPECT_EQ(doc->m_EndTick, 5001);
    EXPECT_EQ(cont->m_MaxRaw, 30.0); // sample statistics are filled
    EXPECT_EQ(graph.m_Hints, (std::vector<int>{HINT_VARIABLES_ADDED}));
    EXPECT_TRUE(m_Host.m_DataErrors.empty());
}

TEST_F(UpkeepTest, AddVariablesReportsRepairsOnce)
{
    auto doc = EmptyDoc(1.0);
    doc->FinishImport();
    // One 3 is removed and the rest sorted, which leaves {3, 5, 9}. An interval that starts before
    // the previous one ends, 5 before 10, is removed here, while FinishImport keeps such overlaps.
    ParList vars = {Timestamps("t", {5, 3, 3, 9}), Intervals("i", {0, 5}, {10, 15})};
    doc->AddVariables(vars, 1);
    ASSERT_EQ(m_Host.m_DataErrors.size(), 1u);
    EXPECT_EQ(m_Host.m_DataErrors[0],
              "Variable 't':\r\n"
              "      timestamp 3.000000s (3) repeats previous timestamp and will be removed\r\n"
              "Interval variable 'i':\r\n"
              "    interval number 2 (5.000000 s to 15.000000 s) starts before the previous interval ends "
              "(10.000000 s)\r\n"
              "    1 of 2 intervals are removed\r\n");
    EXPECT_EQ(doc->FindVariable("t")->m_Timestamps, (std::vector<int32_t>{3, 5, 9}));
    EXPECT_EQ(doc->FindVariable("i")->m_Ends, (std::vector<int32_t>{10}));
}

TEST_F(UpkeepTest, SingleAddsCloseTheAnalysisWindows)
{
    auto doc = EmptyDoc(1.0);
    doc->FinishImport();
    FakeDocWindows windows(*doc);
    windows.Open(DocViewKind::FileSummary, "summary");
    windows.Open(DocViewKind::Graph, "graph");

    doc->AddNeuronVariable(Timestamps("n", {9, 4}), nullptr);
    EXPECT_EQ(windows.m_Log, (std::vector<std::string>{"activate summary", "close graph"}));
    EXPECT_EQ(doc->m_Neurons[0]->m_Timestamps, (std::vector<int32_t>{4, 9}));
    doc->AddEventVariable(Timestamps("e", {1}), nullptr);
    // StartStop dates from the import of the empty document and stays when real timestamps arrive.
    EXPECT_EQ(Names(doc->m_Events), (std::vector<std::string>{"StartStop", "e"}));

    CPar* badWave = new CPar("w", PAR_WAVEFORMS);
    // Equal neighbours already count as not sorted. A refused variable gives 0 and still belongs
    // to the caller, who has to delete it.
    badWave->m_Timestamps = {5, 5};
    EXPECT_EQ(doc->AddWaveformVariable(badWave), 0);
    ASSERT_EQ(m_App.m_Messages.size(), 1u);
    EXPECT_EQ(m_App.m_Messages[0].text, "Negative or non-sorted timestamps in the variable w\n");
    delete badWave;

    CPar* badIntervals = Intervals("iv", {0, 5}, {10, 15});
    EXPECT_EQ(doc->AddIntervalVariable(badIntervals), 0);
    EXPECT_EQ(m_App.m_Messages.back().text, "Invalid intervals in the variable iv\n");
    EXPECT_FALSE(doc->HasVariable(badIntervals));
    delete badIntervals;

    EXPECT_EQ(doc->AddIntervalVariable(Intervals("ok", {0, 20}, {10, 30})), 1);
    EXPECT_NE(doc->FindIntervalVariable("ok"), nullptr);
    auto* pv = new CPar("pv", PAR_POPVECTOR);
    EXPECT_EQ(doc->AddPopVectorVariable(pv), 1);
    // The vector came in without values and gets one for each timestamp variable.
    EXPECT_EQ(pv->m_Values.size(), doc->m_TimestampVars.size());
}

TEST_F(UpkeepTest, DeletingEveryVariableLeavesTheDefaults)
{
    auto doc = EmptyDoc(1000.0);
    doc->m_Neurons = {Timestamps("a", {1, 2}), Timestamps("b", {3})};
    doc->m_Intervals = {Intervals("win", {0}, {5})};
    doc->FinishImport();
    FakeDocWindows windows(*doc);
    FakeDocView& summary = windows.Open(DocViewKind::FileSummary, "summary");

    // A flag of -1 marks a variable for DeleteMarkedVariables.
    doc->m_Neurons[1]->m_Selected = -1;
    doc->DeleteMarkedVariables(nullptr);
    EXPECT_EQ(Names(doc->m_AllVars), (std::vector<std::string>{"a", "AllFile", "win"}));
    EXPECT_EQ(Names(doc->m_SelectedVars), (std::vector<std::string>{"a"}));
    EXPECT_EQ(summary.m_Hints, (std::vector<int>{HINT_VARIABLES_DELETED}));

    // AllFile is marked as well, yet it is back afterwards, and StartStop joins it because no
    // neuron or event timestamps are left.
    for (CPar* var : doc->m_AllVars)
        var->m_Selected = -1;
    doc->DeleteMarkedVariables(nullptr);
    EXPECT_EQ(Names(doc->m_AllVars), (std::vector<std::string>{"StartStop", "AllFile"}));
    EXPECT_TRUE(doc->m_SelectedVars.empty());
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(UpkeepTest, CloseAnalysisWindowsKeepsWhatItIsAskedTo)
{
    auto doc = EmptyDoc(1.0);
    FakeDocWindows windows(*doc);
    windows.Open(DocViewKind::Graph, "g1");
    windows.Open(DocViewKind::FileSummary, "summary");
    FakeDocView& kept = windows.Open(DocViewKind::Graph, "g2");
    windows.Open(DocViewKind::Viewer3D, "3d");
    windows.Open(DocViewKind::Viewer1D, "1d");
    windows.Open(DocViewKind::Timestamps, "sheet");

    // The second argument asks for a window to be activated: the kept view if there is one, else
    // the summary. The third adds the 1D viewer to what is closed, so that viewer survives this
    // call and goes with the next.
    doc->CloseAnalysisWindows(&kept, 1, 0);
    EXPECT_EQ(windows.m_Log, (std::vector<std::string>{"activate g2", "close g1", "close 3d"}));
    EXPECT_EQ(doc->GetViews().size(), 4u);

    windows.m_Log.clear();
    doc->CloseAnalysisWindows(nullptr, 0, 1);
    EXPECT_EQ(windows.m_Log, (std::vector<std::string>{"close g2", "close 1d"}));
    EXPECT_EQ(doc->GetViews().size(), 2u);

    // A frame holding two analysis views is closed once.
    FakeDocView& first = windows.Open(DocViewKind::Graph, "split");
    FakeDocView second(first.m_Frame, DocViewKind::Graph);
    windows.m_Log.clear();
    doc->CloseAnalysisWindows(nullptr, 1, 0);
    EXPECT_EQ(windows.m_Log, (std::vector<std::string>{"activate summary", "close split"}));
}

TEST_F(UpkeepTest, UpdateAfterScriptChecksAndTellsTheViews)
{
    auto doc = EmptyDoc(1.0);
    doc->FinishImport();
    FakeDocWindows windows(*doc);
    FakeDocView& ints = windows.Open(DocViewKind::Intervals, "ints");
    FakeDocView& waves = windows.Open(DocViewKind::WaveformData, "waves");
    // Put into the list directly, past AddVariables, so the negative timestamp is still there for
    // UpdateAfterScript to drop and report.
    doc->m_Neurons.push_back(Timestamps("n", {-1, 4}));
    EXPECT_EQ(doc->UpdateAfterScript(0), 1);
    EXPECT_EQ(doc->m_Neurons[0]->m_Timestamps, (std::vector<int32_t>{4}));
    // With 0 the waveform sheet hears nothing, whereas AddVariables with 0 does tell it.
    EXPECT_EQ(ints.m_Hints, (std::vector<int>{HINT_VARIABLES_ADDED}));
    EXPECT_TRUE(waves.m_Hints.empty());
    EXPECT_EQ(m_Host.m_DataErrors.size(), 1u);
}

TEST_F(UpkeepTest, StartMovesToTheFirstTimestamp)
{
    auto doc = EmptyDoc(1.0);
    doc->m_EndTick = 10000;
    doc->m_Neurons = {Timestamps("n", {700, 800})};
    doc->m_Events = {Timestamps("e", {})};
    // The start becomes the smallest timestamp over the lists: 650 from this interval, before the
    // neuron's 700. The empty event is passed over. The call also sets m_IsNeuron on the neuron.
    doc->m_Intervals = {Intervals("i", {650}, {900})};
    doc->SetStartToFirstTimestamp();
    EXPECT_EQ(doc->m_StartTick, 650);
    EXPECT_EQ(doc->m_Neurons[0]->m_IsNeuron, 1);

    // Both first timestamps now lie past the end tick of 10000, so the start is held one tick
    // before it, at 9999.
    doc->m_Intervals[0]->m_Timestamps = {20000};
    doc->m_Neurons[0]->m_Timestamps = {20000};
    doc->SetStartToFirstTimestamp();
    EXPECT_EQ(doc->m_StartTick, 9999);

    auto none = EmptyDoc(1.0);
    none->m_StartTick = 50;
    none->SetStartToFirstTimestamp();
    EXPECT_EQ(none->m_StartTick, 0);
}

} // namespace
