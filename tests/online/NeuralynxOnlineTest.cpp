// The Neuralynx online client against the simulated libQelNeuralynx.so.

#include "tests/online/OnlineClientTest.h"

#include "document/Par.h"
#include "document/QelDoc.h"
#include "document/ReaderKind.h"
#include "io/ReaderOptions.h"
#include "io/import/neuralynx/NeuralynxReader.h"
#include "io/online/NeuralynxOnline.h"
#include "platform/Options.h"
#include "tests/support/OnlineScenario.h"

#include <memory>
#include <string>

namespace {

// Runs each test against a scenario, a text script that the simulated library plays back. The
// client is one object shared by the tests, so settings and connection carry over unless they are
// put back; SetUp and TearDown disconnect, and SetUp restores the folder, the reset flag and the
// server name. Times in a scenario are in microseconds.
class NeuralynxOnlineTest : public OnlineClientTest {
protected:
    void SetUp() override
    {
        Client().Disconnect();
        Client().m_LibraryFolder = QEL_SIM_ONLINE_DIR "/full";
        Client().m_Reset = 0;
        Client().m_ServerName = "acquisition";
    }
    void TearDown() override { Client().Disconnect(); }
    static CNeuralynxOnline& Client() { return TheNeuralynxOnline(); }

    // Writes the script before connecting and drops an earlier connection, so that the new script
    // is played from its start. Starting already reads the first batch; later ones need
    // ReadNeuralynxServerData. Returns null, and discards the document, when the start fails.
    std::unique_ptr<CQelDoc> Start(const std::string& scenario)
    {
        WriteNeuralynxScenario(scenario);
        Client().Disconnect();
        auto doc = std::make_unique<CQelDoc>();
        ImportOptions options;
        options.m_Neuralynx.m_LynxRes = m_LynxRes;
        if (!StartNeuralynxOnline(*doc, options))
            return nullptr;
        return doc;
    }
    // 2 selects 50000 Hz, so one tick is 20 microseconds; the tick values in the later tests rest
    // on this.
    int m_LynxRes = 2;
};

TEST_F(NeuralynxOnlineTest, ResolutionGivesTheFrequencyAndTicks)
{
    const struct {
        int lynxRes;
        double frequency;
        int32_t tick;
    } cases[] = {{2, 50000.0, 50000}, {0, 1000000.0, 1000000}, {9, 1000000.0, 1000000}, {6, 2000.0, 2000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lynxRes);
        m_LynxRes = c.lynxRes;
        // The skipped record at 0 us still sets the time origin.
        auto doc = Start("batch\nrecord 7 - 0 0 0\nspike - 0 1 1000000\n");
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->m_TimestampFrequency, c.frequency);
        EXPECT_EQ(doc->FindVariable("Sc1_1")->m_Timestamps, (std::vector<int32_t>{c.tick}));
        // The end covers the data (the list rebuild keeps one tick past the
        // last), at least one second and at least a new document's end.
        EXPECT_EQ(doc->m_EndTick, std::max({c.tick + 1, static_cast<int32_t>(c.frequency), 40000}));
    }
}

TEST_F(NeuralynxOnlineTest, SpikesAndEventsBecomeNamedVariables)
{
    // A spike line gives name, electrode, cell and time, with "-" for no name. Unnamed electrodes
    // are numbered from 1, so electrode 0 with cell 3 becomes Sc1_3. The first time, 100, is the
    // origin.
    auto doc = Start("batch\n"
                     "spike - 0 3 100\n"
                     "spike TT2 1 3 120\n"
                     "spike Other 0 3 140\n"  // same electrode and cell: the first variable
                     "spike - 0 100 160\n"    // (100, 0) and (0, 1) are two cells
                     "spike - 1 0 180\n"
                     "event - 255 200\n"
                     "event Src 255 220\n"
                     "record 5 - 0 0 240\n");
    ASSERT_NE(doc, nullptr);
    // The spike called Other is added here: (140 - 100) / 20 = tick 2.
    EXPECT_EQ(doc->FindVariable("Sc1_3")->m_Timestamps, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(doc->FindVariable("TT2_3")->m_Timestamps, (std::vector<int32_t>{1}));
    EXPECT_EQ(doc->FindVariable("Other_3"), nullptr);
    EXPECT_NE(doc->FindVariable("Sc1_100"), nullptr);
    EXPECT_NE(doc->FindVariable("Sc2_0"), nullptr);

    CPar* events = doc->FindVariable("Events");
    ASSERT_NE(events, nullptr);
    ASSERT_EQ(events->m_SubValues.size(), 2u);
    EXPECT_EQ(events->m_SubValues[0]->m_Name, "TTL Value");
    EXPECT_EQ(events->m_SubValues[1]->m_Name, "TTL ValueHex");
    // Only the event without a source name is listed under Events; the one from Src goes to a
    // variable of its own. The hexadecimal text is padded to eight digits.
    EXPECT_EQ(events->m_SubValues[0]->m_Strings, (std::vector<std::string>{"255"}));
    EXPECT_EQ(events->m_SubValues[1]->m_Strings, (std::vector<std::string>{"000000FF"}));
    EXPECT_EQ(doc->FindVariable("Src")->m_Timestamps, (std::vector<int32_t>{6}));
    // Both sources' TTL 255 go to the first event variable.
    EXPECT_EQ(doc->FindVariable("Event_255")->m_Timestamps, (std::vector<int32_t>{5, 6}));
    EXPECT_EQ(doc->FindVariable("Src_255"), nullptr);
}

TEST_F(NeuralynxOnlineTest, NamesAreReadWithinTheirThirtyTwoBytes)
{
    // 40 characters overfill the 32-byte field, leaving no room for a terminating zero. The name
    // has to stop at 32 characters, before the cell number is appended.
    const std::string longName(40, 'N');
    auto doc = Start("batch\nspike " + longName + " 0 1 100\n");
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->m_Neurons.size(), 1u);
    EXPECT_EQ(doc->m_Neurons[0]->m_Name, std::string(32, 'N') + "_1");
}

TEST_F(NeuralynxOnlineTest, ResetClockEmptiesTheDataBeforeReading)
{
    Client().m_Reset = 1;
    Client().m_ResetPeriodMinutes = 30.0;
    auto doc = Start("batch\nspike - 0 1 100\nbatch\nspike - 0 1 200\nbatch\nspike - 0 1 300\n");
    ASSERT_NE(doc, nullptr);
    // The test clock counts milliseconds. After 29 minutes the period of 30 has not passed, so the
    // second batch is added to the first.
    m_App.m_Now += 29 * 60000;
    doc->ReadNeuralynxServerData(ImportOptions());
    EXPECT_EQ(doc->FindVariable("Sc1_1")->m_Timestamps.size(), 2u);
    // One more minute makes 30 in total, and reaching the period is enough. The old data go before
    // the third batch is read.
    m_App.m_Now += 60000;
    doc->ReadNeuralynxServerData(ImportOptions());
    // Emptied, and the new fetch takes a new time origin.
    EXPECT_EQ(doc->FindVariable("Sc1_1")->m_Timestamps, (std::vector<int32_t>{0}));
    // The end shrinks again with the data, to the minimum of one second at 50000 Hz.
    EXPECT_EQ(doc->m_EndTick, 50000);

    // Without the flag the clock never resets.
    Client().m_Reset = 0;
    doc = Start("batch\nspike - 0 1 100\nbatch\nspike - 0 1 200\n");
    // Four times the period passes and the second spike is still added to the first.
    m_App.m_Now += 120 * 60000;
    doc->ReadNeuralynxServerData(ImportOptions());
    EXPECT_EQ(doc->FindVariable("Sc1_1")->m_Timestamps.size(), 2u);
}

TEST_F(NeuralynxOnlineTest, ConnectionProblemsGiveTheirMessages)
{
    // The cases fail at different stages: an unsupported version, a refused connection, a library
    // that lacks a function and a folder without the library. Each returns null and leaves its own
    // message.
    EXPECT_EQ(Start("version 100\n"), nullptr);
    EXPECT_EQ(LastMessage(), "Unsupported version (100) of QelNeuralynx DLL.\n\n"
                             "Please make sure that the latest versions of Velmora and QelNeuralynx.dll is installed");
    EXPECT_EQ(Start("connect 0 no route to host\n"), nullptr);
    EXPECT_EQ(LastMessage(), "Unable to establish communication with Neuralynx data server:\n\nno route to host");
    Client().m_LibraryFolder = QEL_SIM_ONLINE_DIR "/partial";
    EXPECT_EQ(Start(""), nullptr);
    EXPECT_EQ(LastMessage(), "Unable to find 'GetTimestamps' function in the QelNeuralynx DLL");
    Client().m_LibraryFolder = QEL_SIM_ONLINE_DIR;
    EXPECT_EQ(Start(""), nullptr);
    EXPECT_EQ(LastMessage(), "Unable to load the libQelNeuralynx.so.\n\nPlease make sure that libQelNeuralynx.so is "
                             "installed in\n" QEL_SIM_ONLINE_DIR "/");
    // After a failed start the client must hold neither a library nor a connection, so that a
    // later attempt begins afresh.
    EXPECT_FALSE(Client().m_Library.IsLoaded());
    EXPECT_EQ(Client().m_Connected, 0);
}

TEST_F(NeuralynxOnlineTest, BadFetchesKeepWhatTheDocumentHad)
{
    // Start reads the first batch; the three calls below take one each: an empty one, one that
    // reports a count of 20000, and one with a negative time.
    auto doc = Start("batch\nspike - 0 1 100\n"
                     "batch\nnothing\n"
                     "batch\ncount 20000\nspike - 0 1 300\n"
                     "batch\nspike - 0 1 -5000\nspike - 0 1 400\n");
    ASSERT_NE(doc, nullptr);
    doc->ReadNeuralynxServerData(ImportOptions());
    EXPECT_EQ(doc->FindVariable("Sc1_1")->m_Timestamps, (std::vector<int32_t>{0}));
    doc->ReadNeuralynxServerData(ImportOptions());
    doc->ReadNeuralynxServerData(ImportOptions());
    // Negative times are dropped.
    EXPECT_EQ(doc->FindVariable("Sc1_1")->m_Timestamps, (std::vector<int32_t>{0, 10, 15}));
    EXPECT_TRUE(m_App.m_Messages.empty());
}

TEST_F(NeuralynxOnlineTest, TimesThatWouldPassTwoToTheThirtyFirstStartAgain)
{
    // At 50 kHz 2^31 ticks are about 11.9 hours.
    auto doc = Start("batch\nspike - 0 1 100\nbatch\nspike - 0 1 43000000000\nspike - 0 1 43000000100\n");
    ASSERT_NE(doc, nullptr);
    doc->ReadNeuralynxServerData(ImportOptions());
    ASSERT_EQ(m_App.m_Messages.size(), 1u);
    EXPECT_NE(LastMessage().find("longest time"), std::string::npos);
    // The old spike is gone and the first time of the new batch is the origin, so its second
    // spike, 100 microseconds later, is tick 5.
    EXPECT_EQ(doc->FindVariable("Sc1_1")->m_Timestamps, (std::vector<int32_t>{0, 5}));
}

TEST_F(NeuralynxOnlineTest, OptionsRoundTripAndClampTheUpdatePeriod)
{
    CMemoryProfile profile;
    // 5 ms is below the smallest period allowed; loading raises it to 100.
    profile.WriteProfileInt("NeuralynxOnline", "NeuralynxAnalysisUpdatePeriodMilliseconds", 5);
    Client().LoadOptions(profile);
    // Keys missing from the profile load as defaults and replace what SetUp had put in the client:
    // an empty name, and the reset switched on with 30 minutes.
    EXPECT_EQ(Client().m_ServerName, "");
    EXPECT_EQ(Client().m_UpdatePeriod, 100);
    EXPECT_EQ(Client().m_Reset, 1);
    EXPECT_EQ(Client().m_ResetPeriodMinutes, 30.0);
    Client().m_ServerName = "10.0.0.7";
    Client().m_ResetPeriodMinutes = 2.5;
    Client().SaveOptions(profile);
    // A second client, so that the values it shows can only have come through the profile.
    CNeuralynxOnline other;
    other.LoadOptions(profile);
    EXPECT_EQ(other.m_ServerName, "10.0.0.7");
    EXPECT_EQ(other.m_ResetPeriodMinutes, 2.5);
}

} // namespace
