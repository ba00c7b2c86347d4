// The Plexon online client against the simulated libPlexClient.so.

#include "tests/online/OnlineClientTest.h"

#include "document/Par.h"
#include "document/QelDoc.h"
#include "document/ReaderKind.h"
#include "io/ReaderOptions.h"
#include "io/import/ImportReaders.h"
#include "io/online/PlexonOnline.h"
#include "tests/support/OnlineScenario.h"

#include <memory>
#include <string>

namespace {

// Each test writes a scenario text for the simulated library, connects a new document to it, and
// calls UpdateFromPlexonServer for further fetches, which take the batch blocks in turn. The timer
// hook only records the request, so a later fetch runs just when a test asks for it. Expected
// times are ticks counted from a base, which starts as the time of the first record.
class PlexonOnlineTest : public OnlineClientTest {
protected:
    void SetUp() override
    {
        m_Options.m_LibraryFolder = QEL_SIM_ONLINE_DIR "/full";
        // The hook reads m_TimerRuns when it is called, so a test can still change the result
        // after SetUp. It captures this, which ties it to the life of the fixture.
        OnlineHooks().m_StartTimer = [this](CQelDoc&, int timer) {
            m_Timers.push_back(timer);
            return m_TimerRuns;
        };
    }
    void TearDown() override
    {
        // The hooks outlive the fixture; left in place, the lambda would point at a destroyed test
        // object.
        OnlineHooks() = COnlineHooks();
    }

    // A document connected to the scenario (the first fetch done); null
    // when the connection failed.
    std::unique_ptr<CQelDoc> Connect(const std::string& scenario)
    {
        WritePlexonScenario(scenario);
        auto doc = std::make_unique<CQelDoc>();
        if (!ConnectPlexonClient(*doc, m_All))
            return nullptr;
        return doc;
    }
    // Handed to the connection and to every fetch, as the application's.
    ImportOptions m_All;
    // A reference into m_All, so it must be declared after it. A change made through it reaches
    // both Connect and the later fetches.
    CPlexonOnlineOptions& m_Options = m_All.m_PlexonOnline;
    std::vector<int> m_Timers;
    // What the timer hook returns; 0 plays a timer that could not start.
    int m_TimerRuns = 1;
};

TEST_F(PlexonOnlineTest, TickLengthGivesTheFrequencyOrRefusesTheConnection)
{
    // The tick is in microseconds, so the frequency is 1000000 / tick: 25 gives 40000 and 40 gives
    // 25000. A frequency of 0.0 marks a tick that must be refused; 30 would give 33333.3 and is
    // refused just like 0.
    const struct {
        int tick;
        double frequency;
    } cases[] = {{25, 40000.0}, {40, 25000.0}, {50, 20000.0}, {30, 0.0}, {0, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tick);
        // The cases share one m_App, so messages left from the case before would spoil the count
        // of one below.
        m_App.m_Messages.clear();
        auto doc = Connect("tick " + std::to_string(c.tick) + "\n");
        if (c.frequency == 0.0) {
            EXPECT_EQ(doc, nullptr);
            ASSERT_EQ(m_App.m_Messages.size(), 1u);
            // With position 0, rfind can match only at the start, so this checks the prefix.
            EXPECT_EQ(LastMessage().rfind("Unable to get the timestamp tick value!", 0), 0u);
            EXPECT_NE(LastMessage().find("libPlexClient.so"), std::string::npos);
            EXPECT_EQ(LastMessage().find("http"), std::string::npos);
            continue;
        }
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->m_TimestampFrequency, c.frequency);
        EXPECT_NE(doc->m_PlexonOnline, 0);
        EXPECT_EQ(doc->m_StartTick, 0);
        // No records yet: the end is the least end, the base still unset.
        EXPECT_EQ(doc->m_EndTick, 40000);
        EXPECT_TRUE(m_App.m_Messages.empty());
    }
    // The three accepted ticks each start timer 1; the two refused ones fail before a timer is
    // asked for.
    EXPECT_EQ(m_Timers, (std::vector<int>{1, 1, 1}));
}

TEST_F(PlexonOnlineTest, LibraryProblemsGiveTheirMessages)
{
    // No library in the folder: the message names the file and the folder.
    m_Options.m_LibraryFolder = QEL_SIM_ONLINE_DIR;
    EXPECT_EQ(Connect("tick 25\n"), nullptr);
    EXPECT_EQ(LastMessage(), "Unable to load the libPlexClient.so.\nPlease make sure that the file libPlexClient.so\n"
                             "is copied to the folder " QEL_SIM_ONLINE_DIR "/");

    // A relative folder is never searched: the program's folder is used.
    SetDefaultOnlineLibraryFolder("/nonexistent-qel-libraries");
    m_Options.m_LibraryFolder = "sim-online/full";
    EXPECT_EQ(Connect("tick 25\n"), nullptr);
    EXPECT_NE(LastMessage().find("/nonexistent-qel-libraries/"), std::string::npos);
    // TearDown resets only the hooks, so the default folder is set again here.
    SetDefaultOnlineLibraryFolder("");

    // This library loads but lacks a needed function, so the failure comes at the lookup and the
    // message names the function.
    m_Options.m_LibraryFolder = QEL_SIM_ONLINE_DIR "/partial";
    EXPECT_EQ(Connect("tick 25\n"), nullptr);
    EXPECT_EQ(LastMessage(), "Unable to find 'PL_GetTimeStampStructures' function in the DLL.");

    // A refused registration fails silently.
    m_Options.m_LibraryFolder = QEL_SIM_ONLINE_DIR "/full";
    // Messages from the steps above are still in m_App, so silence is checked as an unchanged
    // count.
    const size_t before = m_App.m_Messages.size();
    EXPECT_EQ(Connect("init 0\n"), nullptr);
    EXPECT_EQ(m_App.m_Messages.size(), before);

    // A timer that cannot start fails the connection.
    m_TimerRuns = 0;
    EXPECT_EQ(Connect("tick 25\n"), nullptr);
}

TEST_F(PlexonOnlineTest, RecordsBecomeNamedVariables)
{
    // The first record, at 1000, sets the base: the spike at 1500 is stored as 500 and the event
    // at 1100 as 100. Channel 5 with unit 2 becomes dsp005b. In a strobe word 0x8000 is a flag
    // that selects the _1 variables, so 0x002A and 0x802A both carry code 42.
    auto doc = Connect("tick 25\n"
                       "batch\n"
                       "spike 5 2 1000\n"
                       "spike 5 0 1001\n"   // unsorted: nothing
                       "spike 129 1 1002\n" // outside the channels
                       "event 3 7 1100\n"   // unit outside 0..3: unit 0
                       "strobe 0x002A 1200\n"
                       "strobe 0x802A 1300\n"
                       "record 9 1 1 1400\n" // other type: skipped
                       "spike 5 2 1500\n");
    ASSERT_NE(doc, nullptr);
    CPar* neuron = doc->FindVariable("dsp005b");
    ASSERT_NE(neuron, nullptr);
    EXPECT_EQ(neuron->m_Timestamps, (std::vector<int32_t>{0, 500}));
    // The unsorted and out-of-range spikes must not even create empty variables.
    EXPECT_EQ(doc->m_Neurons.size(), 1u);
    CPar* event = doc->FindVariable("Event03_0");
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->m_Timestamps, (std::vector<int32_t>{100}));

    // One strobe fills two variables: the marker, with the code as text, and an event named after
    // the code, both at the same time.
    const struct {
        const char* marker;
        const char* event;
        int32_t t;
    } strobes[] = {{"Strobed", "SE00042", 200}, {"Strobed_1", "SE00042_1", 300}};
    for (const auto& s : strobes) {
        SCOPED_TRACE(s.marker);
        CPar* marker = doc->FindVariable(s.marker);
        ASSERT_NE(marker, nullptr);
        ASSERT_EQ(marker->m_SubValues.size(), 1u);
        EXPECT_EQ(marker->m_SubValues[0]->m_Name, "DIO");
        EXPECT_EQ(marker->m_SubValues[0]->m_Strings, (std::vector<std::string>{"00042"}));
        EXPECT_EQ(marker->m_Timestamps, (std::vector<int32_t>{s.t}));
        CPar* code = doc->FindVariable(s.event);
        ASSERT_NE(code, nullptr);
        EXPECT_EQ(code->m_Timestamps, (std::vector<int32_t>{s.t}));
    }
    // The last time, 500, is below one second at 40 kHz, so the least end of 40000 still holds.
    EXPECT_EQ(doc->m_EndTick, 40000);
}

TEST_F(PlexonOnlineTest, CodeFormatFollowsTheOptions)
{
    // These options turn code 42 into four hexadecimal digits, 002a, in place of the five decimal
    // digits 00042.
    m_All.m_Plexon.m_SE_Format = 1;
    m_All.m_Plexon.m_SE_Length = 4;
    auto doc = Connect("batch\nstrobe 42 10\n");
    ASSERT_NE(doc, nullptr);
    EXPECT_NE(doc->FindVariable("SE002a"), nullptr);
    EXPECT_EQ(doc->FindVariable("Strobed")->m_SubValues[0]->m_Strings, (std::vector<std::string>{"002a"}));
}

TEST_F(PlexonOnlineTest, DefaultsResetOnTheThirtyFirstFetch)
{
    std::string scenario = "tick 25\n";
    // One spike per fetch, at 1100, 1200 and so on up to 4200. The base is 1100, so fetch 30, at
    // 4000, stores 2900.
    for (int i = 1; i <= 32; ++i)
        scenario += "batch\nspike 1 1 " + std::to_string(1000 + 100 * i) + "\n";
    auto doc = Connect(scenario); // fetch 1
    ASSERT_NE(doc, nullptr);
    for (int fetch = 2; fetch <= 30; ++fetch)
        doc->UpdateFromPlexonServer(m_All);
    CPar* neuron = doc->FindVariable("dsp001a");
    ASSERT_NE(neuron, nullptr);
    EXPECT_EQ(neuron->m_Timestamps.size(), 30u);
    EXPECT_EQ(neuron->m_Timestamps.back(), 2900);
    // The 31st fetch empties the data; times count from the end of fetch 30.
    doc->UpdateFromPlexonServer(m_All);
    // The spike at 4100 is measured from 4000, the last record of fetch 30, which gives 100.
    EXPECT_EQ(neuron->m_Timestamps, (std::vector<int32_t>{100}));
    // The reset empties the variable and keeps the object, so pointers to it stay valid.
    EXPECT_EQ(doc->FindVariable("dsp001a"), neuron);
    doc->UpdateFromPlexonServer(m_All);
    EXPECT_EQ(neuron->m_Timestamps, (std::vector<int32_t>{100, 200}));
}

TEST_F(PlexonOnlineTest, ZeroPeriodResetsEveryFetch)
{
    // With a zero period the second fetch drops the 0 stored by the first and moves the base to
    // 100, so 150 and 170 become 50 and 70.
    m_Options.m_ResetIntDouble = 0.0;
    auto doc = Connect("batch\nspike 1 1 100\nbatch\nspike 1 1 150\nspike 1 1 170\n");
    ASSERT_NE(doc, nullptr);
    doc->UpdateFromPlexonServer(m_All);
    EXPECT_EQ(doc->FindVariable("dsp001a")->m_Timestamps, (std::vector<int32_t>{50, 70}));
}

TEST_F(PlexonOnlineTest, EventResetKeepsRecordsFromTheTriggerOn)
{
    // Reset type 1 waits for the chosen event, here number 2, in place of a period.
    m_Options.m_ResetType = 1;
    m_Options.m_ResetEvent = 2;
    auto doc = Connect("batch\nspike 1 1 100\n"
                       "batch\nspike 1 1 300\nevent 2 0 400\nspike 1 1 500\n");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->FindVariable("dsp001a")->m_Timestamps, (std::vector<int32_t>{0}));
    doc->UpdateFromPlexonServer(m_All);
    // Base moved to the last record of fetch 1 (100); records before the event dropped.
    EXPECT_EQ(doc->FindVariable("dsp001a")->m_Timestamps, (std::vector<int32_t>{400}));
    // The trigger itself is kept: 400 less the base 100.
    EXPECT_EQ(doc->FindVariable("Event02_0")->m_Timestamps, (std::vector<int32_t>{300}));
}

TEST_F(PlexonOnlineTest, BadCountsAreClampedAndTheDocumentKeepsItsData)
{
    // Three faulty batches follow a good one: a count far above the records given, a negative
    // count and an exception. The spike at 300 is still read and stored as 200, while the one at
    // 400 under the negative count is not.
    auto doc = Connect("batch\nspike 1 1 100\nspike 1 1 200\n"
                       "batch\ncount 20000\nspike 1 1 300\n"
                       "batch\ncount -5\nspike 1 1 400\n"
                       "batch\nthrow\n");
    ASSERT_NE(doc, nullptr);
    for (int i = 0; i < 3; ++i)
        doc->UpdateFromPlexonServer(m_All);
    // The rest of the claimed 20000 records are zeros: skipped types.
    EXPECT_EQ(doc->FindVariable("dsp001a")->m_Timestamps, (std::vector<int32_t>{0, 100, 200}));
    EXPECT_TRUE(m_App.m_Messages.empty());
}

TEST_F(PlexonOnlineTest, PauseStopsFetchingUntilResumed)
{
    auto doc = Connect("batch\nspike 1 1 100\nbatch\nspike 1 1 200\n");
    ASSERT_NE(doc, nullptr);
    // The same command pauses and resumes, so the second call below turns updates on again.
    doc->OnOnlinePause();
    EXPECT_EQ(doc->m_PauseUpdates, 1);
    doc->UpdateFromPlexonServer(m_All);
    EXPECT_EQ(doc->FindVariable("dsp001a")->m_Timestamps.size(), 1u);
    doc->OnOnlinePause();
    doc->UpdateFromPlexonServer(m_All);
    // The batch was not consumed during the pause: its spike at 200 arrives now, as 100.
    EXPECT_EQ(doc->FindVariable("dsp001a")->m_Timestamps, (std::vector<int32_t>{0, 100}));
    // The command resets: the data go, the variables stay.
    doc->OnOnlineReset();
    EXPECT_TRUE(doc->FindVariable("dsp001a")->m_Timestamps.empty());
    EXPECT_EQ(doc->m_EndTick, 1);
}

TEST_F(PlexonOnlineTest, PositionWordsShareAFrameWithinTenMilliseconds)
{
    // Position words carry 0x4000, the index from bit 10 up and the value in the low bits, so
    // 0x4407 is index 1 with value 7. With zero latency the stored times are just the record times
    // less the base of 1000.
    m_Options.m_OnlinePosData = 1;
    m_All.m_Plexon.m_Plx_Position_Latency = 0.0;
    // 40 kHz: 400 ticks are 10 ms. Index 0 value 5, index 1 value 7 (4 ms
    // later), then index 0 value 9 11 ms after that.
    auto doc = Connect("batch\nspike 1 1 1000\n"
                       "strobe 0x4005 2000\n"
                       "strobe 0x4407 2160\n"
                       "strobe 0x4009 2600\n");
    ASSERT_NE(doc, nullptr);
    CPar* x = doc->FindVariable("Centroid1_X");
    CPar* y = doc->FindVariable("Centroid1_Y");
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    // All eleven variables exist although the words use only indexes 0 and 1.
    EXPECT_EQ(doc->m_Continuous.size(), 11u);
    EXPECT_EQ(x->m_Timestamps, (std::vector<int32_t>{1000, 1600}));
    EXPECT_EQ(x->m_Samples, (std::vector<int16_t>{5, 9}));
    // The ends start with 0 and bound one sample per frame: frame 0 holds sample 0 and frame 1
    // holds sample 1.
    EXPECT_EQ(x->m_Ends, (std::vector<int32_t>{0, 1, 2}));
    // The second frame has no word for index 1, so Y gets no sample there.
    EXPECT_EQ(y->m_Timestamps, (std::vector<int32_t>{1000}));
    EXPECT_EQ(x->m_AlwaysRecompute, 1);
}

TEST_F(PlexonOnlineTest, TimesThatWouldPassTwoToTheThirtyFirstStartAgain)
{
    // From base 10 the last spike would be 2147483690, above the int32_t limit of 2147483647. The
    // data restart with this batch's first record as the base, which gives 0 and 700.
    auto doc = Connect("batch\nspike 1 1 10\n"
                       "batch\nspike 1 1 2147483000\nspike 1 1 2147483700\n");
    ASSERT_NE(doc, nullptr);
    doc->UpdateFromPlexonServer(m_All);
    ASSERT_EQ(m_App.m_Messages.size(), 1u);
    EXPECT_NE(LastMessage().find("longest time"), std::string::npos);
    EXPECT_EQ(doc->FindVariable("dsp001a")->m_Timestamps, (std::vector<int32_t>{0, 700}));
}

TEST_F(PlexonOnlineTest, OpeningThePseudoPathConnects)
{
    // This test does not use Connect, so it must write the scenario itself before the document is
    // opened.
    WritePlexonScenario("tick 40\nbatch\nspike 2 1 7\n");
    RegisterImportReaders();
    CQelDoc doc;
    m_App.SetPendingImportType(6);
    ASSERT_EQ(doc.OnOpenDocument("/somewhere/Plexon Server", TakePendingReader(m_App), m_All), 1);
    // Taking the reader also clears the pending type.
    EXPECT_EQ(m_App.GetPendingImportType(), 0);
    EXPECT_EQ(doc.m_TimestampFrequency, 25000.0);
    EXPECT_NE(doc.FindVariable("dsp002a"), nullptr);
}

} // namespace
