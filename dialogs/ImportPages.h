#pragma once
// The acquisition-system pages of the "Data Import Options" sheet, each row
// built from its option's descriptor. The sheet's owner fills the fields from
// the import options and stores them after OK; only the Cyberkinetics and
// Neuralynx pages have code beyond their fields.
#include "dialogs/OptionRows.h"
#include "io/import/ImportOptions.h"

#include <string>
#include <vector>

class QLineEdit;
class QPushButton;

// "Plexon Files".
class CPlxImpPage : public COptionPage {
public:
    explicit CPlxImpPage(QWidget* parent = nullptr);
    int m_Unsorted = kPlxUnsorted.def;
    int m_ImpCont = kPlxImpSlow.def;
    int m_ImpWaves = kPlxImpWf.def;
    int m_ImpContBig = kPlxImpADBig.def;
    int m_CreateStrobedEvents = kPlxSECreate.def;
    int m_CodeFormat = kPlxSEFormat.def;
    int m_CodeLength = kPlxSELength.def;
    std::string m_Prefix = kPlxSEPrefix.def;
    int m_SpikeGain = kPlxPreamplifierGain.def;
    int m_ContGain = kPlxPreamplifierGainNidaq.def;
    double m_PositionLatency = kPlxPositionLatency.def;
    int m_PlexonStrobes = kPlxExtractPositionData.def;
    int m_BitFields = kPlxGenerateBitFields.def;
};

// "Cyberkinetics Files": the program's NEV reader or a Neuroshare library.
class CNevImpPage : public COptionPage {
public:
    explicit CNevImpPage(QWidget* parent = nullptr);
    int m_Unsorted = kNevImpUnsorted.def;
    int m_ImpCont = kNevImpAdc.def;
    int m_EventNames = kNevCreateEventsForID0.def;
    std::string m_DllPath = kNevNeuroshareDllPath.def;
    int m_Method = kNevUseNeuroshare.def;
    int m_Segments = kNevImpSegmentEntities.def;
    int m_Analog = kNevImpContEntities.def;
    int m_NeuralEvents = kNevImportNeuronalEntities.def;
    int m_SegmentNeurons = kNevCreateNeuronsForSegments.def;

    void OnInitDialog() override;
    // Enables the controls of the chosen method.
    void UpdateControls();
    void OnBrowse();
    QWidget* Control(int id) const;

private:
    std::vector<QWidget*> m_Internal;
    std::vector<QWidget*> m_Neuroshare;
};

// "CED Files".
class CCEDImpPage : public COptionPage {
public:
    explicit CCEDImpPage(QWidget* parent = nullptr);
    int m_Unsorted = kSpike2ImpUnsorted.def;
    int m_ImpCont = kSpike2ImpAdc.def;
    int m_SelectEvents = kSpike2SelectEvents.def;
};

// "Multichannel Systems Files".
class CMCSPage : public COptionPage {
public:
    explicit CMCSPage(QWidget* parent = nullptr);
    int m_ImpWaves = kMcsImportWaves.def;
    int m_ImpCont = kMcsImportCont.def;
    int m_UseChannelID = kMcsUseChannelID.def;
    int m_MoveABSuffix = kMcsMoveABSuffix.def;
    int m_UseUnitIDs = kMcsUseUnitIDs.def;
    int m_EventsForEmptyTriggers = kMcsCreateEventsForEmptyTriggers.def;
};

// "Neuralynx Files".
class CLynxPage : public COptionPage {
public:
    explicit CLynxPage(QWidget* parent = nullptr);
    int m_Header = kLynxHeader.def;      // 0 old files without a header, 1 new files
    int m_UseTT = kLynxUseTT.def;       // 0 MClust ".t" files, 1 the raw spike files
    int m_ImpZero = kLynxImpZero.def;
    int m_ImportWaves = kLynxImportWaves.def;
    int m_ImpAdc = kLynxImpAdc.def;
    int m_UseFirst2Timestamps = kLynxUseFirst2TimestampsToAdjContFreq.def;
    int m_UseFileNameForMarker = kLynxUseFileNameForMarker.def;
    int m_Resolution = kLynxRes.def;  // item of the resolution list
    int m_UseMinTSAsBeg = kLynxUseMinTSAsBeg.def;

    // "Why it is important to have this flag checked?"
    void OnWhyMinTimestamp();
    QPushButton* WhyButton() const { return m_Why; }

private:
    QPushButton* m_Why;
};

// "InstruTech Files": what to import of the traces.
class CITCPage : public COptionPage {
public:
    explicit CITCPage(QWidget* parent = nullptr);
    int m_ImpWaves = kImpItcWaves.def;  // 0 nothing, 1 timestamps only, 2 timestamps and values
};

// "Alpha Omega Files".
class CMapImport : public COptionPage {
public:
    explicit CMapImport(QWidget* parent = nullptr);
    int m_ZeroBeg = -1;  // 0 the file header's start time, 1 zero; -1 until filled
    int m_SameTime = kMapSameTime.def;
    int m_ImpWaves = kAoImpWaves.def;
    int m_CreateZeroFlagEvent = kAoCreateZeroFlagEvent.def;
    int m_AddChanNumber = kAoAddChanNumber.def;
    int m_ImpWavesFromMAP = kAoImpWavesFromMAP.def;
    int m_CreateFlagOneEvent = kAoCreateFlagOneEvent.def;
};
