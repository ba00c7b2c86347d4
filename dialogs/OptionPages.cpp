/*
 * Builds the pages of the options sheets by laying out controls and binding them to plain fields
 * of the page. UpdateData moves the values, with true from the controls into the fields and with
 * false the other way. Most rows name their field and range right here, while the COptionPage
 * classes take texts and control kinds from option descriptors. The pages with a folder share one
 * browse routine, which makes that round trip around the folder chooser. The bindings hold
 * pointers to members, so a field lives exactly as long as its page.
 */
#include "dialogs/OptionPages.h"

#include "dialogs/FileDialogEx.h"
#include "dialogs/PageControls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// A folder edit with its "Browse..." button, bound to the field.
QLineEdit* AddFolderRow(CPropertyPage* page, QVBoxLayout* layout, const char* label, std::string* field,
                        std::function<void()> browse)
{
    // The label may be null, as on the Open File page, where the radio button above the edit
    // serves as its caption. The callback runs on a click, so it sees the field's value of that
    // moment.
    QLineEdit* edit = AddBrowseRow(page, layout, label, std::move(browse));
    page->BindText(edit, field);
    return edit;
}

// "Browse...": the controls into the fields, the chooser from the folder
// text, the choice back into the field and the controls.
void BrowseFolder(CPropertyPage* page, std::string& field, const char* title)
{
    // Needed for two reasons: the chooser starts from the text as typed, and the UpdateData(false)
    // below rewrites the page's other controls too. Without this step, a reply wait just typed on
    // the Matlab page would fall back to its old value after a folder is chosen.
    page->UpdateData(true);
    const std::string chosen = CFileDialogEx::SelectFolder(page, title, field);
    // An empty result means that no folder was chosen; the field and the controls keep the typed
    // text.
    if (chosen.empty())
        return;
    field = chosen;
    page->UpdateData(false);
}

} // namespace

// ---- General

CHelpPage::CHelpPage(QWidget* parent) : CPropertyPage(QStringLiteral("General"), parent)
{
    auto* layout = new QVBoxLayout(this);
    // The two axis positions have no range, so negative numbers like the default -0.05 are
    // allowed.
    BindNumber(AddEditRow(this, layout, "Initial X Axis Position:"), &m_XPos);
    BindNumber(AddEditRow(this, layout, "Initial Y Axis Position:"), &m_YPos);
    AddCheckRow(this, layout, "Always use default axis labels", &m_UseDefAxisLabels);
    // The default of 4.0 lies inside this range of 0.1 to 1000; a new default has to do so as
    // well.
    BindNumber(AddEditRow(this, layout, "Print Bitmap Size (MB):"), &m_BM_Size, DdxRange(0.1, 1000));
    AddCheckRow(this, layout, "Recalculate bin size when executing X Range commands", &m_RecalcBin);
    AddCheckRow(this, layout, "Always save the analysis parameters from the Analysis Dialog and Control Grid",
             &m_AlwaysSaveDefPars);
    AddCheckRow(this, layout, "Display the selection choice dialog when variables are selected in the Variables View ",
             &m_ShowSelectionChoice);
    AddCheckRow(this, layout, "Show the Parameters panel when a new graphics window is created", &m_ShowParPanel);
    AddCheckRow(this, layout, "Show the Analysis panel when a data file is opened", &m_ShowAnalysesPanel);
    AddCheckRow(this, layout, "Cache continuous and waveform variables", &m_GeneratePixelData);
    AddCheckRow(this, layout, "When saving default parameters, save Matlab, Excel and Data Selection options",
             &m_SaveAllPars);
    layout->addStretch();
}

// ---- Open File

CFileOpenPage::CFileOpenPage(QWidget* parent) : CPropertyPage(QStringLiteral("Open File"), parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Initial Data Directory"), this);
    auto* inner = new QVBoxLayout(group);
    layout->addWidget(group);
    auto* radios = new QButtonGroup(this);
    auto* last = new QRadioButton(
        QStringLiteral("Use the last directory of the previous session as Initial Data Directory"), group);
    auto* fixed = new QRadioButton(QStringLiteral("Always use the same Initial Data Directory:"), group);
    // The ids are the values stored in m_UseFixedInitialDataDir: 0 for the last directory, 1 for
    // the fixed one. Swapping them would reverse the meaning of a saved setting.
    radios->addButton(last, 0);
    radios->addButton(fixed, 1);
    inner->addWidget(last);
    inner->addWidget(fixed);
    m_Folder = AddFolderRow(this, inner, nullptr, &m_InitialDataDir, [this] { OnBrowse(); });
    BindRadio(radios, &m_UseFixedInitialDataDir);
    layout->addWidget(new QLabel(QStringLiteral("Default file filter for File Open dialog:"), this));
    m_Filters = new QListWidget(this);
    m_Filters->setMaximumHeight(120);
    layout->addWidget(m_Filters);
    // Bound while the list is still empty; OnInitDialog adds the names later. m_DefFilter is a
    // position in that list, so the order of m_FilterNames decides which filter a stored number
    // selects.
    BindChoice(m_Filters, &m_DefFilter);
    auto* freq = new QGroupBox(QStringLiteral("Default Timestamp Frequency"), this);
    auto* freqLayout = new QVBoxLayout(freq);
    auto* freqEdit = new QLineEdit(freq);
    freqLayout->addWidget(freqEdit);
    layout->addWidget(freq);
    // Frequencies from 1000 to 1000000 are accepted; the default of 20000 is inside.
    BindNumber(freqEdit, &m_TSFrequency, DdxRange(1000, 1000000));
    m_Extensions = new QPushButton(QStringLiteral("File Extensions..."), this);
    // Keeps the Enter key in an edit of this page from opening the extension table.
    m_Extensions->setAutoDefault(false);
    layout->addWidget(m_Extensions);
    // The callback is looked up at the click, so the sheet's owner can set it after the page is
    // built. While it is not set, a click does nothing.
    connect(m_Extensions, &QPushButton::clicked, this, [this] {
        if (m_OnFileExtensions)
            m_OnFileExtensions(this);
    });
    layout->addStretch();
}

void CFileOpenPage::OnInitDialog()
{
    // The owner sets m_FilterNames after construction, which is why the list is filled here and
    // not in the constructor. Clearing first keeps a repeated initialisation from listing the
    // names twice.
    m_Filters->clear();
    for (const std::string& name : m_FilterNames)
        m_Filters->addItem(QString::fromStdString(name));
}

void CFileOpenPage::OnBrowse() { BrowseFolder(this, m_InitialDataDir, "Select Data Directory"); }

// ---- Text Import/Export

CFileImpPage::CFileImpPage(QWidget* parent) : COptionPage(QStringLiteral("Text Import/Export"), parent)
{
    auto* layout = new QVBoxLayout(this);
    // The order of these calls is the order of the rows and also that of Bindings(). Row texts and
    // control kinds are changed in the descriptors, not here.
    AddOptionRow(layout, kTextImportDefType, &m_DefType);
    AddOptionRow(layout, kTextExportInclNames, &m_InclNames);
    layout->addStretch();
}

// ---- Scripts

CScriptPage::CScriptPage(QWidget* parent) : CPropertyPage(QStringLiteral("Scripts"), parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("When a script name is double-clicked in the script view:"), this));
    // m_RunImmed records which of these texts was chosen, so their order is part of the stored
    // setting; a new choice belongs at the end.
    AddRadios(this, layout,
              {"Open the Script in the Velmora Script Editor", "Run the Script Without Opening Velmora Script Editor",
               "Open Velmora Script Editor and Immediately Run the Script"},
              &m_RunImmed);
    m_Folder = AddFolderRow(this, layout, "Scripts Directory:", &m_ScriptDir, [this] { OnBrowse(); });
    layout->addStretch();
}

void CScriptPage::OnBrowse() { BrowseFolder(this, m_ScriptDir, "Select Scripts Directory"); }

// ---- Templates

CTemplatesPage::CTemplatesPage(QWidget* parent) : CPropertyPage(QStringLiteral("Templates"), parent)
{
    auto* layout = new QVBoxLayout(this);
    // The edit is bound to m_TemplateDir, the same field that OnBrowse passes to the chooser, so a
    // typed folder and a chosen one end up in one place.
    m_Folder = AddFolderRow(this, layout, "Templates Directory:", &m_TemplateDir, [this] { OnBrowse(); });
    layout->addStretch();
}

void CTemplatesPage::OnBrowse() { BrowseFolder(this, m_TemplateDir, "Select Templates Directory"); }

// ---- DataWave Files

CDWImpPage::CDWImpPage(QWidget* parent) : COptionPage(QString::fromLatin1(kDataWaveOptionsPage), parent)
{
    auto* layout = new QVBoxLayout(this);
    // The rows go into the group's inner layout. The stretch at the end goes to the outer one, so
    // spare height falls below the group and does not spread its rows apart.
    QVBoxLayout* inner = AddGroup(this, layout, "Experimenter's WorkBench File Import");
    AddOptionRow(inner, kDwUnsorted, &m_Unsorted);
    AddOptionRow(inner, kDwImpPos, &m_ImpPos);
    AddOptionRow(inner, kDwImpCont, &m_ImpCont);
    AddOptionRow(inner, kDwNoWarning, &m_NoWarning);
    AddOptionRow(inner, kDwEV0, &m_EV0);
    AddOptionRow(inner, kDwEVSpike, &m_EVSpike);
    layout->addStretch();
}

// ---- Matlab

CMLLocation::CMLLocation(QWidget* parent) : CPropertyPage(QStringLiteral("Matlab"), parent)
{
    auto* layout = new QVBoxLayout(this);
    m_Folder = AddFolderRow(this, layout, "Matlab DLL Directory (usually, <matlab_home>\\bin\\win32):", &m_Dir,
                            [this] { OnBrowse(); });
    // From 1000 to 100000000 milliseconds, that is from 1 second to 100000 seconds. m_Wait starts
    // at 0, outside this range, so the sheet's owner has to fill it before the page is shown.
    BindInteger(AddEditRow(this, layout, "Wait for Matlab reply (milliseconds):"), &m_Wait,
                DdxRange(1000, 100000000));
    layout->addWidget(
        new QLabel(QStringLiteral("Run the following Matlab commands after the connection to Matlab is established:"),
                   this));
    auto* commands = new QLineEdit(this);
    layout->addWidget(commands);
    BindText(commands, &m_Commands);
    layout->addStretch();
}

void CMLLocation::OnBrowse() { BrowseFolder(this, m_Dir, "Select Matlab DLL Directory"); }

// ---- Variables

CVarViewProperties::CVarViewProperties(QWidget* parent) : CPropertyPage(QStringLiteral("Variables"), parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* order = new QGroupBox(QStringLiteral("Neurons and Waveforms Sort Order"), this);
    auto* orderLayout = new QVBoxLayout(order);
    layout->addWidget(order);
    // m_SortByChannel starts at -1, which stands for neither choice, until the sheet's owner fills
    // it.
    AddRadios(this, orderLayout, {"Sort using variable names", "Sort using channel and unit numbers"},
              &m_SortByChannel);
    auto* cont = new QGroupBox(QStringLiteral("Continuous Variables"), this);
    auto* contLayout = new QVBoxLayout(cont);
    layout->addWidget(cont);
    AddCheckRow(this, contLayout, "Merge adjacent fragments", &m_MergeFragments);
    layout->addStretch();
}
