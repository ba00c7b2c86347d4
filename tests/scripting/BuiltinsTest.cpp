/*
 * Runs short scripts through the built-ins and checks the variables, messages, output and files
 * they leave behind. Most tests give a ScriptRun a fake host, which collects messages and answers
 * dialogs in place of a program, and then read the script's variables back by name. A few call a
 * handler, the formatter or the file search directly, where a script could not easily supply the
 * exact bytes or values. The file tests work in a folder of their own, and the pipe tests add a
 * FIFO and a guard that tells whether an open or a read got stuck. The test of slow pipes also
 * changes the process-wide write clock and wait limit, and has to put both back before it ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "ScriptTestUtil.h"
#include "document/Par.h"
#include "platform/SafeFile.h"
#include "scripting/Builtins.h"
#include "scripting/ScriptFormat.h"
#include "tests/support/EventWait.h"
#include "tests/support/FifoGuard.h"

namespace {

namespace fs = std::filesystem;

// A private folder for the file built-ins, removed afterwards.
class TempFolder {
public:
    // Needs a running test, because the folder's name comes from the current test's info. The
    // process id keeps test programs that run side by side apart. Two of these objects in one test
    // would share a path, and the second would wipe the first one's files.
    TempFolder()
    {
        m_Path = fs::temp_directory_path() /
                 ("qel_builtins_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier process with the same id may have left this folder behind, so it is emptied
        // before use.
        fs::remove_all(m_Path);
        fs::create_directories(m_Path);
    }
    ~TempFolder() { fs::remove_all(m_Path); }
    std::string File(const std::string& name) const { return (m_Path / name).string(); }
    void Write(const std::string& name, const std::string& bytes) const
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // a script can open the file right after. Binary mode keeps bytes such as \r and 0x7f as
        // given.
        std::ofstream(m_Path / name, std::ios::binary) << bytes;
    }

private:
    fs::path m_Path;
};

// The first argument's "in" value as the handler sees it.
CPar* FirstArgument(CPar* args)
{
    // Arguments are stored last first, so back() is the first one and front() the last. A plain
    // variable arrives as a reference whose m_pObject is the variable itself; an expression
    // arrives as a value of its own.
    CPar* in = args->m_SubValues.back();
    return in->m_Type == PAR_REFERENCE ? static_cast<CPar*>(in->m_pObject) : in;
}

// Writes 5 into its first argument and answers whether its second argument
// then holds 5 too.
int WritesFirstReadsSecond(CNParser*, CPar* args, CPar** result, std::string*)
{
    // The write must come before the second argument is read: only then does the answer show
    // whether both lead to the same object.
    FirstArgument(args)->m_Value = 5.0;
    // front() is the second argument only because the scripts here pass exactly two.
    CPar* second = args->m_SubValues.front();
    if (second->m_Type == PAR_REFERENCE)
        second = static_cast<CPar*>(second->m_pObject);
    *result = new CPar("result", second->m_Value == 5.0 ? 1.0 : 0.0);
    return 1;
}

TEST(ScriptArguments, AVariableGivenTwiceIsOneObject)
{
    CFakeScriptHost host;
    ScriptRun run(host);
    run.m_Parser->SetFunctionHandler("Help", WritesFirstReadsSecond);
    // Help(x, x) writes 5 through the first reference and reads it through the second, so it
    // answers 1; the global g has to behave alike. In Help(y + 0, y) the 5 goes into the temporary
    // sum, y stays 1 and the answer is 0.
    EXPECT_EQ(run.Run("x = 1\nsame = Help(x, x)\nGlobal g\ng = 1\nalso = Help(g, g)\ngx = g\n"
                      "y = 1\ncopy = Help(y + 0, y)\n"),
              1);
    EXPECT_TRUE(host.m_Messages.empty());
    EXPECT_EQ(run.Number("same"), 1);
    EXPECT_EQ(run.Number("x"), 5);
    EXPECT_EQ(run.Number("also"), 1);
    EXPECT_EQ(run.Number("gx"), 5);
    EXPECT_EQ(run.Number("copy"), 0); // an expression is a copy
    EXPECT_EQ(run.Number("y"), 1);
}

// Runs the nested script "child" with its first argument, then writes its
// own mark into that argument only when asked to.
int RunsChild(CNParser* parser, CPar* args, CPar** result, std::string*)
{
    // The nested script runs before the argument is looked at, so a value copied at the time of
    // the call would show up as the old number.
    parser->GetHost().RunScriptFile("child");
    CPar* first = FirstArgument(args);
    *result = new CPar("result", first->m_Value); // what the handler sees after the nested run
    return 1;
}

TEST(ScriptArguments, ANestedScriptAndTheHandlerSeeOneGlobal)
{
    CFakeScriptHost host;
    host.m_ScriptFiles["child"] = "Global g\ng = g * 10\nTrace(g)\n";
    ScriptRun run(host);
    run.m_Parser->SetFunctionHandler("Help", RunsChild);
    // The child multiplies g by 10 on each call: 2 becomes 20, then 200. The handler's result and
    // the caller's g must both follow, also when g is passed twice.
    EXPECT_EQ(run.Run("Global g\ng = 2\nseen = Help(g)\nafter = g\nseen2 = Help(g, g)\nafter2 = g\n"), 1);
    EXPECT_TRUE(host.m_Messages.empty());
    EXPECT_EQ(run.Number("seen"), 20);
    EXPECT_EQ(run.Number("after"), 20);
    EXPECT_EQ(run.Number("seen2"), 200);
    EXPECT_EQ(run.Number("after2"), 200);
    EXPECT_EQ(host.m_Output, (std::vector<std::string>{" 20", " 200"}));
}

// Data arguments take the common way; the texts are the same.
TEST(ScriptArguments, DataArgumentsGetTheTypeTexts)
{
    CFakeScriptHost host;
    const uint32_t doc = host.AddDocument(1);
    host.AddVariable(doc, new CPar("Spikes", PAR_TIMESTAMPS));
    // Each script line is paired with the text expected after its error heading. A timestamp
    // variable of a document stands where a number or a string is needed, at different argument
    // positions.
    const std::pair<const char*, const char*> cases[] = {
        {"x = sqrt(d.Spikes)", "sqrt: incorrect parameter type.\nsqrt requires numeric parameter"},
        {"x = Mid(d.Spikes, 1, 1)", "Mid: incorrect first parameter type.\nFirst parameter should be a string."},
        {"x = printf(\"%d\", d.Spikes)", "printf: incorrect 2 parameter type.\nprintf requires double or string parameter"},
        {"x = GetBit(d.Spikes, 1)", "GetBit: incorrect parameter type of parameter number 1.\nNumeric parameter is expected"},
    };
    for (const auto& [line, message] : cases) {
        ScriptRun run(host);
        EXPECT_EQ(run.Run("d = " + std::to_string(doc) + "\n" + line + "\n"), 1);
        EXPECT_EQ(run.LastMessage(), ErrorReport(2, line, message));
    }
    ScriptRun fine(host);
    // The same kinds of call with fitting types go through. Mid counts from 1, so start 1 and
    // length n + 1 = 2 give "ab".
    EXPECT_EQ(fine.Run("d = " + std::to_string(doc) + "\nn = 1\ns = \"abc\"\nx = Mid(s, n, n + 1)\n"), 1);
    EXPECT_EQ(fine.Text("x"), "ab");
}

TEST(NumericBuiltins, RandomValuesFollowTheSeed)
{
    CFakeScriptHost host;
    ScriptRun run(host);
    // Seeding with 17 twice must restart the same sequence. 4294967313 is 2^32 + 17, so its low 32
    // bits are 17 again and d equals a.
    EXPECT_EQ(run.Run("seed(17)\na = rand()\nb = rand()\nseed(17)\nc = rand()\nseed(4294967313)\nd = rand()\n"
                      "e = expo(2)\n"),
              1);
    // Pins the generator itself, not just its repeatability: the first value after seed 17 is this
    // exact fraction of 2^23, about 0.24. A different generator would change the results of
    // scripts that set a seed.
    EXPECT_DOUBLE_EQ(run.Number("a"), 2013756.0 / 8388608.0);
    EXPECT_EQ(run.Number("c"), run.Number("a"));
    EXPECT_EQ(run.Number("d"), run.Number("a")); // only the low 32 bits of the seed count
    EXPECT_NE(run.Number("b"), run.Number("a"));
    EXPECT_GE(run.Number("e"), 0.0);
}

TEST(NumericBuiltins, DomainsAndOverflow)
{
    CFakeScriptHost host;
    ScriptRun run(host);
    // Arguments a hair outside [-1, 1] count as the limit itself, so asin(1.0000005) is pi/2 and
    // not NaN. A real domain error or an overflow gives NaN or infinity as an ordinary value,
    // without a message, and the script goes on.
    EXPECT_EQ(run.Run("a = asin(1.0000005)\nb = acos(-1.0000005)\nc = pow(-8, 0.5)\nd = exp(1000)\n"
                      "e = tan(0)\nf = atan(1)\ng = log(exp(2))\n"),
              1);
    EXPECT_TRUE(host.m_Messages.empty());
    EXPECT_DOUBLE_EQ(run.Number("a"), M_PI / 2);
    EXPECT_DOUBLE_EQ(run.Number("b"), M_PI);
    EXPECT_TRUE(std::isnan(run.Number("c")));
    EXPECT_TRUE(std::isinf(run.Number("d")));
    EXPECT_EQ(run.Number("e"), 0.0);
    EXPECT_DOUBLE_EQ(run.Number("f"), M_PI / 4);
    EXPECT_DOUBLE_EQ(run.Number("g"), 2.0);
}

TEST(StringBuiltins, SignedBytesAndUtf8)
{
    CFakeScriptHost host;
    ScriptRun run(host);
    // The script text is UTF-8: "é" is the bytes 195 169.
    EXPECT_EQ(run.Run("s = \"\xc3\xa9t\xc3\xa9\"\nn = StrLength(s)\nc = CharToNum(s)\nm = Mid(s, 3, 1)\n"), 1);
    // Lengths and positions count bytes, not characters: 2 + 1 + 2 = 5, and the "t" is at position
    // 3.
    EXPECT_EQ(run.Number("n"), 5);
    // The byte is taken as signed: 195 - 256 = -61.
    EXPECT_EQ(run.Number("c"), -61);
    EXPECT_EQ(run.Text("m"), "t");

    // The handler is called directly so that it gets the single byte 0xE9, which is not valid
    // UTF-8 here. 233 - 256 = -23.
    CPar args("pin", PAR_LIST);
    args.m_SubValues.push_back(new CPar("in", "\xe9" "t\xe9"));
    CPar* result = nullptr;
    std::string error;
    ASSERT_EQ(PureHandler<BuiltinCharToNum>(run.m_Parser.get(), &args, &result, &error), 1);
    EXPECT_EQ(result->m_Value, -23);
    // The handler allocates its result and leaves it to the caller to delete.
    delete result;
}

TEST(StringBuiltins, FieldsOfLongLines)
{
    CFakeScriptHost host;
    ScriptRun run(host);
    // Only the first 8191 characters are split.
    const std::string line = std::string(8190, 'a') + " b";
    CPar args("pin", PAR_LIST);
    args.m_SubValues.push_back(new CPar("in", line.c_str()));
    CPar* result = nullptr;
    std::string error;
    ASSERT_EQ(PureHandler<BuiltinGetNumFields>(run.m_Parser.get(), &args, &result, &error), 1);
    EXPECT_EQ(result->m_Value, 1);
    delete result;
}

// One row of the format table; the numbers are in the order in which the conversions take them.
struct FormatCase {
    const char* m_Format;
    std::vector<double> m_Numbers; // NaN stands for the text "txt"
    const char* m_Expected;        // null: refused
};

TEST(ScriptFormat, FormatsEachConversionWithItsOwnValue)
{
    const std::string txt = "txt";
    // Integer conversions truncate toward zero (-7.9 gives -7) and stop at the 64-bit limit (1e300
    // gives 9223372036854775807). A width of 1000 is the largest taken. Refused are widths and
    // precisions given by *, %n, %c, unfinished conversions, a missing value, and a text where a
    // number belongs or the reverse.
    const FormatCase cases[] = {
        {"plain", {}, "plain"},
        {"%d|%i|%u|%o|%x|%X", {-7.9, 7.9, 1, 8, 255, 255}, "-7|7|1|10|ff|FF"},
        {"%5.1f|%-6.2e|%+g|%a", {3.14159, 12345, 2, 1}, "  3.1|1.23e+04|+2|0x1p+0"},
        {"%s and %.2s", {NAN, NAN}, "txt and tx"},
        {"%lld %hd %ld %Lf", {1, 2, 3, 4}, "1 2 3 4.000000"},
        {"%d", {1e300}, "9223372036854775807"},
        {"%%%d%%", {5}, "%5%"},
        {"%1000d", {1}, nullptr /* checked below */},
        {"%1001d", {1}, nullptr},
        {"%.*f", {1, 2}, nullptr},
        {"%n", {1}, nullptr},
        {"%c", {65}, nullptr},
        {"%", {}, nullptr},
        {"%5", {1}, nullptr},
        {"%f", {}, nullptr},
        {"%s", {1}, nullptr},
        {"%d", {NAN}, nullptr},
    };
    for (const FormatCase& c : cases) {
        std::vector<CScriptFormatValue> values;
        for (double x : c.m_Numbers) {
            CScriptFormatValue value;
            // The NaN marker needs isnan, since NaN compares unequal even to itself. The value
            // keeps only the address of txt, so txt has to outlive the call.
            if (std::isnan(x))
                value.m_Text = &txt;
            else
                value.m_Number = x;
            values.push_back(value);
        }
        std::string out;
        std::string problem;
        // With -1 a format may hold several conversions; the NumToStr test passes 1, which refuses
        // a second one.
        const bool ok = FormatScriptText(c.m_Format, values, -1, out, problem);
        // The null in this row does not mean a refusal: the output is 999 spaces and a "1", so its
        // length is checked instead of a long literal.
        if (std::string(c.m_Format) == "%1000d") {
            EXPECT_TRUE(ok);
            EXPECT_EQ(out.size(), 1000u);
            continue;
        }
        if (c.m_Expected) {
            EXPECT_TRUE(ok) << c.m_Format << ": " << problem;
            EXPECT_EQ(out, c.m_Expected) << c.m_Format;
        } else {
            EXPECT_FALSE(ok) << c.m_Format << " gave " << out;
            EXPECT_FALSE(problem.empty());
        }
    }
}

// Random formats from the characters that matter to a format parser, with
// random values: a text or a refusal, never a crash, and never more output
// than the widths allow.
TEST(ScriptFormat, RandomFormatsNeverCrash)
{
    // The percent sign is there four times among 44 characters, so that many of the short formats
    // contain a conversion. The last byte is above 127 and so negative where char is signed.
    const std::string alphabet = "%%%%dsfgxXeEaAiounc*.0123456789-+ #lhLqjzt|\xe9";
    const std::string txt = "text";
    // A fixed start makes each run try the same formats, so a failure can be repeated.
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // The low bits of a generator of this kind repeat after few steps; dropping eight of them
        // keeps the % 2 and % 4 choices below from following a short pattern.
        return state >> 8;
    };
    for (int round = 0; round < 20000; ++round) {
        std::string format;
        const uint32_t length = next() % 12;
        for (uint32_t i = 0; i < length; ++i)
            format += alphabet[next() % alphabet.size()];
        // Between 0 and 3 values, often fewer than the format asks for, so that refusals for
        // missing values are tried too.
        std::vector<CScriptFormatValue> values(next() % 4);
        for (CScriptFormatValue& value : values) {
            if (next() % 2)
                value.m_Text = &txt;
            else
                value.m_Number = static_cast<double>(static_cast<int32_t>(next())) * 1e-3;
        }
        std::string out;
        std::string problem;
        // Odd rounds allow one conversion, even rounds any number. The bound lets the literal text
        // through once and gives each of the at most three values 1400 characters. A refusal must
        // come with a reason.
        if (FormatScriptText(format, values, round % 2 ? 1 : -1, out, problem))
            EXPECT_LE(out.size(), format.size() + 3 * 1400) << format;
        else
            EXPECT_FALSE(problem.empty()) << format;
    }
}

TEST(ScriptFormat, NumToStrAllowsOneConversion)
{
    std::string out;
    std::string problem;
    CScriptFormatValue x;
    x.m_Number = 2;
    // A format without a conversion is accepted, and the value is left unused.
    EXPECT_TRUE(FormatScriptText("n/a", {x}, 1, out, problem));
    EXPECT_EQ(out, "n/a");
    // %% is literal text and does not count toward the one conversion allowed.
    EXPECT_TRUE(FormatScriptText("%% %.3f %%", {x}, 1, out, problem));
    EXPECT_EQ(out, "% 2.000 %");
    EXPECT_FALSE(FormatScriptText("%f%f", {x, x}, 1, out, problem));
    // A number too small for the decimals shown becomes zero but keeps its sign: -0.0000001 gives
    // "-0" while 1e-7 gives "0".
    EXPECT_EQ(FormatScriptNumber(-0.0000001), "-0");
    EXPECT_EQ(FormatScriptNumber(1e-7), "0");
    EXPECT_EQ(FormatScriptNumber(1234567.125), "1234567.125");
}

TEST(OutputBuiltins, SleepWaitsTruncatedMillisecondsAndPumps)
{
    CFakeScriptHost host;
    ScriptRun run(host);
    // Zero and negative times must pass without an error. DebugOut joins its arguments with a
    // space, and used as an expression it yields 0.
    EXPECT_EQ(run.Run("Sleep(2.9)\nSleep(0)\nSleep(-5)\nQelOnTop()\nDebugOut(\"a\", 1.5)\nx = DebugOut(\"b\")\n"), 1);
    EXPECT_TRUE(host.m_Messages.empty());
    EXPECT_GE(host.m_PumpCalls, 6);
    EXPECT_EQ(host.m_BringToFrontCalls, 1);
    EXPECT_EQ(run.m_Parser->GetDebugOutput(), (std::vector<std::string>{"a 1.5", "b"}));
    EXPECT_EQ(run.Number("x"), 0);
}

TEST(OutputBuiltins, DialogFillsItsRequestAndWritesTheAnswers)
{
    CFakeScriptHost host;
    const uint32_t doc = host.AddDocument();
    host.m_VariableNames[{doc, "event"}] = {"A", "B", "C"};
    // Plays the user: it fills in the answers, and its return value becomes the result of Dialog,
    // 1 for accepted and 0 for cancelled.
    host.m_OnDialog = [](CScriptDialogRequest& request) {
        request.m_Fields[0].m_Text = "2.5";
        request.m_Fields[1].m_Text = "typed";
        request.m_Fields[2].m_Choice = 1;
        request.m_Fields[3].m_Text = "7";
        return 1;
    };
    ScriptRun run(host);
    // After the document come groups of three: variable, label, type. The label of s is the number
    // 2, which has to turn into the text "2".
    EXPECT_EQ(run.Run("d = " + std::to_string(doc) +
                      "\nx = 1\ns = \"a\"\ne = 0\nt = \"keep\"\n"
                      "ok = Dialog(d, x, \"X\", \"number\", s, 2, \"string\", e, \"Event\", \"event\", t, \"T\", \"number\")\n"),
              1);
    EXPECT_TRUE(host.m_Messages.empty());
    ASSERT_EQ(host.m_DialogRequests.size(), 1u);
    // The recorded request shows the fields as they were before the answers: the first text is
    // "1", from x, although the handler above set it to "2.5".
    const CScriptDialogRequest& shown = host.m_DialogRequests[0];
    EXPECT_EQ(shown.m_Doc, doc);
    ASSERT_EQ(shown.m_Fields.size(), 4u);
    EXPECT_EQ(shown.m_Fields[0].m_Text, "1");
    EXPECT_EQ(shown.m_Fields[1].m_Label, "2");
    EXPECT_EQ(shown.m_Fields[2].m_Choices, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(run.Number("ok"), 1);
    EXPECT_EQ(run.Number("x"), 2.5);
    EXPECT_EQ(run.Text("s"), "typed");
    // Choices count from 0 in the request and from 1 in the script, so choice 1, which is "B",
    // arrives as 2.
    EXPECT_EQ(run.Number("e"), 2);
    EXPECT_EQ(run.Text("t"), "keep"); // a text variable stays a text

    // The field is changed and the dialog then cancelled, so x must keep its 1.
    host.m_OnDialog = [](CScriptDialogRequest& request) {
        request.m_Fields[0].m_Text = "9";
        return 0;
    };
    ScriptRun cancel(host);
    EXPECT_EQ(cancel.Run("x = 1\nok = Dialog(12345, x, \"X\", \"number\")\n"), 1);
    EXPECT_EQ(cancel.Number("ok"), 0);
    EXPECT_EQ(cancel.Number("x"), 1);
    EXPECT_EQ(host.m_DialogRequests.back().m_Doc, 0u); // no such document: no lists
}

TEST(FileBuiltins, ReadLineStripsOnlyControlBytesAtTheEnd)
{
    TempFolder folder;
    // The first line ends in tab, CR and LF, which all go. The bytes of "é" are above 127 and must
    // stay, even though they are negative as signed chars, and so must the spaces. The last line
    // is a DEL without a newline.
    folder.Write("in.txt", "tab\t\r\nutf \xc3\xa9\n  \n\x7f");
    CFakeScriptHost host;
    ScriptRun run(host);
    EXPECT_EQ(run.Run("h = OpenFile(\"" + folder.File("in.txt") +
                      "\", \"rt\")\n"
                      "a = \"\"\nb = \"\"\nc = \"\"\nd = \"x\"\n"
                      "ra = ReadLine(h, a)\nrb = ReadLine(h, b)\nrc = ReadLine(h, c)\nrd = ReadLine(h, d)\n"
                      "re = ReadLine(h, d)\n"),
              1);
    EXPECT_TRUE(host.m_Messages.empty());
    EXPECT_EQ(run.Text("a"), "tab");
    EXPECT_EQ(run.Text("b"), "utf \xc3\xa9");
    EXPECT_EQ(run.Text("c"), "  ");
    EXPECT_EQ(run.Number("rd"), 1); // a last line of DEL alone
    // The line is empty once stripped, so only the returned 1 tells it from the end of the file,
    // which gives 0.
    EXPECT_EQ(run.Number("re"), 0);
    EXPECT_EQ(run.Text("d"), "");
}

TEST(FileBuiltins, LongLinesComeInPieces)
{
    TempFolder folder;
    folder.Write("long.txt", std::string(20000, 'x') + "\n");
    CFakeScriptHost host;
    ScriptRun run(host);
    EXPECT_EQ(run.Run("h = OpenFile(\"" + folder.File("long.txt") +
                      "\", \"r\")\na = \"\"\nb = \"\"\nReadLine(h, a)\nReadLine(h, b)\n"
                      "na = StrLength(a)\nnb = StrLength(b)\n"),
              1);
    // One call takes at most 16383 characters. The next goes on in the same line and gets the
    // other 3617, with the newline stripped.
    EXPECT_EQ(run.Number("na"), 16383);
    EXPECT_EQ(run.Number("nb"), 20000 - 16383);
}

TEST(FileBuiltins, AtMostOneHundredStreamsAndCloseOnExec)
{
    TempFolder folder;
    folder.Write("f.txt", "x\n");
    CFakeScriptHost host;
    ScriptRun run(host);
    const std::string path = folder.File("f.txt");
    EXPECT_EQ(run.Run("for i = 1 to 100\n   h = OpenFile(\"" + path + "\", \"r\")\nend\nfirst = h - 99\n" +
                      "x = OpenFile(\"" + path + "\", \"r\")\n"),
              1);
    EXPECT_EQ(run.LastMessage(), ErrorReport(5, "x = OpenFile(\"" + path + "\", \"r\")",
                                             "OpenFile: Unable to open file. There are already 100 opened files."));
    std::FILE* stream = run.m_Parser->GetOpenFile(run.Number("first"));
    ASSERT_NE(stream, nullptr);
    // A program started while a script runs must not inherit the script's open files.
    EXPECT_TRUE(::fcntl(::fileno(stream), F_GETFD) & FD_CLOEXEC);

    CFakeScriptHost other;
    ScriptRun again(other);
    // Closing one stream makes room for one more. The new number is one above the last given out,
    // so a script that still holds the closed number cannot reach the new file by it.
    EXPECT_EQ(again.Run("for i = 1 to 100\n   h = OpenFile(\"" + path + "\", \"r\")\nend\nCloseFile(h)\n" +
                        "x = OpenFile(\"" + path + "\", \"r\")\nn = x - h\n"),
              1);
    EXPECT_TRUE(other.m_Messages.empty());
    EXPECT_EQ(again.Number("n"), 1); // a new number, never the closed one
    EXPECT_EQ(again.m_Parser->GetOpenFileCount(), 100);
}

TEST(FileBuiltins, FailedWritesAndClosesAreReported)
{
    TempFolder folder;
    folder.Write("r.txt", "x\n");
    CFakeScriptHost host;
    ScriptRun run(host);
    EXPECT_EQ(run.Run("h = OpenFile(\"" + folder.File("r.txt") + "\", \"r\")\nWriteLine(h, \"no\")\n"), 1);
    EXPECT_EQ(run.LastMessage(),
              ErrorReport(2, "WriteLine(h, \"no\")", "WriteLine: failed to write file. Error: Bad file descriptor"));

    if (::access("/dev/full", W_OK) == 0) {
        CFakeScriptHost full;
        ScriptRun close(full);
        EXPECT_EQ(close.Run("h = OpenFile(\"/dev/full\", \"w\")\nWriteLine(h, \"x\")\nCloseFile(h)\n"), 1);
        EXPECT_EQ(close.LastMessage(),
                  ErrorReport(3, "CloseFile(h)", "CloseFile: failed to close file. Error: No space left on device"));
        EXPECT_EQ(close.m_Parser->GetOpenFileCount(), 0); // dropped all the same
    }
}

TEST(FileBuiltins, OpenFileTakesOnlyStandardModes)
{
    TempFolder folder;
    folder.Write("m.txt", "x\n");
    const std::string path = folder.File("m.txt");
    // The + may stand before or after the b or t.
    for (const char* mode : {"r", "rb", "rt", "r+", "rb+", "r+b", "a", "a+t", "w+"}) {
        CFakeScriptHost host;
        ScriptRun run(host);
        EXPECT_EQ(run.Run("h = OpenFile(\"" + path + "\", \"" + mode + "\")\nCloseFile(h)\n"), 1);
        EXPECT_TRUE(host.m_Messages.empty()) << mode << ": " << run.LastMessage();
    }
    // The C library itself gives some of these a meaning, such as e, x and ,ccs= in glibc, so an
    // open that passed the mode straight on would accept them. The file exists, so the mode is the
    // only reason left to refuse.
    for (const char* mode : {"", "x", "rw", "r++", "rbt", "re", "r,ccs=UTF-8", "wx", "R"}) {
        CFakeScriptHost host;
        ScriptRun run(host);
        run.Run("h = OpenFile(\"" + path + "\", \"" + mode + "\")\n");
        EXPECT_NE(run.LastMessage().find("OpenFile: incorrect file mode"), std::string::npos) << mode;
    }
}

TEST(FileBuiltins, OpenFileRefusesAFifoAtOnceAndWritesOnlyToACharacterDeviceOrAPipe)
{
    // On a FIFO the program would wait in the open, and in every read,
    // until another process came: the guard lets such a wait go after a
    // while and tells.
    TempFolder folder;
    CFifoGuard fifo(folder.File("f.txt"));
    ASSERT_TRUE(fifo.Made());
    const std::string notRegular = "it is not a regular file.";
    const std::string noReader = "it is a pipe that nothing reads.";
    struct Case {
        std::string path;
        const char* mode;
        std::string error; // empty: it opens
    };
    // Modes that read, including a+ and w+, need a regular file. Modes that only write may also
    // open a character device or a pipe, but a FIFO without a reader is refused with a reason of
    // its own. The path from File("") is the folder itself.
    const Case cases[] = {{fifo.Path(), "r", notRegular},   {fifo.Path(), "w", noReader},
                          {fifo.Path(), "a+", notRegular},  {fifo.Path(), "r+", notRegular},
                          {folder.File(""), "r", notRegular}, {"/dev/null", "r", notRegular},
                          {"/dev/null", "w+", notRegular},  {"/dev/null", "w", ""},
                          {"/dev/null", "a", ""}};
    for (const Case& c : cases) {
        CFakeScriptHost host;
        ScriptRun run(host);
        const std::string line = "h = OpenFile(\"" + c.path + "\", \"" + c.mode + "\")";
        // The script has to stop at its first line: if it went on, the last message would come
        // from WriteLine instead.
        run.Run(line + "\nWriteLine(h, \"x\")\nCloseFile(h)\n");
        if (c.error.empty())
            EXPECT_TRUE(host.m_Messages.empty()) << c.path << " " << c.mode << ": " << run.LastMessage();
        else
            EXPECT_EQ(run.LastMessage(),
                      ErrorReport(1, line, "OpenFile: failed to open file '" + c.path + "'. Error: " + c.error))
                << c.mode;
    }
    EXPECT_FALSE(fifo.Fired()) << "OpenFile waited for the other end of the FIFO";

    // Standard output that is a pipe (/dev/stdout is /proc/self/fd/1), and
    // a FIFO that a process reads, take what is written.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // Without O_NONBLOCK this open would wait for a writer, and the writer is the script that runs
    // only later. While the descriptor is open, the FIFO counts as read.
    const int reader = ::open(fifo.Path().c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // Each pair is the path the script writes to and the descriptor where the text must come out.
    for (const auto& [path, from] : {std::pair<std::string, int>{"/proc/self/fd/" + std::to_string(ends[1]), ends[0]},
                                     std::pair<std::string, int>{fifo.Path(), reader}}) {
        CFakeScriptHost host;
        ScriptRun run(host);
        run.Run("h = OpenFile(\"" + path + "\", \"w\")\nWriteLine(h, \"through\")\nCloseFile(h)\n");
        EXPECT_TRUE(host.m_Messages.empty()) << path << ": " << run.LastMessage();
        char bytes[64] = {};
        // The script has closed its stream by now, so the text is already in the pipe. One byte of
        // the buffer is left zero to end the string.
        const ssize_t n = ::read(from, bytes, sizeof bytes - 1);
        EXPECT_GT(n, 0) << path;
        EXPECT_EQ(std::string(bytes).find("through"), 0u) << path;
    }
    ::close(reader);
    ::close(ends[0]);
    ::close(ends[1]);
    EXPECT_FALSE(fifo.Fired());
}

// The clock of the writes' wait for their reader while the reader below
// reads: it moves only with the reads.
std::atomic<std::int64_t> g_ReadsMs{0};
// The reader thread moves the counter while the thread that runs the script asks for the time
// here, hence the atomic.
std::int64_t ReadsClock() { return g_ReadsMs; }

// A FIFO whose reader takes the data slowly: a script's writes wait for it,
// so every byte arrives; a reader that takes nothing ends the script with the
// reason, and closing the stream does not wait again.
TEST(FileBuiltins, WritesToAPipeWaitForASlowReaderAndGiveUpOnAStalledOne)
{
    TempFolder folder;
    CFifoGuard fifo(folder.File("slow"));
    ASSERT_TRUE(fifo.Made());
    const std::string line(100, 'x');
    // 3000 lines of 101 bytes make 303000 bytes, far more than the 64 KB a pipe holds by default
    // on Linux, so the script cannot finish unless somebody reads.
    const std::string script = "h = OpenFile(\"" + fifo.Path() +
                               "\", \"w\")\nfor i = 1 to 3000\n   WriteLine(h, \"" + line + "\")\nend\nCloseFile(h)\n";

    // Takes 4 KB at a time, and only once the pipe is all but full: far
    // behind the script, which waits for it again and again. The writes'
    // wait is measured by the reader's reads (3 ms each), so however the
    // machine runs the two, it never runs out while the reader reads.
    const int slow = ::open(fifo.Path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(slow, 0);
    // The flag was needed only to open without a writer. If it stayed, a read from an empty pipe
    // would fail with EAGAIN, and the loop below would take that for an error and stop reading.
    ASSERT_EQ(::fcntl(slow, F_SETFL, ::fcntl(slow, F_GETFL) & ~O_NONBLOCK), 0);
    // With the usual 65536 bytes this is 61440.
    const int full = ::fcntl(slow, F_GETPIPE_SZ) / 16 * 15;
    ASSERT_GT(full, 0);
    g_ReadsMs = 0;
    SetWriteWaitClock(&ReadsClock);
    std::string received;
    // A FIFO reads as ended while no writer has it open: before the script
    // opens it, that is no end yet.
    std::atomic<bool> scriptEnded{false};
    // Until the join below, only EXPECT checks may be used: an ASSERT would return with the thread
    // still joinable, and destroying it then ends the whole program. The text in received belongs
    // to this thread until the join.
    std::thread reader([slow, full, &received, &scriptEnded, &fifo] {
        fifo.OwnThread();
        char bytes[4096];
        for (;;) {
            EXPECT_TRUE(WaitFor([&] {
                int waiting = 0;
                // FIONREAD tells how many bytes lie unread. Once the script has ended the pipe may
                // not fill up again, so the flag lets the reader drain what is left.
                return scriptEnded || (::ioctl(slow, FIONREAD, &waiting) == 0 && waiting >= full);
            }));
            const ssize_t n = ::read(slow, bytes, sizeof bytes);
            if (n > 0) {
                received.append(bytes, static_cast<size_t>(n));
                g_ReadsMs += 3;
            } else if (n == 0 && scriptEnded) {
                break;
            } else if (n < 0 && errno != EINTR) {
                break;
            }
        }
    });
    {
        CFakeScriptHost host;
        ScriptRun run(host);
        EXPECT_EQ(run.Run(script), 1) << run.LastMessage();
        EXPECT_TRUE(host.m_Messages.empty()) << run.LastMessage();
    }
    // Set only after the run is gone and its stream closed: from here on, a read of 0 bytes means
    // the end of the data and not a writer yet to come.
    scriptEnded = true;
    reader.join(); // the script's end closed the writing end
    // The clock is shared by the whole process. Left in place it would stand still with no reads,
    // and the stalled reader below would never use up the wait.
    SetWriteWaitClock(nullptr);
    ::close(slow);
    // 100 characters and a newline per line: nothing lost and nothing written twice.
    EXPECT_EQ(received.size(), 3000u * 101u);
    EXPECT_EQ(received.find_first_not_of(line.substr(0, 1) + "\n"), std::string::npos);

    // A reader that never reads: the script gives up after the wait a save
    // allows, with the reason in words.
    const int stalled = ::open(fifo.Path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(stalled, 0);
    const int saved = CSafeFile::s_DirectWaitMs;
    CSafeFile::s_DirectWaitMs = 200;
    {
        CFakeScriptHost host;
        ScriptRun run(host);
        run.Run(script);
        // The reason gives the wait in whole seconds, so the 200 ms set above read as 1 second.
        // The report quotes the script line with its indentation.
        EXPECT_EQ(run.LastMessage(), ErrorReport(3, "   WriteLine(h, \"" + line + "\")",
                                                 "WriteLine: failed to write file. Error: nothing took the data for "
                                                 "1 second."));
    }
    // Other tests in this process use the same limit. The checks since it was changed do not
    // return early, so this line is reached even when one of them fails.
    CSafeFile::s_DirectWaitMs = saved;
    ::close(stalled);
    EXPECT_FALSE(fifo.Fired());
}

TEST(FileBuiltins, FoundFilesAreFullPathsInByteOrder)
{
    TempFolder folder;
    for (const char* name : {"a.qel", "B.qel", "c.plx", "c.plx0", "d.PLX0", "sub"})
        folder.Write(name, "");
    std::vector<std::string> found;
    FindFilesByMask(folder.File("*.qel"), found);
    // Bytes are compared, not letters: "B" (66) comes before "a" (97).
    EXPECT_EQ(found, (std::vector<std::string>{folder.File("B.qel"), folder.File("a.qel")}));
    FindFilesByMask(folder.File("*.PLX"), found);
    // The vector still held two paths, so this also shows that each search starts by clearing it.
    EXPECT_TRUE(found.empty()); // a case-sensitive file system
    FindFilesByMask(folder.File("c.plx*"), found);
    EXPECT_EQ(found.size(), 2u);
    FindFilesByMask(folder.File("*.plx"), found);
    EXPECT_EQ(found, (std::vector<std::string>{folder.File("c.plx")}));
    // The mask is matched as plain text with wildcards. Had a shell expanded it, the command
    // inside would have created a file x in the current folder, which the check after the next one
    // looks for.
    FindFilesByMask(folder.File("$(touch x)*"), found);
    EXPECT_TRUE(found.empty());
    EXPECT_FALSE(fs::exists("x"));

    CFakeScriptHost host;
    ScriptRun run(host);
    // The index is truncated, 1.7 to 1, and counts from 1, so it names the first file in byte
    // order.
    EXPECT_EQ(run.Run("n = GetFileCount(\"" + folder.File("*.qel") + "\")\nf = GetFileName(1.7)\n"), 1);
    EXPECT_EQ(run.Number("n"), 2);
    EXPECT_EQ(run.Text("f"), folder.File("B.qel"));
    EXPECT_EQ(host.m_FoundFiles.size(), 2u); // kept by the host after the run
}

} // namespace
