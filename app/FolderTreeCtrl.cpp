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
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { OnSelectionChanged(ItemAt(current), !IsProgramSelecting()); });
}

void CFolderTreeCtrl::SetFilter(const std::vector<std::string>& extensions) { m_Filter = UpperCaseFilter(extensions); }

std::string CFolderTreeCtrl::Label(const QStandardItem* item) { return item ? item->text().toStdString() : std::string(); }

int CFolderTreeCtrl::Kind(const QStandardItem* item) { return item ? item->data(kKindRole).toInt() : 0; }

QStandardItem* CFolderTreeCtrl::CurrentItem() const { return ItemAt(currentIndex()); }

std::string CFolderTreeCtrl::GetFullPath(const QStandardItem* item) const
{
    if (!item || Kind(item) == KindDummy)
        return {};
    std::vector<std::string> labels;
    const QStandardItem* top = item;
    while (top->parent()) {
        labels.push_back(Label(top));
        top = top->parent();
    }
    std::string path = top->data(kPathRole).toString().toStdString();
    for (auto it = labels.rbegin(); it != labels.rend(); ++it)
        path = JoinPath(path, *it);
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
    ++m_ProgramSelecting;
    m_Model->clear();
    --m_ProgramSelecting;
}

void CFolderTreeCtrl::DisplayPath(QStandardItem* item, const std::string& path)
{
    CWaitCursor wait;
    const FolderEntries entries = ListFolder(path, m_ShowFiles);
    QList<QStandardItem*> rows;
    for (const std::string& name : entries.m_Folders) {
        const std::string full = JoinPath(path, name);
        if (!ShowsFolder(full))
            continue;
        auto* folder = new QStandardItem(FolderIcon(false), QString::fromStdString(name));
        folder->setData(KindFolder, kKindRole);
        if (ShowsExpandButton(full))
            AddDummy(folder);
        rows.append(folder);
    }
    if (m_ShowFiles) {
        for (const std::string& name : entries.m_Files) {
            if (!PassesExtensionFilter(name, m_Filter))
                continue;
            auto* file = new QStandardItem(FileIcon(JoinPath(path, name)), QString::fromStdString(name));
            file->setData(KindFile, kKindRole);
            rows.append(file);
        }
    }
    for (QStandardItem* row : rows)
        item->appendRow(row);
}

void CFolderTreeCtrl::OnExpanded(const QModelIndex& index)
{
    QStandardItem* item = ItemAt(index);
    if (!item)
        return;
    item->setIcon(Kind(item) == KindRoot ? item->icon() : FolderIcon(true));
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
    item->removeRows(0, item->rowCount());
    AddDummy(item);
}

void CFolderTreeCtrl::Reopen(QStandardItem* item)
{
    const QModelIndex index = item->index();
    if (isExpanded(index))
        collapse(index);
    expand(index);
}

QStandardItem* CFolderTreeCtrl::FindChild(QStandardItem* parent, const std::string& label) const
{
    const QString wanted = QString::fromStdString(label);
    const int n = parent ? parent->rowCount() : m_Model->rowCount();
    auto child = [&](int i) { return parent ? parent->child(i) : m_Model->item(i); };
    for (int i = 0; i < n; ++i)
        if (Kind(child(i)) != KindDummy && child(i)->text() == wanted)
            return child(i);
    for (int i = 0; i < n; ++i)
        if (Kind(child(i)) != KindDummy && child(i)->text().compare(wanted, Qt::CaseInsensitive) == 0)
            return child(i);
    return nullptr;
}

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
    const int step = verticalScrollMode() == QAbstractItemView::ScrollPerItem ? 1 : std::max(1, sizeHintForRow(0));
    bar->setValue(std::max(bar->minimum(), bar->value() - kScrollBackLines * step));
}

void CFolderTreeCtrl::keyReleaseEvent(QKeyEvent* e)
{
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
    OnOpenItem(item);
    QTreeView::mouseDoubleClickEvent(e);
}

void CFolderTreeCtrl::contextMenuEvent(QContextMenuEvent* e)
{
    if (QStandardItem* item = ItemAt(indexAt(viewport()->mapFromGlobal(e->globalPos()))))
        setCurrentIndex(item->index());
    ShowContextMenu(e->globalPos());
}
