// The rename rules, the position extraction from markers and the
// coordinates file of the neuron positions.
#include "tests/document/DocTestUtil.h"

#include "io/import/plexon/PlexonOptions.h"
#include "models/VariableDialogRules.h"

#include <limits>
#include <sstream>

namespace {

// Supplies markers with text fields for the extraction tests. The rename check and the extractions
// answer with a string, empty on success and otherwise the full message, which is compared
// character for character.
class VariableDialogRulesTest : public DocTestBase {
protected:
    // The fields are laid out by column: each inner vector becomes one text sub-variable, named
    // f1, f2 and so on, holding a value for each tick. Lengths are not compared here, so the
    // caller has to match them to the ticks.
    static CPar* Marker(const char* name, std::vector<int32_t> ticks, std::vector<std::vector<std::string>> fields)
    {
        CPar* marker = Timestamps(name, std::move(ticks));
        int i = 0;
        for (auto& values : fields) {
            auto* field = new CPar(("f" + std::to_string(++i)).c_str(), PAR_TEXT);
            field->m_Strings = std::move(values);
            marker->m_SubValues.push_back(field);
        }
        return marker;
    }
};

TEST_F(VariableDialogRulesTest, RenameRules)
{
    auto doc = EmptyDoc(1000.0);
    CPar* own = Timestamps("sig001a", {1});
    CPar* other = Timestamps("Other", {2});
    doc->m_Neurons = {own, other};
    doc->FinishImport();
    const std::string name32(32, 'a');
    // The variable being renamed is own, so its present name is accepted, while the exact name of
    // other is refused. The length limit is tried from both sides: 31 letters pass, 32 fail.
    const struct {
        std::string name;
        std::string message;
    } cases[] = {
        {"_a1", ""},
        {"sig001a", ""},   // the variable's own name
        {"other", ""},     // another name in another letter case
        {"1a", "The name '1a' is invalid.\nVariable names in Velmora should start with a letter or the underscore "
               "character."},
        {"a-b", "The name 'a-b' is invalid.\nVariable names in Velmora can only contain digits, letters and the "
                "undescore character."},
        {"", "Empty variable names are not allowed in Velmora."},
        {name32, "The name '" + name32 + "' is too long.\nVariable names in Velmora cannot be longer than 31 "
                                         "characters."},
        {std::string(31, 'b'), ""},
        {"Other", "Please provide a unique variable name.\nA variable with the name 'Other' already exists in the "
                  "file"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckNewVarName(*doc, own, c.name), c.message) << c.name;
}

TEST_F(VariableDialogRulesTest, CoordinateSamplesSaturate)
{
    // Fractions are cut off toward zero, so -12.9 gives -12 where rounding down would give -13.
    // Values beyond the 16-bit range stop at -32768 or 32767, and NaN becomes 0.
    const struct {
        double in;
        int16_t out;
    } cases[] = {{12.9, 12},         {-12.9, -12},       {32767.5, 32767}, {40000.0, 32767},
                 {-40000.0, -32768}, {1e300, 32767},     {std::numeric_limits<double>::quiet_NaN(), 0},
                 {-32768.9, -32768}, {-1e300, -32768}};
    for (const auto& c : cases)
        EXPECT_EQ(CoordinateSample(c.in), c.out) << c.in;
}

TEST_F(VariableDialogRulesTest, CinePlexMarkerBecomesTwoContinuousVariables)
{
    auto doc = EmptyDoc(40000.0);
    // The first column becomes Video_X and the second Video_Y, both on the marker's own ticks.
    CPar* marker = Marker("Video", {100, 200, 300}, {{"1.7", "70000", "-2.5"}, {"4", "5", "6"}});
    doc->m_Markers = {marker};
    doc->FinishImport();
    EXPECT_EQ(ExtractFromCinePlexMarker(*doc, *marker), "");
    CPar* x = doc->FindVariable("Video_X");
    CPar* y = doc->FindVariable("Video_Y");
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(x->m_Type, PAR_CONTINUOUS);
    EXPECT_EQ(x->m_Timestamps, (std::vector<int32_t>{100, 200, 300}));
    // One entry more than there are timestamps, rising by one: each timestamp has a single sample,
    // and the last entry is the sample total.
    EXPECT_EQ(x->m_Ends, (std::vector<int32_t>{0, 1, 2, 3}));
    // The text goes through the same cut and limit as CoordinateSample: 1.7 gives 1, 70000 stops
    // at 32767 and -2.5 gives -2.
    EXPECT_EQ(x->m_Samples, (std::vector<int16_t>{1, 32767, -2}));
    EXPECT_EQ(y->m_Samples, (std::vector<int16_t>{4, 5, 6}));
    EXPECT_DOUBLE_EQ(x->m_ADFactor, 1.0);
}

TEST_F(VariableDialogRulesTest, CinePlexMarkerRefusals)
{
    auto doc = EmptyDoc(1000.0);
    CPar* three = Marker("Three", {1}, {{"1"}, {"2"}, {"3"}});
    CPar* badX = Marker("BadX", {1, 2, 3, 4, 5}, {{"1", "2", "3", "4", "abc"}, {"1", "2", "3", "4", "5"}});
    CPar* badY = Marker("BadY", {1, 2}, {{"1", "2"}, {"1", ""}});
    doc->m_Markers = {three, badX, badY};
    doc->FinishImport();
    // Taken after FinishImport, so a later difference could come only from the extractions.
    const size_t before = doc->m_AllVars.size();
    EXPECT_EQ(ExtractFromCinePlexMarker(*doc, *three),
              "Selected Marker cannot be used for CinePlex position data extraction:\n\nThe Marker Variable should "
              "contain 2 values for each timestamp");
    // Positions in the message count from 1: abc has index 4 in its column and is reported as
    // value 5.
    EXPECT_EQ(ExtractFromCinePlexMarker(*doc, *badX),
              "Selected Marker cannot be used for position data extraction:\n\nThe value 'abc' (X column, value 5) "
              "cannot be converted to number");
    // An empty text is no number either. The X column of this marker is good, so the refusal comes
    // from Y alone.
    EXPECT_EQ(ExtractFromCinePlexMarker(*doc, *badY),
              "Selected Marker cannot be used for position data extraction:\n\nThe value '' (Y column, value 2) "
              "cannot be converted to number");
    // A refusal leaves nothing behind, not even an X variable for the marker whose Y column
    // failed.
    EXPECT_EQ(doc->m_AllVars.size(), before);
}

TEST_F(VariableDialogRulesTest, StrobedMarkerRefusesText)
{
    auto doc = EmptyDoc(1000.0);
    // A strobed marker has one column here. The 12 converts, so the message names the second
    // value.
    CPar* marker = Marker("Strobed", {1, 2}, {{"12", "x1"}});
    doc->m_Markers = {marker};
    doc->FinishImport();
    EXPECT_EQ(ExtractFromStrobedEvent(*doc, *marker, CPlexonImportOptions()),
              "Selected Marker cannot be used for position data extraction:\n\nThe value 'x1' (strobed value number "
              "2) cannot be converted to number");
}

TEST_F(VariableDialogRulesTest, CoordinatesFile)
{
    // Here count is the number of records read before the reading ends. In the second text the
    // number after b is missing, so the good record of c is lost too.
    const struct {
        const char* text;
        size_t count;
    } cases[] = {
        {"a 1 2\nb 3.5 4\n", 2},
        {"a 1 2\nb\nc 5 6\n", 1},   // a line with only a name ends the reading
        {"a 1 x\nb 1 2\n", 0},      // a missing number ends it too
        {"", 0},
        {"a\t+1.\t2e1", 1},
        {"\x01\x02\xff 1 2\n", 1},  // binary bytes are just a name
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        EXPECT_EQ(ReadCoordinateRecords(in).size(), c.count) << c.text;
    }
    std::istringstream in("n1 25. 50.\nghost 1 1\nn2 -1 3\nn1 7 8\n");
    auto records = ReadCoordinateRecords(in);
    auto doc = EmptyDoc(1000.0);
    CPar* n1 = Timestamps("n1", {1});
    CPar* n2 = Timestamps("n2", {1});
    CPar* upper = Timestamps("N1", {1});
    doc->m_Neurons = {n1, n2, upper};
    doc->FinishImport();
    // Counts applied records, not variables: n1 twice and n2 once make 3, and ghost, which names
    // no variable, is left out.
    EXPECT_EQ(ApplyCoordinateRecords(*doc, records), 3);
    EXPECT_DOUBLE_EQ(n1->m_X, 7.0); // the later line wins
    EXPECT_DOUBLE_EQ(n1->m_Y, 8.0);
    EXPECT_DOUBLE_EQ(n2->m_X, -1.0);
    EXPECT_DOUBLE_EQ(upper->m_X, 0.0); // names match with their letter case
}

TEST_F(VariableDialogRulesTest, CoordinatesFileWithHugeName)
{
    // A name of 10 MiB is cut to the limit and its remainder skipped. Were the remainder read as
    // the next field, it would fail as a number and end the reading before n1.
    std::string text(10 * 1024 * 1024, 'q');
    text += " 1 2\nn1 3 4\n";
    std::istringstream in(text);
    auto records = ReadCoordinateRecords(in);
    // Stops the test on a wrong count, since the checks below index both records.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].m_Name.size(), kMaxCoordinateNameLength);
    EXPECT_EQ(records[1].m_Name, "n1");
    EXPECT_FLOAT_EQ(records[1].m_Y, 4.0f);
}

} // namespace
