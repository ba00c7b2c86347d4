// What variables send to Matlab, the workspace listing and the variables
// made of Matlab matrices, over a fake engine.
#include "io/matlab/MatlabData.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "tests/support/FakeAppServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace {

// Workspace of matrices by name; every call is recorded.
class FakeEngine : public IMatlabEngine {
public:
    int GetState() const override { return 1; }
    // Commands are recorded and not run, so a test must place in m_Workspace beforehand whatever
    // matrix a command would have made, and a "clear" removes nothing.
    void Execute(const std::string& command) override { m_Commands.push_back(command); }
    void PutMatrix(int rows, int columns, const double* values, const std::string& name) override {
        // Copies rows * columns doubles out of the caller's buffer, which therefore has to hold at
        // least that many and may go away after the call.
        m_Put.push_back({name, rows, columns, std::vector<double>(values, values + rows * columns)});
    }
    int GetMatrix(int& rows, int& columns, std::vector<double>& values, const std::string& name,
                  std::string* error) override {
        // An unknown name returns 0 with rows, columns and values untouched; the text is written
        // only when the caller passes a place for it.
        auto found = m_Workspace.find(name);
        if (found == m_Workspace.end()) {
            if (error)
                *error = "Matlab variable " + name + " does not exist or variable is not a matrix.";
            return 0;
        }
        rows = found->second.m_Rows;
        columns = found->second.m_Columns;
        values = found->second.m_Data;
        return 1;
    }
    std::vector<std::string> m_Commands;
    std::vector<CMatlabMatrix> m_Put;
    std::map<std::string, CMatlabMatrix> m_Workspace;
};

// The matrix is stored column by column: with three markers, m_Data[0..2] are the times in seconds
// (3500 ticks at 1000 Hz give 3.5) and m_Data[3..5] the field values. A text that is no number
// keeps its row, so the later values stay beside their times.
TEST(MatlabSendTest, MarkerTextsThatAreNotNumbersGoAsNaN) {
    CPar marker("Mark", 1000.0, 3);
    marker.m_Timestamps = {1000, 2000, 3500};
    auto* field = new CPar("Field", PAR_TEXT);
    field->m_Strings = {"1.5", "abc", "2"};
    marker.m_SubValues.push_back(field);
    std::vector<std::string> bad;
    const auto matrices = BuildMatlabSendMatrices(marker, 1000.0, bad);
    ASSERT_EQ(matrices.size(), 1u);
    EXPECT_EQ(matrices[0].m_Rows, 3);
    EXPECT_EQ(matrices[0].m_Columns, 2);
    EXPECT_EQ(matrices[0].m_Data[0], 1.0);
    EXPECT_EQ(matrices[0].m_Data[2], 3.5);
    EXPECT_EQ(matrices[0].m_Data[3], 1.5);
    // NaN compares unequal even to itself, so an equality check could not confirm it.
    EXPECT_TRUE(std::isnan(matrices[0].m_Data[4]));
    EXPECT_EQ(matrices[0].m_Data[5], 2.0);
    EXPECT_EQ(bad, std::vector<std::string>{"abc"});
}

// Samples go out multiplied by m_ADFactor (6 * 0.5 = 3.0), fragment times in seconds, and the
// zero-based positions 0, 2, 5 as 1, 3, 6, since Matlab counts from 1. The two extra matrices take
// the variable's name plus "_ts" and "_ind".
TEST(MatlabSendTest, ContinuousSendsSamplesStartsAndOneBasedIndexes) {
    CPar cont("Wide", PAR_CONTINUOUS);
    cont.m_Samples = {1, 2, 3, 4, 5, 6};
    cont.m_Timestamps = {0, 1000, 5000};
    cont.m_Ends = {0, 2, 5};
    cont.m_ADFactor = 0.5;
    std::vector<std::string> bad;
    const auto m = BuildMatlabSendMatrices(cont, 1000.0, bad);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].m_Name, "Wide");
    EXPECT_EQ(m[0].m_Rows, 6);
    EXPECT_EQ(m[0].m_Data[5], 3.0);
    EXPECT_EQ(m[1].m_Name, "Wide_ts");
    EXPECT_EQ(m[1].m_Data, (std::vector<double>{0, 1, 5}));
    EXPECT_EQ(m[2].m_Name, "Wide_ind");
    EXPECT_EQ(m[2].m_Rows, 3);
    EXPECT_EQ(m[2].m_Data, (std::vector<double>{1, 3, 6}));
}

// Intervals become a column of starts followed by a column of ends, hence 1, 3, 2, 4. Each
// waveform is a column of m_PointsPerWave rows, so the flat order of the samples does not change.
// A variable without timestamps yields no matrix at all, not an empty one.
TEST(MatlabSendTest, LayoutsOfTheOtherKinds) {
    CPar intervals("Int", PAR_INTERVALS);
    intervals.m_Timestamps = {1000, 3000};
    intervals.m_Ends = {2000, 4000};
    CPar waves("Wave", PAR_WAVEFORMS);
    waves.m_Timestamps = {1000, 2000};
    waves.m_PointsPerWave = 3;
    waves.m_Samples = {1, 2, 3, 4, 5, 6};
    CPar empty("None", 1000.0, 0);
    std::vector<std::string> bad;
    auto m = BuildMatlabSendMatrices(intervals, 1000.0, bad);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].m_Data, (std::vector<double>{1, 3, 2, 4}));
    m = BuildMatlabSendMatrices(waves, 1000.0, bad);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].m_Rows, 3);
    EXPECT_EQ(m[0].m_Columns, 2);
    EXPECT_EQ(m[0].m_Data, (std::vector<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(m[1].m_Name, "Wave_ts");
    EXPECT_EQ(m[1].m_Rows, 1);
    EXPECT_TRUE(BuildMatlabSendMatrices(empty, 1000.0, bad).empty());
}

TEST(MatlabSendTest, SelectedVariablesGoOutWithOneProblemLine) {
    // The object is not passed to anything below, yet the messages arrive in it, so it has to
    // exist before the code that reports them runs.
    FakeAppServices app;
    CQelDoc doc;
    doc.SetTimestampFrequency(1000.0);
    auto* marker = new CPar("Mark", 1000.0, 3);
    marker->m_Timestamps = {1000, 2000, 3000};
    auto* field = new CPar("Field", PAR_TEXT);
    field->m_Strings = {"1.5", "abc", "2"};
    marker->m_SubValues.push_back(field);
    marker->m_Selected = 1;
    doc.GetKindList(6).push_back(marker);
    // Comes after the marker is flagged and put in its list, so that the selected count read next
    // can include it.
    doc.RebuildSelectedList();
    ASSERT_GE(doc.GetSelectedVarCount(), 1);
    FakeEngine engine;
    SendSelectedVarsToMatlab(doc, engine);
    ASSERT_FALSE(engine.m_Put.empty());
    EXPECT_EQ(engine.m_Put.back().m_Name, "Mark");
    // The text that cannot be converted does not hold back the matrix: "Mark" is sent, and a
    // single message names the variable and the value.
    ASSERT_EQ(app.m_Messages.size(), 1u);
    EXPECT_EQ(app.m_Messages[0].text, "Velmora encountered problems when sending data to Matlab:\r\n\r\n"
                                      "Mark: Unable to convert marker value 'abc' to number. NaN is sent to Matlab.\r\n");
}

// Gives one number per character, the form in which text arrives as a numeric matrix. The cast
// through unsigned char keeps characters above 127 from turning negative where char is signed.
std::vector<double> Codes(const std::string& text) {
    std::vector<double> codes;
    for (char c : text)
        codes.push_back(double(static_cast<unsigned char>(c)));
    return codes;
}

TEST(MatlabListTest, NamesOfTheListing) {
    const std::string listing = "|x|spikes|";
    // The names stand between bars, and the ten codes may come as one row or as one column.
    EXPECT_EQ(ParseMatlabNameList(1, int(listing.size()), Codes(listing)), (std::vector<std::string>{"x", "spikes"}));
    EXPECT_EQ(ParseMatlabNameList(int(listing.size()), 1, Codes(listing)), (std::vector<std::string>{"x", "spikes"}));
    EXPECT_TRUE(ParseMatlabNameList(1, 1, Codes("|")).empty());
    // The ten codes would parse as names, but a 2 x 5 matrix is neither a row nor a column, so the
    // result is empty.
    EXPECT_TRUE(ParseMatlabNameList(2, 5, Codes("|x|y|z|w|v")).empty());
    // A listing that does not begin with a bar gives no names.
    EXPECT_TRUE(ParseMatlabNameList(1, 3, Codes("ab|")).empty());

    FakeAppServices app;
    FakeEngine engine;
    EXPECT_TRUE(ListMatlabMatrices(engine).empty());
    ASSERT_EQ(app.m_Messages.size(), 1u);
    EXPECT_EQ(app.m_Messages[0].text,
              "Matlab workspace contains no matrices.\nPlease load or generate some data in Matlab and try again.");
    // The listing is read back from n_1. The fake runs no command, so the matrix is put there by
    // hand.
    engine.m_Workspace["n_1"] = {"n_1", 1, int(listing.size()), Codes(listing)};
    EXPECT_EQ(ListMatlabMatrices(engine), (std::vector<std::string>{"x", "spikes"}));
    // m_Commands gathers over both ListMatlabMatrices calls: the front entry comes from the first
    // call, which found nothing, and the last one from the second, which removes its helper
    // variable from the workspace.
    EXPECT_EQ(engine.m_Commands.front(), kMatlabListCommand);
    EXPECT_EQ(engine.m_Commands.back(), "clear n_1;");
}

TEST(MatlabImportTest, ContinuousColumnsAreScaledToSixteenBits) {
    FakeAppServices app;
    CQelDoc doc;
    doc.SetTimestampFrequency(1000.0);
    // Column 1 fits as integers, column 2 is scaled to 32767, column 3 is
    // cut at the largest magnitude.
    const std::vector<double> values = {0, 100, -200, 0.5, 1.0, 0.0, 40000, 20000, 0};
    // The nine values are three columns of three rows, one variable per column. The last two
    // arguments are the start time and the sample step in seconds: 2.0 s is tick 2000 at 1000 Hz,
    // and a step of 0.001 s gives a rate of 1000.
    AddContVarsFromMatlab(doc, "x", 3, 3, values, 2.0, 0.001);
    ParList& cont = doc.GetKindList(3);
    ASSERT_EQ(cont.size(), 3u);
    // cont refers to the document's own list, so this reorders the document itself; the checks
    // below then do not depend on the order of insertion.
    std::sort(cont.begin(), cont.end(), [](const CPar* a, const CPar* b) { return a->m_Name < b->m_Name; });
    EXPECT_EQ(cont[0]->m_Name, "x_01");
    EXPECT_EQ(cont[1]->m_Name, "x_02");
    EXPECT_EQ(cont[2]->m_Name, "x_03");
    EXPECT_EQ(cont[0]->m_Samples, (std::vector<int16_t>{0, 100, -200}));
    EXPECT_DOUBLE_EQ(cont[0]->m_ADFactor, 1.0);
    // The fraction is dropped, not rounded: 0.5 * 32767 = 16383.5 is stored as 16383. Multiplying
    // by m_ADFactor, 1/32767, brings the largest sample back to 1.0.
    EXPECT_EQ(cont[1]->m_Samples, (std::vector<int16_t>{16383, 32767, 0}));
    EXPECT_DOUBLE_EQ(cont[1]->m_ADFactor, 1.0 / 32767);
    EXPECT_EQ(cont[2]->m_Samples[0], 32767);
    // 20000 * 32767 / 40000 = 16383.5, cut to 16383.
    EXPECT_EQ(cont[2]->m_Samples[1], 16383);
    EXPECT_EQ(cont[0]->m_Timestamps, (std::vector<int32_t>{2000}));
    EXPECT_DOUBLE_EQ(cont[0]->m_Y, 1000.0);
    // Not-a-number values are stored as 0 and do not spoil the scale.
    EXPECT_EQ(AddContVarsFromMatlab(doc, "x", 2, 1, {NAN, 3.0}, 0, 0.01), 1);
    ASSERT_EQ(cont.size(), 4u);
    // The new variable is found by its two samples, as the earlier ones have three and neither its
    // name nor its place in the list is assumed.
    const CPar* added = nullptr;
    for (const CPar* var : cont)
        if (var->m_Samples.size() == 2)
            added = var;
    ASSERT_NE(added, nullptr);
    EXPECT_NE(added->m_Name, "x_01"); // made unique
    EXPECT_EQ(added->m_Samples, (std::vector<int16_t>{0, 3}));
}

TEST(MatlabImportTest, TimestampVectorsBecomeVariables) {
    FakeAppServices app;
    CQelDoc doc;
    doc.SetTimestampFrequency(1000.0);
    FakeEngine engine;
    engine.m_Workspace["row"] = {"row", 1, 5, {0.5, 0.1, 0.2, 0.3, 0.4}};
    engine.m_Workspace["col"] = {"col", 5, 1, {1, 2, 3, 4, 5}};
    engine.m_Workspace["wide"] = {"wide", 2, 5, std::vector<double>(10, 1.0)};
    // A name that cannot be used is reported and passed over, so "col" is still imported after
    // "wide" is refused. The messages follow the order of the names, and the one for "gone" is the
    // engine's own error text.
    GetTimestampVarsFromMatlab(doc, engine, {"row", "wide", "col", "gone"}, 1);
    std::vector<std::string> shown;
    for (const auto& m : app.m_Messages)
        shown.push_back(m.text);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "Matrix 'wide' is not 1xN or Nx1 matrix.\r\n");
    EXPECT_EQ(shown[1], "Matlab variable gone does not exist or variable is not a matrix.");
    CPar* row = doc.FindVariable("row");
    CPar* col = doc.FindVariable("col");
    ASSERT_NE(row, nullptr);
    ASSERT_NE(col, nullptr);
    EXPECT_EQ(row->m_Timestamps.size(), 5u);
    EXPECT_EQ(col->m_Timestamps.back(), 5000);
}

} // namespace

TEST(MatlabImportTest, ValuesThatAreNoTimeAreLeftOutAndCounted) {
    // The range of ticks ends at 2^31 - 1: 53,687 s at 40 kHz, 24.8 days at
    // 1 kHz. A time less than half a tick before 0 is tick 0.
    const std::vector<double> seconds = {0.1, NAN, INFINITY, -1.0, 1e6, 2.5, -INFINITY, -0.0001};
    struct Case {
        double frequency;
        std::vector<int32_t> ticks;
    };
    const Case cases[] = {
        {40000.0, {4000, 100000}},
        {1000.0, {100, 1000000000, 2500, 0}},
    };
    // At 40 kHz, 1e6 s is 4e10 ticks, past the range, and -0.0001 s is -4 ticks, so two of the
    // eight values remain. At 1 kHz they become 1,000,000,000 and -0.1, which counts as 0, so four
    // remain. The ticks keep the order of the input and are not sorted.
    for (const Case& c : cases) {
        CQelDoc doc;
        doc.SetTimestampFrequency(c.frequency);
        // Starts at a value no count can have, so a call that never writes it fails the check.
        int leftOut = -1;
        // The variable is handed to the caller, who owns it.
        std::unique_ptr<CPar> var(MakeTimestampVarFromMatlab(doc, "x", seconds, &leftOut));
        EXPECT_EQ(var->m_Timestamps, c.ticks) << c.frequency;
        EXPECT_EQ(leftOut, int(seconds.size() - c.ticks.size())) << c.frequency;
    }
    int32_t tick = -1;
    // The upper limit is inclusive: exactly 2147483647 ticks is accepted, while half a tick more
    // is refused, as rounding it up would leave the int32_t range.
    EXPECT_TRUE(MatlabTimeToTick(1.0, 2147483647.0, tick));
    EXPECT_EQ(tick, 2147483647);
    EXPECT_FALSE(MatlabTimeToTick(1.0, 2147483647.5, tick));
}
