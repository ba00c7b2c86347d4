/*
 * Builds the pages that hold the import options of each acquisition system. The constructors join
 * an option's descriptor to the address of a page member, and the order of the calls is the order
 * of the rows. Most pages end there; the Cyberkinetics page also enables one of two sets of
 * controls by the chosen method, and the Neuralynx page adds a hand-made list and a help button.
 * Handlers that depend on a member call UpdateData(true) first, since a click alone does not
 * change it.
 */
#include "dialogs/ImportPages.h"

#include "dialogs/FileDialogEx.h"
#include "dialogs/PageControls.h"
#include "models/OptionsSheetRules.h"
#include "qtplatform/MessageBox.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>


// Each member starts in the header with the default of the same descriptor that its row uses here.
// A new option needs both, and a mismatch would show one option's default under another's label.
CPlxImpPage::CPlxImpPage(QWidget* parent) : COptionPage(QString::fromLatin1(kPlexonOptionsPage), parent)
{
    auto* layout = new QVBoxLayout(this);
    AddOptionRow(layout, kPlxUnsorted, &m_Unsorted);
    AddOptionRow(layout, kPlxImpSlow, &m_ImpCont);
    AddOptionRow(layout, kPlxImpWf, &m_ImpWaves);
    AddOptionRow(layout, kPlxImpADBig, &m_ImpContBig);
    AddOptionRow(layout, kPlxSECreate, &m_CreateStrobedEvents);
    AddOptionRow(layout, kPlxSEFormat, &m_CodeFormat);
    AddOptionRow(layout, kPlxSELength, &m_CodeLength);
    // AddOptionEdit serves text and numbers alike: the prefix is a string, the position latency
    // below a double.
    AddOptionEdit(layout, kPlxSEPrefix, &m_Prefix);
    AddOptionRow(layout, kPlxPreamplifierGain, &m_SpikeGain);
    AddOptionRow(layout, kPlxPreamplifierGainNidaq, &m_ContGain);
    AddOptionEdit(layout, kPlxPositionLatency, &m_PositionLatency);
    AddOptionRow(layout, kPlxExtractPositionData, &m_PlexonStrobes);
    AddOptionRow(layout, kPlxGenerateBitFields, &m_BitFields);
    layout->addStretch();
}

CNevImpPage::CNevImpPage(QWidget* parent) : COptionPage(QString::fromLatin1(kNevOptionsPage), parent)
{
    // The two method buttons head the rows of their method.
    const QStringList methodTexts = QString::fromUtf8(kNevUseNeuroshare.choices).split(QLatin1Char('\n'));
    auto* layout = new QVBoxLayout(this);
    auto* methods = new QButtonGroup(this);
    // value() gives an empty text when the descriptor has fewer choices than expected, where
    // indexing would go out of range.
    auto* internal = new QRadioButton(methodTexts.value(0), this);
    // The ids are the numbers m_Method takes, 0 here and 1 for Neuroshare, and UpdateControls
    // tests for 1. Without explicit ids QButtonGroup would hand out negative ones.
    methods->addButton(internal, 0);
    layout->addWidget(internal);
    // The order of the push_back calls, here and for m_Neuroshare, is the numbering that Control
    // uses; a new row in between shifts the later ids.
    m_Internal.push_back(AddOptionCheck(layout, kNevImpUnsorted, &m_Unsorted));
    m_Internal.push_back(AddOptionCheck(layout, kNevImpAdc, &m_ImpCont));
    // A button group is no widget and cannot be disabled as one, so its buttons are entered one by
    // one.
    for (QAbstractButton* name : AddOptionRadios(layout, kNevCreateEventsForID0, &m_EventNames)->buttons())
        m_Internal.push_back(name);

    auto* neuroshare = new QRadioButton(methodTexts.value(1), this);
    methods->addButton(neuroshare, 1);
    layout->addWidget(neuroshare);
    QPushButton* browse = nullptr;
    // The Browse button comes back through the last argument, so that it can be disabled together
    // with the path.
    QLineEdit* path = AddBrowseRow(this, layout, kNevNeuroshareDllPath.label, [this] { OnBrowse(); }, true, &browse);
    // The path and the method have hand-made controls, so descriptor and control are tied to the
    // member in two calls, where the AddOption helpers take both in one.
    BindOptionField(kNevNeuroshareDllPath, m_DllPath);
    BindText(path, &m_DllPath);
    BindOptionField(kNevUseNeuroshare, m_Method);
    BindRadio(methods, &m_Method);
    m_Neuroshare.push_back(path);
    m_Neuroshare.push_back(browse);
    m_Neuroshare.push_back(AddOptionCheck(layout, kNevImpSegmentEntities, &m_Segments));
    m_Neuroshare.push_back(AddOptionCheck(layout, kNevImpContEntities, &m_Analog));
    m_Neuroshare.push_back(AddOptionCheck(layout, kNevImportNeuronalEntities, &m_NeuralEvents));
    m_Neuroshare.push_back(AddOptionCheck(layout, kNevCreateNeuronsForSegments, &m_SegmentNeurons));
    layout->addStretch();
    // UpdateControls looks at m_Method and not at the buttons, so the click has to be read into
    // the member first.
    connect(methods, &QButtonGroup::idClicked, this, [this] {
        UpdateData(true);
        UpdateControls();
    });
}

// Opening the page is no click, so the first state has to be set here.
void CNevImpPage::OnInitDialog() { UpdateControls(); }

// The two tests are opposites, so one set is enabled at a time, whatever m_Method holds. The
// method buttons are in neither list and stay usable, or the user could not switch back.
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
    // Id 12 gives entry 2, the segment box. Six entries make 15 the last valid id; 16, or a number
    // in the gap such as 7, gives nullptr.
    if (id >= 10 && id - 10 < static_cast<int>(m_Neuroshare.size()))
        return m_Neuroshare[static_cast<size_t>(id - 10)];
    return nullptr;
}

void CNevImpPage::OnBrowse()
{
    // Keeps the boxes ticked so far: UpdateData(false) at the end rewrites the controls from the
    // members.
    UpdateData(true);
    // Neuroshare libraries are shared objects here.
    CFileDialogEx dialog(1, std::string(), std::string(), CFileDialogEx::kOpenFlags,
                         "Shared Libraries (*.so)|*.so|All files (*.*)|*.*||", this);
    if (dialog.DoModal() != 1)
        return;
    m_DllPath = dialog.GetPathName();
    UpdateData(false);
}

// The rows do not depend on each other in this class, so it needs no handler beyond the bindings.
CCEDImpPage::CCEDImpPage(QWidget* parent) : COptionPage(QString::fromLatin1(kSpike2OptionsPage), parent)
{
    auto* layout = new QVBoxLayout(this);
    AddOptionRow(layout, kSpike2ImpUnsorted, &m_Unsorted);
    AddOptionRow(layout, kSpike2ImpAdc, &m_ImpCont);
    AddOptionRow(layout, kSpike2SelectEvents, &m_SelectEvents);
    layout->addStretch();
}

// Works as the CED page does, with members and descriptors paired one to one.
CMCSPage::CMCSPage(QWidget* parent) : COptionPage(QString::fromLatin1(kMcsOptionsPage), parent)
{
    auto* layout = new QVBoxLayout(this);
    AddOptionRow(layout, kMcsImportWaves, &m_ImpWaves);
    AddOptionRow(layout, kMcsImportCont, &m_ImpCont);
    AddOptionRow(layout, kMcsUseChannelID, &m_UseChannelID);
    AddOptionRow(layout, kMcsMoveABSuffix, &m_MoveABSuffix);
    AddOptionRow(layout, kMcsUseUnitIDs, &m_UseUnitIDs);
    AddOptionRow(layout, kMcsCreateEventsForEmptyTriggers, &m_EventsForEmptyTriggers);
    layout->addStretch();
}

CLynxPage::CLynxPage(QWidget* parent) : COptionPage(QString::fromLatin1(kLynxOptionsPage), parent)
{
    auto* layout = new QVBoxLayout(this);
    AddOptionRow(layout, kLynxHeader, &m_Header);
    // AddGroup returns the layout inside the new box; rows given to it land in the group, while
    // rows given to layout would land below the box.
    QVBoxLayout* spikes = AddGroup(this, layout, "Spike Channels");
    AddOptionRow(spikes, kLynxUseTT, &m_UseTT);
    AddOptionRow(spikes, kLynxImpZero, &m_ImpZero);
    AddOptionRow(spikes, kLynxImportWaves, &m_ImportWaves);
    QVBoxLayout* cont = AddGroup(this, layout, "Continuous Channels");
    AddOptionRow(cont, kLynxImpAdc, &m_ImpAdc);
    AddOptionRow(cont, kLynxUseFirst2TimestampsToAdjContFreq, &m_UseFirst2Timestamps);
    AddOptionRow(AddGroup(this, layout, "Events"), kLynxUseFileNameForMarker, &m_UseFileNameForMarker);
    QVBoxLayout* stamps = AddGroup(this, layout, "Timestamps ");
    stamps->addWidget(new QLabel(QString::fromUtf8(kLynxRes.label), this));
    auto* resolution = new QComboBox(this);
    // m_Resolution is a position in this list, so reordering kNeuralynxResolutionItems would
    // change the meaning of numbers already stored.
    for (const char* item : kNeuralynxResolutionItems)
        resolution->addItem(QString::fromUtf8(item));
    stamps->addWidget(resolution);
    BindOptionField(kLynxRes, m_Resolution);
    BindChoice(resolution, &m_Resolution);
    AddOptionRow(stamps, kLynxUseMinTSAsBeg, &m_UseMinTSAsBeg);
    m_Why = new QPushButton(QStringLiteral("Why it is important to have this flag checked?"), this);
    // Keeps Enter in the sheet from opening the help text.
    m_Why->setAutoDefault(false);
    stamps->addWidget(m_Why);
    connect(m_Why, &QPushButton::clicked, this, [this] { OnWhyMinTimestamp(); });
    layout->addStretch();
}

// Shows the explanation only; the check box and its member stay as they are.
void CLynxPage::OnWhyMinTimestamp() { QelMessageBox(this, kIconInformation, kLynxMinTimestampHelp); }

// The page title is written out here and in CMapImport, while the other pages take theirs from
// named constants.
CITCPage::CITCPage(QWidget* parent) : COptionPage(QStringLiteral("InstruTech Files"), parent)
{
    auto* layout = new QVBoxLayout(this);
    AddOptionRow(layout, kImpItcWaves, &m_ImpWaves);
    layout->addStretch();
}

CMapImport::CMapImport(QWidget* parent) : COptionPage(QStringLiteral("Alpha Omega Files"), parent)
{
    auto* layout = new QVBoxLayout(this);
    // m_ZeroBeg starts at -1 and not at its descriptor's default, so the owner has to fill it
    // before the page shows a real choice.
    AddOptionRow(layout, kMapZeroBeg, &m_ZeroBeg);
    AddOptionRow(layout, kMapSameTime, &m_SameTime);
    // "This option" in the text means the row just above, so the note has to stay directly below
    // kMapSameTime.
    auto* note = new QLabel(QStringLiteral("If you use this option, the files will be automatically ordered with "
                                           "respect to the file header start time and 'Gap' option in Merge Files "
                                           "dialog will be ignored."),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
    AddOptionRow(layout, kAoImpWaves, &m_ImpWaves);
    AddOptionRow(layout, kAoCreateZeroFlagEvent, &m_CreateZeroFlagEvent);
    AddOptionRow(layout, kAoAddChanNumber, &m_AddChanNumber);
    AddOptionRow(layout, kAoImpWavesFromMAP, &m_ImpWavesFromMAP);
    AddOptionRow(layout, kAoCreateFlagOneEvent, &m_CreateFlagOneEvent);
    layout->addStretch();
}
