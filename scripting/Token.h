#pragma once

// Tokens of the script language: the lexer turns each logical line into one
// CTokenLine, the compiler reads nothing else.

#include <string>
#include <vector>

enum class TokenKind : int {
    Error = 0,
    Name = 4,
    Number = 5,
    String = 6,
    EndOfLine = 7,
    Multiply = 9,
    LeftParen = 10,
    RightParen = 11,
    Minus = 12,
    Plus = 13,
    Assign = 14,
    LeftBracket = 15,
    RightBracket = 16,
    Less = 17,
    Greater = 18,
    Comma = 19,
    Divide = 22,
    LessOrEqual = 23,
    GreaterOrEqual = 24,
    NotEqual = 25, // "<>" or "><"
    Equal = 26,    // "=="
    Or = 27,       // "|"
    And = 28,      // "&"
    If = 29,
    For = 30,
    Else = 31,
    End = 32,
    To = 33,
    While = 34,
    Global = 35,
};

class CToken {
public:
    CToken(TokenKind kind, std::string text, double value)
        : m_Kind(kind), m_Text(std::move(text)), m_Value(value) {}

    TokenKind m_Kind;
    std::string m_Text; // as written; a string constant without its quotes
    double m_Value;     // numbers only
};

class CTokenLine {
public:
    explicit CTokenLine(int lineNumber) : m_LineNumber(lineNumber) {}

    int m_LineNumber; // logical line, from 1
    std::vector<CToken> m_Tokens;
};
