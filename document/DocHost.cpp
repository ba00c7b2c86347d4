#include "document/DocHost.h"

namespace {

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
