/*
 * Narrows the base folder tree to templates by choosing the folders shown, the open action and the
 * context menu. Opening an item and the menu's first entry both end in ApplyTemplate, which picks
 * the action by the current file's extension.
 */
#include "app/TemplateTreeCtrl.h"

#include "app/QelApp.h"
#include "platform/FolderListing.h"
#include "platform/Helpers.h"

#include <QMenu>

CTemplateTreeCtrl::CTemplateTreeCtrl(QWidget* parent) : CRootFolderTreeCtrl(QStringLiteral("Templates"), parent)
{
    setObjectName(QStringLiteral("TemplatesTree"));
}

// Hides only the "Default" directly under the root; one deeper down has another path and shows.
bool CTemplateTreeCtrl::ShowsFolder(const std::string& path) const
{
    // The default templates stay out of sight; the name is compared exactly.
    return path != JoinPath(RootFolder(), "Default");
}

void CTemplateTreeCtrl::ApplyTemplate()
{
    const std::string path = CurrentFilePath();
    CQelApp* app = CQelApp::Get();
    // Four characters or fewer, such as an empty path or a bare ".qtp", leave no name before the
    // extension.
    if (path.size() <= 4 || !app)
        return;
    const std::string tail = UpperTail(path, 4);
    if (tail == ".QTP")
        app->ApplyTemplateFile(path, nullptr, 0, true);
    else if (tail == ".3DT")
        app->Open3DView(path);
    else if (tail == ".3DA")
        app->OpenAnimation(path);
}

void CTemplateTreeCtrl::OnOpenItem(QStandardItem* item)
{
    // ApplyTemplate reads the current file, not this item, so any other item would apply the wrong
    // template.
    if (item && item == CurrentItem())
        ApplyTemplate();
}

void CTemplateTreeCtrl::DeleteTemplate() { DeleteCurrentFile("Are you sure you want to delete the template '%s'?"); }

void CTemplateTreeCtrl::ShowContextMenu(const QPoint& globalPos)
{
    QMenu menu(this);
    connect(menu.addAction(QStringLiteral("Apply Template")), &QAction::triggered, this, &CTemplateTreeCtrl::ApplyTemplate);
    connect(menu.addAction(QStringLiteral("Delete Template")), &QAction::triggered, this,
            &CTemplateTreeCtrl::DeleteTemplate);
    connect(menu.addAction(QStringLiteral("Refresh")), &QAction::triggered, this, [this] { OnRefresh(); });
    menu.exec(globalPos);
}
