/*
 * Keeps one program-wide host pointer; installing another replaces it without deletion.
 */
#include "block/BlockHost.h"

namespace {
IBlockHost* g_blockHost = nullptr;
}

IBlockHost* GetBlockHost()
{
    return g_blockHost;
}

void SetBlockHost(IBlockHost* host)
{
    g_blockHost = host;
}
