#include "dialogs/VariableDialogs.h"

#include "document/Par.h"
#include "document/QelDoc.h"
#include "document/VariableDialogRules.h"
#include "platform/Format.h"
#include "platform/gui/MessageBox.h"

#include <algorithm>

#include <QCheckBox>
#include <QGridLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

// ---- Rename Variable

CNewVarNameDlg::CNewVarNameDlg(QWidget* parent) : CFieldDialog(QStringLiteral("Rename Variable"), parent)
{
    setObjectName(QStringLiteral("CNewVarNameDlg"));
    Body()->addWidget(new QLabel(QStringLiteral("New Variable Name:"), this));
    m_Edit = new QLineEdit(this);
    m_Edit->setMaxLength(kMaxRenameLength + 1);
    m_Edit->setMinimumWidth(260);
    Body()->addWidget(m_Edit);
    auto* note = new QLabel(QStringLiteral("Variable name should be shorter than 32 characters, contain only letters, "
                                           "digits and underscore character and start with letter or underscore."),
                            this);
    note->setWordWrap(true);
    Body()->addWidget(note);
    Page()->BindText(m_Edit, &m_Name);
}

bool CNewVarNameDlg::OnOK()
{
    if (!m_pDoc)
        return true;
    const std::string message = CheckNewVarName(*m_pDoc, m_pVar, m_Name);
    if (message.empty())
        return true;
    QelMessageBox(this, kIconExclamation, message);
    m_Edit->setFocus(Qt::OtherFocusReason);
    return false;
}

// ---- New Variable Name (collision)

CUniqNameDlg::CUniqNameDlg(QWidget* parent) : CFieldDialog(QStringLiteral("New Variable Name"), parent)
{
    setObjectName(QStringLiteral("CUniqNameDlg"));
    Body()->addWidget(new QLabel(QStringLiteral("A variable with the name"), this));
    auto* name = new QLineEdit(this);
    name->setEnabled(false);
    Body()->addWidget(name);
    Body()->addWidget(new QLabel(QStringLiteral("already exists"), this));
    Body()->addWidget(new QLabel(QStringLiteral("Please provide a unique name in the 'Result Name' edit control"), this));
    m_Box = new QCheckBox(
        QStringLiteral("I want Velmora to generate a unique name for me if there is a name collision"), this);
    Body()->addWidget(m_Box);
    UseCloseButton();
    Page()->BindCheck(m_Box, &m_Generate);
    Page()->BindText(name, &m_Name);
}

void CUniqNameDlg::reject()
{
    // The caller stores the box however the dialog is left.
    UpdateData(true);
    QDialog::reject();
}

// ---- Copy Selected Variables

CCopyVarsDlg::CCopyVarsDlg(QWidget* parent) : CFieldDialog(QStringLiteral("Copy Selected Variables"), parent)
{
    setObjectName(QStringLiteral("CCopyVarsDlg"));
    Body()->addWidget(new QLabel(QStringLiteral("Copy selected variables to the file:"), this));
    m_List = new QComboBox(this);
    m_List->setMinimumWidth(360);
    Body()->addWidget(m_List);
    Page()->BindChoice(m_List, &m_Index);
}

std::vector<CQelDoc*> CCopyVarsDlg::Targets() const
{
    std::vector<CQelDoc*> targets;
    for (CQelDoc* doc : m_Documents)
        if (doc && doc != m_pSourceDoc)
            targets.push_back(doc);
    return targets;
}

void CCopyVarsDlg::OnInitDialog()
{
    if (!m_pSourceDoc)
        return;
    for (CQelDoc* doc : Targets())
        m_List->addItem(QString::fromStdString(doc->GetPathName().empty() ? doc->GetTitle() : doc->GetPathName()));
}

// ---- Delete Variables

CDelVarsDlg::CDelVarsDlg(QWidget* parent) : CFieldDialog(QStringLiteral("Delete Variables"), parent)
{
    setObjectName(QStringLiteral("CDelVarsDlg"));
    Body()->addWidget(new QLabel(QStringLiteral("Select the variables you would like to delete:"), this));
    m_List = new QListWidget(this);
    m_List->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_List->setMinimumSize(300, 260);
    Body()->addWidget(m_List);
    OkButton()->setText(QStringLiteral("Delete Selected Variables"));
}

void CDelVarsDlg::OnInitDialog()
{
    if (!m_pDoc)
        return;
    for (CPar* var : m_pDoc->m_AllVars) {
        auto* item = new QListWidgetItem(QString::fromStdString(var->GetDisplayName()), m_List);
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(var)));
    }
}

bool CDelVarsDlg::OnOK()
{
    const QList<QListWidgetItem*> chosen = m_List->selectedItems();
    if (!m_pDoc || chosen.isEmpty())
        return true;
    for (QListWidgetItem* item : chosen) {
        auto* var = static_cast<CPar*>(item->data(Qt::UserRole).value<void*>());
        if (m_pDoc->HasVariable(var))
            var->m_Selected = -1;
    }
    m_pDoc->DeleteMarkedVariables(nullptr);
    return true;
}

// ---- Create New Interval Variable

// The table stands in for the interval grid of the grid kit until it is part
// of the program.
CNewIntDlg::CNewIntDlg(QWidget* parent) : CFieldDialog(QStringLiteral("Create New Interval Variable"), parent)
{
    setObjectName(QStringLiteral("CNewIntDlg"));
    auto* form = new QGridLayout;
    Body()->addLayout(form);
    form->addWidget(new QLabel(QStringLiteral("Interval Variable Name:"), this), 0, 0);
    auto* name = new QLineEdit(this);
    form->addWidget(name, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("Experiment Session End:"), this), 1, 0);
    auto* end = new QLineEdit(this);
    end->setEnabled(false);
    form->addWidget(end, 1, 1);
    Body()->addWidget(new QLabel(QStringLiteral("Parameter Values"), this));
    m_Table = new QTableWidget(100, 2, this);
    m_Table->setHorizontalHeaderLabels({QStringLiteral("Start (sec)"), QStringLiteral("End (sec)")});
    m_Table->setMinimumHeight(200);
    Body()->addWidget(m_Table);
    auto* note = new QLabel(QStringLiteral("Note: If you use Paste in the grid below, you can paste up to  1000 "
                                           "intervals. "),
                            this);
    note->setWordWrap(true);
    Body()->addWidget(note);
    auto* more = new QLabel(QStringLiteral("If you need to paste more than 1000 intervals, please go to the Intervals "
                                           "sheet of the Data window and select Edit | Paste menu command."),
                            this);
    more->setWordWrap(true);
    Body()->addWidget(more);
    Page()->BindText(name, &m_Name);
    Page()->BindNumber(end, &m_EndTime);
}

void CNewIntDlg::OnInitDialog()
{
    m_Name = "Int1";
    if (m_pDoc)
        m_EndTime = m_pDoc->TicksToSeconds(m_pDoc->GetEndTick());
}

bool CNewIntDlg::OnOK()
{
    if (!m_pDoc)
        return true;
    std::vector<std::pair<int32_t, int32_t>> intervals;
    for (int row = 0; row < m_Table->rowCount(); ++row) {
        double values[2] = {0.0, 0.0};
        int filled = 0;
        for (int col = 0; col < 2; ++col) {
            QTableWidgetItem* cell = m_Table->item(row, col);
            const std::string text = cell ? cell->text().trimmed().toStdString() : std::string();
            if (text.empty())
                continue;
            if (!ParseDdxNumber(text, values[col])) {
                QelMessageBox(this, kIconExclamation,
                              FormatString("Unable to convert '%s' (row %d) to number.", text.c_str(), row + 1));
                return false;
            }
            ++filled;
        }
        if (filled == 0)
            continue;
        if (filled == 1 || values[1] < values[0]) {
            QelMessageBox(this, kIconExclamation,
                          FormatString("Row %d: an interval needs a start and an end not before it.", row + 1));
            return false;
        }
        intervals.emplace_back(m_pDoc->SecondsToTicks(values[0]), m_pDoc->SecondsToTicks(values[1]));
    }
    std::sort(intervals.begin(), intervals.end());
    for (size_t i = 1; i < intervals.size(); ++i)
        if (intervals[i].first < intervals[i - 1].second) {
            QelMessageBox(this, kIconExclamation, "Intervals should not overlap.");
            return false;
        }
    auto* var = new CPar(m_Name.c_str(), PAR_INTERVALS);
    var->m_Value = m_pDoc->GetTimestampFrequency();
    for (const auto& [start, end] : intervals) {
        var->m_Timestamps.push_back(start);
        var->m_Ends.push_back(end);
    }
    m_pNewVar = var;
    return true;
}

// ---- Add Population Vector

// The table stands in for the population grid of the grid kit until it is
// part of the program.
CAddPopDlg::CAddPopDlg(QWidget* parent) : CFieldDialog(QStringLiteral("Add Population Vector"), parent)
{
    setObjectName(QStringLiteral("CAddPopDlg"));
    Body()->addWidget(new QLabel(QStringLiteral("New Population Vector Name:"), this));
    auto* name = new QLineEdit(this);
    Body()->addWidget(name);
    Body()->addWidget(new QLabel(QStringLiteral("Parameter Values"), this));
    m_Table = new QTableWidget(0, 2, this);
    m_Table->setHorizontalHeaderLabels({QStringLiteral("Variable"), QStringLiteral("Weight")});
    m_Table->setMinimumHeight(200);
    Body()->addWidget(m_Table);
    const struct {
        const char* text;
        bool selected;
        bool average;
    } fills[] = {{"Average of All Neurons", false, true},
                 {"Sum of All Neurons", false, false},
                 {"Average of Selected Neurons and Events", true, true},
                 {"Sum of Selected Neurons and Events", true, false}};
    auto* grid = new QGridLayout;
    Body()->addLayout(grid);
    int i = 0;
    for (const auto& f : fills) {
        auto* button = new QPushButton(QString::fromLatin1(f.text), this);
        button->setAutoDefault(false);
        grid->addWidget(button, i / 2, i % 2);
        connect(button, &QPushButton::clicked, this, [this, f] { Fill(f.selected, f.average); });
        ++i;
    }
    Page()->BindText(name, &m_Name);
}

void CAddPopDlg::OnInitDialog()
{
    if (!m_pDoc)
        return;
    const int n = m_pDoc->GetTimestampVarCount();
    m_Table->setRowCount(n);
    for (int row = 0; row < n; ++row) {
        CPar* var = m_pDoc->GetTimestampVar(row);
        auto* label = new QTableWidgetItem(QString::fromStdString(var ? var->m_Name : std::string()));
        label->setFlags(Qt::ItemIsEnabled);
        m_Table->setItem(row, 0, label);
        m_Table->setItem(row, 1, new QTableWidgetItem(QStringLiteral("0")));
    }
}

void CAddPopDlg::Fill(bool selectedOnly, bool average)
{
    if (!m_pDoc)
        return;
    std::vector<int> members;
    for (int row = 0; row < m_Table->rowCount(); ++row) {
        CPar* var = m_pDoc->GetTimestampVar(row);
        const bool take = var && (selectedOnly ? var->m_Selected > 0 : var->m_IsNeuron != 0 ||
                                                                          m_pDoc->GetVariableKind(var) == VARKIND_NEURON);
        if (take)
            members.push_back(row);
    }
    const double weight = average && !members.empty() ? 1.0 / static_cast<double>(members.size()) : 1.0;
    for (int row = 0; row < m_Table->rowCount(); ++row)
        m_Table->item(row, 1)->setText(QStringLiteral("0"));
    for (int row : members)
        m_Table->item(row, 1)->setText(QString::fromStdString(FormatDdxNumber(weight)));
}

bool CAddPopDlg::OnOK()
{
    auto* vector = new CPar(m_Name.c_str(), PAR_POPVECTOR);
    for (int row = 0; row < m_Table->rowCount(); ++row) {
        double w = 0.0;
        const std::string text = m_Table->item(row, 1) ? m_Table->item(row, 1)->text().toStdString() : std::string();
        if (!text.empty() && !ParseDdxNumber(text, w)) {
            delete vector;
            QelMessageBox(this, kIconExclamation,
                          FormatString("Unable to convert '%s' (row %d) to number.", text.c_str(), row + 1));
            return false;
        }
        vector->m_Values.push_back(w);
    }
    // The document makes an empty name valid.
    vector->m_Name = m_Name;
    m_pNewVar = vector;
    return true;
}
