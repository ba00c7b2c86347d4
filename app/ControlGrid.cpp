/*
 * Shows the parameter grid as a two-column table over m_Core, which holds the rows and checks and
 * applies them. CControlGridTable reads the core's cells for Qt, CControlGridDelegate opens,
 * commits and closes the editors, and a binder for the cell's kind paints it, fills its editor or
 * handles its clicks. Edits travel back through CommitEditText for texts and OnComboChosen for
 * picks, and ApplyParameters then applies what the core holds. Rows count from 1 in the core and
 * from 0 in Qt, so each crossing between the two adds or subtracts one.
 */
#include "app/ControlGrid.h"

#include "graphics/ColorTables.h"
#include "app/ControlPanel.h"
#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "dialogs/OwnerDrawnControls.h"
#include "graphics/Element.h"
#include "models/ChoicePicks.h"
#include "widgets/MyComboBox.h"
#include "qtplatform/MessageBox.h"
#include "platform/Options.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QTimer>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStatusBar>

#include <cstdlib>

namespace {

constexpr int kValueColumn = 1; // the table's second column

// A choice cell keeps the index of its line as text. A text that does not start with a number
// reads as 0, the first line.
int CellNumber(const GridValueCell& cell) { return static_cast<int>(std::strtol(cell.m_Text.c_str(), nullptr, 10)); }

// One table of dialogs serves all grids. Being a local static, it exists from the first call on,
// so a runner can be registered before any grid is made.
std::map<GridListDialog, GridListDialogRunner>& ListDialogs()
{
    static std::map<GridListDialog, GridListDialogRunner> dialogs;
    return dialogs;
}

// The lines a box in a cell shows, as the variables they name are now: a
// variable written in place since the box was filled has another count. The
// lines stay those the box was filled with (a pick is read against them),
// and so does the line picked.
void ShowLinesAsNow(CMyComboBox& combo)
{
    // CComboBinder::SetEditorData leaves both properties on the box. An empty list means that no
    // line names a variable, so no count can have gone out of date.
    const QVariantList ids = combo.property("gridLineVariables").toList();
    if (ids.isEmpty())
        return;
    std::vector<std::int32_t> variables;
    variables.reserve(static_cast<size_t>(ids.size()));
    for (const QVariant& id : ids)
        variables.push_back(id.toInt());
    QStringList lines = QString::fromStdString(
        ShownChoices(combo.property("gridChoices").toString().toStdString(), variables)).split(QLatin1Char('\n'));
    // A list ends with its last line's newline (SetChoiceList).
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    // With another number of lines an index would no longer mean the same line, so the box is left
    // as it is.
    if (lines.size() != combo.count())
        return;
    // Texts are replaced in place, which keeps the current index. Clearing and filling the box
    // again would lose the line picked.
    for (int i = 0; i < combo.count(); ++i)
        if (combo.itemText(i) != lines[i])
            combo.setItemText(i, lines[i]);
}

bool IsEditorKind(GridCellKind kind)
{
    // These kinds open an editor in the cell. Flag and ListButton cells are left out because they
    // act directly on a click, through CellEvent.
    return kind == GridCellKind::Edit || kind == GridCellKind::Choice || kind == GridCellKind::Colour ||
           kind == GridCellKind::LineStyle || kind == GridCellKind::Arrow;
}

// ---- Binders of the cell kinds

class CEditBinder : public CGridCellBinder {
public:
    QWidget* CreateEditor(QWidget* parent, CControlGrid&, int) const override
    {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        return edit;
    }
    void SetEditorData(QWidget* editor, const GridValueCell& cell) const override
    {
        static_cast<QLineEdit*>(editor)->setText(QString::fromStdString(cell.m_Text));
    }
};

// Combos: the list closing with a new choice goes to the grid at once.
class CComboBinder : public CGridCellBinder {
public:
    QWidget* CreateEditor(QWidget* parent, CControlGrid& grid, int row) const override
    {
        auto* combo = new CMyComboBox(parent);
        // The row is fixed when the editor is made, so it can be out of date by the time the list
        // closes. OnComboChosen therefore checks that this box is still the open editor before it
        // uses the row.
        combo->SetOwner([&grid, combo, row](int) { grid.OnComboChosen(combo, row, combo->currentIndex()); });
        combo->SetOnOpen([combo] { ShowLinesAsNow(*combo); });
        return combo;
    }
    void SetEditorData(QWidget* editor, const GridValueCell& cell) const override
    {
        auto* combo = static_cast<CMyComboBox*>(editor);
        // What the list shows: a pick is read against it, whatever the cell
        // holds by the time the list closes.
        QVariantList variables;
        for (std::int32_t id : cell.m_LineVariables)
            variables << id;
        // The lines are kept as the cell holds them, without the present counts filled in.
        // ShowLinesAsNow builds the shown lines from them again, and OnComboChosen passes them to
        // PickChoice together with the variables.
        combo->setProperty("gridChoices", QString::fromStdString(cell.m_Choices));
        combo->setProperty("gridLineVariables", variables);
        combo->InitForCell(Choices(cell), CellNumber(cell));
        for (int i = 0; i < combo->count(); ++i)
            combo->setItemIcon(i, ItemIcon(i));
    }

protected:
    // A line of a variable shows its count as the variable has it now.
    virtual std::string Choices(const GridValueCell& cell) const
    {
        return ShownChoices(cell.m_Choices, cell.m_LineVariables);
    }
    virtual QIcon ItemIcon(int) const { return {}; }
};

// A small picture of entry i beside or instead of the text.
class CPictureComboBinder : public CComboBinder {
public:
    // Paints the picture in place of the index text. Returning true tells the delegate that the
    // cell is finished, so Qt's own painting is skipped.
    bool Paint(QPainter* painter, const QStyleOptionViewItem& option, const GridValueCell& cell,
               const CControlGrid&) const override
    {
        QRect r = option.rect.adjusted(3, 2, -3, -2);
        painter->save();
        DrawItem(painter, r, CellNumber(cell), cell.m_Enabled);
        painter->restore();
        return true;
    }

protected:
    QIcon ItemIcon(int i) const override
    {
        // The picture is inset by one pixel on each side, so DrawItem gets 46 by 12 pixels of the
        // 48 by 14 and a white rim remains.
        QPixmap pm(48, 14);
        pm.fill(Qt::white);
        QPainter p(&pm);
        DrawItem(&p, pm.rect().adjusted(1, 1, -1, -1), i, true);
        return QIcon(pm);
    }
    virtual void DrawItem(QPainter* p, const QRect& r, int i, bool enabled) const = 0;
};

class CColourBinder : public CPictureComboBinder {
public:
    explicit CColourBinder(const CControlGrid& grid) : m_Grid(grid) {}

protected:
    std::string Choices(const GridValueCell&) const override
    {
        std::string lines;
        // Each line is its own index, so a table of three colours gives "0", "1" and "2". The line
        // picked is thus the colour index that the cell stores.
        for (size_t i = 0; i < const_cast<CControlGrid&>(m_Grid).ColorTable().size(); ++i)
            lines += (i ? "\n" : "") + std::to_string(i);
        return lines;
    }
    void DrawItem(QPainter* p, const QRect& r, int i, bool) const override
    {
        p->setPen(Qt::black);
        p->setBrush(m_Grid.AppColor(i));
        // A pen one pixel wide draws the right and bottom edges just outside the rectangle given,
        // so it is made one pixel smaller to stay within r.
        p->drawRect(r.adjusted(0, 0, -1, -1));
    }

private:
    const CControlGrid& m_Grid;
};

class CLineStyleBinder : public CPictureComboBinder {
protected:
    // The cell stores the position in this list, and DrawItem passes the same number on as the
    // style: "2" is Dot. Changing the order would change the meaning of stored values.
    std::string Choices(const GridValueCell&) const override { return "Solid\nDash\nDot\nDash Dot"; }
    void DrawItem(QPainter* p, const QRect& r, int i, bool) const override
    {
        PaintOwnerDrawnItem(*p, r, OwnerDrawnKind::LineStyle, i, 0, false);
    }
};

class CArrowBinder : public CPictureComboBinder {
protected:
    std::string Choices(const GridValueCell&) const override { return "Line\nBarbed\nTriangle\nOpen"; }
    void DrawItem(QPainter* p, const QRect& r, int i, bool) const override
    {
        PaintOwnerDrawnItem(*p, r, OwnerDrawnKind::Arrow, i, 0, false);
    }
};

class CFlagBinder : public CGridCellBinder {
public:
    bool Paint(QPainter* painter, const QStyleOptionViewItem& option, const GridValueCell& cell,
               const CControlGrid& grid) const override
    {
        QStyleOptionButton box;
        box.rect = option.rect.adjusted(2, 0, 0, 0);
        // Only the text "1" shows as ticked; any other text, an empty one included, shows as not
        // ticked.
        box.state = (cell.m_Text == "1" ? QStyle::State_On : QStyle::State_Off) |
                    (cell.m_Enabled ? QStyle::State_Enabled : QStyle::State_None);
        box.text = QString::fromStdString(cell.m_Choices);
        grid.style()->drawControl(QStyle::CE_CheckBox, &box, painter, &grid);
        return true;
    }
    bool CellEvent(QEvent* e, CControlGrid& grid, int row) const override
    {
        const bool click = e->type() == QEvent::MouseButtonRelease &&
                           static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton;
        const bool space = e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space;
        // A double click is reported as handled without toggling, which keeps it from Qt's default
        // handling. Events other than these are left to the delegate's base class.
        if (!click && !space)
            return e->type() == QEvent::MouseButtonDblClick;
        grid.Core().ToggleCheck(row);
        return true;
    }
};

class CButtonBinder : public CGridCellBinder {
public:
    bool Paint(QPainter* painter, const QStyleOptionViewItem& option, const GridValueCell& cell,
               const CControlGrid& grid) const override
    {
        QStyleOptionButton button;
        button.rect = option.rect.adjusted(1, 1, -1, -1);
        button.state = QStyle::State_Raised | (cell.m_Enabled ? QStyle::State_Enabled : QStyle::State_None);
        button.text = QString::fromStdString(cell.m_Text);
        grid.style()->drawControl(QStyle::CE_PushButton, &button, painter, &grid);
        return true;
    }
    bool CellEvent(QEvent* e, CControlGrid& grid, int row) const override
    {
        // Only the mouse is handled here. The space bar reaches a button through
        // CControlGrid::keyReleaseEvent.
        if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            grid.Core().OnButton(row);
            return true;
        }
        return e->type() == QEvent::MouseButtonDblClick;
    }
};

} // namespace

// ---- The table over the core's cells

class CControlGridTable : public QAbstractTableModel {
public:
    CControlGridTable(CControlGrid& grid, QObject* parent) : QAbstractTableModel(parent), m_Grid(grid) {}

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // Qt asks for the children of a cell with a valid parent. The table is flat, so a cell has
        // none.
        return parent.isValid() ? 0 : m_Grid.Core().RowCount();
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const GridRow& row = m_Grid.Core().Row(index.row() + 1);
        if (index.column() == 0) {
            if (role == Qt::DisplayRole)
                return QString::fromStdString(row.m_Name);
            if (role == Qt::BackgroundRole)
                return m_Grid.AppColor(row.m_NameBackground);
            return {};
        }
        const GridValueCell& cell = row.m_Value;
        switch (role) {
        case Qt::DisplayRole:
            // The cell's text is an index, so the line it stands for is shown instead: "2" shows
            // the third line. EditRole still gives the bare index.
            if (cell.m_Kind == GridCellKind::Choice)
                return QString::fromStdString(ShownChoiceLine(cell.m_Choices, cell.m_LineVariables, CellNumber(cell)));
            return QString::fromStdString(cell.m_Text);
        case Qt::EditRole:
            return QString::fromStdString(cell.m_Text);
        case Qt::BackgroundRole:
            return QColor(Qt::white);
        case Qt::ForegroundRole:
            return m_Grid.AppColor(cell.m_TextColor);
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        if (index.column() == kValueColumn) {
            const GridValueCell& cell = m_Grid.Core().Row(index.row() + 1).m_Value;
            // A disabled cell loses the enabled flag and never gets the editable one. An enabled
            // flag or button cell stays enabled but not editable, so Qt opens no editor over its
            // picture.
            if (!cell.m_Enabled)
                f &= ~Qt::ItemIsEnabled;
            else if (IsEditorKind(cell.m_Kind))
                f |= Qt::ItemIsEditable;
        }
        return f;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section > 1)
            return {};
        if (role == Qt::DisplayRole)
            return QString::fromStdString(m_Grid.Core().HeaderText(section + 1));
        if (role == Qt::ToolTipRole) {
            const std::string& tip = m_Grid.Core().HeaderTip(section + 1);
            return tip.empty() ? QVariant() : QVariant(QString::fromStdString(tip));
        }
        return {};
    }

    void Refresh(bool rowsChanged)
    {
        // A reset makes the view drop its open editor, selection and current cell, so it is kept
        // for a change of the rows themselves. A mere change of values goes through dataChanged,
        // which leaves them alone. With no rows there is no last index to name, hence the test.
        if (rowsChanged) {
            beginResetModel();
            endResetModel();
        } else if (rowCount() > 0) {
            emit dataChanged(index(0, 0), index(rowCount() - 1, 1));
        }
        emit headerDataChanged(Qt::Horizontal, 0, 1);
    }
    // One row (1-based) whose cells changed; an editor elsewhere keeps its text.
    void RefreshRow(int row) { emit dataChanged(index(row - 1, 0), index(row - 1, 1)); }

private:
    CControlGrid& m_Grid;
};

// ---- Delegate

CControlGridDelegate::CControlGridDelegate(CControlGrid& grid) : QStyledItemDelegate(&grid), m_Grid(grid) {}

QWidget* CControlGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    if (index.column() != kValueColumn)
        return nullptr;
    const int row = index.row() + 1;
    const CGridCellBinder* binder = m_Grid.Binder(m_Grid.Core().Row(row).m_Value.m_Kind);
    QWidget* editor = binder ? binder->CreateEditor(parent, m_Grid, row) : nullptr;
    if (editor) {
        // The event filter and the grid's commit functions get only the widget, not its index, and
        // read the row from this property.
        editor->setProperty("gridRow", row);
        // Remembered so that the grid can commit, refill or close the editor from outside the
        // delegate, and can tell a box still in use from one it has dropped.
        m_OpenEditor = editor;
    }
    return editor;
}

void CControlGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const GridValueCell& cell = m_Grid.Core().Row(index.row() + 1).m_Value;
    if (const CGridCellBinder* binder = m_Grid.Binder(cell.m_Kind))
        binder->SetEditorData(editor, cell);
}

void CControlGridDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    // Texts are checked when the edit ends (eventFilter); a choice went to the
    // grid when its list closed. This is the edit ended by leaving the cell.
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        m_Grid.CommitEditText(edit, index.row() + 1, edit->text());
    else if (auto* combo = qobject_cast<CMyComboBox*>(editor))
        m_Grid.OnComboChosen(combo, index.row() + 1, combo->currentIndex());
}

void CControlGridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // Another editor may have opened before this one goes, and its pointer must then survive. Only
    // the editor that is still on record clears the record.
    if (editor == m_OpenEditor)
        m_OpenEditor = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

void CControlGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.column() == kValueColumn) {
        const GridValueCell& cell = m_Grid.Core().Row(index.row() + 1).m_Value;
        if (const CGridCellBinder* binder = m_Grid.Binder(cell.m_Kind)) {
            // The binders draw only their own shapes, so the old contents are wiped first. If
            // Paint returns false, as it may for kinds edited as text, Qt's painting follows on
            // the white ground.
            painter->fillRect(option.rect, Qt::white);
            if (binder->Paint(painter, option, cell, m_Grid))
                return;
        }
    }
    QStyledItemDelegate::paint(painter, option, index);
}

bool CControlGridDelegate::editorEvent(QEvent* e, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                       const QModelIndex& index)
{
    if (index.column() == kValueColumn) {
        const int row = index.row() + 1;
        const GridValueCell& cell = m_Grid.Core().Row(row).m_Value;
        // A disabled cell's events never reach its binder, so its tick box cannot be toggled nor
        // its button pressed.
        if (const CGridCellBinder* binder = m_Grid.Binder(cell.m_Kind); binder && cell.m_Enabled)
            if (binder->CellEvent(e, m_Grid, row))
                return true;
    }
    return QStyledItemDelegate::editorEvent(e, model, option, index);
}

// Takes F5, the keys that end an edit and the loss of focus for line edits, because a text must
// pass the core's check before its editor may close. Combo boxes go to Qt's own filter. Returning
// true keeps the event from the editor.
bool CControlGridDelegate::eventFilter(QObject* object, QEvent* e)
{
    auto* edit = qobject_cast<QLineEdit*>(object);
    if (!edit)
        return QStyledItemDelegate::eventFilter(object, e);
    const int row = edit->property("gridRow").toInt();
    if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_F5) {
        // The line edit keeps the key's release to itself.
        if (!static_cast<QKeyEvent*>(e)->isAutoRepeat()) {
            // The press only marks the key as down, and the release applies the parameters. Key
            // repeats are swallowed without effect, so holding F5 applies once.
            if (e->type() == QEvent::KeyPress)
                m_Grid.OnF5Down();
            else
                m_Grid.OnF5Up();
        }
        return true;
    }
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            // The commit can show a message box or make the core fill its rows again, and either
            // may destroy the editor. The guarded pointer is then null, and the editor must not be
            // touched.
            QPointer<QLineEdit> alive(edit);
            // A refused text emits no closeEditor, so the cell stays open with what was typed. An
            // accepted one closes it, and Tab or Backtab also moves on to the next or previous
            // cell.
            if (m_Grid.CommitEditText(edit, row, edit->text()) && alive)
                emit closeEditor(edit, key == Qt::Key_Tab    ? QAbstractItemDelegate::EditNextItem
                                       : key == Qt::Key_Backtab ? QAbstractItemDelegate::EditPreviousItem
                                                                : QAbstractItemDelegate::NoHint);
            return true;
        }
    }
    if (e->type() == QEvent::FocusOut) {
        QPointer<QLineEdit> alive(edit);
        if (!m_Grid.CommitEditText(edit, row, edit->text())) {
            // A refused number keeps its cell in edit mode.
            if (alive)
                edit->setFocus();
            return true;
        }
        if (alive)
            emit closeEditor(edit, QAbstractItemDelegate::NoHint);
        // The line edit still has to see the event to finish its own focus handling, such as
        // hiding the cursor, so it is not swallowed here.
        return false;
    }
    return QStyledItemDelegate::eventFilter(object, e);
}

// ---- The grid

CControlGrid::CControlGrid(QWidget* parent) : QTableView(parent), m_Core(*this)
{
    setObjectName(QStringLiteral("ParameterGrid"));
    m_Table = new CControlGridTable(*this, this);
    setModel(m_Table);
    m_Delegate = new CControlGridDelegate(*this);
    setItemDelegate(m_Delegate);
    // The core knows nothing of Qt's model and reports its changes through this callback. The
    // argument decides between a full reset and a repaint of the values.
    m_Core.m_OnChanged = [this](bool rowsChanged) { m_Table->Refresh(rowsChanged); };

    // The array is indexed by the cell kind. A kind without an entry has a null binder, which the
    // delegate takes as no editor and Qt's plain painting.
    m_Binders[static_cast<size_t>(GridCellKind::Edit)] = std::make_unique<CEditBinder>();
    m_Binders[static_cast<size_t>(GridCellKind::Choice)] = std::make_unique<CComboBinder>();
    m_Binders[static_cast<size_t>(GridCellKind::Colour)] = std::make_unique<CColourBinder>(*this);
    m_Binders[static_cast<size_t>(GridCellKind::LineStyle)] = std::make_unique<CLineStyleBinder>();
    m_Binders[static_cast<size_t>(GridCellKind::Arrow)] = std::make_unique<CArrowBinder>();
    m_Binders[static_cast<size_t>(GridCellKind::Flag)] = std::make_unique<CFlagBinder>();
    m_Binders[static_cast<size_t>(GridCellKind::ListButton)] = std::make_unique<CButtonBinder>();
}

CControlGrid::~CControlGrid()
{
    // From here on a change that the core reports no longer reaches the table while the grid is
    // being taken apart.
    m_Core.m_OnChanged = nullptr;
}

void CControlGrid::Initialize()
{
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    // With CurrentChanged, moving to an editable cell opens its editor at once, so the arrow keys
    // and Tab go from edit to edit without a further key.
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    // The user cannot drag the columns, since SetColumnWidths sets both widths again at each
    // resize and load.
    header->setSectionResizeMode(QHeaderView::Fixed);
    QFont f = header->font();
    f.setWeight(QFont::Normal);
    header->setFont(f);
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) { m_Core.OnHeaderClick(section + 1); });
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    SetColumnWidths();
    m_Core.LoadParameters(nullptr, nullptr, 1);
}

QModelIndex CControlGrid::CellIndex(int row, int column) const { return m_Table->index(row - 1, column - 1); }

QColor CControlGrid::AppColor(int index) const
{
    const std::vector<std::uint32_t>& table = const_cast<CControlGrid*>(this)->ColorTable();
    if (index < 0 || index >= static_cast<int>(table.size()))
        return Qt::white;
    // The low byte is red, the next green and the third blue: 0xFF8000 gives red 0, green 128 and
    // blue 255. An index outside the table has already been answered with white.
    const unsigned c = static_cast<unsigned>(table[static_cast<size_t>(index)]);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

void CControlGrid::SetBinder(GridCellKind kind, std::unique_ptr<CGridCellBinder> binder)
{
    // The grid owns the binder, and the one it replaces is destroyed here. No pointer from Binder
    // may be kept across this call.
    m_Binders[static_cast<size_t>(kind)] = std::move(binder);
}

const CGridCellBinder* CControlGrid::Binder(GridCellKind kind) const { return m_Binders[static_cast<size_t>(kind)].get(); }

void CControlGrid::SetListDialog(GridListDialog dialog, GridListDialogRunner runner)
{
    ListDialogs()[dialog] = std::move(runner);
}

void CControlGrid::SetColumnWidths()
{
    // Each column gets half the width less one pixel, so 300 pixels give two of 149 and no
    // horizontal scroll bar is needed. The lower bound of 2 keeps the width positive in a very
    // narrow grid.
    const int w = std::max(2, viewport()->width() / 2 - 1);
    setColumnWidth(0, w);
    setColumnWidth(1, w);
}

void CControlGrid::resizeEvent(QResizeEvent* e)
{
    QTableView::resizeEvent(e);
    if (width() > 0 && height() > 0)
        SetColumnWidths();
}

void CControlGrid::LoadParameters(CElement* element, QWidget* view, int reload, CQelDoc*)
{
    // The reset of the table closes an open editor without taking its text.
    m_ViewWidget = view;
    // The view is handed over through its IGridView side. A widget without that interface, or a
    // null one, reaches the core as null.
    m_Core.LoadParameters(element, dynamic_cast<IGridView*>(view), reload);
    SetColumnWidths();
    // The first name is made current rather than its value, because a value cell that becomes
    // current could open its editor at once.
    setCurrentIndex(CellIndex(1, 1));
}

// Brings the shown values up to date with the element without losing the user's work. It acts only
// for the view the grid is showing, lets a pick in a closed box reach the cell first, and then
// repaints just the rows that the core reports as changed.
void CControlGrid::RefreshValues(CElement* element, QWidget* view)
{
    if (!view || view != m_ViewWidget || !element)
        return;
    QWidget* editor = m_Delegate->OpenEditor();
    if (element != m_Core.Element()) {
        // The view shows another element than the grid holds: read it, as
        // showing the view would, once no edit is open.
        if (!editor)
            LoadParameters(element, view, 1, nullptr);
        return;
    }
    // Text typed in a cell stays the user's; a combo box holds no text of
    // its own (a pick reaches the cell when its list closes), so its cell
    // follows the element, and the box is filled again from it. A line
    // picked with the keys in a closed box is the user's pick: it reaches
    // the cell first, read against the lines the box showed.
    auto* combo = qobject_cast<CMyComboBox*>(editor);
    if (combo && !combo->view()->isVisible()) {
        const int row = combo->property("gridRow").toInt();
        if (row >= 1 && row <= m_Core.RowCount() && combo->currentIndex() >= 0
            && combo->currentIndex() != CellNumber(m_Core.Row(row).m_Value)) {
            OnComboChosen(combo, row, combo->currentIndex());
            // The pick may have closed the box or filled the rows again, so the old pointers may
            // be stale and the open editor is asked for anew.
            editor = m_Delegate->OpenEditor();
            combo = qobject_cast<CMyComboBox*>(editor);
        }
    }
    // Only a line edit protects its row, since it holds typed text. For a combo box or no editor
    // the row is 0, which no row has because they count from 1.
    const int editingRow = editor && !combo ? editor->property("gridRow").toInt() : 0;
    std::vector<int> rows;
    if (!m_Core.RefreshChangedValues(editingRow, rows)) {
        // Other rows altogether: shown when nothing of the user's is lost.
        if (!editor && !m_Core.HasChangedRows())
            LoadParameters(element, view, 1, nullptr);
        return;
    }
    for (int row : rows) {
        m_Table->RefreshRow(row);
        // An open list is left as the user sees it: a pick from it is read
        // against what it showed.
        if (combo && row == combo->property("gridRow").toInt() && !combo->view()->isVisible())
            m_Delegate->setEditorData(combo, CellIndex(row, 2));
    }
}

void CControlGrid::ShowOpenListAsNow()
{
    auto* combo = qobject_cast<CMyComboBox*>(m_Delegate->OpenEditor());
    // A list that is dropped down keeps the lines the user is reading; it is only the closed box
    // that is brought up to date.
    if (combo && !combo->view()->isVisible())
        ShowLinesAsNow(*combo);
}

void CControlGrid::ReadListsAgain(CElement* element, QWidget* view)
{
    // A full load closes the editor and drops unapplied changes, so it runs only when there are
    // neither. Otherwise just the values are refreshed.
    if (!m_Delegate->OpenEditor() && !m_Core.HasChangedRows())
        LoadParameters(element, view, 1, nullptr);
    else
        RefreshValues(element, view);
}

int CControlGrid::ApplyParameters()
{
    // A text still being typed has to reach the core first, or it would be missing from what is
    // applied. If it is refused, nothing is applied at all.
    if (!CommitOpenEditor())
        return kGridNotApplied;
    return m_Core.ApplyParameters();
}

void CControlGrid::OnViewClosed(QWidget* view)
{
    // The grid lets go of the element and view before the core hears of the closing. The core is
    // told of other views as well, whether or not the grid was showing them.
    if (view && view == m_ViewWidget)
        LoadParameters(nullptr, nullptr, 1, nullptr);
    m_Core.OnViewClosed(dynamic_cast<IGridView*>(view));
}

void CControlGrid::OnChoiceChanged(int row) { m_Core.OnChoiceChanged(row); }

// Checks a line edit's text and stores it in the core. The result tells the caller whether the
// editor may close: false means the text was refused and the cell should stay in edit mode.
bool CControlGrid::CommitEditText(QWidget* editor, int row, const QString& text)
{
    // The message box takes the focus from the editor, and the event filter then calls here again.
    // Answering without a check keeps a second box from opening over the first.
    if (m_Warning)
        return true;
    // The same text in the same editor is refused again silently. Otherwise each attempt to leave
    // the cell would bring the same warning back.
    if (editor == m_WarnedEditor && text == m_WarnedText)
        return false;
    const GridCellCheck check = m_Core.ValidateCell(row, text.toStdString());
    if (check.m_Accepted) {
        m_Table->Refresh(false);
        return true;
    }
    m_Warning = true;
    m_WarnedEditor = editor;
    m_WarnedText = text;
    QelMessageBox(this, kIconExclamation, check.m_Warning);
    m_Warning = false;
    return false;
}

void CControlGrid::OnComboChosen(QWidget* editor, int row, int index)
{
    // A box with nothing selected reports -1, and the row may have gone if the grid now has fewer
    // rows.
    if (index < 0 || row < 1 || row > m_Core.RowCount())
        return;
    // A list whose cell the grid no longer shows (its rows were filled
    // again while the list was open, or the edit has ended) picks nothing:
    // its row may show another parameter now, or none.
    if (!editor || editor != m_Delegate->OpenEditor())
        return;
    // Storing the pick may change the rows and destroy the box, so it is watched from here on.
    QPointer<QWidget> alive(editor);
    const QVariant shown = editor->property("gridChoices");
    if (m_Core.Row(row).m_Value.m_Kind == GridCellKind::Choice && shown.isValid()) {
        // The line of the list the user saw, which a run may have changed
        // under it.
        std::vector<std::int32_t> variables;
        for (const QVariant& id : editor->property("gridLineVariables").toList())
            variables.push_back(id.toInt());
        // The index is read against the lines the box was filled with, not those the cell holds
        // now. If the core does not take the pick, the editor stays open.
        if (!m_Core.PickChoice(row, index, shown.toString().toStdString(), variables))
            return;
    } else {
        // The same choice reaches the grid at the close-up and at the end of the edit.
        if (m_Core.Row(row).m_Value.m_Text == std::to_string(index))
            return;
        m_Core.SetCellText(row, std::to_string(index));
        m_Core.OnChoiceChanged(row);
    }
    // Closed only if it is still the editor in use. A change of rows during the pick may already
    // have removed it or put another in its place.
    if (alive && alive == m_Delegate->OpenEditor())
        m_Delegate->CloseEditor(alive);
    // A choice that changes the rows (the Function line) closes the editor
    // that had the keyboard, and the keyboard would be nowhere: the grid
    // takes it, so that F5 applies the choice.
    QTimer::singleShot(0, this, [this] {
        // This runs once control is back in the event loop, after the editor has let go of the
        // focus. A widget that has the focus by then keeps it.
        if (!QApplication::focusWidget() && isVisible())
            setFocus();
    });
}

bool CControlGrid::CommitOpenEditor()
{
    QPointer<QWidget> editor = m_Delegate->OpenEditor();
    auto* edit = qobject_cast<QLineEdit*>(editor.data());
    // Anything but a line edit counts as committed: a combo box holds no text of its own, and its
    // pick goes through OnComboChosen.
    if (!edit)
        return true;
    if (!CommitEditText(edit, edit->property("gridRow").toInt(), edit->text()))
        return false;
    if (editor)
        m_Delegate->CloseEditor(editor);
    return true;
}

void CControlGrid::OnF5Up()
{
    // A release counts only if the grid or its line edit saw the press, so an F5 pressed in
    // another window and released here applies nothing. The mark is cleared before applying, so a
    // further release has no effect.
    if (!m_F5Down)
        return;
    m_F5Down = 0;
    ApplyParameters();
}

void CControlGrid::CopySelection()
{
    QModelIndexList cells = selectedIndexes();
    if (cells.isEmpty() && currentIndex().isValid())
        cells << currentIndex();
    // Model indexes sort by row and then by column, which the loop below relies on to place its
    // separators.
    std::sort(cells.begin(), cells.end());
    QString text;
    int lastRow = -1;
    for (const QModelIndex& i : cells) {
        // Cells of one row are joined by tabs and rows by line breaks, so two full rows give name,
        // tab, value, line break, name, tab, value. A choice is copied as the line shown, not as
        // its index.
        if (lastRow >= 0)
            text += i.row() != lastRow ? QStringLiteral("\n") : QStringLiteral("\t");
        text += i.data(Qt::DisplayRole).toString();
        lastRow = i.row();
    }
    QApplication::clipboard()->setText(text);
}

void CControlGrid::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F5) {
        if (!e->isAutoRepeat())
            m_F5Down = 1;
        return;
    }
    // Other modifier bits, such as the one for the numeric keypad, are masked out so that they do
    // not spoil the comparison with Ctrl alone.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (mods == Qt::ControlModifier) {
        if (e->key() == Qt::Key_C) {
            CopySelection();
            return;
        }
        if (IsWindowSwitchKey(e) && PostKeyToMainWindow(e))
            return;
        CQelApp* app = CQelApp::Get();
        const bool validView = m_ViewWidget && app && app->IsValidView(m_ViewWidget);
        // These keys are meant for the view and not the table, so it gets a copy of the event. The
        // copy is posted because the event queue takes ownership of it and deletes it after
        // delivery.
        if (validView && (e->key() == Qt::Key_X || e->key() == Qt::Key_Y || e->key() == Qt::Key_Z)) {
            QCoreApplication::postEvent(m_ViewWidget, new QKeyEvent(e->type(), e->key(), e->modifiers(), e->text()));
            return;
        }
        // Other Ctrl keys do nothing while the grid shows a valid view. Without one they go on to
        // the table.
        if (validView)
            return;
    }
    QTableView::keyPressEvent(e);
}

void CControlGrid::keyReleaseEvent(QKeyEvent* e)
{
    // A held key sends releases as it repeats. They must not count as the real one, or a held
    // space bar would press a list button again and again.
    if (e->isAutoRepeat()) {
        QTableView::keyReleaseEvent(e);
        return;
    }
    if (e->key() == Qt::Key_F5) {
        OnF5Up();
        return;
    }
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.column() == 0) {
        // Keys released in the names column stay here.
        if (e->key() == Qt::Key_Delete)
            m_Core.OnDeleteInNames();
        return;
    }
    // A button cell has no editor to take the key, so the space bar presses it from here, on
    // release as with the mouse.
    if (e->key() == Qt::Key_Space && current.isValid() &&
        m_Core.Row(current.row() + 1).m_Value.m_Kind == GridCellKind::ListButton)
        m_Core.OnButton(current.row() + 1);
    QTableView::keyReleaseEvent(e);
}

// ---- IControlGridHost

bool CControlGrid::ApplyAfterComputation(std::function<void()> apply)
{
    CQelApp* app = CQelApp::Get();
    if (!app)
        return false;
    // The work may run long after this call, when the grid may be gone. The guarded pointer then
    // skips it, since the function may refer to the grid.
    const auto run = [grid = QPointer<CControlGrid>(this), apply = std::move(apply)] {
        if (grid)
            apply();
    };
    // If the application does not hold the work for a running computation, it is queued for when
    // it is idle. Either way the caller gets true and must not apply again itself; false means
    // there is no application to take it.
    if (!app->HoldWhileBusy(run))
        app->RunWhenIdle(run);
    return true;
}

void CControlGrid::SayStatus(const std::string& text)
{
    CQelApp* app = CQelApp::Get();
    // Without an application or a main window the text is dropped silently.
    if (CMainFrame* frame = app ? app->MainFrame() : nullptr)
        frame->statusBar()->showMessage(QString::fromStdString(text));
}

int CControlGrid::IsValidView(IGridView* view)
{
    if (!view)
        return 0;
    CQelApp* app = CQelApp::Get();
    // The application knows views as widgets, so the interface pointer is cast across to its
    // widget. A view that is not a widget counts as not valid.
    auto* widget = dynamic_cast<QWidget*>(view);
    return app && widget ? app->IsValidView(widget) : 0;
}

const std::vector<std::uint32_t>& CControlGrid::ColorTable()
{
    return GetCoreOptions().m_ColorTable;
}

int CControlGrid::UseDefAxisLabels()
{
    return GetCoreOptions().m_UseDefAxisLabels;
}

void CControlGrid::SetGridDialogOpen(int open)
{
    if (CQelApp* app = CQelApp::Get())
        app->SetGridDialogOpen(open);
}

int CControlGrid::RunListDialog(GridListDialog dialog, CPar& list, IDocData* doc, IGridView* blockView)
{
    auto it = ListDialogs().find(dialog);
    // A dialog that was never registered, or was registered with an empty runner, only gives a
    // message. The 0 returned then leaves the list as it was.
    if (it == ListDialogs().end() || !it->second) {
        if (CQelApp* app = CQelApp::Get())
            app->ShowMessage("%s: not available", GridListDialogCaption(dialog));
        return 0;
    }
    return it->second(list, doc, blockView, this);
}
