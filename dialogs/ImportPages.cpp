#include "dialogs/ImportPages.h"

#include "dialogs/FileDialogEx.h"
#include "dialogs/PageControls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>


CPlxImpPage::CPlxImpPage(QWidget* parent) : CPropertyPage(QStringLiteral("Plexon Files"), parent)
{
    auto* layout = new QVBoxLayout(this);
    AddCheckRow(this, layout, "Import Unsorted Units", &m_Unsorted);
    AddCheckRow(this, layout, "Import Continuously Recorded Channels", &m_ImpCont);
    AddCheckRow(this, layout, "Import Waveforms", &m_ImpWaves);
    AddCheckRow(this, layout,
          "Import Continuously Recorded Channels even if the file size is too big to fit into RAM", &m_ImpContBig);
    AddCheckRow(this, layout, "Create Separate Events for All Strobed Codes", &m_CreateStrobedEvents);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Code Format:"), this));
    auto* format = new QComboBox(this);
    format->addItems({QStringLiteral("decimal"), QStringLiteral("hexadecimal"), QStringLiteral("octal")});
    row->addWidget(format);
    layout->addLayout(row);
    BindChoice(format, &m_CodeFormat);
    BindInteger(AddEditRow(this, layout, "Code Length (characters):"), &m_CodeLength, DdxRange(1, 30));
    BindText(AddEditRow(this, layout, "Prefix:"), &m_Prefix);
    BindInteger(AddEditRow(this, layout, "Preamplifier Gain for Spike Channels in PLX Files:"), &m_SpikeGain,
                DdxRange(1, 100000000));
    BindInteger(AddEditRow(this, layout, "Preamplifier Gain for Continuous Channels in PLX Files:"), &m_ContGain,
                DdxRange(1, 1000000000));
    BindNumber(AddEditRow(this, layout, "Position events latency (seconds): "), &m_PositionLatency, DdxRange(0, 10));
    AddCheckRow(this, layout, "Treat strobed values according to Plexon specs", &m_PlexonStrobes);
    AddCheckRow(this, layout, "Generate position bit fields", &m_BitFields);
    layout->addStretch();
}

CNevImpPage::CNevImpPage(QWidget* parent) : CPropertyPage(QStringLiteral("Cyberkinetics Files"), parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* methods = new QButtonGroup(this);
    auto* internal = new QRadioButton(QStringLiteral("Use Velmora internal NEV import library"), this);
    methods->addButton(internal, 0);
    layout->addWidget(internal);
    m_Internal.push_back(AddCheckRow(this, layout, "Import Unsorted Units (unit = 0)", &m_Unsorted));
    m_Internal.push_back(AddCheckRow(this, layout, "Import Continuously Recorded Channels", &m_ImpCont));
    auto* names = new QGroupBox(QStringLiteral("Event Names for Packets with ID=0"), this);
    auto* namesLayout = new QVBoxLayout(names);
    auto* nameGroup = new QButtonGroup(this);
    auto* evNames = new QRadioButton(QStringLiteral("ev_1, ev_2, etc."), names);
    auto* dioNames = new QRadioButton(QStringLiteral("DIO_Changed, AD_1_CrossedThr, etc."), names);
    nameGroup->addButton(evNames, 0);
    nameGroup->addButton(dioNames, 1);
    namesLayout->addWidget(evNames);
    namesLayout->addWidget(dioNames);
    layout->addWidget(names);
    BindRadio(nameGroup, &m_EventNames);
    m_Internal.push_back(evNames);
    m_Internal.push_back(dioNames);

    auto* neuroshare = new QRadioButton(QStringLiteral("Use Neuroshare DLL"), this);
    methods->addButton(neuroshare, 1);
    layout->addWidget(neuroshare);
    QPushButton* browse = nullptr;
    QLineEdit* path = AddBrowseRow(this, layout, "DLL Path: ", [this] { OnBrowse(); }, true, &browse);
    BindText(path, &m_DllPath);
    BindRadio(methods, &m_Method);
    m_Neuroshare.push_back(path);
    m_Neuroshare.push_back(browse);
    m_Neuroshare.push_back(AddCheckRow(this, layout, "Import Segment Entities", &m_Segments));
    m_Neuroshare.push_back(AddCheckRow(this, layout, "Import Analog Entities", &m_Analog));
    m_Neuroshare.push_back(AddCheckRow(this, layout, "Import Neural Event Entities", &m_NeuralEvents));
    m_Neuroshare.push_back(AddCheckRow(this, layout, "Create Neuron variables for Segment Entities", &m_SegmentNeurons));
    layout->addStretch();
    connect(methods, &QButtonGroup::idClicked, this, [this] {
        UpdateData(true);
        UpdateControls();
    });
}

void CNevImpPage::OnInitDialog() { UpdateControls(); }

void CNevImpPage::UpdateControls()
{
    for (QWidget* w : m_Internal)
        w->setEnabled(m_Method != 1);
    for (QWidget* w : m_Neuroshare)
        w->setEnabled(m_Method == 1);
}

QWidget* CNevImpPage::Control(int id) const
{
    // Internal: 0 unsorted, 1 continuous, 2 and 3 the name buttons;
    // Neuroshare: 10 path, 11 Browse, 12..15 the entity boxes.
    if (id >= 0 && id < static_cast<int>(m_Internal.size()))
        return m_Internal[static_cast<size_t>(id)];
    if (id >= 10 && id - 10 < static_cast<int>(m_Neuroshare.size()))
        return m_Neuroshare[static_cast<size_t>(id - 10)];
    return nullptr;
}

void CNevImpPage::OnBrowse()
{
    UpdateData(true);
    // Neuroshare libraries are shared objects here.
    CFileDialogEx dialog(1, std::string(), std::string(), CFileDialogEx::kOpenFlags,
                         "Shared Libraries (*.so)|*.so|All files (*.*)|*.*||", this);
    if (dialog.DoModal() != 1)
        return;
    m_DllPath = dialog.GetPathName();
    UpdateData(false);
}

CCEDImpPage::CCEDImpPage(QWidget* parent) : CPropertyPage(QStringLiteral("CED Files"), parent)
{
    auto* layout = new QVBoxLayout(this);
    AddCheckRow(this, layout, "Import Unsorted Units", &m_Unsorted);
    AddCheckRow(this, layout, "Import Continuously Recorded Channels", &m_ImpCont);
    AddCheckRow(this, layout, "Initially Select Event Variables", &m_SelectEvents);
    layout->addStretch();
}

CMCSPage::CMCSPage(QWidget* parent) : CPropertyPage(QStringLiteral("Multichannel Systems Files"), parent)
{
    auto* layout = new QVBoxLayout(this);
    AddCheckRow(this, layout, "Import Waveforms", &m_ImpWaves);
    AddCheckRow(this, layout, "Import Continuous Variables", &m_ImpCont);
    AddCheckRow(this, layout, "Use channel hardware ID in channel name", &m_UseChannelID);
    AddCheckRow(this, layout, "If A/B suffix is in channel name, move suffix to the beginning of the name",
          &m_MoveABSuffix);
    AddCheckRow(this, layout, "Use Unit ID's to identify units in sorted spikes", &m_UseUnitIDs);
    AddCheckRow(this, layout, "Create Event Variables for triggers with no timestamps", &m_EventsForEmptyTriggers);
    layout->addStretch();
}
