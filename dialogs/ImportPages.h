#pragma once
// The acquisition-system pages of the "Data Import Options" sheet. The
// sheet's owner fills the fields from the import options and stores them
// after OK; only the Cyberkinetics page has code beyond its fields.
#include "dialogs/PropertySheet.h"

#include <string>
#include <vector>

class QLineEdit;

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
