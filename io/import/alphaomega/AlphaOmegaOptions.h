#pragma once

// The "MAP" options that the Alpha Omega readers take, read from the option
// store at the start of each import.

struct CAlphaOmegaOptions {
    int m_ZeroBeg = 0;              // start the document at tick 0
    int m_ImpWaves = 1;             // .SPK waveforms become waveform variables
    int m_CreateZeroFlagEvent = 0;  // an event per digital channel of the flag-0 records
    int m_AddChanNumber = 0;        // "_<channel>" after names taken from the file
    int m_ImpWavesFromMAP = 1;      // level and external-trigger spikes also give waveforms
    int m_CreateFlagOneEvent = 1;   // an event per digital channel of the flag-1 records
};

CAlphaOmegaOptions AlphaOmegaOptionsFromProfile();
