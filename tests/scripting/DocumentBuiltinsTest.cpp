/*
 * Runs short scripts against two documents of a fake host and compares what the built-ins print,
 * report or change in those documents. The fixture puts both handles into globals, and its Run
 * helper copies them into locals, executes the script and collects the output and the last
 * message. ErrorOf reduces a report to its message, which the large tables compare with the
 * expected text. Other tests look directly at the CPar objects, files, fake windows or recorded
 * host calls. The host lives for a whole test, so changes made by one Run are still there for the
 * next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "ScriptTestUtil.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/import/ImportReaders.h"
#include "io/merge/MergeFiles.h"
#include "platform/MemoryStatus.h"
#include "scripting/MarkerQuery.h"
#include "tests/support/FakeDocViews.h"

// The document, variable, window and variable-making built-ins on real
// documents of the fake host. The handle of the test's document is in the
// global "D" and the local "d" of every script; "D"/"e" name a second one.

namespace {

namespace fs = std::filesystem;

// Both documents have 1000 ticks per second, so a tick is a millisecond unless a test changes the
// frequency. That is why tick 20 is printed as 0.02 in the expected output.
class DocumentBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterImportReaders();
        m_Doc = m_Host.AddQelDocument(1000.0);
        m_Other = m_Host.AddQelDocument(1000.0);
        // Stands for an outer script that is still running. Without it the globals set below would
        // not be kept from one Run to the next.
        m_Host.m_Globals.m_RunningScripts = 1;
        SetGlobal("D", m_Doc);
        // The second document is the global E, which Run copies to the local e.
        SetGlobal("E", m_Other);
        // The process id keeps test programs running at the same time out of each other's folders.
        // A folder left behind under the same id is removed first.
        m_Folder = fs::temp_directory_path() / ("qel_docbuiltins_" + std::to_string(::getpid()));
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder);
    }
    void TearDown() override { fs::remove_all(m_Folder); }

    // Add gives the index of the variable, and the value is then stored through that index. The
    // handles are kept as plain script numbers.
    void SetGlobal(const std::string& name, double value)
    {
        int index = m_Host.m_Globals.Add(name);
        m_Host.m_Globals.m_Variables[static_cast<size_t>(index)].m_Value.SetNumber(value);
    }
    // Builds a timestamp variable from ticks, not seconds, and passes it to the document. m_Value
    // is set to 1000 to match the fixture's documents, so a test that changes the document's
    // frequency has to set it as well. The neuron flag decides whether the variable is listed as a
    // neuron or as an event.
    CPar* Timestamps(uint32_t doc, const char* name, std::vector<int32_t> ticks, bool neuron = false)
    {
        CPar* var = new CPar(name, PAR_TIMESTAMPS);
        var->m_Value = 1000.0;
        var->m_Timestamps = std::move(ticks);
        var->m_IsNeuron = neuron ? 1 : 0;
        return m_Host.AddVariable(doc, var);
    }
    CQelDoc& Doc() { return *m_Host.QelDocument(m_Doc); }
    // Runs the script; the last message (error report or MsgBox), or "".
    std::string Run(const std::string& text)
    {
        // Two lines are put before the text, so a line number in a report is two higher than in
        // the script given. A script may assign to d and e for its own use; the next Run sets them
        // again.
        ScriptRun run(m_Host);
        // Cleared before the run so that a silent script gives "" and not an older message. The
        // messages stay in place afterwards, where a test can still read them.
        m_Host.m_Messages.clear();
        run.Run("d = D\ne = E\n" + text);
        // The output is moved over to the fixture, so m_Output holds the lines of the latest Run
        // alone and indexes into it start at 0 again.
        m_Output = m_Host.m_Output;
        m_Host.m_Output.clear();
        return run.LastMessage();
    }
    // The message of the first error of a one-line script.
    std::string ErrorOf(const std::string& line)
    {
        const std::string shown = Run(line);
        // The message proper follows this marker, which is 13 characters long with its line break
        // and its space. Text without the marker comes back whole, so an unexpected MsgBox or an
        // empty result shows up in the failed comparison.
        const size_t at = shown.find("\nCompiler>>> ");
        return at == std::string::npos ? shown : shown.substr(at + 13);
    }
    std::string Path(const std::string& name) const { return (m_Folder / name).string(); }

    CFakeScriptHost m_Host;
    uint32_t m_Doc = 0;
    uint32_t m_Other = 0;
    fs::path m_Folder;
    // Lines printed by the latest Run. Trace puts a space before each value, so Trace(2, 4)
    // appears as " 2 4". Notices from built-ins, such as the one about a changed name, arrive here
    // too.
    std::vector<std::string> m_Output;
};

TEST_F(DocumentBuiltins, TimeBaseOracles)
{
    // Both times lie halfway between two ticks: 0.0015 s is 1.5 ticks and becomes 2, while -0.0025
    // s is -2.5 ticks and becomes -2. Rounding away from zero would give -0.003 for the second.
    Run("Trace(RoundToTS(D, 0.0015), RoundToTS(D, -0.0025), GetTimestampFrequency(D))");
    ASSERT_EQ(m_Output.size(), 1u);
    EXPECT_EQ(m_Output[0], " 0.002 -0.002 1000");

    Doc().m_TimestampFrequency = 40000.0;
    Doc().m_EndTick = 80000;
    CPar* ev = Timestamps(m_Doc, "ev", {40000});
    ev->m_Value = 40000.0;
    // Setting the frequency keeps the ticks and changes their meaning: 80000 ticks are 2 s at
    // 40000 per second and 4 s at 20000.
    Run("a = GetDocEndTime(D)\nSetDocTimestampFrequency(D, 20000)\nTrace(a, GetDocEndTime(D))");
    EXPECT_EQ(m_Output.at(0), " 2 4");

    Run("SetDocEndTime(D, 3.5)\nTrace(GetDocEndTime(D))");
    EXPECT_EQ(m_Output.at(0), " 3.5");
}

// On a 40 kHz document the largest tick is 53,687.091175 s. A time that is
// not finite, negative or past it is refused with its value named, and the
// variable and the document's end stay as they were (once such times were
// held at the largest tick, or taken as they came).
TEST_F(DocumentBuiltins, TimesOutsideTheTickRangeAreRefused)
{
    Doc().m_TimestampFrequency = 40000.0;
    Doc().m_EndTick = 80000;
    // The limit is the largest 32-bit tick over the frequency: 2147483647 / 40000 = 53687.091175.
    const std::string range = " s is not a time of the document: a time is a number from 0 to 53687.091175 s.";
    // Except for the third row, a variable under test is put into the document by the script's
    // last line, which must not be reached. The third row stores ev first and then fails on one
    // element, so its ticks have to remain as NewEvent made them: 0, 1, 2.
    const struct {
        const char* script;
        std::string message;
    } rows[] = {
        {"e = NewEvent(d, 0)\nAddTimestamp(e, 60000)\nd.ev = e",
         "AddTimestamp: incorrect second parameter value.\n60000" + range},
        {"e = NewEvent(d, 0)\nAddTimestamp(e, -5)\nd.ev = e", "AddTimestamp: incorrect second parameter value.\n-5" + range},
        {"d.ev = NewEvent(d, 3)\nd.ev[2] = 60000",
         "Invalid right-hand side value in the assignment: 60000" + range},
        {"iv = NewIntEvent(d, 2)\niv[1, 2] = 1e12\nd.iv = iv",
         "Invalid right-hand side value in the assignment: 1e+12" + range},
        {"iv = NewIntEvent(d, 0)\nAddInterval(iv, 1, 70000)\nd.iv = iv",
         "AddInterval: incorrect third parameter value.\n70000" + range},
        {"iv = NewIntEvent(d, 0)\nAddInterval(iv, -1, 2)\nd.iv = iv",
         "AddInterval: incorrect second parameter value.\n-1" + range},
        {"c = NewContVar(d, 1000, -1, 1)\nAddContValue(c, 60000, 0)\nd.c = c",
         "AddContValue: incorrect second parameter value.\n60000" + range},
        {"SetDocEndTime(d, 1e12)", "SetDocEndTime: incorrect second parameter value.\n1e+12" + range},
        {"SetDocEndTime(d, -5)", "SetDocEndTime: incorrect second parameter value.\n-5" + range},
    };
    // The document is shared by the rows. The ev stored by the third row is checked again after
    // the later ones; if one of the first two rows stored an ev, its ticks would not be 0, 1, 2
    // and the check would fail.
    for (const auto& row : rows) {
        const std::string shown = Run(row.script);
        EXPECT_NE(shown.find(row.message), std::string::npos) << row.script << " gave " << shown;
        EXPECT_EQ(Doc().m_EndTick, 80000) << row.script;
        if (CPar* ev = Doc().FindVariable("ev")) {
            EXPECT_EQ(ev->m_Timestamps, (std::vector<int32_t>{0, 1, 2})) << row.script;
        }
        EXPECT_EQ(Doc().FindVariable("iv"), nullptr) << row.script;
        EXPECT_EQ(Doc().FindVariable("c"), nullptr) << row.script;
    }
    // The largest tick itself is a time of the document.
    EXPECT_EQ(Run("e = NewEvent(d, 0)\nAddTimestamp(e, 53687.091175)\nd.last = e\nSetDocEndTime(d, 53687.091175)"), "");
    // Fatal, because the next line uses the pointer without a test.
    ASSERT_TRUE(Doc().FindVariable("last"));
    EXPECT_EQ(Doc().FindVariable("last")->m_Timestamps, (std::vector<int32_t>{2147483647}));
    EXPECT_EQ(Doc().m_EndTick, 2147483647);
}

TEST_F(DocumentBuiltins, NewDocumentAndActiveDocument)
{
    // A new document becomes the active one and has no path yet, so the third value prints as
    // nothing and the line ends in a space.
    Run("d = NewDocument(500)\nTrace(GetTimestampFrequency(d), d == GetActiveDocument(), GetDocPath(d))");
    EXPECT_EQ(m_Output.at(0), " 500 1 ");
    EXPECT_EQ(ErrorOf("NewDocument(0)"), "NewDocument: incorrect parameter value.\nPositive value is expected.");
    // With no active document, GetActiveDocument still returns something, and it is the built-in
    // receiving it that reports the error.
    m_Host.m_ActiveDoc = nullptr;
    EXPECT_EQ(ErrorOf("GetDocTitle(GetActiveDocument())"), "GetDocTitle: document is not valid.\n");
}

TEST_F(DocumentBuiltins, ClosedHandlesAreRefusedEverywhere)
{
    // The prefix is the name the built-in uses in its report, which need not be the name called:
    // GetDocComment answers as GetComment, GetDocEndTime as GetEnd. Two rows also fix the order of
    // checks when both handle and index are bad: GetVarSpikeCount complains about the document,
    // GetVarName about the index 0. In the IntOpposite row the interval variable is made in D,
    // which is open, so h is the one bad argument.
    const struct {
        const char* call;
        const char* message;
    } rows[] = {
        {"GetDocPath(h)", "GetDocPath: document is not valid.\n"},
        {"GetDocComment(h)", "GetComment: document is not valid.\n"},
        {"GetTimestampFrequency(h)", "GetTSFreq: document is not valid.\n"},
        {"GetDocEndTime(h)", "GetEnd: document is not valid.\n"},
        {"SetDocEndTime(h, 1)", "SetDocEndTime: document is not valid.\n"},
        {"RoundToTS(h, 1)", "RoundToTS: document is not valid.\n"},
        {"SaveDocument(h)", "SaveDocument: document is not valid.\n"},
        {"CloseDocument(h)", "CloseDocument: document is not valid.\n"},
        {"GetVarCount(h, \"all\")", "GetVarCount: document is not valid.\n"},
        // The document before the index here, unlike GetVarName.
        {"GetVarSpikeCount(h, 0, \"all\")", "GetVarSpikeCount: document is not valid.\n"},
        {"GetVarName(h, 0, \"all\")", "GetVarName: incorrect second parameter value.\nPositive value is expected"},
        {"SelectAll(h)", "SelectAll: document is not valid.\n"},
        {"NewEvent(h, 1)", "NewEvent: document is not valid.\n"},
        {"MarkerExtract(h, \"m\", \"\")", "MarkerExtract: document is not valid.\n"},
        {"ApplyTemplate(h, \"t\")", "ApplyTemplate: document is not valid.\n"},
        {"GetNumResColumnName(h, 1)", "GetNumResColumnName: document is not valid."},
        {"IntOpposite(h, NewIntEvent(D, 1))", "IntOpposite: document is not valid.\n"},
    };
    for (const auto& row : rows) {
        // The handle is a real one that has just been closed, not an invented number. Each row
        // makes its own document, so the rows do not depend on one another.
        const std::string script = "h = NewDocument(100)\nCloseDocument(h)\n" + std::string(row.call);
        const std::string shown = Run(script);
        // The full report also contains the script line, so the message is searched for inside it.
        EXPECT_NE(shown.find(row.message), std::string::npos) << row.call << " gave " << shown;
    }
}

TEST_F(DocumentBuiltins, CountAndTypeTexts)
{
    // Texts must match completely, with their line breaks and trailing newlines, so a new wording
    // in a built-in has to be repeated here. Some rows have more than one bad argument and thereby
    // fix which one is named: SaveDocumentAs("x", 1) reports the second, SaveAsTextFile("x", "y")
    // the first. Rows about views and results rely on the test's document having no graphics
    // windows.
    const struct {
        const char* call;
        const char* message;
    } rows[] = {
        {"OpenDocument()", "OpenDocument: incorrect number of parameters.\nOpenDocument requires 1 string parameter"},
        {"OpenDocument(1)", "OpenDocument: incorrect parameter type.\nOpenDocument requires the string parameter"},
        {"OpenDocument(\"/nonexistent/x.qel\")", "OpenDocument: failed to open document."},
        {"MergeFiles(1, 1)", "MergeFiles: incorrect first parameter type.\nMergeFiles requires string parameter."},
        {"MergeFiles(\"a\", \"b\")", "MergeFiles: incorrect second parameter type.\nMergeFiles requires numeric parameter."},
        {"GetActiveDocument(1)", "GetActiveDocument: incorrect number of parameters.\nPGetActiveDocument requires no parameters."},
        {"SaveDocumentAs(\"x\", 1)", "SaveDocumentAs: incorrect second parameter type.\n"},
        {"SaveAsTextFile(\"x\", \"y\")", "SaveAsTextFile: incorrect first parameter type.\n"},
        {"SetDocTimestampFrequency(D)", "SetDocTimestampFrequency: incorrect number of parameters.\nExpected 2 parameters, actual number of parameters is 1"},
        {"SetDocTimestampFrequency(D, \"a\")", "SetDocTimestampFrequency: incorrect parameter type of parameter number 2.\nNumeric parameter is expected"},
        {"SetDocTimestampFrequency(D, 0)", "Invalid frequency: positive value is expected"},
        {"SetDocEndTime(D, \"a\")", "SetDocEndTime: incorrect first parameter type(s).\nNumbers are expected"},
        {"GetVarCount(D, \"marker\")", "GetVarCount: second parameter value is invalid.\nUse 'neuron', 'neuronorevent', 'event'\n    'interval', 'wave', 'popvector', 'continuous' or 'all'."},
        {"GetVarName(D, 0, \"all\")", "GetVarName: incorrect second parameter value.\nPositive value is expected"},
        {"GetVarNameEx(D, 99, \"event\")", "GetVarName: incorrect second parameter value."},
        {"GetVar(D, 1, 2)", "GetVar: incorrect third parameter type: string is expected.\n"},
        {"DeselectVar(D, 1, \"x\")", "DeselectVar: third parameter value is invalid.\nUse 'neuron', 'event', 'interval', 'wave'\n    'popvector', 'continuous'  or 'all'."},
        {"Deselect(D, 1)", "deselect: incorrect parameter type.\n"},
        {"Rename(D, 1)", "Rename: incorrect number of parameters.\nRename requires 3 or 4 parameters"},
        {"SelectChannels(D, 1, \"a\")", "SelectChannels: incorrect parameter(s) type.\n"},
        {"NewEvent(D, -1)", "NewEvent: incorrect second parameter value.\nNonnegative value is expected"},
        {"NewIntEvent(D, \"a\")", "NewIntEvent: incorrect parameter type(s).\nNumbers are expected"},
        {"NewContVar(D, -1, 0, 1)", "NewContVar: incorrect second parameter value (frequency).\nNonnegative value is expected"},
        {"NewContVar(D, 0, 1, 1)", "NewContVar: incorrect ymin/ymax values.\nymax should be greater than ymin"},
        {"NewPopVector(D, -1)", "NewPopVector: incorrect second parameter value.\nNonnegative value is expected"},
        {"SelectTrials(NewEvent(D, 3), 1)", "SelectTrials: incorrect second parameter.String is expected"},
        {"SelectTrials(NewEvent(D, 3), \"1,x\")", "Unable to convert Trial list to number"},
        {"IntOpposite(D)", "IntOpposite: incorrect number of parameters.\nIntOpposite requires 2 parameter."},
        {"IntOr(D, NewEvent(D, 1), NewIntEvent(D, 1))", "IntOr: incorrect parameters."},
        {"PositionSpeed(1, 2, 3, 4)", "PositionSpeed: incorrect parameter type of parameter number 1.\nContinuous document variable parameter is expected"},
        {"MarkerExtract(D, \"m\")", "MarkerExtract: incorrect number of parameters.\nMarkerExtract requires 3 parameters."},
        {"MarkerExtract(D, 1, \"q\")", "MarkerExtract: incorrect second parameter type.String is expected."},
        {"MarkerExtract(\"d\", \"m\", \"q\")", "MarkerExtract: incorrect first parameter type. Reference to a document is expected.\n"},
        {"MarkerExtract(D, \"nothere\", \"q\")", "MarkerExtract: invalid marker name.\n"},
        {"ApplyTemplateToWindow(D, \"t\", \"n\")", "ApplyTemplateToWindow: third parameter -- number is expected.\n"},
        {"ModifyTemplate(D, \"t\", 1, \"v\")", "ModifyTemplate: incorrect parameters."},
        {"PrintGraphics(D)", "Print failed."},
        {"SaveNumSummary(D)", "SaveNumSummary: incorrect number of parameters.\nSaveNumSummary requires 2 parameters."},
        {"SaveNumResults(D, \"x\")", "SaveNumResults failed."},
        {"GetNumRes(D, 1, 1)", "GetNumRes: document has no graphics views."},
        {"GetNumResSummaryColumnName(D, 0)", "GetNumResSummaryColumnName: column number should be a positive value.\n"},
        {"GetNumResColumnName(D, 0)", "GetNumResColumnName: document has no graphics views."},
        {"GetNumResNCols(\"a\")", "GetNumResNCols: incorrect parameter type.\nGetNumResNCols requires the numeric parameter"},
        {"RecalculateAnalysisInWindow(D)", "RecalculateAnalysisInWindow: incorrect number of parameters.\nRecalculateAnalysisInWindow requires 2 parameters"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ErrorOf(row.call), row.message) << row.call;
}

TEST_F(DocumentBuiltins, VariableListsByWord)
{
    Timestamps(m_Doc, "n1", {1}, true);
    Timestamps(m_Doc, "n2", {2}, true);
    Timestamps(m_Doc, "ev", {3});
    // Indexes count from 1 within the list that the word selects, so neuron 2 is n2 whatever else
    // the document holds. A fraction is cut off: 1.9 picks variable 1.
    Run("Trace(GetVarCount(D, \"neuron\"), GetVarCount(D, \"event\"), GetVarCount(D, \"neuronorevent\"))\n"
        "Trace(GetVarName(D, 1.9, \"all\"), GetVarNameEx(D, 1, \"neuron\"), GetVarSpikeCount(D, 2, \"neuron\"))");
    ASSERT_EQ(m_Output.size(), 2u);
    EXPECT_EQ(m_Output[0], " 2 1 3");
    EXPECT_EQ(m_Output[1], " n1 n1 [1] 1");
    // The document has one event, so index 2 is past the end of that list although there are three
    // variables in all.
    EXPECT_EQ(ErrorOf("GetVarName(D, 2, \"event\")"), "GetVarName: incorrect second parameter value.");
}

// Ties the help page to the interpreter: its examples are cut out of the HTML, turned back into
// plain script text and run. Changing an example, or adding one, can therefore fail this test.
TEST_F(DocumentBuiltins, TheHelpPageDescribesTheLanguageAsBuilt)
{
    std::ifstream in(std::string(QEL_HELP_DIR) + "/scripting.html");
    ASSERT_TRUE(in);
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Its examples run as written (the document it opens is this test's).
    std::vector<std::string> examples;
    for (size_t at = page.find("<pre>"); at != std::string::npos; at = page.find("<pre>", at)) {
        const size_t end = page.find("</pre>", at);
        ASSERT_NE(end, std::string::npos);
        // Skips the five characters of the opening tag and stops before the closing one.
        std::string code = page.substr(at + 5, end - at - 5);
        // The ampersand comes last. Decoded first, "&amp;lt;" would become "&lt;" and then "<",
        // although the page means the literal text "&lt;".
        for (const auto& [entity, text] : {std::pair<std::string, std::string>{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
            for (size_t e = code.find(entity); e != std::string::npos; e = code.find(entity, e))
                code.replace(e, entity.size(), text);
        // Blocks that begin with this marker show an error report, not a script, and cannot be
        // run.
        if (code.rfind("Compiler>>>", 0) != 0)
            examples.push_back(code);
        at = end;
    }
    ASSERT_EQ(examples.size(), 2u);
    const std::string open = "OpenDocument(\"/data/rec.qel\")";
    ASSERT_NE(examples[0].find(open), std::string::npos);
    // The path in the example is only illustrative, so the call is replaced by the handle of the
    // test's document.
    examples[0].replace(examples[0].find(open), open.size(), "D");
    Timestamps(m_Doc, "Sig001a", {1, 5}, true);
    Timestamps(m_Doc, "Sig002a", {3}, true);
    // The added line prints n, which the example leaves behind as a local. With two spikes in one
    // neuron and one in the other it has to be 3.
    EXPECT_EQ(Run(examples[0] + "\nTrace(n)"), "");
    EXPECT_EQ(m_Output, std::vector<std::string>{" 3"});
    EXPECT_EQ(Run(examples[1]), " variables: " + std::to_string(Doc().m_AllVars.size()));
    EXPECT_EQ(m_Output, (std::vector<std::string>{" big", " Sig001a", " Sig002a"}));
    // What it says the language does not have.
    EXPECT_EQ(ErrorOf("x = 1 != 2"), "Illegal character '!' (0021)");
    EXPECT_EQ(ErrorOf("x = 2 ^ 3"), "Illegal character");
    // These lines fail with different messages, for instance "Invalid statement" for the chained
    // comparison and "Invalid expression" for "2 * -3", so only the common word is looked for.
    for (const char* line : {"break", "continue", "return", "function f(a)", "x = 1 < 2 < 3", "x = 2 * -3"})
        EXPECT_NE(ErrorOf(line).find("Invalid"), std::string::npos) << line;
}

TEST_F(DocumentBuiltins, SelectionsRebuildTheSelectedList)
{
    CPar* n1 = Timestamps(m_Doc, "n1", {1}, true);
    CPar* ev = Timestamps(m_Doc, "ev", {3});
    // Deselecting first makes the outcome independent of how new variables start. The count
    // checked below comes from the document, so the built-ins have to update its selected list as
    // well as the flags of the variables.
    Run("DeselectAll(D)\nSelectAllNeurons(D)");
    EXPECT_EQ(n1->m_Selected, 1);
    EXPECT_EQ(ev->m_Selected, 0);
    EXPECT_EQ(Doc().GetSelectedVarCount(), 1);
    // The index 1 counts among events, so it means ev. GetVarByName for a name that does not exist
    // raises no error; its result prints as 0.
    Run("SelectVar(D, 1, \"event\")\nDeselect(D, GetVarByName(D, \"n1\"))\nTrace(IsSelected(d.ev), GetVarByName(D, \"none\"))");
    EXPECT_EQ(ev->m_Selected, 1);
    EXPECT_EQ(n1->m_Selected, 0);
    EXPECT_EQ(m_Output.at(0), " 1 0");
}

TEST_F(DocumentBuiltins, RenameDeleteAndStaleValues)
{
    Timestamps(m_Doc, "a", {1});
    Timestamps(m_Doc, "b", {2});
    // The name b is taken, so a becomes b1. It was listed before b and now comes after it, so an
    // index obtained before a rename may point to another variable.
    Run("Rename(D, d.a, \"b\")\nTrace(GetVarName(D, 1, \"event\"), GetVarName(D, 2, \"event\"))");
    EXPECT_EQ(m_Output.at(0), " b b1");
    // Replace deletes the other variable and takes the name as given.
    Run("Rename(D, d.b1, \"b\", 1)\nTrace(GetVarCount(D, \"event\"), GetSpikeCount(d.b))");
    EXPECT_EQ(m_Output.at(0), " 1 1");
    // Replacing onto its own name deletes nothing.
    Run("Rename(D, d.b, \"b\", 1)\nTrace(GetVarCount(D, \"event\"), GetName(d.b))");
    EXPECT_EQ(m_Output.at(0), " 1 b");
    // A kept value of a deleted variable answers that it is gone.
    const std::string shown = Run("x = d.b\nDelete(D, x)\nTrace(GetSpikeCount(x))");
    EXPECT_NE(shown.find("Unable to find variable b in the document"), std::string::npos) << shown;
    EXPECT_EQ(Doc().FindVariable("b"), nullptr);
}

TEST_F(DocumentBuiltins, RenameToANameVariablesMayNotBearSaysWhatItBecame)
{
    Timestamps(m_Doc, "a", {1});
    // The accented letter takes two bytes in UTF-8 but turns into a single '_', and the check mark
    // at the end leaves nothing behind, which gives "St_m".
    Run("Rename(D, d.a, \"St\u00efm\u2713\")\nTrace(GetVarName(D, 1, \"event\"))");
    // The notice goes to the same output as Trace and comes first, so two lines are expected.
    ASSERT_EQ(m_Output.size(), 2u) << ::testing::PrintToString(m_Output);
    EXPECT_EQ(m_Output[0], "Rename: \"St\u00efm\u2713\" is not a valid variable name (letters, digits and '_', "
                           "at most 64 characters); the variable is named \"St_m\".");
    EXPECT_EQ(m_Output[1], " St_m");
    // A clean name is taken as it is, without a word.
    Run("Rename(D, d.St_m, \"Stim\")");
    EXPECT_TRUE(m_Output.empty()) << ::testing::PrintToString(m_Output);
}

TEST_F(DocumentBuiltins, RenameClosesOnlyTheWindowsThatShowTheVariableAndSaysSo)
{
    CPar* a = Timestamps(m_Doc, "a", {1});
    CPar* b = Timestamps(m_Doc, "b", {2});
    Doc().UpdateVariableLists(SELECT_KEEP);
    FakeDocWindows windows(Doc());
    // The first window shows the variable to be renamed, the second shows only b. The second is
    // the control: it has to stay open, keep its list and receive the rename hint exactly once.
    windows.OpenVarList(DocViewKind::Graph, "rec: Graphs1").m_Vars = {a};
    FakeVarListView& stays = windows.OpenVarList(DocViewKind::Graph, "rec: Graphs2");
    stays.m_Vars = {b};
    // "b" is taken: the name given is b1, and the message names it.
    Run("Rename(D, d.a, \"b\")");
    EXPECT_EQ(a->m_Name, "b1");
    EXPECT_EQ(windows.m_Log, std::vector<std::string>{"close rec: Graphs1"});
    EXPECT_EQ(m_Output, std::vector<std::string>{"Rename closed \"rec: Graphs1\", which showed a (now b1)."});
    EXPECT_EQ(std::count(stays.m_Hints.begin(), stays.m_Hints.end(), HINT_VARIABLE_RENAMED), 1);
    EXPECT_EQ(stays.m_Vars, std::vector<CPar*>{b});
    // Its own name again: nothing closes, nothing is said.
    windows.OpenVarList(DocViewKind::Graph, "rec: Graphs3").m_Vars = {a};
    Run("Rename(D, d.b1, \"b1\", 1)");
    // The log still holds the one entry from the first rename, so a size of 1 means that no
    // further window was closed.
    EXPECT_EQ(windows.m_Log.size(), 1u) << ::testing::PrintToString(windows.m_Log);
    EXPECT_TRUE(m_Output.empty()) << ::testing::PrintToString(m_Output);
}

TEST_F(DocumentBuiltins, VariablesOfAnotherDocumentAreRefused)
{
    Timestamps(m_Other, "theirs", {1});
    // The variable comes from the second document through e, while D is given as its owner. Both
    // calls have to refuse before they change anything, which the lookup below confirms for the
    // second document.
    EXPECT_EQ(ErrorOf("Delete(D, e.theirs)"), "theirs: variable does not belong to the document.\n");
    EXPECT_EQ(ErrorOf("Rename(D, e.theirs, \"x\")"), "theirs: variable does not belong to the document.\n");
    EXPECT_NE(m_Host.QelDocument(m_Other)->FindVariable("theirs"), nullptr);
    // A temporary belongs to no document and may be renamed.
    Run("t = NewEvent(D, 1)\nRename(D, t, \"fresh\")\nTrace(GetName(t))");
    EXPECT_EQ(m_Output.at(0), " fresh");
}

TEST_F(DocumentBuiltins, NeuronTypeAndChannels)
{
    Timestamps(m_Doc, "sig03a", {1}, true);
    Timestamps(m_Doc, "sig04a", {2}, true);
    Timestamps(m_Doc, "sig09a", {3}, true);
    // Type 0 turns sig09a from a neuron into an event, so three neurons and no event become two
    // and one.
    Run("Trace(SelectChannels(D, 5, 3), SelectChannels(D, 1, 4))\nSetNeuronType(D, d.sig09a, 0)\n"
        "Trace(GetVarCount(D, \"neuron\"), GetVarCount(D, \"event\"))");
    EXPECT_EQ(m_Output.at(0), " 2 0");
    EXPECT_EQ(m_Output.at(1), " 2 1");
}

TEST_F(DocumentBuiltins, MakingVariables)
{
    // Interval k starts at 0.02 * (k - 1) s and lasts 0.01 s, so the third runs from 0.04 to 0.05.
    // NewEvent cuts 2.7 down to 2 events, one tick apart from 0, so the second is at 0.001. A
    // frequency of 0 is accepted by NewContVar, while the table above has -1 refused.
    Run("i = NewIntEvent(D, 3)\nTrace(GetSpikeCount(i), i[3, 1], i[3, 2])\ne = NewEvent(D, 2.7)\n"
        "Trace(GetSpikeCount(e), e[2])\nc = NewContVar(D, 0, -1, 1)\nTrace(GetName(c))");
    ASSERT_EQ(m_Output.size(), 3u);
    EXPECT_EQ(m_Output[0], " 3 0.04 0.05");
    EXPECT_EQ(m_Output[1], " 2 0.001");
    EXPECT_EQ(m_Output[2], " newcont");

    // Four neurons and two events separate the weights: each neuron gets 1/4 and the events get 0.
    for (int i = 0; i < 4; ++i)
        Timestamps(m_Doc, ("n" + std::to_string(i)).c_str(), {i + 1}, true);
    Timestamps(m_Doc, "e1", {5});
    Timestamps(m_Doc, "e2", {6});
    Run("p = NewPopVector(D, 1)\nd.pv = p");
    CPar* pv = Doc().FindVariable("pv");
    ASSERT_NE(pv, nullptr);
    EXPECT_EQ(pv->m_Values, (std::vector<double>{0.25, 0.25, 0.25, 0.25, 0, 0}));
}

TEST_F(DocumentBuiltins, SelectTrialsAndIntervals)
{
    std::vector<int32_t> ten;
    for (int i = 1; i <= 10; ++i)
        ten.push_back(i * 10);
    Timestamps(m_Doc, "ten", ten);
    // The timestamps are ticks 10 to 100. "2-100" stops at the last trial and keeps nine,
    // beginning at 0.02 s. The backward range "3-1" selects nothing and is no error. In " 4,4,,1"
    // the blank, the repetition and the empty entry are tolerated; trials 1 and 4 come out in time
    // order, so the second is at 0.04 s.
    Run("a = SelectTrials(d.ten, \"2-100\")\nb = SelectTrials(d.ten, \"3-1\")\nc = SelectTrials(d.ten, \" 4,4,,1\")\n"
        "Trace(GetSpikeCount(a), a[1], GetSpikeCount(b), GetSpikeCount(c), c[2])");
    EXPECT_EQ(m_Output.at(0), " 9 0.02 0 2 0.04");

    Doc().m_StartTick = 0;
    Doc().m_EndTick = 100;
    // The two intervals cover ticks 0 to 10 and 20 to 30 of a document that ends at 100. The gaps
    // begin and end one tick away from them: 11 to 19, then from 31 on.
    Run("i = NewIntEvent(D, 2)\no = IntOpposite(D, i)\nTrace(GetSpikeCount(o), o[1, 1], o[1, 2], o[2, 1])\n"
        "u = IntOr(D, i, o)\nTrace(GetSpikeCount(u))");
    EXPECT_EQ(m_Output.at(0), " 2 0.011 0.019 0.031");
}

TEST_F(DocumentBuiltins, MarkerExtractOnAMarker)
{
    // A marker is a timestamp variable with sub-values, each a vector holding one string per
    // timestamp. String number i of a field therefore belongs to timestamp number i.
    CPar* marker = new CPar("mk", PAR_TIMESTAMPS);
    marker->m_Value = 1000.0;
    marker->m_Timestamps = {10, 20, 30, 40};
    CPar* side = new CPar("Side", PAR_VECTOR);
    side->m_Strings = {"Left", "Right", "Up", "Left"};
    CPar* size = new CPar("Size", PAR_VECTOR);
    size->m_Strings = {"3", "2", "9", "x"};
    marker->m_SubValues = {side, size};
    m_Host.AddVariable(m_Doc, marker);
    // The first group applies to Side, the second to Size. Tick 10 (Left, 3) passes; 20 (Right, 2)
    // fails because 2 is not above 2.5; 30 (Up) fails on Side; 40 (Left, x) fails because x does
    // not satisfy the numeric comparison. A query without criteria keeps all four.
    Run("m = MarkerExtract(D, \"mk\", \"=$Left,OR,=$Right,EOF,AND,>2.5,EOF,END\")\nTrace(GetSpikeCount(m), m[1], GetName(m))\n"
        "a = MarkerExtract(D, \"mk\", \"EOF,END\")\nTrace(GetSpikeCount(a))");
    EXPECT_EQ(m_Output.at(0), " 1 0.01 extracted");
    EXPECT_EQ(m_Output.at(1), " 4");
    // Keywords are case-sensitive: "and" is not taken for AND and is quoted in the message.
    EXPECT_EQ(ErrorOf("MarkerExtract(D, \"mk\", \"=$Left,and,=$Up\")"), "MarkerExtract: Unable to translate and.");
    Timestamps(m_Doc, "plain", {1});
    EXPECT_EQ(ErrorOf("MarkerExtract(D, \"plain\", \"\")"), "MarkerExtract: marker has no fields.\n");
}

// Gives a single group of alternatives: Criteria(3) is "=0,OR,=1,OR,=2". It ends without EOF or
// END, which the parser accepts.
std::string Criteria(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += (i ? ",OR," : "") + std::string("=") + std::to_string(i);
    return text;
}

TEST(MarkerQuery, WideQueriesAndJunk)
{
    CMarkerQuery query;
    std::string error;
    // The criteria grid records up to 32 criteria per field and any number of
    // fields; all of it reads back.
    ASSERT_TRUE(ParseMarkerQuery(Criteria(32), query, error)) << error;
    ASSERT_EQ(query.m_Groups.size(), 1u);
    EXPECT_EQ(query.m_Groups[0].m_Criteria.size(), 32u);
    // The 32 criteria run from =0 to =31, so "31" matches the last one alone and "32" matches
    // none.
    const std::string last = "31";
    const std::string none = "32";
    EXPECT_TRUE(MatchesMarkerQuery(query, {&last}));
    EXPECT_FALSE(MatchesMarkerQuery(query, {&none}));
    std::string groups;
    for (int i = 0; i < 20; ++i)
        groups += (i ? ",AND," : "") + std::string("=1,EOF");
    // The query object is used again. Its size is 20 and not 21, so a parse replaces the earlier
    // groups.
    ASSERT_TRUE(ParseMarkerQuery(groups + ",END", query, error)) << error;
    EXPECT_EQ(query.m_Groups.size(), 20u);
    const std::string one = "1";
    std::vector<const std::string*> fields(20, &one);
    EXPECT_TRUE(MatchesMarkerQuery(query, fields));
    // The other 19 fields still match. Groups joined by AND must all hold, so one failing field at
    // the end is enough to reject.
    fields[19] = &none;
    EXPECT_FALSE(MatchesMarkerQuery(query, fields));
    EXPECT_FALSE(ParseMarkerQuery("EOF,EOF", query, error));
    EXPECT_EQ(error, "MarkerExtract: Unable to translate EOF.");
    // A number followed by other characters is refused as a whole, not read as 5.
    EXPECT_FALSE(ParseMarkerQuery("=5x", query, error));
    EXPECT_FALSE(ParseMarkerQuery(std::string(100000, 'x'), query, error));
    // The rejected word is quoted at full length, so the message grows with the input.
    EXPECT_EQ(error.size(), std::string("MarkerExtract: Unable to translate .").size() + 100000);
    // =5 compares numbers, =$5 texts.
    ASSERT_TRUE(ParseMarkerQuery("=5", query, error));
    const std::string five = "5.0";
    EXPECT_TRUE(MatchesMarkerQuery(query, {&five}));
    ASSERT_TRUE(ParseMarkerQuery("=$5", query, error));
    EXPECT_FALSE(MatchesMarkerQuery(query, {&five}));
}

TEST_F(DocumentBuiltins, SaveOpenAndMerge)
{
    Timestamps(m_Doc, "ev", {100, 200});
    const std::string saved = Path("one.qel");
    // A failed save returns 0 to the script instead of stopping it. The last value is empty:
    // saving a copy under a name does not give the document that path.
    Run("Trace(SaveDocumentAs(D, \"" + saved + "\"), SaveDocumentAs(D, \"" + Path("bad.txt") + "\"), GetDocPath(D))");
    EXPECT_EQ(m_Output.at(0), " 1 0 ");
    ASSERT_TRUE(fs::exists(saved));
    // Opening the same path twice gives the same handle, not a second copy.
    Run("a = OpenDocument(\"" + saved + "\")\nb = OpenDocument(\"" + saved + "\")\nTrace(a == b, GetVarCount(a, \"event\"))");
    EXPECT_EQ(m_Output.at(0), " 1 1");
    // Blanks around the file names and around the plus sign are ignored. Both parts are the same
    // file with two timestamps, so the merged variable has four.
    Run("m = MergeFiles(\" " + saved + " + " + saved + " \", 2.5)\nTrace(GetSpikeCount(m.ev))");
    ASSERT_EQ(m_Output.size(), 1u) << (m_Host.m_Messages.empty() ? "" : m_Host.m_Messages.back().m_Text);
    EXPECT_EQ(m_Output[0], " 4");
    EXPECT_EQ(m_Host.m_MergeGap, 2.5);
    Run("Trace(SaveAsTextFile(D, \"" + Path("d.txt") + "\"))");
    EXPECT_EQ(m_Output.at(0), " 1");
    EXPECT_TRUE(fs::exists(Path("d.txt")));
}

// A merge that had to leave a file out (here one the memory cannot hold)
// is no merge of the script's files: MergeFiles fails, names the file, and
// leaves no document holding the first file alone.
TEST_F(DocumentBuiltins, AMergeThatLeftAFileOutSaysWhich)
{
    Timestamps(m_Doc, "ev", {100, 200});
    const std::string small = Path("small.qel");
    const std::string big = Path("big.qel");
    std::vector<int32_t> ticks(300000);
    // The ticks rise by 10 from 1, so they are distinct and in order, and the largest, 2999991,
    // fits the type.
    for (size_t i = 0; i < ticks.size(); ++i)
        ticks[i] = static_cast<int32_t>(10 * i + 1);
    Timestamps(m_Other, "many", ticks);
    Run("Trace(SaveDocumentAs(D, \"" + small + "\"), SaveDocumentAs(E, \"" + big + "\"))");
    ASSERT_EQ(m_Output.at(0), " 1 1");
    // 1.2 MB of timestamps in 1 MB of room.
    SetMemoryStatusSource([] { return MemoryStatus{4096, 1, 0}; });
    const std::string error = ErrorOf("m = MergeFiles(\"" + small + " + " + big + "\", 1)");
    // The source is global to the program. It is reset before the checks so that the tests that
    // follow do not run with 1 MB.
    SetMemoryStatusSource({});
    EXPECT_EQ(error, "MergeFiles: unable to merge file " + big + ".");
    EXPECT_EQ(GetMergedDocument(), nullptr);
}

TEST_F(DocumentBuiltins, WindowCallsReachTheHost)
{
    // The arguments to DisableRecalcOnSelChange are accepted although the switch takes its effect
    // without them; the matching Enable call below passes none.
    Run("DisableRecalcOnSelChange(1, 2)\nRecalculateAnalysisInWindow(D, 2)");
    EXPECT_FALSE(m_Host.m_RecalcOnSelectionChange);
    Run("EnableRecalcOnSelChange()");
    EXPECT_TRUE(m_Host.m_RecalcOnSelectionChange);
    // The fake host refuses this template and accepts "good". A refusal by the host becomes a
    // script error, while success returns 1.
    EXPECT_EQ(ErrorOf("ModifyTemplate(D, \"bad\", \"p\", \"v\")"), "ModifyTemplate: failed to modify the template.");
    Run("Trace(ModifyTemplate(D, \"good\", \"p\", \"v\"))");
    EXPECT_EQ(m_Output.at(0), " 1");
    ASSERT_GE(m_Host.m_WindowCalls.size(), 2u);
    // Run does not clear the recorded calls, so index 0 is still the recalculation requested by
    // the first script, with the document handle and window number as given there.
    EXPECT_EQ(m_Host.m_WindowCalls[0], "recalculate " + std::to_string(m_Doc) + " 2");
}

} // namespace
