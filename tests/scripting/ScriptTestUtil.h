#pragma once

#include <memory>
#include <string>

#include "tests/support/FakeScriptHost.h"
#include "scripting/NParser.h"

// Compiles and runs one script on a fake host; the parser stays for
// inspection of its locals and listing.
struct ScriptRun {
    explicit ScriptRun(CFakeScriptHost& host) : m_Parser(std::make_unique<CNParser>(host)), m_Host(host) {}

    int Run(const std::string& text)
    {
        m_Parser->SetScript(text);
        m_Parser->SetRunning(1);
        return m_Parser->CompileAndRun();
    }
    double Number(const std::string& name) const
    {
        const CScriptVariable* local = m_Parser->FindLocal(name);
        return local && local->m_Value.IsNumber() ? local->m_Value.m_Number : -999999.0;
    }
    std::string Text(const std::string& name) const
    {
        const CScriptVariable* local = m_Parser->FindLocal(name);
        return local && local->m_Value.IsText() ? local->m_Value.m_Text : "<not a text>";
    }
    std::string LastMessage() const { return m_Host.m_Messages.empty() ? "" : m_Host.m_Messages.back().m_Text; }

    std::unique_ptr<CNParser> m_Parser;
    CFakeScriptHost& m_Host;
};

// The report the engine shows for an error in a line with listing text.
inline std::string ErrorReport(int line, const std::string& listing, const std::string& message)
{
    return "Compiler>>> Error in line " + std::to_string(line) + ":   " + listing + "\nCompiler>>> " + message;
}
