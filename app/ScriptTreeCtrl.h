#pragma once
// The "Scripts" pane: the scripts folder. A double click or Enter on a script
// starts it through the script editor; the context menu runs, opens or
// deletes it.

#include "app/RootFolderTreeCtrl.h"

class CScriptTreeCtrl : public CRootFolderTreeCtrl {
    Q_OBJECT

public:
    explicit CScriptTreeCtrl(QWidget* parent = nullptr);

    // Editor modes: 0 open, 1 run without the editor, 2 run in the editor.
    void StartCurrentScript(int mode);
    void DeleteScript();
    void OnOptions();

protected:
    void OnOpenItem(QStandardItem* item) override;
    void ShowContextMenu(const QPoint& globalPos) override;
};
