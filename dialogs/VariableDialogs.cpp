/*
 * Holds four dialogs that rename, delete and create variables of a document. Each constructor
 * builds the controls; where fields are bound to members, the methods work with those members
 * instead of the widgets. OnInitDialog loads what depends on m_pDoc, so the caller has to set that
 * pointer beforehand. OnOK does the checking or the work and returns false when the input is
 * refused. New variables are left in m_pNewVar and are not added to the document here.
 */
#include "dialogs/VariableDialogs.h"

#include "document/Par.h"
#include "document/QelDoc.h"
#include "models/VariableDialogRules.h"
#include "platform/Format.h"
#include "widgets/grids/IntGrid.h"
#include "widgets/grids/PopGrid.h"
#include "qtplatform/MessageBox.h"

#include <algorithm>

#include <QCheckBox>
#include <QGridLayout>
#include <QPushButton>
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
    // Leaves room for one character over the limit, so that a name that is too long can reach the
    // check in OnOK instead of being cut off silently while typing.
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

// Only checks the name; the accepted text stays in m_Name for the caller to use. Without a
// document there is nothing to check against, and the name passes.
bool CNewVarNameDlg::OnOK()
{
    if (!m_pDoc)
        return true;
    const std::string message = CheckNewVarName(*m_pDoc, m_pVar, m_Name);
    // An empty message means the name is acceptable; any other text is shown to the user as the
    // reason for refusing it.
    if (message.empty())
        return true;
    QelMessageBox(this, kIconExclamation, message);
    m_Edit->setFocus(Qt::OtherFocusReason);
    return false;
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
    // Creating an item with the list as parent also appends it and gives the list ownership.
    for (CPar* var : m_pDoc->m_AllVars) {
        auto* item = new QListWidgetItem(QString::fromStdString(var->GetDisplayName()), m_List);
        // The pointer is stored with the item because display names need not be unique. It travels
        // as void*, which QVariant takes without registering a type.
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(var)));
    }
}

bool CDelVarsDlg::OnOK()
{
    const QList<QListWidgetItem*> chosen = m_List->selectedItems();
    // OK with nothing selected closes the dialog and deletes nothing.
    if (!m_pDoc || chosen.isEmpty())
        return true;
    for (QListWidgetItem* item : chosen) {
        auto* var = static_cast<CPar*>(item->data(Qt::UserRole).value<void*>());
        // The pointers date from when the list was filled, so each is looked up in the document
        // before it is followed. The -1 is the mark that the deletion below goes by.
        if (m_pDoc->HasVariable(var))
            var->m_Selected = -1;
    }
    // Deletes in one call after the loop, so no variable disappears while stored pointers are
    // still being read.
    m_pDoc->DeleteMarkedVariables(nullptr);
    return true;
}

// ---- Create New Interval Variable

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
    // Shows the end of the session for reference only; the value comes from m_EndTime through the
    // binding below.
    end->setEnabled(false);
    form->addWidget(end, 1, 1);
    Body()->addWidget(new QLabel(QStringLiteral("Parameter Values"), this));
    m_Grid = new CIntGrid(this);
    m_Grid->setMinimumHeight(220);
    Body()->addWidget(m_Grid);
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
    if (m_pDoc) {
        // The end is kept in ticks by the document and converted to seconds for display.
        m_EndTime = m_pDoc->TicksToSeconds(m_pDoc->GetEndTick());
        // Set before Initialize, so the grid has the document's frequency from the start. Without
        // a document it keeps its own value.
        m_Grid->m_dTimestampFrequency = m_pDoc->GetTimestampFrequency();
    }
    m_Grid->Initialize(0);
}

bool CNewIntDlg::OnOK()
{
    // The grid reports unconvertible cells and overlapping intervals itself.
    CPar* var = m_Grid->ReadIntervals();
    // A null result means the grid has refused its contents, so no variable is handed over and
    // m_pNewVar stays as it was.
    if (!var)
        return false;
    var->m_Name = m_Name;
    m_pNewVar = var;
    return true;
}

// ---- Add Population Vector

CAddPopDlg::CAddPopDlg(QWidget* parent) : CFieldDialog(QStringLiteral("Add Population Vector"), parent)
{
    setObjectName(QStringLiteral("CAddPopDlg"));
    Body()->addWidget(new QLabel(QStringLiteral("New Population Vector Name:"), this));
    auto* name = new QLineEdit(this);
    Body()->addWidget(name);
    Body()->addWidget(new QLabel(QStringLiteral("Parameter Values"), this));
    m_Grid = new CPopGrid(this);
    m_Grid->setMinimumHeight(220);
    Body()->addWidget(m_Grid);
    // Pairs each caption with the grid method it runs, so another fill needs only one more row
    // here.
    const struct {
        const char* text;
        void (CPopGrid::*fill)();
    } fills[] = {{"Average of All Neurons", &CPopGrid::FillAverageOfAllNeurons},
                 {"Sum of All Neurons", &CPopGrid::FillSumOfAllNeurons},
                 {"Average of Selected Neurons and Events", &CPopGrid::FillAverageOfSelected},
                 {"Sum of Selected Neurons and Events", &CPopGrid::FillSumOfSelected}};
    auto* grid = new QGridLayout;
    Body()->addLayout(grid);
    int i = 0;
    for (const auto& f : fills) {
        auto* button = new QPushButton(QString::fromLatin1(f.text), this);
        // Keeps Enter in the name field from pressing a fill button and overwriting the weights.
        button->setAutoDefault(false);
        // Two buttons to a row: index 2, "Average of Selected Neurons and Events", lands in row 1,
        // column 0.
        grid->addWidget(button, i / 2, i % 2);
        // The member pointer is copied into the lambda because the table is local and gone by the
        // time a button is clicked.
        connect(button, &QPushButton::clicked, this, [this, fill = f.fill] { (m_Grid->*fill)(); });
        ++i;
    }
    Page()->BindText(name, &m_Name);
}

void CAddPopDlg::OnInitDialog()
{
    // The grid needs its document before Initialize, which takes no argument of its own.
    m_Grid->m_pDoc = m_pDoc;
    m_Grid->Initialize();
}

bool CAddPopDlg::OnOK()
{
    CPar* vector = m_Grid->ReadWeights();
    // Null means the weights could not be read, and the dialog then has no vector to name or hand
    // over.
    if (!vector)
        return false;
    // The document makes an empty name valid.
    vector->m_Name = m_Name;
    m_pNewVar = vector;
    return true;
}
