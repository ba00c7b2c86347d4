#pragma once
// A folder tree rooted at one folder (the scripts or the templates folder):
// the root item carries the tree's name, folders open and close with their
// own icons, F5 reads everything again. The tree watches its folder and the
// folders below: a file copied in while Qel runs shows without Refresh, at
// once while the tree is shown, else when it is shown again.

#include "app/FolderTreeCtrl.h"

class QFileSystemWatcher;
class QTimer;

class CRootFolderTreeCtrl : public CFolderTreeCtrl {
    Q_OBJECT

public:
    CRootFolderTreeCtrl(const QString& rootLabel, QWidget* parent = nullptr);

    // Rebuilds the tree from a folder; 1.
    int DisplayFolder(const std::string& path, bool showFiles);
    void SetExtensions(const std::vector<std::string>& extensions) { SetFilter(extensions); }
    void OnRefresh() override { DisplayFolder(m_RootFolder, true); }
    const std::string& RootFolder() const { return m_RootFolder; }
    QStandardItem* RootItem() const { return m_Model->rowCount() ? m_Model->item(0) : nullptr; }
    // The current item's path when it names a readable file without
    // children; "" otherwise.
    std::string CurrentFilePath() const;

protected:
    QIcon FolderIcon(bool open) const override;
    QIcon FileIcon(const std::string& path) const override;
    bool ShowsExpandButton(const std::string& path) const override;
    // Asks before deleting the current file, then reads the tree again.
    void DeleteCurrentFile(const char* question);
    // A change seen while the tree was hidden is read when it shows.
    void showEvent(QShowEvent* e) override;

private:
    // Watching starts as the tree is built, shown or not: a file written
    // before the tree is first shown is seen as well. The root folder and
    // its folders; a root that does not exist yet through the nearest
    // folder above it that does, so its making is seen.
    void WatchFolders();
    void OnFolderChanged();

    QString m_RootLabel;
    std::string m_RootFolder;
    QFileSystemWatcher* m_Watcher;
    // Several changes at once (a copy of many files) read the folder once.
    QTimer* m_Settle;
    bool m_Stale = false;
};
