/*
 * Adds script commands to the folder tree. Opening an item and the first three menu entries all
 * end in StartCurrentScript, which hands the current file and a mode number to the application's
 * script editor. The tree's current item, not an argument, decides which script is meant.
 */
#include "app/ScriptTreeCtrl.h"

#include "app/AppDialogs.h"
#include "app/QelApp.h"

#include <QMenu>

CScriptTreeCtrl::CScriptTreeCtrl(QWidget* parent) : CRootFolderTreeCtrl(QStringLiteral("Scripts"), parent)
{
    setObjectName(QStringLiteral("ScriptsTree"));
}

void CScriptTreeCtrl::StartCurrentScript(int mode)
{
    // The path is empty for a folder or a file that has gone, and then nothing starts.
    const std::string path = CurrentFilePath();
    CQelApp* app = CQelApp::Get();
    if (!path.empty() && app)
        app->StartScriptEditor(path, mode);
}

void CScriptTreeCtrl::OnOpenItem(QStandardItem* item)
{
    CQelApp* app = CQelApp::Get();
    // StartCurrentScript looks only at the current item, so an item that is not current is ignored
    // rather than starting a different script. The option's value is passed on as the mode.
    if (item && item == CurrentItem() && app)
        StartCurrentScript(app->m_Options.m_RunImmed);
}

// The text is a format string: its single %s receives the file's full path.
void CScriptTreeCtrl::DeleteScript() { DeleteCurrentFile("Are you sure you want to delete the script '%s'?"); }

void CScriptTreeCtrl::OnOptions()
{
    if (CQelApp* app = CQelApp::Get())
        RunScriptOptions(*app, "Script View Options", this);
}

void CScriptTreeCtrl::ShowContextMenu(const QPoint& globalPos)
{
    QMenu menu(this);
    connect(menu.addAction(QStringLiteral("Run Script in Velmora Script Editor")), &QAction::triggered, this,
            [this] { StartCurrentScript(2); });
    connect(menu.addAction(QStringLiteral("Open Script in Velmora Script Editor")), &QAction::triggered, this,
            [this] { StartCurrentScript(0); });
    connect(menu.addAction(QStringLiteral("Run Script without Opening Velmora Script Editor")), &QAction::triggered,
            this, [this] { StartCurrentScript(1); });
    connect(menu.addAction(QStringLiteral("Delete Script")), &QAction::triggered, this, &CScriptTreeCtrl::DeleteScript);
    // The tab puts F5 in the menu's shortcut column without binding the key.
    connect(menu.addAction(QStringLiteral("Refresh\tF5")), &QAction::triggered, this, [this] { OnRefresh(); });
    connect(menu.addAction(QStringLiteral("Options...")), &QAction::triggered, this, &CScriptTreeCtrl::OnOptions);
    menu.exec(globalPos);
}
