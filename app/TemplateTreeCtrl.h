#pragma once
// The "Templates" pane: the templates folder without its "Default" folder. A
// double click or Enter applies an analysis-window template (.qtp) or opens
// a 3D graphics (.3dt) or animation (.3da) template.

#include "app/RootFolderTreeCtrl.h"

class CTemplateTreeCtrl : public CRootFolderTreeCtrl {
    Q_OBJECT

public:
    explicit CTemplateTreeCtrl(QWidget* parent = nullptr);

    void ApplyTemplate();
    void DeleteTemplate();

protected:
    bool ShowsFolder(const std::string& path) const override;
    void OnOpenItem(QStandardItem* item) override;
    void ShowContextMenu(const QPoint& globalPos) override;
};
