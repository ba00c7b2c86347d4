#pragma once

// Multi Channel Systems .mcd files read through the maker's data server
// (io/import/mcs/McsServer.h): spike trains and waveforms per channel and
// unit, continuous channels, trigger events and sweep events.

#include <cstdint>
#include "io/import/ImportOptions.h"

#include <string>

class CQelDoc;

// The "MCS" options, read from the option store when not given.
struct CMcsOptions {
    int m_ImportWaves = kMcsImportWaves.def;
    int m_ImportCont = kMcsImportCont.def;
    int m_UseChannelID = kMcsUseChannelID.def;
    int m_MoveABSuffix = kMcsMoveABSuffix.def;
    int m_UseUnitIDs = kMcsUseUnitIDs.def;
    int m_CreateEventsForEmptyTriggers = kMcsCreateEventsForEmptyTriggers.def;
    OptionBindings Bindings()
    {
        return {BindOption(kMcsImportWaves, m_ImportWaves),   BindOption(kMcsImportCont, m_ImportCont),
                BindOption(kMcsUseChannelID, m_UseChannelID), BindOption(kMcsMoveABSuffix, m_MoveABSuffix),
                BindOption(kMcsUseUnitIDs, m_UseUnitIDs),     BindOption(kMcsCreateEventsForEmptyTriggers, m_CreateEventsForEmptyTriggers)};
    }
};
int ImportMcs(CQelDoc& doc, const std::string& path, const CMcsOptions& options);

// The tick of a server time in microseconds at frequency f: spikes, analog
// samples and sweeps round half up, triggers round down.
int64_t McsTicks(double microseconds, double f, bool roundDown);
// The variable name of a channel whose server name is given: "ch_" (spike
// streams) or "adch_" (analog) before a name that begins with a digit, a
// final A or B moved to the front, the hardware number after it.
std::string McsChannelName(const std::string& serverName, bool analog, int hardwareNumber, const CMcsOptions& options);
