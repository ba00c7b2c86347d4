#pragma once

// CNParser: the script engine. One object compiles one script text into a list
// of Command records and runs it on a value stack; the application makes a new
// parser for every run:
//   construct, SetScript, SetRunning(1), CompileAndRun, GetNewDocVariables, delete.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "scripting/Function.h"
#include "scripting/ScriptHost.h"
#include "scripting/ScriptValue.h"
#include "scripting/Token.h"

class CPar;
struct ScriptArgumentCopy;
enum class FastCode : uint8_t;

enum class Opcode : int {
    PushNumber = 0,
    PushVariable = 1,
    PushSubscripted = 2,
    PushString = 3,
    CallFunction = 4,
    // 5 is never emitted
    Assign = 6,
    AssignSubscripted = 7,
    Discard = 8,
    Discard2 = 9,
    Negate = 10,
    Add = 11,
    Subtract = 12,
    Multiply = 13,
    Divide = 14,
    And = 15,
    Or = 16,
    IsEqual = 17,
    IsNotEqual = 18,
    IsLessThan = 19,
    IsLessThanOrEqual = 20,
    IsGreaterThan = 21,
    IsGreaterThanOrEqual = 22,
    JumpIfFalse = 23,
    Jump = 24,
    Increment = 25,
    End = 26,
};

// One compiled instruction. Operands by opcode: PushNumber double; PushVariable,
// Assign and Increment int = variable operand, string = member name;
// PushSubscripted and AssignSubscripted also double = number of subscripts;
// PushString string; CallFunction int = built-in index, double = argument
// count; Jump and JumpIfFalse int = target address.
struct Command {
    Opcode m_Opcode = Opcode::PushNumber;
    int m_Line = 0;
    int m_Int = 0;
    double m_Double = 0.0;
    std::string m_String;
};

// A document variable that an assignment created during the run.
struct ScriptNewVariable {
    uint32_t m_DocId;
    uint32_t m_VarId;
};

// One step of the decoded program that the run loop executes.
struct ScriptFastOp {
    FastCode m_Code{};
    uint8_t m_Count = 1; // commands of the list it stands for
    uint8_t m_LeftLocal = 0;
    uint8_t m_RightLocal = 0;
    Opcode m_Operation = Opcode::Add;
    int32_t m_Address = 0; // its first command
    int32_t m_Left = 0;
    int32_t m_Right = 0;
    int32_t m_Target = 0; // local, or decoded jump target
    double m_LeftValue = 0.0;
    double m_RightValue = 0.0;
};

class CNParser : public CObject {
public:
    // Variable operands: locals 0..999, member form on local i 1000 + i,
    // global i 100000 + i.
    static constexpr int kMaxLocals = 1000;
    static constexpr int kMemberBase = 1000;
    static constexpr int kGlobalBase = 100000;
    static constexpr int kUnknownName = -1;
    static constexpr int kInvalidName = -3;
    // Results of Execute besides an address.
    static constexpr int kExecEnd = -1;
    static constexpr int kExecError = -2;

    explicit CNParser(IScriptHost& host);
    ~CNParser() override;
    CNParser(const CNParser&) = delete;
    CNParser& operator=(const CNParser&) = delete;

    void SetScript(const std::string& text) { m_Script = text; }
    void SetRunning(int flag) { m_Running = flag; }
    int IsRunning() const { return m_Running; }
    // 1 when the script compiled and ran (whatever happened in the run), 0 when
    // reading or compiling failed or the script holds no statement.
    int CompileAndRun();
    const std::vector<ScriptNewVariable>& GetNewDocVariables() const { return m_NewDocVariables; }

    void ReportError();
    void ReportAssertFailure();
    void SetErrorText(const std::string& text) { m_ErrorText = text; }
    const std::string& GetErrorText() const { return m_ErrorText; }
    int GetCurrentLine() const { return m_CurrentLine; }

    // Services for built-in handlers.
    IScriptHost& GetHost() { return m_Host; }
    void AddTemporary(CPar* value);
    int ReleaseTemporary(const CPar* value);
    // Streams of OpenFile, named to scripts by handle numbers that are never
    // reused within a run, so a stale or made-up number finds nothing.
    static constexpr int kMaxOpenFiles = 100;
    int AddOpenFile(std::FILE* stream); // the new handle
    std::FILE* GetOpenFile(double handle) const; // null for no open stream
    // Forgets the stream and returns it (null when unknown); the caller closes it.
    std::FILE* RemoveOpenFile(double handle);
    int GetOpenFileCount() const { return static_cast<int>(m_OpenFiles.size()); }
    void AddDebugText(const std::string& text) { m_DebugOutput.push_back(text); }
    const std::vector<std::string>& GetDebugOutput() const { return m_DebugOutput; }
    int FindFunction(const std::string& name) const;
    const std::vector<CFunction>& GetFunctions() const { return m_Functions; }
    // Puts a handler into this parser's entry of that name (the first one);
    // false when there is none. For hosts and tests that supply built-ins.
    bool SetFunctionHandler(const std::string& name, BuiltinHandler handler);

    // Lexer
    int ReadScriptLines();
    int ReadPhysicalLine(size_t& position, std::string& line) const;
    std::string ExpandTabs(const std::string& line) const;
    std::unique_ptr<CTokenLine> TokenizeLine(int lineNumber, const std::string& line);
    TokenKind GetToken();

    // Compiler
    int AdvanceLine();
    TokenKind AdvanceToken();
    int CompileStatement(TokenKind end1, TokenKind end2);
    int CompileBlock(TokenKind end1, TokenKind end2);
    int CompileIf();
    int CompileFor();
    int CompileWhile();
    int CompileGlobal();
    int CompileAssignment(const std::string& name);
    int CompileExpression();
    int CompileSum();
    int CompileTerm();
    int CompileFactor();
    int CompileCall(int function);
    int CompileSubscripts(int* count);
    int EmitCommand(Opcode opcode, int intOperand, double doubleOperand, int address,
                    const std::string* text = nullptr);
    int ResolveName(const std::string& name, std::string* member);

    // Interpreter
    int Run();
    int Execute(int address);
    void PushNumber(double value);
    CScriptValue& PopValue();
    bool StackRefersTo(const CPar* value) const;
    void ResetValueStack();
    CPar* FindDocVariable(double handle, const std::string& name);

    // Inspection (tests, the editor's listing)
    const std::vector<std::string>& GetListing() const { return m_ScriptListing; }
    const std::vector<std::unique_ptr<CTokenLine>>& GetTokenLines() const { return m_TokenLines; }
    const std::vector<Command>& GetCommands() const { return m_Commands; }
    int GetCommandCount() const { return m_CommandCount; }
    const std::vector<CScriptVariable>& GetLocals() const { return m_Locals; }
    const CScriptVariable* FindLocal(const std::string& name) const;
    int GetStackTop() const { return m_Top; }
    int GetTemporaryCount() const { return static_cast<int>(m_Temporaries.size()); }

private:
    // Lexer helpers
    char CurrentChar() const;
    char NextChar() const;
    int CharClass(char c) const;
    void SkipBlanks();
    void AdvanceChar();
    TokenKind LexName();
    TokenKind LexNumber();
    int LexDigits(double* value, int* digits);
    TokenKind LexString();
    TokenKind LexOperator();
    TokenKind FindKeyword(const std::string& text) const;
    TokenKind LexError(const std::string& text);

    // Compiler helpers
    int CompileError(const std::string& text);
    int CreateLocal(const std::string& name, int* operand);
    int ResolveTarget(const std::string& name, std::string* member, int* operand);
    bool AtEnd(TokenKind end1, TokenKind end2) const;

    // Interpreter helpers (ScriptInterpreter.cpp, ScriptData.cpp). The int
    // helpers return 1, or 0 after reporting the run-time error.
    int ExecuteAt(int address);
    void BuildFastProgram();
    int RunGeneric(int address, int untilPump);
    bool FastOperands(const ScriptFastOp& op, double* a, double* b) const;
    bool FastBinary(const ScriptFastOp& op, double* result) const;
    int RunError(const std::string& text);
    int ExecError(const std::string& text);
    CScriptValue& Push();
    CScriptValue* VariableSlot(int operand);
    const CScriptValue& Operand(const CScriptValue& entry) const;
    static bool IsMemberOperand(int operand) { return operand >= kMemberBase && operand < kGlobalBase; }
    CPar* ResolveObject(const CScriptValue& value);
    int IsDataValue(const CScriptValue& value);
    int ResolveDocument(int operand, uint32_t* doc);
    // The variable a "doc.name" operand names, with its document and id;
    // null after reporting the run-time error.
    CPar* FindMemberVariable(const Command& command, uint32_t* doc, uint32_t* varId);
    int PushMemberVariable(const Command& command);
    int PushSubscriptedOp(const Command& command);
    int AssignSubscriptedOp(const Command& command);
    int AssignToVariable(CScriptValue& target, CScriptValue& entry);
    int AssignToDocument(const Command& command, const CScriptValue& operand);
    int AddOp();
    int SubtractOp();
    int ShiftOp(const CScriptValue& data, double seconds, bool forward, const char* message);
    int CompareOp(Opcode opcode);
    int CallBuiltin(int function, int count);
    int CallPureBuiltin(const CFunction& entry, int count);
    int PushResult(CPar* result, const std::vector<ScriptArgumentCopy>& copies);
    void RegisterBuiltins();

    IScriptHost& m_Host;
    CScriptGlobals* m_Globals;

    std::vector<std::string> m_DebugOutput;
    int m_TabSize = 3;
    std::vector<CScriptVariable> m_Locals;
    std::vector<ScriptNewVariable> m_NewDocVariables;
    std::vector<std::shared_ptr<CPar>> m_Temporaries;
    int m_Running = 0;

    std::vector<CScriptValue> m_Stack;
    int m_Top = -1;
    int m_StackSize = 0;

    std::vector<Command> m_Commands;
    int m_CommandCount = 0;
    int m_ProgramLength = 0;
    std::vector<ScriptFastOp> m_FastOps;
    std::vector<int> m_FastIndex; // command address -> decoded position, -1 inside a fused step

    struct COpenFile {
        int m_Handle;
        std::FILE* m_Stream;
    };
    std::vector<COpenFile> m_OpenFiles;
    int m_NextFileHandle = 1;
    std::vector<std::unique_ptr<CTokenLine>> m_TokenLines;
    std::vector<CToken> m_Keywords;
    std::vector<CFunction> m_Functions;
    CScriptResult m_PureResult; // kept between calls for its text's capacity
    int m_CharClass[128] = {};

    std::string m_Script;
    std::vector<std::string> m_ScriptListing;

    // Lexer state
    std::string m_LexLine;
    size_t m_Position = 0;
    int m_CurrentLine = 0;
    std::string m_TokenText;
    TokenKind m_TokenKind = TokenKind::Error;
    double m_TokenValue = 0.0;

    std::string m_ErrorText;

    // Compiler state
    int m_LineIndex = -1;
    int m_TokenIndex = 0;
    TokenKind m_Kind = TokenKind::Error;
    std::string m_Text;
    double m_Value = 0.0;
    int m_BlockNesting = 0;      // if/for/while blocks being compiled
    int m_ExpressionNesting = 0; // expressions being compiled, brackets and arguments

    int m_ProgramCounter = 0;
};
