// The check after every load: repairs, dropped variables, the one report,
// unique names.

#include "tests/document/DocTestUtil.h"

#include <stdexcept>

namespace {

class ValidationTest : public DocTestBase {
protected:
    // The one report the last import showed in the data-errors dialog.
    std::string Report() const
    {
        // EXPECT rather than ASSERT, since a failing ASSERT returns without a value and this
        // method returns a string. It goes on after a failure, hence the test for empty before
        // back().
        EXPECT_EQ(m_Host.m_DataErrors.size(), 1u);
        return m_Host.m_DataErrors.empty() ? std::string() : m_Host.m_DataErrors.back();
    }
};

TEST_F(ValidationTest, NegativeAndRepeatedTimestampsOfANeuron)
{
    auto doc = EmptyDoc(1.0);
    // Negatives go first, and repeats are looked for in what is left. The numbers in the report
    // follow that: the second 7 is the fourth timestamp here, but number 3 once -3 is gone. Each
    // pass writes its own heading.
    doc->m_Neurons = {Timestamps("n1", {5, -3, 7, 7, 9})};
    doc->FinishImport();
    EXPECT_EQ(doc->m_Neurons[0]->m_Timestamps, (std::vector<int32_t>{5, 7, 9}));
    EXPECT_EQ(Report(),
              "Neuron variable 'n1':\r\n"
              "    timestamp number 2 (-3.000000 s) is negative and will be removed\r\n"
              "Neuron variable 'n1':\r\n"
              "    timestamp number 3 (7.000000 s) repeats previous timestamp and will be removed\r\n");
    EXPECT_TRUE(m_App.m_Messages.empty());
    EXPECT_EQ(doc->m_SelectedVars, (ParList{doc->m_Neurons[0]}));
}

TEST_F(ValidationTest, AtMostTwentyLinesPerVariable)
{
    auto doc = EmptyDoc(1000.0);
    std::vector<int32_t> ticks;
    // 25 negative ticks against a limit of 20: one heading, 20 lines and the closing line make 22.
    // Tick -1019, the twentieth, is shown as -1.019000 s at 1000 ticks per second.
    for (int i = 0; i < 25; ++i)
        ticks.push_back(-1000 - i);
    ticks.push_back(10);
    doc->m_Events = {Timestamps("ev", ticks)};
    std::string text;
    EXPECT_EQ(doc->FixNegativeTimestamps(doc->m_Events[0], "Event", text), 1);
    std::vector<std::string> lines;
    // Needs \r\n at the end of the last line too: a find without a match returns npos, and npos +
    // 2 wraps round to 1, so the loop would start over.
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    ASSERT_EQ(lines.size(), 22u);
    EXPECT_EQ(lines[0], "Event variable 'ev':");
    EXPECT_EQ(lines[1], "    timestamp number 1 (-1.000000 s) is negative and will be removed");
    EXPECT_EQ(lines[20], "    timestamp number 20 (-1.019000 s) is negative and will be removed");
    EXPECT_EQ(lines[21], "    more errors in this variable...");
    EXPECT_EQ(doc->m_Events[0]->m_Timestamps, (std::vector<int32_t>{10}));

    // The first 4 has nothing before it to repeat, so the errors run from number 2, and the
    // twentieth, the last to be listed, is number 21. All 29 repeats are removed all the same,
    // listed or not.
    std::vector<int32_t> repeats(30, 4);
    doc->m_Events[0]->m_Timestamps = repeats;
    EXPECT_EQ(doc->FixRepeatedTimestamps(doc->m_Events[0], "Event", text), 1);
    EXPECT_NE(text.find("timestamp number 21 (0.004000 s) repeats"), std::string::npos);
    EXPECT_EQ(text.find("timestamp number 22 "), std::string::npos);
    EXPECT_NE(text.find("    more errors in this variable...\r\n"), std::string::npos);
    EXPECT_EQ(doc->m_Events[0]->m_Timestamps, (std::vector<int32_t>{4}));
}

TEST_F(ValidationTest, UnsortedEventIsSortedSilently)
{
    auto doc = EmptyDoc(1.0);
    // Sorting adds nothing to the report, so neither the dialog nor a message appears.
    doc->m_Events = {Timestamps("ev", {9, 3, 5})};
    doc->FinishImport();
    EXPECT_EQ(doc->m_Events[0]->m_Timestamps, (std::vector<int32_t>{3, 5, 9}));
    EXPECT_TRUE(m_Host.m_DataErrors.empty());
    EXPECT_TRUE(m_App.m_Messages.empty());
}

TEST_F(ValidationTest, IntervalsWhoseEndsDoNotIncreaseAreDropped)
{
    auto doc = EmptyDoc(1.0);
    // A wrong order or a negative value is not repaired as it is in a neuron; it costs the whole
    // variable. In bad the end 20 is followed by 15, and in neg the start is -5.
    doc->m_Intervals = {Intervals("bad", {0, 10}, {20, 15}), Intervals("neg", {-5}, {3}),
                        Intervals("good", {0, 10}, {5, 15})};
    doc->FinishImport();
    EXPECT_EQ(Names(doc->m_Intervals), (std::vector<std::string>{"AllFile", "good"}));
    EXPECT_EQ(Report(),
              "Interval variable 'bad':\r\n"
              "    interval end timestamp number 1 (20.000000 s) is greater than or equal to the next "
              "timestamp (15.000000 s). Variable is dropped.\r\n"
              "Interval variable 'neg':\r\n"
              "    negative interval start timestamp number 1 (-5.000000 s). Variable is dropped.\r\n");
}

TEST_F(ValidationTest, OverlappingOrReversedIntervalsAreKeptAndUnpairedOnesCut)
{
    // Only increasing starts and ends are asked for; the longer of two
    // unequal arrays is cut, as the data file needs equal ones.
    auto doc = EmptyDoc(1.0);
    // The second interval of reversed runs from 20 back to 15, yet it passes, because the starts
    // 0, 20, 40 and the ends 10, 15, 50 each rise. The report counts against the longer array, so
    // the one start and two ends of the last variable read as 1 of 2 removed.
    doc->m_Intervals = {Intervals("overlap", {0, 5}, {10, 15}), Intervals("reversed", {0, 20, 40}, {10, 15, 50}),
                        Intervals("unpaired", {0, 20, 40}, {10, 30}), Intervals("ends", {0}, {10, 30})};
    doc->FinishImport();
    EXPECT_EQ(doc->FindIntervalVariable("overlap")->m_Ends, (std::vector<int32_t>{10, 15}));
    EXPECT_EQ(doc->FindIntervalVariable("reversed")->m_Timestamps, (std::vector<int32_t>{0, 20, 40}));
    EXPECT_EQ(doc->FindIntervalVariable("unpaired")->m_Timestamps, (std::vector<int32_t>{0, 20}));
    EXPECT_EQ(doc->FindIntervalVariable("ends")->m_Ends, (std::vector<int32_t>{10}));
    EXPECT_EQ(Report(),
              "Interval variable 'unpaired':\r\n"
              "    3 interval starts and 2 interval ends do not match\r\n"
              "    1 of 3 intervals are removed\r\n"
              "Interval variable 'ends':\r\n"
              "    1 interval starts and 2 interval ends do not match\r\n"
              "    1 of 2 intervals are removed\r\n");
}

TEST_F(ValidationTest, NamesAreMadeUnique)
{
    // One variable of each timestamp kind keeps the order neurons, events,
    // markers in the list of all variables.
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> expected;
    } cases[] = {
        {{"A", "A", "A"}, {"A_1", "A_2", "A"}},
        {{"A", "A_1", "A"}, {"A_2", "A_1", "A"}},
        {{"X", "X", "Y"}, {"X_1", "X", "Y"}},
    };
    // The check goes through the list from the front and renames a variable while another still
    // has its name, so the last namesake keeps it. In the second case A_1 is already taken by the
    // event, and the neuron gets A_2. The suffix has an underscore, unlike the plain number of
    // MakeUniqueName.
    for (const Case& c : cases) {
        auto doc = EmptyDoc(1.0);
        CPar* neuron = Timestamps(c.names[0].c_str(), {1});
        CPar* event = Timestamps(c.names[1].c_str(), {2});
        CPar* marker = Timestamps(c.names[2].c_str(), {3});
        doc->m_Neurons = {neuron};
        doc->m_Events = {event};
        doc->m_Markers = {marker};
        doc->FinishImport();
        EXPECT_EQ((std::vector<std::string>{neuron->m_Name, event->m_Name, marker->m_Name}), c.expected);
    }

    // Namesakes of one kind: equal names are inserted before each other, so
    // the variable read last comes first and is renamed first.
    auto doc = EmptyDoc(1.0);
    doc->m_Neurons = {Timestamps("A", {1}), Timestamps("A", {2}), Timestamps("A", {3})};
    // The import reorders m_Neurons, so the order of reading is kept here.
    std::vector<CPar*> read = doc->m_Neurons;
    doc->FinishImport();
    EXPECT_EQ(read[2]->m_Name, "A_1");
    EXPECT_EQ(read[1]->m_Name, "A_2");
    EXPECT_EQ(read[0]->m_Name, "A");
    EXPECT_EQ(Names(doc->m_Neurons), (std::vector<std::string>{"A", "A_1", "A_2"}));
}

TEST_F(ValidationTest, PositionVariableIsSortedAndCleaned)
{
    auto doc = EmptyDoc(1.0);
    auto* pos = new CPar("posx", PAR_CONTINUOUS);
    pos->m_Value = 1.0;
    pos->m_Y = 1.0;
    // Each of the four fragments has one sample. The report numbers positions in this order,
    // before sorting: -2 is number 4 and the second 1 is number 3. A removed timestamp takes its
    // sample along, 11 and -20 here, and m_Ends stays one entry longer than m_Timestamps.
    pos->m_Timestamps = {3, 1, 1, -2};
    pos->m_Samples = {30, 10, 11, -20};
    pos->m_Ends = {0, 1, 2, 3, 4};
    doc->m_Continuous = {pos};
    doc->FinishImport();
    EXPECT_EQ(pos->m_Timestamps, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(pos->m_Samples, (std::vector<int16_t>{10, 30}));
    EXPECT_EQ(pos->m_Ends, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Report(),
              "Position variable 'posx':\r\n"
              "    Timestamp number 4 (-2.000000 s) is negative. Position value will be removed\r\n"
              "    Timestamp number 3 (1.000000 s) repeats previous timestamp. Position value will be removed\r\n");
}

TEST_F(ValidationTest, WaveformsContinuousAndMarkersThatCannotBeRepaired)
{
    auto doc = EmptyDoc(1.0);
    auto* wave = new CPar("w", PAR_WAVEFORMS);
    wave->m_Timestamps = {4, 4};
    auto* goodWave = new CPar("w2", PAR_WAVEFORMS);
    goodWave->m_Timestamps = {4, 5};
    auto* cont = new CPar("c", PAR_CONTINUOUS);
    // A negative fragment start drops this variable, while a position variable loses only the
    // value concerned.
    cont->m_Timestamps = {-1, 10};
    cont->m_Samples = {1, 2, 3};
    cont->m_Ends = {0, 2, 3};
    CPar* marker = Timestamps("m", {1, 2});
    auto* field = new CPar("f", PAR_VECTOR);
    // One string for two timestamps: a marker field needs one value per timestamp, and the whole
    // marker goes otherwise.
    field->m_Strings = {"only one"};
    marker->m_SubValues.push_back(field);
    doc->m_Waveforms = {wave, goodWave};
    doc->m_Continuous = {cont};
    doc->m_Markers = {marker};
    doc->FinishImport();
    EXPECT_EQ(Names(doc->m_Waveforms), (std::vector<std::string>{"w2"}));
    EXPECT_TRUE(doc->m_Continuous.empty());
    EXPECT_TRUE(doc->m_Markers.empty());
    EXPECT_EQ(Report(),
              "Marker variable 'm':\r\n"
              "    Field 'f' has incorrect number of values (1, instead of expected 2)\r\n"
              "    The variable is dropped. Please contact Velmora technical support.\r\n"
              "Waveform variable 'w':\r\n"
              "    waveform start timestamp number 1 (4.000000 s) is greater than or equal to the next "
              "timestamp (4.000000 s). Variable is dropped.\r\n"
              "Continuous variable 'c':\r\n"
              "    negative fragment start timestamp number 1 (-1.000000 s). Variable is dropped.\r\n");
    // The remaining waveform does not count as neuron or event timestamps, so StartStop is added.
    EXPECT_EQ(Names(doc->m_AllVars), (std::vector<std::string>{"StartStop", "AllFile", "w2"}));
}

TEST_F(ValidationTest, DropInvalidVariablesTakesTheWordsFromTheFirstVariable)
{
    auto doc = EmptyDoc(1.0);
    ParList markers = {Timestamps("mk", {3, 2})};
    std::string report = "before\r\n";
    // The list is passed by reference and loses the dropped variable, while the report is appended
    // to, so one string can collect several checks.
    doc->DropInvalidVariables(markers, report);
    EXPECT_TRUE(markers.empty());
    EXPECT_EQ(report,
              "before\r\n"
              "Marker variable 'mk':\r\n"
              "    marker timestamp number 1 (3.000000 s) is greater than or equal to the next timestamp "
              "(2.000000 s). Variable is dropped.\r\n");
}

TEST_F(ValidationTest, DuringAScriptTheReportIsOneMessage)
{
    m_App.m_RunningScripts = 1;
    auto doc = EmptyDoc(1.0);
    doc->m_Neurons = {Timestamps("n", {-1, 2})};
    doc->FinishImport();
    EXPECT_TRUE(m_Host.m_DataErrors.empty());
    ASSERT_EQ(m_App.m_Messages.size(), 1u);
    EXPECT_EQ(m_App.m_Messages[0].text,
              "Velmora encountered problems in the data and fixed them.\n\n"
              "Neuron variable 'n':\r\n"
              "    timestamp number 1 (-1.000000 s) is negative and will be removed\r\n");

    m_App.m_RunningScripts = 0;
    // An automation call without a running script takes the same route: a message instead of the
    // dialog.
    m_App.m_AutomationCallActive = true;
    doc->m_Events.push_back(Timestamps("e", {2, 2}));
    doc->FinishImport();
    ASSERT_EQ(m_App.m_Messages.size(), 2u);
    // rfind with position 0 can match only at the start, so this tests how the message begins.
    EXPECT_EQ(m_App.m_Messages[1].text.rfind("Velmora encountered problems in the data and fixed them.\n\n", 0),
              0u);
}

TEST_F(ValidationTest, AnAutomationErrorFromTheReportLeavesTheListsBuilt)
{
    struct RaisingApp : FakeAppServices {
        int DisplayMessage(int, const std::string& text) override { throw std::runtime_error(text); }
    } app;
    app.m_AutomationCallActive = true;
    auto doc = EmptyDoc(1.0);
    CPar* neuron = Timestamps("n", {3, 3});
    doc->m_Neurons = {neuron};
    // The repeated 3 causes a report, and with it the exception. The lists are already complete by
    // then, so the document still holds and lists the neuron.
    EXPECT_THROW(doc->FinishImport(), std::runtime_error);
    EXPECT_EQ(doc->HasVariable(neuron), 1);
    EXPECT_EQ(Names(doc->m_AllVars), (std::vector<std::string>{"n", "AllFile"}));

    ParList vars = {Timestamps("t", {2, 1, 1})};
    EXPECT_THROW(doc->AddVariables(vars, 1), std::runtime_error);
    EXPECT_NE(doc->FindVariable("t"), nullptr);
}

TEST_F(ValidationTest, AFileWithNoValidVariableKeepsOnlyTheDefaults)
{
    auto doc = EmptyDoc(1000.0);
    doc->m_EndTick = 0;
    // The starts fall from 5 to 1, and the wave below starts at -4, so both variables are dropped.
    doc->m_Intervals = {Intervals("i", {5, 1}, {6, 7})};
    auto* wave = new CPar("w", PAR_WAVEFORMS);
    wave->m_Timestamps = {-4};
    doc->m_Waveforms = {wave};
    doc->FinishImport();
    EXPECT_EQ(Names(doc->m_AllVars), (std::vector<std::string>{"StartStop", "AllFile"}));
    // One more than the 1000 that UpdateVariableLists alone gives an empty document at this rate.
    EXPECT_EQ(doc->m_EndTick, 1001);
}

} // namespace
