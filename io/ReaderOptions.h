#pragma once
// The options of every reader, of the merge and of the Plexon online client
// in one struct, handed in with the open call (CQelDoc::OnOpenDocument, the
// merge, the online clients' fetches). The application keeps one and binds
// its option rows to the fields (models/AppOptions.h); tests and fuzz
// targets make their own. A reader reads only what it is handed, besides
// the application's default timestamp frequency that every new document
// starts from (DefaultFrequency), and writes no option itself.
//
// A reader that changes an option reports the new value in m_Changes (a
// Neuralynx import that switched "LynxUseTT" after asking, a timestamp import
// that took the dialog's one-shot frequency as the application's default
// frequency); the application keeps it with KeepChanges after the open.
// Later readers of the same open (the files of a merge) see the report.
#include "io/import/TextImport.h"
#include "io/import/alphaomega/AlphaOmegaOptions.h"
#include "io/import/datawave/DataWaveReader.h"
#include "io/import/mcs/McsImport.h"
#include "io/import/neuralynx/NeuralynxReader.h"
#include "io/import/nev/NevReader.h"
#include "io/import/plexon/PlexonOptions.h"
#include "io/import/spike2/Spike2Reader.h"
#include "io/merge/MergeFiles.h"
#include "io/online/PlexonOnlineOptions.h"
#include "platform/OptionDesc.h"

struct ImportOptionChanges {
    int m_LynxUseTT = -1;             // the "LynxUseTT" a Neuralynx import switched to; -1: none
    int m_DialogFrequencyTaken = 0;   // a timestamp import took the text dialog's frequency
    double m_DefaultFrequency = 0.0;  // the default timestamp frequency it set (the dialog's); 0: none
};

struct ImportOptions {
    CPlexonImportOptions m_Plexon;
    CNeuralynxOptions m_Neuralynx;
    CTextImportOptions m_Text;
    CMergeOptions m_Merge;
    CPlexonOnlineOptions m_PlexonOnline;
    CSpike2Options m_Spike2;
    CNevOptions m_Nev;
    CDataWaveOptions m_DataWave;
    CMcsOptions m_Mcs;
    CAlphaOmegaOptions m_AlphaOmega;
    // Written by the readers through a const ImportOptions&.
    mutable ImportOptionChanges m_Changes;

    // Every stored field, bound to its option's descriptor.
    OptionBindings Bindings();
    // The "LynxUseTT" a reader goes by: the reported switch, else the option.
    int LynxUseTT() const;
    // The application's default timestamp frequency a reader goes by: the
    // reported one, else CCoreOptions's.
    double DefaultFrequency() const;
    // Takes the reported changes into the fields and the application's
    // default frequency, and clears the report.
    void KeepChanges();
};
