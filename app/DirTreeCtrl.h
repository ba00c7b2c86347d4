#pragma once
// The "Files" pane: the file system's roots (the whole tree, the home folder
// and the mounted volumes), their folders and files, with the desktop's
// icons. Selecting a file shows its information in the "File Info" bar;
// Enter or a double click opens it. Every open folder is watched: a file
// copied in or removed shows at once, the rest of the tree as it was.

#include "app/FolderTreeCtrl.h"

#include <QFileIconProvider>
#include <QSet>

class QFileSystemWatcher;
class QTimer;

class CDirTreeCtrl : public CFolderTreeCtrl {
    Q_OBJECT

public:
    explicit CDirTreeCtrl(QWidget* parent = nullptr);

    // First fill: the roots, then the last data folder selected and open.
    void Initialize();
    void SetFilterAndRefresh(const std::vector<std::string>& extensions);
    // The extension list; it applies only while the filter is active.
    void SetExtensions(const std::vector<std::string>& extensions);
    void SetFilterActive(bool active);
    bool IsFilterActive() const { return m_FilterActive; }
    // Rebuilds the tree; 0 when it could not be built.
    int DisplayTree(const std::string& root, bool showFiles);
    // Opens the folders down to the path and selects it; 1 when found.
    int SetSelPath(const std::string& path, bool expandLast);
    void Refresh();
    // Opens the current item when it names an existing file.
    void OpenSelectedFile();

protected:
    QIcon FolderIcon(bool open) const override;
    QIcon FileIcon(const std::string& path) const override;
    bool ShowsExpandButton(const std::string& path) const override { return true; }
    void OnSelectionChanged(QStandardItem* item, bool byUser) override;
    void OnOpenItem(QStandardItem* item) override;
    void OnRefresh() override { Refresh(); }
    void ShowContextMenu(const QPoint& globalPos) override;

private:
    void DisplayDrives();
    // The root item whose folder holds the path (the deepest such root), or null.
    QStandardItem* RootOf(const std::string& path) const;
    void OnProperties();
    // The watch follows the folders that open and close.
    void WatchOpened(const QModelIndex& index);
    void ForgetWatched(const QString& path);
    void OnFoldersChanged();
    // Calls visit for every open item of the tree.
    void ForEachOpenItem(QStandardItem* item, const std::function<void(QStandardItem*)>& visit);

    bool m_FilterActive = false;
    std::vector<std::string> m_Extensions;
    std::string m_RootPath;
    QFileIconProvider m_Icons;
    QFileSystemWatcher* m_Watcher;
    // Several changes at once (a copy of many files) read each folder once.
    QTimer* m_Settle;
    QSet<QString> m_Changed;
};
