/*
 * Keeps two program-wide hooks of the document: the current host and a map of dialog runners by
 * kind. The host pointer is never null, because null is replaced by g_silentHost, so callers use
 * GetDocHost without a test.
 */
#include "document/DocHost.h"

#include <map>
#include <utility>

namespace {

std::map<DocVariableDialog, VariableDialogRunner>& Runners()
{
    static std::map<DocVariableDialog, VariableDialogRunner> runners;
    return runners;
}

IDocHost g_silentHost;
IDocHost* g_host = &g_silentHost;

} // namespace

IDocHost& GetDocHost()
{
    return *g_host;
}

void SetDocHost(IDocHost* host)
{
    g_host = host ? host : &g_silentHost;
}

void SetVariableDialogRunner(DocVariableDialog which, VariableDialogRunner runner)
{
    // Calling an empty std::function throws, so it is erased instead of stored and the dialog then
    // reports -1.
    if (runner)
        Runners()[which] = std::move(runner);
    else
        Runners().erase(which);
}

int RunRegisteredVariableDialog(CQelDoc* doc, DocVariableDialog which)
{
    const auto found = Runners().find(which);
    if (found == Runners().end())
        return -1;
    // A copy: the runner may replace itself while it runs.
    const VariableDialogRunner runner = found->second;
    return runner(doc);
}
