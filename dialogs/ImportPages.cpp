#include "dialogs/ImportPages.h"

#include "dialogs/FileDialogEx.h"
#include "dialogs/PageControls.h"
#include "platform/OptionsSheetRules.h"
#include "platform/gui/MessageBox.h"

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

CLynxPage::CLynxPage(QWidget* parent) : CPropertyPage(QStringLiteral("Neuralynx Files"), parent)
{
    auto* layout = new QVBoxLayout(this);
    AddRadios(this, AddGroup(this, layout, "Neuralynx File Type"),
              {"Old Files (prior to version 1.25)", "New Files (version 1.25 and higher)"}, &m_Header);
    QVBoxLayout* spikes = AddGroup(this, layout, "Spike Channels");
    AddRadios(this, spikes,
              {"Use Clustered Files (output from MClust, *.t)",
               "Use Raw Data Files (TT*.dat, ST*.dat, SE*.dat; *.ntt, *.nst, *.nse)"},
              &m_UseTT);
    AddCheckRow(this, spikes, "Import Unsorted Units (Cluster = 0)", &m_ImpZero);
    AddCheckRow(this, spikes, "Import Waveforms", &m_ImportWaves);
    QVBoxLayout* cont = AddGroup(this, layout, "Continuous Channels");
    AddCheckRow(this, cont, "Import Continuously Recorded Channels", &m_ImpAdc);
    AddCheckRow(this, cont, "Use timestamps of the first two records in a file to determine digitizing frequency",
                &m_UseFirst2Timestamps);
    AddCheckRow(this, AddGroup(this, layout, "Events"), "Use *.nev File Name as Marker Event Name",
                &m_UseFileNameForMarker);
    QVBoxLayout* stamps = AddGroup(this, layout, "Timestamps ");
    stamps->addWidget(new QLabel(QStringLiteral("Convert Timestamps from microseconds to the following resolution:"),
                                 this));
    auto* resolution = new QComboBox(this);
    for (const char* item : kNeuralynxResolutionItems)
        resolution->addItem(QString::fromUtf8(item));
    stamps->addWidget(resolution);
    BindChoice(resolution, &m_Resolution);
    AddCheckRow(this, stamps, "Use minimum file timestamp as the beginning of the recording session",
                &m_UseMinTSAsBeg);
    m_Why = new QPushButton(QStringLiteral("Why it is important to have this flag checked?"), this);
    m_Why->setAutoDefault(false);
    stamps->addWidget(m_Why);
    connect(m_Why, &QPushButton::clicked, this, [this] { OnWhyMinTimestamp(); });
    layout->addStretch();
}

void CLynxPage::OnWhyMinTimestamp() { QelMessageBox(this, kIconInformation, kLynxMinTimestampHelp); }

CITCPage::CITCPage(QWidget* parent) : CPropertyPage(QStringLiteral("InstruTech Files"), parent)
{
    auto* layout = new QVBoxLayout(this);
    AddRadios(this, AddGroup(this, layout, "Waveform Import"),
              {"Do not Import Waveforms", "Import Only the Timestamps of the Waveforms",
               "Import Both the Timestamps and the Waveform Values"},
              &m_ImpWaves);
    layout->addStretch();
}

CMapImport::CMapImport(QWidget* parent) : CPropertyPage(QStringLiteral("Alpha Omega Files"), parent)
{
    auto* layout = new QVBoxLayout(this);
    AddRadios(this, AddGroup(this, layout, "File Start Time"), {"File Header Start Time", "Zero"}, &m_ZeroBeg);
    AddCheckRow(this, layout, "Do not shift timestamps in the second, third, etc. files", &m_SameTime);
    auto* note = new QLabel(QStringLiteral("If you use this option, the files will be automatically ordered with "
                                           "respect to the file header start time and 'Gap' option in Merge Files "
                                           "dialog will be ignored."),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
    AddCheckRow(this, layout, "Import waveforms from SPK files", &m_ImpWaves);
    AddCheckRow(this, layout, "Create variables for DIO events with flag = 0", &m_CreateZeroFlagEvent);
    AddCheckRow(this, layout, "Add channel numbers to variable names", &m_AddChanNumber);
    AddCheckRow(this, layout, "Import waveforms from MAP files", &m_ImpWavesFromMAP);
    AddCheckRow(this, layout, "Create variables for DIO events with flag = 1", &m_CreateFlagOneEvent);
    layout->addStretch();
}
