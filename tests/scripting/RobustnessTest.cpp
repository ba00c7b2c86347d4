/*
 * Feeds the engine thousands of generated scripts and checks how each run ends, not what it
 * computes. The first test strings together random tokens, which mostly exercises the compiler;
 * the second fills statement templates with random operands to get further into the interpreter.
 * Both use a fixed seed, start each script with the document in d, and stop long loops through the
 * host's pump callback.
 */
#include <gtest/gtest.h>

#include <random>

#include "DocumentFixture.h"

namespace {

// Scripts made of random pieces of the language: every one must end in a
// report or a result, never in a crash, and leave no script counted as
// running. Loops are stopped through the message pump.
TEST_F(ScriptDocumentTest, RandomScriptsEndCleanly)
{
    const char* const pieces[] = {
        "x", "y", "d", "d.Spikes", "d.Int1", "d.Cont", "d.Markers", "d.Pop", "d.New", "Doc", "=", "==", "<>", "<",
        ">=", "+", "-", "*", "/", "&", "|", "(", ")", "[", "]", ",", "1", "0", "2.5", "\"t\"", "\"\"", "if", "else",
        "end", "for", "to", "while", "Global", "g", "max", "Join", "%", "\\", "\n", "\n", "\n", " ", "e", "1e3", ".5",
        "^", "\t",
    };
    // A fixed seed repeats the same scripts from run to run, but the standard leaves the
    // distributions' algorithm open, so another library may produce different ones.
    std::mt19937 random(12345);
    std::uniform_int_distribution<size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(1, 40);
    for (int n = 0; n < 3000; ++n) {
        std::string text = "d = Doc\n";
        int count = length(random);
        for (int i = 0; i < count; ++i) {
            text += pieces[piece(random)];
            // The space keeps neighbouring pieces apart: "1" and "0" give two numbers, not 10.
            text += ' ';
        }
        // The counter must restart for each script, or the calls of earlier scripts would already
        // exceed 20 and stop this one at its first pump.
        m_Host.m_PumpCalls = 0;
        m_Host.m_OnPump = [&] { return m_Host.m_PumpCalls > 20; };
        ScriptRun run(m_Host);
        int result = run.Run(text);
        EXPECT_TRUE(result == 0 || result == 1) << text;
        // The count must be the same 1 after every script; a run that failed to undo its own
        // change would make it drift.
        EXPECT_EQ(m_Host.m_Globals.m_RunningScripts, 1) << text;
        EXPECT_EQ(run.m_Parser->GetStackTop(), -1) << text;
    }
}

// Statements that compile more often than random pieces do, so the
// interpreter meets every kind of value in every place.
TEST_F(ScriptDocumentTest, RandomStatementsEndCleanly)
{
    const char* const operands[] = {
        "x", "y", "i", "1", "0", "-1", "2.5", "0.000001", "1e300", "\"t\"", "\"\"", "d.Spikes", "d.Int1", "d.Cont",
        "d.Markers", "d.Pop", "d.Waves", "d.New", "d.Spikes[1]", "d.Markers[2, 2]", "d.Cont[3, 2]", "d.Int1[1, 2]",
        "(d.Spikes + 1)", "(x - 1)", "(2 - d.Int1)", "x[1]", "x[1, 2]", "d.Pop[y]", "d",
    };
    const char* const operators[] = {"+", "-", "*", "/", "&", "|", "==", "<>", "<", "<=", ">", ">="};
    // Each capital E is a slot for an expression, so a template must not contain that letter
    // otherwise. Listing "x = E" twice doubles its chance, which gives x a value more often.
    const char* const statements[] = {
        "x = E", "y = E", "x = E", "d.New = E", "d.New[E] = E", "x[E, E] = E", "d.Cont[E, E] = E", "d.Int1[E, E] = E",
        "d.Spikes[E] = E", "x[E, E, E] = E", "if E", "else", "end", "for i = E to E", "while E", "d = E", "max(E, E)",
    };
    std::mt19937 random(54321);
    // n must be at least 1, since n - 1 is unsigned and would wrap around for 0.
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    for (int n = 0; n < 3000; ++n) {
        std::string text = "d = Doc\n";
        int count = 1 + static_cast<int>(pick(12));
        for (int k = 0; k < count; ++k) {
            std::string statement = statements[pick(std::size(statements))];
            std::string line;
            // Each slot is drawn separately, and half of them get an operator and a second
            // operand: "x[E, E] = E" may become "x[i, 2.5] = d.Spikes + 1".
            for (char c : statement) {
                if (c != 'E') {
                    line += c;
                    continue;
                }
                line += operands[pick(std::size(operands))];
                if (pick(2))
                    line += std::string(" ") + operators[pick(std::size(operators))] + " " +
                            operands[pick(std::size(operands))];
            }
            text += line + "\n";
        }
        m_Host.m_PumpCalls = 0;
        m_Host.m_OnPump = [&] { return m_Host.m_PumpCalls > 20; };
        ScriptRun run(m_Host);
        int result = run.Run(text);
        EXPECT_TRUE(result == 0 || result == 1) << text;
        EXPECT_EQ(m_Host.m_Globals.m_RunningScripts, 1) << text;
    }
}

} // namespace
