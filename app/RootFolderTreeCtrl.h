#pragma once
// A folder tree rooted at one folder (the scripts or the templates folder):
// the root item carries the tree's name, folders open and close with their
// own icons, F5 reads everything again.

#include "app/FolderTreeCtrl.h"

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
    // The tree was built anew from its root folder.
    virtual void OnFolderDisplayed() {}

private:
    QString m_RootLabel;
    std::string m_RootFolder;
};
