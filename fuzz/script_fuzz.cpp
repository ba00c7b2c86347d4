// Any text as a script: compiled only (the first pump stops it), or compiled
// and run for a bounded number of steps against a fake host with one
// document. A report or a result, never a crash, a hang or a huge
// allocation. Built-ins that reach outside the process (files, folders,
// other programs, sleeping) answer with an error here.

#include <cstddef>
#include <cstdint>
#include <string>

#include "document/Par.h"
#include "scripting/NParser.h"
#include "tests/support/FakeScriptHost.h"

namespace {

int Refused(CNParser*, CPar*, CPar**, std::string* error)
{
    *error = "not available while fuzzing";
    return 0;
}

const char* const kOutside[] = {
    "GetFileCount", "GetFileName", "OpenFile", "CloseFile", "ReadLine", "WriteLine", "OpenDocument",
    "SaveDocument", "SaveDocumentAs", "SaveNumResults", "SaveNumSummary", "SaveAsTextFile", "PrintGraphics",
    "SendSelectedVarsToMatlab", "ExecuteMatlabCommand", "GetVarFromMatlab", "GetContVarFromMatlab", "SetExcelCell",
    "SendResultsToExcel", "SendResultsSummaryToExcel", "SendGraphicsToPowerPoint", "MergeFiles", "Sleep",
    "ApplyTemplate", "ApplyTemplateToWindow", "ModifyTemplate",
};

// Pumps (one every 100 commands) before a run is stopped.
constexpr int kRunPumps = 100;

void AddVariables(CFakeScriptHost& host, uint32_t doc)
{
    CPar* spikes = host.AddVariable(doc, new CPar("Spikes", PAR_TIMESTAMPS));
    spikes->m_Value = 1000.0;
    spikes->m_Timestamps = {10, 20, 400, 1000};
    CPar* intervals = host.AddVariable(doc, new CPar("Int1", PAR_INTERVALS));
    intervals->m_Value = 1000.0;
    intervals->m_Timestamps = {0, 500};
    intervals->m_Ends = {100, 900};
    CPar* cont = host.AddVariable(doc, new CPar("Cont", PAR_CONTINUOUS));
    cont->m_Value = 1000.0;
    cont->m_Y = 100.0;
    cont->m_ADFactor = 0.5;
    cont->m_Timestamps = {0, 400};
    cont->m_Ends = {0, 3, 6};
    cont->m_Samples = {0, 1, 2, 3, 4, 5};
    CPar* markers = host.AddVariable(doc, new CPar("Markers", PAR_TIMESTAMPS));
    markers->m_Value = 1000.0;
    markers->m_Timestamps = {5, 50};
    CPar* code = new CPar("Code", PAR_VECTOR);
    code->m_Strings = {"one", "two"};
    markers->m_SubValues.push_back(code);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool run = data[0] & 1;
    CFakeScriptHost host;
    const uint32_t doc = host.AddDocument(2);
    AddVariables(host, doc);
    host.m_Globals.m_RunningScripts = 1;
    const int global = host.m_Globals.Add("Doc");
    host.m_Globals.m_Variables[global].m_Value.SetNumber(doc);
    host.m_OnPump = [&host, run] { return !run || host.m_PumpCalls > kRunPumps; };

    CNParser parser(host);
    for (const char* name : kOutside)
        parser.SetFunctionHandler(name, Refused);
    parser.SetScript(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    parser.SetRunning(1);
    const int result = parser.CompileAndRun();
    if (result != 0 && result != 1)
        __builtin_trap();
    if (parser.GetStackTop() != -1)
        __builtin_trap(); // a finished run leaves nothing on the stack
    return 0;
}
