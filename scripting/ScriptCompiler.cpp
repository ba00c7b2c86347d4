// The compiler: token lines -> Command list, recursive descent, one statement
// per logical line, forward jumps patched once their targets are known.

#include "scripting/NParser.h"

namespace {

// Applies separately to each call and to each subscript list.
constexpr int kMaxArguments = 31;
// Blocks and bracketed expressions compile recursively; a deeper script would
// run the compiler out of its stack (continuation lines make lines unbounded).
constexpr int kMaxNesting = 256;

const char* const kForMessage = "Invalid 'for' statement: expected 'for variable = expression1 to expression2'";
const char* const kIfMessage = "Invalid 'if' statement: expected 'if logical_expression'";
const char* const kWhileMessage = "Invalid 'while' statement: expected 'while logical_expression'";
// 'if', 'else' and 'while' use the first wording when no line follows them; 'for' and an unclosed
// block use the second.
const char* const kEndSearching = "Unexpected end of script found while searching for 'end'";
const char* const kEndLooking = "Unexpected end of script found while looking for 'end'";
const char* const kAfterEnd = "Invalid statement: there should be nothing in the line after 'end'";

// One level of blocks or brackets for as long as it is being compiled.
class CNestingLevel {
public:
    // Counting in the constructor and destructor restores the level on every early return of the
    // compile methods, errors included.
    explicit CNestingLevel(int& level) : m_Level(level) { ++m_Level; }
    ~CNestingLevel() { --m_Level; }
    // A copy would lower the counter a second time when destroyed.
    CNestingLevel(const CNestingLevel&) = delete;
    CNestingLevel& operator=(const CNestingLevel&) = delete;
    // The object's own level is already counted, so 256 nested levels pass and the 257th fails.
    bool TooDeep() const { return m_Level > kMaxNesting; }

private:
    int& m_Level;
};

} // namespace

// The return value is the failure code, so callers report and leave in one statement. A method
// that receives 0 from another one just returns 0, because the error has been reported by then.
int CNParser::CompileError(const std::string& text)
{
    m_ErrorText = text;
    ReportError();
    return 0;
}

int CNParser::AdvanceLine()
{
    // Moving the index past the last line makes every later AdvanceToken give Error as well, so
    // the compiler cannot go on reading the last line.
    if (m_LineIndex + 1 >= static_cast<int>(m_TokenLines.size())) {
        m_LineIndex = static_cast<int>(m_TokenLines.size());
        m_Kind = TokenKind::Error;
        m_Text.clear();
        return 0;
    }
    ++m_LineIndex;
    m_TokenIndex = 0;
    // EmitCommand stamps commands with this number, so it must change together with the line.
    m_CurrentLine = m_TokenLines[m_LineIndex]->m_LineNumber;
    AdvanceToken();
    return 1;
}

TokenKind CNParser::AdvanceToken()
{
    // Loads the next token into m_Kind, m_Text and m_Value. It does not cross lines: at the end of
    // a line it keeps giving EndOfLine until AdvanceLine is called. The old text is overwritten,
    // so callers that need a name later copy it first.
    m_Value = 0.0;
    if (m_LineIndex < 0 || m_LineIndex >= static_cast<int>(m_TokenLines.size())) {
        m_Text.clear();
        return m_Kind = TokenKind::Error;
    }
    const std::vector<CToken>& tokens = m_TokenLines[m_LineIndex]->m_Tokens;
    if (m_TokenIndex >= static_cast<int>(tokens.size())) {
        m_Text.clear();
        return m_Kind = TokenKind::EndOfLine;
    }
    // m_TokenIndex already points behind the current token after this.
    const CToken& token = tokens[m_TokenIndex++];
    m_Text = token.m_Text;
    m_Value = token.m_Value;
    return m_Kind = token.m_Kind;
}

int CNParser::EmitCommand(Opcode opcode, int intOperand, double doubleOperand, int address, const std::string* text)
{
    // A negative address appends; any other overwrites the command at that place. The returned
    // address lets callers patch a jump later.
    if (address < 0) {
        address = m_CommandCount++;
        // The vector is kept larger than the program, and m_CommandCount is the real length. The +
        // 1 lets it grow from empty: 0, 1, 3, 7.
        if (address >= static_cast<int>(m_Commands.size()))
            m_Commands.resize(m_Commands.size() * 2 + 1);
    }
    // Taken after the resize, which would leave an earlier reference dangling.
    Command& command = m_Commands[address];
    command.m_Opcode = opcode;
    command.m_Line = m_CurrentLine;
    command.m_Int = intOperand;
    command.m_Double = doubleOperand;
    if (text)
        command.m_String = *text;
    else
        command.m_String.clear();
    return address;
}

// Packs the kind of variable into one number: locals by their index, members of a local from
// kMemberBase, globals from kGlobalBase. kUnknownName means a plain name not yet in use,
// kInvalidName a dotted one that cannot be resolved. Member text goes out separately and is empty
// for the other kinds.
int CNParser::ResolveName(const std::string& name, std::string* member)
{
    member->clear();
    size_t point = name.find('.');
    if (point == std::string::npos) {
        // Locals are searched first, so a local hides a global of the same name.
        for (size_t i = 0; i < m_Locals.size(); ++i)
            if (m_Locals[i].m_Name == name)
                return static_cast<int>(i);
        int global = m_Host.GetScriptGlobals().Find(name);
        if (global >= 0)
            return kGlobalBase + global;
        return kUnknownName;
    }
    // Exactly one point with text on both sides is accepted: "a.b" passes, while ".b", "a." and
    // "a.b.c" do not.
    if (point == 0 || point + 1 >= name.size() || name.find('.', point + 1) != std::string::npos)
        return kInvalidName;
    std::string owner = name.substr(0, point);
    // The owner must be an existing local; globals are not searched for it.
    for (size_t i = 0; i < m_Locals.size(); ++i) {
        if (m_Locals[i].m_Name == owner) {
            *member = name.substr(point + 1);
            return kMemberBase + static_cast<int>(i);
        }
    }
    return kInvalidName;
}

int CNParser::CreateLocal(const std::string& name, int* operand)
{
    // Operands from 1000 up mean the member form, so locals stop there.
    if (static_cast<int>(m_Locals.size()) >= kMaxLocals)
        return CompileError("Too many local variables: a script may use at most 1000");
    // Locals are only appended here, so an operand already written into a command keeps meaning
    // the same variable.
    CScriptVariable local;
    local.m_Name = name;
    m_Locals.push_back(std::move(local));
    *operand = static_cast<int>(m_Locals.size()) - 1;
    return 1;
}

// Resolves the target of an assignment: an unknown name becomes a local now.
int CNParser::ResolveTarget(const std::string& name, std::string* member, int* operand)
{
    *operand = ResolveName(name, member);
    // A dotted name with an unknown owner ends here, so assigning to a member does not create its
    // owner.
    if (*operand == kInvalidName)
        return CompileError("Invalid variable name");
    if (*operand == kUnknownName)
        return CreateLocal(name, operand);
    return 1;
}

bool CNParser::AtEnd(TokenKind end1, TokenKind end2) const
{
    // TokenKind::Error as an argument means "no such end token". Without the extra tests, running
    // out of script, which also sets Error, would look like a proper end.
    return (end1 != TokenKind::Error && m_Kind == end1) || (end2 != TokenKind::Error && m_Kind == end2);
}

int CNParser::CompileStatement(TokenKind end1, TokenKind end2)
{
    // An end token is left unread for the caller, which has to see whether it was 'else' or 'end'.
    if (AtEnd(end1, end2))
        return 1;
    if (m_Kind == TokenKind::If || m_Kind == TokenKind::For || m_Kind == TokenKind::While) {
        // Lives until the nested statement is fully compiled, so the level covers its whole body.
        CNestingLevel level(m_BlockNesting);
        if (level.TooDeep())
            return CompileError("Statements are nested too deeply");
        return m_Kind == TokenKind::If ? CompileIf() : m_Kind == TokenKind::For ? CompileFor() : CompileWhile();
    }
    switch (m_Kind) {
    case TokenKind::Global:
        return CompileGlobal();
    case TokenKind::Name:
        break;
    default:
        return CompileError("Invalid statement");
    }

    // Copied because the next AdvanceToken overwrites m_Text, and the token after the name decides
    // what kind of statement this is.
    std::string name = m_Text;
    AdvanceToken();
    if (m_Kind == TokenKind::Assign)
        return CompileAssignment(name);
    if (m_Kind == TokenKind::LeftParen) {
        int function = FindFunction(name);
        if (function < 0)
            return CompileError("Unknown function");
        if (!CompileCall(function))
            return 0;
        // A call leaves a value for the surrounding expression; as a statement it has none, so the
        // value is dropped.
        EmitCommand(Opcode::Discard, 0, 0.0, -1);
        if (m_Kind != TokenKind::EndOfLine)
            return CompileError("Invalid statement");
        return 1;
    }
    if (m_Kind == TokenKind::LeftBracket) {
        int count = 0;
        // The subscripts are compiled before the target is resolved, so a name first used in this
        // statement is still unknown inside its own brackets. Their commands also come before
        // those of the assigned value.
        if (!CompileSubscripts(&count))
            return 0;
        if (m_Kind != TokenKind::Assign)
            return CompileError("Invalid statement");
        std::string member;
        int operand = 0;
        if (!ResolveTarget(name, &member, &operand))
            return 0;
        AdvanceToken();
        if (m_Kind == TokenKind::EndOfLine)
            return CompileError("Invalid statement");
        if (!CompileExpression())
            return 0;
        if (m_Kind != TokenKind::EndOfLine)
            return CompileError("Invalid statement");
        // The number of subscripts travels in the double operand, since the int operand holds the
        // variable.
        EmitCommand(Opcode::AssignSubscripted, operand, count, -1, &member);
        return 1;
    }
    return CompileError("Invalid statement");
}

int CNParser::CompileAssignment(const std::string& name)
{
    std::string member;
    int operand = 0;
    // The target is resolved before the right side, so a new variable already exists when its own
    // expression is compiled: "x = x + 1" compiles even if x was not used before.
    if (!ResolveTarget(name, &member, &operand))
        return 0;
    AdvanceToken();
    if (m_Kind == TokenKind::EndOfLine)
        return CompileError("Invalid statement");
    if (!CompileExpression())
        return 0;
    if (m_Kind != TokenKind::EndOfLine)
        return CompileError("Invalid statement");
    EmitCommand(Opcode::Assign, operand, 0.0, -1, &member);
    return 1;
}

int CNParser::CompileBlock(TokenKind end1, TokenKind end2)
{
    // The caller must already stand on the first line of the block. An empty block works, because
    // CompileStatement returns at once on the end token. On success the end token is the current
    // one, and the caller steps over it.
    for (;;) {
        if (!CompileStatement(end1, end2))
            return 0;
        if (AtEnd(end1, end2))
            return 1;
        // One statement per line: anything left over after it is an error.
        if (m_Kind != TokenKind::EndOfLine)
            return CompileError("Invalid statement");
        if (!AdvanceLine())
            return CompileError(kEndLooking);
        if (AtEnd(end1, end2))
            return 1;
    }
}

int CNParser::CompileIf()
{
    AdvanceToken();
    if (m_Kind == TokenKind::EndOfLine)
        return CompileError(kIfMessage);
    if (!CompileExpression())
        return 0;
    if (m_Kind != TokenKind::EndOfLine)
        return CompileError(kIfMessage);
    if (!AdvanceLine())
        return CompileError(kEndSearching);
    // The target is unknown until the first block is compiled, so 0 is a placeholder. The address
    // is kept as an index, because the command vector may move while it grows.
    int jumpIfFalse = EmitCommand(Opcode::JumpIfFalse, 0, 0.0, -1);
    if (!CompileBlock(TokenKind::Else, TokenKind::End))
        return 0;
    if (m_Kind == TokenKind::Else) {
        AdvanceToken();
        if (m_Kind != TokenKind::EndOfLine)
            return CompileError("Invalid statement: there should be nothing in the line after 'else'");
        if (!AdvanceLine())
            return CompileError(kEndSearching);
        // Ends the first block by skipping the 'else' block. It must be emitted before the false
        // jump is patched, so that the false jump lands behind it: with the false jump at 3 and a
        // first block at 4 and 5, this jump is 6, the false target 7, and after an else block at 7
        // and 8 this jump leads to 9.
        int jump = EmitCommand(Opcode::Jump, 0, 0.0, -1);
        m_Commands[jumpIfFalse].m_Int = m_CommandCount;
        if (!CompileBlock(TokenKind::End, TokenKind::Error))
            return 0;
        m_Commands[jump].m_Int = m_CommandCount;
    } else {
        m_Commands[jumpIfFalse].m_Int = m_CommandCount;
    }
    AdvanceToken();
    if (m_Kind != TokenKind::EndOfLine)
        return CompileError(kAfterEnd);
    return 1;
}

int CNParser::CompileFor()
{
    AdvanceToken();
    if (m_Kind != TokenKind::Name)
        return CompileError(kForMessage);
    std::string member;
    int operand = 0;
    // The loop variable is created here if the name is new, so both bounds and the body can use
    // it.
    if (!ResolveTarget(m_Text, &member, &operand))
        return 0;
    AdvanceToken();
    if (m_Kind != TokenKind::Assign)
        return CompileError(kForMessage);
    AdvanceToken();
    if (m_Kind == TokenKind::EndOfLine)
        return CompileError(kForMessage);
    if (!CompileExpression())
        return 0;
    EmitCommand(Opcode::Assign, operand, 0.0, -1, &member);

    // The jump back comes here, after the start value has been assigned but before the limit, so
    // the limit expression is evaluated again on every pass.
    int top = m_CommandCount;
    if (m_Kind != TokenKind::To)
        return CompileError(kForMessage);
    AdvanceToken();
    if (m_Kind == TokenKind::EndOfLine)
        return CompileError(kForMessage);
    EmitCommand(Opcode::PushVariable, operand, 0.0, -1);
    if (!CompileExpression())
        return 0;
    if (m_Kind != TokenKind::EndOfLine)
        return CompileError(kForMessage);
    // The limit is included, and the test comes before the body: "for i = 5 to 3" does not run it
    // at all.
    EmitCommand(Opcode::IsLessThanOrEqual, 0, 0.0, -1);
    int jumpIfFalse = EmitCommand(Opcode::JumpIfFalse, 0, 0.0, -1);

    if (!AdvanceLine())
        return CompileError(kEndLooking);
    if (!CompileBlock(TokenKind::End, TokenKind::Error))
        return 0;
    // For "for i = 1 to 3" with a one-command-pair body such as "x = i", the start value takes
    // commands 0 and 1, the test 2 to 5, the body 6 and 7, this increment 8 and the jump back to 2
    // is 9. The false jump at 5 is then patched to 10.
    EmitCommand(Opcode::Increment, operand, 0.0, -1);
    EmitCommand(Opcode::Jump, top, 0.0, -1);
    m_Commands[jumpIfFalse].m_Int = m_CommandCount;
    AdvanceToken();
    if (m_Kind != TokenKind::EndOfLine)
        return CompileError(kAfterEnd);
    return 1;
}

int CNParser::CompileWhile()
{
    AdvanceToken();
    if (m_Kind == TokenKind::EndOfLine)
        return CompileError(kWhileMessage);
    // Remembered before the condition is compiled, so that the jump back evaluates it anew on each
    // pass.
    int top = m_CommandCount;
    if (!CompileExpression())
        return 0;
    if (m_Kind != TokenKind::EndOfLine)
        return CompileError(kWhileMessage);
    if (!AdvanceLine())
        return CompileError(kEndSearching);
    int jumpIfFalse = EmitCommand(Opcode::JumpIfFalse, 0, 0.0, -1);
    if (!CompileBlock(TokenKind::End, TokenKind::Error))
        return 0;
    EmitCommand(Opcode::Jump, top, 0.0, -1);
    // Patched after the jump back has been emitted, so a false condition lands behind it and
    // leaves the loop.
    m_Commands[jumpIfFalse].m_Int = m_CommandCount;
    AdvanceToken();
    if (m_Kind != TokenKind::EndOfLine)
        return CompileError(kAfterEnd);
    return 1;
}

int CNParser::CompileGlobal()
{
    AdvanceToken();
    if (m_Kind != TokenKind::Name)
        return CompileError("Invalid statement: variable name expected after Global");
    std::string member;
    int resolved = ResolveName(m_Text, &member);
    // The global is registered with the host during compiling, and no command is emitted. A name
    // that is already global falls through all the branches and is accepted, so repeating the
    // statement does no harm.
    if (resolved == kUnknownName) {
        m_Host.GetScriptGlobals().Add(m_Text);
    } else if (resolved >= 0 && resolved < kMemberBase) {
        return CompileError("Local variable '" + m_Text +
                            "' already exists.\nPlace Global statements at the beginning of the script.");
    } else if (resolved < kGlobalBase) {
        // What is left below kGlobalBase is a member form or an invalid name, and neither can be
        // declared global.
        return CompileError("Invalid variable name");
    }
    AdvanceToken();
    if (m_Kind != TokenKind::EndOfLine)
        return CompileError("Invalid statement: there should be nothing in the line after the global variable name");
    return 1;
}

int CNParser::CompileExpression()
{
    // Brackets, call parameters and subscripts all come back through here, so this one counter
    // limits them together. Neighbouring expressions do not add up, as each gives its level back
    // on return.
    CNestingLevel level(m_ExpressionNesting);
    if (level.TooDeep())
        return CompileError("Expression is nested too deeply");
    if (!CompileSum())
        return 0;
    Opcode opcode;
    // At most one comparison is taken, and it binds more weakly than 'or' and 'and'. "a < b or c <
    // d" reads as a < (b or c) and then stops at the second '<', so each comparison needs its own
    // brackets.
    switch (m_Kind) {
    case TokenKind::Equal: opcode = Opcode::IsEqual; break;
    case TokenKind::NotEqual: opcode = Opcode::IsNotEqual; break;
    case TokenKind::Less: opcode = Opcode::IsLessThan; break;
    case TokenKind::LessOrEqual: opcode = Opcode::IsLessThanOrEqual; break;
    case TokenKind::Greater: opcode = Opcode::IsGreaterThan; break;
    case TokenKind::GreaterOrEqual: opcode = Opcode::IsGreaterThanOrEqual; break;
    default: return 1;
    }
    AdvanceToken();
    if (m_Kind == TokenKind::EndOfLine)
        return CompileError("Invalid Expression");
    if (!CompileSum())
        return 0;
    // Commands are in postfix order: both operands come first, then the operator.
    EmitCommand(opcode, 0, 0.0, -1);
    return 1;
}

int CNParser::CompileSum()
{
    // A sign is accepted only at the start of a sum. After an operator a Plus or Minus token
    // reaches CompileFactor and is an error, so such an operand needs brackets.
    bool negate = false;
    if (m_Kind == TokenKind::Plus || m_Kind == TokenKind::Minus) {
        negate = m_Kind == TokenKind::Minus;
        AdvanceToken();
        if (m_Kind == TokenKind::EndOfLine)
            return CompileError("Invalid expression");
    }
    if (!CompileTerm())
        return 0;
    // The sign covers the whole first term but not the rest: "-a * b + c" multiplies, negates,
    // then adds c.
    if (negate)
        EmitCommand(Opcode::Negate, 0, 0.0, -1);
    for (;;) {
        Opcode opcode;
        if (m_Kind == TokenKind::Plus)
            opcode = Opcode::Add;
        else if (m_Kind == TokenKind::Minus)
            opcode = Opcode::Subtract;
        else if (m_Kind == TokenKind::Or)
            opcode = Opcode::Or;
        else
            return 1;
        AdvanceToken();
        if (m_Kind == TokenKind::EndOfLine)
            return CompileError("Invalid Expression");
        if (!CompileTerm())
            return 0;
        // Emitted before the next operator is read, which groups from the left: 10 - 3 - 2 gives
        // 5, not 9.
        EmitCommand(opcode, 0, 0.0, -1);
    }
}

int CNParser::CompileTerm()
{
    if (!CompileFactor())
        return 0;
    // 'and' shares the level of * and /, and 'or' that of + and -, so "a or b and c" groups as a
    // or (b and c).
    for (;;) {
        Opcode opcode;
        if (m_Kind == TokenKind::Multiply)
            opcode = Opcode::Multiply;
        else if (m_Kind == TokenKind::Divide)
            opcode = Opcode::Divide;
        else if (m_Kind == TokenKind::And)
            opcode = Opcode::And;
        else
            return 1;
        AdvanceToken();
        if (m_Kind == TokenKind::EndOfLine)
            return CompileError("Invalid Expression");
        if (!CompileFactor())
            return 0;
        EmitCommand(opcode, 0, 0.0, -1);
    }
}

int CNParser::CompileFactor()
{
    switch (m_Kind) {
    case TokenKind::Number:
        EmitCommand(Opcode::PushNumber, 0, m_Value, -1);
        AdvanceToken();
        return 1;
    case TokenKind::String: {
        std::string text = m_Text;
        EmitCommand(Opcode::PushString, 0, 0.0, -1, &text);
        AdvanceToken();
        return 1;
    }
    case TokenKind::LeftParen:
        AdvanceToken();
        if (m_Kind == TokenKind::EndOfLine)
            return CompileError("Invalid expression");
        // Inside brackets the full expression rules start over, so comparisons are allowed again.
        if (!CompileExpression())
            return 0;
        if (m_Kind != TokenKind::RightParen)
            return CompileError("Missing ')'");
        AdvanceToken();
        return 1;
    case TokenKind::Name:
        break;
    default:
        return CompileError("Invalid expression");
    }

    std::string name = m_Text;
    std::string member;
    // Variables are looked up before functions. A variable named like a function therefore hides
    // it in expressions, although a call standing as its own statement still finds the function.
    int operand = ResolveName(name, &member);
    if (operand == kInvalidName)
        return CompileError("Invalid variable or function name");
    // Reading does not create a variable as assignment does, so an unknown name has to be a
    // function.
    if (operand == kUnknownName) {
        int function = FindFunction(name);
        if (function < 0)
            return CompileError("Undefined variable or function '" + name + "'.");
        AdvanceToken();
        if (m_Kind != TokenKind::LeftParen)
            return CompileError("No parenthesis after function name");
        return CompileCall(function);
    }
    AdvanceToken();
    if (m_Kind == TokenKind::LeftBracket) {
        int count = 0;
        if (!CompileSubscripts(&count))
            return 0;
        EmitCommand(Opcode::PushSubscripted, operand, count, -1, &member);
        return 1;
    }
    EmitCommand(Opcode::PushVariable, operand, 0.0, -1, &member);
    return 1;
}

int CNParser::CompileCall(int function)
{
    // The caller must have the opening bracket as the current token.
    AdvanceToken(); // past "("
    if (m_Kind == TokenKind::EndOfLine)
        return CompileError("Invalid expression");
    int count = 0;
    if (m_Kind == TokenKind::RightParen) {
        AdvanceToken();
    } else {
        for (;;) {
            // Tested before the next parameter is compiled, so 31 pass and the 32nd is refused.
            if (count >= kMaxArguments)
                return CompileError("Too many function parameters");
            if (!CompileExpression())
                return 0;
            ++count;
            if (m_Kind == TokenKind::Comma) {
                AdvanceToken();
                // One comma before the closing bracket is tolerated: f(a,) counts one parameter.
                if (m_Kind == TokenKind::RightParen) {
                    AdvanceToken();
                    break;
                }
                continue;
            }
            if (m_Kind == TokenKind::RightParen) {
                AdvanceToken();
                break;
            }
            return CompileError("Function call: missing right parenthesis.");
        }
    }
    // Follows the commands of all the parameters, so their values are computed first, from left to
    // right.
    EmitCommand(Opcode::CallFunction, function, count, -1);
    return 1;
}

// Emits the subscript expressions but no command of its own; the caller passes the count on with
// its push or assignment. At least one subscript is needed, and unlike in a call a comma before
// the closing bracket is an error, because an expression must follow it.
int CNParser::CompileSubscripts(int* count)
{
    AdvanceToken(); // past "["
    if (m_Kind == TokenKind::EndOfLine)
        return CompileError("Invalid expression");
    *count = 0;
    for (;;) {
        if (*count >= kMaxArguments)
            return CompileError("Too many parameters in subscript");
        if (!CompileExpression())
            return 0;
        ++*count;
        if (m_Kind == TokenKind::Comma) {
            AdvanceToken();
            if (m_Kind == TokenKind::EndOfLine)
                return CompileError("Invalid expression");
            continue;
        }
        if (m_Kind == TokenKind::RightBracket) {
            AdvanceToken();
            return 1;
        }
        return CompileError("Subscript: missing right bracket.");
    }
}
