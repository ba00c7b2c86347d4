#include "dialogs/MarkerDialogs.h"

#include "dialogs/FileDialogEx.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "document/VariableDialogRules.h"
#include "platform/Format.h"
#include "platform/gui/MessageBox.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <fstream>
#include <map>

namespace {

QLabel* Note(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

// ---- Split Marker Variable

// The value table stands in for the split grid of the grid kit until it is
// part of the program: it lists a field's values with their counts and a
// check mark each.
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
    m_Values = new QTableWidget(0, 2, this);
    m_Values->setHorizontalHeaderLabels({QStringLiteral("Value"), QStringLiteral("Count")});
    m_Values->horizontalHeader()->setStretchLastSection(true);
    m_Values->setMinimumHeight(160);
    Body()->addWidget(m_Values);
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
    Body()->addWidget(Note(QStringLiteral("The new event names are generated as: MarkerName_FieldName_value. You may "
                                          "want to use shorter names than the names used in the data file."),
                           this));
    Page()->BindChoice(m_MarkerList, &m_Marker);
    Page()->BindChoice(m_FieldList, &m_Field);
    Page()->BindText(markerName, &m_MarkerName);
    Page()->BindText(fieldName, &m_FieldName);
    connect(m_MarkerList, qOverload<int>(&QComboBox::activated), this, [this] { OnMarkerChanged(); });
    connect(m_FieldList, qOverload<int>(&QComboBox::activated), this, [this] { OnFieldChanged(); });
    connect(selectAll, &QPushButton::clicked, this, [this] { CheckAll(1); });
    connect(deselectAll, &QPushButton::clicked, this, [this] { CheckAll(0); });
}

CPar* CSplitDlg::ChosenMarker() const
{
    if (!m_pDoc || m_Marker < 0 || m_Marker >= static_cast<int>(m_pDoc->m_Markers.size()))
        return nullptr;
    return m_pDoc->m_Markers[static_cast<size_t>(m_Marker)];
}

void CSplitDlg::OnInitDialog()
{
    if (!m_pDoc || m_pDoc->m_Markers.empty())
        return;
    for (CPar* marker : m_pDoc->m_Markers)
        m_MarkerList->addItem(QString::fromStdString(marker->GetDisplayName()));
    m_Marker = 0;
    CPar* marker = ChosenMarker();
    for (CPar* field : marker->m_SubValues)
        m_FieldList->addItem(QString::fromStdString(field->m_Name));
    m_Field = marker->m_SubValues.empty() ? -1 : 0;
    m_MarkerName = marker->m_Name;
    m_FieldName = marker->m_SubValues.size() == 1 || marker->m_SubValues.empty() ? std::string()
                                                                                  : marker->m_SubValues[0]->m_Name;
    CollectValues();
}

void CSplitDlg::OnMarkerChanged()
{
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
    CollectValues();
    UpdateData(false);
}

void CSplitDlg::OnFieldChanged()
{
    UpdateData(true);
    CPar* marker = ChosenMarker();
    if (marker && m_Field >= 0 && m_Field < static_cast<int>(marker->m_SubValues.size()))
        m_FieldName = marker->m_SubValues[static_cast<size_t>(m_Field)]->m_Name;
    CollectValues();
    UpdateData(false);
}

void CSplitDlg::CollectValues()
{
    m_Values->setRowCount(0);
    CPar* marker = ChosenMarker();
    if (!marker || m_Field < 0 || m_Field >= static_cast<int>(marker->m_SubValues.size()))
        return;
    std::map<std::string, int> counts;
    for (const std::string& value : marker->m_SubValues[static_cast<size_t>(m_Field)]->m_Strings)
        ++counts[value];
    m_Values->setRowCount(static_cast<int>(counts.size()));
    int row = 0;
    for (const auto& [value, count] : counts) {
        auto* cell = new QTableWidgetItem(QString::fromStdString(value));
        cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        cell->setCheckState(Qt::Unchecked);
        m_Values->setItem(row, 0, cell);
        auto* n = new QTableWidgetItem(QString::number(count));
        n->setFlags(Qt::ItemIsEnabled);
        m_Values->setItem(row, 1, n);
        ++row;
    }
}

void CSplitDlg::CheckAll(int check)
{
    for (int row = 0; row < m_Values->rowCount(); ++row)
        if (QTableWidgetItem* cell = m_Values->item(row, 0))
            cell->setCheckState(check ? Qt::Checked : Qt::Unchecked);
}

bool CSplitDlg::OnOK()
{
    CPar* marker = ChosenMarker();
    if (!marker || m_Field < 0 || m_Field >= static_cast<int>(marker->m_SubValues.size()))
        return true;
    const CPar* field = marker->m_SubValues[static_cast<size_t>(m_Field)];
    ParList events;
    for (int row = 0; row < m_Values->rowCount(); ++row) {
        QTableWidgetItem* cell = m_Values->item(row, 0);
        if (!cell || cell->checkState() != Qt::Checked)
            continue;
        const std::string value = cell->text().toStdString();
        auto* event = new CPar((m_MarkerName + "_" + m_FieldName + "_" + value).c_str(), PAR_TIMESTAMPS);
        for (size_t i = 0; i < marker->m_Timestamps.size() && i < field->m_Strings.size(); ++i)
            if (field->m_Strings[i] == value)
                event->m_Timestamps.push_back(marker->m_Timestamps[i]);
        events.push_back(event);
    }
    if (!events.empty())
        m_pDoc->AddVariables(events, 1);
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
    const std::string message = ::ExtractFromCinePlexMarker(*m_pDoc, *marker);
    if (!message.empty())
        QelMessageBox(this, kIconExclamation, message);
    return message.empty();
}

bool CExtractPosDataDlg::ExtractFromStrobedEvent(CPar* marker)
{
    const std::string message = ::ExtractFromStrobedEvent(*m_pDoc, *marker);
    if (!message.empty())
        QelMessageBox(this, kIconExclamation, message);
    return message.empty();
}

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

// The position table stands in for the position grid of the grid kit until
// it is part of the program: one row per neuron with its X and Y.
CPosDlg::CPosDlg(QWidget* parent) : CFieldDialog(QStringLiteral("Set Neuron Positions"), parent)
{
    setObjectName(QStringLiteral("CPosDlg"));
    Body()->addWidget(Note(QStringLiteral("Please specify positions of neurons using 0 to 100.0 range for both X and Y"),
                           this));
    Body()->addWidget(Note(QStringLiteral("Negative X or Y means that the neuron will not be used in the animation "
                                          "view."),
                           this));
    Body()->addWidget(new QLabel(QStringLiteral("Parameter Values"), this));
    m_Table = new QTableWidget(0, 3, this);
    m_Table->setHorizontalHeaderLabels({QStringLiteral("Neuron"), QStringLiteral("X"), QStringLiteral("Y")});
    m_Table->setMinimumHeight(180);
    Body()->addWidget(m_Table);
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
    Page()->BindInteger(m_EditX, &m_NX, DdxRange(1, 1000));
    Page()->BindInteger(m_EditY, &m_NY, DdxRange(1, 1000));
    connect(fill, &QPushButton::clicked, this, &CPosDlg::OnFillGrid);
    connect(load, &QPushButton::clicked, this, &CPosDlg::OnLoadCoordinates);
}

void CPosDlg::OnInitDialog() { FillTable(); }

void CPosDlg::FillTable()
{
    m_Table->setRowCount(0);
    if (!m_pDoc)
        return;
    m_Table->setRowCount(static_cast<int>(m_pDoc->m_Neurons.size()));
    int row = 0;
    for (CPar* neuron : m_pDoc->m_Neurons) {
        auto* name = new QTableWidgetItem(QString::fromStdString(neuron->m_Name));
        name->setFlags(Qt::ItemIsEnabled);
        m_Table->setItem(row, 0, name);
        m_Table->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(FormatDdxNumber(neuron->m_X))));
        m_Table->setItem(row, 2, new QTableWidgetItem(QString::fromStdString(FormatDdxNumber(neuron->m_Y))));
        ++row;
    }
}

void CPosDlg::OnFillGrid()
{
    if (!UpdateData(true))
        return;
    // Neurons in rows of nx, spread over 0..100 with a margin of half a step.
    for (int row = 0; row < m_Table->rowCount(); ++row) {
        const int i = row % (m_NX * m_NY);
        const double x = 100.0 * ((i % m_NX) + 0.5) / m_NX;
        const double y = 100.0 * ((i / m_NX) + 0.5) / m_NY;
        m_Table->item(row, 1)->setText(QString::fromStdString(FormatDdxNumber(x)));
        m_Table->item(row, 2)->setText(QString::fromStdString(FormatDdxNumber(y)));
    }
}

bool CPosDlg::LoadCoordinates(const std::string& path)
{
    std::ifstream in(path);
    if (!in) {
        QelMessageBox(this, kIconExclamation, FormatString("Unable to open file %s", path.c_str()));
        return false;
    }
    ApplyCoordinateRecords(*m_pDoc, ReadCoordinateRecords(in));
    FillTable();
    return true;
}

void CPosDlg::OnLoadCoordinates()
{
    CFileDialogEx dialog(1, std::string(), std::string(), CFileDialogEx::kOpenFlags,
                         "Text Files (*.txt)|*.txt|All files (*.*)|*.*||", this);
    if (dialog.DoModal() == 1 && m_pDoc)
        LoadCoordinates(dialog.GetPathName());
}

bool CPosDlg::OnOK()
{
    if (!m_pDoc)
        return true;
    for (int row = 0; row < m_Table->rowCount() && row < static_cast<int>(m_pDoc->m_Neurons.size()); ++row) {
        CPar* neuron = m_pDoc->m_Neurons[static_cast<size_t>(row)];
        double x = neuron->m_X, y = neuron->m_Y;
        if (ParseDdxNumber(m_Table->item(row, 1)->text().toStdString(), x))
            neuron->m_X = x;
        if (ParseDdxNumber(m_Table->item(row, 2)->text().toStdString(), y))
            neuron->m_Y = y;
    }
    m_pDoc->SetModifiedFlag(true);
    return true;
}
