/*
 * Runs scripts that call the Matlab, Excel and PowerPoint built-ins against one fake object that
 * plays the Matlab engine, the receiving documents and the office sink. The fake installs itself
 * through global setters when built, notes calls as text and serves matrices from a small table. A
 * parameterized suite checks that a bad call stops the script with its exact report. Two further
 * tests check which arguments reach the fake, what the script gets back, and the notes about
 * values left out. The fake must exist before the script runs, and only one can be in use at a
 * time.
 */
#include <gtest/gtest.h>

#include <map>

#include "ScriptTestUtil.h"
#include "io/matlab/MatlabEngine.h"
#include "io/office/OfficeSink.h"

// The Excel and Matlab built-ins: their checks stop the script with their
// texts; their work goes to the installed engine and sinks (fakes here).

namespace {

// Records every call of the three interfaces; matrices come from a table.
class FakeExchange : public IMatlabEngine, public IMatlabDocuments, public IOfficeSink {
public:
    // The setters take plain pointers to this object, so it has to outlive every script run that
    // uses it. The tests therefore declare it before the ScriptRun.
    FakeExchange() {
        SetMatlabEngine(this);
        SetMatlabDocuments(this);
        SetOfficeSink(this);
    }
    // Takes the pointers back so that a later test cannot reach a destroyed object. They are set
    // to null, not to whatever was installed before.
    ~FakeExchange() override {
        SetMatlabEngine(nullptr);
        SetMatlabDocuments(nullptr);
        SetOfficeSink(nullptr);
    }
    // Leaves no entry in m_Calls, so the expected call lists do not depend on whether or how often
    // the state is asked for.
    int GetState() const override { return 1; }
    void Execute(const std::string& command) override { m_Calls.push_back("execute " + command); }
    // Only the name is noted; the size and the values are dropped.
    void PutMatrix(int, int, const double*, const std::string& name) override { m_Calls.push_back("put " + name); }
    // Returns 1 and fills the outputs for a matrix in the table. For an unknown name it returns 0,
    // writes the reason to *error and leaves rows, columns and values as they were. The call
    // itself is not noted in m_Calls.
    int GetMatrix(int& rows, int& columns, std::vector<double>& values, const std::string& name,
                  std::string* error) override {
        auto found = m_Matrices.find(name);
        if (found == m_Matrices.end()) {
            *error = "Matlab variable " + name + " does not exist or variable is not a matrix.";
            return 0;
        }
        rows = found->second.rows;
        columns = found->second.columns;
        // Every value is 1.0, since the tests look only at sizes. The factors are widened before
        // the multiplication, so the product is formed in size_t and not in int.
        values.assign(std::size_t(rows) * std::size_t(columns), 1.0);
        return 1;
    }
    void SendSelectedVars(uint32_t doc) override { m_Calls.push_back("send " + std::to_string(doc)); }
    // Notes how many values arrived and whether they make a neuron or an event, not the values
    // themselves. The result is the number of values left out, which the test sets through
    // m_LeftOut.
    int AddTimestampVariable(uint32_t doc, const std::string& name, const std::vector<double>& seconds,
                             bool neuron) override {
        m_Calls.push_back("timestamps " + std::to_string(doc) + " " + name + " " + std::to_string(seconds.size()) +
                          (neuron ? " neuron" : " event"));
        return m_LeftOut;
    }
    int AddContVars(uint32_t doc, const std::string& name, int rows, int columns, const std::vector<double>&,
                    double start, double step) override {
        // std::to_string writes a double with six decimals, so a start of 1.5 appears as 1.500000
        // in the expected text.
        m_Calls.push_back("cont " + std::to_string(doc) + " " + name + " " + std::to_string(rows) + "x" +
                          std::to_string(columns) + " " + std::to_string(start) + " " + std::to_string(step));
        return m_LeftOut;
    }
    int SetExcelCell(const std::string& sheet, const std::string& cell, const std::string& text) override {
        m_Calls.push_back("cell " + sheet + " " + cell + " " + text);
        // Only "B2" succeeds, so a test can see both results come back to the script.
        return cell == "B2" ? 1 : 0;
    }
    int SendResultsToWorkbook(uint32_t doc, int summary, const std::string& file, const std::string& sheet,
                              int firstEmpty, const std::string& cell, int header, int fileName) override {
        // The last two flags are written without a blank between them: "10" means header 1 and
        // file name 0. An empty cell name leaves two blanks in a row.
        m_Calls.push_back("workbook " + std::to_string(doc) + " " + std::to_string(summary) + " " + file + " " + sheet +
                          " " + std::to_string(firstEmpty) + " " + cell + " " + std::to_string(header) +
                          std::to_string(fileName));
        return m_HasAnalysisWindow;
    }
    // Has three outcomes: -1 when there is no analysis window, 0 with a reason in error when the
    // presentation name is empty, and 1 on success. The window is checked first, so error stays
    // untouched in the -1 case.
    int SendGraphicsToPowerPoint(uint32_t doc, const std::string& presentation, const std::string& title,
                                 const std::string& comment, int addParameters, std::string& error) override {
        m_Calls.push_back("slide " + std::to_string(doc) + " " + presentation + " " + title + " " + comment + " " +
                          std::to_string(addParameters));
        if (!m_HasAnalysisWindow)
            return -1;
        if (presentation.empty()) {
            error = "Presentation name is invalid";
            return 0;
        }
        return 1;
    }

    struct Size {
        int rows, columns;
    };
    // Each shape serves a check: "v" is a single row of 4 values, "m" is a 2 x 2 matrix and no
    // vector, "wide" has too many columns, and "c" holds 10 x 3 = 30 values.
    std::map<std::string, Size> m_Matrices = {{"v", {1, 4}}, {"m", {2, 2}}, {"wide", {3, 1001}}, {"c", {10, 3}}};
    std::vector<std::string> m_Calls;
    int m_HasAnalysisWindow = 1;
    int m_LeftOut = 0; // what the document says it left out of each matrix
};

struct Case {
    const char* m_Line;
    const char* m_Message;
};
// Shows the script line as the parameter in test output instead of the raw bytes of the two
// pointers.
void PrintTo(const Case& c, std::ostream* os) { *os << c.m_Line; }

class ExchangeErrors : public ::testing::TestWithParam<Case> {};

// Runs one bad call between a setup and a follow-up assignment, then checks both the report and
// that the follow-up did not take place.
TEST_P(ExchangeErrors, StopTheScriptWithTheirText) {
    CFakeScriptHost host;
    const uint32_t doc = host.AddDocument(0);
    FakeExchange exchange;
    ScriptRun run(host);
    const std::string setup = "d = " + std::to_string(doc) + "\ns = \"text\"\n";
    // Run gives 1 although the script is stopped, so its result does not show the failure; the
    // message and the variable after do.
    EXPECT_EQ(run.Run(setup + GetParam().m_Line + "\nafter = 1\n"), 1);
    ASSERT_FALSE(host.m_Messages.empty());
    EXPECT_EQ(host.m_Messages.back().m_Text, ErrorReport(3, GetParam().m_Line, GetParam().m_Message));
    // The variable reads as 0 when its assignment was not reached; had the script gone on, it
    // would be 1.
    EXPECT_EQ(run.Number("after"), 0) << "the script went on";
}

// The rows follow the order of the checks: number of parameters, their types, the document, then
// the content. GetContVarFromMatlab(d + 2, s, 0, 1) shows that order, as "text" is no matrix in
// the fake either, yet the report names the document. The host has one document, so d plus an
// offset, 0 and -1 all serve as invalid handles. Texts are compared in full, including the final
// line break that some have and others lack, so a change of wording in a built-in needs the same
// change here.
INSTANTIATE_TEST_SUITE_P(
    Checks, ExchangeErrors,
    ::testing::Values(
        Case{"x = SendSelectedVarsToMatlab()",
             "SendSelectedVarsToMatlab: incorrect number of parameters.\nSendSelectedVarsToMatlab requires 1 parameter"},
        Case{"x = SendSelectedVarsToMatlab(s)", "SendSelectedVarsToMatlab: incorrect parameter type.\n"},
        Case{"x = SendSelectedVarsToMatlab(d + 7)", "SendSelectedVarsToMatlab: document is not valid.\n"},
        Case{"x = ExecuteMatlabCommand(s, s)",
             "ExecuteMatlabCommand: incorrect number of parameters.\nExecuteMatlabCommand requires 1 parameters"},
        Case{"x = ExecuteMatlabCommand(1)", "ExecuteMatlabCommand: incorrect parameter type.\nString is expected"},
        Case{"x = SetExcelCell(s, s)", "SetExcelCell: incorrect number of parameters.\nSetExcelCell requires 3 parameters"},
        Case{"x = SetExcelCell(s, 1, s)",
             "SetExcelCell: incorrect parameter type.\nSetExcelCell requires 3 string parameters"},
        Case{"x = SendResultsToExcel(d)",
             "SendResultsToExcel: incorrect number of parameters.\nSendResultsToExcel requires 7 parameters"},
        Case{"x = SendResultsToExcel(s, s, s, 1, s, 1, 1)",
             "SendResultsToExcel: incorrect parameter type (parameter doc, number is expected).\n"},
        Case{"x = SendResultsToExcel(d, s, 1, 1, s, 1, 1)",
             "SendResultsToExcel: incorrect parameter type (parameter worksheetName, string is expected).\n"},
        Case{"x = SendResultsToExcel(d, s, s, 1, s, 1, s)",
             "SendResultsToExcel: incorrect parameter type (parameter includeFileName, number is expected).\n"},
        Case{"x = SendResultsToExcel(0, s, s, 1, s, 1, 1)", "SendResultsToExcel: document is not valid.\n"},
        Case{"x = SendResultsSummaryToExcel(d, s)",
             "SendResultsSummaryToExcel: incorrect number of parameters.\nSendResultsSummaryToExcel requires 7 "
             "parameters"},
        Case{"x = SendResultsSummaryToExcel(d, s, s, s, s, 1, 1)",
             "SendResultsSummaryToExcel: incorrect parameter type of parameter number 4.\nNumeric parameter is "
             "expected"},
        Case{"x = SendResultsSummaryToExcel(-1, s, s, 1, s, 1, 1)", "SendResultsSummaryToExcel: document is not valid.\n"},
        Case{"x = SendGraphicsToPowerPoint(d, s, s, s)",
             "SendGraphicsToPowerPoint: incorrect number of parameters.\nExpected 5 parameters, actual number of "
             "parameters is 4"},
        Case{"x = SendGraphicsToPowerPoint(s, s, s, s, 1)",
             "SendGraphicsToPowerPoint: incorrect parameter type of parameter number 1.\nNumeric parameter is "
             "expected"},
        Case{"x = SendGraphicsToPowerPoint(d, s, 1, s, 1)",
             "SendGraphicsToPowerPoint: incorrect parameter type of parameter number 3.\nString parameter is "
             "expected"},
        Case{"x = SendGraphicsToPowerPoint(d, s, s, s, s)",
             "SendGraphicsToPowerPoint: incorrect parameter type of parameter number 5.\nNumeric parameter is "
             "expected"},
        Case{"x = SendGraphicsToPowerPoint(d + 3, s, s, s, 1)", "SendGraphicsToPowerPoint: document is not valid.\n"},
        Case{"x = SendGraphicsToPowerPoint(d, \"\", s, s, 1)",
             "SendGraphicsToPowerPoint: could not send graphics Presentation name is invalid.\n"},
        Case{"x = GetVarFromMatlab(d, s)",
             "GetVarFromMatlab: incorrect number of parameters.\nGetVarFromMatlab requires 3 parameters"},
        Case{"x = GetVarFromMatlab(d, 1, 1)",
             "GetVarFromMatlab: incorrect parameter type(s).\nGetVarFromMatlab requires the following parameter "
             "types: number, string, number"},
        Case{"x = GetVarFromMatlab(d + 1, \"v\", 1)", "GetVarFromMatlab: document is not valid.\n"},
        Case{"x = GetVarFromMatlab(d, \"gone\", 1)",
             "Matlab variable gone does not exist or variable is not a matrix.\n"},
        Case{"x = GetContVarFromMatlab(d, s, 0)",
             "GetContVarFromMatlab: incorrect number of parameters.\nGetContVarFromMatlab requires 4 parameters"},
        Case{"x = GetContVarFromMatlab(d, s, s, 1)",
             "GetContVarFromMatlab: incorrect parameter type of parameter number 3.\nNumeric parameter is expected"},
        Case{"x = GetContVarFromMatlab(d + 2, s, 0, 1)", "GetContVarFromMatlab: document is not valid.\n"},
        Case{"x = GetContVarFromMatlab(d, \"\", 0, 1)", "GetContVarFromMatlab: invalid (empty) matrix name.\n"},
        Case{"x = GetContVarFromMatlab(d, \"c\", -1, 1)",
             "GetContVarFromMatlab: invalid Start parameter. Nonnegative number if expected.\n"},
        Case{"x = GetContVarFromMatlab(d, \"c\", 0, 0)",
             "GetContVarFromMatlab: invalid Step parameter. Positive number if expected.\n"},
        Case{"x = GetContVarFromMatlab(d, \"wide\", 0, 1)", "Selected matrix contains too many (1001) columns"},
        Case{"x = GetContVarFromMatlab(d, \"gone\", 0, 1)",
             "Matlab variable gone does not exist or variable is not a matrix."}));

// Calls each built-in with valid arguments in one script, then compares the calls noted by the
// fake, in order, with the values the script received. The last part repeats two calls without an
// analysis window.
TEST(ExchangeBuiltins, WorkGoesToTheEngineAndTheSinks) {
    CFakeScriptHost host;
    const uint32_t doc = host.AddDocument(0);
    FakeExchange exchange;
    ScriptRun run(host);
    const std::string d = std::to_string(doc);
    ASSERT_EQ(run.Run("d = " + d + "\n"
                      "a = SendSelectedVarsToMatlab(d)\n"
                      "b = ExecuteMatlabCommand(\"y = 2 * x';\")\n"
                      "c = SetExcelCell(\"Sheet\", \"B2\", \"text\")\n"
                      "e = SetExcelCell(\"Sheet\", \"B\", \"text\")\n"
                      "f = SendResultsToExcel(d, \"book\", \"Res\", 0, \"A1\", 1, 0)\n"
                      "g = SendResultsSummaryToExcel(d, \"book\", \"Sum\", 1, \"\", 0, 1)\n"
                      "h = GetVarFromMatlab(d, \"v\", 1)\n"
                      "i = GetVarFromMatlab(d, \"v\", 2)\n"
                      "j = GetVarFromMatlab(d, \"m\", 1)\n"
                      "k = GetContVarFromMatlab(d, \"c\", 1.5, 0.001)\n"
                      "l = SendGraphicsToPowerPoint(d, \"talk.pptx\", \"T\", \"C\", 1.9)\n"),
              1);
    // Covers the 2 x 2 matrix as well: passing "m" to GetVarFromMatlab raises no error.
    EXPECT_TRUE(host.m_Messages.empty()) << run.LastMessage();
    // The third argument of GetVarFromMatlab selects the kind: 1 makes a neuron, 2 an event. There
    // is no entry for "m", because a matrix that is no vector adds no variable. Both Excel
    // built-ins end in the same sink call and differ in the summary flag, 0 or 1, after the
    // document. The 1.9 given to SendGraphicsToPowerPoint arrives as 1, so the fraction is cut off
    // and not rounded.
    EXPECT_EQ(exchange.m_Calls, (std::vector<std::string>{
                                    "send " + d,
                                    "execute y = 2 * x';",
                                    "cell Sheet B2 text",
                                    "cell Sheet B text",
                                    "workbook " + d + " 0 book Res 0 A1 10",
                                    "workbook " + d + " 1 book Sum 1  01",
                                    "timestamps " + d + " v 4 neuron",
                                    "timestamps " + d + " v 4 event",
                                    "cont " + d + " c 10x3 1.500000 0.001000",
                                    "slide " + d + " talk.pptx T C 1",
                                }));
    // The sink answered 1 for the slide, but the script gets 0: this built-in does not pass the
    // sink's success value on.
    EXPECT_EQ(run.Number("l"), 0);
    EXPECT_EQ(run.Number("a"), 0);
    // SetExcelCell does hand the sink's answer to the script, 1 for "B2" and 0 for "B".
    EXPECT_EQ(run.Number("c"), 1);
    EXPECT_EQ(run.Number("e"), 0);
    EXPECT_EQ(run.Number("f"), 1);
    // The matrix that was not added shows up only as a result of 0.
    EXPECT_EQ(run.Number("j"), 0);
    // From here the sink reports a missing window. SendResultsToExcel passes that on as a plain 0
    // and the script continues, while SendGraphicsToPowerPoint turns the -1 into an error.
    exchange.m_HasAnalysisWindow = 0;
    ASSERT_EQ(run.Run("d = " + d + "\nf = SendResultsToExcel(d, \"book\", \"Res\", 0, \"A1\", 1, 0)\n"), 1);
    EXPECT_EQ(run.Number("f"), 0);
    ASSERT_EQ(run.Run("d = " + d + "\nl = SendGraphicsToPowerPoint(d, \"talk.pptx\", \"T\", \"C\", 1)\n"), 1);
    EXPECT_EQ(run.LastMessage(), ErrorReport(2, "l = SendGraphicsToPowerPoint(d, \"talk.pptx\", \"T\", \"C\", 1)",
                                             "SendGraphicsToPowerPoint: document does not have any graphics windows "
                                             "open.\n"));
}

// Checks that left-out values lead to a line in the output and not to a message, and that the
// script runs on to its last line.
TEST(ExchangeBuiltins, ValuesLeftOutAreSaidInTheOutputAndTheScriptGoesOn) {
    CFakeScriptHost host;
    const uint32_t doc = host.AddDocument(0);
    FakeExchange exchange;
    // The fake claims two values left out of each matrix, whatever it was given; all its values
    // are really 1.0. The 2 in both notes comes from here.
    exchange.m_LeftOut = 2;
    ScriptRun run(host);
    ASSERT_EQ(run.Run("d = " + std::to_string(doc) + "\n"
                      "GetVarFromMatlab(d, \"v\", 1)\n"
                      "GetContVarFromMatlab(d, \"c\", 0, 0.001)\n"
                      "Trace(\"after\")\n"),
              1);
    // An entry in m_Messages would mean a script error, so the notes have to appear in m_Output
    // alone.
    EXPECT_TRUE(host.m_Messages.empty()) << run.LastMessage();
    // The totals are the matrix sizes, 1 x 4 = 4 and 10 x 3 = 30. The two notes differ because bad
    // timestamps are dropped, while bad continuous values are kept as 0. The Trace line comes last
    // and proves that both calls returned; its text has a leading blank in the output.
    EXPECT_EQ(host.m_Output,
              (std::vector<std::string>{
                  "GetVarFromMatlab: 2 of the 4 values of 'v' are not times of the document (not a number, infinite, "
                  "negative or past its last tick) and were left out.",
                  "GetContVarFromMatlab: 2 of the 30 values of 'c' are not finite numbers and were stored as 0.",
                  " after"}));
}

} // namespace
