// The criteria grid of the marker extraction: parsing, evaluation, naming,
// the recorded line, and the line replayed by the engine.
#include "scripting/MarkerExtractModel.h"

#include "ScriptTestUtil.h"
#include "tests/support/FakeAppServices.h"

#include "document/Par.h"
#include "document/QelDoc.h"
#include "scripting/MarkerQuery.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Ticks = std::vector<int32_t>;

// Builds a marker whose fields are parallel to its ticks: string i of each field belongs to tick
// i, so every value list needs as many entries as there are ticks. The object comes from a plain
// new, and each caller here puts it into a document's m_Markers.
CPar* Marker(const char* name, Ticks ticks, const std::vector<std::pair<const char*, std::vector<std::string>>>& fields)
{
    auto* marker = new CPar(name, 1000.0, 0);
    marker->m_Timestamps = std::move(ticks);
    for (const auto& [fieldName, values] : fields) {
        auto* field = new CPar(fieldName, 0, 0.0, 1.0, 0);
        field->m_Strings = values;
        marker->m_SubValues.push_back(field);
    }
    return marker;
}

// Every test starts with the marker "Strobed", six ticks and two fields, already set up in the
// model. The values with leading zeros separate the two kinds of comparison: as a number "010" is
// 10, while as a string it sorts before "1".
class MarkerExtractModelTest : public ::testing::Test {
protected:
    MarkerExtractModelTest()
    {
        m_Handle = m_Host.AddQelDocument(1000.0);
        m_Doc = m_Host.QelDocument(m_Handle);
        m_Doc->m_Markers.push_back(Marker("Strobed", {10, 20, 30, 40, 50, 60},
                                          {{"Code", {"5", "7", "9", "010", "11", "100"}},
                                           {"Word", {"abc", "011", "1", "0099", "abc", "0"}}}));
        m_Doc->UpdateVariableLists(SELECT_NEURONS);
        // SetupForMarker takes no arguments and works on m_pDoc and m_MarkerIndex, so both are set
        // before it is called.
        m_Model.m_pDoc = m_Doc;
        m_Model.m_MarkerIndex = 0;
        m_Model.SetupForMarker();
    }

    // Runs the extraction and gives the ticks of the new event. {-1} stands for a refused
    // extraction and {-2} for an event that was reported but cannot be found, so neither can pass
    // for a real result.
    Ticks Extract(const char* name = "Ev")
    {
        m_Model.m_NewEventName = name;
        const int n = m_Model.ExtractEvent();
        if (n < 0)
            return {-1};
        // The lookup uses the model's name, not the argument, because ExtractEvent changes a name
        // that is already taken: a second "Ev" becomes "Ev1".
        const CPar* var = m_Doc->FindVariable(m_Model.m_NewEventName);
        EXPECT_NE(var, nullptr);
        EXPECT_EQ(static_cast<size_t>(n), var ? var->m_Timestamps.size() : 0u);
        return var ? var->m_Timestamps : Ticks{-2};
    }

    // Members are destroyed in reverse order, so the model goes first, while the host that
    // supplied its document still exists.
    FakeAppServices m_App;
    CFakeScriptHost m_Host;
    uint32_t m_Handle = 0;
    CQelDoc* m_Doc = nullptr;
    CMkExtrModel m_Model;
};

TEST_F(MarkerExtractModelTest, LayoutHasTwoColumnsPerFieldLessOne)
{
    // Field f, counted from 0, has its criteria in column 2f + 1, and the column after it joins it
    // to the next field. Two fields therefore take 2 * 2 - 1 = 3 columns.
    EXPECT_EQ(m_Model.ColumnCount(), 3);
    EXPECT_EQ(m_Model.ColumnTitle(1), "Code\nSelection");
    EXPECT_EQ(m_Model.ColumnTitle(2), "And/Or\nbetween fields");
    EXPECT_EQ(m_Model.ColumnTitle(3), "Word\nSelection");
    EXPECT_EQ(m_Model.GetCellKind(1, 1), CMkExtrModel::CELL_CRITERION);
    // In a criterion column the odd rows hold criteria and the even rows the And/Or choice between
    // them, with AND as the default. Row 62 is such a choice, and row 63 is an empty criterion.
    EXPECT_EQ(m_Model.GetCellKind(2, 1), CMkExtrModel::CELL_CHOICE);
    EXPECT_EQ(m_Model.GetCell(2, 1), "AND");
    EXPECT_EQ(m_Model.GetCell(62, 3), "AND");
    EXPECT_EQ(m_Model.GetCell(63, 3), "");
    // Two fields are joined once, so the choice sits in row 1 of the column between them.
    EXPECT_EQ(m_Model.GetCellKind(1, 2), CMkExtrModel::CELL_CHOICE);
    EXPECT_EQ(m_Model.GetCell(1, 2), "AND");
    EXPECT_EQ(m_Model.GetCellKind(3, 2), CMkExtrModel::CELL_SHADED);
}

TEST_F(MarkerExtractModelTest, CriteriaSelectTheMarkerTimestamps)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> codeCells; // row, text in the Code column
        std::vector<std::pair<int, std::string>> wordCells;
        const char* between;
        Ticks expected;
    };
    // Criteria are joined from top to bottom without precedence: =5 OR =7 AND =7 is (=5 OR =7) AND
    // =7, which leaves tick 20. An empty criterion row cuts off what follows: with row 3 empty, =7
    // in row 5 has no effect and =5 alone gives tick 10. >010 compares numbers, so "010" itself is
    // out and 11 and 100 remain. >'010' compares bytes, so "1" passes, but "0099" and "0" do not.
    const Case cases[] = {
        {"no criterion copies all", {}, {}, "AND", {10, 20, 30, 40, 50, 60}},
        {"=5 OR =7", {{1, "=5"}, {2, "OR"}, {3, "=7"}}, {}, "AND", {10, 20}},
        {"=5 AND =7", {{1, "=5"}, {3, "=7"}}, {}, "AND", {}},
        {"rows 1 and 5 with 3 empty", {{1, "=5"}, {2, "OR"}, {5, "=7"}}, {}, "AND", {10}},
        {"numbers", {{1, ">010"}}, {}, "AND", {50, 60}},
        {"strings byte-wise", {}, {{1, ">'010'"}}, "AND", {10, 20, 30, 50}},
        {"spaces around", {{1, "  <  9 "}}, {}, "AND", {10, 20}},
        {"fields joined by OR", {{1, "=100"}}, {{1, "='abc'"}}, "OR", {10, 50, 60}},
        {"fields joined by AND", {{1, "<10"}}, {{1, "='abc'"}}, "AND", {10}},
        {"no precedence", {{1, "=5"}, {2, "OR"}, {3, "=7"}, {5, "=7"}}, {}, "AND", {20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the cells back to their defaults. Without it the OR set in row 2 by one case would
        // still be there for the next, which relies on the default AND.
        m_Model.SetupForMarker();
        for (const auto& [row, text] : c.codeCells)
            m_Model.SetCell(row, 1, text);
        for (const auto& [row, text] : c.wordCells)
            m_Model.SetCell(row, 3, text);
        m_Model.SetCell(1, 2, c.between);
        // Each round asks for "Ev" again, so later rounds extract under changed names, which
        // Extract follows.
        EXPECT_EQ(Extract(), c.expected);
    }
    EXPECT_TRUE(m_App.m_Messages.empty());
}

TEST_F(MarkerExtractModelTest, BadCellsAreRefusedWithFieldAndRow)
{
    struct Case {
        int row;
        int col;
        const char* text;
        const char* message;
    };
    // Rows 3 and 5 are checked even though the rows above them are empty, so a bad cell is refused
    // wherever it stands. Double quotes, commas and line breaks are refused because the recorded
    // line keeps all criteria as one comma-separated string in double quotes.
    const Case cases[] = {
        {1, 1, "5", "Invalid selection criterion:\ncolumn 'Code',row 1\nthe first symbol should be '='  '>'  or  '<'"},
        {3, 3, "='abc", "Invalid selection criterion:\ncolumn 'Word',row 3\nno closing single quote"},
        {5, 1, "=abc",
         "Invalid selection criterion:\ncolumn 'Code',row 5\nunable to convert 'abc' to number\nuse single quotes if "
         "you need to compare strings"},
        {1, 3, "='a\"b'",
         "Invalid selection criterion:\ncolumn 'Word',row 1\nthe value may not hold double quotes, commas or line "
         "breaks"},
        {1, 3, "='a,b'",
         "Invalid selection criterion:\ncolumn 'Word',row 1\nthe value may not hold double quotes, commas or line "
         "breaks"},
        {1, 3, "='a\nb'",
         "Invalid selection criterion:\ncolumn 'Word',row 1\nthe value may not hold double quotes, commas or line "
         "breaks"},
    };
    const size_t before = m_Doc->m_Events.size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        m_Model.SetupForMarker();
        m_Model.SetCell(c.row, c.col, c.text);
        // Cleared for each case, so that the size check below proves one message per refusal.
        m_App.m_Messages.clear();
        EXPECT_EQ(Extract(), Ticks{-1});
        ASSERT_EQ(m_App.m_Messages.size(), 1u);
        EXPECT_EQ(m_App.m_Messages[0].text, c.message);
        EXPECT_TRUE(m_Model.m_ScriptLine.empty());
    }
    // None of the refused extractions may leave an event behind in the document.
    EXPECT_EQ(m_Doc->m_Events.size(), before);
}

TEST_F(MarkerExtractModelTest, TheLineNamesTheEventAndReplays)
{
    m_Doc->m_Markers.push_back(Marker("Two", {1, 2, 3}, {{"A", {"131", "131", "7"}}, {"B", {"abc", "x", "abc"}}}));
    m_Doc->UpdateVariableLists(SELECT_KEEP);
    m_Model.m_MarkerIndex = 1;
    m_Model.SetupForMarker();
    // =131 alone matches ticks 1 and 2; the second field then keeps only tick 1, where B is "abc".
    m_Model.SetCell(1, 1, "=131");
    m_Model.SetCell(1, 3, "='abc'");
    EXPECT_EQ(Extract("Ev"), Ticks({1}));
    // The criteria of a field end with EOF, the And/Or between fields follows as its own item, and
    // END closes the list. A quoted value is written with a leading $ in place of its quotes, so
    // ='abc' becomes =$abc.
    EXPECT_EQ(m_Model.m_ScriptLine, "doc.Ev = MarkerExtract(doc, \"Two\", \"=131,EOF,AND,=$abc,EOF,END\")");

    // The same name again gets a new one, and the line uses it.
    EXPECT_EQ(Extract("Ev"), Ticks({1}));
    EXPECT_EQ(m_Model.m_NewEventName, "Ev1");
    // rfind with start position 0 can match only at the beginning, so this is a prefix test.
    EXPECT_EQ(m_Model.m_ScriptLine.rfind("doc.Ev1 = ", 0), 0u);

    // Replayed on a fresh copy of the file, the lines make the same events.
    const uint32_t other = m_Host.AddQelDocument(1000.0);
    // The replay script takes the active document and the event is then looked for in this copy,
    // so the document added last has to be the active one.
    CQelDoc* copy = m_Host.QelDocument(other);
    copy->m_Markers.push_back(Marker("Two", {1, 2, 3}, {{"A", {"131", "131", "7"}}, {"B", {"abc", "x", "abc"}}}));
    copy->UpdateVariableLists(SELECT_NEURONS);
    ScriptRun run(m_Host);
    // The recorded line refers to a variable doc, which the script must set before that line runs.
    run.Run("doc = GetActiveDocument()\r\n" + m_Model.m_ScriptLine + "\r\n");
    EXPECT_EQ(run.LastMessage(), "");
    const CPar* replayed = copy->FindVariable("Ev1");
    ASSERT_NE(replayed, nullptr);
    EXPECT_EQ(replayed->m_Timestamps, Ticks({1}));
}

TEST_F(MarkerExtractModelTest, OrJoinsAndManyFieldsAreRecorded)
{
    m_Model.SetCell(1, 1, "=5");
    m_Model.SetCell(2, 1, "OR");
    m_Model.SetCell(3, 1, "> 9");
    m_Model.SetCell(1, 2, "OR");
    m_Model.SetCell(1, 3, "<'1'");
    // The first field gives 10, 40, 50 and 60, as "010" is 10 and so greater than 9. The second
    // gives 20, 40 and 60, whose strings begin with "0". Only tick 30, with 9 and "1", fails both.
    EXPECT_EQ(Extract("Sel"), Ticks({10, 20, 40, 50, 60}));
    // Blanks inside a criterion are not recorded: "> 9" becomes >9.
    EXPECT_EQ(m_Model.m_ScriptLine,
              "doc.Sel = MarkerExtract(doc, \"Strobed\", \"=5,OR,>9,EOF,OR,<$1,EOF,END\")");
    // The grid takes any number of fields.
    std::vector<std::pair<const char*, std::vector<std::string>>> fields;
    static const char* const names[20] = {"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9",
                                          "g0", "g1", "g2", "g3", "g4", "g5", "g6", "g7", "g8", "g9"};
    for (const char* name : names)
        fields.push_back({name, {"1", "2"}});
    m_Doc->m_Markers.push_back(Marker("Wide", {5, 6}, fields));
    m_Doc->UpdateVariableLists(SELECT_KEEP);
    m_Model.m_MarkerIndex = 1;
    m_Model.SetupForMarker();
    EXPECT_EQ(m_Model.ColumnCount(), 39);
    // Column 2 * 20 - 1 = 39 belongs to the last field. Its values are "1" and "2", so =2 keeps
    // the second tick, 6.
    m_Model.SetCell(1, 39, "=2");
    EXPECT_EQ(Extract("W"), Ticks({6}));

    // Twenty fields and 20 criteria in the first: the recorded line replays.
    for (int k = 0; k < 20; ++k) {
        // Fills rows 1 to 39 with =2 up to =21 and puts OR in the even rows between them; the last
        // criterion gets no OR after it. Only =2 matches a value, and the =2 still set in column
        // 39 agrees, so the result stays tick 6.
        m_Model.SetCell(2 * k + 1, 1, "=" + std::to_string(k + 2));
        if (k < 19)
            m_Model.SetCell(2 * k + 2, 1, "OR");
    }
    EXPECT_EQ(Extract("W"), Ticks({6}));
    const uint32_t other = m_Host.AddQelDocument(1000.0);
    CQelDoc* copy = m_Host.QelDocument(other);
    copy->m_Markers.push_back(Marker("Wide", {5, 6}, fields));
    copy->UpdateVariableLists(SELECT_NEURONS);
    ScriptRun run(m_Host);
    run.Run("doc = GetActiveDocument()\r\n" + m_Model.m_ScriptLine + "\r\n");
    EXPECT_EQ(run.LastMessage(), "");
    // "W" was already taken by the extraction before, so the name has to come from the model.
    const CPar* replayed = copy->FindVariable(m_Model.m_NewEventName);
    ASSERT_NE(replayed, nullptr);
    EXPECT_EQ(replayed->m_Timestamps, Ticks({6}));
}

TEST_F(MarkerExtractModelTest, WithoutAMarkerNothingHappens)
{
    m_Model.m_MarkerIndex = 3;
    // Index 3 lies past the only marker. A missing marker or document returns -1 without a
    // message, unlike a bad criterion, which also reports.
    EXPECT_EQ(m_Model.ExtractEvent(), -1);
    m_Model.m_pDoc = nullptr;
    EXPECT_EQ(m_Model.ExtractEvent(), -1);
    EXPECT_TRUE(m_App.m_Messages.empty());
}

} // namespace
