/*
 * Edits the list of extra events drawn as markers in a perievent raster, one table row per marker
 * with its event, shape and two colours. DoModal calls OnInitDialog, which loads a CMarkersModel
 * from m_pMarkers and puts a Qt table model over it; cell delegates then edit those rows in place.
 * Only accept writes the rows back to m_pMarkers, so Cancel drops the edits. The marker size and
 * redraw flag travel separately, through the bindings of an embedded property page.
 */
#include "dialogs/MarkersDlgGrid.h"

#include "dialogs/OwnerDrawnControls.h"
#include "document/Par.h"
#include "graphics/ColorTables.h"
#include "qtplatform/MessageBox.h"
#include "widgets/MyComboBox.h"
#include "widgets/PropertySheet.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr const char* kNoMarkerVariables = "There are no variables in this file that can be shown as markers.";

// The event column: a drop-down list of the document's events.
class CEventCellDelegate : public QStyledItemDelegate {
public:
    // Keeps a reference to the rows and no copy, so they must exist for as long as cells are
    // edited.
    CEventCellDelegate(const CMarkersModel& rows, QObject* parent) : QStyledItemDelegate(parent), m_Rows(rows) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* combo = new CMyComboBox(parent);
        auto* self = const_cast<CEventCellDelegate*>(this);
        // Emitting commitData makes the view call setModelData while the editor is still open, so
        // the choice need not wait for the cell to lose focus. The const_cast is needed because
        // createEditor is const and the signal is not.
        combo->SetOwner([self, combo](int) { emit self->commitData(combo); });
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const std::string current = index.data(Qt::EditRole).toString().toStdString();
        const auto& events = m_Rows.Events();
        // Stays -1 when the cell's event is not in the document's list; if a name occurs twice,
        // the later position wins.
        int at = -1;
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i] == current) at = static_cast<int>(i);
        static_cast<CMyComboBox*>(editor)->InitForCell(m_Rows.EventChoiceText(), at);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* combo = static_cast<CMyComboBox*>(editor);
        // With nothing chosen the index is -1 and the cell keeps its event, instead of being
        // overwritten with the combo's text.
        if (combo->currentIndex() >= 0) model->setData(index, combo->currentText(), Qt::EditRole);
    }

private:
    const CMarkersModel& m_Rows;
};

// Copies the colour table in order, so a position in the result equals the table index stored in a
// row's border or interior.
std::vector<COLORREF> ColorTableColours()
{
    std::vector<COLORREF> colours;
    for (int i = 0; i < GetColorTableSize(); ++i) colours.push_back(GetTableColor(i));
    return colours;
}

} // namespace

// ---- Table model

CMarkersTableModel::CMarkersTableModel(CMarkersModel& rows, QObject* parent) : QAbstractTableModel(parent), m_Rows(rows)
{
}

int CMarkersTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent means a cell, and cells in a flat table have no children, so the count there
    // is 0.
    return parent.isValid() ? 0 : static_cast<int>(m_Rows.m_Rows.size());
}

int CMarkersTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

// Display and edit roles get the same raw value: text for the event, plain integers for shape and
// colours, which the delegates of those columns turn into pictures.
QVariant CMarkersTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    const CMarkerRow& row = m_Rows.m_Rows[static_cast<size_t>(index.row())];
    switch (index.column()) {
    case 0: return QString::fromStdString(row.event);
    case 1: return row.shape;
    case 2: return row.border;
    case 3: return row.interior;
    default: return {};
    }
}

// Column 0 takes any text, while the other columns take only an integer within their limit. A
// refused value returns false with the row unchanged and no signal sent. Colours are table
// indices, so with a table of 16 entries 15 is stored and 16 is refused.
bool CMarkersTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole) return false;
    CMarkerRow& row = m_Rows.m_Rows[static_cast<size_t>(index.row())];
    if (index.column() == 0) {
        row.event = value.toString().toStdString();
    } else {
        bool ok = false;
        const int v = value.toInt(&ok);
        if (!ok) return false;
        const int limit = index.column() == 1 ? CMarkersModel::kShapeCount : GetColorTableSize() - 1;
        if (v < 0 || v > limit) return false;
        (index.column() == 1 ? row.shape : index.column() == 2 ? row.border : row.interior) = v;
    }
    // Views repaint a cell on this signal; without it the new value would sit in the row unseen.
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags CMarkersTableModel::flags(const QModelIndex& index) const
{
    // The base class does not mark cells as editable, and without this flag the grid's edit
    // triggers would open no editor.
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

QVariant CMarkersTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    static const char* titles[] = {"Event", "Marker Shape", "Border Color", "Interior Color"};
    return section >= 0 && section < 4 ? QString::fromUtf8(titles[section]) : QVariant();
}

// ---- Dialog

CMarkersDlgGrid::CMarkersDlgGrid(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Additional Events in Perievent Raster"));
    resize(560, 420);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Markers"), this));
    m_Grid = new QTableView(this);
    m_Grid->verticalHeader()->hide();
    // Every trigger is on, so a single click or merely moving to a cell opens its editor.
    m_Grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_Grid, 1);

    m_Fields = new CPropertyPage(QString(), this);
    auto* row = new QHBoxLayout(m_Fields);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("Marker size (points):"), m_Fields));
    m_SizeEdit = m_Fields->BindNumber(new QLineEdit(m_Fields), &m_MarkerSize, DdxRange(0, 10000));
    m_SizeEdit->setMaximumWidth(90);
    row->addWidget(m_SizeEdit);
    row->addStretch();
    // The check box is bound through the same page although it sits in the dialog's own layout, so
    // one UpdateData call covers it and the size.
    m_RedrawCheck = m_Fields->BindCheck(
        new QCheckBox(QStringLiteral("Redraw graph window after this dialog is closed"), m_Fields), &m_Redraw);
    layout->addWidget(m_Fields);
    layout->addWidget(m_RedrawCheck);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CMarkersDlgGrid::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

CMarkersDlgGrid::~CMarkersDlgGrid() = default;

// Must run before the dialog is shown. Without events it clears the rows, reports this and returns
// false before a table model is made; the resize and show handlers then have no columns to size.
bool CMarkersDlgGrid::OnInitDialog()
{
    if (!m_OfferRedraw) {
        m_RedrawCheck->setEnabled(false);
        m_RedrawCheck->hide();
    }
    m_Rows = std::make_unique<CMarkersModel>(m_pDoc);
    if (!m_Rows->HasEvents()) {
        m_Rows->m_Rows.clear();
        QelMessageBox(this, kIconExclamation, kNoMarkerVariables);
        m_Fields->UpdateData(false);
        return false;
    }
    // The size goes into the rows before Load and is read back after it, so the edit shows
    // whatever value Load leaves there.
    m_Rows->m_MarkerSize = m_MarkerSize;
    m_Rows->Load(m_pMarkers);
    m_MarkerSize = m_Rows->m_MarkerSize;
    m_Model = new CMarkersTableModel(*m_Rows, this);
    m_Grid->setModel(m_Model);
    m_Grid->setItemDelegateForColumn(0, new CEventCellDelegate(*m_Rows, m_Grid));
    m_Grid->setItemDelegateForColumn(1, new COwnerDrawnCellDelegate(OwnerDrawnKind::MarkerShape, {}, m_Grid));
    const std::vector<COLORREF> colours = ColorTableColours();
    m_Grid->setItemDelegateForColumn(2, new COwnerDrawnCellDelegate(OwnerDrawnKind::Colour, colours, m_Grid));
    m_Grid->setItemDelegateForColumn(3, new COwnerDrawnCellDelegate(OwnerDrawnKind::Colour, colours, m_Grid));
    m_Grid->verticalHeader()->setDefaultSectionSize(24);
    SizeColumns();
    m_Fields->UpdateData(false);
    return true;
}

// Gives the event column 60 percent of the visible width and splits the rest among the other
// three, less 2 pixels each. A width of 500 gives 300 and then 200 / 3 - 2 = 64 per column, which
// leaves 8 pixels spare.
void CMarkersDlgGrid::SizeColumns()
{
    const int width = m_Grid->viewport()->width();
    const int first = width * 60 / 100;
    m_Grid->setColumnWidth(0, first);
    for (int c = 1; c < 4; ++c) m_Grid->setColumnWidth(c, (width - first) / 3 - 2);
}

void CMarkersDlgGrid::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // Resizing can happen before OnInitDialog has set the model, when the grid has no columns yet.
    if (m_Model) SizeColumns();
}

void CMarkersDlgGrid::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!m_Model) return;
    // The grid has its final width once the dialog is laid out.
    if (QLayout* l = layout()) l->activate();
    SizeColumns();
}

// The result of OnInitDialog is not used, so after the message about missing events the dialog
// still opens, with an empty grid.
bool CMarkersDlgGrid::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted;
}

// A size outside 0 to 10000 keeps the dialog open. The size is copied into the rows before Save so
// that it is stored along with them; without a target list or events nothing is saved and the
// dialog simply closes.
void CMarkersDlgGrid::accept()
{
    if (!m_Fields->UpdateData(true)) return;
    if (m_pMarkers && m_Rows && m_Rows->HasEvents()) {
        m_Rows->m_MarkerSize = m_MarkerSize;
        m_Rows->Save(*m_pMarkers);
    }
    QDialog::accept();
}
