/*
 * Shows folders, and files if wanted, reading the disk one level at a time: expanding an item
 * lists its folder, collapsing drops the children and leaves a dummy that keeps the item
 * expandable. Items carry a kind and a label, and only roots store a path, so GetFullPath builds
 * the others from the labels. Code that changes the tree or the current item raises
 * m_ProgramSelecting meanwhile, so that the selection handler can tell it from the user's choice.
 */
#include "app/FolderTreeCtrl.h"

#include "platform/AppServices.h"
#include "platform/FolderListing.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QScrollBar>

namespace {

constexpr int kScrollBackLines = 38;

} // namespace

CFolderTreeCtrl::CFolderTreeCtrl(QWidget* parent) : QTreeView(parent)
{
    m_Model = new QStandardItemModel(this);
    setModel(m_Model);
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setExpandsOnDoubleClick(true);
    setIconSize(QSize(16, 16));
    connect(this, &QTreeView::expanded, this, &CFolderTreeCtrl::OnExpanded);
    connect(this, &QTreeView::collapsed, this, &CFolderTreeCtrl::OnCollapsed);
    // setModel gives the view a new selection model, so this connection has to come after it.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { OnSelectionChanged(ItemAt(current), !IsProgramSelecting()); });
}

void CFolderTreeCtrl::SetFilter(const std::vector<std::string>& extensions) { m_Filter = UpperCaseFilter(extensions); }

std::string CFolderTreeCtrl::Label(const QStandardItem* item) { return item ? item->text().toStdString() : std::string(); }

int CFolderTreeCtrl::Kind(const QStandardItem* item) { return item ? item->data(kKindRole).toInt() : 0; }

QStandardItem* CFolderTreeCtrl::CurrentItem() const { return ItemAt(currentIndex()); }

// Empty for null or a dummy. The item must still be in the tree, since the path comes from its
// parents.
std::string CFolderTreeCtrl::GetFullPath(const QStandardItem* item) const
{
    if (!item || Kind(item) == KindDummy)
        return {};
    // Gathered from the item upwards, hence joined in reverse below. The root's label is left out:
    // its stored path stands for it.
    std::vector<std::string> labels;
    const QStandardItem* top = item;
    while (top->parent()) {
        labels.push_back(Label(top));
        top = top->parent();
    }
    std::string path = top->data(kPathRole).toString().toStdString();
    for (auto it = labels.rbegin(); it != labels.rend(); ++it)
        path = JoinPath(path, *it);
    // "/data/" becomes "/data", while "/" alone is kept.
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

QStandardItem* CFolderTreeCtrl::AddRoot(const QString& label, const std::string& path, const QIcon& icon)
{
    auto* item = new QStandardItem(icon, label);
    item->setData(KindRoot, kKindRole);
    item->setData(QString::fromStdString(path), kPathRole);
    m_Model->appendRow(item);
    return item;
}

void CFolderTreeCtrl::AddDummy(QStandardItem* item)
{
    auto* dummy = new QStandardItem();
    dummy->setData(KindDummy, kKindRole);
    item->appendRow(dummy);
}

void CFolderTreeCtrl::ClearTree()
{
    // A counter rather than a flag, so these brackets can nest.
    ++m_ProgramSelecting;
    m_Model->clear();
    --m_ProgramSelecting;
}

// Folders come first, then files, and the extension filter touches files only. SyncPath relies on
// the tree having this same order.
std::vector<CFolderTreeCtrl::Entry> CFolderTreeCtrl::ShownEntries(const std::string& path) const
{
    const FolderEntries entries = ListFolder(path, m_ShowFiles);
    std::vector<Entry> shown;
    for (const std::string& name : entries.m_Folders)
        if (ShowsFolder(JoinPath(path, name)))
            shown.push_back({KindFolder, name});
    if (m_ShowFiles)
        for (const std::string& name : entries.m_Files)
            if (PassesExtensionFilter(name, m_Filter))
                shown.push_back({KindFile, name});
    return shown;
}

QStandardItem* CFolderTreeCtrl::MakeItem(const std::string& path, const Entry& entry) const
{
    const std::string full = JoinPath(path, entry.m_Name);
    const QString label = QString::fromStdString(entry.m_Name);
    if (entry.m_Kind == KindFolder) {
        auto* folder = new QStandardItem(FolderIcon(false), label);
        folder->setData(KindFolder, kKindRole);
        // The dummy makes the view offer expansion before the folder's contents are read into the
        // tree.
        if (ShowsExpandButton(full))
            AddDummy(folder);
        return folder;
    }
    auto* file = new QStandardItem(FileIcon(full), label);
    file->setData(KindFile, kKindRole);
    return file;
}

// Only appends; the caller removes old rows first, or they would show twice.
void CFolderTreeCtrl::DisplayPath(QStandardItem* item, const std::string& path)
{
    CWaitCursor wait;
    QList<QStandardItem*> rows;
    for (const Entry& entry : ShownEntries(path))
        rows.append(MakeItem(path, entry));
    for (QStandardItem* row : rows)
        item->appendRow(row);
}

// Brings the children in line with the folder without rebuilding them: items that still match
// stay, along with whatever is expanded below them.
void CFolderTreeCtrl::SyncPath(QStandardItem* item, const std::string& path,
                               const std::function<void(const std::string&)>& onRemoved)
{
    if (!item)
        return;
    const std::vector<Entry> wanted = ShownEntries(path);
    auto isWanted = [&wanted](const QStandardItem* child) {
        // Kind counts as well as name, so a file replaced by a folder of the same name gets a new
        // item.
        for (const Entry& entry : wanted)
            if (entry.m_Kind == Kind(child) && entry.m_Name == Label(child))
                return true;
        return false;
    };
    // What the tree changes here is not the user's choice.
    ++m_ProgramSelecting;
    // Backwards, so that removing a row does not shift those still to visit. onRemoved runs before
    // the removal, while the child still has the parents its path is built from.
    for (int i = item->rowCount() - 1; i >= 0; --i) {
        const QStandardItem* child = item->child(i);
        if (Kind(child) == KindDummy || !isWanted(child)) {
            if (onRemoved && Kind(child) != KindDummy)
                onRemoved(GetFullPath(child));
            item->removeRow(i);
        }
    }
    // The children left are in the folder's order, so each missing entry
    // goes in where the walk meets its place.
    int row = 0;
    // With children a, c and wanted a, b, c: a matches at row 0, row 1 holds c so b is inserted
    // there, and c then matches at row 2.
    for (const Entry& entry : wanted) {
        const QStandardItem* child = item->child(row);
        if (!child || Kind(child) != entry.m_Kind || Label(child) != entry.m_Name)
            item->insertRow(row, MakeItem(path, entry));
        ++row;
    }
    --m_ProgramSelecting;
}

void CFolderTreeCtrl::OnExpanded(const QModelIndex& index)
{
    QStandardItem* item = ItemAt(index);
    if (!item)
        return;
    item->setIcon(Kind(item) == KindRoot ? item->icon() : FolderIcon(true));
    // Takes out the dummy, or older children, so that each expansion shows the folder as it is
    // now.
    item->removeRows(0, item->rowCount());
    DisplayPath(item, GetFullPath(item));
}

void CFolderTreeCtrl::OnCollapsed(const QModelIndex& index)
{
    QStandardItem* item = ItemAt(index);
    if (!item)
        return;
    if (Kind(item) != KindRoot)
        item->setIcon(FolderIcon(false));
    // The whole subtree goes, so folders that were open inside come back closed at the next
    // expansion.
    item->removeRows(0, item->rowCount());
    AddDummy(item);
}

void CFolderTreeCtrl::Reopen(QStandardItem* item)
{
    const QModelIndex index = item->index();
    // Expanding an open item would emit no signal; collapsing it first makes OnExpanded read the
    // folder again.
    if (isExpanded(index))
        collapse(index);
    expand(index);
}

// A null parent searches the top-level items.
QStandardItem* CFolderTreeCtrl::FindChild(QStandardItem* parent, const std::string& label) const
{
    const QString wanted = QString::fromStdString(label);
    const int n = parent ? parent->rowCount() : m_Model->rowCount();
    auto child = [&](int i) { return parent ? parent->child(i) : m_Model->item(i); };
    // Exact spelling goes first, since "Data" and "data" may both exist; only when none matches
    // does the second pass ignore case.
    for (int i = 0; i < n; ++i)
        if (Kind(child(i)) != KindDummy && child(i)->text() == wanted)
            return child(i);
    for (int i = 0; i < n; ++i)
        if (Kind(child(i)) != KindDummy && child(i)->text().compare(wanted, Qt::CaseInsensitive) == 0)
            return child(i);
    return nullptr;
}

// Null clears the current item and leaves the scroll position alone.
void CFolderTreeCtrl::SelectAsProgram(QStandardItem* item)
{
    ++m_ProgramSelecting;
    setCurrentIndex(item ? item->index() : QModelIndex());
    --m_ProgramSelecting;
    if (!item)
        return;
    scrollTo(item->index(), QAbstractItemView::PositionAtTop);
    // Some of the folders above the item stay in view.
    QScrollBar* bar = verticalScrollBar();
    // The bar counts rows in per-item mode and pixels otherwise. Rows are of uniform height, so
    // the first one's hint serves for all: at 20 pixels, 38 lines make 760.
    const int step = verticalScrollMode() == QAbstractItemView::ScrollPerItem ? 1 : std::max(1, sizeHintForRow(0));
    bar->setValue(std::max(bar->minimum(), bar->value() - kScrollBackLines * step));
}

void CFolderTreeCtrl::keyReleaseEvent(QKeyEvent* e)
{
    // A held key sends repeated releases; only the real one may refresh or open.
    if (e->isAutoRepeat()) {
        QTreeView::keyReleaseEvent(e);
        return;
    }
    if (e->key() == Qt::Key_F5) {
        OnRefresh();
        return;
    }
    QTreeView::keyReleaseEvent(e);
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        OnOpenItem(CurrentItem());
}

void CFolderTreeCtrl::mouseDoubleClickEvent(QMouseEvent* e)
{
    QStandardItem* item = ItemAt(indexAt(e->position().toPoint()));
    if (item)
        setCurrentIndex(item->index());
    // Null when the click hit no item. The base class comes last and does the expanding or
    // collapsing.
    OnOpenItem(item);
    QTreeView::mouseDoubleClickEvent(e);
}

void CFolderTreeCtrl::contextMenuEvent(QContextMenuEvent* e)
{
    // indexAt wants viewport coordinates. A click on empty space keeps the current item, and the
    // menu still opens.
    if (QStandardItem* item = ItemAt(indexAt(viewport()->mapFromGlobal(e->globalPos()))))
        setCurrentIndex(item->index());
    ShowContextMenu(e->globalPos());
}
