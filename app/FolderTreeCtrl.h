#pragma once
// Tree of folders and files read from the disk, shared by the files pane and
// the scripts and templates trees. A folder shows one empty child until it is
// expanded; every expansion reads the folder anew, every collapse forgets it.

#include <QStandardItemModel>
#include <QTreeView>

#include <functional>
#include <string>
#include <vector>

class QStandardItem;

class CFolderTreeCtrl : public QTreeView {
    Q_OBJECT

public:
    enum ItemKind { KindRoot = 1, KindFolder, KindFile, KindDummy };
    static constexpr int kKindRole = Qt::UserRole + 1;
    static constexpr int kPathRole = Qt::UserRole + 2; // root items: their folder

    explicit CFolderTreeCtrl(QWidget* parent = nullptr);

    // Replaces the filter with upper-case copies (".QSC").
    void SetFilter(const std::vector<std::string>& extensions);
    const std::vector<std::string>& Filter() const { return m_Filter; }

    // The folder or file an item names; "" for none.
    std::string GetFullPath(const QStandardItem* item) const;
    QStandardItem* CurrentItem() const;
    QStandardItem* ItemAt(const QModelIndex& index) const { return m_Model->itemFromIndex(index); }
    QStandardItemModel* Model() const { return m_Model; }
    // The item's label, "" for none.
    static std::string Label(const QStandardItem* item);
    static int Kind(const QStandardItem* item);

    // Children of an item by label (exact first, then ignoring case).
    QStandardItem* FindChild(QStandardItem* parent, const std::string& label) const;
    // Makes the item current as the program (not the user) does, and shows it
    // with some of its folder above it.
    void SelectAsProgram(QStandardItem* item);

protected:
    // Fills an item from its folder: subfolders, then the files that pass.
    void DisplayPath(QStandardItem* item, const std::string& path);
    // Brings an open item's children in line with its folder as it is now:
    // what went away goes, what came in takes its place in the order; the
    // children that stay keep their state (open, current). Calls onRemoved
    // with the path of every child that goes.
    void SyncPath(QStandardItem* item, const std::string& path,
                  const std::function<void(const std::string&)>& onRemoved = {});
    QStandardItem* AddRoot(const QString& label, const std::string& path, const QIcon& icon);
    static void AddDummy(QStandardItem* item);
    // Reads the folder again when it opens (the expansion must be current).
    void Reopen(QStandardItem* item);
    void ClearTree();
    bool IsProgramSelecting() const { return m_ProgramSelecting > 0; }

    // Hooks of the three trees.
    virtual QIcon FolderIcon(bool open) const = 0;
    virtual QIcon FileIcon(const std::string& path) const = 0;
    // Whether a folder gets its empty child (an expand button).
    virtual bool ShowsExpandButton(const std::string& path) const = 0;
    virtual bool ShowsFolder(const std::string& path) const { return true; }
    virtual void OnSelectionChanged(QStandardItem* item, bool byUser) {}
    virtual void OnOpenItem(QStandardItem* item) {}
    virtual void OnRefresh() {}
    virtual void ShowContextMenu(const QPoint& globalPos) {}

    void keyReleaseEvent(QKeyEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

    bool m_ShowFiles = true;
    std::vector<std::string> m_Filter;
    QStandardItemModel* m_Model = nullptr;

private:
    struct Entry {
        int m_Kind;
        std::string m_Name;
    };
    // The children a folder shows, in order.
    std::vector<Entry> ShownEntries(const std::string& path) const;
    QStandardItem* MakeItem(const std::string& path, const Entry& entry) const;
    void OnExpanded(const QModelIndex& index);
    void OnCollapsed(const QModelIndex& index);
    int m_ProgramSelecting = 0;
};
