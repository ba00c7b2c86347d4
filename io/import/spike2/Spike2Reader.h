#pragma once

// CED Spike2 data files (.smr, CQelDoc::ImportSpike2): waveform channels as
// continuous variables, event channels as events, marker channels as one
// event per marker code and spike-shape channels as one neuron per code.
// Every item time is a clock tick of the file, which becomes the document's
// tick unchanged.

#include "io/import/ImportOptions.h"

#include <string>

class CQelDoc;
class IQelByteSource;

// The "Spike2" options (ImportOptions::m_Spike2).
struct CSpike2Options {
    int m_ImpAdc = kSpike2ImpAdc.def;             // read waveform channels
    int m_SelectEvents = kSpike2SelectEvents.def; // select every neuron and event after reading
    OptionBindings Bindings() { return {BindOption(kSpike2ImpAdc, m_ImpAdc), BindOption(kSpike2SelectEvents, m_SelectEvents)}; }
};
int ImportSpike2(CQelDoc& doc, const std::string& path, const CSpike2Options& options);
// The same from bytes already open; the path names them in messages.
int ImportSpike2(CQelDoc& doc, IQelByteSource& file, const std::string& path, const CSpike2Options& options);
