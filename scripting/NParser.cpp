/*
 * Holds the globals shared between scripts and the outer frame of a script run: setup, compile
 * loop, execution, cleanup and error reports. A run reads the text into token lines, compiles them
 * all into commands and only then executes them. Globals live as values, but built-ins work on
 * them through counted CPar boxes, so a nested run copies boxes to values at its start and back at
 * its end. A count of running scripts decides when the globals are cleared: before the first
 * script starts and after the last one ends.
 */
#include "scripting/NParser.h"

#include "document/Par.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <stdexcept>

// The count is held by reference: here it refers to this object's own member, in the next
// constructor to a counter of the caller, which must outlive this object.
CScriptGlobals::CScriptGlobals() : m_RunningScripts(m_OwnCount) {}
CScriptGlobals::CScriptGlobals(int& runningScripts) : m_RunningScripts(runningScripts) {}
CScriptGlobals::~CScriptGlobals() = default;

int CScriptGlobals::Find(const std::string& name) const
{
    for (size_t i = 0; i < m_Variables.size(); ++i)
        if (m_Variables[i].m_Name == name)
            return static_cast<int>(i);
    return -1;
}

// Does not look for an existing entry. Find returns the first match, so a second entry of the same
// name would stay hidden; look the name up first.
int CScriptGlobals::Add(const std::string& name)
{
    CScriptVariable variable;
    variable.m_Name = name;
    m_Variables.push_back(std::move(variable));
    return static_cast<int>(m_Variables.size()) - 1;
}

// Leaves the boxes alone. A box can therefore hold an index past the end of the table, which is
// why the two copy routines test the index.
void CScriptGlobals::Clear()
{
    m_Variables.clear();
}

// Lends a global out as a CPar. Binding index 3 twice gives the same object with two users, and it
// takes two calls of Unbind to drop it. The box keeps ownership; a bad index gives null.
CPar* CScriptGlobals::Bind(int index)
{
    if (index < 0 || index >= static_cast<int>(m_Variables.size()))
        return nullptr;
    for (CBox& box : m_Boxes) {
        if (box.m_Index == index) {
            ++box.m_Users;
            return box.m_Par.get();
        }
    }
    const CScriptVariable& variable = m_Variables[index];
    const CScriptValue& value = variable.m_Value;
    std::unique_ptr<CPar> par = value.IsText() ? std::make_unique<CPar>(variable.m_Name.c_str(), value.m_Text.c_str())
                                               : std::make_unique<CPar>(variable.m_Name.c_str(), value.m_Number);
    // The CPar sits on the heap, so pointers already handed out survive when this vector grows or
    // moves its entries.
    m_Boxes.push_back({index, 1, std::move(par)});
    m_BoundCount = static_cast<int>(m_Boxes.size());
    return m_Boxes.back().m_Par.get();
}

void CScriptGlobals::Unbind(int index)
{
    for (size_t i = 0; i < m_Boxes.size(); ++i) {
        // The user count goes down only for the matching box, because && stops at a different
        // index.
        if (m_Boxes[i].m_Index == index && --m_Boxes[i].m_Users <= 0) {
            m_Boxes.erase(m_Boxes.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    m_BoundCount = static_cast<int>(m_Boxes.size());
}

void CScriptGlobals::ValuesToBoxes()
{
    for (CBox& box : m_Boxes) {
        if (box.m_Index >= static_cast<int>(m_Variables.size()))
            continue;
        const CScriptValue& value = m_Variables[box.m_Index].m_Value;
        // A value that is neither number nor text leaves its box as it was.
        if (value.IsNumber()) {
            box.m_Par->m_Type = PAR_NUMBER;
            box.m_Par->m_Value = value.m_Number;
        } else if (value.IsText()) {
            box.m_Par->m_Type = PAR_TEXT;
            box.m_Par->m_Text = value.m_Text;
        }
    }
}

void CScriptGlobals::BoxesToValues()
{
    for (CBox& box : m_Boxes) {
        if (box.m_Index >= static_cast<int>(m_Variables.size()))
            continue;
        CScriptValue& value = m_Variables[box.m_Index].m_Value;
        if (value.IsObject())
            continue; // a nested script made it a data variable meanwhile
        if (box.m_Par->m_Type == PAR_NUMBER)
            value.SetNumber(box.m_Par->m_Value);
        else if (box.m_Par->m_Type == PAR_TEXT)
            value.SetText(box.m_Par->m_Text);
    }
}

namespace {

constexpr int kInitialStack = 128;
constexpr int kInitialCommands = 512;

} // namespace

CNParser::CNParser(IScriptHost& host) : m_Host(host), m_Globals(&host.GetScriptGlobals())
{
    // Class table for the lexer, indexed by character code: 1 letters, 2 digits, 3 operators, 4
    // quote, 5 blanks, 6 percent sign, 7 the terminating zero. Unlisted characters keep 0. It has
    // 128 entries, so codes outside that range must not index it.
    for (int c = 'A'; c <= 'Z'; ++c)
        m_CharClass[c] = 1;
    for (int c = 'a'; c <= 'z'; ++c)
        m_CharClass[c] = 1;
    m_CharClass[static_cast<int>('_')] = 1;
    m_CharClass[static_cast<int>('.')] = 1;
    for (int c = '0'; c <= '9'; ++c)
        m_CharClass[c] = 2;
    for (char c : std::string("()*+,-/<=>[]^|&"))
        m_CharClass[static_cast<int>(c)] = 3;
    m_CharClass[static_cast<int>('"')] = 4;
    m_CharClass[static_cast<int>(' ')] = 5;
    m_CharClass[static_cast<int>('\t')] = 5;
    m_CharClass[static_cast<int>('%')] = 6;
    m_CharClass[0] = 7;

    m_Keywords = {
        {TokenKind::If, "if", 0.0},   {TokenKind::For, "for", 0.0},     {TokenKind::Else, "else", 0.0},
        {TokenKind::End, "end", 0.0}, {TokenKind::To, "to", 0.0},       {TokenKind::While, "while", 0.0},
        {TokenKind::Global, "Global", 0.0},
    };
    RegisterBuiltins();
    m_Stack.resize(kInitialStack);
    m_StackSize = kInitialStack;
}

CNParser::~CNParser()
{
    // Closes the streams a script left open. RemoveOpenFile takes its entry out of the list, so a
    // stream handed to a caller is not closed a second time here.
    for (const COpenFile& file : m_OpenFiles)
        std::fclose(file.m_Stream);
}

void CNParser::RegisterBuiltins()
{
    m_Functions.reserve(kBuiltinCount);
    // Entries keep the order of the registry, and their position is the index that FindFunction
    // returns.
    for (const BuiltinEntry& entry : g_BuiltinRegistry)
        m_Functions.emplace_back(entry.m_Name, entry.m_Handler, entry.m_Pure);
}

int CNParser::FindFunction(const std::string& name) const
{
    for (size_t i = 0; i < m_Functions.size(); ++i)
        if (m_Functions[i].m_Name == name)
            return static_cast<int>(i);
    return -1;
}

bool CNParser::SetFunctionHandler(const std::string& name, BuiltinHandler handler)
{
    int index = FindFunction(name);
    if (index < 0)
        return false;
    m_Functions[index].m_Handler = handler;
    // The pure form belongs to the replaced handler; kept, it would leave the old implementation
    // reachable beside the new one.
    m_Functions[index].m_Pure = nullptr;
    return true;
}

const CScriptVariable* CNParser::FindLocal(const std::string& name) const
{
    for (const CScriptVariable& local : m_Locals)
        if (local.m_Name == name)
            return &local;
    return nullptr;
}

int CNParser::AddOpenFile(std::FILE* stream)
{
    m_OpenFiles.push_back({m_NextFileHandle, stream});
    return m_NextFileHandle++;
}

std::FILE* CNParser::GetOpenFile(double handle) const
{
    // Fractions are dropped, so 2.9 finds handle 2; NaN equals no handle and gives null.
    handle = std::trunc(handle);
    for (const COpenFile& file : m_OpenFiles)
        if (file.m_Handle == handle)
            return file.m_Stream;
    return nullptr;
}

std::FILE* CNParser::RemoveOpenFile(double handle)
{
    handle = std::trunc(handle);
    for (size_t i = 0; i < m_OpenFiles.size(); ++i) {
        if (m_OpenFiles[i].m_Handle == handle) {
            std::FILE* stream = m_OpenFiles[i].m_Stream;
            m_OpenFiles.erase(m_OpenFiles.begin() + static_cast<std::ptrdiff_t>(i));
            return stream;
        }
    }
    return nullptr;
}

int CNParser::CompileAndRun()
{
    CScriptWaitCursor wait(m_Host);
    // The count of running scripts goes down again however this call ends,
    // an exception from a built-in included.
    struct CRunningScript {
        explicit CRunningScript(CScriptGlobals& globals) : m_Globals(globals)
        {
            // Only the outermost script starts with empty globals; a nested one finds the count
            // above 0 and sees those of its caller.
            if (m_Globals.m_RunningScripts == 0)
                m_Globals.Clear();
            ++m_Globals.m_RunningScripts;
        }
        ~CRunningScript()
        {
            if (--m_Globals.m_RunningScripts <= 0) {
                m_Globals.m_RunningScripts = 0;
                m_Globals.Clear();
            }
        }
        CScriptGlobals& m_Globals;
    } running(*m_Globals);
    // Started inside a built-in (RunScript, or a script started while a
    // dialog waits): the globals that the calling handler holds are current
    // in their boxes; hand them back when this run ends.
    struct CNestedRun {
        explicit CNestedRun(CScriptGlobals& globals) : m_Globals(globals)
        {
            // The calling handler may have changed its boxes, so their contents must reach the
            // values before the nested script reads them.
            if (m_Globals.m_BoundCount > 0)
                m_Globals.BoxesToValues();
        }
        // Declared after running, this object is destroyed first, so the boxes are refilled before
        // the count drops and the globals may be cleared.
        ~CNestedRun()
        {
            if (m_Globals.m_BoundCount > 0)
                m_Globals.ValuesToBoxes();
        }
        CScriptGlobals& m_Globals;
    } nested(*m_Globals);
    auto leave = [](int result) { return result; };

    if (!ReadScriptLines())
        return leave(0);
    if (m_TokenLines.empty())
        return leave(0);

    m_Locals.clear();
    m_Temporaries.clear();
    m_CommandCount = 0;
    m_Commands.assign(kInitialCommands, Command());

    m_LineIndex = -1;
    int more = AdvanceLine();
    while (more) {
        // Error stands in for both end keywords, as no block is open at this level. The first
        // statement that fails ends the call, so nothing of a faulty script is executed.
        if (!CompileStatement(TokenKind::Error, TokenKind::Error))
            return leave(0);
        more = AdvanceLine();
    }
    // Closes the command list, which gives execution a command to stop at.
    EmitCommand(Opcode::End, 0, 0.0, -1);

    try {
        Run();
    } catch (const std::bad_alloc&) {
        // A script that grows a text without bound stops with an error.
        RunError("Run-time error: out of memory");
    } catch (const std::length_error&) {
        // A text asked to grow past the largest size of std::string throws this instead of
        // bad_alloc.
        RunError("Run-time error: out of memory");
    }

    ResetValueStack();
    m_Temporaries.clear();
    return leave(1);
}

void CNParser::ResetValueStack()
{
    // Clearing before resizing rebuilds every entry, which releases texts left in them; resizing
    // alone would keep the old values.
    m_Stack.clear();
    m_Stack.resize(kInitialStack);
    m_StackSize = kInitialStack;
    m_Top = -1;
}

void CNParser::ReportError()
{
    int n = m_CurrentLine;
    std::string message;
    // The line number indexes the listing directly. When it falls outside, the message carries the
    // number without the source text.
    if (n >= 0 && n < static_cast<int>(m_ScriptListing.size())) {
        message = "Compiler>>> Error in line " + std::to_string(n) + ":   " + m_ScriptListing[n] +
                  "\nCompiler>>> " + m_ErrorText;
    } else {
        message = "Compiler>>> Error in line " + std::to_string(n) + "\nCompiler>>> " + m_ErrorText;
    }
    // The error line is set only while the message is shown; -1 withdraws it afterwards.
    m_Host.SetScriptErrorLine(n);
    m_Host.ShowMessage(message);
    m_Host.SetScriptErrorLine(-1);
}

void CNParser::ReportAssertFailure()
{
    int n = m_CurrentLine;
    char number[32];
    std::snprintf(number, sizeof number, "%5d", n);
    std::string message;
    if (n >= 0 && n < static_cast<int>(m_ScriptListing.size()))
        message = std::string("Assert failed on line ") + number + ":   " + m_ScriptListing[n];
    else
        message = std::string("Assert failed on line ") + number + "\n";
    m_Host.SetScriptErrorLine(n);
    m_Host.ShowMessage(message);
    m_Host.SetScriptErrorLine(-1);
}
