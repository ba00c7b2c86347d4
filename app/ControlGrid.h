#pragma once
// The "Parameters" pane: a two-column table of the current element's
// parameter copies, names left and values right. The rules and the apply are
// the core's CControlGridModel; this widget shows its cells and sends it the
// user's edits. For an analysis block (and a 3D view in animation mode) the
// edits wait for "Apply (F5)" or F5; for other elements each finished edit
// applies at once.

#include "models/ControlGridModel.h"

#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

class CControlGrid;
class CControlGridTable;
class CElement;
class CQelDoc;
class CShortcutListDockBar;

// How one kind of value cell is drawn and edited. The grid keeps one binder
// per cell kind; a new kind of cell is a new binder, not a new grid.
class CGridCellBinder {
public:
    virtual ~CGridCellBinder() = default;
    // Null when the cell is not edited in place.
    virtual QWidget* CreateEditor(QWidget* parent, CControlGrid& grid, int row) const { return nullptr; }
    virtual void SetEditorData(QWidget* editor, const GridValueCell& cell) const {}
    // Draws the value cell; false leaves it to the plain text drawing.
    virtual bool Paint(QPainter* painter, const QStyleOptionViewItem& option, const GridValueCell& cell,
                       const CControlGrid& grid) const
    {
        return false;
    }
    // A click or key on the cell while it is not edited; true when used.
    virtual bool CellEvent(QEvent* e, CControlGrid& grid, int row) const { return false; }
};

class CControlGridDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit CControlGridDelegate(CControlGrid& grid);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* e, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    QWidget* OpenEditor() const { return m_OpenEditor; }
    void CloseEditor(QWidget* editor) { emit closeEditor(editor, QAbstractItemDelegate::NoHint); }

protected:
    bool eventFilter(QObject* object, QEvent* e) override;

private:
    CControlGrid& m_Grid;
    mutable QPointer<QWidget> m_OpenEditor;
};

// Runs a dialog of a list parameter; 1 after OK. Later parts register theirs.
using GridListDialogRunner = std::function<int(CPar& list, IDocData* doc, IGridView* blockView, QWidget* parent)>;

class CControlGrid : public QTableView, public IControlGridHost {
    Q_OBJECT

public:
    explicit CControlGrid(QWidget* parent = nullptr);
    ~CControlGrid() override;

    void Initialize();
    void LoadParameters(CElement* element, QWidget* view, int reload, CQelDoc* doc);
    // The element of the view changed its own values (a computation moved
    // its range): a grid that shows it shows the new values in the rows the
    // user is not editing and has not changed; the open editor stays. A
    // grid that shows another view's element is left as it is.
    void RefreshValues(CElement* element, QWidget* view);
    // The element's lists of the document's variables changed: the grid
    // reads it again, but keeps the rows the user changed and has not
    // applied, and the open editor, as RefreshValues does.
    void ReadListsAgain(CElement* element, QWidget* view);
    // A box left in its cell, its list closed, shows its lines' variables
    // as they are now (a run wrote them in place).
    void ShowOpenListAsNow();
    // The grid shows this element for this view.
    bool Shows(const CElement* element, const QWidget* view) const
    {
        return element && element == m_Core.Element() && view && view == m_ViewWidget;
    }
    // What the core's apply did (kGridApplied, kGridApplyWaits) after the
    // open editor's text is taken; kGridNotApplied when it refused it.
    int ApplyParameters();
    int ReadGridValues() { return m_Core.ReadGridValues(); }
    void OnViewClosed(QWidget* view);
    void OnChoiceChanged(int row);
    int GetParamInt(const std::string& name) const { return m_Core.GetParamInt(name); }
    int FindParam(const std::string& name) const { return m_Core.FindParam(name); }

    CControlGridModel& Core() { return m_Core; }
    const CControlGridModel& Core() const { return m_Core; }
    QWidget* ViewWidget() const { return m_ViewWidget; }
    bool IsEditing() const { return m_Delegate->OpenEditor() != nullptr; }
    // The table index of a value (column 2) or name (column 1) cell of a row.
    QModelIndex CellIndex(int row, int column) const;
    QColor AppColor(int index) const;

    // Cell kinds and their binders.
    void SetBinder(GridCellKind kind, std::unique_ptr<CGridCellBinder> binder);
    const CGridCellBinder* Binder(GridCellKind kind) const;
    static void SetListDialog(GridListDialog dialog, GridListDialogRunner runner);

    // An edited text goes to the cell's check; false (after the warning)
    // when the cell refuses it and stays in edit mode.
    bool CommitEditText(QWidget* editor, int row, const QString& text);
    // A choice made in a combo cell.
    void OnComboChosen(QWidget* editor, int row, int index);
    // Commits the cell being edited; false when it refused its text.
    bool CommitOpenEditor();
    // F5 applies when it went down and came up in the grid or its editor.
    void OnF5Down() { m_F5Down = 1; }
    void OnF5Up();

    // IControlGridHost
    int IsValidView(IGridView* view) override;
    const std::vector<std::uint32_t>& ColorTable() override;
    int UseDefAxisLabels() override;
    void SetGridDialogOpen(int open) override;
    int RunListDialog(GridListDialog dialog, CPar& list, IDocData* doc, IGridView* blockView) override;
    bool ApplyAfterComputation(std::function<void()> apply) override;
    void SayStatus(const std::string& text) override;

    CShortcutListDockBar* m_pControlPanel = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void SetColumnWidths();
    void CopySelection();

    CControlGridModel m_Core;
    CControlGridTable* m_Table;
    CControlGridDelegate* m_Delegate;
    std::array<std::unique_ptr<CGridCellBinder>, 9> m_Binders;
    QPointer<QWidget> m_ViewWidget;
    int m_F5Down = 0;
    bool m_Warning = false;
    QPointer<QWidget> m_WarnedEditor;
    QString m_WarnedText;
};
