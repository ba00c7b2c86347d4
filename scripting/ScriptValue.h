#pragma once

// The light value that script variables and the value stack hold. Numbers and
// texts live in the value itself; data (document variables, values that
// built-ins made) is reached through a checked document/variable id pair or a
// shared owner, so no value ever points at memory that was freed under it.

#include <cstdint>
#include <memory>
#include <string>

class CPar;

enum class ScriptValueKind : uint8_t {
    Number,  // m_Number
    Text,    // m_Text
    Local,   // stack only: reference to local m_Index
    Global,  // stack only: reference to global m_Index
    Data,    // reference to a data object: m_Object, or document m_DocId's variable m_VarId
    Shifted, // stack only: a shifted timestamp or interval value held in m_Object
};

struct CScriptValue {
    ScriptValueKind m_Kind = ScriptValueKind::Number;
    double m_Number = 0.0;
    int32_t m_Index = 0;
    uint32_t m_DocId = 0;
    uint32_t m_VarId = 0;
    std::shared_ptr<CPar> m_Object; // temporaries and shifted values
    std::string m_Text;             // text value; for a document variable its name

    bool IsNumber() const { return m_Kind == ScriptValueKind::Number; }
    bool IsText() const { return m_Kind == ScriptValueKind::Text; }
    bool IsObject() const { return m_Kind == ScriptValueKind::Data || m_Kind == ScriptValueKind::Shifted; }

    void SetNumber(double value)
    {
        m_Kind = ScriptValueKind::Number;
        m_Number = value;
        if (m_Object)
            m_Object.reset();
    }
    void SetText(const std::string& text)
    {
        m_Kind = ScriptValueKind::Text;
        m_Text = text;
        if (m_Object)
            m_Object.reset();
    }
};

// A named script variable: a local of one parser or a global of the
// application.
struct CScriptVariable {
    std::string m_Name;
    CScriptValue m_Value;
};
