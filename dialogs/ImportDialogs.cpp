/*
 * Builds the dialogs around data import: text file settings, a sampling interval, a report of
 * repaired data, a file extension and the list of files to merge. Except for the report, the
 * constructors bind controls to public members through Page(); UpdateData(true) reads the controls
 * into the members and UpdateData(false) shows the members again, so a handler reads before it
 * changes a member. The merge list widget itself holds its files: the sort and move handlers copy
 * them out with ListedFiles, reorder the copy and rebuild the list with SetListedFiles, and OnOK
 * copies the order into m_Files.
 */
#include "dialogs/ImportDialogs.h"

#include "dialogs/FileDialogEx.h"
#include "dialogs/OwnerDrawnControls.h"
#include "dialogs/PageControls.h"
#include "models/FileDialogRules.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

namespace {

// Labels and patterns alternate between the bars and a double bar ends the list, so a new file
// type needs both parts, placed before the final "||".
constexpr const char* kTextFilter = "Text Files (*.txt)|*.txt|All files (*.*)|*.*||";

QPushButton* Button(QWidget* owner, const char* text)
{
    auto* button = new QPushButton(QString::fromUtf8(text), owner);
    // Push buttons in a QDialog are auto-default unless told otherwise; without this, Enter in the
    // gap field could press a sort or move button.
    button->setAutoDefault(false);
    return button;
}

// Browse of the text imports: the chosen file into the field and the controls.
void BrowseTextFile(CFieldDialog* dialog, std::string& field)
{
    // Takes the entries typed so far into the members first, because the UpdateData(false) below
    // rewrites the controls from the members and would otherwise undo them.
    dialog->UpdateData(true);
    CFileDialogEx files(1, std::string(), std::string(), CFileDialogEx::kOpenFlags, kTextFilter, dialog);
    if (files.DoModal() != 1)
        return;
    field = files.GetPathName();
    dialog->UpdateData(false);
}

} // namespace

// ---- Text Import of Continuous Data

CContTextImp::CContTextImp(QWidget* parent) : CFieldDialog(QStringLiteral("Text Import of Continuous Data"), parent)
{
    setObjectName(QStringLiteral("CContTextImp"));
    auto* names = new QCheckBox(QStringLiteral("First line in the text file contains variable names"), this);
    Body()->addWidget(names);
    QLineEdit* first = AddEditRow(this, Body(), "First Data Point Timestamp (sec):");
    QLineEdit* step = AddEditRow(this, Body(), "Time Between Data Points (sec):");
    QLineEdit* file = AddBrowseRow(this, Body(), "File Name:", [this] { OnBrowse(); }, true);
    auto* note = new QLabel(QStringLiteral("Please note that internally Velmora stores continuous data as 16-bit "
                                           "integers.\nTherefore, the values that will be stored in Velmora may "
                                           "slightly differ from the values in the text file."),
                            this);
    note->setWordWrap(true);
    Body()->addWidget(note);
    // The bindings take the addresses of the members, so values the owner sets after construction
    // can still reach the controls.
    Page()->BindCheck(names, &m_FirstLineNames);
    Page()->BindNumber(first, &m_FirstTimestamp);
    Page()->BindNumber(step, &m_Step);
    Page()->BindText(file, &m_FileName);
}

void CContTextImp::OnBrowse() { BrowseTextFile(this, m_FileName); }

// ---- Text File Import

CTextImpDlg::CTextImpDlg(QWidget* parent) : CFieldDialog(QStringLiteral("Text File Import"), parent)
{
    setObjectName(QStringLiteral("CTextImpDlg"));
    QLineEdit* file = AddBrowseRow(this, Body(), "File Name:", [this] { OnBrowse(); }, true);
    auto* typeBox = new QGroupBox(QStringLiteral("File Type"), this);
    auto* typeLayout = new QVBoxLayout(typeBox);
    // The order of the rows gives m_FileType its meaning, the table first and the pairs second;
    // swapping the texts would change what the owner reads.
    QButtonGroup* types = AddRadioRows(typeBox, typeLayout, {"Multicolumn Table of Timestamps", "Pairs <name> <timestamp>"});
    Body()->addWidget(typeBox);
    QLineEdit* frequency = AddEditRow(this, Body(), "Sampling Frequency (Hz):");
    auto* unitBox = new QGroupBox(QStringLiteral("Timestamp Units in the Text File"), this);
    auto* unitLayout = new QVBoxLayout(unitBox);
    QButtonGroup* units = AddRadioRows(unitBox, unitLayout, {"Timestamps are in seconds ", "Timestamps are in time ticks"});
    Body()->addWidget(unitBox);
    Page()->BindText(file, &m_FileName);
    Page()->BindRadio(types, &m_FileType);
    // The one number field of these dialogs bound with a range. The member's initial 0 lies
    // outside it, so a usable frequency has to come from the owner or the user.
    Page()->BindNumber(frequency, &m_Frequency, DdxRange(1, 10000000));
    Page()->BindRadio(units, &m_InTicks);
}

void CTextImpDlg::OnBrowse() { BrowseTextFile(this, m_FileName); }

// ---- RCE File Sampling Interval

CRCESamplingInterval::CRCESamplingInterval(QWidget* parent)
    : CFieldDialog(QStringLiteral("RCE File Sampling Interval"), parent)
{
    setObjectName(QStringLiteral("CRCESamplingInterval"));
    Body()->addWidget(
        new QLabel(QStringLiteral("Sampling interval for the RCE file is not specified in the .PRM file."), this));
    // The value stays in microseconds, unlike the step in seconds of CContTextImp: 25 here means
    // 1000000 / 25 = 40000 samples per second.
    Page()->BindNumber(AddEditRow(this, Body(), "Sampling interval (microseconds): "), &m_Interval);
}

// ---- Data Errors

CFileErrorsWarningDlg::CFileErrorsWarningDlg(QWidget* parent)
    : CFieldDialog(QStringLiteral("Data Errors - Velmora"), parent)
{
    setObjectName(QStringLiteral("CFileErrorsWarningDlg"));
    Body()->addWidget(
        new QLabel(QStringLiteral("Velmora encountered the following problems in the data and fixed them:"), this));
    m_Box = new QPlainTextEdit(this);
    m_Box->setReadOnly(true);
    m_Box->setMinimumSize(480, 240);
    Body()->addWidget(m_Box);
    UseCloseButton();
}

// The owner sets m_Text after construction, so the box can be filled only when the dialog opens.
void CFileErrorsWarningDlg::OnInitDialog()
{
    // Reports are written with "\r\n" line ends.
    QString text = QString::fromStdString(m_Text);
    // Changes the converted copy and leaves m_Text as it was. Just the pair is replaced, so a lone
    // "\n" stays one line end.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_Box->setPlainText(text);
}

// ---- New File Extension

CNewFileExtensionDlg::CNewFileExtensionDlg(QWidget* parent)
    : CFieldDialog(QStringLiteral("New File Extension"), parent)
{
    setObjectName(QStringLiteral("CNewFileExtensionDlg"));
    m_Edit = AddEditRow(this, Body(), "File Extension:");
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("File Type:"), this));
    m_Types = new QComboBox(this);
    row->addWidget(m_Types);
    Body()->addLayout(row);
    Page()->BindText(m_Edit, &m_Extension);
    Page()->BindChoice(m_Types, &m_Type);
}

// Fills the list here and not in the constructor, because m_TypeNames is still empty then. The
// items keep the order of m_TypeNames, so m_Type can serve as an index into it.
void CNewFileExtensionDlg::OnInitDialog()
{
    for (const std::string& name : m_TypeNames)
        m_Types->addItem(QString::fromStdString(name));
    // Replaces any m_Type set before opening: the first name is preselected, and -1 stands for no
    // choice when there are no names.
    m_Type = m_TypeNames.empty() ? -1 : 0;
}

// ---- Merge Data Files

CMergeDlg::CMergeDlg(QWidget* parent) : CFieldDialog(QStringLiteral("Merge Data Files"), parent)
{
    setObjectName(QStringLiteral("CMergeDlg"));
    Body()->addWidget(new QLabel(QStringLiteral("1) Press 'Select the Files...'  button to fill the file list"), this));
    QPushButton* select = Button(this, "Select The Files to Merge...");
    Body()->addWidget(select);
    auto* row = new QHBoxLayout;
    m_List = new CHListBox(this);
    m_List->setMinimumSize(420, 180);
    row->addWidget(m_List);
    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel(QStringLiteral("2) Use buttons to sort the file list"), this));
    QPushButton* byTime = Button(this, "Sort according to the file time");
    QPushButton* byName = Button(this, "Sort alphabetically");
    m_Up = Button(this, "Move Up");
    m_Down = Button(this, "Move Down");
    for (QPushButton* b : {byTime, byName, m_Up, m_Down})
        side->addWidget(b);
    side->addStretch();
    row->addLayout(side);
    Body()->addLayout(row);
    Body()->addWidget(new QLabel(QStringLiteral("3) Specify merge options"), this));
    m_ModeGroup = AddRadioRows(this, Body(),
                         {"Each file has start time = 0. Shift all timestamps in second, third etc. files so that the "
                          "data appear contiguous.",
                          "There is no need to shift file timestamps and use gaps between files."});
    m_GapEdit = AddEditRow(this, Body(), "Time Gap between the files (seconds):");
    Body()->addWidget(new QLabel(QStringLiteral("4) Press OK button"), this));
    Page()->BindNumber(m_GapEdit, &m_Gap);
    Page()->BindRadio(m_ModeGroup, &m_Mode);
    connect(select, &QPushButton::clicked, this, &CMergeDlg::OnSelectFiles);
    connect(byTime, &QPushButton::clicked, this, &CMergeDlg::OnSortByTime);
    connect(byName, &QPushButton::clicked, this, &CMergeDlg::OnSortByName);
    connect(m_Up, &QPushButton::clicked, this, &CMergeDlg::OnMoveUp);
    connect(m_Down, &QPushButton::clicked, this, &CMergeDlg::OnMoveDown);
    // idClicked comes from user clicks only, not from a mode set by code, which is why
    // OnInitDialog sets the state of the gap field itself.
    connect(m_ModeGroup, &QButtonGroup::idClicked, this, &CMergeDlg::OnShiftModeChanged);
    connect(m_List, &QListWidget::itemSelectionChanged, this, &CMergeDlg::OnSelectionChanged);
}

void CMergeDlg::OnInitDialog()
{
    // Nothing is selected yet, so there is no entry to move; OnSelectionChanged enables both
    // buttons later.
    m_Up->setEnabled(false);
    m_Down->setEnabled(false);
    // The same test as in OnShiftModeChanged. Mode 1 uses the gaps between the files and needs no
    // entry; the initial -1 leaves the field enabled.
    m_GapEdit->setEnabled(m_Mode != 1);
}

std::vector<std::string> CMergeDlg::ListedFiles() const
{
    std::vector<std::string> files;
    for (int i = 0; i < m_List->count(); ++i)
        files.push_back(m_List->item(i)->text().toStdString());
    return files;
}

// Rebuilds the whole list, which drops the old selection. A row outside the list, such as the
// default -1, selects nothing.
void CMergeDlg::SetListedFiles(const std::vector<std::string>& files, int selected)
{
    m_List->ResetContent();
    for (const std::string& file : files)
        m_List->AddString(QString::fromStdString(file));
    if (selected >= 0 && selected < m_List->count())
        m_List->setCurrentRow(selected);
    // Called directly because the widget need not send a selection signal, for example when an
    // empty list is refilled without a selected row.
    OnSelectionChanged();
}

// Looks only at whether something is selected, not where. Move Up stays enabled on the top row,
// and the result of MoveListEntry decides there.
void CMergeDlg::OnSelectionChanged()
{
    const bool selected = !m_List->selectedItems().isEmpty();
    m_Up->setEnabled(selected);
    m_Down->setEnabled(selected);
}

// A new choice replaces the listed files and does not add to them; leaving the file dialog without
// one keeps the list.
void CMergeDlg::OnSelectFiles()
{
    UpdateData(true);
    CFileDialogEx dialog(1, std::string(), std::string(), CFileDialogEx::kOpenFlags | CFileDialogEx::kAllowMultiSelect,
                         "All Files (*.*)|*.*||", this);
    if (dialog.DoModal() != 1)
        return;
    std::vector<std::string> found;
    for (const std::string& path : dialog.GetPathNames()) {
        std::error_code error;
        // The error_code overload reports a failure without throwing. A path that cannot be
        // confirmed is left out without a message, so the list can end up shorter than the choice,
        // or empty.
        if (std::filesystem::exists(path, error))
            found.push_back(path);
    }
    SetListedFiles(found);
}

void CMergeDlg::OnSortByTime()
{
    std::vector<std::string> files = ListedFiles();
    // The callback returns false when a file's time cannot be read and leaves modified alone, so
    // the sort can tell such a file from one with a real time.
    SortFilesByTime(files, [](const std::string& path, int64_t& modified) {
        std::error_code error;
        const auto time = std::filesystem::last_write_time(path, error);
        if (error)
            return false;
        // Ticks of the file clock, whose epoch depends on the library: good for comparing files
        // with each other, not for showing as a date.
        modified = static_cast<int64_t>(time.time_since_epoch().count());
        return true;
    });
    SetListedFiles(files);
}

void CMergeDlg::OnSortByName()
{
    std::vector<std::string> files = ListedFiles();
    SortFilesByName(files);
    SetListedFiles(files);
}

// Moves the current row and keeps it selected, so repeated clicks carry one file along: from row 2
// it goes to row 1, then to row 0. When MoveListEntry returns false, the list is not rebuilt and
// the selection stays.
void CMergeDlg::OnMoveUp()
{
    std::vector<std::string> files = ListedFiles();
    const int row = m_List->currentRow();
    if (MoveListEntry(files, row, true))
        SetListedFiles(files, row - 1);
}

void CMergeDlg::OnMoveDown()
{
    std::vector<std::string> files = ListedFiles();
    // Read before SetListedFiles clears the list, since the row to select afterwards is counted
    // from it.
    const int row = m_List->currentRow();
    if (MoveListEntry(files, row, false))
        SetListedFiles(files, row + 1);
}

void CMergeDlg::OnShiftModeChanged()
{
    // m_Mode still holds the former choice when the click arrives, so it has to be read before the
    // test. Disabling the field does not clear its number.
    UpdateData(true);
    m_GapEdit->setEnabled(m_Mode != 1);
}

// The only place that writes m_Files, so Cancel leaves it unchanged. An empty list is accepted too
// and gives an empty m_Files.
bool CMergeDlg::OnOK()
{
    m_Files = ListedFiles();
    return true;
}
