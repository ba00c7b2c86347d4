#pragma once
#include "io/import/ImportOptions.h"

// The "MAP" options that the Alpha Omega readers take
// (ImportOptions::m_AlphaOmega).

struct CAlphaOmegaOptions {
    int m_ZeroBeg = kMapZeroBeg.def;                         // start the document at tick 0
    int m_ImpWaves = kAoImpWaves.def;                        // .SPK waveforms become waveform variables
    int m_CreateZeroFlagEvent = kAoCreateZeroFlagEvent.def;  // an event per digital channel of the flag-0 records
    int m_AddChanNumber = kAoAddChanNumber.def;              // "_<channel>" after names taken from the file
    int m_ImpWavesFromMAP = kAoImpWavesFromMAP.def;          // level and external-trigger spikes also give waveforms
    int m_CreateFlagOneEvent = kAoCreateFlagOneEvent.def;    // an event per digital channel of the flag-1 records
    OptionBindings Bindings()
    {
        return {BindOption(kMapZeroBeg, m_ZeroBeg),
                BindOption(kAoImpWaves, m_ImpWaves),
                BindOption(kAoCreateZeroFlagEvent, m_CreateZeroFlagEvent),
                BindOption(kAoAddChanNumber, m_AddChanNumber),
                BindOption(kAoImpWavesFromMAP, m_ImpWavesFromMAP),
                BindOption(kAoCreateFlagOneEvent, m_CreateFlagOneEvent)};
    }
};
