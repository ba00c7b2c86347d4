#pragma once
// The "Files" pane: the file system's roots (the whole tree, the home folder
// and the mounted volumes), their folders and files, with the desktop's
// icons. Selecting a file shows its information in the "File Info" bar;
// Enter or a double click opens it.

#include "app/FolderTreeCtrl.h"

#include <QFileIconProvider>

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

    bool m_FilterActive = false;
    std::vector<std::string> m_Extensions;
    std::string m_RootPath;
    QFileIconProvider m_Icons;
};
