/*
 * Holds three dialogs that work on the markers or neurons of the document in m_pDoc, which the
 * caller sets before the dialog is shown. Each constructor builds the controls and binds them to
 * members, OnInitDialog fills them from the document, and OnOK carries out the work.
 * UpdateData(true) brings the controls into the members and UpdateData(false) goes the other way,
 * so handlers read first and write last. Combo box rows double as indices into the document's
 * vectors, so lists must be filled in the vectors' order.
 */
#include "dialogs/MarkerDialogs.h"

#include "dialogs/FileDialogEx.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "models/VariableDialogRules.h"
#include "platform/Format.h"
#include "platform/RegularFile.h"
#include "qtplatform/MessageBox.h"
#include "widgets/grids/PosGrid.h"
#include "widgets/grids/SplitGrid.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <fstream>

namespace {

QLabel* Note(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

// ---- Split Marker Variable

CSplitDlg::CSplitDlg(QWidget* parent) : CFieldDialog(QStringLiteral("Split Marker Variable"), parent)
{
    setObjectName(QStringLiteral("CSplitDlg"));
    Body()->addWidget(Note(QStringLiteral("Velmora will split selected marker variable into multiple event variables "
                                          "according to the value of the selected field."),
                           this));
    auto* grid = new QGridLayout;
    Body()->addLayout(grid);
    grid->addWidget(new QLabel(QStringLiteral("Select the Marker Variable:"), this), 0, 0);
    m_MarkerList = new QComboBox(this);
    grid->addWidget(m_MarkerList, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Select the Field:"), this), 1, 0);
    m_FieldList = new QComboBox(this);
    grid->addWidget(m_FieldList, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Use Marker Name:"), this), 2, 0);
    auto* markerName = new QLineEdit(this);
    grid->addWidget(markerName, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Use Field Name:"), this), 3, 0);
    auto* fieldName = new QLineEdit(this);
    grid->addWidget(fieldName, 3, 1);
    Body()->addWidget(new QLabel(QStringLiteral("Field Values and Their Counts"), this));
    m_Grid = new CSplitGrid(this);
    m_Grid->setMinimumHeight(180);
    Body()->addWidget(m_Grid);
    auto* selectAll = new QPushButton(QStringLiteral("Select All"), this);
    auto* deselectAll = new QPushButton(QStringLiteral("Deselect All"), this);
    selectAll->setAutoDefault(false);
    deselectAll->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(selectAll);
    buttons->addWidget(deselectAll);
    Body()->addLayout(buttons);
    Body()->addWidget(Note(QStringLiteral("For each of the field values with the check mark, the new event will be "
                                          "created."),
                           this));
    Body()->addWidget(Note(QStringLiteral("To select or deselect multiple values, select the cells and press the "
                                          "right mouse button."),
                           this));
    Body()->addWidget(Note(QStringLiteral("The new event names are generated as: MarkerName_FieldName_value. You may "
                                          "want to use shorter names than the names used in the data file."),
                           this));
    // The combo boxes are bound by row number and the edits by text, so m_Marker and m_Field are
    // positions, with -1 for no field.
    Page()->BindChoice(m_MarkerList, &m_Marker);
    Page()->BindChoice(m_FieldList, &m_Field);
    Page()->BindText(markerName, &m_MarkerName);
    Page()->BindText(fieldName, &m_FieldName);
    // The activated signal comes only from the user's choice, not from code, so refilling the
    // lists in the handlers does not call them again.
    connect(m_MarkerList, qOverload<int>(&QComboBox::activated), this, [this] { OnMarkerChanged(); });
    connect(m_FieldList, qOverload<int>(&QComboBox::activated), this, [this] { OnFieldChanged(); });
    connect(selectAll, &QPushButton::clicked, this, [this] { CheckAll(1); });
    connect(deselectAll, &QPushButton::clicked, this, [this] { CheckAll(0); });
}

// Null without a document or when m_Marker is out of range, -1 included. The pointer comes from
// the document's own vector and still belongs to it.
CPar* CSplitDlg::ChosenMarker() const
{
    if (!m_pDoc || m_Marker < 0 || m_Marker >= static_cast<int>(m_pDoc->m_Markers.size()))
        return nullptr;
    return m_pDoc->m_Markers[static_cast<size_t>(m_Marker)];
}

void CSplitDlg::OnInitDialog()
{
    // The grid needs the document before it is initialised, and this happens even when there are
    // no markers to list.
    m_Grid->m_pDoc = m_pDoc;
    m_Grid->Initialize();
    if (!m_pDoc || m_pDoc->m_Markers.empty())
        return;
    for (CPar* marker : m_pDoc->m_Markers)
        m_MarkerList->addItem(QString::fromStdString(marker->GetDisplayName()));
    // There is at least one marker at this point, so row 0 is valid and ChosenMarker cannot return
    // null.
    m_Marker = 0;
    CPar* marker = ChosenMarker();
    for (CPar* field : marker->m_SubValues)
        m_FieldList->addItem(QString::fromStdString(field->m_Name));
    m_Field = marker->m_SubValues.empty() ? -1 : 0;
    m_MarkerName = marker->m_Name;
    // With a single field the field name starts out empty, which makes OnOK leave the field part
    // out of the event names.
    m_FieldName = marker->m_SubValues.size() > 1 ? marker->m_SubValues[0]->m_Name : std::string();
    m_Grid->m_nMarker = 0;
    m_Grid->m_nField = 0;
    m_Grid->CollectValues();
}

// Rebuilds all that depends on the marker: the field list, the proposed names and the value
// counts. The field goes back to the first one, because the old row number has no meaning for
// another marker.
void CSplitDlg::OnMarkerChanged()
{
    // Has to come first: ChosenMarker works from m_Marker, which holds the previous choice until
    // the controls are read.
    UpdateData(true);
    m_FieldList->clear();
    CPar* marker = ChosenMarker();
    if (!marker)
        return;
    for (CPar* field : marker->m_SubValues)
        m_FieldList->addItem(QString::fromStdString(field->m_Name));
    m_Field = marker->m_SubValues.empty() ? -1 : 0;
    m_MarkerName = marker->m_Name;
    if (!marker->m_SubValues.empty())
        m_FieldName = marker->m_SubValues[0]->m_Name;
    // Both indices are set before CollectValues, so the values are gathered for the new marker and
    // field together.
    m_Grid->m_nMarker = m_Marker;
    m_Grid->m_nField = 0;
    m_Grid->CollectValues();
    // Shows the new names and field row; without it the edits would keep the texts of the previous
    // marker.
    UpdateData(false);
}

// Keeps the marker and its name, gathers the values of the newly chosen field and proposes that
// field's name. The range test covers m_Field being -1 when the marker has no fields.
void CSplitDlg::OnFieldChanged()
{
    UpdateData(true);
    m_Grid->m_nField = m_Field;
    m_Grid->CollectValues();
    CPar* marker = ChosenMarker();
    if (marker && m_Field >= 0 && m_Field < static_cast<int>(marker->m_SubValues.size()))
        m_FieldName = marker->m_SubValues[static_cast<size_t>(m_Field)]->m_Name;
    UpdateData(false);
}

// Pass 1 to check the field values and 0 to uncheck them, as the two buttons do.
void CSplitDlg::CheckAll(int check) { m_Grid->CheckAll(check); }

// Adds the underscore to each part only when the part has text, so an empty name leaves no stray
// separator. Marker name M, field name F and value 3 give M_F_3; with the field name empty the
// parts are "M_" and "", which gives M_3.
bool CSplitDlg::OnOK()
{
    // The grid joins the parts as they are: MarkerName_FieldName_value.
    m_Grid->m_strMarkerPart = m_MarkerName.empty() ? std::string() : m_MarkerName + "_";
    m_Grid->m_strFieldPart = m_FieldName.empty() ? std::string() : m_FieldName + "_";
    m_Grid->SplitMarker();
    return true;
}

// ---- Extract Position Data

CExtractPosDataDlg::CExtractPosDataDlg(QWidget* parent) : CFieldDialog(QStringLiteral("Extract Position Data"), parent)
{
    setObjectName(QStringLiteral("CExtractPosDataDlg"));
    m_Group = new QButtonGroup(this);
    auto* cinePlex =
        new QRadioButton(QStringLiteral("Extract Position Data from Plexon CinePlex Marker Variable:"), this);
    auto* strobed = new QRadioButton(QStringLiteral("Extract Position Data from Plexon Strobed Event:"), this);
    // The ids 0 and 1 are the values m_Choice takes, and UpdateEnabling and OnOK compare against
    // them.
    m_Group->addButton(cinePlex, 0);
    m_Group->addButton(strobed, 1);
    m_CinePlex = new QComboBox(this);
    m_Strobed = new QComboBox(this);
    Body()->addWidget(cinePlex);
    Body()->addWidget(m_CinePlex);
    Body()->addWidget(strobed);
    Body()->addWidget(m_Strobed);
    Page()->BindRadio(m_Group, &m_Choice);
    Page()->BindChoice(m_CinePlex, &m_CinePlexMarker);
    Page()->BindChoice(m_Strobed, &m_StrobedMarker);
    // The click is read into m_Choice first, as UpdateEnabling looks only at that member.
    connect(m_Group, &QButtonGroup::idClicked, this, [this] {
        UpdateData(true);
        UpdateEnabling();
    });
}

void CExtractPosDataDlg::UpdateEnabling()
{
    m_CinePlex->setEnabled(m_Choice == 0);
    m_Strobed->setEnabled(m_Choice == 1);
}

// Both lists get every marker in document order, so a row in either one is an index into
// m_Markers. OnOK relies on this. With no markers both choices become -1, which OnOK refuses.
void CExtractPosDataDlg::OnInitDialog()
{
    if (m_pDoc)
        for (CPar* marker : m_pDoc->m_Markers) {
            m_CinePlex->addItem(QString::fromStdString(marker->m_Name));
            m_Strobed->addItem(QString::fromStdString(marker->m_Name));
        }
    m_CinePlexMarker = m_CinePlex->count() > 0 ? 0 : -1;
    m_StrobedMarker = m_Strobed->count() > 0 ? 0 : -1;
    UpdateEnabling();
}

bool CExtractPosDataDlg::ExtractFromCinePlexMarker(CPar* marker)
{
    // The leading :: reaches the free function of the same name, which this member would otherwise
    // hide. It reports failure through its text: an empty message means success. m_pDoc and marker
    // are dereferenced, so neither may be null.
    const std::string message = ::ExtractFromCinePlexMarker(*m_pDoc, *marker);
    if (!message.empty())
        QelMessageBox(this, kIconExclamation, message);
    return message.empty();
}

bool CExtractPosDataDlg::ExtractFromStrobedEvent(CPar* marker)
{
    // Follows the same rule, an empty message for success, and also passes the strobed-word
    // settings the caller put into m_Plexon.
    const std::string message = ::ExtractFromStrobedEvent(*m_pDoc, *marker, m_Plexon);
    if (!message.empty())
        QelMessageBox(this, kIconExclamation, message);
    return message.empty();
}

// Takes the row from the list that belongs to the checked button, then checks document, choice and
// range in one test before indexing. With 3 markers the rows 0 to 2 pass, while -1 and 3 bring up
// the message. The return value is that of the extraction, so a marker that cannot be used also
// gives false.
bool CExtractPosDataDlg::OnOK()
{
    const int index = m_Choice == 1 ? m_StrobedMarker : m_CinePlexMarker;
    if (!m_pDoc || (m_Choice != 0 && m_Choice != 1) || index < 0 ||
        index >= static_cast<int>(m_pDoc->m_Markers.size())) {
        QelMessageBox(this, kIconExclamation, "Invalid Marker selection.");
        return false;
    }
    CPar* marker = m_pDoc->m_Markers[static_cast<size_t>(index)];
    return m_Choice == 0 ? ExtractFromCinePlexMarker(marker) : ExtractFromStrobedEvent(marker);
}

// ---- Set Neuron Positions

CPosDlg::CPosDlg(QWidget* parent) : CFieldDialog(QStringLiteral("Set Neuron Positions"), parent)
{
    setObjectName(QStringLiteral("CPosDlg"));
    Body()->addWidget(Note(QStringLiteral("Please specify positions of neurons using 0 to 100.0 range for both X and Y"),
                           this));
    Body()->addWidget(Note(QStringLiteral("Negative X or Y means that the neuron will not be used in the animation "
                                          "view."),
                           this));
    Body()->addWidget(new QLabel(QStringLiteral("Parameter Values"), this));
    m_Grid = new CPosGrid(this);
    m_Grid->setMinimumHeight(200);
    Body()->addWidget(m_Grid);
    auto* grid = new QGridLayout;
    Body()->addLayout(grid);
    grid->addWidget(new QLabel(QStringLiteral("Number of Neurons in X Direction:"), this), 0, 0);
    m_EditX = new QLineEdit(this);
    grid->addWidget(m_EditX, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Number of Neurons in Y Direction:"), this), 1, 0);
    m_EditY = new QLineEdit(this);
    grid->addWidget(m_EditY, 1, 1);
    auto* fill = new QPushButton(QStringLiteral("Fill Coordinates for the Specified Grid"), this);
    auto* load = new QPushButton(QStringLiteral("Load Coordinates from a Text File..."), this);
    fill->setAutoDefault(false);
    load->setAutoDefault(false);
    Body()->addWidget(fill);
    Body()->addWidget(load);
    Body()->addWidget(Note(QStringLiteral("Each line in the file should contain 3 items:\nname     X_coord   Y_coord\n"
                                          "separated by spaces or tabs.\nFor example:\ndsp001a   25.  50."),
                           this));
    // Both counts are limited to 1 through 1000, so a successful UpdateData(true) never hands
    // FillGridCoordinates a zero or negative count.
    Page()->BindInteger(m_EditX, &m_NX, DdxRange(1, 1000));
    Page()->BindInteger(m_EditY, &m_NY, DdxRange(1, 1000));
    connect(fill, &QPushButton::clicked, this, &CPosDlg::OnFillGrid);
    connect(load, &QPushButton::clicked, this, &CPosDlg::OnLoadCoordinates);
}

// The document pointer goes in before Initialize, as the grid has no other source for its neurons.
void CPosDlg::OnInitDialog()
{
    m_Grid->m_pDoc = m_pDoc;
    m_Grid->Initialize();
}

void CPosDlg::OnFillGrid()
{
    // A count that is not accepted leaves the grid as it was, instead of filling it from old
    // members.
    if (!UpdateData(true))
        return;
    m_Grid->FillGridCoordinates(m_NX, m_NY);
}

// Needs m_pDoc to be set, since it is dereferenced without a test here; OnLoadCoordinates makes
// that test. Returns false after a message when the path is refused or cannot be opened, and in
// both cases the document is left alone.
bool CPosDlg::LoadCoordinates(const std::string& path)
{
    // This test stands before the stream is created, so a special file is never opened.
    if (IsSpecialFile(path)) {
        QelMessageBox(this, kIconExclamation, NotRegularFileMessage("open", path));
        return false;
    }
    std::ifstream in(path);
    if (!in) {
        QelMessageBox(this, kIconExclamation, FormatString("Unable to open file %s", path.c_str()));
        return false;
    }
    // The records go into the document first and the grid is initialised afterwards; in the
    // opposite order it would not take up the loaded positions.
    ApplyCoordinateRecords(*m_pDoc, ReadCoordinateRecords(in));
    m_Grid->Initialize();
    return true;
}

void CPosDlg::OnLoadCoordinates()
{
    CFileDialogEx dialog(1, std::string(), std::string(), CFileDialogEx::kOpenFlags,
                         "Text Files (*.txt)|*.txt|All files (*.*)|*.*||", this);
    // A result of 1 means that a file was chosen; after Cancel, or without a document, nothing is
    // read.
    if (dialog.DoModal() == 1 && m_pDoc)
        LoadCoordinates(dialog.GetPathName());
}

// Writes the grid's positions and then marks the document as modified, whether or not a value
// differs. Without a document there is nothing to store and the dialog may still close.
bool CPosDlg::OnOK()
{
    if (!m_pDoc)
        return true;
    m_Grid->StorePositions();
    m_pDoc->SetModifiedFlag(true);
    return true;
}
