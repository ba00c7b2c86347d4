#pragma once
// The acquisition-system pages of the "Data Import Options" sheet. The
// sheet's owner fills the fields from the import options and stores them
// after OK; only the Cyberkinetics and Neuralynx pages have code beyond their
// fields.
#include "dialogs/PropertySheet.h"

#include <string>
#include <vector>

class QLineEdit;
class QPushButton;

// "Plexon Files".
class CPlxImpPage : public CPropertyPage {
public:
    explicit CPlxImpPage(QWidget* parent = nullptr);
    int m_Unsorted = 1;
    int m_ImpCont = 1;
    int m_ImpWaves = 1;
    int m_ImpContBig = 1;
    int m_CreateStrobedEvents = 0;
    int m_CodeFormat = 0;
    int m_CodeLength = 5;
    std::string m_Prefix;
    int m_SpikeGain = 1000;
    int m_ContGain = 1000;
    double m_PositionLatency = 0.075;
    int m_PlexonStrobes = 1;
    int m_BitFields = 0;
};

// "Cyberkinetics Files": the program's NEV reader or a Neuroshare library.
class CNevImpPage : public CPropertyPage {
public:
    explicit CNevImpPage(QWidget* parent = nullptr);
    int m_Unsorted = 1;
    int m_ImpCont = 1;
    int m_EventNames = 0;
    std::string m_DllPath;
    int m_Method = 0;
    int m_Segments = 1;
    int m_Analog = 1;
    int m_NeuralEvents = 1;
    int m_SegmentNeurons = 1;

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
class CCEDImpPage : public CPropertyPage {
public:
    explicit CCEDImpPage(QWidget* parent = nullptr);
    int m_Unsorted = 1;
    int m_ImpCont = 1;
    int m_SelectEvents = 1;
};

// "Multichannel Systems Files".
class CMCSPage : public CPropertyPage {
public:
    explicit CMCSPage(QWidget* parent = nullptr);
    int m_ImpWaves = 1;
    int m_ImpCont = 1;
    int m_UseChannelID = 0;
    int m_MoveABSuffix = 0;
    int m_UseUnitIDs = 1;
    int m_EventsForEmptyTriggers = 0;
};

// "Neuralynx Files".
class CLynxPage : public CPropertyPage {
public:
    explicit CLynxPage(QWidget* parent = nullptr);
    int m_Header = 1;      // 0 old files without a header, 1 new files
    int m_UseTT = 1;       // 0 MClust ".t" files, 1 the raw spike files
    int m_ImpZero = 1;
    int m_ImportWaves = 0;
    int m_ImpAdc = 1;
    int m_UseFirst2Timestamps = 1;
    int m_UseFileNameForMarker = 0;
    int m_Resolution = 2;  // item of the resolution list
    int m_UseMinTSAsBeg = 0;

    // "Why it is important to have this flag checked?"
    void OnWhyMinTimestamp();
    QPushButton* WhyButton() const { return m_Why; }

private:
    QPushButton* m_Why;
};

// "InstruTech Files": what to import of the traces.
class CITCPage : public CPropertyPage {
public:
    explicit CITCPage(QWidget* parent = nullptr);
    int m_ImpWaves = 2;  // 0 nothing, 1 timestamps only, 2 timestamps and values
};

// "Alpha Omega Files".
class CMapImport : public CPropertyPage {
public:
    explicit CMapImport(QWidget* parent = nullptr);
    int m_ZeroBeg = -1;  // 0 the file header's start time, 1 zero; -1 until filled
    int m_SameTime = 1;
    int m_ImpWaves = 1;
    int m_CreateZeroFlagEvent = 0;
    int m_AddChanNumber = 0;
    int m_ImpWavesFromMAP = 1;
    int m_CreateFlagOneEvent = 1;
};
