// Copying selected variables between documents at different frequencies.
#include "tests/document/DocTestUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Ticks = std::vector<int32_t>;

// Checks CopyVariablesFrom, which copies the variables flagged as selected from one document into
// another and rescales their times when the two timestamp frequencies differ. A test fills the
// source's kind lists, passing the variables it wants copied through Selected, then calls Finish
// and starts the copy. Finish has to come after the lists are filled, because it rebuilds both
// documents and sets the selection flags last. Results are read from the target's lists, from the
// messages in m_App and from the data error reports in m_Host.
class DocCopyTest : public DocTestBase {
protected:
    // By default 40 source ticks make one target tick, so tick 40000 becomes 1000, while source
    // ticks 0, 1 and 2 share target tick 0.
    DocCopyTest() : m_Source(EmptyDoc(40000.0)), m_Target(EmptyDoc(1000.0)) {}

    // Chosen for the copy once the lists are built (the rebuild sets the flags).
    CPar* Selected(CPar* var)
    {
        // The flag is not set here, since the rebuild in Finish would overwrite it; the pointer is
        // kept so that Finish can set it afterwards.
        m_Chosen.push_back(var);
        return var;
    }

    // Builds a waveform variable whose samples simply count up, so a test can tell which waves
    // survived. Two timestamps with 3 points give samples 0 to 5: the first wave owns 0, 1, 2 and
    // the second 3, 4, 5.
    static CPar* Wave(const char* name, Ticks ticks, int points)
    {
        auto* var = new CPar(name, PAR_WAVEFORMS);
        var->m_Timestamps = std::move(ticks);
        var->m_PointsPerWave = points;
        var->m_Y = 40000.0;
        // There must be exactly m_PointsPerWave samples for each timestamp, stored wave after wave
        // in timestamp order.
        var->m_Samples.resize(var->m_Timestamps.size() * static_cast<size_t>(points));
        for (size_t i = 0; i < var->m_Samples.size(); ++i)
            var->m_Samples[i] = static_cast<int16_t>(i);
        return var;
    }

    // Call once, after the last variable is pushed and before the copy. A variable added later
    // would be missing from the rebuilt lists and would not get its flag.
    void Finish()
    {
        m_Source->UpdateVariableLists(SELECT_KEEP);
        m_Target->UpdateVariableLists(SELECT_KEEP);
        // Cleared after the rebuild, so that a modified flag seen later comes from the copy and
        // not from the setup.
        m_Target->SetModified(0);
        for (CPar* var : m_Chosen)
            var->m_Selected = 1;
    }

    // Borrowed pointers: the variables sit in the source document's lists, and the fixture does
    // not delete them through this vector.
    std::vector<CPar*> m_Chosen;

    std::unique_ptr<CQelDoc> m_Source;
    std::unique_ptr<CQelDoc> m_Target;
};

// Ticks 0, 1 and 2 become 0, 0.025 and 0.05 target ticks, which all round to 0. The neuron keeps a
// single 0 and is copied with a report; the waveform with the same times is left out completely.
TEST_F(DocCopyTest, CollapsedTimestampsAreSortedAndTheWaveformIsRefused)
{
    m_Source->m_Neurons.push_back(Selected(Timestamps("Unit", {0, 1, 2}, 40000.0)));
    m_Source->m_Waveforms.push_back(Selected(Wave("Wave", {0, 1, 2}, 4)));
    Finish();
    m_Target->CopyVariablesFrom(m_Source.get());

    // The frequency warning goes to the messages, while the repaired and refused variables go to
    // m_DataErrors, both in one combined report.
    ASSERT_EQ(m_App.m_Messages.size(), 1u);
    EXPECT_EQ(m_App.m_Messages[0].text,
              "Warning:\n\nThe files have different timestamp frequencies.\n\nTherefore, the timestamp values after "
              "copying may slightly differ\nfrom the original timestamps.");
    ASSERT_EQ(m_Target->m_Neurons.size(), 1u);
    EXPECT_EQ(m_Target->m_Neurons[0]->m_Timestamps, Ticks({0}));
    // For a timestamp variable m_Value holds the frequency its ticks are in, so the copy has to
    // take the target's 1000 instead of keeping 40000.
    EXPECT_EQ(m_Target->m_Neurons[0]->m_Value, 1000.0);
    EXPECT_TRUE(m_Target->m_Waveforms.empty());
    ASSERT_EQ(m_Host.m_DataErrors.size(), 1u);
    const std::string& report = m_Host.m_DataErrors[0];
    EXPECT_NE(report.find("Variable 'Unit':\r\n"), std::string::npos);
    EXPECT_NE(report.find("repeats previous timestamp and will be removed"), std::string::npos);
    EXPECT_NE(report.find("Waveform variable 'Wave' cannot be copied\r\nbecause it will contain duplicate "
                          "timestamps\r\n"),
              std::string::npos);
    // The waveform's own sort report is not passed on.
    EXPECT_EQ(report.find("Variable 'Wave'"), std::string::npos);
    EXPECT_TRUE(m_Target->IsModified());
}

// With a script running, the report that otherwise lands in m_DataErrors becomes a second message
// behind the frequency warning. Source ticks 0 and 1 both round to 0, which is what triggers it.
TEST_F(DocCopyTest, DuringAScriptTheReportIsAMessage)
{
    m_Source->m_Events.push_back(Selected(Timestamps("Ev", {0, 1}, 40000.0)));
    Finish();
    m_App.m_RunningScripts = 1;
    m_Target->CopyVariablesFrom(m_Source.get());
    // Reset before the assertions, because a failing ASSERT leaves the test at once and would skip
    // it.
    m_App.m_RunningScripts = 0;
    ASSERT_EQ(m_App.m_Messages.size(), 2u);
    // Searching with rfind from position 0 is a starts-with test: it yields 0 only if the text
    // begins with this string.
    EXPECT_EQ(m_App.m_Messages[1].text.rfind("Velmora encountered problems while copying data and fixed them.\n\n"
                                             "Variable 'Ev':\r\n",
                                             0),
              0u);
    EXPECT_TRUE(m_Host.m_DataErrors.empty());
}

TEST_F(DocCopyTest, EqualFrequenciesCopyUnchangedWithoutChecks)
{
    // Equal frequencies mean no conversion, and with it no warning and no checks of the times.
    m_Target->m_TimestampFrequency = 40000.0;
    m_Source->m_Events.push_back(Selected(Timestamps("Ev", {5, 7, 9}, 40000.0)));
    // Overlapping intervals stay as they are when nothing is converted.
    m_Source->m_Intervals.push_back(Selected(Intervals("Ov", {0, 10}, {20, 15}, 40000.0)));
    // Not passed through Selected, so its flag stays unset by Finish and it must be missing from
    // the target.
    m_Source->m_Events.push_back(Timestamps("NotChosen", {1}, 40000.0));
    Finish();
    m_Target->CopyVariablesFrom(m_Source.get());
    EXPECT_TRUE(m_App.m_Messages.empty());
    EXPECT_TRUE(m_Host.m_DataErrors.empty());
    ASSERT_NE(m_Target->FindVariable("Ev"), nullptr);
    EXPECT_EQ(m_Target->FindVariable("Ev")->m_Timestamps, Ticks({5, 7, 9}));
    EXPECT_EQ(m_Target->FindVariable("NotChosen"), nullptr);
    CPar* ov = m_Target->FindIntervalVariable("Ov");
    ASSERT_NE(ov, nullptr);
    EXPECT_EQ(ov->m_Timestamps, Ticks({0, 10}));
    EXPECT_EQ(ov->m_Ends, Ticks({20, 15}));
}

// The copy is renamed by appending a digit to the full name, not by counting its number up:
// "Neuron01" becomes "Neuron011", not "Neuron02". The target's own variable keeps its name and its
// place in front.
TEST_F(DocCopyTest, NamesTakenInTheTargetGetANumber)
{
    m_Target->m_Neurons.push_back(Timestamps("Neuron01", {1}, 1000.0));
    m_Source->m_Neurons.push_back(Selected(Timestamps("Neuron01", {40000}, 40000.0)));
    Finish();
    m_Target->CopyVariablesFrom(m_Source.get());
    EXPECT_EQ(Names(m_Target->m_Neurons), (std::vector<std::string>{"Neuron01", "Neuron011"}));
    EXPECT_EQ(m_Target->FindVariable("Neuron011")->m_Timestamps, Ticks({1000}));
}

// Copies one variable of each kind at 40 to 1 and checks which fields are rescaled, which are
// carried over as they are and which are reset.
TEST_F(DocCopyTest, EveryKindIsConvertedAndTheEndTickFollows)
{
    auto* unit = Selected(Timestamps("Unit", {40000, 80000}, 40000.0));
    unit->m_X = 12;
    unit->m_Y = 34;
    unit->m_Channel = 3;
    unit->m_Unit = 2;
    m_Source->m_Neurons.push_back(unit);
    m_Source->m_Intervals.push_back(Selected(Intervals("Int", {0, 40000}, {20000, 4000000}, 40000.0)));
    m_Source->m_Waveforms.push_back(Selected(Wave("Wave", {0, 40000}, 2)));
    auto* cont = Selected(new CPar("Cont", PAR_CONTINUOUS));
    cont->m_Value = 40000.0;
    cont->m_Y = 10.0;
    cont->m_Timestamps = {0, 80000};
    // For a continuous variable these are positions in m_Samples, not times: the last one, 3,
    // equals the sample count. They must come through unscaled although the timestamp 80000
    // becomes 2000.
    cont->m_Ends = {0, 2, 3};
    cont->m_Samples = {1, 2, 3};
    cont->m_ADFactor = 0.5;
    m_Source->m_Continuous.push_back(cont);
    auto* pop = Selected(new CPar("Pop", PAR_POPVECTOR));
    pop->m_Values = {0.5, 1.5};
    m_Source->m_PopVectors.push_back(pop);
    auto* marker = Selected(Timestamps("Mk", {4000, 8000}, 40000.0));
    auto* field = new CPar("Code", 0, 0.0, 1.0, 0);
    // A marker field holds one string per marker timestamp, in the same order.
    field->m_Strings = {"a", "b"};
    marker->m_SubValues.push_back(field);
    m_Source->m_Markers.push_back(marker);
    Finish();
    m_Target->CopyVariablesFrom(m_Source.get());

    CPar* u = m_Target->FindVariable("Unit");
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->m_Timestamps, Ticks({1000, 2000}));
    EXPECT_EQ(u->m_X, 12);
    EXPECT_EQ(u->m_Y, 34);
    EXPECT_EQ(u->m_Channel, 3);
    // The unit number 2 is not carried over, in contrast to the position and the channel above.
    EXPECT_EQ(u->m_Unit, 0);
    CPar* in = m_Target->FindIntervalVariable("Int");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->m_Timestamps, Ticks({0, 1000}));
    // Ends are rescaled like starts: 20000 / 40 = 500 and 4000000 / 40 = 100000.
    EXPECT_EQ(in->m_Ends, Ticks({500, 100000}));
    ASSERT_EQ(m_Target->m_Waveforms.size(), 1u);
    EXPECT_EQ(m_Target->m_Waveforms[0]->m_Timestamps, Ticks({0, 1000}));
    EXPECT_EQ(m_Target->m_Waveforms[0]->m_Samples, (std::vector<int16_t>{0, 1, 2, 3}));
    ASSERT_EQ(m_Target->m_Continuous.size(), 1u);
    EXPECT_EQ(m_Target->m_Continuous[0]->m_Timestamps, Ticks({0, 2000}));
    EXPECT_EQ(m_Target->m_Continuous[0]->m_Ends, Ticks({0, 2, 3}));
    EXPECT_EQ(m_Target->m_Continuous[0]->m_ADFactor, 0.5);
    ASSERT_EQ(m_Target->m_PopVectors.size(), 1u);
    // A lower bound, because rebuilding a document's lists can lengthen this array to one weight
    // for each timestamp variable.
    ASSERT_GE(m_Target->m_PopVectors[0]->m_Values.size(), 2u);
    EXPECT_EQ(m_Target->m_PopVectors[0]->m_Values[0], 0.5);
    EXPECT_EQ(m_Target->m_PopVectors[0]->m_Values[1], 1.5);
    ASSERT_EQ(m_Target->m_Markers.size(), 1u);
    EXPECT_EQ(m_Target->m_Markers[0]->m_Timestamps, Ticks({100, 200}));
    ASSERT_EQ(m_Target->m_Markers[0]->m_SubValues.size(), 1u);
    EXPECT_EQ(m_Target->m_Markers[0]->m_SubValues[0]->m_Name, "Code");
    EXPECT_EQ(m_Target->m_Markers[0]->m_SubValues[0]->m_Strings, (std::vector<std::string>{"a", "b"}));
    // One past the last interval end, the largest time copied.
    EXPECT_EQ(m_Target->m_EndTick, 100001);
    EXPECT_TRUE(m_Host.m_DataErrors.empty());
}

// Starts 0 and 10 become 0 and 0.25, both tick 0. Intervals with equal starts are not merged or
// thinned out; the variable is refused, and the refusal is the whole report.
TEST_F(DocCopyTest, IntervalsThatCollapseAreRefused)
{
    m_Source->m_Intervals.push_back(Selected(Intervals("Int", {0, 10}, {5, 20}, 40000.0)));
    Finish();
    m_Target->CopyVariablesFrom(m_Source.get());
    EXPECT_EQ(m_Target->FindIntervalVariable("Int"), nullptr);
    ASSERT_EQ(m_Host.m_DataErrors.size(), 1u);
    EXPECT_EQ(m_Host.m_DataErrors[0],
              "Interval variable 'Int' cannot be copied\r\nbecause it will contain duplicate timestamps\r\n");
}

TEST_F(DocCopyTest, TimesBeyondTheTicksAreDroppedNotWrapped)
{
    // The usual direction is reversed: one source tick now makes 40 target ticks, so large times
    // can leave the 32-bit tick range.
    m_Source->m_TimestampFrequency = 1000.0;
    m_Target->m_TimestampFrequency = 40000.0;
    // 50000 becomes 2000000 and fits, but 60000000 would become 2400000000, above the largest tick
    // 2147483647.
    m_Source->m_Events.push_back(Selected(Timestamps("Ev", {1, 50000, 60000000}, 1000.0)));
    m_Source->m_Waveforms.push_back(Selected(Wave("Wave", {1, 2000000000}, 3)));
    // The second interval starts at 4000, which fits, but its end does not. The interval is
    // dropped as a whole rather than cut short.
    m_Source->m_Intervals.push_back(Selected(Intervals("Int", {1, 100}, {2, 2000000000}, 1000.0)));
    Finish();
    m_Target->CopyVariablesFrom(m_Source.get());
    EXPECT_EQ(m_Target->FindVariable("Ev")->m_Timestamps, Ticks({40, 2000000}));
    ASSERT_EQ(m_Target->m_Waveforms.size(), 1u);
    EXPECT_EQ(m_Target->m_Waveforms[0]->m_Timestamps, Ticks({40}));
    // The samples of the dropped wave, 3 to 5, must go with its timestamp, or samples and
    // timestamps would no longer match.
    EXPECT_EQ(m_Target->m_Waveforms[0]->m_Samples, (std::vector<int16_t>{0, 1, 2}));
    CPar* in = m_Target->FindIntervalVariable("Int");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->m_Timestamps, Ticks({40}));
    EXPECT_EQ(in->m_Ends, Ticks({80}));
    ASSERT_EQ(m_Host.m_DataErrors.size(), 1u);
    const std::string& report = m_Host.m_DataErrors[0];
    EXPECT_NE(report.find("Variable 'Ev':\r\n      1 timestamps beyond the time range"), std::string::npos);
    EXPECT_NE(report.find("Variable 'Wave':\r\n      1 timestamps beyond"), std::string::npos);
    EXPECT_NE(report.find("Variable 'Int':\r\n      1 intervals beyond"), std::string::npos);
    // The latest time kept is 2000000, so the end lies just past it; the upper bound shows that
    // the dropped times did not stretch the document.
    EXPECT_GE(m_Target->m_EndTick, 2000001);
    EXPECT_LT(m_Target->m_EndTick, 2100000);
}

TEST_F(DocCopyTest, ANullSourceChangesNothing)
{
    m_Target->m_Events.push_back(Timestamps("Ev", {1}, 1000.0));
    Finish();
    // The process id keeps test processes running at the same time from writing to the same file.
    const auto path = std::filesystem::temp_directory_path() / ("qel_doccopy_null_" + std::to_string(::getpid()) + ".qel");
    // Saves the target and reads the file back, so that two calls compare the document's complete
    // saved form.
    const auto bytes = [&] {
        m_Target->SaveToPath(path.string());
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = bytes();
    // Cleared after the first save, and the flag is checked before the second one, so that saving
    // cannot influence the result.
    m_Target->SetModified(0);
    m_Target->CopyVariablesFrom(nullptr);
    ASSERT_EQ(m_App.m_Messages.size(), 1u);
    EXPECT_EQ(m_App.m_Messages[0].text, "Unable to copy variables: Invalid source file.");
    EXPECT_FALSE(m_Target->IsModified());
    EXPECT_EQ(bytes(), before);
    std::filesystem::remove(path);
}

} // namespace
