#pragma once
// The "Scripts" pane: the scripts folder. A double click or Enter on a script
// starts it through the script editor; the context menu runs, opens or
// deletes it.

#include "app/RootFolderTreeCtrl.h"

class QFileSystemWatcher;
class QTimer;

class CScriptTreeCtrl : public CRootFolderTreeCtrl {
    Q_OBJECT

public:
    explicit CScriptTreeCtrl(QWidget* parent = nullptr);

    // Editor modes: 0 open, 1 run without the editor, 2 run in the editor.
    void StartCurrentScript(int mode);
    void DeleteScript();
    void OnOptions();

    // Reads the folder again and watches it and its folders: a script
    // copied in while Qel runs shows without a restart.
    void OnRefresh() override;

protected:
    void OnOpenItem(QStandardItem* item) override;
    void ShowContextMenu(const QPoint& globalPos) override;
    // A change seen while the pane was hidden is read when it shows.
    void showEvent(QShowEvent* e) override;
    // Watching starts as the tree is built, shown or not: a script written
    // before the pane is first shown is seen as well.
    void OnFolderDisplayed() override;

private:
    // The scripts folder and its folders; a folder that does not exist yet
    // through the nearest folder above it that does, so its making is seen.
    void WatchFolders();
    void OnFolderChanged();

    QFileSystemWatcher* m_Watcher;
    // Several changes at once (a copy of many scripts) read the folder once.
    QTimer* m_Settle;
    bool m_Stale = false;
};
